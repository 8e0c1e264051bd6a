// The startled tail (poke) and the angry tail slam shapes, applied by the
// renderer's tail pass through the functions installed on it.

import { smooth } from '../core/math.js';

// Tube radius factor of a poked tail at s (0 root .. 1 tip) for amount p.
export function pokeRadiusScale(p, s) {
  if (!(p > 0)) return 1;
  const fullness = smooth(0, 1, Math.min(1, s / 0.32));
  return 1 + p * fullness * (0.85 + 0.3 * Math.sin(Math.PI * s));
}

// A control point of the slamming tail (f along the tail, root excluded):
// wound up, then struck toward the floor.
export function slamTailPoint(point, root, f, windUp, strike) {
  if (f <= 0) return point;
  const p = { x: point.x - windUp * 0.28 * f * f, y: point.y + windUp * 0.48 * Math.sin(Math.PI * f), z: point.z };
  if (strike > 0) {
    const targetX = root.x + 2.5 * f;
    const targetY = 0.22 + 0.12 * (1 - f) ** 4;
    p.x += (targetX - p.x) * strike;
    p.y += (targetY - p.y) * strike;
  }
  return p;
}

export function installFloorTailSlam(renderer) {
  if (!renderer) return () => {};
  const previous = renderer.tailShapes;
  renderer.tailShapes = {
    pokeRadiusScale,
    slamTailPoint,
    pokePose: (p) => 0.35 * p,
    slamSwayDamp: (windUp, tap) => Math.max(windUp, tap),
  };
  return () => {
    renderer.tailShapes = previous;
  };
}
