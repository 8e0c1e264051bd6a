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

import { isDesktopAdventureId } from '../behavior/desktop-adventures.js';
import { longIdleActionId, longIdleDelayMs, longIdleDuration } from '../behavior/long-idle.js';
import { isObject, errorText } from '../../../../utils/values.js';

export const LONG_IDLE_TICK_MS = 100;
export const FINISH_GRACE_MS = 15000;
export const ERROR_RETRY_MS = 3000;
export const FAILURE_RETRY_MS = 1000;
export const ADVENTURE_EXTRA_MS = 5000;
export const WINDOW_EXTRA_MS = 60000;

// The profiles that have something to play.
export function runnableProfiles(config) {
  const list = isObject(config) && Array.isArray(config.profiles) ? config.profiles : [];
  return list.filter((p) => isObject(p) && Array.isArray(p.actions) && p.actions.length > 0);
}

// What restarts the queue when edited; the action properties do not.
export function scheduleSignature(config) {
  const c = isObject(config) ? config : {};
  return JSON.stringify([Boolean(c.enabled), c.afterValue, c.afterUnit, c.playbackMode, c.profiles ?? []]);
}

// The step after `position` ({profileId, index} of the last launched step, or
// null): the current profile's next action, else the next profile in order
// (wrapping), or in "random" mode with several profiles a random other one.
export function nextStep(config, position, random = Math.random) {
  const runnable = runnableProfiles(config);
  if (!runnable.length) return null;
  const current = position ? runnable.find((p) => p.id === position.profileId) : null;
  if (current && position.index + 1 < current.actions.length) return stepOf(current, position.index + 1);
  let profile;
  if (config.playbackMode === 'random' && runnable.length > 1) {
    const others = runnable.filter((p) => p !== current);
    profile = others[Math.min(others.length - 1, Math.floor(random() * others.length))];
  } else {
    const at = current ? runnable.indexOf(current) : -1;
    profile = runnable[(at + 1) % runnable.length];
  }
  return stepOf(profile, 0);
}

function stepOf(profile, index) {
  const key = profile.actions[index];
  return {
    id: longIdleActionId(key), key, index, profileId: profile.id, profileName: profile.name,
    total: profile.actions.length, durations: profile.durations || {},
  };
}

// Length of a step in seconds: its profile's saved durations first.
export function stepSeconds(step, config) {
  return longIdleDuration(step.key, { durations: step.durations }, config.settings);
}

// Extra time past a step's length before it is ended: a trip that follows the
// cursor has none, other trips 5 s, window play a minute (search and flight).
export function extraMs(id, settings) {
  if (isDesktopAdventureId(id)) {
    const follows = (id === 'desktopRun' || id === 'desktopWander') && settings && settings.runMode === 'follow';
    return follows ? 0 : ADVENTURE_EXTRA_MS;
  }
  return WINDOW_EXTRA_MS;
}

export function createLongIdle(hooks = {}) {
  const getConfig = hooks.getConfig || (() => ({ enabled: false, profiles: [] }));
  const isBlocked = hooks.isBlocked || (() => false);
  const blockReason = hooks.blockReason || (() => null);
  const isPlaying = hooks.isPlaying || (() => false);
  const isComplete = hooks.isComplete || (() => false);
  const prepareStart = typeof hooks.prepareStart === 'function' ? hooks.prepareStart : null;
  const startHook = hooks.start || (() => {});
  const stopHook = hooks.stop || (() => {});
  const finishHook = hooks.finish || (() => {});
  const publish = hooks.publish || (() => {});
  const onProgress = hooks.onProgress || (() => {});
  const getActionStatus = hooks.getActionStatus || (() => null);
  const now = hooks.now || (() => Date.now());
  const idleSeconds = hooks.idleSeconds || (() => Infinity);
  const random = hooks.random || Math.random;
  const every = hooks.setInterval || ((fn, ms) => setInterval(fn, ms));
  const cancelEvery = hooks.clearInterval || ((h) => clearInterval(h));

  const s = {
    lastInput: now(),
    nextAt: null,
    active: null,
    signature: null,
    pending: null,
    preview: null,
    preparing: null,
    playingProfileId: null,
    stepIndex: -1,
    progressKey: null,
    failure: null,
    disposed: false,
  };

  const position = () => (s.playingProfileId === null ? null : { profileId: s.playingProfileId, index: s.stepIndex });
  // The step that comes next, chosen once until the position moves.
  const upcoming = (config) => s.pending || s.preview || (s.preview = nextStep(config, position(), random));

  function cancel(restore) {
    s.preparing = null;
    if (!s.active) return;
    s.active = null;
    try { stopHook({ restore }); } catch (_) { /* the motion is gone either way */ }
  }

  function launch(step, layout) {
    const config = getConfig();
    const chosen = step || s.preview || nextStep(config, position(), random);
    s.pending = null;
    s.preview = null;
    if (!chosen) return;
    s.playingProfileId = chosen.profileId;
    s.stepIndex = chosen.index;
    const t = now();
    const seconds = stepSeconds(chosen, config);
    const durationMs = seconds * 1000;
    s.active = {
      id: chosen.id, key: chosen.key, profileId: chosen.profileId, profileName: chosen.profileName,
      step: chosen.index + 1, total: chosen.total, startedAt: t, durationMs,
      deadline: t + durationMs + extraMs(chosen.id, config.settings), finishing: false,
    };
    try {
      startHook(chosen.id, config, seconds, layout);
      s.failure = null;
    } catch (error) {
      cancel(false);
      s.nextAt = now() + FAILURE_RETRY_MS;
      s.failure = errorText(error);
      publish(s.failure);
    }
  }

  function countInput() {
    s.lastInput = now();
    s.nextAt = null;
    s.pending = null;
    s.failure = null;
    cancel(false);
  }

  function tick() {
    if (s.disposed) return;
    const config = getConfig() || {};
    const t = now();
    const signature = scheduleSignature(config);
    if (s.signature === null) {
      s.signature = signature; // the delay counts from the player's creation
    } else if (signature !== s.signature) {
      s.signature = signature;
      cancel(false);
      s.lastInput = t;
      s.nextAt = null;
      s.playingProfileId = null;
      s.stepIndex = -1;
      s.pending = null;
      s.preview = null;
      s.failure = null;
    }
    if (!config.enabled || !runnableProfiles(config).length) { cancel(true); return; }
    if (idleSeconds() < 1) { countInput(); return; }

    const a = s.active;
    if (a) {
      const status = getActionStatus(a);
      if (status && status.phase === 'error') {
        cancel(false);
        s.failure = status.message !== undefined && status.message !== null ? String(status.message) : '长时间待机动作失败';
        s.pending = null;
        s.nextAt = t + ERROR_RETRY_MS;
        return;
      }
      const playing = isPlaying();
      if (!a.finishing && (t >= a.deadline || isComplete() || !playing)) {
        s.pending = upcoming(config);
        s.preview = null;
        a.finishing = true;
        a.deadline = t + FINISH_GRACE_MS;
        if (playing) {
          try { finishHook(s.pending ? s.pending.id : null); } catch (_) { /* ended below by its deadline */ }
        }
      }
      if (a.finishing && t > a.deadline) {
        cancel(false);
        s.nextAt = t + FAILURE_RETRY_MS;
        return;
      }
      if ((isPlaying() && !isComplete()) || isBlocked()) return;
      launch(s.pending, undefined);
      return;
    }

    if (t < s.lastInput + longIdleDelayMs(config) || (s.nextAt !== null && t < s.nextAt)) return;
    if (isBlocked() || s.preparing) return;
    if (!s.pending && prepareStart) {
      const token = {};
      const inputAt = s.lastInput;
      s.preparing = token;
      Promise.resolve().then(() => prepareStart()).then((layout) => {
        if (s.preparing !== token || s.disposed) return;
        s.preparing = null;
        if (scheduleSignature(getConfig()) !== s.signature || isBlocked() || s.lastInput !== inputAt) return;
        launch(null, layout);
        report();
      }, (error) => {
        if (s.preparing !== token || s.disposed) return;
        s.preparing = null;
        s.failure = errorText(error);
        s.nextAt = now() + FAILURE_RETRY_MS;
        report();
      });
      return;
    }
    launch(s.pending, undefined);
  }

  function playback() {
    if (s.disposed) return { phase: 'stopped' };
    const config = getConfig() || {};
    const t = now();
    const out = {
      phase: 'waiting', action: null, nextAction: null, nextProfileName: null, nextDuration: null,
      profileId: null, profileName: null, step: 0, total: 0, remainingMs: 0, message: null, blockReason: null,
    };
    if (!config.enabled) return { ...out, phase: 'disabled' };
    if (!runnableProfiles(config).length) return { ...out, phase: 'empty' };
    const next = upcoming(config);
    if (next) {
      out.nextAction = next.key;
      out.nextProfileName = next.profileName;
      out.nextDuration = stepSeconds(next, config);
    }
    const a = s.active;
    if (a) {
      Object.assign(out, { action: a.key, profileId: a.profileId, profileName: a.profileName, step: a.step, total: a.total });
    }
    if (s.failure) return { ...out, phase: 'error', message: s.failure };
    if (a) {
      if (a.finishing) return { ...out, phase: 'transitioning' };
      const status = getActionStatus(a);
      return {
        ...out,
        phase: status && status.phase === 'searching' ? 'searching' : 'playing',
        remainingMs: Math.max(0, a.startedAt + a.durationMs - t),
      };
    }
    const due = Math.max(s.lastInput + longIdleDelayMs(config), s.nextAt ?? -Infinity);
    if (t >= due && isBlocked()) {
      const reason = blockReason();
      return { ...out, phase: 'blocked', blockReason: reason === undefined ? null : reason };
    }
    return { ...out, remainingMs: Math.ceil(Math.max(0, due - t) / 1000) * 1000 };
  }

  function report() {
    const status = playback();
    const key = JSON.stringify(status);
    if (key === s.progressKey) return;
    s.progressKey = key;
    onProgress(status);
  }

  const timer = every(() => {
    try { tick(); } finally { report(); }
  }, LONG_IDLE_TICK_MS);

  return {
    input() {
      if (s.disposed) return;
      countInput();
      report();
    },
    refresh() {
      tick();
      report();
    },
    playback,
    get active() { return s.active ? { ...s.active } : null; },
    dispose() {
      if (s.disposed) return;
      s.disposed = true;
      cancelEvery(timer);
      cancel(true);
      report();
    },
  };
}
