// The angry stare: every 1.9 s a short warning gesture, then a held stare.

import { smooth } from '../core/math.js';

const PERIOD_MS = 1900;

export function angryWarning(elapsedMs, reduced = false) {
  if (reduced || !Number.isFinite(elapsedMs) || elapsedMs < 0) return 0;
  const t = elapsedMs % PERIOD_MS;
  return smooth(240, 420, t) * (1 - smooth(560, 960, t));
}
