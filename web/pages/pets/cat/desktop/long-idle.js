// The long-idle player: once the user has left keyboard and mouse alone for
// the plan's delay, the pet plays the plan's queues ("profiles") of desktop
// trips and window play, one step after another, each for its length, until
// the user is back. Runs in the main page inside the desktop life driver on a
// 100 ms timer; the driver's hooks start, finish and stop the motion.
//
// createLongIdle({getConfig, isBlocked, blockReason, isPlaying, prepareStart,
//   start, stop, publish, onProgress, getActionStatus, isComplete, finish,
//   now, idleSeconds, random, setInterval, clearInterval})
//   → {input, refresh, playback, active, dispose}
//
// getConfig() answers the resolved plan (resolveLongIdle of the behaviour)
// and is read on every tick; getActionStatus(step) answers the running
// motion's status ({phase: "error", message} when it failed, "searching"
// while window play looks for a window) or null.

import { LONG_IDLE_TICK_MS } from './long-idle-plan.js';
import { cancel, countInput, longIdleContext, playback, report, tick } from './long-idle-steps.js';

export {
  LONG_IDLE_TICK_MS,
  FINISH_GRACE_MS,
  ERROR_RETRY_MS,
  FAILURE_RETRY_MS,
  ADVENTURE_EXTRA_MS,
  WINDOW_EXTRA_MS,
  runnableProfiles,
  scheduleSignature,
  nextStep,
  stepSeconds,
  extraMs,
} from './long-idle-plan.js';

// The shell of the player: its context, the tick timer and the driver's calls.
export function createLongIdle(hooks = {}) {
  const every = hooks.setInterval || ((fn, ms) => setInterval(fn, ms));
  const cancelEvery = hooks.clearInterval || ((h) => clearInterval(h));
  const l = longIdleContext(hooks);
  const { s } = l;

  const timer = every(() => {
    try {
      tick(l);
    } finally {
      report(l);
    }
  }, LONG_IDLE_TICK_MS);

  return {
    input() {
      if (s.disposed) return;
      countInput(l);
      report(l);
    },
    refresh() {
      tick(l);
      report(l);
    },
    playback: () => playback(l),
    get active() {
      return s.active ? { ...s.active } : null;
    },
    dispose() {
      if (s.disposed) return;
      s.disposed = true;
      cancelEvery(timer);
      cancel(l, true);
      report(l);
    },
  };
}
