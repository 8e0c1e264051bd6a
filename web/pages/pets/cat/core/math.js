// Small numeric helpers shared by the cat engine's data and animation modules.

import { clamp, smooth } from '../../../../utils/values.js';

export { clamp, smooth };

// Linear interpolation from a to b by t.
export function mix(a, b, t) {
  return a + (b - a) * t;
}

// Rounds to the given number of decimals without the binary noise of toFixed.
export function roundTo(value, decimals) {
  const f = 10 ** decimals;
  return Math.round(value * f) / f;
}
