// Everything the cat does on its own or on request: idle plan playback,
// manual demos and their loops, the welcome after a long absence, the
// floor-tail demos, and the idle status the pet page reports.
//
// Renderer contract used here (all optional): startToy(id, now, ms),
// stopToy(), activeToy ({id, playing, clock}), bellyBlend, toyBlend,
// actionAudio {playAction(id), stopAction()}, lifeState {strikeReason},
// startPoseTransition(now, ms). Published on the renderer each frame:
// tailDemo ({kind, k, sweep, clock, amplitude, speed, direction} or null)
// and bellyDemoStart (ms or null).

import { TAIL_DEMO_DUR } from './floor-tail-motion.js';
import { TOY_PLAY_MS, WAKE_MS, toyIdOf, demoDelay } from './action-timing.js';
import { createActionState, idleConfig, perched, clearTimer } from './action-state.js';
import { somethingToPlay } from './idle-playlist.js';
import { stopStep, updateIdle, updateWelcome } from './idle-steps.js';
import { updateTail } from './tail-demos.js';
import { runDemo, endPetting } from './manual-demos.js';
import { idleStatus } from './idle-status.js';

export { TOY_PLAY_MS, DEMO_DELAY, windowErrorText, toyIdOf, demoDelay } from './action-timing.js';

// The belly demo's head and hind feet: t in seconds since its start.
export function bellyDemoPose(t) {
  const beat = (s, d) => Math.sin(Math.PI * Math.min(1, Math.max(0, (t - s) / d))) ** 2;
  const tuck = beat(0, 0.55);
  const peek = beat(1.05, 1.45) + beat(4.65, 1.6);
  const feet = [0, 1].map((i) => {
    const delay = 0.26 * i;
    const kick = beat(1.8 + delay, 0.52) + beat(2.55 + delay, 0.47) + beat(4.8 + delay, 0.68);
    return { rotX: -0.45 * kick, z: 0.14 * kick, y: 0.07 * kick };
  });
  return { head: { z: 0.16 * tuck - 0.19 * peek, y: 0.21 * peek, x: -0.12 * peek }, feet };
}

// createActionController(renderer, controller, activity, options)
//   options: now(), random(), timers {setTimeout, clearTimeout}, uuid(), windowHandler
// The state lives in one object (action-state); the steps of the idle plan,
// the manual demos, the tail demos and the status are functions of it in
// their own modules. This shell keeps the cat awake while there is
// something to play and gives the page its methods.
export function createActionController(renderer, controller, activity, options = {}) {
  const a = createActionState(renderer, controller, activity, options);
  const { c, clock } = a;

  const previousKeepAwake = c.keepAwake;
  c.keepAwake = () => perched(a) || (idleConfig(a).enabled !== false && !c.reduceMotion && somethingToPlay(a));

  return {
    update(now = clock()) {
      if (a.disposed) return;
      if (a.reactionPetUntil !== null && now >= a.reactionPetUntil) {
        a.reactionPetUntil = null;
        c.setPetting(false, 1, now);
      }
      updateTail(a, now);
      updateWelcome(a, now);
      updateIdle(a, now, c.computeFlags(now));
    },
    demo(name, opts = {}) {
      runDemo(a, name, opts);
    },
    setDemoLoop(on, kind) {
      const key = kind === 'tail' ? 'tail' : 'state';
      a.loops[key] = Boolean(on);
      if (!on && a.loopState && a.loopState.kind === key) {
        a.loopTimer = clearTimer(a, a.loopTimer);
        a.loopState = null;
      }
    },
    idleActionStatus(now = clock()) {
      return idleStatus(a, now);
    },
    cancelPetting(now = clock(), { cancelAction = false } = {}) {
      endPetting(a, now, cancelAction);
    },
    windowProgress(pose) {
      const { step } = a;
      if (!step?.windowTask || !pose || pose.idleRequest !== step.windowTask.token) return;
      if (['sit', 'walk', 'wash', 'doze'].includes(pose.phase) && step.playStart === null) step.playStart = clock();
    },
    shiftReactionClock(delta) {
      if (!Number.isFinite(delta)) return;
      a.manualUntil += delta;
      if (a.bellyDemoStart !== null) a.bellyDemoStart += delta;
      if (a.tailDemo) a.tailDemo.start += delta;
      if (a.reactionPetUntil !== null) a.reactionPetUntil += delta;
    },
    reactionDuration(name) {
      if (toyIdOf(name)) return TOY_PLAY_MS;
      if (Object.hasOwn(TAIL_DEMO_DUR, name)) return TAIL_DEMO_DUR[name] * 1000;
      if (name === 'wake') return WAKE_MS;
      return demoDelay(name) ?? 3000;
    },
    behaviorChanged(previous, next) {
      const sig = (b) => JSON.stringify([b?.idle?.enabled, b?.idle?.playbackMode, b?.idle?.profiles]);
      if (sig(previous) === sig(next)) return;
      stopStep(a, clock(), false);
      a.cursor = null;
      a.windowError = null;
      a.playingProfileId = null;
      a.pendingProfileId = null;
      a.bag = [];
    },
    setWindowHandler(handler) {
      a.windowHandler = handler && typeof handler.start === 'function' ? handler : null;
    },
    get step() {
      return a.step;
    },
    get tailDemo() {
      return a.tailDemo;
    },
    get manualUntil() {
      return a.manualUntil;
    },
    dispose() {
      if (a.disposed) return;
      stopStep(a, clock(), true);
      a.disposed = true;
      a.demoTimer = clearTimer(a, a.demoTimer);
      a.loopTimer = clearTimer(a, a.loopTimer);
      a.loopState = null;
      c.keepAwake = previousKeepAwake ?? null;
    },
  };
}
