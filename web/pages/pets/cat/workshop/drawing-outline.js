// The drawing editor's outline rules, free of the canvas: continuing from a
// stroke end, erasing, and whether a released outline may reach the cat.

import {
  drawingProfile,
  drawingStrokes,
  eraseDrawing,
  normalizeDrawing,
  normalizeLineDrawing,
} from '../core/hand-drawing.js';

export const OPEN_PARTS = new Set(['mouth', 'tail']);
export const CENTRE_HINT = '继续补画围住中心十字的轮廓，完成后更新小猫。';
export const CLOSED_HINT = '继续补画闭合轮廓，完成后更新小猫。';
export const SAVED_NOTE = '已更新到小猫预览，可继续补画或擦除。';
export const POINT_LIMIT = 1024;

const dist = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1]);

export function shoelace(points) {
  let sum = 0;
  for (let i = 0; i < points.length; i += 1) {
    const [x1, y1] = points[i];
    const [x2, y2] = points[(i + 1) % points.length];
    sum += x1 * y2 - x2 * y1;
  }
  return Math.abs(sum);
}

// Where a pen press at `p` starts: {prefix (other mouth strokes), stroke}.
export function startStroke(part, saved, p) {
  if (part === 'mouth') {
    const strokes = drawingStrokes(saved);
    for (let i = 0; i < strokes.length; i += 1) {
      const s = strokes[i];
      const others = strokes.filter((_, j) => j !== i);
      if (dist(s[s.length - 1], p) <= 0.16) return { prefix: others, stroke: [...s] };
      if (dist(s[0], p) <= 0.16) return { prefix: others, stroke: [...s].reverse() };
    }
    return { prefix: strokes, stroke: [p] };
  }
  const list = normalizeDrawing(saved);
  if (!list.length) return { prefix: [], stroke: [p] };
  const stroke = dist(list[0], p) < dist(list[list.length - 1], p) ? [...list].reverse() : [...list];
  stroke.push(p);
  return { prefix: [], stroke };
}

export function addPoint(stroke, p) {
  const last = stroke[stroke.length - 1];
  if (last && dist(last, p) <= 0.015) return stroke;
  let next = [...stroke, p];
  if (next.length > POINT_LIMIT) next = next.filter((_, i) => i % 2 === 0);
  return next;
}

export function joinLine(prefix, stroke) {
  const out = [];
  for (const s of [...prefix, stroke]) {
    if (!s || !s.length) continue;
    if (out.length) out.push(null);
    out.push(...s);
  }
  return out;
}

// Erasing along from..to: the mouth keeps every piece, the tail its longest,
// closed outlines join the pieces into one.
export function erase(part, drawing, from, to) {
  const line = part === 'mouth' ? drawing : normalizeDrawing(drawing);
  const cut = eraseDrawing(line, from, to, 0.12);
  if (part === 'mouth') return cut;
  const pieces = drawingStrokes(cut);
  if (part === 'tail') return pieces.reduce((a, b) => (b.length > a.length ? b : a), []);
  return normalizeDrawing(pieces.flat());
}

// The released outline: {points, hint} where hint is null when it is saved.
export function release(part, drawing) {
  if (part === 'mouth') return { points: normalizeLineDrawing(drawing), hint: null };
  const points = normalizeDrawing(drawing);
  if (part === 'tail') return { points, hint: null };
  const centred = part === 'head' || part === 'nose';
  if (points.length < 3 || shoelace(points) < 0.02 || (centred && drawingProfile(points) === null)) {
    return { points, hint: centred ? CENTRE_HINT : CLOSED_HINT };
  }
  return { points, hint: null };
}
