// Sixth pass: the head's turn, nod and tilt from a strict priority of
// situations, its position and scale, the neck fix that undoes the body's
// shear, the ears, and the eye mode and pointer tracking the eye pass draws.

import { clamp, pulseAt } from '../motion-curves.js';
import { follow, num } from './follow.js';
import { resolvePointerLook } from '../../interaction/cat-gaze.js';
import { createEyePlayer } from '../../behavior/eye-sequence.js';
import { updateFollowGaze } from './follow-gaze.js';
import { filterMealHead, followFeeding, litterHead, predictFeedingContact } from './meal-head.js';
import { bellyDemoPose } from '../../behavior/action-controller.js';
import { footLean } from '../../interaction/cat-space.js';
import { EAR_CAP_LEAN } from '../../accessories/hat-motion.js';

// How far ahead of the walking body's centre the head sits.
export const WALK_HEAD_Z = 1.13;

// The hat whose caps sit on the ears.
const EAR_CAP_HAT = 'earSanta';

const INVALID_GAZE = Object.freeze({ valid: false, dirX: 0, dirY: 0 });

// The three head cascades (turn, nod, tilt), each taking its first match.
export function headTargets(s) {
  const lickSign = s.lickingSide === 'L' ? -1 : 1;
  const g = s.gaze;
  const following = s.follow && g.valid;
  const idleGaze = g.valid && !s.typing && s.idleFollow;
  let turn;
  if (s.asleep) turn = 0;
  else if (s.db > 0.2) turn = clamp(-0.42 * s.swing, -0.35, 0.35);
  else if (s.bellyStage > 0.2) turn = 0.28 + 0.07 * s.wave740;
  else if (s.toyActive) turn = s.toyTurn;
  else if (s.happy || s.bellyRub) turn = -0.18 * s.petSide + 0.65 * s.rubWiggle;
  else if (s.tailPoked) turn = 0.48 * s.deskDir;
  else if (s.licking) turn = 0.12 * lickSign;
  else if (following) turn = clamp(0.48 * g.dirX, -0.42, 0.42);
  else if (s.mousing && s.tracking) turn = -0.36 * s.deskDir;
  else if (s.looking) turn = s.lastSide === 'L' ? -0.3 : 0.3;
  else if (s.act === 'lookL') turn = -0.45;
  else if (s.act === 'lookR') turn = 0.45;
  else if (idleGaze) turn = clamp(0.28 * g.dirX, -0.26, 0.26);
  else turn = 0;

  let nod;
  if (s.asleep) nod = 0.36 + 0.035 * s.breath * (1 - s.sleepFloor);
  else if (s.db > 0.2) nod = 0.24 + clamp(-0.05 * s.dragVy, -0.14, 0.16);
  else if (s.toyActive) nod = s.toyNod;
  else if (s.crouch > 0.15) nod = 0.28 * s.crouch;
  else if (s.bellyStage > 0.2) nod = 0.22;
  else if (s.stretch > 0.2) nod = -0.22 * s.stretch;
  else if (s.happy) nod = -0.15 - 0.32 * Math.max(0, -s.pSpr);
  else if (s.tailPoked) nod = -0.06;
  else if (s.licking) nod = 0.16 + 0.035 * s.wave140;
  else if (s.looking) nod = 0.3 + 0.06 * s.angryBlend + s.enterPulse;
  else if (following) nod = clamp(0.36 * g.dirY, -0.28, 0.36) + 0.06 * s.mouseFocus;
  else if (s.mousing && s.tracking) nod = 0.22 + 0.06 * s.mouseFocus;
  else if (idleGaze) nod = clamp(0.22 * g.dirY, -0.18, 0.22) + s.enterPulse;
  else nod = s.enterPulse;

  let tilt;
  if (s.asleep) tilt = 0.16;
  else if (s.db > 0.2) tilt = -0.25 * s.swing;
  else if (s.bellyStage > 0.2) tilt = -0.1 + 0.05 * s.wave900;
  else if (s.toyActive) tilt = s.toyTilt;
  else if (s.tailPoked) tilt = -0.16 * s.deskDir;
  else if (s.licking) tilt = -0.12 * lickSign;
  else if (s.act === 'tilt') tilt = 0.2 * s.tiltDir;
  else if (s.happy) tilt = 0.18 * s.petSide + s.rubWiggle;
  else tilt = 0;
  return { turn, nod, tilt };
}

// The eye mode of the frame: which state the eyes show and whether the
// head and eyes track the pointer.
export function eyeMode(o) {
  const interactionHappy =
    !o.dragging && (o.pet || (o.interactionEnabled && o.mood === 'happy' && o.now < o.effectUntil));
  const paused = o.asleep || Boolean(o.eyeAction) || interactionHappy || Boolean(o.held);
  const base = o.player ? o.player.update(o.now, paused) : 'auto';
  const configured = interactionHappy ? 'happy' : base;
  const angryEyes = configured === 'angry' || o.angryPose > 0.01;
  const action = o.eyeAction?.id ?? null;
  // Held eyes (the host's hold) neither follow the pointer nor step through a sequence.
  const tracking = !o.held && action !== 'eyes:calm' && (!o.idleEnabled || o.mousing || angryEyes);
  const idleFollow = tracking && (action === 'eyes:follow' || o.idleEyeFollow !== false);
  return { interactionHappy, configured, angryEyes, tracking, idleFollow };
}

// What one head frame hands from step to step. The passes run one at a time,
// so one record serves every renderer and a frame allocates none.
const step = {
  gaze: INVALID_GAZE,
  toyTurn: 0,
  toyNod: 0,
  toyTilt: 0,
  rubWiggle: 0,
  enterPulse: 0,
  angryPointer: false,
  turnT: 0,
  nodT: 0,
  pitch: 0,
  yaw: 0,
  roll: 0,
  hy: 0,
};

export function updateHead(frame) {
  const s = step;
  const sm = this.sm;
  const now = frame.now;
  const rm = this.reduceMotion;
  s.gaze = pointerGaze(this, frame);
  aimAtToy(this, frame, s);
  // rub wiggle, Enter nod
  s.rubWiggle = rm ? 0 : Math.sin(now / 230) * (0.045 + 0.085 * this.petRubImpulse);
  s.enterPulse = rm || !frame.enterNod ? 0 : 0.22 * Math.sin(Math.PI * clamp((now - num(sm.enterNodAt)) / 260, 0, 1));
  const mode = frameEyeMode(this, frame);
  if (!mode.tracking) s.gaze = INVALID_GAZE;
  const t = frameHeadTargets(this, frame, s, mode);
  aimAtPointer(frame, s, mode, t);
  followHeadTargets(this, frame, s, t);
  rotateHead(this, frame, s);
  placeHead(this, frame, s);
  leanForFootStomp(this, frame);
  fixNeck(this, frame, s.hy);
  followFeeding(this, frame);

  // happy blend
  this.happyBlend = follow(
    this.happyBlend,
    !frame.toyActive && (frame.happy || frame.bellyRub || frame.stretchAmt > 0.35) ? 1 : 0,
    frame,
    11,
  );

  updateEars.call(this, frame, { angryPose: frame.angryPose });

  Object.assign(frame, {
    gaze: s.gaze,
    toyTurn: s.toyTurn,
    toyNod: s.toyNod,
    idleFollow: mode.idleFollow,
    pointerTracking: mode.tracking,
    interactionHappyEyes: mode.interactionHappy,
    configuredEyes: mode.configured,
    angryEyes: mode.angryEyes,
    angryPointer: s.angryPointer,
  });
}

// Where the pointer is from the head, as the stage sees it.
function pointerGaze(r, frame) {
  const pointer = r.sm.pointerClient;
  const rect = frame.stageRect;
  if (!(pointer && rect && rect.width > 0 && rect.height > 0)) return INVALID_GAZE;
  const p = (r.headScratch ??= new r.THREE.Vector3());
  r.head.getWorldPosition(p);
  p.project(r.camera);
  return resolvePointerLook(pointer, rect, p.x, p.y);
}

// The turn, nod and tilt that aim the head at a playing toy.
function aimAtToy(r, frame, s) {
  s.toyTurn = 0;
  s.toyNod = 0;
  s.toyTilt = 0;
  const aim = frame.toyActive ? r.activeToy?.gazePoint?.(frame.now) : null;
  if (!aim) return;
  const lim = {
    turnMax: 0.73,
    turnScale: 0.78,
    pitchScale: 0.88,
    pitchMin: 0.32,
    pitchMax: 0.95,
    ...(r.activeToy.headTracking ?? {}),
  };
  const x = aim.x - r.cat.position.x;
  const depth = Math.max(0.36, aim.z - r.cat.position.z - 0.1 - 1.5 * r.fwd);
  const toyTurn = clamp(Math.atan2(x, depth) * lim.turnScale, -lim.turnMax, lim.turnMax);
  const drop = 2.13 + r.cat.position.y - 0.34 * r.toyCrouch - aim.y;
  s.toyTurn = toyTurn;
  s.toyNod = clamp(Math.atan2(drop, Math.hypot(depth, x)) * lim.pitchScale, lim.pitchMin, lim.pitchMax);
  s.toyTilt = clamp(-0.22 * toyTurn, -0.14, 0.14);
}

// The eye mode and pointer tracking of the frame, from the behaviour
// settings, the interaction mood and the eye sequence player.
function frameEyeMode(r, frame) {
  const sm = r.sm;
  const behavior = r.config.behavior ?? {};
  r.eyePlayer ??= createEyePlayer(r.config);
  const idle = behavior.idle ?? {};
  return eyeMode({
    now: frame.now,
    dragging: Boolean(sm.dragging),
    pet: Boolean(sm.pet),
    interactionEnabled: behavior.interactionEnabled !== false,
    mood: sm.interactionMood,
    effectUntil: num(sm.interactionEffectUntil),
    asleep: frame.asleep,
    eyeAction: sm.idleEyeAction,
    player: r.eyePlayer,
    angryPose: frame.angryPose,
    idleEnabled: idle.enabled !== false,
    mousing: frame.mousing,
    idleEyeFollow: idle.eyes?.follow,
    held: sm.eyesHeld,
  });
}

// The head cascades' answer for this frame.
function frameHeadTargets(r, frame, s, mode) {
  const sm = r.sm;
  const now = frame.now;
  const rm = r.reduceMotion;
  return headTargets({
    asleep: frame.asleep,
    db: frame.db,
    swing: r.dragSwing,
    bellyStage: frame.bellyStage,
    toyActive: frame.toyActive,
    toyTurn: s.toyTurn,
    toyNod: s.toyNod,
    toyTilt: s.toyTilt,
    happy: frame.happy,
    bellyRub: frame.bellyRub,
    petSide: r.petSideSmooth,
    rubWiggle: s.rubWiggle,
    tailPoked: frame.tailPoked,
    deskDir: r.DESK_DIR,
    licking: frame.licking,
    lickingSide: frame.lickingSide,
    follow: frame.follow,
    gaze: s.gaze,
    mousing: frame.mousing,
    tracking: mode.tracking,
    looking: frame.looking,
    lastSide: sm.lastSide,
    act: sm.act,
    typing: frame.typing,
    idleFollow: mode.idleFollow,
    breath: frame.breath,
    sleepFloor: frame.sleepFloor,
    dragVy: r.dragVy,
    crouch: frame.crouchAmt,
    stretch: frame.stretchAmt,
    pSpr: frame.pSpr,
    angryBlend: r.angryBlend,
    enterPulse: s.enterPulse,
    mouseFocus: r.mouseFocusBlend,
    tiltDir: num(sm.tiltDir, 1),
    wave740: rm ? 0 : Math.sin(now / 740),
    wave900: rm ? 0 : Math.sin(now / 900),
    wave140: rm ? 0 : Math.sin(now / 140),
  });
}

// An angry cat with nothing else to do glares at the pointer; otherwise
// anger damps the turn and nod towards a lowered head.
function aimAtPointer(frame, s, mode, t) {
  const gaze = s.gaze;
  const a = frame.angryPose;
  const angryPointer =
    mode.angryEyes &&
    gaze.valid &&
    !frame.asleep &&
    frame.db <= 0.2 &&
    frame.bellyStage <= 0.2 &&
    !frame.toyActive &&
    !frame.licking &&
    !frame.happy &&
    mode.idleFollow;
  s.angryPointer = angryPointer;
  if (angryPointer) {
    s.turnT = clamp(0.55 * gaze.dirX, -0.5, 0.5);
    s.nodT = clamp(0.55 * gaze.dirY, -0.5, 0.4);
  } else {
    s.turnT = t.turn * (1 - a);
    s.nodT = t.nod * (1 - a) + 0.12 * a;
  }
}

// The head's turn, nod and tilt follow their targets, faster with a toy or
// when happy.
function followHeadTargets(r, frame, s, t) {
  const a = frame.angryPose;
  const toy = frame.toyActive;
  const happy = frame.happy;
  r.turn = follow(r.turn, s.turnT, frame, toy ? 12 : happy ? 10 : 7);
  r.nod = follow(r.nod, s.nodT, frame, toy ? 11 : happy ? 10 : 6);
  r.tilt = follow(r.tilt, t.tilt * (1 - a), frame, toy ? 9 : happy ? 9 : 5);
}

// The head's rotation: the followers, the thump and angry warning, waking
// up, and the social pose's head.
function rotateHead(r, frame, s) {
  const gaze = s.gaze;
  let pitch = r.nod + 0.05 * num(frame.thump) + 0.11 * frame.angryWarning;
  let yaw = r.turn;
  let roll = r.tilt;
  // a toy clearing the desk: the head nods with the push and the swat, and
  // turns to the mouse it swats away
  const clear = frame.toyClearance;
  if (clear?.clearing && clear.ready === false) {
    const swat = num(clear.swat);
    pitch += 0.18 * num(clear.push) + 0.14 * swat;
    yaw += 0.25 * (Math.sign(r.MOUSE_AT?.x ?? 1) || 1) * swat;
  }
  const wake = frame.wake;
  if (wake.active) {
    pitch = pitch * (1 - wake.drowsy) + 0.36 * wake.drowsy - 0.1 * wake.stretch;
    roll += wake.tilt;
  }
  // the belly demo: the head tucks in, then peeks out
  const belly = bellyDemoHead(r, frame);
  if (belly) {
    roll += belly.z;
    yaw += belly.y;
    pitch += belly.x;
  }
  // social pose
  const so = frame.social;
  const w = so.weight;
  if (w > 0) {
    let target;
    switch (so.id) {
      case 'yawn':
        target = [-0.28 * so.yawn, 0, 0];
        break;
      case 'washFace':
        target = [0.16 - 0.1 * so.wash, -0.1, -0.09 * so.wash];
        break;
      case 'knead':
        target = [0.16, 0, 0.025 * so.value];
        break;
      case 'scratchEar':
        target = [0.1, -0.16, -0.27];
        break;
      case 'lookAway':
        target = [-0.08, 0.85 * so.value, -0.06];
        break;
      default:
        target = [num(so.headPitch), 0, 0];
    }
    pitch += (target[0] - pitch) * w;
    yaw += (target[1] - yaw) * w;
    roll += (target[2] - roll) * w;
    if ((so.id === 'headBump' || so.id === 'cheekRub' || so.id === 'reachBack') && gaze.valid) {
      yaw += 0.22 * gaze.dirX * w;
      pitch += 0.12 * gaze.dirY * w;
    }
  }
  s.pitch = pitch;
  s.yaw = yaw;
  s.roll = roll;
}

// The head's scale and position, window motion and walking, then the pose
// on the head and the way back from the meal.
function placeHead(r, frame, s) {
  const a = frame.angryPose;
  const so = frame.social;
  const w = so.weight;
  const wake = frame.wake;
  let pitch = s.pitch;
  let yaw = s.yaw;
  let roll = s.roll;
  const pSpr = frame.pSpr;
  const hs = r.activeSkin?.headScale ?? [1, 1, 1];
  r.head.scale.set(hs[0] * (1 - 0.48 * pSpr), hs[1] * (1 + 0.56 * pSpr), hs[2] * (1 - 0.36 * pSpr));
  const flop = frame.flopActive;
  let hx = -0.05 * flop;
  let hz = 0.1 - 0.5 * r.fwd + 0.08 * frame.db + 0.06 * flop - 0.065 * a + 0.1 * frame.angryWarning;
  let hy =
    2.28 +
    0.018 * frame.breath +
    0.09 * frame.bounce +
    0.36 * pSpr -
    (frame.asleep ? 0.14 : 0.14 * wake.drowsy) -
    0.06 * frame.db -
    0.14 * frame.crouchAmt -
    0.34 * r.toyCrouch -
    0.075 * a -
    0.035 * frame.angryWarning -
    0.02 * num(frame.thump);
  if (so.id === 'scratchEar') {
    hy -= 0.45 * w;
    hx -= 0.14 * w;
  }
  // window motion
  const wm = frame.windowMotion;
  if (wm.active && !wm.walk) {
    hy -= 0.34 * num(wm.crouch) - num(wm.headLift);
    hz += num(wm.headFwd);
    pitch = num(wm.head, pitch);
    yaw = Number.isFinite(wm.headTurn) && wm.headTurn !== 0 ? wm.headTurn : -0.1 * num(r.windowPose?.side, 1);
    roll = num(wm.headTilt);
  }
  let order = frame.toyActive ? 'YXZ' : 'XYZ';
  if (wm.walk) {
    const h = walkingHead(r.windowPose, wm, r.reduceMotion, (r.walkHeadPose ??= {}));
    hx = h.x;
    hy = h.y;
    hz = h.z;
    pitch = h.pitch;
    yaw = h.yaw;
    roll = h.roll;
    r.head.scale.multiplyScalar(0.78);
    r.head.scale.z *= h.squash;
    // following the pointer (or walking to the food) aims the head from the neck
    const followed = updateFollowGaze(r, frame, r.head);
    if (followed) {
      const w = followed.weight;
      pitch += (followed.pitch - pitch) * w;
      yaw += (followed.yaw - yaw) * w;
      roll *= 1 - w;
      order = 'YXZ';
    }
    frame.followGaze = mealLook(r.windowPose, followed);
  } else {
    r.followHeadTurn = null;
    r.followHeadNod = null;
    frame.followGaze = null;
  }
  r.head.position.set(hx, hy, hz);
  // asleep on the floor, the head rests on the pose's body
  if (frame.sleepPose) {
    frame.sleepPose.adjustHead(r.head);
    hy = r.head.position.y;
  }
  r.head.rotation.order = order;
  r.head.rotation.set(pitch, yaw, roll);
  // a meal: one smooth rotation history, and the mouth contact to aim at
  filterMealHead(r, frame, r.head);
  if (wm.walk) predictFeedingContact(r, frame, 0);
  else r.feedingContact = null;
  // from the meal to the litter spot: the head leaves its eating pose
  const recovery = r.mealRecovery;
  if (recovery && recovery.weight > 0) {
    r.head.position.lerp(recovery.position, recovery.weight);
    r.head.quaternion.slerp(recovery.quaternion, recovery.weight);
    r.head.scale.lerp(recovery.scale, recovery.weight);
  }
  s.hy = hy;
}

// The walking head: ahead of the walking body at 0.78 of its size, turned
// by the glances (look, its tilt and nod) and nodding with the stride; the
// roll's curl, crouch and rub and the roll pose's head; the pounce; and the
// screen bump (the head pulled in, the impact squash and the dizzy wobble).
// A meal then lowers it to the food. Writes {x, y, z, pitch, yaw, roll,
// squash (depth scale)} into out.
export function walkingHead(wp, wm, reduced, out = {}) {
  const p = wp ?? {};
  const look = num(wm.look);
  const speed = clamp(num(p.speed), 0, 1);
  const wave = reduced ? 0 : 0.02 * Math.sin(4 * Math.PI * num(p.progress)) * speed;
  out.x = 0.055 * look;
  out.y = 1.63 - 0.45 * num(wm.bob) - 0.22 * num(wm.walkCrouch);
  out.z = WALK_HEAD_Z;
  out.yaw = look;
  out.roll = num(wm.lookTilt);
  out.pitch = 0.02 + num(wm.lookNod) + wave;
  out.squash = 1;
  // rolling over: the head follows the curled, crouched and rubbing body
  const curl = num(p.rollCurl);
  const crouch = num(p.rollCrouch);
  const rub = num(p.rollRub);
  const rollHead = p.rollPose?.head;
  if (curl !== 0 || crouch !== 0 || rub !== 0 || rollHead) {
    out.y -= 0.24 * crouch + 0.1 * curl;
    out.z -= 0.12 * curl;
    out.pitch += 0.3 * curl;
    out.yaw += 0.2 * rub + num(rollHead?.turn);
    out.roll += num(rollHead?.tilt) + 0.1 * rub;
    out.y += num(rollHead?.lift);
  }
  // the pounce
  out.y -= 0.24 * num(p.pounceCrouch);
  out.z += 0.12 * num(p.pounce);
  out.pitch -= 0.65 * num(p.pouncePitch);
  // the screen bump: pulled in at the impact, then the dizzy wobble
  if (p.adventure === 'desktopApproach') {
    const impact = clamp(num(p.impact), 0, 1);
    const dizzy = reduced ? 0 : clamp(num(p.dizzy), 0, 1);
    const phase = num(p.dizzyPhase);
    out.pitch += -0.14 + 0.16 * impact + 0.06 * dizzy * Math.cos(phase);
    out.z -= 0.13 * impact;
    out.y += 0.035 * dizzy * Math.cos(2 * phase);
    out.yaw += 0.17 * dizzy * Math.sin(phase);
    out.roll += 0.14 * dizzy * Math.sin(phase + 0.8);
    out.squash = 1 - 0.08 * impact;
  }
  walkingMealHead(p, reduced, out);
  litterHead(p, reduced, out);
  return out;
}

// The eyes at a meal: sitting looks down (0, 0.35), eating at the food
// (0, 0.65 a); the pointer's follow gaze gives way as its follow is let go.
export function mealLook(p, followed) {
  const sit = clamp(num(p?.sitting), 0, 1);
  const a = clamp(num(p?.eating), 0, 1);
  const eyes = followed ? followed.eyes : null;
  if (p?.adventure !== 'desktopFeed' || (sit <= 0 && a <= 0)) return eyes;
  const y = Math.max(0.35 * sit, 0.65 * a);
  if (!eyes) return { x: 0, y };
  const k = 1 - followed.weight;
  return { x: eyes.x * (1 - k), y: eyes.y + (y - eyes.y) * k };
}

// The belly demo's head turn (radians about x, y, z) while its belly-up act
// runs, or null.
function bellyDemoHead(r, frame) {
  const start = r.bellyDemoStart;
  if (!Number.isFinite(start) || frame.bellyStage <= 0.001) return null;
  const head = bellyDemoPose((frame.now - start) / 1000).head;
  return head;
}

// In foot mode, the Space stomp leans the upper body (its shear and
// height) and pitches and drops the head.
function leanForFootStomp(r, frame) {
  const s = frame.space;
  if (!s || s.mode !== 'foot') return;
  const lean = footLean(s.side, s.t);
  const m = r.upper.matrix.elements;
  // column-major: (row, column) = elements[column * 4 + row]
  m[4] += lean.shearXY;
  m[6] += lean.shearZY;
  m[1] += lean.shearYX;
  m[5] += lean.height;
  r.upper.matrixWorldNeedsUpdate = true;
  r.head.rotation.x += lean.headPitch;
  r.head.position.y -= lean.headDrop;
  frame.footLean = lean;
}

// A meal during the walk (desktop feeding): sitting raises the head, eating
// lowers it to the bowl or the food on the floor with a short nod arc and
// chewing; the turns fade while eating.
export function walkingMealHead(p, reduced, out) {
  const sit = clamp(num(p.sitting), 0, 1);
  if (sit > 0) {
    out.y += (1.98 - out.y) * sit;
    out.z += (0.43 - out.z) * sit;
    out.yaw *= 1 - sit;
    out.roll *= 1 - sit;
  }
  const a = clamp(num(p.eating), 0, 1);
  if (a <= 0) return out;
  const bowl = p.mealSource === 'bowl';
  const drinking = p.mealKind === 'water';
  const y = bowl ? (drinking ? 1.09 : 1.04) : 0.82;
  const z = 1.34;
  const mealPitch = bowl ? (drinking ? 0.63 : 0.68) : 0.86;
  const chew = drinking || reduced ? 0 : 0.035 * a * Math.sin(16 * num(p.eatTime));
  out.y += (y - out.y) * a;
  out.z += (z - out.z) * a + 0.22 * a * (1 - a);
  out.pitch += (mealPitch + chew - out.pitch) * a;
  out.yaw *= 1 - a;
  out.roll *= 1 - a;
  return out;
}

// The neck fix: undoes the upper-body shear at the head's height.
function fixNeck(r, frame, y0) {
  const sideways = num(frame.sx);
  const forward = num(frame.fwd);
  // x' = x - sideways (y - y0), z' = z - forward (y - y0)
  r.headFix.matrix.set(1, -sideways, 0, sideways * y0, 0, 1, 0, 0, 0, -forward, 1, forward * y0, 0, 0, 0, 1);
  r.headFix.matrixWorldNeedsUpdate = true;
}

// Ear rotations; folded ears move less; oscillations stop under reduced motion.
export function earAngles(s) {
  const folded = s.folded;
  const mob = folded ? 0.45 : 1;
  const perk = s.perk ? -0.06 * (folded ? 0.5 : 1) : 0;
  const airplane = s.db * (folded ? 0.18 : 0.42 + 0.22 * s.shake);
  const tremor = s.rm ? 0 : 0.045 * Math.sin(0.07 * s.now) * s.angryPose * (0.4 + 0.6 * s.shock);
  const angry = (s.angryPose + 0.14 * s.warning) * (folded ? 0.22 : 0.62) + tremor;
  const back = (s.angryPose + 0.18 * s.warning) * (folded ? 0.12 : 0.32);
  const focus = -0.09 * mob * s.mouseFocus;
  const sigh = s.rm ? 0 : 0.24 * mob * (pulseAt(s.sigh, 0.2, 0.48) - pulseAt(s.sigh, 0.48, 0.78));
  const poke = s.rm || !s.tailPoked ? 0 : 0.14 * mob * Math.cos(s.now / 65);
  let flickL = 0;
  let flickR = 0;
  let flick = 0;
  if (!s.rm && (s.act === 'ear' || s.act === 'earL' || s.act === 'earR')) {
    flick =
      Math.sin((2 * Math.PI * s.actElapsed) / 420) *
      (s.actRem > 0 ? Math.min(1, s.actRem / 120) ** 2 * (3 - 2 * Math.min(1, s.actRem / 120)) : 0) *
      (folded ? 0.14 : 0.28);
    if (s.act !== 'earR') flickL = flick;
    if (s.act !== 'earL') flickR = s.act === 'ear' ? flick / 2 : flick;
  }
  const relax = s.happyBlend * (folded ? 0.1 : 0.22);
  // an ear-cap hat leans upright ears outward
  const lean = s.earCap && !folded ? EAR_CAP_LEAN : 0;
  const shared = s.baseZ + lean + relax + perk + airplane + angry + focus;
  return {
    left: [s.baseX - back, 0, shared + flickL + sigh + poke],
    right: [s.baseX - back, 0, -shared - flickR - 0.4 * sigh - 0.6 * poke],
    // the twitches a worn hat's crown rocks with
    twitch: flick + poke + sigh,
  };
}

export function updateEars(frame, { angryPose }) {
  const wm = frame.windowMotion;
  const angles = earAngles({
    folded: this.activeSkin?.earStyle === 'folded',
    perk: frame.toyActive || (wm.active && !wm.walk),
    db: frame.db,
    shake: this.dragShakeIntensity,
    rm: this.reduceMotion,
    now: frame.now,
    angryPose,
    shock: num(this.sm.keyboardShock),
    warning: frame.angryWarning,
    mouseFocus: this.mouseFocusBlend,
    sigh: num(frame.sighProg),
    tailPoked: frame.tailPoked,
    act: this.sm.act,
    actElapsed: frame.actElapsed,
    actRem: frame.actRem,
    happyBlend: this.happyBlend,
    baseX: this.earBaseRotation.x,
    baseZ: this.earBaseRotation.z,
    earCap: Boolean(this.config?.santaHat) && this.config?.hatStyle === EAR_CAP_HAT,
  });
  for (const ear of this.ears) {
    const r = ear.side < 0 ? angles.left : angles.right;
    ear.group.rotation.set(r[0], r[1], r[2]);
  }
  this.earTwitch = angles.twitch;
}
