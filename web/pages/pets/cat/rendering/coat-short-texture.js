// The short coat's hair field: guard hairs over an undercoat on a repeating
// 512 x 512 map, one strand per cell of a grid (128 x 64, 96 x 64 for the
// tail, 128 x 56 for the head) bent by a flow field. Channels: R height
// (undercoat 0.36 up to the strand tips), G clump shading, B fibre.
// Cached per region class.

import { lockHash } from './coat-lock-hash.js';

const GRIDS = { head: [128, 56], tail: [96, 64], body: [128, 64] };
const cache = new Map();

export function buildShortCoatPixels(kind = 'body', size = 512) {
  const key = `${kind}:${size}`;
  if (cache.has(key)) return cache.get(key);
  const [cols, rows] = GRIDS[kind] ?? GRIDS.body;
  const data = new Uint8Array(size * size * 4);
  const TAU = Math.PI * 2;
  for (let py = 0; py < size; py += 1) {
    const v = (py + 0.5) / size;
    for (let px = 0; px < size; px += 1) {
      const u = (px + 0.5) / size;
      const flow = 0.18 * Math.sin(4 * TAU * v + Math.sin(3 * TAU * u));
      const gx = u * cols + flow;
      const gy = v * rows;
      const cj = Math.floor(gy);
      let strand = 0;
      let rise = 0;
      for (let di = -1; di <= 1; di += 1) {
        const i = Math.floor(gx) + di;
        const ir = ((i % cols) + cols) % cols;
        const jr = ((cj % rows) + rows) % rows;
        const seed = lockHash(ir, jr, 83);
        const r = lockHash(ir, jr, 29);
        const cx = i + 0.5 + (seed - 0.5) * 0.5;
        const cy = cj + 0.5 + (lockHash(ir, jr, 197) - 0.5) * 0.3;
        const dy = (gy - cy) * 2;
        if (Math.abs(dy) >= 1) continue;
        const taper = Math.sqrt(1 - dy * dy);
        const width = (0.15 + 0.14 * seed) * taper;
        const s = Math.max(0, 1 - Math.abs(gx - cx) / Math.max(1e-3, width));
        if (s > strand) {
          strand = s;
          rise = 0.4 + 0.24 * r;
        }
      }
      const o = (py * size + px) * 4;
      data[o] = Math.round((0.36 + strand * rise) * 255);
      const clump =
        0.5 + 0.25 * Math.sin(14 * TAU * u + Math.sin(6 * TAU * v)) + 0.15 * Math.sin(12 * TAU * v + 4 * TAU * u);
      data[o + 1] = Math.round(Math.min(1, Math.max(0, clump)) * 255);
      data[o + 2] = Math.round(strand * 255);
      data[o + 3] = 255;
    }
  }
  cache.set(key, data);
  return data;
}
