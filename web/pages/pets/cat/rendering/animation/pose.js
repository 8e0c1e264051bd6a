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

  // window motion
  frame.windowMotion = this.windowPose ? windowMotion(this.windowPose, rm, now) : INACTIVE_MOTION;

  const toy = playToy(this, frame, f);

  // acts
  const act = sm.act;
  frame.lickingSide = lickSide(act, toy);
  frame.licking = frame.lickingSide !== null;
  frame.isBellyUp = act === 'belly_up' && !toy;

  settleSleepPose(this, frame, f, toy);
  const angry = Boolean(f.angry);
  const dragging = Boolean(sm.dragging);
  blendMoods(this, frame, f, angry, dragging);
  swingDrag(this, frame, dragging);

  // act timing
  const actStart = num(sm.actStartAt);
  const actEnd = num(sm.actUntil);
  frame.actElapsed = act ? now - actStart : 0;
  frame.actRem = act ? actEnd - now : 0;

  frame.social = socialPose(this, frame, f, toy, dragging, actStart, actEnd);
  blendFloorPoses(this, frame, f, toy, actStart, actEnd);

  // anger pose
  const calm = toy || f.happy || frame.licking;
  frame.angryPose = calm ? 0 : this.angryBlend * (1 - frame.bigPoseAmt);
  frame.angryWarning = angryWarning(frame.angryElapsed, rm) * frame.angryPose;

  hideDesk(this, frame);

  // stage rectangle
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

// Runs the active toy for the frame and answers the toy still playing (or
// null): typing after the request, a press, a drag or sleep stop it, and so
// does the toy itself when it is done.
function playToy(r, frame, f) {
  const sm = r.sm;
  const now = frame.now;
  let toy = r.activeToy;
  if (toy) {
    const interrupted = (f.typing && num(sm.lastKey, -Infinity) > r.toyRequestedAt) || sm.mouseDown;
    if (sm.dragging || f.asleep || interrupted) {
      r.stopToy();
      toy = null;
    }
  }
  frame.toyClearance = null;
  if (toy) {
    frame.toyClearance = toy.clearance?.(now - num(r.toyClearanceAt, now)) ?? null;
    if (!frame.toyClearance || frame.toyClearance.ready !== false) {
      const result = toy.update?.(now, frame);
      if (result && result.done) {
        r.stopToy();
        toy = null;
      }
    }
  }
  const toyBody = toy?.bodyPose?.(now) ?? null;
  r.toyCrouch = follow(r.toyCrouch, toy ? num(toyBody?.crouch) : 0, frame, 12);
  r.toyShift = follow(r.toyShift, toy ? num(toyBody?.shift) : 0, frame, 12);
  frame.toyActive = Boolean(toy);
  frame.toyBody = toyBody;
  return toy;
}

// The wake motion and the sleep pose; the camera turns with a cat asleep on
// its side.
function settleSleepPose(r, frame, f, toy) {
  const sm = r.sm;
  const now = frame.now;
  const rm = r.reduceMotion;
  const act = sm.act;
  const wakeElapsed = Number.isFinite(sm.wokeAt) && sm.wokeAt > 0 ? now - sm.wokeAt : null;
  const noWake = f.asleep || sm.dragging || toy || act || f.angry || wakeElapsed === null;
  frame.wake = noWake ? NO_WAKE : wakeMotion(wakeElapsed, rm);
  r.sleepPoseSolver ??= new SleepPose();
  const solver = r.sleepPoseSolver;
  solver.update(Boolean(f.asleep), sm.sleepPose, frame.dt, rm, wakeElapsed);
  frame.sleepPose = solver;
  frame.sleepFloor = solver.weight;
  frame.sleepSide = solver.sideWeight;
  frame.sleepLayout = solver.layout;
  if (Math.abs(solver.sideWeight - r.sideView) > 0.001) {
    r.sideView = solver.sideWeight;
    r.updateCamera?.(r.sideView);
  }
}

// The anger, mouse focus, tail fluff and drag blends.
function blendMoods(r, frame, f, angry, dragging) {
  const sm = r.sm;
  const now = frame.now;
  if (angry && r.angryStartAt === undefined) r.angryStartAt = now;
  if (!angry && r.angryBlend < 0.01) r.angryStartAt = undefined;
  frame.angryElapsed = r.angryStartAt === undefined ? 0 : now - r.angryStartAt;
  r.angryBlend = followAsym(r.angryBlend, angry ? 1 : 0, frame, 6, 3.5);
  r.mouseFocusBlend = followAsym(r.mouseFocusBlend, f.mouseFocus ? 1 : 0, frame, 10, 5);
  const fluff = angry || sm.tailAct === 'slam_key' || sm.tailAct === 'poke_fluff';
  r.tailFluffBlend = followAsym(r.tailFluffBlend, fluff ? 1 : 0, frame, 16, 5.5);
  r.dragBlend = followAsym(r.dragBlend, dragging ? 1 : 0, frame, 14, 11);
}

// The drag dynamics: the velocities and offsets settle after a drop, the
// swing and bounce springs, the stretch, the shake and the tail's lag.
function swingDrag(r, frame, dragging) {
  const dt = frame.dt;
  if (!dragging) {
    const v = Math.exp(-12 * dt);
    const o = Math.exp(-14 * dt);
    r.dragVx *= v;
    r.dragVy *= v;
    r.dragOffsetX *= o;
    r.dragOffsetY *= o;
  }
  const swingGoal = dragging ? clamp(-0.22 * r.dragVx, -0.52, 0.52) : 0;
  const swingAcc = (swingGoal - r.dragSwing) * 145 - r.dragSwingVel * 11.2;
  r.dragSwingVel += swingAcc * dt;
  r.dragSwing = clamp(r.dragSwing + r.dragSwingVel * dt, -0.68, 0.68);
  r.dragStretch = follow(r.dragStretch, dragging ? clamp(0.09 * r.dragVy, -0.14, 0.26) : 0, frame, 12);
  const bounceAcc = -205 * r.dragBounce - 13 * r.dragBounceVel;
  r.dragBounceVel += bounceAcc * dt;
  r.dragBounce = clamp(r.dragBounce + r.dragBounceVel * dt, -0.34, 0.34);
  const shake = dragging ? Math.max(smooth(1.5, 3.6, Math.abs(r.dragVx)), smooth(0.28, 0.5, Math.abs(r.dragSwing))) : 0;
  r.dragShakeIntensity = followAsym(r.dragShakeIntensity, shake, frame, 12, 6);
  r.tailDragLag = follow(r.tailDragLag, 1.2 * r.dragSwing, frame, 7.5);
  frame.db = smooth(0, 1, r.dragBlend);
}

// Washing and dozing on a window play a 5 s act for as long as the cat stays
// in that pose. The doze closes its eyes and lowers its head over the act's
// first half and holds that middle until the pose ends; the wash licks, lifts
// its paw and wipes, and keeps wiping (the act's wiping stretch again and
// again, paw raised) instead of sinking back into a plain sitting cat.
const WINDOW_ACT_MS = 5000;
const WIPES_FROM = 0.36;
const WIPES_TO = 0.82;
function washElapsed(elapsed) {
  const p = Math.max(0, elapsed) / WINDOW_ACT_MS;
  if (p < WIPES_TO) return elapsed;
  return WINDOW_ACT_MS * (WIPES_FROM + ((p - WIPES_FROM) % (WIPES_TO - WIPES_FROM)));
}

// The social sample of the frame: washing or dozing on a window, else the
// current act's.
function socialPose(r, frame, f, toy, dragging, actStart, actEnd) {
  const sm = r.sm;
  const now = frame.now;
  const rm = r.reduceMotion;
  const act = sm.act;
  const wp = r.windowPose;
  if (wp) {
    const elapsed = now - num(wp.startedAt, now);
    if (wp.phase === 'wash') return socialSample('washFace', washElapsed(elapsed), WINDOW_ACT_MS, rm, false);
    if (wp.phase === 'doze')
      return socialSample('doze', Math.min(elapsed, WINDOW_ACT_MS / 2), WINDOW_ACT_MS, rm, false);
  } else if (act && !toy && !f.asleep && !dragging) {
    return socialSample(act, frame.actElapsed, actEnd - actStart, rm, Boolean(sm.actSustained));
  }
  return NEUTRAL;
}

// Lying on the back and stretching: their blends and the amounts the later
// passes read.
function blendFloorPoses(r, frame, f, toy, actStart, actEnd) {
  const stretching = r.sm.act === 'stretch' && !toy;
  const actDuration = Math.max(1, actEnd - actStart);
  const t = Math.min(1, actDuration / 2200);
  const bellyTarget = frame.isBellyUp
    ? smooth(180 * t, 880 * t, frame.actElapsed) * (f.bellyRub ? 1 : smooth(0, 680 * t, frame.actRem))
    : 0;
  const speed = 1 / Math.max(0.4, t);
  r.bellyBlend = followAsym(r.bellyBlend, bellyTarget, frame, speed * 8.5, speed * 10.5);
  if (r.bellyBlend < 0.001) r.bellyBlend = 0;
  r.stretchBlend = stretching
    ? follow(r.stretchBlend, frame.social.weight, frame, 5.8)
    : follow(r.stretchBlend, 0, frame, 12);
  r.bellyRubBlend = follow(r.bellyRubBlend, f.bellyRub ? 1 : 0, frame, 10);

  // derived
  const bellyStage = smooth(0, 1, r.bellyBlend);
  frame.bellyStage = bellyStage;
  frame.flopActive = bellyStage;
  frame.stretchAmt = Math.max(smooth(0, 1, r.stretchBlend), 0.65 * frame.wake.stretch);
  frame.bigPoseAmt = Math.max(bellyStage, frame.db, frame.sleepFloor);
}

// The desk fades while the cat is dragged, lies on its back or side,
// stretches, or is away on a window.
function hideDesk(r, frame) {
  const social = frame.social;
  const dragHide = smooth(0, 0.68, r.dragBlend);
  frame.bellyDeskHide = Math.max(
    smooth(0, 0.42, frame.bellyStage),
    smooth(0, 0.48, r.sleepPoseSolver.layout),
    social.id === 'stretch' ? social.weight : 0,
    r.windowPose ? 1 : 0,
  );
  frame.deskVis = clamp(1 - Math.max(dragHide, frame.bellyDeskHide), 0, 1);
  frame.deskScale = Math.max(0.001, frame.deskVis);
}
