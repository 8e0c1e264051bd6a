// Scratching an ear: the left hind foot raised to the side of the head and
// a scratching leg from the hip to it (its thigh hidden meanwhile).

import { mix } from '../motion-curves.js';
import { num } from './follow.js';
import { createFlexibleTube } from '../cat-geometry.js';

// The foot's head-local point for a scratch value (the social pose's
// oscillation, -1..1).
export function scratchFootPoint(scratch) {
  return [-0.7, 0.1 + 0.055 * num(scratch), 0.3];
}

// The leg's three points (cat-local) for a weight w and the foot: the hip,
// the knee pulled towards the hip by 1 - w, and the foot.
export function scratchLegPoints(w, foot) {
  const hip = [-0.48, 0.35, 0.14];
  const knee = [-0.92, 0.65, 0.32].map((v, i) => mix(hip[i], v, w));
  return [hip, knee, [foot[0], foot[1], foot[2]]];
}

// The leg's radius along t for a weight w.
const scratchLegRadius = (t, w) => (0.18 - 0.05 * t) * w;

export function updateEarScratch(frame) {
  const so = frame.social;
  const w = so.id === 'scratchEar' ? num(so.weight) : 0;
  const foot = this.hindFeet?.[0];
  if (!(w > 0.001) || !foot) {
    if (this.scratchLeg) this.scratchLeg.visible = false;
    return false;
  }
  const T = this.THREE;
  const s = (this.scratchLegScratch ??= {
    goal: new T.Vector3(),
    foot: [0, 0, 0],
    a: [0, 0, 0],
    b: [0, 0, 0],
    c: [0, 0, 0],
    p: [0, 0, 0],
    t: [0, 0, 0],
    path: null,
  });
  const head = this.head;
  head.updateWorldMatrix(true, false);
  const point = scratchFootPoint(so.value);
  const reach = {
    poseHindFoot: (goal, side) => {
      if (side !== 'L') return 0;
      goal.set(point[0], point[1], point[2]);
      head.localToWorld(goal);
      return w;
    },
  };
  this._poseToyHindFoot(foot, 0, reach);
  foot.thigh.visible = false;
  const g = foot.group.position;
  const [hip, knee, end] = scratchLegPoints(w, [g.x, g.y, g.z]);
  // a quadratic through the knee at its middle
  for (let i = 0; i < 3; i += 1) {
    s.a[i] = hip[i];
    s.b[i] = end[i];
    s.c[i] = 2 * knee[i] - 0.5 * (hip[i] + end[i]);
  }
  let tube = this.scratchLeg;
  if (!tube) {
    tube = this.scratchLeg = createFlexibleTube(T, this.M.fur, 2);
    tube.name = 'scratch-leg';
    this.cat.add(tube);
  }
  tube.visible = true;
  s.path ??= {
    point: (t) => {
      for (let i = 0; i < 3; i += 1) s.p[i] = (1 - t) ** 2 * s.a[i] + 2 * (1 - t) * t * s.c[i] + t * t * s.b[i];
      return s.p;
    },
    tangent: (t) => {
      for (let i = 0; i < 3; i += 1) s.t[i] = 2 * (1 - t) * (s.c[i] - s.a[i]) + 2 * t * (s.b[i] - s.c[i]);
      return s.t;
    },
  };
  this.updateTubeSurface(tube, s.path, (t) => scratchLegRadius(t, w), [1, 0, 0]);
  return true;
}
