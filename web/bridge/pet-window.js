// The pet window as the main window's controller drives it: one plain state
// object (the pet section, the queue of changes, the warm cat kept for the
// settings page, the last task overlay sent) and the steps that change it.
// The controller (bridge/controls) owns the timers and the listeners and
// calls these.

import { normalizeAppearance } from '../pages/pets/cat/core/appearance-config.js';
import { isObject } from '../utils/values.js';
import { normalizePet } from './pet-section.js';

export const WARM_RELEASE_MS = 60000;

// io: {invoke, save, setTimer, clearTimer, log, dispatch}. The activity
// driver is attached once it exists (it reads and sets `pet` itself).
export function createPetWindow(pet, io) {
  return {
    ...io,
    pet,
    queue: Promise.resolve(),
    warmPage: false,
    warmTimer: null,
    lastOverlay: null,
    activity: null,
    send: (action, data = null) => io.invoke('pet_control', { action, data }),
    display: (enabled, warm, options) => io.invoke('display', { kind: 'pet', enabled, warm, options }),
  };
}

// Every change, warm preparation and failure reaction runs after the one
// before it has settled; a failed step does not block the next.
export function enqueue(w, step) {
  const run = w.queue.then(step);
  w.queue = run.catch(() => {});
  return run;
}

export function clearWarmTimer(w) {
  if (w.warmTimer !== null) w.clearTimer(w.warmTimer);
  w.warmTimer = null;
}

// A warm cat nobody turned on is closed a minute after the page let it go.
function scheduleRelease(w) {
  clearWarmTimer(w);
  w.warmTimer = w.setTimer(() => {
    w.warmTimer = null;
    enqueue(w, async () => {
      if (w.pet.enabled) return;
      await w.display(false, false, w.pet);
    }).catch((error) => w.log(error));
  }, WARM_RELEASE_MS);
}

async function applyChange(w, patch, restoring) {
  const { activity } = w;
  const next = normalizePet({ ...w.pet, ...patch });
  const warm = w.warmPage && !next.enabled && next.petType === 'cat';
  clearWarmTimer(w);
  await w.display(next.enabled, warm, next);
  if (warm) scheduleRelease(w);
  if (!restoring) await w.save('pet', patch);
  const switched = next.enabled !== w.pet.enabled || next.petType !== w.pet.petType;
  const footprintsChanged = next.behavior.stateControls.footprints !== w.pet.behavior.stateControls.footprints;
  const behaviorChanged = JSON.stringify(next.behavior) !== JSON.stringify(w.pet.behavior);
  w.pet = next;
  if (switched) {
    w.lastOverlay = null;
    activity.petWindowChanged();
    await activity.syncLife();
  } else {
    if (footprintsChanged) activity.setFootprints(next.behavior.stateControls.footprints);
    if (behaviorChanged && activity.refreshIdle) activity.refreshIdle();
  }
  return w.pet;
}

export const change = (w, patch, restoring = false) => enqueue(w, () => applyChange(w, patch, restoring));

// The pet settings page opens (or closes): keep a hidden cat ready for it.
export function prepareWarm(w, open) {
  w.warmPage = Boolean(open);
  clearWarmTimer(w);
  return enqueue(w, async () => {
    if (w.pet.enabled || w.pet.petType !== 'cat' || w.warmPage !== Boolean(open)) return w.pet;
    await w.display(false, Boolean(open), w.pet);
    if (open) scheduleRelease(w);
    return w.pet;
  });
}

// A failing pet window: hidden until the next start (the stored switch stays).
export function petWindowFailed(w, payload) {
  if (isObject(payload) && payload.source === 'widget') return;
  enqueue(w, async () => {
    if (!w.pet.enabled) return;
    w.pet = { ...w.pet, enabled: false };
    w.lastOverlay = null;
    w.dispatch('buddy', w.pet);
    await w.activity.syncLife();
  }).catch((error) => w.log(error));
}

// One tick of the focus timer; the overlay goes to the pet when it changed.
export function tickFocus(w, focus) {
  try {
    focus.tick();
    if (!w.pet.enabled) return;
    const text = JSON.stringify(focus.overlaySnapshot() ?? null);
    if (text === w.lastOverlay) return;
    w.lastOverlay = text;
    w.send('task-overlay', JSON.parse(text)).catch((error) => w.log(error));
  } catch (error) {
    w.log(error);
  }
}

// The page's first report after a new pet window: the first task overlay
// may have been sent before that page listened.
export function resendOverlay(w) {
  if (!w.pet.enabled || w.lastOverlay === null) return;
  w.send('task-overlay', JSON.parse(w.lastOverlay)).catch((error) => w.log(error));
}

// At start-up: the pet comes back when it was on (or, after an autostart,
// when it starts with the system), beside the widget and skin restores.
export async function restorePet(w, restorers) {
  let fromAutostart = false;
  try {
    const state = await w.invoke('snapshot');
    fromAutostart = Boolean(state && state.fromAutostart);
  } catch (error) {
    w.log(error);
  }
  const start = fromAutostart ? w.pet.autoStart === true : w.pet.enabled === true;
  w.pet = { ...w.pet, enabled: false };
  const steps = [start ? change(w, { enabled: true }, true) : w.activity.restoreInput()];
  for (const part of restorers) if (part && typeof part.restore === 'function') steps.push(part.restore());
  const results = await Promise.allSettled(steps);
  const failure = results.find((r) => r.status === 'rejected');
  if (failure) throw failure.reason;
  return w.pet;
}

export function setAppearance(w, value) {
  let appearance;
  try {
    appearance = normalizeAppearance(value);
  } catch (error) {
    return Promise.reject(error);
  }
  return change(w, {
    appearance,
    mouthStyle: appearance.mouthStyle,
    mouthPosition: appearance.mouthPosition,
    eyeState: appearance.eyeState,
    tailShape: appearance.tailShape,
    showWhiskers: !(appearance.whiskers && appearance.whiskers.visible === false),
  });
}
