// The space bar pressed with a hind foot or the tail (the space action of
// the interaction layer): the sample of this frame, the foot's stomp onto the
// Space key with its leg, and the Space cap sinking when it is hit.

import { mix, smooth } from '../motion-curves.js';
import { footStomp, footLandingX } from '../../interaction/cat-space.js';
import { createFlexibleTube } from '../cat-geometry.js';

// The space action's sample when it may show: the Space key exists, the cat
// is not dragged and the keyboard shows.
export function spaceSample(r, frame) {
  const action = r.spaceAction;
  if (!action || frame.db > 0.05 || !r.keyboardGroup?.visible) return null;
  const key = r.keyMap.get('Space');
  if (!key) return null;
  const s = action.sample(frame.now, r.reduceMotion);
  return s && s.mode !== 'hand' ? { ...s, key } : null;
}

export function updateSpaceFoot(frame) {
  const s = frame.space;
  const leg = this.spaceLeg;
  if (!s || s.mode !== 'foot') {
    if (leg) leg.visible = false;
    return;
  }
  const foot = this.hindFeet?.[s.side === 'left' ? 0 : 1];
  if (!foot) return;
  const THREE = this.THREE;
  const key = s.key;
  const half = (key.width ?? 7.5 * this.KB.unit) / 2;
  const target = (this.spaceScratch ??= {
    goal: new THREE.Vector3(),
    rest: new THREE.Vector3(),
    a: [0, 0, 0],
    b: [0, 0, 0],
    c: [0, 0, 0],
    p: [0, 0, 0],
    t: [0, 0, 0],
  });
  const kx = key.x + (this.keyboardGroup?.position.x ?? 0);
  target.goal.set(footLandingX(s.side, kx, half), this.KEY_TOP + 0.1, key.z + (this.keyboardGroup?.position.z ?? 0));
  this.cat.worldToLocal(target.goal);
  const { travel, up, down, swing } = footStomp(s.t);
  const sign = s.side === 'left' ? -1 : 1;
  const lift = 0.16;
  const g = foot.group.position;
  target.rest.copy(g);
  const x = mix(g.x, target.goal.x, travel) + sign * swing * lift * 0.9;
  const high = Math.max(g.y, target.goal.y) + lift;
  const y = mix(mix(g.y, high, up), target.goal.y, down);
  const z = mix(g.z, target.goal.z, travel);
  g.set(x, y, z);
  const press = smooth(0.72, 1, s.t);
  foot.group.rotation.x = 0.26 * press;
  foot.group.scale.set(0.92 * (1 + 0.04 * press), 0.92 * (1 - 0.16 * press), 0.92 * (1 + 0.05 * press));
  // The leg: a quadratic curve from the hip to the foot, lifted above the higher end.
  let tube = leg;
  if (!tube) {
    tube = this.spaceLeg = createFlexibleTube(THREE, this.M.fur, 2);
    this.cat.add(tube);
  }
  tube.visible = s.t > 0.12;
  if (!tube.visible) return;
  const a = target.a;
  const b = target.b;
  const c = target.c;
  a[0] = sign * 0.47;
  a[1] = 0.4;
  a[2] = 0.1;
  b[0] = x;
  b[1] = y;
  b[2] = z;
  c[0] = a[0] + 0.42 * (b[0] - a[0]) + sign * 0.12;
  c[1] = Math.max(a[1], b[1]) + 0.14;
  c[2] = a[2] + 0.42 * (b[2] - a[2]) + 0.03;
  const p = target.p;
  const tan = target.t;
  this.spaceLegPath ??= {
    point: (t) => {
      for (let i = 0; i < 3; i += 1) p[i] = (1 - t) ** 2 * a[i] + 2 * (1 - t) * t * c[i] + t * t * b[i];
      return p;
    },
    tangent: (t) => {
      for (let i = 0; i < 3; i += 1) tan[i] = 2 * (1 - t) * (c[i] - a[i]) + 2 * t * (b[i] - c[i]);
      return tan;
    },
  };
  this.updateTubeSurface(tube, this.spaceLegPath, (t) => 0.16 * (1 - 0.36 * t), [1, 0, 0]);
}
