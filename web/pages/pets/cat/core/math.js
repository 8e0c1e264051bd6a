// Small numeric helpers shared by the cat engine's data and animation modules.

import { clamp } from '../../../../utils/values.js';

export { clamp };

// Linear interpolation from a to b by t.
export function mix(a, b, t) {
  return a + (b - a) * t;
}

// Smoothstep of v between the edges a and b.
export function smooth(a, b, v) {
  if (a === b) return v < a ? 0 : 1;
  const t = clamp((v - a) / (b - a), 0, 1);
  return t * t * (3 - 2 * t);
}

// Rounds to the given number of decimals without the binary noise of toFixed.
export function roundTo(value, decimals) {
  const f = 10 ** decimals;
  return Math.round(value * f) / f;
}
