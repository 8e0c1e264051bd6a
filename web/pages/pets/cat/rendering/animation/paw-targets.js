// Where each front paw goes this frame: the first matching situation of the
// paw table, as a world point and the follower rate that moves the paw there
// (rate null: the paw is placed exactly, a strike curve or a gait target).

import { mix, pulseAt, smooth } from '../motion-curves.js';
import { num } from './follow.js';
import { FERNWICK_TIMING as T } from '../../core/interaction-config.js';
import { REST, UP, resolvePawDestination } from '../cat-limbs.js';
import { climbing, edgeSide, windowPaw, windowPhaseProgress } from './window-climb.js';
import { frameHeadClearance } from '../../accessories/head-clearance.js';
import { HEAD_R } from '../head-surface.js';
import { companionPaw } from './companion.js';

const KEY_PAW_HEIGHT = 0.09;

const scratchPoint = (r) => (r.pawToyScratch ??= new r.THREE.Vector3());

// Cat-local point to world, written into out.
function catPoint(r, out, x, y, z) {
  out.set(x, y, z);
  return r.cat.localToWorld(out);
}

// Keeps a paw reaching the face in front of it (hat brims and ties too):
// the head envelope is refreshed from the posed head once per frame.
function inFrontOfFace(r, frame, out) {
  return frameHeadClearance(r, frame.now, HEAD_R).project(out, 0, true);
}

// o: {r, frame, side, s, state (the behaviour paw), paw (the drawn paw), now, rm, out}
export function pawTarget(o) {
  const { r, frame, side, s, state, paw, now, rm, out } = o;
  const sm = r.sm;
  const db = frame.db;
  // holding the reminder sign
  if (frame.holdingSign) {
    r.head.getWorldPosition(out);
    out.x += 0.61 * s;
    out.y -= 0.59;
    out.z += 0.79;
    return rm ? null : 11;
  }
  // window play: coiled, leaping, gripping the top edge
  const wp = r.windowPose;
  if (wp && !wp.desktop && frame.windowMotion.active && !frame.windowMotion.walk) {
    const cast = (paw.windowCast ??= { camera: null, contacts: null, side: 1 });
    cast.camera = r.camera;
    cast.contacts = wp.contacts ?? null;
    cast.side = edgeSide(wp);
    const target = windowPaw(wp.phase, windowPhaseProgress(wp), s, frame.windowMotion, (paw.windowTarget ??= {}), cast);
    if (target) {
      if (target.world) out.set(target.x, target.y, target.z);
      else catPoint(r, out, target.x, target.y, target.z);
      paw.gripping = target.grip > 0.5;
      // on the window's face (caught, climbing, pulling up) the leg is the climbing foreleg
      paw.climbing = paw.gripping && climbing(frame.windowMotion, wp.phase);
      return rm ? null : 30;
    }
  }
  paw.gripping = false;
  paw.climbing = false;
  if (db > 0.16) {
    const kick = rm ? 0 : 0.11 * Math.sin(0.017 * now + (side === 'L' ? 0 : Math.PI));
    const paddle = rm ? 0 : 0.06 * Math.cos(0.015 * now + (side === 'L' ? 0 : 1.7));
    catPoint(r, out, 0.34 * s + 0.14 * Math.sin(frame.dragRotZ), 0.64 + kick, 0.62 + paddle);
    return 22;
  }
  const flop = frame.flopActive;
  if (frame.sleepFloor > 0.001) {
    // the paw lies on the floor beside the body
    catPoint(r, out, 0.3 * s, 0.16, 0.72);
    out.set(
      mix(REST[side][0], out.x, frame.sleepFloor),
      mix(REST[side][1], out.y, frame.sleepFloor),
      mix(REST[side][2], out.z, frame.sleepFloor),
    );
    frame.sleepPose.paw?.(r.cat, side, out);
    return rm ? null : 18;
  }
  if (flop > 0.15 || frame.pushUpAmt > 0.15) {
    if (frame.pushUpAmt > 0.22) {
      catPoint(r, out, 0.42 * s, 0.32, 0.86);
      out.y = Math.max(out.y, 0.09);
      return 20;
    }
    const rubbed = frame.bellyRub;
    const cycle = (((now / (rubbed ? 750 : 1400) + (s + 1) / 4) % 1) + 1) % 1;
    const knead = rm ? 0 : pulseAt(cycle, 0, 0.7) * (rubbed ? 0.16 : 0.1);
    catPoint(r, out, 0.37 * s, 1.3 + knead, 0.8 - 0.3 * knead);
    return 18;
  }
  if (frame.stretchAmt > 0.18) {
    catPoint(r, out, 0.45 * s, 0.13, 1.12 + 0.25 * frame.stretchAmt);
    return 14;
  }
  const toy = r.activeToy;
  const clear = frame.toyClearance;
  if (toy && clear?.clearing && clear.ready === false) {
    // clearing the desk: one paw pushes the keyboard away, the mouse-side paw swats the mouse
    const rest = REST[side];
    out.set(rest[0], rest[1], rest[2]);
    const mouseSide = Math.sign(r.MOUSE_AT?.x ?? 1) || 1;
    if (num(clear.swat) > 0 && s === mouseSide && r.mouseGroup) {
      const m = r.mouseGroup.position;
      out.lerp(scratchPoint(r).set(m.x, 0.23, m.z), num(clear.swat));
    } else if (num(clear.push) > 0) {
      const kb = r.keyboardGroup?.position;
      const away = Math.min(num(clear.keyboardAway), 0.38);
      const z = num(r.KB?.z0, 0.92) - 0.12 + 2.6 * away;
      out.lerp(scratchPoint(r).set(num(kb?.x) + 0.48 * s, r.KEY_TOP + 0.08, z), num(clear.push));
    }
    return 28;
  }
  if (toy?.playing && toy.posePaw?.(out, side)) return rm ? null : 24;
  const so = frame.social;
  if (so.weight > 0.001 && ((so.id === 'washFace' && side === 'L') || so.id === 'knead')) {
    if (so.id === 'washFace') {
      out.set(-0.06, -0.3 + 0.25 * so.wash, 0.72 + 0.2);
      r.head.localToWorld(out);
      inFrontOfFace(r, frame, out);
    } else {
      catPoint(r, out, 0.38 * s, 0.15 + 0.12 * (1 + s * so.value), 0.82);
    }
    out.set(
      mix(REST[side][0], out.x, so.weight),
      mix(REST[side][1], out.y, so.weight),
      mix(REST[side][2], out.z, so.weight),
    );
    return 20;
  }
  if (so.weight > 0.001 && companionPaw(r, frame, side, out)) return rm ? null : 18;
  // typing
  const since = now - num(state?.tapAt, -Infinity);
  const dest = resolvePawDestination.call(r, state?.target ?? null, side);
  paw.keyTargetZ = dest.z;
  const keyY = r.KEY_TOP + KEY_PAW_HEIGHT;
  if (state && since >= 0 && since < T.STRIKE_MS && state.target) {
    const p = smooth(0, 1, since / T.STRIKE_MS);
    const from = paw.from;
    const arc = Math.sin(Math.PI * p) * Math.max(0.25, 0.65 - 0.2 * from[1]);
    out.set(mix(from[0], dest.x, p), mix(from[1], keyY - 0.025, p) + arc, mix(from[2], dest.z, p));
    return null;
  }
  if (state && state.held && state.target) {
    out.set(dest.x, keyY - 0.04, dest.z);
    return 30;
  }
  if (state && state.target && since <= T.STRIKE_MS + T.DWELL_MS) {
    out.set(dest.x, keyY - 0.03, dest.z);
    return 26;
  }
  if (state?.mode === 'mouse' && r.mouseGroup) {
    const m = r.mouseGroup.position;
    out.set(m.x, sm.mouseDown ? 0.25 : 0.3, m.z + 0.02);
    return 16;
  }
  if (frame.lickingSide === side) {
    out.set(0.06 * s, -0.42 - (rm ? 0 : 0.035 * Math.sin(now / 140)), 0.95);
    r.head.localToWorld(out);
    inFrontOfFace(r, frame, out);
    return 12;
  }
  if (state?.mode === 'up' || frame.hover) {
    const u = UP[side];
    out.set(u[0], u[1] + (rm ? 0 : 0.005 * Math.cos(now / 320 + s)), u[2] + 0.55 * num(frame.fwd));
    return 19;
  }
  const rest = REST[side];
  out.set(rest[0], rest[1], rest[2]);
  return 9;
}
