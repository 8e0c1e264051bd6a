// The floor-tail demos ("tailDown", "floorSweep") and their smooth return.

import { clamp, smooth } from '../core/math.js';

export const TAIL_DEMO_DUR = Object.freeze({ tailDown: 2.4, floorSweep: 3.4 });

// Bend k (0 raised .. 1 on the floor) and sweep weight of a demo at time t (s).
export function tailDemoAmounts(demo, t) {
  const d = demo.dur;
  const down = Math.min(0.75, 0.22 * d);
  const up = demo.auto ? clamp(0.05 * d, 0.4, 0.55) : clamp(0.38 * d, 1, 3);
  let k;
  if (t < down) k = t / down;
  else if (t < d - up) k = 1;
  else k = (d - t) / up;
  k = smooth(0, 1, k);
  let sweep = 0;
  if (demo.kind === 'floorSweep') {
    const hold = Math.max(0, d - down - up);
    const ramp = Math.min(0.45, hold / 3);
    sweep = ramp > 0 ? smooth(down, down + ramp, t) * (1 - smooth(d - up - ramp, d - up, t)) : 0;
  }
  return { k, sweep, done: t >= d };
}

export function tailReturnDuration(k) {
  return k < 0.01 ? 0 : clamp(0.3 + 0.15 * k, 0.3, 0.45);
}

// A control point of the tail at position f (0 root .. 1 tip), blended from
// the raised rest curve to the lowered curve and swept along the floor.
export function floorTailPoint(rest, lowered, f, k, sweep, clock, opts = {}) {
  const amplitude = opts.amplitude ?? 0.32;
  const speed = opts.speed ?? 3.2;
  const direction = opts.direction ?? 1;
  const p = {
    x: rest.x + (lowered.x - rest.x) * k,
    y: rest.y + (lowered.y - rest.y) * k,
    z: rest.z + (lowered.z - rest.z) * k - 0.12 * k * f,
  };
  if (sweep > 0) {
    const phase = clock * Math.PI * speed;
    const w = Math.sin(phase - 2 * f) * direction;
    p.x += w * amplitude * sweep * f;
    p.z += Math.sin(0.9 * phase - 1.5 * f) * 0.1 * sweep * f;
    p.y += Math.abs(w) * 0.035 * sweep * Math.sin(Math.PI * f);
  }
  return p;
}

export function floorTailRadius(t, tailScale = 1) {
  const root = 1 - smooth(0, 0.2, t);
  return 0.145 * tailScale * (1 + 0.55 * root * root + 0.18 * smooth(0.75, 1, t));
}
