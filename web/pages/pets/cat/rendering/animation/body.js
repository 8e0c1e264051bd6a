// Fourth pass: the torso and the whole cat (pet spring, breathing, lying on
// the back, the drag swing, social body poses), the hind feet, the typing
// lean and the upper-body shear that leans the cat from its base.

import { clamp, mix, smooth, springStep, pulseAt } from '../motion-curves.js';
import { follow, num } from './follow.js';
import { FERNWICK_TIMING as T } from '../../core/interaction-config.js';
import { REST } from '../cat-limbs.js';
import { poseWalkBody, poseWalkHindLeg, walkPawTarget, disposeWalkLegs } from './walk-anatomy.js';
import { alignWalkContact } from './walk-contact.js';

const HIND_LEGS = ['LH', 'RH'];

const SIGH_MS = 1050;

// The forward lean goal while typing, from the paws' key targets.
export function typingReach(paws, sm, now, kbFrontZ) {
  let reach = 0;
  let engaged = 0;
  let zSum = 0;
  for (const side of ['L', 'R']) {
    const paw = paws?.[side];
    if (!paw) continue;
    reach += (paw.pos[0] - REST[side][0]) * smooth(0.75, 1, paw.pos[2]);
    const state = sm.paws?.[side];
    if (state && (state.held || now - num(state.tapAt, -Infinity) < 300)) {
      engaged += 1;
      zSum += num(paw.keyTargetZ, paw.pos[2]);
    }
  }
  const goal = engaged ? clamp(0.16 + 0.28 * (zSum / engaged - kbFrontZ), 0.12, 0.4) : null;
  return { reach, goal };
}

// First matching lean target (forward, sideways).
export function leanTargets(frame, o) {
  const walking = frame.windowMotion.walk > 0;
  const big = frame.bigPoseAmt > 0.15;
  let forward;
  if (walking || big) forward = 0;
  else if (frame.toyActive) forward = num(frame.toyBody?.lean, 0.08);
  else if (frame.stretchAmt > 0.05) forward = 0.3 * frame.stretchAmt;
  else if (frame.asleep) forward = 0;
  else if (frame.mousing) forward = 0.2 + 0.09 * o.mouseFocus;
  else if (frame.hover) forward = o.forwardGoal;
  else forward = -0.055 * frame.angryPose;
  const side =
    walking || big || frame.toyActive
      ? 0
      : clamp(0.13 * o.reach, -0.2, 0.2) - frame.deskDir * o.mouseLean * 0.24 * o.mouseLeanScale;
  return { forward, side };
}

export function updateBody(frame) {
  const sm = this.sm;
  const now = frame.now;
  const dt = frame.dt;
  const rm = this.reduceMotion;
  const wm = frame.windowMotion;
  const db = frame.db;
  const flop = frame.flopActive;
  const stage = frame.bellyStage;

  // 1. pet spring
  const spring = springStep(this.petSpringPos, this.petSpringVel, sm.pet ? -0.13 : 0, 15, 0.58, dt);
  this.petSpringPos = spring.position;
  this.petSpringVel = spring.velocity;
  this.petRubImpulse *= Math.exp(-7 * dt);
  this.petSideSmooth = follow(this.petSideSmooth, frame.happy ? num(sm.petSide, -1) : 0, frame, 11);
  const pSpr = this.petSpringPos;

  // 2. breathing, sigh, tremor, wake bounce
  this.phase += dt * (frame.asleep ? 0.9 : 1.7 + Math.min(1.4, 0.14 * num(sm.rate)));
  const sighProg = frame.postBurstSigh ? clamp((now - num(sm.postBurstSighAt)) / SIGH_MS, 0, 1) : 0;
  const sigh = frame.postBurstSigh ? 1.85 * Math.sin(Math.PI * sighProg) : 0;
  const breath = rm ? 0 : Math.sin(this.phase) * (1 - 0.55 * frame.angryPose) + sigh;
  const shock = rm ? 0 : num(sm.keyboardShock);
  const tremor = rm ? 0 : 0.012 * Math.sin(0.058 * now) * frame.angryPose * (0.4 + 0.8 * shock);
  const e = (now - num(sm.bounceAt, -Infinity)) / T.WAKE_BOUNCE_MS;
  const bounce = e >= 0 && e < 1 ? Math.sin(Math.PI * e) : 0;

  // 3. floor motion on the back
  const el = frame.actElapsed;
  const crouch = rm || !frame.isBellyUp ? 0 : pulseAt(el, 0, 640);
  const landing = rm || !frame.isBellyUp ? 0 : 0.045 * pulseAt(el, 780, 1220);
  const pushUp = rm || !frame.isBellyUp || frame.bellyRub ? 0 : pulseAt(frame.actRem, 0, 720);
  const bellyBreath = flop * (0.6 * breath + (rm ? 0 : 0.3 * this.bellyRubBlend * Math.cos(now / 175)));

  // 4. torso deformation
  const walking = wm.walk > 0;
  this.walking = walking;
  this.windowMotionSample = wm;
  poseWalkBody(this, walking, num(wm.walkCrouch) + (walking ? num(wm.crouch) : 0));
  if (!walking)
    this.deformTorsoSurface(
      db * (1 + 0.45 * Math.max(0, this.dragStretch)),
      1.3 * this.dragSwing,
      Math.max(flop, 0.35 * frame.sleepSide),
      bellyBreath,
      walking ? 0 : num(wm.climbPose),
      walking ? 0 : num(wm.climbStretch),
    );

  // 5. torso scale
  const skinScale = this.activeSkin?.bodyScale ?? [1, 1, 1];
  const st = frame.stretchAmt;
  const thump = num(sm.thump);
  const squish = rm ? 0 : 0.028 * this.bellyRubBlend * Math.sin(now / 150);
  const a = frame.angryPose;
  const w = frame.angryWarning;
  let sx =
    skinScale[0] *
    (1 - 0.07 * st) *
    (1 +
      0.012 * breath -
      0.03 * bounce -
      0.18 * pSpr -
      0.18 * this.dragBounce +
      0.08 * crouch +
      0.9 * landing +
      squish);
  let sy =
    skinScale[1] *
    (1 + 0.16 * st) *
    (1 +
      0.012 * breath +
      0.05 * bounce -
      0.014 * thump +
      0.22 * pSpr +
      0.22 * this.dragBounce -
      0.11 * crouch -
      0.7 * landing -
      0.65 * squish -
      0.18 * this.toyCrouch);
  let sz = skinScale[2] * (1 + 0.02 * breath - 0.14 * pSpr + 0.05 * crouch + 0.05 * flop);
  sx *= 1 + 0.035 * a + 0.025 * w;
  sy *= 1 - 0.035 * a - 0.025 * w;
  sz *= 1 + 0.025 * a + 0.02 * w;
  if (db > 0) {
    sy = Math.min(sy, skinScale[1] * Math.max(1, 1 + 0.16 * st));
  }

  // 6. whole cat
  const cat = this.cat;
  const bellySway = rm ? 0 : 0.05 * Math.sin(now / 760) + 0.042 * this.bellyRubBlend * Math.sin(now / 160);
  const dragRoll = 0.62 * this.dragSwing * db;
  let rotZ = dragRoll + (1.45 + bellySway) * stage;
  let rotX = clamp(-0.042 * this.dragVy, -0.14, 0.14) * db - (0.56 + (rm ? 0 : 0.038 * Math.sin(now / 760))) * stage;
  let rotY = -0.2 * this.dragSwing * db - 0.14 * stage;
  const mouseX = Math.sign(this.MOUSE_AT?.x ?? -1) || -1;
  let px =
    0.62 * this.dragOffsetX * db +
    0.48 * Math.sin(dragRoll) +
    1.16 * flop +
    this.toyShift +
    0.22 * mouseX * this.mouseLean * (1 - db) * (1 - flop);
  let py =
    db * (0.44 - 0.34 * this.dragOffsetY + (rm ? 0 : 0.03 * Math.sin(0.0085 * now))) +
    0.15 * this.dragBounce +
    (0.54 - 0.8 * landing) * stage -
    0.04 * crouch;
  const pz = 0.08 * (1 - flop) + 0.1 * db + 0.94 * stage;

  // 7. social body pose
  const so = frame.social;
  if (so.weight > 0) {
    px += so.shift * so.weight;
    py += so.lift * so.weight;
    rotZ += num(so.roll) * so.weight;
    sy *= 1 - so.squash * so.weight;
    sx *= 1 + 0.3 * so.squash * so.weight;
  }

  // 9. window motion replaces the cat's rotation
  if (wm.active) {
    if (Number.isFinite(wm.pitch) && wm.pitch !== 0) rotX = wm.pitch;
    rotY = num(wm.turn);
    rotZ = num(wm.lean);
    sy *= 1 - 0.25 * num(wm.crouch) + 0.07 * num(wm.tuck);
    sx *= 1 + 0.12 * num(wm.crouch);
    py += num(wm.bob);
  }
  if (walking) {
    // The travelling body stands on its four feet; the travel transform
    // places it on the floor.
    cat.rotation.set(0, num(wm.turn), num(wm.lean));
    cat.position.set(0, num(wm.bob), 0);
    this.torso.scale.set(skinScale[0], skinScale[1], skinScale[2]);
  } else {
    cat.rotation.set(rotX, rotY, rotZ);
    cat.position.set(px, py, pz);
    frame.sleepPose.apply(cat);
    this.torso.scale.set(sx, sy, sz);
  }

  // 10. contact shadow
  const shadow = this.catFloorShadow;
  if (shadow) {
    const amount = Math.max(flop, frame.sleepFloor);
    shadow.visible = amount > 0.02;
    if (shadow.visible) {
      if (frame.sleepFloor > flop) {
        shadow.position.set(0.1, frame.sleepPose.floor + 0.006, 0.94);
        shadow.scale.setScalar(1);
        shadow.rotation.set(-Math.PI / 2, 0, 0.35 * frame.sleepSide);
        shadow.material.opacity = 0.65 * frame.sleepFloor;
      } else {
        shadow.position.set(px - 0.8 * Math.sin(rotZ), 0.062, 0.9);
        shadow.scale.setScalar(0.75 + 0.25 * flop);
        shadow.rotation.set(-Math.PI / 2, 0, 0);
        shadow.material.opacity = 0.8 * flop;
      }
    }
  }

  // 11. hind feet
  const rubbed = frame.bellyRub;
  if (walking) {
    const target = (this.hindTarget ??= {});
    const crouchW = num(wm.walkCrouch) + num(wm.crouch);
    for (let i = 0; i < (this.hindFeet?.length ?? 0); i += 1) {
      const foot = this.hindFeet[i];
      const leg = HIND_LEGS[foot.side < 0 ? 0 : 1];
      walkPawTarget(leg, wm.paws?.[leg], wm, target);
      if (!this.windowPose?.desktop) {
        // on a window edge: the sole onto the edge line
        const v = (this.edgeScratch ??= [new this.THREE.Vector3(), new this.THREE.Vector3()]);
        if (i === 0) cat.updateMatrixWorld(true);
        v[0].set(target.x, target.y, target.z);
        cat.localToWorld(v[0]);
        alignWalkContact(this, v[0], target.y - 0.11, v[1]);
        cat.worldToLocal(v[0]);
        target.x = v[0].x;
        target.y = v[0].y;
        target.z = v[0].z;
      }
      foot.group.position.set(target.x, target.y, target.z);
      foot.group.rotation.set(target.rotX, 0, 0);
      foot.group.scale.set(0.7, 0.82, 0.65);
      foot.thigh.visible = false;
      poseWalkHindLeg(this, foot, target, crouchW);
    }
  } else {
    disposeWalkLegs(this);
    for (const foot of this.hindFeet ?? []) foot.group.scale.setScalar(0.92);
  }
  for (let i = 0; i < (walking ? 0 : (this.hindFeet?.length ?? 0)); i += 1) {
    const foot = this.hindFeet[i];
    const s = foot.side;
    const phaseF = (((now / (rubbed ? 700 : 1200) + 0.5 * i) % 1) + 1) % 1;
    const dragKick = rm ? 0 : 0.06 * db * s * Math.cos(now / 210);
    const bellyKick = rm ? 0 : stage * (rubbed ? 0.09 : 0.05) * pulseAt(phaseF, 0, 0.65);
    const curl = flop;
    foot.group.position.set(
      s * mix(mix(0.56, 0.38, 0.9 * db), 0.64, curl),
      mix(0.1 + 0.04 * db + dragKick, 0.34 + bellyKick, curl),
      mix(0.28 + 0.12 * db, 0.22 + 0.5 * Math.abs(bellyKick), curl),
    );
    foot.group.rotation.set(
      db * (0.28 + 1.6 * dragKick) - 0.52 * curl + 1.6 * bellyKick,
      0.28 * s * curl,
      -0.18 * s * db + 0.42 * s * curl,
    );
    foot.thigh.visible = curl > 0.05;
    if (foot.thigh.visible) foot.thigh.scale.set(0.24 * curl, 0.19 * curl, 0.26 * curl);
    if (wm.active && !walking) {
      const tuck = num(wm.tuck);
      foot.group.position.y += 0.24 * tuck + 0.12 * Math.max(0, num(wm.stride) * s);
      foot.group.position.z += 0.2 * tuck + 0.13 * num(wm.stride) * s;
      foot.group.rotation.x = -0.45 * tuck - 0.2 * num(wm.crouch);
    }
  }

  // a toy that plays with the hind feet (the duck)
  const toy = this.activeToy;
  if (!walking && toy?.playing && toy.poseHindFoot)
    for (let i = 0; i < (this.hindFeet?.length ?? 0); i += 1) this._poseToyHindFoot?.(this.hindFeet[i], i, toy);

  // 12.-13. typing lean
  const { reach, goal } = typingReach(this.vPaws, sm, now, this.KB.z0);
  if (goal !== null) this.fwdGoal = goal;
  const lean = leanTargets(frame, {
    mouseFocus: this.mouseFocusBlend,
    forwardGoal: this.fwdGoal,
    reach,
    mouseLean: this.mouseLean,
    mouseLeanScale: num(this.config.mouseLeanScale, 1),
  });
  this.fwd = walking ? 0 : follow(this.fwd, lean.forward, frame, 7);
  this.sx = walking ? 0 : follow(this.sx, lean.side, frame, 9);
  const sideways = walking ? 0 : this.sx + 0.014 * thump * num(sm.thumpSide) + tremor;
  const forward = walking ? 0 : this.fwd + 0.055 * frame.angryWarning;

  // 15. upper-body shear
  const m = this.upper.matrix;
  m.set(1, sideways, 0, 0, 0, 1 - 0.35 * forward * forward, 0, 0, 0, forward, 1, 0, 0, 0, 0, 1);
  this.upper.matrixWorldNeedsUpdate = true;

  Object.assign(frame, {
    pSpr,
    sighProg,
    breath,
    bounce,
    crouchAmt: crouch,
    pushUpAmt: pushUp,
    dragRotZ: dragRoll,
    catPosX: px,
    catPosY: py,
    catPosZ: pz,
    playingToy: frame.toyActive,
    sx: sideways,
    fwd: forward,
    thump,
  });
}
