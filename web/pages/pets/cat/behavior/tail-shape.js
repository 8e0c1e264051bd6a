// Tail shape of an appearance: presets, the custom values and the bending of
// the tail's rest points into the chosen shape.

import { clamp, roundTo, smooth } from '../core/math.js';
import { isPlainObject, isFiniteNumber } from '../core/values.js';
import { normalizeDrawing } from '../core/hand-drawing.js';

export const TAIL_PRESETS = Object.freeze(
  [
    ['classic', '经典弯钩', 1, 1, 1],
    ['relaxed', '松弛垂尾', 1.08, 0.58, 0.25],
    ['upright', '竖尾问号', 1.04, 1.38, 1.1],
    ['curled', '卷卷尾', 0.88, 0.92, 1.45],
    ['long', '修长弧尾', 1.25, 1.03, 0.62],
  ].map(([id, label, length, lift, curl]) => Object.freeze({ id, label, length, lift, curl })),
);

export const TAIL_CUSTOM = 'custom';

export const TAIL_CONTROLS = Object.freeze({
  length: Object.freeze([0.7, 1.3]),
  lift: Object.freeze([0.55, 1.4]),
  curl: Object.freeze([0.2, 1.5]),
});

export function tailPreset(id) {
  return TAIL_PRESETS.find((p) => p.id === id) ?? null;
}

export function normalizeTailShape(value) {
  const v = isPlainObject(value) ? value : {};
  const out = { preset: v.preset === TAIL_CUSTOM || tailPreset(v.preset) ? v.preset : 'classic' };
  for (const [key, [lo, hi]] of Object.entries(TAIL_CONTROLS)) {
    out[key] = isFiniteNumber(v[key]) ? roundTo(clamp(v[key], lo, hi), 2) : 1;
  }
  const drawing = normalizeDrawing(v.drawing);
  if (drawing.length >= 2) out.drawing = drawing;
  if (v.drawMode === true) out.drawMode = true;
  return out;
}

// The numbers the tail is drawn with: a preset's own, or the stored custom ones.
export function tailShapeNumbers(shape) {
  const s = normalizeTailShape(shape);
  const preset = s.preset === TAIL_CUSTOM ? null : tailPreset(s.preset);
  return preset
    ? { length: preset.length, lift: preset.lift, curl: preset.curl }
    : { length: s.length, lift: s.lift, curl: s.curl };
}

function pathLength(points) {
  let total = 0;
  for (let i = 1; i < points.length; i += 1)
    total += Math.hypot(points[i][0] - points[i - 1][0], points[i][1] - points[i - 1][1]);
  return total;
}

// The point at arc-length fraction t of a polyline.
function alongPath(points, total, t) {
  let want = t * total;
  for (let i = 1; i < points.length; i += 1) {
    const seg = Math.hypot(points[i][0] - points[i - 1][0], points[i][1] - points[i - 1][1]);
    if (want <= seg || i === points.length - 1) {
      const f = seg > 0 ? clamp(want / seg, 0, 1) : 0;
      return [
        points[i - 1][0] + (points[i][0] - points[i - 1][0]) * f,
        points[i - 1][1] + (points[i][1] - points[i - 1][1]) * f,
      ];
    }
    want -= seg;
  }
  return points[points.length - 1];
}

function write(target, i, x, y, z) {
  if (target[i] && typeof target[i] === 'object') {
    if (typeof target[i].set === 'function') target[i].set(x, y, z);
    else Object.assign(target[i], { x, y, z });
  } else {
    target[i] = { x, y, z };
  }
}

// Bends the tail's rest points (root first) into the shape; writes into target and returns it.
export function shapeTailPoints(target, rest, shape, lowered = false) {
  const n = Array.isArray(rest) ? rest.length : 0;
  if (!n) return target;
  const s = normalizeTailShape(shape);
  const { length, lift, curl } = tailShapeNumbers(s);
  const root = rest[0];
  const c = curl - 1;
  if (s.preset === TAIL_CUSTOM && s.drawMode && s.drawing && pathLength(s.drawing) > 0.01) {
    const total = pathLength(s.drawing);
    const [x0, y0] = s.drawing[0];
    for (let i = 0; i < n; i += 1) {
      const t = n > 1 ? i / (n - 1) : 0;
      const [px, py] = alongPath(s.drawing, total, t);
      write(
        target,
        i,
        root.x + (px - x0) * 0.85 * length - c * 0.35 * t * t,
        root.y + (py - y0) * 0.85 * lift * length,
        root.z + 0.43 * t,
      );
    }
    return target;
  }
  for (let i = 0; i < n; i += 1) {
    const p = rest[i];
    const t = n > 1 ? i / (n - 1) : 0;
    const reach = Math.min(1, 3 * t);
    const lf = 1 + (length - 1) * reach;
    const bow = lowered ? 0 : Math.max(0, c) * 0.75 * Math.sin(Math.PI * t);
    const clearance = lowered ? 0 : (0.36 + Math.max(0, c) * 0.85) * smooth(0, 1, reach);
    const x = root.x + (p.x - root.x + bow - c * (lowered ? 0.42 : 0.9) * t ** 4) * lf + clearance;
    const y = lowered ? p.y : root.y + (p.y - root.y) * lift * lf - c * 0.38 * t ** 6;
    const z = root.z + (p.z - root.z - (lowered ? c * 0.08 * t ** 3 : 0)) * lf;
    write(target, i, x, y, z);
  }
  return target;
}
