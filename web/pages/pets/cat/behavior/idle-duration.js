// How long each idle step plays, in seconds.

import { COMPANION_ACTIONS } from './companion-actions.js';
import { WINDOW_DURATION_DEFAULTS, WINDOW_ACTION_PREFIX } from './window-actions.js';
import { clamp, roundTo } from '../core/math.js';
import { isFiniteNumber } from '../core/values.js';

export const IDLE_DURATION_MIN = 1;
export const IDLE_DURATION_MAX = 60;

export const IDLE_DURATION_DEFAULTS = Object.freeze({
  lookL: 2,
  lookR: 2,
  tilt: 2,
  earL: 1,
  earR: 1,
  lickL: 3.5,
  lickR: 3.5,
  belly_up: 7.5,
  floorSweep: 8,
  tailDown: 6,
  sweep: 2.5,
  flick: 1.5,
  toy: 6,
  yawn: 3,
  washFace: 5,
  knead: 4,
  scratchEar: 3.6,
  lookAway: 3,
  ...Object.fromEntries(Object.entries(WINDOW_DURATION_DEFAULTS).map(([id, s]) => [WINDOW_ACTION_PREFIX + id, s])),
  'eyes:follow': 5,
  'eyes:calm': 5,
  'eyes:blink': 3,
  ...Object.fromEntries(COMPANION_ACTIONS.map((a) => [a.id, a.seconds])),
});

// The action id of a plan entry: the part before "~" ("" for non-strings).
export function idleActionId(entry) {
  return typeof entry === 'string' ? entry.split('~')[0] : '';
}

// Seconds bounded to 1..60 with one decimal, or the fallback when not a number.
export function normalizeActionDuration(value, fallback) {
  return isFiniteNumber(value) ? roundTo(clamp(value, IDLE_DURATION_MIN, IDLE_DURATION_MAX), 1) : fallback;
}

export function idleDuration(id, value, fallback) {
  const own = IDLE_DURATION_DEFAULTS[idleActionId(id)];
  const def = fallback ?? (own === undefined ? 3 : own);
  return normalizeActionDuration(value, normalizeActionDuration(def, 3));
}
