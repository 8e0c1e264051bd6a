// The desk clears before a toy plays: the keyboard slides towards the
// viewer, the mouse slides aside, the paw pushes and swats them away.

import { smooth } from '../core/math.js';

export const TOY_CLEARANCE_MS = 1800;

export function toyClearance(elapsed, reduced) {
  if (reduced) return { keyboard: 1, mouse: 1, push: 0, swat: 0, ready: true };
  const t = Number.isFinite(elapsed) ? elapsed : 0;
  return {
    keyboard: smooth(420, 940, t),
    mouse: smooth(1160, 1600, t),
    push: smooth(80, 380, t) * (1 - smooth(620, 920, t)),
    swat: smooth(900, 1130, t) * (1 - smooth(1240, 1500, t)),
    ready: t >= TOY_CLEARANCE_MS,
  };
}
