// The companion acts' paws and props: where a social pose puts a front paw
// (cat-local unless stated, then lerped from rest by the pose's weight) and
// the small bug the cat hunts. Functions of the cat renderer `cat`.

import { mix, smooth } from '../motion-curves.js';
import { num } from './follow.js';
import { REST } from '../cat-limbs.js';
import { frameHeadClearance } from '../../accessories/head-clearance.js';
import { HEAD_R, headFront } from '../head-surface.js';

const BUG_REST = [-0.4, 0.8, 0.85];

// The paw point of a companion pose as [x, y, z, frame] (frame "cat",
// "head" or "world"), or null when this pose gives the paw no target.
// keyF and mouse describe the desk ({x, y, z} world points or null).
export function companionPawPoint(so, side, desk = {}) {
  const s = side === 'L' ? -1 : 1;
  const p = num(so.p);
  switch (so.id) {
    case 'loaf':
      return [0.2 * s, 0.55, 0.4, 'cat'];
    case 'chestLick':
      return [0.32 * s, 0.13, 0.7, 'cat'];
    case 'pawShake':
      return side === 'L' ? [-0.55, 0.8 + 0.1 * num(so.value), 0.82, 'cat'] : null;
    case 'resettle':
      return [
        s * (0.24 + 0.06 * Math.sin(Math.PI * p)),
        0.11 + 0.08 * Math.max(0, s * Math.sin(2 * Math.PI * p)),
        0.76,
        'cat',
      ];
    case 'tailHug':
      return [0.24 * s, 0.48, 0.92, 'cat'];
    case 'tailWatch':
      return side === 'R' ? [0.85, 0.5, 0.28, 'cat'] : null;
    case 'reachBack':
      return side === 'L' ? [-0.34, 1 + 0.25 * num(so.value), 1 + 0.25 * num(so.value), 'cat'] : null;
    case 'hideFace': {
      if (side !== 'L') return null;
      const x = -0.24 - 0.3 * smooth(0.6, 0.78, p);
      const y = 0.12;
      const surface = headFront(HEAD_R, x, y, desk.headPower ?? 2);
      return [x, y, surface + 0.21, 'head'];
    }
    case 'sneakKey': {
      const key = desk.keyF;
      if (side !== 'L' || !key) return null;
      const tap = Math.max(0, num(so.value));
      return [key.x, num(desk.keyTop) + 0.1 + 0.24 * (1 - tap), key.z, 'world', smooth(0.32, 0.48, p)];
    }
    case 'keyboardRest':
      return [0.67 * s, 0.16, num(desk.keyboardFront, 0.92) + 0.12, 'cat'];
    case 'mouseHug': {
      const m = desk.mouse;
      return m ? [m.x + 0.25 * s, m.y + 0.18, m.z + 0.04, 'world'] : null;
    }
    case 'bugHunt': {
      if (side !== 'L') return null;
      const bug = so.prop?.position;
      if (!bug) return null;
      const reach = num(so.swat);
      return [mix(BUG_REST[0], bug[0], reach), mix(BUG_REST[1], bug[1], reach), mix(BUG_REST[2], bug[2], reach), 'cat'];
    }
    default:
      return null;
  }
}

// companionPaw(cat, frame, side, goal): writes the paw's world target into
// goal (a Vector3) and returns true when the social pose has one.
export function companionPaw(cat, frame, side, goal) {
  const so = frame.social;
  const w = num(so?.weight);
  if (!(w > 0.001)) return false;
  const kb = cat.keyboardGroup;
  const showsKeys = Boolean(kb?.visible);
  const f = showsKeys ? cat.keyMap?.get('KeyF') : null;
  const desk = {
    headPower: cat.cat?.headPower,
    keyTop: cat.KEY_TOP,
    keyboardFront: cat.KB?.z0,
    keyF: f ? { x: f.x + (kb?.position.x ?? 0), z: f.z + (kb?.position.z ?? 0) } : null,
    mouse: cat.mouseGroup?.visible ? cat.mouseGroup.position : null,
  };
  const pt = companionPawPoint(so, side, desk);
  if (!pt) return false;
  goal.set(pt[0], pt[1], pt[2]);
  if (pt[3] === 'cat') cat.cat.localToWorld(goal);
  else if (pt[3] === 'head') {
    cat.head.updateWorldMatrix(true, false);
    cat.head.localToWorld(goal);
    // in front of the face, hat brims and ties included
    frameHeadClearance(cat, frame.now, HEAD_R).project(goal, 0, true);
  }
  const k = w * (pt[4] ?? 1);
  const rest = REST[side];
  goal.set(mix(rest[0], goal.x, k), mix(rest[1], goal.y, k), mix(rest[2], goal.z, k));
  return true;
}

// The bug: a small brown sphere with two translucent pale blue wings.
function buildBug(T) {
  const bodyGeometry = new T.SphereGeometry(0.045, 14, 10);
  const wingGeometry = new T.SphereGeometry(0.075, 12, 8);
  const body = new T.MeshBasicMaterial({ color: 0x554432 });
  const wing = new T.MeshBasicMaterial({ color: 0xd9f4ff, transparent: true, opacity: 0.8, depthWrite: false });
  const group = new T.Group();
  group.name = 'companion-bug';
  group.add(new T.Mesh(bodyGeometry, body));
  const wings = [-1, 1].map((side) => {
    const mesh = new T.Mesh(wingGeometry, wing);
    mesh.scale.set(1, 0.5, 0.6);
    mesh.position.set(0.06 * side, 0.05, -0.01);
    mesh.rotation.z = 0.5 * side;
    group.add(mesh);
    return mesh;
  });
  group.visible = false;
  return {
    group,
    wings,
    dispose() {
      bodyGeometry.dispose();
      wingGeometry.dispose();
      body.dispose();
      wing.dispose();
      group.parent?.remove(group);
    },
  };
}

// The bug's pose: at the pose's cat-local position, scaled by the weight,
// rocking about z (still under reduced motion). Null when hidden.
export function bugPose(so, now, reduced) {
  const w = num(so?.weight);
  const position = so?.prop?.kind === 'bug' ? so.prop.position : null;
  if (so?.id !== 'bugHunt' || w < 0.01 || !position) return null;
  return { position, scale: w, rock: reduced ? 0 : 0.24 * Math.sin(0.055 * now) };
}

export function updateCompanionProps(frame) {
  const pose = bugPose(frame.social, frame.now, this.reduceMotion);
  if (!pose) {
    if (this.companionBug) this.companionBug.group.visible = false;
    return;
  }
  const bug = (this.companionBug ??= buildBug(this.THREE));
  if (bug.group.parent !== this.cat) this.cat.add(bug.group);
  bug.group.visible = true;
  bug.group.position.set(pose.position[0], pose.position[1], pose.position[2]);
  bug.group.scale.setScalar(pose.scale);
  bug.group.rotation.set(0, 0, pose.rock);
}

export function disposeCompanionProps(cat) {
  cat.companionBug?.dispose();
  cat.companionBug = null;
}
