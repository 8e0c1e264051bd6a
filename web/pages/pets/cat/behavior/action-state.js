// The action controller's state: the idle step playing and the playlist's
// place, the manual demo and its loop, the floor-tail demo and its return,
// and the welcome after a long absence. `r` is the renderer, `c` the cat
// controller; the other fields are the controller's own.

import { now } from '../core/clock.js';

export function createActionState(renderer, controller, activity, options = {}) {
  const random = options.random ?? Math.random;
  return {
    r: renderer ?? {},
    c: controller,
    clock: options.now ?? now,
    random,
    timers: options.timers ?? globalThis,
    uuid: options.uuid ?? (() => globalThis.crypto?.randomUUID?.() ?? `task-${Math.floor(random() * 1e12)}`),
    send: typeof activity === 'function' ? activity : () => {},
    windowHandler: options.windowHandler ?? null,
    disposed: false,

    step: null,
    cursor: null, // {profileId, index}: the last finished entry of the playing profile
    playingProfileId: null,
    pendingProfileId: null,
    bag: [],
    windowError: null,

    manualUntil: 0,
    demoTimer: null,
    loopTimer: null,
    loopState: null,
    loops: { state: false, tail: false },
    reactionPetUntil: null,
    bellyDemoStart: null,
    tailDemo: null,
    tailReturn: null, // {start, dur, k, sweep, clock, kind}

    seenInput: controller.lastInput,
    welcomeReady: false,
  };
}

export const behaviorOf = (a) => a.c.config.behavior;
export const idleConfig = (a) => behaviorOf(a).idle ?? {};
export const perched = (a) => Boolean(a.c.windowPerched);
export const strike = (a) => Boolean(a.c.lifeStrike);
export const activeToy = (a) => a.r.activeToy ?? null;
export const toyPlaying = (toy) => Boolean(toy && toy.playing !== false);

const audio = (a) => a.r.actionAudio ?? null;

export function playSound(a, id) {
  try {
    audio(a)?.playAction?.(id);
  } catch {
    /* sound is best effort */
  }
}

export function stopSound(a) {
  try {
    audio(a)?.stopAction?.();
  } catch {
    /* sound is best effort */
  }
}

// Clears a timer of the state's timers; → null for the field that held it.
export function clearTimer(a, t) {
  if (t !== null) a.timers.clearTimeout(t);
  return null;
}
