// The pet's life in the life mode, run by the main window's desktop life
// driver: the four meters over time, the two bowls, meals and drinks, the
// feeding shortcut, strikes and naps, trips to the bowls, pooping after a
// full meal and the companionship rewards and items. No DOM: the clock, the
// timer, the shortcut registry, storage and every effect on the pet are the
// driver's callbacks.
//
// createLife(options) → { snapshot, configure, command, drop, sync, pause,
//   shortcutFailed, bowlsState, moveBowl, refillBowl, enabled, audio,
//   movementSpeed, onKeyPress, click, sample, eaten }

import { isPlainObject } from '../core/values.js';
import {
  FEEDING_SHORTCUT_HINT,
  normalizeLife,
  validFeedingShortcut,
  matchesFeedingClick,
  lifeMovementSpeed,
} from '../behavior/life.js';
import { copy, errorText } from '../../../../utils/values.js';
import {
  LIFE_TICK_MS,
  LIFE_SAVE_MS,
  createLifeState,
  fail,
  lifeHost,
  persist,
  running,
  shortcutBinding,
} from './life-state.js';
import { advance } from './life-meters.js';
import { autonomy } from './life-autonomy.js';
import { command, dropFood, eaten, keyPress, moveBowl, refillBowl, sample } from './life-actions.js';
import { bowlsState, emitBowls, emitMood, snapshot } from './life-view.js';

export {
  LIFE_TICK_MS,
  LIFE_SAVE_MS,
  LIFE_MAX_STEP_MS,
  LIFE_RECENT_MS,
  LIFE_QUEUE_LIMIT,
  LIFE_EXHAUSTED_ENERGY,
  LIFE_WAKE_ENERGY,
  LIFE_WANT_BELOW,
  PET_REWARD_MS,
  lifeDayKey,
} from './life-state.js';

// A new configuration: checked, its shortcut bound, then saved; a failed
// save puts the previous shortcut back. `c` is the shell's {s, host, now,
// bind, unbind, sync}.
function configureLife(c, value) {
  const { s, host, now, bind, unbind } = c;
  if (!isPlainObject(value)) fail('无效的生活模式设置。');
  if (Object.hasOwn(value, 'shortcut') && !validFeedingShortcut(value.shortcut)) fail(FEEDING_SHORTCUT_HINT);
  advance(s, now());
  const next = normalizeLife({ ...copy(s.life), config: { ...s.life.config, ...value } });
  const previous = s.registered;
  if (next.config.enabled && host.isAvailable()) bind(next.config.shortcut);
  const restore = (error) => {
    try {
      if (previous) bind(previous);
      else unbind();
    } catch (_) {
      unbind();
    }
    throw error;
  };
  const finish = () => {
    s.life = next;
    s.savedAt = now();
    c.sync();
    return snapshot(s, now());
  };
  let pending;
  try {
    pending = host.save(copy(next));
  } catch (error) {
    return restore(error);
  }
  if (pending && typeof pending.then === 'function') return pending.then(finish, restore);
  return finish();
}

// The shell of the life mode: owns the tick timer and the feeding shortcut's
// registration, reads the clock once per call and runs the steps of the
// life state (life-*.js beside this file) with it.
export function createLife(options = {}) {
  const {
    globalShortcut = { register: () => true, unregister: () => {} },
    initial = null,
    now = () => Date.now(),
  } = options;
  const host = lifeHost(options);
  const startTimer = options.setInterval || ((fn, ms) => setInterval(fn, ms));
  const stopTimer = options.clearInterval || ((handle) => clearInterval(handle));

  const s = createLifeState(initial, host, now());
  let timer = null;

  const { bind, unbind } = shortcutBinding(s, globalShortcut, runShortcut);

  function runShortcut() {
    try {
      return dropFood(s, now());
    } catch (error) {
      host.publish(errorText(error));
      return null;
    }
  }

  function tick() {
    try {
      const t = now();
      advance(s, t);
      if (!running(s)) return;
      autonomy(s, t);
      if (t - s.savedAt >= LIFE_SAVE_MS) persist(s, t);
    } catch (error) {
      host.publish(errorText(error));
    }
  }

  // --- lifecycle ------------------------------------------------------------------------------
  function clearMarks() {
    s.activity = null;
    s.activityAt = 0;
    s.petMs = 0;
    s.autoSlept = false;
    s.strikeSlept = false;
    s.tiredStrike = false;
  }

  function sync() {
    const t = now();
    s.lastAt = t;
    const on = running(s);
    if (on) {
      try {
        bind(s.life.config.shortcut);
        s.shortcutError = null;
      } catch (error) {
        s.shortcutError = errorText(error);
      }
    } else {
      unbind();
      host.stopFeeding();
    }
    if (on) {
      if (timer === null) timer = startTimer(tick, LIFE_TICK_MS);
    } else {
      if (timer !== null) stopTimer(timer);
      timer = null;
      clearMarks();
    }
    emitBowls(s, t);
    emitMood(s, t, true);
  }

  function pause() {
    const t = now();
    advance(s, t);
    if (timer !== null) stopTimer(timer);
    timer = null;
    unbind();
    s.activity = null;
    s.activityAt = 0;
    host.stopFeeding();
    emitBowls(s, t);
    emitMood(s, t, true);
    persist(s, t);
  }

  return {
    snapshot: () => snapshot(s, now()),
    configure: (value) => configureLife({ s, host, now, bind, unbind, sync }, value),
    command: (action, id) => command(s, now(), action, id),
    drop: runShortcut,
    sync,
    pause,
    shortcutFailed(message) {
      unbind();
      s.shortcutError = typeof message === 'string' ? message : errorText(message);
    },
    bowlsState: () => bowlsState(s, now()),
    moveBowl: (kind, point) => moveBowl(s, now(), kind, point),
    refillBowl: (kind) => refillBowl(s, now(), kind),
    enabled: () => s.life.config.enabled,
    audio: () => ({ enabled: s.life.config.soundEnabled, volume: s.life.config.soundVolume }),
    movementSpeed: () => (running(s) ? lifeMovementSpeed(s.life) : 1),
    onKeyPress: () => keyPress(s),
    click(event) {
      if (!running(s) || !matchesFeedingClick(s.life.config.shortcut, event)) return false;
      runShortcut();
      return true;
    },
    sample: (flags) => sample(s, now(), flags),
    eaten: (portion) => eaten(s, now(), portion),
    // For the driver's teardown and tests.
    dispose() {
      if (timer !== null) stopTimer(timer);
      timer = null;
      unbind();
    },
  };
}
