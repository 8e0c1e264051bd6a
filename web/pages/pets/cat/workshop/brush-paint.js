// What one brush application writes into a draft: colour strokes, gradient
// fur strokes and grow/trim dabs. Pure functions of (draft, gesture, point);
// the gesture object carries the current stroke indices between calls.
//
//   brushAt(draft, gesture, point, { effortScale = 1 }) → {draft, message}
//     gesture: {tool, part, radius, strength, color, gradient, lockStyle,
//               outward, direction, last, paintIndex, gradientIndex}
//     point:   {part, u, v}

import {
  GRADIENT_PAINT_LIMIT,
  GROOM_LIMIT,
  PAINT_LIMIT,
  PAINT_POINT_LIMIT,
  brushSegment,
  compactGroom,
  normalizeFur,
} from '../core/coat-grooming-data.js';
import { copy } from '../../../../utils/values.js';

export const PAINT_FULL = '手绘笔画已满，可撤销或清空后继续。';
export const GRADIENT_FULL = '渐变笔画已满，可撤销或清空局部渐变色后继续。';

// Appends samples to the gesture's current stroke in `list`, starting a new
// stroke when there is none, the part changed or it would grow past the
// point limit. Answers false when a new stroke is needed and `limit` is full.
function appendStroke(list, index, make, part, samples) {
  let i = index;
  for (const s of samples) {
    let stroke = i === null ? null : list[i];
    if (!stroke || stroke.part !== part || stroke.points.length >= PAINT_POINT_LIMIT) {
      if (list.length >= make.limit) return { index: i, full: true };
      list.push(make.create());
      i = list.length - 1;
      stroke = list[i];
    }
    stroke.points.push([s.u, s.v]);
  }
  return { index: i, full: false };
}

export function brushAt(draft, gesture, point, { effortScale = 1 } = {}) {
  const g = gesture;
  const next = copy(draft);
  const samples = brushSegment(g.last, point, g.radius * 0.35);
  g.last = { ...point };
  if (!samples.length) return { draft: next, message: '' };
  let message = '';
  if (g.tool === 'color') {
    next.paint = Array.isArray(next.paint) ? next.paint : [];
    const r = appendStroke(
      next.paint,
      g.paintIndex ?? null,
      {
        limit: PAINT_LIMIT,
        create: () => ({ part: point.part, color: g.color, radius: g.radius, points: [] }),
      },
      point.part,
      samples,
    );
    g.paintIndex = r.index;
    if (r.full) message = PAINT_FULL;
    return { draft: next, message };
  }
  const fur = copy(next.fur || {});
  if (!fur.enabled) return { draft: next, message: '先开启毛发，再调整局部毛长。' };
  let current = fur;
  let groom = Array.isArray(current.groom) ? current.groom : [];
  let gradientPaint = Array.isArray(current.gradientPaint) ? current.gradientPaint : [];
  if (g.tool === 'gradient') {
    const gr = g.gradient;
    const r = appendStroke(
      gradientPaint,
      g.gradientIndex ?? null,
      {
        limit: GRADIENT_PAINT_LIMIT,
        create: () => ({
          part: point.part,
          radius: g.radius,
          rootColor: gr.rootColor,
          tipColor: gr.tipColor,
          strength: gr.strength,
          variation: gr.variation,
          points: [],
        }),
      },
      point.part,
      samples,
    );
    g.gradientIndex = r.index;
    if (r.full) message = GRADIENT_FULL;
  }
  const effort = (g.strength * effortScale) / samples.length;
  const steps = Math.max(1, Math.ceil(effort));
  for (let step = 0; step < steps; step += 1) {
    for (const s of samples) {
      if (groom.length >= GROOM_LIMIT) {
        current = compactGroom({ ...current, groom, gradientPaint });
        groom = Array.isArray(current.groom) ? current.groom : [];
        gradientPaint = Array.isArray(current.gradientPaint) ? current.gradientPaint : gradientPaint;
      }
      const dab = {
        part: s.part,
        u: s.u,
        v: s.v,
        radius: g.radius,
        length: 1,
        mode: g.tool === 'trim' ? 'trim' : 'grow',
        strength: effort / steps,
      };
      if (dab.mode === 'grow') {
        dab.outward = g.outward ?? 0;
        if (current.style === 'long' && g.lockStyle) dab.lockStyle = g.lockStyle;
        if (g.direction) dab.direction = [...g.direction];
      }
      groom.push(dab);
    }
  }
  next.fur = normalizeFur({ ...current, groom, gradientPaint }, next.fur);
  return { draft: next, message };
}

// The short way round the texture seam: u of a dragged spot.
export function dragSpot(start, du, dv) {
  let d = du;
  d -= Math.round(d);
  const u = (((start.u + d) % 1) + 1) % 1;
  const v = Math.min(1, Math.max(0, start.v + dv));
  return { u, v };
}
