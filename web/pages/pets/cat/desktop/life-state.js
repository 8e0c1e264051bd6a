// The plain state of the life mode and the readers and saving rules every
// life step shares. The state holds the stored life (`life`), the marks of
// the running simulation and `host`, the driver's callbacks (clock-free: the
// time is passed to every step).

import { clamp } from '../core/math.js';
import { isPlainObject } from '../core/values.js';
import {
  LIFE_BOWL_CAPACITY,
  LIFE_STRIKE_THRESHOLD,
  LIFE_STRIKE_RECOVER_ENERGY,
  normalizeLife,
} from '../behavior/life.js';
import { copy, errorText } from '../../../../utils/values.js';

export const LIFE_TICK_MS = 1000;
export const LIFE_SAVE_MS = 60000;
export const LIFE_MAX_STEP_MS = 5000;
export const LIFE_RECENT_MS = 2000;
export const LIFE_QUEUE_LIMIT = 20;
export const LIFE_EXHAUSTED_ENERGY = 10;
export const LIFE_WAKE_ENERGY = 95;
export const LIFE_WANT_BELOW = 85;
export const PET_REWARD_MS = 3000;
export const AUTO_SLEEP_COOLDOWN_MS = 60000;
export const BOWL_COOLDOWN_MS = 8000;
export const YAWN_EVERY_MS = 45000;
export const DRAG_GRACE_MS = 3000;
export const SLEEP_POSE = 'sleepProne';
export const CAP = LIFE_BOWL_CAPACITY;
export const IDLE_FEEDING = Object.freeze({ remaining: 0, eating: false, kind: null, foodBowlRemaining: 0 });

export const fail = (text) => {
  throw new Error(text);
};
export const meter = (value) => clamp(value, 0, 100);

// The local calendar day of a time, as the key of the daily reward counters.
export function lifeDayKey(time) {
  const d = new Date(time);
  return `${d.getFullYear()}-${d.getMonth() + 1}-${d.getDate()}`;
}

const noop = () => {};

// The driver's callbacks from createLife's options, each defaulting to doing
// nothing (an idle, always available pet).
export function lifeHost(options) {
  const host = {
    isAvailable: () => true,
    feeding: () => IDLE_FEEDING,
    feed: noop,
    feedBowl: noop,
    drinkBowl: noop,
    poop: noop,
    isPooping: () => false,
    isMoving: () => false,
    interact: noop,
    sleep: noop,
    wake: noop,
    yawn: noop,
    onBowlsChange: noop,
    onMoodState: noop,
    stopFeeding: noop,
    save: noop,
    publish: noop,
  };
  for (const key of Object.keys(host)) if (options[key] !== undefined) host[key] = options[key];
  return host;
}

// The feeding shortcut's registration: `bind` takes the new one before it
// lets go of the old one; a shortcut with the mouse is matched on clicks and
// never registered.
export function shortcutBinding(s, globalShortcut, fire) {
  const isMouseShortcut = (text) => typeof text === 'string' && text.endsWith('+MouseLeft');
  const release = (text) => {
    if (text && !isMouseShortcut(text)) globalShortcut.unregister(text);
  };
  return {
    bind(text) {
      if (s.registered === text) return;
      if (!isMouseShortcut(text) && !globalShortcut.register(text, fire)) fail('投喂快捷键已被占用，请换一个组合。');
      release(s.registered);
      s.registered = text;
    },
    unbind() {
      release(s.registered);
      s.registered = null;
    },
  };
}

export function createLifeState(initial, host, t) {
  return {
    life: normalizeLife(initial),
    host,
    registered: null,
    shortcutError: null,
    lastAt: t,
    savedAt: t,
    activity: null,
    activityAt: 0,
    petMs: 0,
    interactionUntil: 0,
    lastYawnAt: -Infinity,
    autoSleepCooldownUntil: 0,
    bowlAutoCooldownUntil: 0,
    autoSlept: false,
    strikeSlept: false,
    tiredStrike: false,
    dragGraceUntil: 0,
    lastMoodKey: null,
  };
}

// --- small readers ---------------------------------------------------------------
export const running = (s) => s.life.config.enabled === true && Boolean(s.host.isAvailable());
export const recent = (s, t) => (s.activity && t - s.activityAt < LIFE_RECENT_MS ? s.activity : null);
export const asleepNow = (s, t) => Boolean(recent(s, t) && recent(s, t).asleep);
export const interacting = (s, t) => t < s.interactionUntil;
export function feedingStatus(s) {
  const f = s.host.feeding();
  return isPlainObject(f) ? { ...IDLE_FEEDING, ...f } : IDLE_FEEDING;
}
export const bowlEnabled = (s, kind) =>
  kind === 'food' ? s.life.config.foodBowlEnabled : s.life.config.waterBowlEnabled;
export const busy = (s, t) => s.host.isPooping() || interacting(s, t) || feedingStatus(s).remaining > 0;

export function strikeReason(s) {
  if (!running(s)) return null;
  const life = s.life;
  if (life.energy <= LIFE_STRIKE_THRESHOLD) s.tiredStrike = true;
  else if (life.energy > LIFE_STRIKE_RECOVER_ENERGY) s.tiredStrike = false;
  if (life.satiety <= LIFE_STRIKE_THRESHOLD) return 'hungry';
  if (life.hydration <= LIFE_STRIKE_THRESHOLD) return 'thirsty';
  return s.tiredStrike ? 'tired' : null;
}

// --- saving and commits ------------------------------------------------------------
export function persist(s, t) {
  s.savedAt = t;
  try {
    const result = s.host.save(copy(s.life));
    if (result && typeof result.catch === 'function') result.catch((error) => s.host.publish(errorText(error)));
  } catch (error) {
    s.host.publish(errorText(error));
  }
}

// A change of the stored life: all of it or nothing, saved on success.
export function commit(s, t, change) {
  const before = copy(s.life);
  try {
    const result = change();
    persist(s, t);
    return result;
  } catch (error) {
    s.life = before;
    throw error;
  }
}
