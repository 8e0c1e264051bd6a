// The main window's pet controller: owns the pet configuration (settings
// section "pet"), opens, updates and closes the pet window through `display`,
// saves every change, keeps a hidden cat warm while the pet settings page is
// open, drives the focus timer's overlay, restores the pet at start-up and
// reacts to a failing pet window. The desktop life driver (bridge/activity)
// and the other feature controllers merge their members into it.
//
// createControls(helpers, api, env): helpers are the main bridge's
// ({get, save, invoke, listen, request, files, accessoryResource}); env
// carries the clock, timers, event target and the later feature factories so
// that tests drive them exactly.

import { normalizePetSelection } from '../pages/pets/shared/pet-selection.js';
import { normalizeAppearance, tryNormalizeAppearance } from '../pages/pets/cat/core/appearance-config.js';
import { normalizeBehavior } from '../pages/pets/cat/behavior/cat-behavior.js';
import { normalizeTailShape } from '../pages/pets/cat/behavior/tail-shape.js';
import { normalizeEyeSequence } from '../pages/pets/cat/behavior/eye-sequence.js';
import { normalizeRugLayout } from '../pages/pets/cat/core/rug-config.js';
import { createWorkshopStore } from './workshop-store.js';
import { createActivity } from './activity.js';
import { createCursors } from './cursors.js';
import { createRecycle } from './recycle.js';
import { createStorePurchases } from './store.js';
import { createFocusTimer } from '../pages/pets/focus-timer.js';
import { isObject, errorText as message } from '../utils/values.js';

export const WARM_RELEASE_MS = 60000;
export const FOCUS_TICK_MS = 1000;

export const PET_DEFAULTS = Object.freeze({
  showWhiskers: true,
  showKeyChips: true,
  showPreview: false,
  showRug: false,
  enabled: false,
  spaceAction: 'hand',
  spaceSide: 'right',
  keyboardLayout: 'compact',
  keyboardStyle: 'base',
  neckwearStyle: 'none',
  showSantaHat: false,
  hatStyle: 'none',
  catMat: 'cloud',
  rugStyle: 'base',
  eyeState: 'auto',
  mouthStyle: 'smile',
  overallScale: 1,
  tailScale: 0.8,
  keyboardOffset: 0,
  mouseOffset: 0,
  desktopBackgroundColor: '#e5e7eb',
  longIdlePlayback: Object.freeze({ phase: 'stopped' }),
});

// The setters: name after "setBuddyV2" → the members their arguments set, in order.
export const PET_SETTERS = Object.freeze({
  Pet: ['petType', 'breed'],
  Space: ['spaceAction', 'spaceSide'],
  Eye: ['eyeState', 'eyeSequence'],
  Mouth: ['mouthStyle', 'mouthPosition', 'mouthColor'],
  Mat: ['catMat'],
  Rug: ['showRug', 'rugStyle', 'rugLayout'],
  Size: ['overallScale', 'tailScale'],
  DesktopBackground: ['showDesktopBackground', 'desktopBackgroundColor'],
  KeyboardOffset: ['keyboardOffset'],
  MouseOffset: ['mouseOffset'],
  AutoStart: ['autoStart'],
  ShowPreview: ['showPreview'],
  MaskDigits: ['maskDigits'],
  ShowKeyChips: ['showKeyChips'],
  ShowWhiskers: ['showWhiskers'],
  KeyboardLayout: ['keyboardLayout'],
  KeyboardStyle: ['keyboardStyle'],
  NeckwearStyle: ['neckwearStyle'],
  TailShape: ['tailShape'],
  Behavior: ['behavior'],
});

export { normalizePetSelection };

function safeAppearance(value) {
  const { appearance } = tryNormalizeAppearance(value);
  return appearance || normalizeAppearance(null);
}

// The stored section with the defaults under it and the structured members
// replaced by their normalised forms. Never fails.
export function normalizePet(value) {
  const stored = isObject(value) ? value : {};
  const pet = { ...PET_DEFAULTS, ...stored };
  if (!isObject(pet.longIdlePlayback)) pet.longIdlePlayback = { ...PET_DEFAULTS.longIdlePlayback };
  const selection = normalizePetSelection(stored);
  pet.petType = selection.petType;
  pet.breed = selection.breed;
  pet.appearance = safeAppearance(stored.appearance);
  pet.behavior = normalizeBehavior(stored.behavior);
  pet.tailShape = normalizeTailShape(stored.tailShape);
  pet.eyeSequence = normalizeEyeSequence(stored.eyeSequence);
  pet.rugLayout = normalizeRugLayout(stored.rugLayout);
  return pet;
}

// Hat switch: "none" and "headphones" take the hat off; a style name puts that hat on.
export function hatPatch(value, current) {
  const showSantaHat = value !== false && value !== 'none' && value !== 'headphones';
  const previous = current && current.hatStyle && current.hatStyle !== 'none' ? current.hatStyle : 'tree';
  let hatStyle;
  if (value === 'none') hatStyle = 'none';
  else if (showSantaHat && typeof value === 'string') hatStyle = value;
  else hatStyle = previous;
  return { showSantaHat, hatStyle };
}

export async function createControls(helpers, api = {}, env = {}) {
  const { get, save, invoke, listen } = helpers;
  const setTimer = env.setTimeout || ((fn, ms) => setTimeout(fn, ms));
  const clearTimer = env.clearTimeout || ((handle) => clearTimeout(handle));
  const setTicker = env.setInterval || ((fn, ms) => setInterval(fn, ms));
  const target = env.target !== undefined ? env.target : typeof window !== 'undefined' ? window : null;
  const log = env.log || ((...args) => console.error(...args));
  const dispatch = (name, detail) => {
    if (!target || typeof target.dispatchEvent !== 'function') return;
    const Custom = target.CustomEvent || globalThis.CustomEvent;
    if (typeof Custom === 'function') target.dispatchEvent(new Custom(name, { detail }));
  };

  let pet = normalizePet(
    await get('pet').catch((error) => {
      log(error);
      return {};
    }),
  );
  let queue = Promise.resolve();
  let warmPage = false;
  let warmTimer = null;
  let lastOverlay = null;

  // Every change, warm preparation and failure reaction runs after the one
  // before it has settled; a failed step does not block the next.
  function enqueue(step) {
    const run = queue.then(step);
    queue = run.catch(() => {});
    return run;
  }

  const send = (action, data = null) => invoke('pet_control', { action, data });
  const display = (enabled, warm, options) => invoke('display', { kind: 'pet', enabled, warm, options });

  const widget = env.createWidgets ? await env.createWidgets(helpers, api) : null;
  const makeFocus = typeof env.createFocusTimer === 'function' ? env.createFocusTimer : createFocusTimer;
  const focus = makeFocus({
    initial: pet.focusTimer,
    now: env.now || (() => Date.now()),
    save: (focusTimer) => save('pet', { focusTimer }),
    log,
  });

  const activity = await createActivity(
    {
      get,
      save,
      listen,
      invoke,
      focus,
      send,
      pet: () => pet,
      setPet: (next) => {
        pet = next;
      },
    },
    env,
  );

  const skin = env.createSkin ? await env.createSkin(helpers, api) : null;
  const shop = env.createShop ? await env.createShop(helpers, api) : null;
  const workshop = createWorkshopStore({
    settings: (section, patch) => (patch === undefined ? get(section) : save(section, patch)),
    files: helpers.files || ((action, data) => invoke('files', { action, data })),
  });

  function clearWarmTimer() {
    if (warmTimer !== null) clearTimer(warmTimer);
    warmTimer = null;
  }

  function scheduleRelease() {
    clearWarmTimer();
    warmTimer = setTimer(() => {
      warmTimer = null;
      enqueue(async () => {
        if (pet.enabled) return;
        await display(false, false, pet);
      }).catch((error) => log(error));
    }, WARM_RELEASE_MS);
  }

  async function applyChange(patch, restoring = false) {
    const next = normalizePet({ ...pet, ...patch });
    const warm = warmPage && !next.enabled && next.petType === 'cat';
    clearWarmTimer();
    await display(next.enabled, warm, next);
    if (warm) scheduleRelease();
    if (!restoring) await save('pet', patch);
    const switched = next.enabled !== pet.enabled || next.petType !== pet.petType;
    const footprintsChanged = next.behavior.stateControls.footprints !== pet.behavior.stateControls.footprints;
    pet = next;
    if (switched) {
      lastOverlay = null;
      activity.petWindowChanged();
      await activity.syncLife();
    } else if (footprintsChanged) {
      activity.setFootprints(next.behavior.stateControls.footprints);
    }
    return pet;
  }

  const change = (patch, restoring = false) => enqueue(() => applyChange(patch, restoring));

  function prepareBuddyV2(open) {
    warmPage = Boolean(open);
    clearWarmTimer();
    return enqueue(async () => {
      if (pet.enabled || pet.petType !== 'cat' || warmPage !== Boolean(open)) return pet;
      await display(false, Boolean(open), pet);
      if (open) scheduleRelease();
      return pet;
    });
  }

  // A failing pet window: hidden until the next start (the stored switch stays).
  listen('overlay-error', (payload) => {
    if (isObject(payload) && payload.source === 'widget') return;
    enqueue(async () => {
      if (!pet.enabled) return;
      pet = { ...pet, enabled: false };
      lastOverlay = null;
      dispatch('buddy', pet);
      await activity.syncLife();
    }).catch((error) => log(error));
  });

  const focusTicker = setTicker(() => {
    try {
      focus.tick();
      if (!pet.enabled) return;
      const text = JSON.stringify(focus.overlaySnapshot() ?? null);
      if (text === lastOverlay) return;
      lastOverlay = text;
      send('task-overlay', JSON.parse(text)).catch((error) => log(error));
    } catch (error) {
      log(error);
    }
  }, FOCUS_TICK_MS);

  // The page's first report after a new pet window: the first task overlay
  // may have been sent before that page listened.
  activity.onPetReport(() => {
    if (!pet.enabled || lastOverlay === null) return;
    send('task-overlay', JSON.parse(lastOverlay)).catch((error) => log(error));
  });

  async function restore() {
    let fromAutostart = false;
    try {
      const state = await invoke('snapshot');
      fromAutostart = Boolean(state && state.fromAutostart);
    } catch (error) {
      log(error);
    }
    const start = fromAutostart ? pet.autoStart === true : pet.enabled === true;
    pet = { ...pet, enabled: false };
    const steps = [start ? change({ enabled: true }, true) : activity.restoreInput()];
    if (widget && typeof widget.restore === 'function') steps.push(widget.restore());
    if (skin && typeof skin.restore === 'function') steps.push(skin.restore());
    const results = await Promise.allSettled(steps);
    const failure = results.find((r) => r.status === 'rejected');
    if (failure) throw failure.reason;
    return pet;
  }

  const controller = {
    ...(widget || {}),
    ...(skin || {}),
    ...(shop || {}),
    ...workshop,
    ...activity.members,
    ...createCursors(invoke),
    ...createStorePurchases({
      request: helpers.request || ((action, data = null) => invoke('network', { action, data })),
      log,
    }),
    ...createRecycle({ invoke, widgets: widget }),
    getBuddyV2: () => pet,
    showBuddyV2: (enabled) => change({ enabled: Boolean(enabled) }),
    prepareBuddyV2,
    setBuddyV2ShowSantaHat: (value) => change(hatPatch(value, pet)),
    setBuddyV2Appearance: (value) => {
      let appearance;
      try {
        appearance = normalizeAppearance(value);
      } catch (error) {
        return Promise.reject(error);
      }
      return change({
        appearance,
        mouthStyle: appearance.mouthStyle,
        mouthPosition: appearance.mouthPosition,
        eyeState: appearance.eyeState,
        tailShape: appearance.tailShape,
        showWhiskers: !(appearance.whiskers && appearance.whiskers.visible === false),
      });
    },
    getBuddyV2Focus: () => focus.snapshot(),
    controlBuddyV2Focus: async (action, value) => focus.command(action, value),
    restore,
    // For tests and the page's teardown.
    get queue() {
      return queue;
    },
    dispose() {
      clearWarmTimer();
      (env.clearInterval || clearInterval)(focusTicker);
      if (typeof focus.dispose === 'function') focus.dispose();
      activity.dispose();
    },
  };
  for (const [name, members] of Object.entries(PET_SETTERS)) {
    controller[`setBuddyV2${name}`] = (...values) => {
      const patch = {};
      members.forEach((member, i) => {
        if (values[i] !== undefined) patch[member] = values[i];
      });
      return change(patch);
    };
  }
  return controller;
}
