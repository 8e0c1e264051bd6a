// Fourth pass: the torso and the whole cat (pet spring, breathing, lying on
// the back, the drag swing, social body poses), the hind feet, the typing
// lean and the upper-body shear that leans the cat from its base.

import { clamp, mix, smooth, springStep, pulseAt } from '../motion-curves.js';
import { follow, num } from './follow.js';
import { FERNWICK_TIMING as T } from '../../core/interaction-config.js';
import { REST } from '../cat-limbs.js';
import { poseWalkBody, poseWalkHindLeg, walkPawTarget, disposeWalkLegs } from './walk-anatomy.js';
import { alignWalkContact } from './walk-contact.js';
import { sampleBuryPaw } from '../../behavior/adventure-motion.js';
import { bellyDemoPose } from '../../behavior/action-controller.js';
import { climbing, disposeWindowLegs, edgeSide, poseWindowHindFoot, windowPhaseProgress } from './window-climb.js';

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

// What one body frame hands from step to step. The passes run one at a time,
// so one record serves every renderer and a frame allocates none.
const step = {
  pSpr: 0,
  sighProg: 0,
  breath: 0,
  tremor: 0,
  bounce: 0,
  crouch: 0,
  landing: 0,
  pushUp: 0,
  bellyBreath: 0,
  walking: false,
  skinScale: null,
  thump: 0,
  sx: 0,
  sy: 0,
  sz: 0,
  dragRoll: 0,
  rotZ: 0,
  px: 0,
  py: 0,
  pz: 0,
  sideways: 0,
  forward: 0,
};

export function updateBody(frame) {
  const s = step;
  springPet(this, frame, s);
  breathe(this, frame, s);
  moveOnFloor(this, frame, s);
  deformTorso(this, frame, s);
  scaleTorso(this, frame, s);
  placeCat(this, frame, s);
  placeContactShadow(this, frame, s);

  scaleWalkingNeckwear(this, s.walking);

  // hind feet
  if (s.walking) standHindFeet(this, frame.windowMotion);
  else {
    disposeWalkLegs(this);
    for (const foot of this.hindFeet ?? []) foot.group.scale.setScalar(0.92);
  }
  tuckHindFeet(this, frame, s.walking);
  climbHindFeet(this, frame, s.walking);

  // a toy that plays with the hind feet (the duck)
  const toy = this.activeToy;
  if (!s.walking && toy?.playing && toy.poseHindFoot && frame.bigPoseAmt < 0.15)
    for (let i = 0; i < (this.hindFeet?.length ?? 0); i += 1) this._poseToyHindFoot?.(this.hindFeet[i], i, toy);

  leanUpperBody(this, frame, s);

  Object.assign(frame, {
    pSpr: s.pSpr,
    sighProg: s.sighProg,
    breath: s.breath,
    bounce: s.bounce,
    crouchAmt: s.crouch,
    pushUpAmt: s.pushUp,
    dragRotZ: s.dragRoll,
    catPosX: s.px,
    catPosY: s.py,
    catPosZ: s.pz,
    playingToy: frame.toyActive,
    sx: s.sideways,
    fwd: s.forward,
    thump: s.thump,
  });
}

// The neckwear on the walking body: 0.82 of its seated size (the drape
// places it on the quadruped's neck), given back exactly when the walk ends.
const WALK_NECKWEAR_SCALE = 0.82;
function scaleWalkingNeckwear(r, walking) {
  const group = r.neckGroup;
  if (!group) return;
  if (walking) {
    r.neckwearRestScale ??= group.scale.clone();
    group.scale.copy(r.neckwearRestScale).multiplyScalar(WALK_NECKWEAR_SCALE);
  } else if (r.neckwearRestScale) {
    group.scale.copy(r.neckwearRestScale);
    r.neckwearRestScale = null;
  }
}

// The pet spring that squashes the cat under the hand, the rub impulse and
// the side the hand strokes from.
function springPet(r, frame, s) {
  const sm = r.sm;
  const dt = frame.dt;
  const spring = springStep(r.petSpringPos, r.petSpringVel, sm.pet ? -0.13 : 0, 15, 0.58, dt);
  r.petSpringPos = spring.position;
  r.petSpringVel = spring.velocity;
  r.petRubImpulse *= Math.exp(-7 * dt);
  r.petSideSmooth = follow(r.petSideSmooth, frame.happy ? num(sm.petSide, -1) : 0, frame, 11);
  s.pSpr = r.petSpringPos;
}

// Breathing, the sigh after a burst of keys, the angry tremor and the wake
// bounce.
function breathe(r, frame, s) {
  const sm = r.sm;
  const now = frame.now;
  const rm = r.reduceMotion;
  r.phase += frame.dt * (frame.asleep ? 0.9 : 1.7 + Math.min(1.4, 0.14 * num(sm.rate)));
  const sighProg = frame.postBurstSigh ? clamp((now - num(sm.postBurstSighAt)) / SIGH_MS, 0, 1) : 0;
  const sigh = frame.postBurstSigh ? 1.85 * Math.sin(Math.PI * sighProg) : 0;
  s.sighProg = sighProg;
  s.breath = rm ? 0 : Math.sin(r.phase) * (1 - 0.55 * frame.angryPose) + sigh;
  const shock = rm ? 0 : num(sm.keyboardShock);
  s.tremor = rm ? 0 : 0.012 * Math.sin(0.058 * now) * frame.angryPose * (0.4 + 0.8 * shock);
  const e = (now - num(sm.bounceAt, -Infinity)) / T.WAKE_BOUNCE_MS;
  s.bounce = e >= 0 && e < 1 ? Math.sin(Math.PI * e) : 0;
}

// The crouch, landing and push-up of lying on the back, and its breathing.
function moveOnFloor(r, frame, s) {
  const rm = r.reduceMotion;
  const el = frame.actElapsed;
  s.crouch = rm || !frame.isBellyUp ? 0 : pulseAt(el, 0, 640);
  s.landing = rm || !frame.isBellyUp ? 0 : 0.045 * pulseAt(el, 780, 1220);
  s.pushUp = rm || !frame.isBellyUp || frame.bellyRub ? 0 : pulseAt(frame.actRem, 0, 720);
  s.bellyBreath = frame.flopActive * (0.6 * s.breath + (rm ? 0 : 0.3 * r.bellyRubBlend * Math.cos(frame.now / 175)));
}

// The torso's surface: the walking body, or the seated one bent by the drag,
// lying on the back or side, and climbing.
function deformTorso(r, frame, s) {
  const wm = frame.windowMotion;
  const db = frame.db;
  const flop = frame.flopActive;
  const walking = wm.walk > 0;
  s.walking = walking;
  r.walking = walking;
  r.windowMotionSample = wm;
  poseWalkBody(r, walking, num(wm.walkCrouch) + (walking ? num(wm.crouch) : 0));
  if (!walking)
    r.deformTorsoSurface(
      db * (1 + 0.45 * Math.max(0, r.dragStretch)),
      1.3 * r.dragSwing,
      Math.max(flop, 0.35 * frame.sleepSide),
      s.bellyBreath,
      walking ? 0 : num(wm.climbPose),
      walking ? 0 : num(wm.climbStretch),
    );
}

// The torso's scale from the skin, stretching, breathing, the springs, the
// floor motion and anger.
function scaleTorso(r, frame, s) {
  const sm = r.sm;
  const now = frame.now;
  const rm = r.reduceMotion;
  const db = frame.db;
  const flop = frame.flopActive;
  const breath = s.breath;
  const bounce = s.bounce;
  const pSpr = s.pSpr;
  const crouch = s.crouch;
  const landing = s.landing;
  const skinScale = r.activeSkin?.bodyScale ?? [1, 1, 1];
  const st = frame.stretchAmt;
  const thump = num(sm.thump);
  const squish = rm ? 0 : 0.028 * r.bellyRubBlend * Math.sin(now / 150);
  const a = frame.angryPose;
  const w = frame.angryWarning;
  let sx =
    skinScale[0] *
    (1 - 0.07 * st) *
    (1 + 0.012 * breath - 0.03 * bounce - 0.18 * pSpr - 0.18 * r.dragBounce + 0.08 * crouch + 0.9 * landing + squish);
  let sy =
    skinScale[1] *
    (1 + 0.16 * st) *
    (1 +
      0.012 * breath +
      0.05 * bounce -
      0.014 * thump +
      0.22 * pSpr +
      0.22 * r.dragBounce -
      0.11 * crouch -
      0.7 * landing -
      0.65 * squish -
      0.18 * r.toyCrouch);
  let sz = skinScale[2] * (1 + 0.02 * breath - 0.14 * pSpr + 0.05 * crouch + 0.05 * flop);
  sx *= 1 + 0.035 * a + 0.025 * w;
  sy *= 1 - 0.035 * a - 0.025 * w;
  sz *= 1 + 0.025 * a + 0.02 * w;
  if (db > 0) {
    sy = Math.min(sy, skinScale[1] * Math.max(1, 1 + 0.16 * st));
  }
  s.skinScale = skinScale;
  s.thump = thump;
  s.sx = sx;
  s.sy = sy;
  s.sz = sz;
}

// The whole cat's rotation, position and torso scale: the drag swing, lying
// on the back, the mouse lean, the social body pose and window motion.
function placeCat(r, frame, s) {
  const now = frame.now;
  const rm = r.reduceMotion;
  const wm = frame.windowMotion;
  const db = frame.db;
  const flop = frame.flopActive;
  const stage = frame.bellyStage;
  const landing = s.landing;
  const crouch = s.crouch;
  const skinScale = s.skinScale;
  let sx = s.sx;
  let sy = s.sy;
  const sz = s.sz;
  const cat = r.cat;
  const bellySway = rm ? 0 : 0.05 * Math.sin(now / 760) + 0.042 * r.bellyRubBlend * Math.sin(now / 160);
  const dragRoll = 0.62 * r.dragSwing * db;
  let rotZ = dragRoll + (1.45 + bellySway) * stage;
  let rotX = clamp(-0.042 * r.dragVy, -0.14, 0.14) * db - (0.56 + (rm ? 0 : 0.038 * Math.sin(now / 760))) * stage;
  let rotY = -0.2 * r.dragSwing * db - 0.14 * stage;
  const mouseX = Math.sign(r.MOUSE_AT?.x ?? -1) || -1;
  let px =
    0.62 * r.dragOffsetX * db +
    0.48 * Math.sin(dragRoll) +
    1.16 * flop +
    r.toyShift +
    0.22 * mouseX * r.mouseLean * (1 - db) * (1 - flop);
  let py =
    db * (0.44 - 0.34 * r.dragOffsetY + (rm ? 0 : 0.03 * Math.sin(0.0085 * now))) +
    0.15 * r.dragBounce +
    (0.54 - 0.8 * landing) * stage -
    0.04 * crouch;
  const pz = 0.08 * (1 - flop) + 0.1 * db + 0.94 * stage;

  // social body pose
  const so = frame.social;
  if (so.weight > 0) {
    px += so.shift * so.weight;
    py += so.lift * so.weight;
    rotZ += num(so.roll) * so.weight;
    sy *= 1 - so.squash * so.weight;
    sx *= 1 + 0.3 * so.squash * so.weight;
  }

  // window motion replaces the cat's rotation
  if (wm.active) {
    if (Number.isFinite(wm.pitch) && wm.pitch !== 0) rotX = wm.pitch;
    rotY = num(wm.turn);
    rotZ = num(wm.lean);
    sy *= 1 - 0.25 * num(wm.crouch) + 0.07 * num(wm.tuck);
    sx *= 1 + 0.12 * num(wm.crouch);
    py += num(wm.bob);
  }
  if (s.walking) {
    // The travelling body stands on its four feet; the travel transform
    // places it on the floor.
    const litter = litterTorso(r.windowPose);
    const pitch = Number.isFinite(wm.pitch) ? wm.pitch : 0;
    cat.rotation.set(pitch + litter.rotX, num(wm.turn), num(wm.lean));
    cat.position.set(0, num(wm.bob), 0);
    r.torso.scale.set(skinScale[0] + litter.x, skinScale[1] + litter.y, skinScale[2]);
  } else {
    cat.rotation.set(rotX, rotY, rotZ);
    cat.position.set(px, py, pz);
    r.torso.scale.set(sx, sy, sz);
    frame.sleepPose.apply(cat, r.torso);
  }
  s.dragRoll = dragRoll;
  s.rotZ = rotZ;
  s.px = px;
  s.py = py;
  s.pz = pz;
}

// The litter action on the walking torso: breathing and pushing in its
// height, the sway and the scraping paws' weight shift in its width, and a
// lean with the effort. {x, y (scale offsets), rotX}.
export function litterTorso(wp) {
  if (wp?.adventure !== 'desktopPoop') return { x: 0, y: 0, rotX: 0 };
  const effort = num(wp.poopEffort);
  const elapsed = num(wp.elapsed);
  const scrape = sampleBuryPaw(elapsed, 0).weight - sampleBuryPaw(elapsed, 1).weight;
  return {
    y: 0.009 * num(wp.poopBreath) - 0.024 * effort,
    x: 0.014 * num(wp.poopSway) + 0.025 * scrape,
    rotX: 0.012 * effort,
  };
}

// The contact shadow under a cat lying on its back or asleep on the floor.
function placeContactShadow(r, frame, s) {
  const shadow = r.catFloorShadow;
  if (!shadow) return;
  const flop = frame.flopActive;
  const amount = Math.max(flop, frame.sleepFloor);
  shadow.visible = amount > 0.02;
  if (!shadow.visible) return;
  if (frame.sleepFloor > flop) {
    shadow.position.set(0.1, frame.sleepPose.floor + 0.006, 0.94);
    shadow.scale.setScalar(1);
    shadow.rotation.set(-Math.PI / 2, 0, 0.35 * frame.sleepSide);
    shadow.material.opacity = 0.65 * frame.sleepFloor;
  } else {
    shadow.position.set(s.px - 0.8 * Math.sin(s.rotZ), 0.062, 0.9);
    shadow.scale.setScalar(0.75 + 0.25 * flop);
    shadow.rotation.set(-Math.PI / 2, 0, 0);
    shadow.material.opacity = 0.8 * flop;
  }
}

// The walking hind feet on their paw targets; on a window edge the soles
// are set onto the edge line.
function standHindFeet(r, wm) {
  const cat = r.cat;
  const target = (r.hindTarget ??= {});
  const crouchW = num(wm.walkCrouch) + num(wm.crouch);
  for (let i = 0; i < (r.hindFeet?.length ?? 0); i += 1) {
    const foot = r.hindFeet[i];
    const leg = HIND_LEGS[foot.side < 0 ? 0 : 1];
    walkPawTarget(leg, wm.paws?.[leg], wm, target, r.windowPose, r.reduceMotion);
    if (!r.windowPose?.desktop) {
      // on a window edge: the sole onto the edge line
      const v = (r.edgeScratch ??= [new r.THREE.Vector3(), new r.THREE.Vector3()]);
      if (i === 0) cat.updateMatrixWorld(true);
      v[0].set(target.x, target.y, target.z);
      cat.localToWorld(v[0]);
      alignWalkContact(r, v[0], target.y - 0.11, v[1]);
      cat.worldToLocal(v[0]);
      target.x = v[0].x;
      target.y = v[0].y;
      target.z = v[0].z;
    }
    foot.group.position.set(target.x, target.y, target.z);
    foot.group.rotation.set(target.rotX, 0, 0);
    foot.group.scale.set(0.7, 0.82, 0.65);
    foot.thigh.visible = false;
    poseWalkHindLeg(r, foot, target, crouchW);
  }
}

// The seated hind feet: the drag kick, curled up and kicking on the back,
// tucked by window motion.
function tuckHindFeet(r, frame, walking) {
  const now = frame.now;
  const rm = r.reduceMotion;
  const wm = frame.windowMotion;
  const db = frame.db;
  const stage = frame.bellyStage;
  const rubbed = frame.bellyRub;
  const kicks =
    Number.isFinite(r.bellyDemoStart) && stage > 0.001 ? bellyDemoPose((now - r.bellyDemoStart) / 1000).feet : null;
  for (let i = 0; i < (walking ? 0 : (r.hindFeet?.length ?? 0)); i += 1) {
    const foot = r.hindFeet[i];
    const s = foot.side;
    const phaseF = (((now / (rubbed ? 700 : 1200) + 0.5 * i) % 1) + 1) % 1;
    const dragKick = rm ? 0 : 0.06 * db * s * Math.cos(now / 210);
    const bellyKick = rm ? 0 : stage * (rubbed ? 0.09 : 0.05) * pulseAt(phaseF, 0, 0.65);
    const curl = frame.flopActive;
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
    // the belly demo: the hind feet kick on its beats
    if (kicks) {
      const kick = kicks[i];
      foot.group.rotation.x += kick.rotX;
      foot.group.position.z += kick.z;
      foot.group.position.y += kick.y;
    }
    if (wm.active && !walking) windowHindFootShift(foot, s, wm, r.windowPose);
  }
}

// The hind feet in window play, from their seated place: trailing and then
// swinging forward under the body over the jump; tucked and striding in the
// other phases.
export function windowHindFootShift(foot, s, wm, wp) {
  const g = foot.group;
  if (wp?.phase === 'jump') {
    const p = windowPhaseProgress(wp);
    const trail = Math.sin(Math.PI * Math.min(1, p / 0.58));
    const swing = smooth(0.45, 1, p);
    g.position.y += 0.12 * trail + 0.26 * swing;
    g.position.z += -0.32 * trail + 0.34 * swing;
    g.rotation.x = 0.52 * trail - 0.72 * swing;
    return;
  }
  const tuck = num(wm.tuck);
  g.position.y += 0.24 * tuck + 0.12 * Math.max(0, num(wm.stride) * s);
  g.position.z += 0.2 * tuck + 0.13 * num(wm.stride) * s;
  g.rotation.x = -0.45 * tuck - 0.2 * num(wm.crouch);
}

// On the window's face the hind feet push against the window on their
// climbing legs; elsewhere those legs are hidden.
function climbHindFeet(r, frame, walking) {
  const wm = frame.windowMotion;
  const wp = r.windowPose;
  if (walking || !wp || !climbing(wm, wp.phase)) {
    disposeWindowLegs(r);
    return;
  }
  r.cat.updateMatrixWorld(true);
  const o = (r.hindClimbInputs ??= { contacts: null, side: 1, wm: null });
  o.contacts = wp.hindContacts ?? null;
  o.side = edgeSide(wp);
  o.wm = wm;
  for (const foot of r.hindFeet ?? []) poseWindowHindFoot(r, foot, o);
}

// The typing and mouse lean, and the upper-body shear that leans the cat
// from its base.
function leanUpperBody(r, frame, s) {
  const sm = r.sm;
  const walking = s.walking;
  const { reach, goal } = typingReach(r.vPaws, sm, frame.now, r.KB.z0);
  if (goal !== null) r.fwdGoal = goal;
  const lean = leanTargets(frame, {
    mouseFocus: r.mouseFocusBlend,
    forwardGoal: r.fwdGoal,
    reach,
    mouseLean: r.mouseLean,
    mouseLeanScale: num(r.config.mouseLeanScale, 1),
  });
  r.fwd = walking ? 0 : follow(r.fwd, lean.forward, frame, 7);
  r.sx = walking ? 0 : follow(r.sx, lean.side, frame, 9);
  const sideways = walking ? 0 : r.sx + 0.014 * s.thump * num(sm.thumpSide) + s.tremor;
  const forward = walking ? 0 : r.fwd + 0.055 * frame.angryWarning;
  const m = r.upper.matrix;
  m.set(1, sideways, 0, 0, 0, 1 - 0.35 * forward * forward, 0, 0, 0, forward, 1, 0, 0, 0, 0, 1);
  r.upper.matrixWorldNeedsUpdate = true;
  s.sideways = sideways;
  s.forward = forward;
}
