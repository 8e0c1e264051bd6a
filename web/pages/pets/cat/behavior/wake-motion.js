// The wake-up: rising, drowsy lids with one slow blink, and a stretch.

import { smooth } from '../core/math.js';

export const WAKE_DURATION_MS = 1300;
const SCRIPT = 3400;

const REST = Object.freeze({ active: false, rise: 1, drowsy: 0, lids: 1, stretch: 0, tilt: 0 });

export function wakeMotion(elapsedMs, reduced = false) {
  if (reduced || !Number.isFinite(elapsedMs) || elapsedMs < 0 || elapsedMs >= WAKE_DURATION_MS) return { ...REST };
  const u = (elapsedMs / WAKE_DURATION_MS) * SCRIPT;
  const blink = smooth(2650, 2900, u) * (1 - smooth(2900, 3150, u));
  const open = 0.85 * smooth(250, 1500, u) + 0.15 * smooth(3150, SCRIPT, u);
  return {
    active: true,
    rise: smooth(450, 1950, u),
    drowsy: 1 - smooth(350, 2050, u),
    lids: open * (1 - blink),
    stretch: smooth(1550, 2150, u) * (1 - smooth(2450, 3200, u)),
    tilt: 0.045 * Math.sin(2 * Math.PI * smooth(1900, 3200, u)) * smooth(1500, 2000, u),
  };
}
