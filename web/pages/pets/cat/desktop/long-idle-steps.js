// The long-idle player's steps: functions of its context `l`, which holds
// the plain state `s` and the driver's hooks (see long-idle.js for the shell
// that ticks them).

import { errorText } from '../../../../utils/values.js';
import { longIdleDelayMs } from '../behavior/long-idle.js';
import {
  ERROR_RETRY_MS,
  FAILURE_RETRY_MS,
  FINISH_GRACE_MS,
  extraMs,
  nextStep,
  runnableProfiles,
  scheduleSignature,
  stepSeconds,
} from './long-idle-plan.js';

// The driver's hooks with their defaults, and the player's plain state.
export function longIdleContext(hooks = {}) {
  const l = {
    getConfig: hooks.getConfig || (() => ({ enabled: false, profiles: [] })),
    isBlocked: hooks.isBlocked || (() => false),
    blockReason: hooks.blockReason || (() => null),
    isPlaying: hooks.isPlaying || (() => false),
    isComplete: hooks.isComplete || (() => false),
    prepareStart: typeof hooks.prepareStart === 'function' ? hooks.prepareStart : null,
    start: hooks.start || (() => {}),
    stop: hooks.stop || (() => {}),
    finish: hooks.finish || (() => {}),
    publish: hooks.publish || (() => {}),
    onProgress: hooks.onProgress || (() => {}),
    getActionStatus: hooks.getActionStatus || (() => null),
    now: hooks.now || (() => Date.now()),
    idleSeconds: hooks.idleSeconds || (() => Infinity),
    random: hooks.random || Math.random,
  };
  l.s = {
    lastInput: l.now(),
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
  return l;
}

const position = (l) =>
  l.s.playingProfileId === null ? null : { profileId: l.s.playingProfileId, index: l.s.stepIndex };
// The step that comes next, chosen once until the position moves.
const upcoming = (l, config) => l.s.pending || l.s.preview || (l.s.preview = nextStep(config, position(l), l.random));

export function cancel(l, restore) {
  const { s } = l;
  s.preparing = null;
  if (!s.active) return;
  s.active = null;
  try {
    l.stop({ restore });
  } catch (_) {
    /* the motion is gone either way */
  }
}

function launch(l, step, layout) {
  const { s } = l;
  const config = l.getConfig();
  const chosen = step || s.preview || nextStep(config, position(l), l.random);
  s.pending = null;
  s.preview = null;
  if (!chosen) return;
  s.playingProfileId = chosen.profileId;
  s.stepIndex = chosen.index;
  const t = l.now();
  const seconds = stepSeconds(chosen, config);
  const durationMs = seconds * 1000;
  s.active = {
    id: chosen.id,
    key: chosen.key,
    profileId: chosen.profileId,
    profileName: chosen.profileName,
    step: chosen.index + 1,
    total: chosen.total,
    startedAt: t,
    durationMs,
    deadline: t + durationMs + extraMs(chosen.id, config.settings),
    finishing: false,
  };
  try {
    l.start(chosen.id, config, seconds, layout);
    s.failure = null;
  } catch (error) {
    cancel(l, false);
    s.nextAt = l.now() + FAILURE_RETRY_MS;
    s.failure = errorText(error);
    l.publish(s.failure);
  }
}

export function countInput(l) {
  const { s } = l;
  s.lastInput = l.now();
  s.nextAt = null;
  s.pending = null;
  s.failure = null;
  cancel(l, false);
}

export function tick(l) {
  const { s } = l;
  if (s.disposed) return;
  const config = l.getConfig() || {};
  const t = l.now();
  const signature = scheduleSignature(config);
  if (s.signature === null) {
    s.signature = signature; // the delay counts from the player's creation
  } else if (signature !== s.signature) {
    s.signature = signature;
    // An edited plan starts over from where the cat is; a plan switched off
    // (or emptied) puts the cat back in its place, as below.
    cancel(l, !config.enabled || !runnableProfiles(config).length);
    s.lastInput = t;
    s.nextAt = null;
    s.playingProfileId = null;
    s.stepIndex = -1;
    s.pending = null;
    s.preview = null;
    s.failure = null;
  }
  if (!config.enabled || !runnableProfiles(config).length) {
    cancel(l, true);
    return;
  }
  if (l.idleSeconds() < 1) {
    countInput(l);
    return;
  }

  const a = s.active;
  if (a) {
    const status = l.getActionStatus(a);
    if (status && status.phase === 'error') {
      cancel(l, false);
      s.failure =
        status.message !== undefined && status.message !== null ? String(status.message) : '长时间待机动作失败';
      s.pending = null;
      s.nextAt = t + ERROR_RETRY_MS;
      return;
    }
    const playing = l.isPlaying();
    if (!a.finishing && (t >= a.deadline || l.isComplete() || !playing)) {
      s.pending = upcoming(l, config);
      s.preview = null;
      a.finishing = true;
      a.deadline = t + FINISH_GRACE_MS;
      if (playing) {
        try {
          l.finish(s.pending ? s.pending.id : null);
        } catch (_) {
          /* ended below by its deadline */
        }
      }
    }
    if (a.finishing && t > a.deadline) {
      cancel(l, false);
      s.nextAt = t + FAILURE_RETRY_MS;
      return;
    }
    if ((l.isPlaying() && !l.isComplete()) || l.isBlocked()) return;
    launch(l, s.pending, undefined);
    return;
  }

  if (t < s.lastInput + longIdleDelayMs(config) || (s.nextAt !== null && t < s.nextAt)) return;
  if (l.isBlocked() || s.preparing) return;
  if (!s.pending && l.prepareStart) {
    const token = {};
    const inputAt = s.lastInput;
    s.preparing = token;
    Promise.resolve()
      .then(() => l.prepareStart())
      .then(
        (layout) => {
          if (s.preparing !== token || s.disposed) return;
          s.preparing = null;
          if (scheduleSignature(l.getConfig()) !== s.signature || l.isBlocked() || s.lastInput !== inputAt) return;
          launch(l, null, layout);
          report(l);
        },
        (error) => {
          if (s.preparing !== token || s.disposed) return;
          s.preparing = null;
          s.failure = errorText(error);
          s.nextAt = l.now() + FAILURE_RETRY_MS;
          report(l);
        },
      );
    return;
  }
  launch(l, s.pending, undefined);
}

export function playback(l) {
  const { s } = l;
  if (s.disposed) return { phase: 'stopped' };
  const config = l.getConfig() || {};
  const t = l.now();
  const out = {
    phase: 'waiting',
    action: null,
    nextAction: null,
    nextProfileName: null,
    nextDuration: null,
    profileId: null,
    profileName: null,
    step: 0,
    total: 0,
    remainingMs: 0,
    message: null,
    blockReason: null,
  };
  if (!config.enabled) return { ...out, phase: 'disabled' };
  if (!runnableProfiles(config).length) return { ...out, phase: 'empty' };
  const next = upcoming(l, config);
  if (next) {
    out.nextAction = next.key;
    out.nextProfileName = next.profileName;
    out.nextDuration = stepSeconds(next, config);
  }
  const a = s.active;
  if (a) {
    Object.assign(out, {
      action: a.key,
      profileId: a.profileId,
      profileName: a.profileName,
      step: a.step,
      total: a.total,
    });
  }
  if (s.failure) return { ...out, phase: 'error', message: s.failure };
  if (a) {
    if (a.finishing) return { ...out, phase: 'transitioning' };
    const status = l.getActionStatus(a);
    return {
      ...out,
      phase: status && status.phase === 'searching' ? 'searching' : 'playing',
      remainingMs: Math.max(0, a.startedAt + a.durationMs - t),
    };
  }
  const due = Math.max(s.lastInput + longIdleDelayMs(config), s.nextAt ?? -Infinity);
  if (t >= due && l.isBlocked()) {
    const reason = l.blockReason();
    return { ...out, phase: 'blocked', blockReason: reason === undefined ? null : reason };
  }
  return { ...out, remainingMs: Math.ceil(Math.max(0, due - t) / 1000) * 1000 };
}

export function report(l) {
  const { s } = l;
  const status = playback(l);
  const key = JSON.stringify(status);
  if (key === s.progressKey) return;
  s.progressKey = key;
  l.onProgress(status);
}
