// Value rules shared by the settings normalisers: colours, numbers, texts and
// safe copies of objects whose keys come from the user.

import { clamp } from './math.js';
import { isObject as isPlainObject } from '../../../../utils/values.js';

const HEX_COLOR = /^#[0-9a-fA-F]{6}$/;

// Keys that must never be copied from stored or received objects: assigning
// them would change an object's prototype instead of adding a member.
const UNSAFE_KEYS = new Set(['__proto__', 'constructor', 'prototype']);

export { isPlainObject };

export function isHexColor(value) {
  return typeof value === 'string' && HEX_COLOR.test(value);
}

// A #rrggbb colour in lower case, or null.
export function hexColor(value) {
  return isHexColor(value) ? value.toLowerCase() : null;
}

export function isFiniteNumber(value) {
  return typeof value === 'number' && Number.isFinite(value);
}

// The first finite number among the candidates, clamped to lo..hi; else fallback.
export function clampedNumber(lo, hi, fallback, ...candidates) {
  for (const c of candidates) if (isFiniteNumber(c)) return clamp(c, lo, hi);
  return fallback;
}

export function isSafeKey(key) {
  return typeof key === 'string' && !UNSAFE_KEYS.has(key);
}

// Own enumerable keys of an object that are safe to copy.
export function safeKeys(value) {
  return isPlainObject(value) ? Object.keys(value).filter(isSafeKey) : [];
}

// A deep copy of JSON-like data without unsafe keys; functions, undefined and
// non-finite numbers are dropped the way JSON would drop them.
export function jsonCopy(value) {
  if (value === null) return null;
  if (Array.isArray(value))
    return value.map((v) => {
      const c = jsonCopy(v);
      return c === undefined ? null : c;
    });
  switch (typeof value) {
    case 'string':
    case 'boolean':
      return value;
    case 'number':
      return Number.isFinite(value) ? value : null;
    case 'object': {
      const out = {};
      for (const key of safeKeys(value)) {
        const c = jsonCopy(value[key]);
        if (c !== undefined) out[key] = c;
      }
      return out;
    }
    default:
      return undefined;
  }
}

// Text cut to at most max characters (code points), or fallback when value is not text.
export function cutText(value, max, fallback = '') {
  if (typeof value !== 'string') return fallback;
  const chars = Array.from(value);
  return chars.length > max ? chars.slice(0, max).join('') : value;
}

// Freezes a value and everything inside it (for shared defaults and catalogues).
export function deepFreeze(value) {
  if (value && typeof value === 'object') {
    Object.freeze(value);
    for (const v of Object.values(value)) deepFreeze(v);
  }
  return value;
}
