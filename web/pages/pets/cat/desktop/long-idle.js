// The long-idle player: once the user has left keyboard and mouse alone for
// the plan's delay, the pet plays the plan's queues ("profiles") of desktop
// trips and window play, one step after another, each for its length, until
// the user is back. Runs in the main page inside the desktop life driver on a
// 100 ms timer while the plan can run; a plan that is off or has no action
// is looked at once a second instead (the driver calls refresh when the
// behaviour changes, so a plan switched on is seen at once), which keeps an
// idle desktop from waking the page ten times a second for nothing. The
// driver's hooks start, finish and stop the motion.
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

import { LONG_IDLE_TICK_MS, LONG_IDLE_REST_MS, runnableProfiles } from './long-idle-plan.js';
import { cancel, countInput, longIdleContext, playback, report, tick } from './long-idle-steps.js';

export {
  LONG_IDLE_TICK_MS,
  LONG_IDLE_REST_MS,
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

  let timer = null;
  let pace = 0;
  // The full pace while a step runs or is being prepared, or the plan can run.
  const paceNow = () => {
    if (s.active || s.preparing) return LONG_IDLE_TICK_MS;
    const config = l.getConfig() || {};
    return config.enabled && runnableProfiles(config).length ? LONG_IDLE_TICK_MS : LONG_IDLE_REST_MS;
  };
  const keepPace = () => {
    const next = s.disposed ? 0 : paceNow();
    if (next === pace) return;
    if (timer !== null) cancelEvery(timer);
    pace = next;
    timer = next ? every(run, next) : null;
  };
  function run() {
    try {
      tick(l);
    } finally {
      report(l);
      keepPace();
    }
  }
  pace = LONG_IDLE_TICK_MS;
  timer = every(run, LONG_IDLE_TICK_MS);

  return {
    input() {
      if (s.disposed) return;
      countInput(l);
      report(l);
    },
    refresh() {
      if (s.disposed) return;
      tick(l);
      report(l);
      keepPace();
    },
    playback: () => playback(l),
    get active() {
      return s.active ? { ...s.active } : null;
    },
    dispose() {
      if (s.disposed) return;
      s.disposed = true;
      if (timer !== null) cancelEvery(timer);
      timer = null;
      cancel(l, true);
      report(l);
    },
  };
}
