// Hand-drawn outlines: ears, nose, head, mouth lines and custom spots.
// A drawing is a list of [x, y] points in -1.3..1.3 with y upwards; a line
// drawing separates its strokes by null.

import { clamp, roundTo } from './math.js';
import { isFiniteNumber } from './values.js';

export const DRAWING_LIMIT = 1.3;
export const DRAWING_MAX_POINTS = 128;
export const LINE_DRAWING_MAX_STROKES = 32;
export const PROFILE_SAMPLES = 96;
export const PROFILE_MIN_RADIUS = 0.15;

const MIN_STEP = 0.001;

function isPair(p) {
  return Array.isArray(p) && p.length >= 2 && isFiniteNumber(p[0]) && isFiniteNumber(p[1]);
}

export function normalizeDrawing(points) {
  if (!Array.isArray(points)) return [];
  let list = points
    .filter(isPair)
    .map(([x, y]) => [
      roundTo(clamp(x, -DRAWING_LIMIT, DRAWING_LIMIT), 4),
      roundTo(clamp(y, -DRAWING_LIMIT, DRAWING_LIMIT), 4),
    ]);
  if (list.length > DRAWING_MAX_POINTS) {
    const n = list.length;
    list = Array.from(
      { length: DRAWING_MAX_POINTS },
      (_, i) => list[Math.round((i * (n - 1)) / (DRAWING_MAX_POINTS - 1))],
    );
  }
  return list
    .filter((p, i) => i === 0 || Math.hypot(p[0] - list[i - 1][0], p[1] - list[i - 1][1]) >= MIN_STEP)
    .map((p) => [p[0], p[1]]);
}

// The strokes of a line drawing (lists of raw entries, split at null).
export function drawingStrokes(value) {
  if (!Array.isArray(value)) return [];
  const strokes = [];
  let current = [];
  for (const entry of value) {
    if (entry === null) {
      if (current.length) strokes.push(current);
      current = [];
    } else {
      current.push(entry);
    }
  }
  if (current.length) strokes.push(current);
  return strokes;
}

function joinStrokes(strokes) {
  const out = [];
  strokes.forEach((s, i) => {
    if (i) out.push(null);
    out.push(...s);
  });
  return out;
}

export function normalizeLineDrawing(value) {
  const strokes = drawingStrokes(value)
    .slice(0, LINE_DRAWING_MAX_STROKES)
    .map(normalizeDrawing)
    .filter((s) => s.length >= 2);
  return joinStrokes(strokes);
}

function distanceToSegment(p, a, b) {
  const dx = b[0] - a[0];
  const dy = b[1] - a[1];
  const len2 = dx * dx + dy * dy;
  const t = len2 > 0 ? clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2, 0, 1) : 0;
  return Math.hypot(p[0] - (a[0] + dx * t), p[1] - (a[1] + dy * t));
}

// Cuts everything within `radius` of the eraser's path from..to out of a line drawing.
export function eraseDrawing(value, from, to, radius = 0.1) {
  const a = isPair(from) ? from : null;
  const b = isPair(to) ? to : a;
  const r = isFiniteNumber(radius) && radius > 0 ? radius : 0.1;
  if (!a) return normalizeLineDrawing(value);
  const step = r / 3;
  const kept = [];
  for (const raw of drawingStrokes(value)) {
    const stroke = raw.filter(isPair);
    const dense = [];
    stroke.forEach((p, i) => {
      if (i === 0) {
        dense.push(p);
        return;
      }
      const q = stroke[i - 1];
      const n = Math.max(1, Math.ceil(Math.hypot(p[0] - q[0], p[1] - q[1]) / step));
      for (let k = 1; k <= n; k += 1) dense.push([q[0] + ((p[0] - q[0]) * k) / n, q[1] + ((p[1] - q[1]) * k) / n]);
    });
    let run = [];
    for (const p of dense) {
      if (distanceToSegment(p, a, b) <= r) {
        if (run.length >= 2) kept.push(normalizeDrawing(run));
        run = [];
      } else {
        run.push(p);
      }
    }
    if (run.length >= 2) kept.push(normalizeDrawing(run));
  }
  return normalizeLineDrawing(joinStrokes(kept));
}

// Even-odd test of a point against a closed outline.
export function pointInOutline(points, x, y) {
  let inside = false;
  for (let i = 0, j = points.length - 1; i < points.length; j = i, i += 1) {
    const [xi, yi] = points[i];
    const [xj, yj] = points[j];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

// The radial profile (96 radii) of a closed outline around the origin, or null
// when the outline does not surround the origin with room to spare.
export function drawingProfile(points) {
  const outline = Array.isArray(points) ? points.filter(isPair) : [];
  if (outline.length < 3 || !pointInOutline(outline, 0, 0)) return null;
  const radii = [];
  for (let k = 0; k < PROFILE_SAMPLES; k += 1) {
    const angle = (k / PROFILE_SAMPLES) * Math.PI * 2;
    const dx = Math.cos(angle);
    const dy = Math.sin(angle);
    let far = -1;
    for (let i = 0; i < outline.length; i += 1) {
      const [ax, ay] = outline[i];
      const [bx, by] = outline[(i + 1) % outline.length];
      const ex = bx - ax;
      const ey = by - ay;
      const den = dx * ey - dy * ex;
      if (Math.abs(den) < 1e-12) continue;
      const t = (ax * ey - ay * ex) / den; // distance along the ray
      const s = (ax * dy - ay * dx) / den; // position along the edge
      if (t >= 0 && s >= -1e-9 && s <= 1 + 1e-9 && t > far) far = t;
    }
    if (far < PROFILE_MIN_RADIUS) return null;
    radii.push(Math.min(DRAWING_LIMIT, far));
  }
  return radii;
}

// The profile's radius at an angle (radians), interpolated between samples.
export function profileRadius(profile, angle) {
  if (!Array.isArray(profile) || !profile.length) return 1;
  const n = profile.length;
  const turn = angle / (Math.PI * 2);
  const pos = (((turn % 1) + 1) % 1) * n;
  const i = Math.floor(pos) % n;
  const f = pos - Math.floor(pos);
  return profile[i] + (profile[(i + 1) % n] - profile[i]) * f;
}
