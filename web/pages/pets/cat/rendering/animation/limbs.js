// Last pose pass: the tail surface with this frame's dynamics, the sleep
// pose grounding the body, each front paw moved to its target and its leg
// solved from the shoulder, and the tongue.

import { clamp } from '../motion-curves.js';
import { num } from './follow.js';
import { SHOULDER, UP } from '../cat-limbs.js';
import { pawTarget } from './paw-targets.js';
import { updateSpaceFoot } from './space-pose.js';
import { drawWalkForeleg, walkPawTarget } from './walk-anatomy.js';
import { alignWalkContact } from './walk-contact.js';
import { climbSettle, drawClimbForeleg, edgeSide, reachingOf } from './window-climb.js';
import { wearsArmFitGarment } from '../../accessories/equipment-controller.js';
import { updateCompanionProps } from './companion.js';
import { updateEarScratch } from './ear-scratch.js';
import { mealTongue } from './meal-head.js';
import { frameHeadClearance } from '../../accessories/head-clearance.js';
import { HEAD_R } from '../head-surface.js';

const FRONT_LEGS = { L: 'LF', R: 'RF' };

export function updateLimbs(frame) {
  const sm = this.sm;
  const now = frame.now;
  const rm = this.reduceMotion;
  const THREE = this.THREE;
  const scratch = (this.limbScratch ??= { out: new THREE.Vector3(), sh: new THREE.Vector3(), shoulder: [0, 0, 0] });

  // 2. the sleep pose grounds the body (its tail left out), then the tail
  // surface is laid in the world from the grounded body
  if (frame.sleepPose?.grounded) frame.sleepPose.ground(this.cat);
  let k = this.tailDown;
  if (k < 0.003) k = 0;
  else if (k > 0.997) k = 1;
  this.cat.updateMatrixWorld(true);
  this.updateTailSurface(k, 0, frame.tailDyn ?? null);

  // the legs are fitted round a garment that needs it (and the garment round the legs)
  this.garmentArmFit = wearsArmFitGarment(this);

  // 3. the companion props; 4. scratching an ear with the left hind foot
  this.cat.updateMatrixWorld(true);
  updateCompanionProps.call(this, frame);
  updateEarScratch.call(this, frame);

  // 5. holding the reminder sign
  frame.holdingSign = Boolean(this.taskOverlay?.alert?.text) && !frame.windowMotion.walk && !frame.windowMotion.grip;

  // 6. front paws; walking paws follow the gait
  const wm = frame.windowMotion;
  if (wm.walk > 0) {
    walkFrontPaws.call(this, wm, scratch);
    updateTongue.call(this, frame);
    return;
  }
  const blend = Math.max(frame.db, frame.flopActive, frame.sleepFloor);
  const wp = this.windowPose ?? {};
  for (const side of ['L', 'R']) {
    const paw = this.vPaws[side];
    const state = sm.paws?.[side];
    const s = side === 'L' ? -1 : 1;
    if (state && state.strikeSeq !== paw.lastStrikeSeq) {
      paw.lastStrikeSeq = state.strikeSeq;
      const up = UP[side];
      const near = Math.hypot(paw.pos[0] - up[0], paw.pos[1] - up[1], paw.pos[2] - up[2]) <= 0.65;
      const from = state.startedFromUp && near ? up : paw.pos;
      paw.from[0] = from[0];
      paw.from[1] = from[1];
      paw.from[2] = from[2];
    }
    const out = scratch.out;
    const rate = pawTarget({ r: this, frame, side, s, state, paw, now, rm, out });
    if (rate === null) {
      paw.pos[0] = out.x;
      paw.pos[1] = out.y;
      paw.pos[2] = out.z;
    } else {
      const e = frame.ease(rate);
      paw.pos[0] += (out.x - paw.pos[0]) * e;
      paw.pos[1] += (out.y - paw.pos[1]) * e;
      paw.pos[2] += (out.z - paw.pos[2]) * e;
    }
    // shoulder: moved by the upper-body shear, then by the cat's matrix
    const base = SHOULDER[side];
    const fwd = num(frame.fwd);
    const sideways = num(frame.sx);
    const sh = scratch.sh.set(
      base[0] + sideways * base[1],
      base[1] * (1 - 0.35 * fwd * fwd) + 0.02 * num(frame.breath) + 0.06 * num(frame.bounce),
      base[2] + fwd * base[1],
    );
    sh.x *= 1 - 0.18 * this.toyCrouch;
    // lying prone the shoulders come down with the flattened torso
    if (frame.sleepPose) sh.y *= frame.sleepPose.torsoHeight;
    this.cat.localToWorld(sh);
    const shoulder = scratch.shoulder;
    shoulder[0] = sh.x;
    shoulder[1] = sh.y;
    shoulder[2] = sh.z;
    if (frame.sleepFloor > 0.001) shoulder[1] = Math.max(shoulder[1], num(frame.sleepPose?.floor) + 0.254);
    const washId = frame.social.id === 'washFace' || frame.social.id === 'hideFace';
    const washing = washId && side === 'L' && frame.social.weight > 0.001 ? frame.social.weight : 0;
    const licking = frame.lickingSide === side;
    // a paw at the face keeps its leg out of the head: the shoulder, the paw
    // and the leg's rings leave the head envelope (faded in and out with the
    // paw's own follower so nothing jumps)
    paw.faceReach = Math.max(washing, num(paw.faceReach) + ((licking ? 1 : 0) - num(paw.faceReach)) * frame.ease(12));
    if (paw.faceReach < 0.001) paw.faceReach = 0;
    paw.washContact = washing > 0 ? num(frame.social.wash) : 0;
    if (paw.climbing) {
      drawClimbForeleg(this, paw, {
        s,
        side: edgeSide(this.windowPose),
        reaching: wp.phase === 'climb' ? reachingOf(wm, s) : 0,
        climbStretch: num(wm.climbStretch),
        crouch: num(wm.crouch),
        settle: climbSettle(wm),
      });
      continue;
    }
    paw.climbCurve = null;
    this.legHeadClearance = paw.faceReach > 0 ? frameHeadClearance(this, now, HEAD_R) : null;
    this.poseFrontPawRig(paw, shoulder, frame.holdingSign ? 0 : blend, licking, washing, Boolean(paw.gripping));
    this.legHeadClearance = null;
    if (frame.holdingSign) {
      paw.foot.rotation.set(0.12, -0.22 * s, 0);
    }
    if (frame.social.id === 'pawShake' && side === 'L')
      paw.foot.rotation.z += 0.32 * frame.social.value * frame.social.weight;
  }

  // the space bar pressed with a hind foot
  updateSpaceFoot.call(this, frame);

  updateTongue.call(this, frame);
}

function walkFrontPaws(wm, scratch) {
  const cat = this.cat;
  const target = (scratch.walkTarget ??= {});
  const v = scratch.out;
  const toWorld = (scratch.toWorld ??= (p) => {
    v.set(p[0], p[1], p[2]);
    cat.localToWorld(v);
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
  });
  const q = (scratch.q ??= new this.THREE.Quaternion());
  cat.getWorldQuaternion(q);
  const crouch = num(wm.walkCrouch) + num(wm.crouch);
  const onEdge = !this.windowPose?.desktop;
  for (const side of ['L', 'R']) {
    const paw = this.vPaws[side];
    const leg = FRONT_LEGS[side];
    walkPawTarget(leg, wm.paws?.[leg], wm, target, this.windowPose, this.reduceMotion);
    v.set(target.x, target.y, target.z);
    cat.localToWorld(v);
    if (onEdge) {
      alignWalkContact(this, v, target.y - 0.11, (scratch.edge ??= new this.THREE.Vector3()));
      // the leg's end follows the paw: the target back in the cat's frame
      scratch.local ??= new this.THREE.Vector3();
      scratch.local.copy(v);
      cat.worldToLocal(scratch.local);
      target.x = scratch.local.x;
      target.y = scratch.local.y;
      target.z = scratch.local.z;
    }
    paw.pos[0] = v.x;
    paw.pos[1] = v.y;
    paw.pos[2] = v.z;
    paw.foot.position.copy(v);
    paw.foot.quaternion.copy(q);
    paw.foot.rotateX(target.rotX);
    paw.foot.rotateZ(target.rotZ);
    // a kneading press squashes the paw on the floor
    paw.foot.scale.set(0.7 * (1 + 0.055 * target.press), 0.82 * (1 - 0.045 * target.press), 0.65);
    drawWalkForeleg(this, paw, target, crouch, toWorld);
  }
}

function updateTongue(frame) {
  const sm = this.sm;
  const now = frame.now;
  const rm = this.reduceMotion;
  const tongue = this.tongue;
  // at a meal: lapping water, or out at the food
  const meal = tongue ? mealTongue(this.windowPose, num(this.feedingBlend), rm) : null;
  if (meal) {
    tongue.visible = true;
    tongue.position.set(meal.position[0], meal.position[1], meal.position[2]);
    tongue.scale.set(meal.scale[0], meal.scale[1], meal.scale[2]);
    return;
  }
  if (tongue) {
    const lickPaw = frame.lickingSide && sm.paws?.[frame.lickingSide]?.mode === 'lick';
    const so = frame.social;
    const socialTongue = num(so.tongue) > 0.05 ? so.tongue : 0;
    const shown = Boolean(lickPaw) || (so.id === 'washFace' && so.weight > 0.2 && so.wash > 0.2) || socialTongue > 0;
    tongue.visible = shown;
    if (shown) {
      const kk = rm ? 0 : Math.sin(now / 140);
      if (socialTongue > 0 && !lickPaw) {
        tongue.position.set(0, so.id === 'noseLick' ? -0.13 : -0.43, so.id === 'noseLick' ? 0.72 : 0.66);
        tongue.scale.set(0.06, 0.11 * clamp(socialTongue, 0, 1), 0.04);
      } else {
        tongue.position.set(frame.lickingSide === 'L' || so.id === 'washFace' ? -0.02 : 0.02, -0.38 - 0.05 * kk, 0.62);
        tongue.scale.set(0.06, 0.085 + 0.03 * kk, 0.04);
      }
    }
  }
}
