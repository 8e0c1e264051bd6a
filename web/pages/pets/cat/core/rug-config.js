// Placement of the desk rug.

import { clamp } from './math.js';
import { isFiniteNumber, isPlainObject } from './values.js';

export const DEFAULT_RUG_LAYOUT = Object.freeze({ scale: 1, x: 0, z: 0 });
export const RUG_LIMITS = Object.freeze({ scale: [0.35, 1.3], x: [-1.5, 1.5], z: [-1.5, 1.5] });

export function normalizeRugLayout(value, base) {
  const src = isPlainObject(value) ? value : {};
  const fallback = isPlainObject(base) ? base : {};
  const out = {};
  for (const key of ['scale', 'x', 'z']) {
    const v = isFiniteNumber(src[key])
      ? src[key]
      : isFiniteNumber(fallback[key])
        ? fallback[key]
        : DEFAULT_RUG_LAYOUT[key];
    out[key] = clamp(v, RUG_LIMITS[key][0], RUG_LIMITS[key][1]);
  }
  return out;
}
