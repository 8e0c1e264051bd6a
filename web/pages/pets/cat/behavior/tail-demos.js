// The floor-tail demos (floorSweep, tailDown) as the action controller
// plays them, the tail's way back to rest after one, and what is published
// on the renderer each frame (tailDemo, bellyDemoStart).

import { tailDemoAmounts, tailReturnDuration } from './floor-tail-motion.js';
import { smooth } from '../core/math.js';

// A floor-tail demo starting now; `step` is the idle step that plays it
// (null for a manual demo).
export function floorTailDemo(kind, now, { auto, dur, step }) {
  return {
    kind,
    start: now,
    auto,
    dur,
    variant: auto ? 0.28 : 0.32,
    speed: auto ? 2.5 : 3.2,
    k: 0,
    sweep: 0,
    clock: 0,
    step,
  };
}

export function beginTailReturn(a, now) {
  const { c } = a;
  if (!a.tailDemo) return;
  const demo = a.tailDemo;
  const k = demo.k;
  a.tailDemo = null;
  if (c.dragging || c.tailAct || c.mode === 'sleepy' || c.reduceMotion) return;
  const dur = tailReturnDuration(k);
  if (dur <= 0) return;
  a.tailReturn = {
    start: now,
    dur,
    k,
    sweep: demo.sweep,
    clock: demo.clock,
    kind: demo.kind,
    variant: demo.variant,
    speed: demo.speed,
  };
  c.nextTailAct = Math.max(c.nextTailAct, now + dur * 1000 + 1500);
}

function advanceTail(a, now) {
  const { c } = a;
  const demo = a.tailDemo;
  if (demo && !c.reduceMotion) {
    const t = (now - demo.start) / 1000;
    const amounts = tailDemoAmounts(demo, t);
    demo.k = amounts.k;
    demo.sweep = amounts.sweep;
    demo.clock = t;
    if (amounts.done) a.tailDemo = null;
  } else if (demo && c.reduceMotion) {
    a.tailDemo = null;
  }
  if (a.tailReturn) {
    const blocked = c.dragging || c.tailAct || c.act === 'belly_up' || c.act === 'stretch' || c.reduceMotion;
    const t = (now - a.tailReturn.start) / 1000 / a.tailReturn.dur;
    if (blocked || t >= 1) a.tailReturn = null;
  }
}

function publishedTail(a, now) {
  const { tailDemo, tailReturn } = a;
  if (tailDemo) {
    return {
      kind: tailDemo.kind,
      k: tailDemo.k,
      sweep: tailDemo.sweep,
      clock: tailDemo.clock,
      amplitude: tailDemo.auto ? tailDemo.variant : 0.32,
      speed: tailDemo.auto ? tailDemo.speed : 3.2,
      direction: 1,
    };
  }
  if (tailReturn) {
    const t = Math.min(1, (now - tailReturn.start) / 1000 / tailReturn.dur);
    return {
      kind: tailReturn.kind,
      k: tailReturn.k * (1 - smooth(0, 1, t)),
      sweep: tailReturn.sweep * (1 - t) ** 2,
      clock: tailReturn.clock + (now - tailReturn.start) / 1000,
      amplitude: tailReturn.variant ?? 0.32,
      speed: tailReturn.speed ?? 3.2,
      direction: 1,
    };
  }
  return null;
}

export function updateTail(a, now) {
  advanceTail(a, now);
  a.r.tailDemo = publishedTail(a, now);
  a.r.bellyDemoStart = a.c.act === 'belly_up' && a.bellyDemoStart !== null ? a.bellyDemoStart : null;
}
