// The feeding walk's timings, distances and geometry: steering around the
// bowls and keeping the paws off their rims.

import { clamp } from '../core/math.js';
import { isPlainObject, isFiniteNumber } from '../core/values.js';

export const EAT_MS = 6400;
export const BOWL_CONSUME_FROM_MS = 900;
export const BOWL_CONSUME_UNTIL_MS = 4900;
export const EAT_PROGRESS_FROM_MS = 1300;
export const EAT_PROGRESS_SPAN_MS = 3500;
export const ALIGN_SETTLE_MS = 150;
export const BOWL_REPLAN_PX = 20;
// A walk whose mouth has come no closer to the food by CLOSER_PX within
// STUCK_MS is given up; the same bowl, where it was, is not walked to again
// for UNREACHABLE_RETRY_MS.
export const STUCK_MS = 12000;
export const CLOSER_PX = 2;
export const UNREACHABLE_RETRY_MS = 120000;
export const MAX_DT_S = 0.1;
export const WALK_MAX = 240;
export const WALK_MIN = 32;
export const DOCK_MAX = 200;
export const GAIT_PX = 104;
export const SIDE_LIMIT = 0.42;
export const FACING = 0.14;
export const ALIGNED_TURN = 0.015;
export const ALIGNED_PX = 1.5;
// A docked walk whose goal has since moved by more than this docks again.
export const REALIGN_PX = 4;
export const DEFAULT_FOOT = Object.freeze({ u: 0.5, v: 0.7 });
// Where the mouth sits until the pet page reports its real anchor.
export const DEFAULT_ANCHOR = Object.freeze({ u: 0.5, v: 0.6, paws: Object.freeze([]), footCenter: null });

export const hypot = (x, y) => Math.sqrt(x * x + y * y);
export const distance = (a, b) => hypot(a.x - b.x, a.y - b.y);
export const wrapAngle = (a) => Math.atan2(Math.sin(a), Math.cos(a));
export const smoothstep = (t) => {
  const x = clamp(t, 0, 1);
  return x * x * (3 - 2 * x);
};
export const fraction = (p) =>
  isPlainObject(p) && isFiniteNumber(p.u) && isFiniteNumber(p.v) && Math.abs(p.u) < 3 && Math.abs(p.v) < 3;

export const foodScale = (width) => Math.max(0.1, (isFiniteNumber(width) ? width : 0) / 296);

// Normalised distance of a point from an ellipse's centre (1 on the ellipse).
export function ellipseDistance(point, center, rx, ry) {
  return hypot((point.x - center.x) / rx, (point.y - center.y) / ry);
}

// A point on the way from the foot to the goal that passes the first bowl in
// the way (each bowl's ellipse enlarged by the cat's foot ellipse); the goal
// itself when nothing is in the way.
export function steerAroundBowls(foot, goal, obstacles, scale = 1) {
  let best = null;
  for (const bowl of obstacles || []) {
    if (!bowl || !bowl.center) continue;
    const a = bowl.rx + 24 * scale;
    const b = bowl.ry + 15 * scale;
    if (!(a > 0) || !(b > 0)) continue;
    const p = { x: (foot.x - bowl.center.x) / a, y: (foot.y - bowl.center.y) / b };
    const g = { x: (goal.x - bowl.center.x) / a, y: (goal.y - bowl.center.y) / b };
    const d = { x: g.x - p.x, y: g.y - p.y };
    const length2 = d.x * d.x + d.y * d.y;
    const t = length2 > 0 ? clamp(-(p.x * d.x + p.y * d.y) / length2, 0, 1) : 0;
    const closest = { x: p.x + d.x * t, y: p.y + d.y * t };
    if (hypot(closest.x, closest.y) >= 0.98) continue;
    if (best === null || t < best.t) best = { bowl, a, b, d, length2, closest, t };
  }
  if (!best || !(best.length2 > 0)) return { x: goal.x, y: goal.y };
  const { bowl, a, b, d, closest } = best;
  const norm = Math.sqrt(best.length2);
  const n = { x: -d.y / norm, y: d.x / norm };
  let chosen = null;
  let shortest = Infinity;
  for (const side of [1, -1]) {
    let q = { x: closest.x + n.x * 1.25 * side, y: closest.y + n.y * 1.25 * side };
    const r = hypot(q.x, q.y);
    if (r < 1.26)
      q = r > 1e-9 ? { x: (q.x / r) * 1.26, y: (q.y / r) * 1.26 } : { x: n.x * 1.26 * side, y: n.y * 1.26 * side };
    const screen = { x: bowl.center.x + q.x * a, y: bowl.center.y + q.y * b };
    const path = distance(foot, screen) + distance(screen, goal);
    if (path < shortest) {
      shortest = path;
      chosen = screen;
    }
  }
  return chosen;
}

// How far along (dirX, dirY) the paws must move so that each lies outside the
// ellipse, plus 1.5 px; 0 when none is inside or the direction is degenerate.
export function solvePawClearance(paws, center, rx, ry, dirX, dirY) {
  const A = (dirX / rx) ** 2 + (dirY / ry) ** 2;
  if (!(A > 1e-12) || !(rx > 0) || !(ry > 0)) return 0;
  let most = 0;
  for (const paw of paws || []) {
    const px = (paw.x - center.x) / rx;
    const py = (paw.y - center.y) / ry;
    const C = px * px + py * py - 1;
    if (!(C < 0)) continue;
    const B = 2 * ((px * dirX) / rx + (py * dirY) / ry);
    const t = (-B + Math.sqrt(B * B - 4 * A * C)) / (2 * A) + 1.5;
    if (t > most) most = t;
  }
  return most;
}
