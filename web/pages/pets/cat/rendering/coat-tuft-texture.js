// The long coat's lock field: a repeating 256 x 256 height map of locks laid
// out on a grid (12 x 6 for the head, 8 x 8 for the tail, 12 x 8 elsewhere),
// each a seeded dome; every pixel takes the tallest dome covering it.
// Channels: R height, G ridge shading, B grain. Cached per region class.

import { lockHash } from './coat-lock-hash.js';

const GRIDS = { head: [12, 6], tail: [8, 8], body: [12, 8] };
const cache = new Map();

function lockOf(i, j) {
  const seed = lockHash(i, j, 83);
  return {
    lean: (lockHash(i, j, 29) - 0.5) * 0.55,
    voff: (lockHash(i, j, 197) - 0.5) * 0.55,
    reach: 0.78 + 0.3 * lockHash(i, j, 313),
    hoff: (seed - 0.5) * 0.4,
    width: 0.46 + 0.24 * seed,
    height: 0.8 + 0.2 * lockHash(i, j, 409),
    seed,
  };
}

export function buildTuftHeightPixels(kind = 'body', size = 256) {
  const key = `${kind}:${size}`;
  if (cache.has(key)) return cache.get(key);
  const [cols, rows] = GRIDS[kind] ?? GRIDS.body;
  const locks = [];
  for (let j = 0; j < rows; j += 1) {
    for (let i = 0; i < cols; i += 1) locks.push(lockOf(i, j));
  }
  const data = new Uint8Array(size * size * 4);
  for (let py = 0; py < size; py += 1) {
    const gy = ((py + 0.5) / size) * rows;
    for (let px = 0; px < size; px += 1) {
      const gx = ((px + 0.5) / size) * cols;
      let best = 0;
      let ridge = 0.62;
      let grain = 0.5;
      const ci = Math.floor(gx);
      const cj = Math.floor(gy);
      for (let dj = -2; dj <= 2; dj += 1) {
        const j = cj + dj;
        const jr = ((j % rows) + rows) % rows;
        const shift = jr % 2 ? 0.5 : 0;
        for (let di = -2; di <= 2; di += 1) {
          const i = ci + di;
          const ir = ((i % cols) + cols) % cols;
          const lock = locks[jr * cols + ir];
          const cx = i + 0.5 + shift + lock.hoff;
          const cy = j + 0.5 + lock.voff;
          const dy = (gy - cy) / lock.reach;
          if (dy <= -1 || dy >= 1) continue;
          const cross = (gx - cx - lock.lean * dy) / (lock.width * (0.76 + 0.24 * dy));
          const q = 1 - cross * cross - dy * dy;
          if (q <= 0) continue;
          const dome = q ** 0.48 * lock.height;
          if (dome > best) {
            best = dome;
            ridge = Math.min(1, Math.max(0, 0.62 + 0.22 * cross + 0.16 * dy));
            grain = 0.5 + 0.5 * Math.sin(24 * cross + 1.5 * dy + 4 * lock.seed);
          }
        }
      }
      const o = (py * size + px) * 4;
      data[o] = Math.round(Math.min(1, best) * 255);
      data[o + 1] = Math.round(ridge * 255);
      data[o + 2] = Math.round(grain * 255);
      data[o + 3] = 255;
    }
  }
  cache.set(key, data);
  return data;
}
