// Gradient paint of fur colours: the strokes of one part composited into a
// root and a tip RGBA buffer (transparent where unpainted). Dabs of one
// stroke take the maximum coverage, so overlapping dabs do not darken.
// Rows run with v (row 0 is v = 0), as the shell shader samples them.

import { rgbOf } from './coat-texture-compositor.js';

const smoothstep = (e) => {
  const t = Math.min(1, Math.max(0, e));
  return t * t * (3 - 2 * t);
};

export function gradientPaintPixels(strokes, part, size = 256) {
  const root = new Float32Array(size * size * 4);
  const tip = new Float32Array(size * size * 4);
  for (const stroke of Array.isArray(strokes) ? strokes : []) {
    if (stroke?.part !== part) continue;
    const mask = new Float32Array(size * size);
    const strength = Number.isFinite(stroke.strength) ? stroke.strength : 1;
    const radius = stroke.radius;
    for (const [pu, pv] of stroke.points) {
      const y0 = Math.max(0, Math.floor((pv - radius) * size));
      const y1 = Math.min(size - 1, Math.ceil((pv + radius) * size));
      for (let y = y0; y <= y1; y += 1) {
        const v = (y + 0.5) / size;
        for (let xi = Math.floor((pu - radius) * size); xi <= Math.ceil((pu + radius) * size); xi += 1) {
          const x = ((xi % size) + size) % size;
          const u = (xi + 0.5) / size;
          const d = Math.hypot(u - pu, v - pv) / radius;
          if (d >= 1) continue;
          const w = (1 - smoothstep(Math.max(0, (d - 0.65) / 0.35))) * strength;
          const i = y * size + x;
          if (w > mask[i]) mask[i] = w;
        }
      }
    }
    const rc = rgbOf(stroke.rootColor);
    const tc = rgbOf(stroke.tipColor);
    const variation = Number.isFinite(stroke.variation) ? stroke.variation : 0.3;
    for (let i = 0; i < mask.length; i += 1) {
      const a = mask[i];
      if (a <= 0) continue;
      const o = i * 4;
      const combined = a + root[o + 3] * (1 - a);
      const k = a / combined;
      for (let c = 0; c < 3; c += 1) {
        root[o + c] += (rc[c] - root[o + c]) * k;
        tip[o + c] += (tc[c] - tip[o + c]) * k;
      }
      root[o + 3] = combined;
      tip[o + 3] += (variation - tip[o + 3]) * k;
    }
  }
  const bytes = (f) => Uint8Array.from(f, (x, i) => (i % 4 === 3 ? Math.round(x * 255) : Math.round(x)));
  return { root: bytes(root), tip: bytes(tip) };
}
