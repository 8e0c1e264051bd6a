// The idle plan's steps: starting an entry (an act, a tail act, the eyes, a
// toy, a floor-tail demo or a window action), ending it when it is done or
// the cat is disturbed, and the welcome after a long absence.

import { idleActionId, idleDuration } from './idle-duration.js';
import { QUIET_BEFORE_STEP_MS, WELCOME_AFTER_MS, windowErrorText } from './action-timing.js';
import {
  idleConfig,
  behaviorOf,
  perched,
  strike,
  activeToy,
  toyPlaying,
  playSound,
  stopSound,
} from './action-state.js';
import { toyKinds, nextEntry } from './idle-playlist.js';
import { beginTailReturn, floorTailDemo } from './tail-demos.js';

// Ends the playing step; a normal end moves the playlist's place on.
export function stopStep(a, now, normal) {
  const { c } = a;
  const s = a.step;
  if (!s) return;
  a.step = null;
  if (s.id.startsWith('eyes:')) {
    c.idleEyeAction = null;
    if (s.id === 'eyes:blink') c.blinkUntil = 0;
  }
  if (s.windowTask && !s.windowTask.done) {
    s.windowTask.done = true;
    try {
      a.windowHandler?.cancel?.(s.windowTask.token);
    } catch {
      /* the host cleans up on its side */
    }
  }
  if (s.toy && activeToy(a) === s.toy) a.r.stopToy?.();
  if (a.tailDemo && a.tailDemo.auto && a.tailDemo.step === s) beginTailReturn(a, now);
  if (c.bellyRubUntil <= now) {
    if (c.act && c.act === s.id && c.actStartAt === s.start) c.act = null;
    if (c.tailAct && c.tailAct === s.id && c.tailActStartAt === s.start) {
      c.tailAct = null;
      c.tailTapKey = null;
      c.tailTapFired = false;
    }
  }
  if (normal) a.cursor = { profileId: s.profileId, index: s.index };
  stopSound(a);
}

// The window action is asked of the host once the current frame is done; its
// failure is kept for the status.
function startWindowTask(a, s, seconds) {
  const task = { token: a.uuid(), done: false };
  s.windowTask = task;
  queueMicrotask(() => {
    if (a.disposed || a.step !== s || !a.windowHandler) return;
    let result;
    try {
      result = Promise.resolve(a.windowHandler.start(task.token, s.id, seconds));
    } catch (error) {
      result = Promise.reject(error);
    }
    result
      .then(
        () => {
          a.windowError = null;
        },
        (error) => {
          a.windowError = windowErrorText(error);
        },
      )
      .finally(() => {
        task.done = true;
      });
  });
}

function playStep(a, s, seconds, now) {
  const { c, r } = a;
  const { id, duration } = s;
  if (id.startsWith('window:')) {
    startWindowTask(a, s, seconds);
  } else if (id.startsWith('eyes:')) {
    c.idleEyeAction = { id, until: s.end, nextBlink: now };
    if (id === 'eyes:blink') {
      c.blinkUntil = now + 180;
      c.idleEyeAction.nextBlink = now + 1600;
    }
  } else if (id === 'toy') {
    const kinds = toyKinds(a);
    const kind = kinds[Math.floor(a.random() * kinds.length) % kinds.length];
    r.startToy?.(`cat.toy.${kind}`, now, duration);
    s.toy = activeToy(a);
  } else if (id === 'floorSweep' || id === 'tailDown') {
    a.tailDemo = floorTailDemo(id, now, { auto: true, dur: seconds, step: s });
    a.tailReturn = null;
  } else if (id === 'sweep' || id === 'flick') {
    c.triggerTailAct(id, now, duration);
    s.start = c.tailActStartAt;
  } else {
    c.triggerIdleAct(id, now, duration, true);
    s.start = c.actStartAt;
  }
}

function startStep(a, choice, now) {
  const { profile, index, entry } = choice;
  if (choice.switching) {
    a.playingProfileId = profile.id;
    a.cursor = { profileId: profile.id, index: -1 };
  }
  a.pendingProfileId = null;
  const id = idleActionId(entry);
  const seconds = idleDuration(entry, profile.durations?.[entry] ?? profile.durations?.[id]);
  const duration = seconds * 1000;
  const s = {
    id,
    key: entry,
    start: now,
    end: now + duration,
    duration,
    playStart: null,
    toy: null,
    windowTask: null,
    profileId: profile.id,
    index,
  };
  a.step = s;
  playSound(a, id);
  playStep(a, s, seconds, now);
}

function quiet(a, flags) {
  const { c } = a;
  const eyesFollow = a.step?.id === 'eyes:follow' && !flags.typing && !flags.asleep && !flags.dragging;
  return (flags.calm || eyesFollow) && !c.pet && !c.mouseDown && !flags.angry && !flags.bellyRub;
}

function canStart(a, now, enabled, isQuiet) {
  const { c, r } = a;
  return (
    enabled &&
    isQuiet &&
    now - c.lastInput >= QUIET_BEFORE_STEP_MS &&
    now >= a.manualUntil &&
    now >= (c.interactionActionUntil || 0) &&
    !a.loopState &&
    !c.act &&
    !c.tailAct &&
    !activeToy(a) &&
    !a.tailDemo &&
    !a.tailReturn &&
    (r.bellyBlend ?? 0) <= 0.02 &&
    (r.toyBlend ?? 0) <= 0.04
  );
}

// The playing step goes on, ends or is broken off.
function followStep(a, now, enabled, isQuiet) {
  const step = a.step;
  if (step.toy === null && step.id === 'toy' && activeToy(a)) step.toy = activeToy(a);
  if (step.toy && step.playStart === null && toyPlaying(step.toy)) step.playStart = now;
  const inputAfter = step.id !== 'eyes:follow' && a.c.lastInput > step.start;
  if (!enabled || !isQuiet || inputAfter) {
    stopStep(a, now, false);
    return;
  }
  if (step.toy && activeToy(a) === step.toy) return;
  if (now < step.end && !(step.toy && activeToy(a) !== step.toy)) return;
  stopStep(a, now, true);
}

export function updateIdle(a, now, flags) {
  const { c } = a;
  const enabled = idleConfig(a).enabled !== false && !c.reduceMotion;
  if (a.step?.windowTask) {
    if (!enabled || c.dragging) stopStep(a, now, false);
    else if (a.step.windowTask.done) stopStep(a, now, true);
    return;
  }
  if (perched(a)) {
    stopStep(a, now, false);
    return;
  }
  if (strike(a)) {
    stopStep(a, now, false);
    return;
  }
  const isQuiet = quiet(a, flags);
  if (a.step) {
    followStep(a, now, enabled, isQuiet);
    return;
  }
  if (!canStart(a, now, enabled, isQuiet)) return;
  const choice = nextEntry(a);
  if (choice) startStep(a, choice, now);
}

// The first input after a long quiet spell is welcomed, unless the cat is
// busy with something else.
export function updateWelcome(a, now) {
  const { c } = a;
  if (c.lastInput !== a.seenInput) {
    const wasReady = a.welcomeReady;
    a.welcomeReady = false;
    a.seenInput = c.lastInput;
    if (
      wasReady &&
      behaviorOf(a).interactionEnabled !== false &&
      !perched(a) &&
      !strike(a) &&
      !c.dragging &&
      !c.pet &&
      !c.isAngry &&
      !activeToy(a)
    ) {
      const lastKey = c.lastKey;
      const lastMouse = c.lastMouse;
      stopStep(a, now, false);
      if (c.triggerIdleAct('welcome', now)) {
        c.lastKey = lastKey;
        c.lastMouse = lastMouse;
        playSound(a, 'welcome');
      }
    }
  } else if (now - c.lastInput > WELCOME_AFTER_MS) {
    a.welcomeReady = true;
  }
}
