// First pass of the frame: the behaviour flags and timers become smoothed
// blends that every later pass reads (emotion, dragging, lying on the back,
// stretching, toy play, sleep pose, desk visibility).

import { clamp, smooth } from '../motion-curves.js';
import { follow, followAsym, num } from './follow.js';
import { windowMotion } from '../../behavior/window-motion.js';
import { wakeMotion } from '../../behavior/wake-motion.js';
import { socialMotion, companionMotion } from '../../behavior/social-motion.js';
import { angryWarning } from '../../behavior/angry-motion.js';
import { companionAction } from '../../behavior/companion-actions.js';
import { SleepPose } from '../../behavior/sleep-pose.js';

const SOCIAL = new Set(['yawn', 'washFace', 'knead', 'scratchEar', 'lookAway']);
const INACTIVE_MOTION = Object.freeze(windowMotion(null));
const NO_WAKE = Object.freeze(wakeMotion(-1));
const NEUTRAL = Object.freeze({
  id: null,
  weight: 0,
  value: 0,
  p: 0,
  yawn: 0,
  wash: 0,
  squash: 0,
  shift: 0,
  lift: 0,
  roll: 0,
  headPitch: 0,
  offset: [0, 0, 0],
  lids: 0,
  tongue: 0,
  tail: 0,
  prop: null,
  swat: 0,
  clock: 0,
});

function lickSide(act, toy) {
  if (toy) return null;
  if (act === 'lickL') return 'L';
  if (act === 'lickR' || act === 'lick') return 'R';
  return null;
}

// The social sample of an act: the weights of Part "social motion" plus the
// body values the body, head, eye and limb passes read.
export function socialSample(id, elapsed, duration, reduced, sustained) {
  if (!id || !(SOCIAL.has(id) || companionAction(id))) return NEUTRAL;
  const s = socialMotion(id, elapsed, duration, reduced, sustained);
  const out = { ...NEUTRAL, id, weight: s.weight, value: s.value, p: s.p, clock: s.clock };
  if (id === 'yawn') out.yawn = s.value;
  if (id === 'washFace') out.wash = s.value;
  if (companionAction(id)) {
    const c = companionMotion(id, s.p, reduced, s.clock, sustained);
    Object.assign(out, {
      headPitch: c.weight > 0 ? c.headPitch / c.weight : 0,
      offset: c.weight > 0 ? c.offset.map((v) => v / c.weight) : [0, 0, 0],
      squash: c.weight > 0 ? c.squash / c.weight : 0,
      lids: c.lids,
      tongue: c.tongue,
      tail: c.weight > 0 ? c.tail / c.weight : 0,
      prop: c.prop,
      swat: c.swat ?? 0,
    });
    out.shift = out.offset[0];
    out.lift = out.offset[1];
  }
  return out;
}

export function preparePose(frame) {
  const sm = this.sm;
  const f = frame.flags ?? {};
  const now = frame.now;
  const rm = this.reduceMotion;
  const dt = frame.dt;

  // 1. window motion
  frame.windowMotion = this.windowPose ? windowMotion(this.windowPose, rm, now) : INACTIVE_MOTION;

  // 2. toys
  let toy = this.activeToy;
  if (toy) {
    const interrupted = (f.typing && num(sm.lastKey, -Infinity) > this.toyRequestedAt) || sm.mouseDown;
    if (sm.dragging || f.asleep || interrupted) {
      this.stopToy();
      toy = null;
    }
  }
  frame.toyClearance = null;
  if (toy) {
    frame.toyClearance = toy.clearance?.(now - num(this.toyClearanceAt, now)) ?? null;
    if (!frame.toyClearance || frame.toyClearance.ready !== false) {
      const result = toy.update?.(now, frame);
      if (result && result.done) {
        this.stopToy();
        toy = null;
      }
    }
  }
  const toyBody = toy?.bodyPose?.(now) ?? null;
  this.toyCrouch = follow(this.toyCrouch, toy ? num(toyBody?.crouch) : 0, frame, 12);
  this.toyShift = follow(this.toyShift, toy ? num(toyBody?.shift) : 0, frame, 12);
  frame.toyActive = Boolean(toy);
  frame.toyBody = toyBody;

  // 3. acts
  const act = sm.act;
  frame.lickingSide = lickSide(act, toy);
  frame.licking = frame.lickingSide !== null;
  const bellyUp = act === 'belly_up' && !toy;
  const stretching = act === 'stretch' && !toy;
  frame.isBellyUp = bellyUp;

  // 4. wake and the sleep pose
  const wakeElapsed = Number.isFinite(sm.wokeAt) && sm.wokeAt > 0 ? now - sm.wokeAt : null;
  const noWake = f.asleep || sm.dragging || toy || act || f.angry || wakeElapsed === null;
  frame.wake = noWake ? NO_WAKE : wakeMotion(wakeElapsed, rm);
  this.sleepPoseSolver ??= new SleepPose();
  const solver = this.sleepPoseSolver;
  solver.update(Boolean(f.asleep), sm.sleepPose, dt, rm, wakeElapsed);
  frame.sleepPose = solver;
  frame.sleepFloor = solver.weight;
  frame.sleepSide = solver.sideWeight;
  frame.sleepLayout = solver.layout;
  if (Math.abs(solver.sideWeight - this.sideView) > 0.001) {
    this.sideView = solver.sideWeight;
    this.updateCamera?.(this.sideView);
  }

  // 5. blends
  const angry = Boolean(f.angry);
  if (angry && this.angryStartAt === undefined) this.angryStartAt = now;
  if (!angry && this.angryBlend < 0.01) this.angryStartAt = undefined;
  frame.angryElapsed = this.angryStartAt === undefined ? 0 : now - this.angryStartAt;
  this.angryBlend = followAsym(this.angryBlend, angry ? 1 : 0, frame, 6, 3.5);
  this.mouseFocusBlend = followAsym(this.mouseFocusBlend, f.mouseFocus ? 1 : 0, frame, 10, 5);
  const fluff = angry || sm.tailAct === 'slam_key' || sm.tailAct === 'poke_fluff';
  this.tailFluffBlend = followAsym(this.tailFluffBlend, fluff ? 1 : 0, frame, 16, 5.5);
  const dragging = Boolean(sm.dragging);
  this.dragBlend = followAsym(this.dragBlend, dragging ? 1 : 0, frame, 14, 11);

  // 6. drag dynamics
  if (!dragging) {
    const v = Math.exp(-12 * dt);
    const o = Math.exp(-14 * dt);
    this.dragVx *= v;
    this.dragVy *= v;
    this.dragOffsetX *= o;
    this.dragOffsetY *= o;
  }
  const swingGoal = dragging ? clamp(-0.22 * this.dragVx, -0.52, 0.52) : 0;
  const swingAcc = (swingGoal - this.dragSwing) * 145 - this.dragSwingVel * 11.2;
  this.dragSwingVel += swingAcc * dt;
  this.dragSwing = clamp(this.dragSwing + this.dragSwingVel * dt, -0.68, 0.68);
  this.dragStretch = follow(this.dragStretch, dragging ? clamp(0.09 * this.dragVy, -0.14, 0.26) : 0, frame, 12);
  const bounceAcc = -205 * this.dragBounce - 13 * this.dragBounceVel;
  this.dragBounceVel += bounceAcc * dt;
  this.dragBounce = clamp(this.dragBounce + this.dragBounceVel * dt, -0.34, 0.34);
  const shake = dragging
    ? Math.max(smooth(1.5, 3.6, Math.abs(this.dragVx)), smooth(0.28, 0.5, Math.abs(this.dragSwing)))
    : 0;
  this.dragShakeIntensity = followAsym(this.dragShakeIntensity, shake, frame, 12, 6);
  this.tailDragLag = follow(this.tailDragLag, 1.2 * this.dragSwing, frame, 7.5);
  const db = smooth(0, 1, this.dragBlend);
  frame.db = db;

  // 7. act timing
  const actStart = num(sm.actStartAt);
  const actEnd = num(sm.actUntil);
  frame.actElapsed = act ? now - actStart : 0;
  frame.actRem = act ? actEnd - now : 0;

  // 8. social pose
  let social = NEUTRAL;
  const wp = this.windowPose;
  if (wp) {
    const elapsed = Math.min(now - num(wp.startedAt, now), 5000);
    if (wp.phase === 'wash') social = socialSample('washFace', elapsed, 5000, rm, false);
    else if (wp.phase === 'doze') social = socialSample('doze', elapsed, 5000, rm, false);
  } else if (act && !toy && !f.asleep && !dragging) {
    social = socialSample(act, frame.actElapsed, actEnd - actStart, rm, Boolean(sm.actSustained));
  }
  frame.social = social;

  // 9. belly-up and stretch
  const actDuration = Math.max(1, actEnd - actStart);
  const t = Math.min(1, actDuration / 2200);
  const bellyTarget = bellyUp
    ? smooth(180 * t, 880 * t, frame.actElapsed) * (f.bellyRub ? 1 : smooth(0, 680 * t, frame.actRem))
    : 0;
  const speed = 1 / Math.max(0.4, t);
  this.bellyBlend = followAsym(this.bellyBlend, bellyTarget, frame, speed * 8.5, speed * 10.5);
  if (this.bellyBlend < 0.001) this.bellyBlend = 0;
  this.stretchBlend = stretching
    ? follow(this.stretchBlend, social.weight, frame, 5.8)
    : follow(this.stretchBlend, 0, frame, 12);
  this.bellyRubBlend = follow(this.bellyRubBlend, f.bellyRub ? 1 : 0, frame, 10);

  // 10. derived
  const bellyStage = smooth(0, 1, this.bellyBlend);
  frame.bellyStage = bellyStage;
  frame.flopActive = bellyStage;
  frame.stretchAmt = Math.max(smooth(0, 1, this.stretchBlend), 0.65 * frame.wake.stretch);
  frame.bigPoseAmt = Math.max(bellyStage, db, frame.sleepFloor);

  // 11. anger pose
  const calm = toy || f.happy || frame.licking;
  frame.angryPose = calm ? 0 : this.angryBlend * (1 - frame.bigPoseAmt);
  frame.angryWarning = angryWarning(frame.angryElapsed, rm) * frame.angryPose;

  // 12. desk visibility
  const dragHide = smooth(0, 0.68, this.dragBlend);
  frame.bellyDeskHide = Math.max(
    smooth(0, 0.42, bellyStage),
    smooth(0, 0.48, solver.layout),
    social.id === 'stretch' ? social.weight : 0,
    wp ? 1 : 0,
  );
  frame.deskVis = clamp(1 - Math.max(dragHide, frame.bellyDeskHide), 0, 1);
  frame.deskScale = Math.max(0.001, frame.deskVis);

  // 13. stage rectangle
  frame.stageRect = sm.pointerClient ? (this.host.getBoundingClientRect?.() ?? null) : null;

  Object.assign(frame, {
    asleep: Boolean(f.asleep),
    happy: Boolean(f.happy),
    bellyRub: Boolean(f.bellyRub),
    typing: Boolean(f.typing),
    hover: Boolean(f.hover),
    looking: Boolean(f.looking),
    mouseOn: Boolean(f.mouseOn),
    mousing: Boolean(f.mousing),
    follow: Boolean(f.follow),
    angry,
    tailPoked: Boolean(f.tailPoked),
    enterNod: Boolean(f.enterNod),
    postBurstSigh: Boolean(f.postBurstSigh),
    deskDir: this.DESK_DIR,
    mousePaw: this.DESK_DIR < 0 ? 'R' : 'L',
    skin: this.activeSkin,
  });
}
