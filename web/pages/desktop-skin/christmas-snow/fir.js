// The decorated fir on the snowbank: where it stands, the snow its boughs
// catch, and the shake that throws that snow off. Plain state in the
// model's local units (x to the right of the trunk, height up from the foot),
// placed on the screen by the tree's scale.

export const BOUGHS = Object.freeze(
  [
    [-6, 182, 9, 0.62],
    [10, 176, 10, -0.53],
    [-17, 162, 12, 0.37],
    [17, 159, 10, -0.44],
    [-23, 141, 12, 0.29],
    [5, 145, 12, -0.28],
    [24, 139, 9, -0.34],
    [-31, 123, 17, 0.24],
    [26, 124, 19, -0.27],
    [-29, 102, 19, 0.28],
    [11, 105, 11, -0.39],
    [36, 95, 16, -0.24],
    [-39, 76, 17, 0.21],
    [-5, 75, 15, 0.39],
    [38, 70, 18, -0.18],
    [-52, 55, 15, 0.19],
    [19, 52, 22, -0.23],
    [53, 47, 14, -0.26],
    [-46, 27, 23, 0.21],
    [-7, 28, 16, 0.34],
    [40, 27, 21, -0.21],
    [70, 17, 15, -0.18],
  ].map(([x, h, half, slope]) => Object.freeze({ x, h, half, slope })),
);

export const BOUGH_CAPACITY = 6;
export const CATCH_REACH = 86;
export const CATCH_HEIGHT = 196;
export const SHAKE_HEIGHT = 215;
export const SHAKE_COOLDOWN = 0.35;
export const ROCK_TIME = 0.65;
export const LIGHT_COUNT = 43;

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

export function createFir() {
  return { x: 0, foot: 0, scale: 1, snow: new Float64Array(BOUGHS.length), lastShake: -Infinity, rockAge: Infinity };
}

// Stands the tree on the bank: `bankDepthAt(x)` is the bank's depth there.
export function placeFir(fir, width, height, treePosition, bankDepthAt) {
  fir.scale = clamp(height / 700, 0.48, 1.15);
  const margin = Math.min(width / 2, 108 * fir.scale);
  fir.x = margin + ((width - 2 * margin) * treePosition) / 100;
  fir.foot = height - (bankDepthAt(fir.x) - 13 * fir.scale);
  return fir;
}

export const toLocal = (fir, x, y) => ({ x: (x - fir.x) / fir.scale, h: (fir.foot - y) / fir.scale });

// The top of bough i's snow at local x, or null outside its span.
export function boughTop(fir, i, lx) {
  const b = BOUGHS[i];
  const dx = lx - b.x;
  if (Math.abs(dx) > b.half) return null;
  return b.h + b.slope * dx + fir.snow[i];
}

// A falling flake between two of its positions (screen y before and now):
// the bough it lands on (the highest top it crosses), or -1. The flake's
// phase lets some flakes slip through to a lower bough.
export function catchFlake(fir, x, previousY, y, phase) {
  const local = toLocal(fir, x, y);
  if (Math.abs(local.x) > CATCH_REACH || local.h > CATCH_HEIGHT) return -1;
  const before = toLocal(fir, x, previousY).h;
  let best = -1;
  let bestTop = -Infinity;
  for (let i = 0; i < BOUGHS.length; i += 1) {
    const top = boughTop(fir, i, local.x);
    if (top === null || before < top || local.h > top) continue;
    if (Math.sin(phase + 2.4 * i) < -0.45 || fir.snow[i] >= BOUGH_CAPACITY) continue;
    if (top > bestTop) {
      best = i;
      bestTop = top;
    }
  }
  return best;
}

export function addBoughSnow(fir, i, depth, size) {
  fir.snow[i] = Math.min(BOUGH_CAPACITY, fir.snow[i] + (0.95 + depth) * size);
}

// Whether a press at (x, y) hits the tree.
export function hitsFir(fir, x, y) {
  const local = toLocal(fir, x, y);
  if (local.h < 0 || local.h > SHAKE_HEIGHT) return false;
  return Math.abs(x - fir.x) <= (88 - 0.35 * local.h) * fir.scale;
}

// Shakes the tree at scene time t (at most every 0.35 s): every bough's snow
// is thrown off through `throwPowder(x, y, count, side)`; false when too soon.
export function shakeFir(fir, t, throwPowder) {
  if (t - fir.lastShake < SHAKE_COOLDOWN) return false;
  fir.lastShake = t;
  fir.rockAge = 0;
  BOUGHS.forEach((b, i) => {
    const count = 1 + Math.ceil(fir.snow[i]);
    throwPowder(fir.x + b.x * fir.scale, fir.foot - (b.h + fir.snow[i]) * fir.scale, count, b.x < 0 ? -1 : 1);
    fir.snow[i] = 0;
  });
  return true;
}

export function rockAngle(fir) {
  if (!(fir.rockAge < ROCK_TIME)) return 0;
  return 0.09 * Math.sin(33 * fir.rockAge) * (1 - fir.rockAge / ROCK_TIME);
}

export function lightAlpha(t, i) {
  return 0.78 + 0.21 * Math.sin(2.2 * t + 2.4 * i);
}
