// Rules of the pet's life: meter rates and thresholds, the stored life
// object, the feeding shortcut, status words and the movement speed.

import { clamp, roundTo } from '../core/math.js';
import { isPlainObject, isFiniteNumber } from '../core/values.js';
import { normalizeCompanionship } from './companionship.js';

export { RELATIONSHIPS, LIFE_REWARDS, LIFE_ITEMS, normalizeCompanionship, relationship } from './companionship.js';

export const LIFE_FOOD_GAIN = 25;
export const LIFE_WATER_GAIN = 25;
export const LIFE_BOWL_CAPACITY = 4;
export const LIFE_HUNGER_PER_MINUTE = 1;
export const LIFE_HUNGER_MOVE_PER_MINUTE = 2.5;
export const LIFE_THIRST_PER_MINUTE = 0.8;
export const LIFE_THIRST_MOVE_PER_MINUTE = 2.2;
export const LIFE_HAPPINESS_DECAY_PER_MINUTE = 0.35;
export const LIFE_HAPPINESS_MOVE_GAIN_PER_MINUTE = 2.4;
export const LIFE_ENERGY_DECAY_PER_MINUTE = 0.7;
export const LIFE_ENERGY_MOVE_DECAY_PER_MINUTE = 3.5;
export const LIFE_ENERGY_KEYPRESS_COST = 0.06;
export const LIFE_ENERGY_SLEEP_RECOVERY_PER_MINUTE = 5;
export const LIFE_DROWSY_THRESHOLD = 20;
export const LIFE_AUTO_SLEEP_THRESHOLD = 15;
export const LIFE_STRIKE_THRESHOLD = 20;
export const LIFE_STRIKE_RECOVER_ENERGY = 35;
export const LIFE_AUTO_BOWL_THRESHOLD = 65;

export const DEFAULT_FEEDING_SHORTCUT = 'Ctrl+MouseLeft';
const OLD_DEFAULT_SHORTCUT = 'Ctrl+Alt+F';
export const FEEDING_SHORTCUT_HINT = '请使用 Ctrl、Alt 或 Win 搭配鼠标左键、字母、数字或 F1～F24。';

export const DEFAULT_LIFE_CONFIG = Object.freeze({
  enabled: false,
  soundEnabled: true,
  soundVolume: 0.5,
  shortcut: DEFAULT_FEEDING_SHORTCUT,
  dropMode: 'single',
  dropTarget: 'desktop',
  foodBowlEnabled: false,
  waterBowlEnabled: false,
});

export const DEFAULT_METERS = Object.freeze({ satiety: 60, hydration: 70, happiness: 75, energy: 80 });

const MODIFIERS = ['Ctrl', 'Alt', 'Shift', 'Super'];
const EVENT_FLAGS = { Ctrl: 'ctrlKey', Alt: 'altKey', Shift: 'shiftKey', Super: 'metaKey' };
const SHORTCUT_KEY = /^(?:MouseLeft|[A-Z0-9]|F(?:[1-9]|1[0-9]|2[0-4]))$/;

export function validFeedingShortcut(value) {
  if (typeof value !== 'string' || value.length > 60) return false;
  const parts = value.split('+');
  if (parts.length < 2) return false;
  const key = parts.pop();
  if (!SHORTCUT_KEY.test(key)) return false;
  if (new Set(parts).size !== parts.length || !parts.every((m) => MODIFIERS.includes(m))) return false;
  return parts.some((m) => m !== 'Shift');
}

// How a stored shortcut reads: "Ctrl+MouseLeft" → "Ctrl + 鼠标左键".
export function feedingShortcutLabel(value) {
  if (typeof value !== 'string') return '';
  return value
    .split('+')
    .map((p) => (p === 'MouseLeft' ? '鼠标左键' : p))
    .join(' + ');
}

// Whether a desktop click with its modifier flags is the mouse form of the shortcut.
export function matchesFeedingClick(shortcut, event) {
  if (!validFeedingShortcut(shortcut) || !shortcut.endsWith('+MouseLeft') || !isPlainObject(event)) return false;
  const mods = shortcut.split('+').slice(0, -1);
  return MODIFIERS.every((m) => mods.includes(m) === Boolean(event[EVENT_FLAGS[m]]));
}

function meters(value) {
  const v = isPlainObject(value) ? value : {};
  const out = {};
  for (const [key, def] of Object.entries(DEFAULT_METERS))
    out[key] = isFiniteNumber(v[key]) ? clamp(v[key], 0, 100) : def;
  return out;
}

// Movement speed factor of the cat on the desktop (0.6..1.35).
export function lifeMovementSpeed(value) {
  const m = meters(value);
  const score = (m.happiness * 0.4 + m.energy * 0.3 + m.satiety * 0.15 + m.hydration * 0.15) / 100;
  let speed = 0.6 + 0.75 * score;
  if (m.energy <= LIFE_DROWSY_THRESHOLD) speed = Math.min(speed, 0.7);
  return roundTo(speed, 2);
}

export function lifeStatusLabels(value) {
  const m = meters(value);
  const word = (x, [veryLow, low, high], [a, b, c, d]) => (x <= veryLow ? a : x <= low ? b : x >= high ? c : d);
  return {
    hunger: word(m.satiety, [20, 45, 80], ['很饿', '饿了', '饱饱的', '刚好']),
    thirst: word(m.hydration, [20, 45, 80], ['很渴', '口渴', '水润', '舒适']),
    happiness: word(m.happiness, [25, 55, 80], ['低落', '一般', '超开心', '开心']),
    energy: word(m.energy, [20, 45, 80], ['犯困', '疲惫', '精神满满', '正常']),
  };
}

export function normalizeLifeConfig(value) {
  const v = isPlainObject(value) ? value : {};
  let shortcut;
  if (Object.hasOwn(v, 'portions') && v.shortcut === OLD_DEFAULT_SHORTCUT) shortcut = DEFAULT_FEEDING_SHORTCUT;
  else shortcut = validFeedingShortcut(v.shortcut) ? v.shortcut : DEFAULT_FEEDING_SHORTCUT;
  return {
    enabled: v.enabled === true,
    soundEnabled: v.soundEnabled !== false,
    soundVolume: isFiniteNumber(v.soundVolume) ? clamp(v.soundVolume, 0, 1) : 0.5,
    shortcut,
    dropMode: v.dropMode === 'multiple' ? 'multiple' : 'single',
    dropTarget: v.dropTarget === 'bowl' ? 'bowl' : 'desktop',
    foodBowlEnabled: v.foodBowlEnabled === true,
    waterBowlEnabled: v.waterBowlEnabled === true,
  };
}

function bowl(value) {
  const v = isPlainObject(value) ? value : {};
  const coord = (c) => (isFiniteNumber(c) ? Math.round(c) : null);
  return {
    amount: isFiniteNumber(v.amount) ? clamp(Math.round(v.amount), 0, LIFE_BOWL_CAPACITY) : 0,
    x: coord(v.x),
    y: coord(v.y),
  };
}

function tally(value) {
  return Number.isSafeInteger(value) && value >= 0 ? value : 0;
}

function moment(value) {
  return isFiniteNumber(value) && value > 0 ? value : null;
}

export function normalizeLife(value) {
  const v = isPlainObject(value) ? value : {};
  const bowls = isPlainObject(v.bowls) ? v.bowls : {};
  return {
    config: normalizeLifeConfig(v.config),
    ...meters(v),
    meals: tally(v.meals),
    drinks: tally(v.drinks),
    bowls: { food: bowl(bowls.food), water: bowl(bowls.water) },
    companionship: normalizeCompanionship(v.companionship),
    lastFedAt: moment(v.lastFedAt),
    lastDrankAt: moment(v.lastDrankAt),
  };
}
