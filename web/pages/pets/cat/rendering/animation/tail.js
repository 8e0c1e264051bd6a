// Fifth pass: the state machine's tail acts and the pose blends become the
// tail's dynamic inputs (`tailDyn`, applied to the tail surface by the limb
// pass) and the tail group's resting roll.

import { clamp, pulseAt, sampleTrack } from '../motion-curves.js';
import { follow, num } from './follow.js';
import { createTailDynamics } from '../cat-tail.js';
import { spaceSample } from './space-pose.js';

const TAP_KEYS = [
  [0, 0],
  [0.3, 1],
  [0.48, 1],
  [1, 0],
];
const SLAM_KEYS = [
  [0, 0],
  [0.24, 0],
  [0.38, 1],
  [0.72, 1],
  [1, 0],
];

// Tail act progress 0..1, or null when no act plays.
export function tailActProgress(sm, now, reduced) {
  if (!sm.tailAct || reduced) return null;
  const start = num(sm.tailActStartAt);
  const duration = Math.max(1, num(sm.tailActUntil) - start);
  return clamp((now - start) / duration, 0, 1);
}

// The walking inputs of the tail chain, from the packet and the window
// motion: the stride's sweep phase, the tail turn, sitting and the litter
// sit, the walk time since the packet started and a follower of its speed,
// and the roll's curl, rub and crouch.
export function walkingTail(r, frame, d, walking) {
  const wp = r.windowPose;
  if (!walking || !wp) {
    d.walk = 0;
    r.walkTailSpeed = 0;
    return d;
  }
  const wm = frame.windowMotion;
  d.walk = 1;
  d.reduced = Boolean(r.reduceMotion);
  d.walkPhase = 2 * Math.PI * num(wp.progress);
  d.tailTurn = num(wm.tailTurn);
  d.sitting = clamp(num(wp.sitting), 0, 1);
  d.litterSit = clamp(num(wp.poopSit), 0, 1);
  d.effort = clamp(num(wp.poopEffort), 0, 1);
  const start = num(wp.startedAt, num(wp.start, frame.now));
  d.walkTime = Math.max(0, (frame.now - start) / 1000);
  r.walkTailSpeed = follow(num(r.walkTailSpeed), clamp(num(wp.speed), 0, 1), frame, 4);
  d.walkSpeed = r.walkTailSpeed;
  d.rollCurl = num(wp.rollCurl);
  d.rollRub = num(wp.rollRub);
  d.rollCrouch = num(wp.rollCrouch);
  return d;
}

export function updateTail(frame) {
  const sm = this.sm;
  const now = frame.now;
  const rm = this.reduceMotion;
  const wm = frame.windowMotion;
  const flop = frame.flopActive;

  // 1.
  this.tailDown = follow(this.tailDown, frame.asleep ? 1 : 0, frame, 3);
  // 2.
  const progress = tailActProgress(sm, now, rm);
  const upright = 1 - flop;
  // 3.
  const d = (this.tailDynamics ??= createTailDynamics());
  const walking = wm.walk > 0;
  d.drag = frame.db;
  d.dragLag = this.tailDragLag * this.DESK_DIR;
  d.climb = walking ? 0 : num(wm.tailClimb);
  d.climbSway = walking ? 0 : num(wm.tailSway);
  d.stretch = frame.stretchAmt;
  d.flop = flop;
  d.fluff = this.tailFluffBlend * upright;
  d.sweep = 0;
  d.flick = 0;
  d.poke = 0;
  d.tap = 0;
  d.slam = false;
  d.slamHeavy = 0;
  d.windUp = 0;
  const twitch = walking ? 0 : num(wm.tailTwitch);
  if (twitch > 0.005 && !rm) {
    d.flick = 0.48 * twitch;
    d.flickPhase = 0.022 * now;
  }
  // 4. acts
  if (progress !== null) {
    const env = pulseAt(progress, 0, 1) * upright;
    const act = sm.tailAct;
    if (act === 'sweep') {
      d.sweep = env;
      d.sweepPhase = 8 * progress;
    } else if (act === 'flick') {
      d.flick = env;
      d.flickPhase = progress * (frame.angryPose > 0.1 ? 8 : 24);
    } else if (act === 'poke_fluff') {
      d.poke = env;
      d.pokePhase = 18 * progress;
    } else if (act === 'tap_key' || act === 'slam_key') {
      const slam = act === 'slam_key';
      d.slam = slam;
      d.tap = sampleTrack(progress, slam ? SLAM_KEYS : TAP_KEYS) * upright;
      if (slam) {
        d.slamHeavy = upright;
        d.windUp = pulseAt(progress, 0, 0.38) * upright;
      }
      const tapCode = sm.tailTapKey?.code ?? sm.tailTapKey;
      const key = tapCode ? this.keyMap?.get(tapCode) : null;
      if (key) {
        const board = this.keyboardGroup?.position ?? { x: 0, z: 0 };
        d.tx = (key.x + board.x) * this.DESK_DIR;
        d.ty = this.KEY_TOP + 0.05;
        d.tz = key.z + board.z;
      } else if (slam) {
        d.tx = 1.48;
        d.ty = 0.18;
        d.tz = 0.28;
      } else {
        d.tx = 0.85;
        d.ty = 0.18;
        d.tz = this.KB.z0 + 0.4;
      }
    }
  }
  // the space bar pressed with the tail
  const space = spaceSample(this, frame);
  frame.space = space;
  if (space && space.mode === 'tail') {
    const board = this.keyboardGroup?.position ?? { x: 0, z: 0 };
    d.tap = Math.max(d.tap, space.t * upright);
    d.tx = (space.key.x + board.x) * this.DESK_DIR;
    d.ty = this.KEY_TOP + 0.05;
    d.tz = space.key.z + board.z;
  }
  if (sm.tailPokeUntil > now && !rm && progress === null) {
    d.poke = Math.max(d.poke, 0.6 * Math.min(1, (sm.tailPokeUntil - now) / 300));
    d.pokePhase = now / 60;
  }
  // 5. lying-down tail
  const rubbed = frame.bellyRub;
  const cycle = (((now / (rubbed ? 1100 : 1650)) % 1) + 1) % 1;
  d.wagZ = rm ? 0 : 0.13 * frame.bellyStage * Math.cos(now / 470);
  d.tapLift = rm ? 0 : 0.48 * frame.bellyStage * pulseAt(cycle, 0.04, 0.44);
  d.slamWind = rm ? 0 : frame.bellyStage * pulseAt(cycle, 0, 0.25);
  d.squash = flop > 0.2 ? 0.22 * (1 - Math.min(1, Math.abs(d.tapLift) / 0.1)) : 0;
  // sleeping on the floor, the floor demos, social tail poses
  d.sleepFloor = frame.sleepFloor;
  d.floor = num(frame.sleepPose?.floor);
  d.sleepBack = this.sm.sleepPose === 'back';
  d.sleepPose = frame.sleepPose ?? null;
  d.demo = this.tailDemo && !rm ? this.tailDemo : null;
  const so = frame.social;
  d.hug = so.id === 'tailHug' ? so.weight : 0;
  if (so.id !== 'tailHug' && so.tail > 0 && !rm) {
    d.sweep = Math.max(d.sweep, so.tail * so.weight);
    d.sweepPhase = 4 * Math.PI * so.clock;
  }
  walkingTail(this, frame, d, walking);
  d.any =
    d.walk > 0 ||
    d.drag > 0.001 ||
    d.climb > 0.001 ||
    d.stretch > 0.001 ||
    d.flop > 0.001 ||
    d.fluff > 0.001 ||
    d.sweep > 0 ||
    d.flick > 0 ||
    d.poke > 0 ||
    d.tap > 0 ||
    d.windUp > 0 ||
    d.sleepFloor > 0.001 ||
    d.hug > 0.001 ||
    d.demo !== null;
  frame.tailDyn = d;

  // 6. resting roll
  let roll = 0;
  if (!rm) {
    const resting = frame.toyActive ? Math.cos(now / 440) * 0.08 : Math.cos(now / 980) * 0.045;
    const pleased = 0.12 * this.happyBlend * Math.sin(now / 300);
    const warning = sm.tailAct ? 0 : 0.25 * frame.angryPose * pulseAt((frame.angryElapsed % 2400) / 2400, 0.15, 0.45);
    const wiggle = frame.typing ? 0.025 * Math.sin(now / 190) : 0;
    roll =
      this.DESK_DIR *
      upright *
      (1 - frame.db) *
      (1 - this.tailDown) *
      (resting * (1 - frame.angryPose) + pleased + warning + wiggle);
    if (d.slam && this.tailShapes?.slamSwayDamp) roll *= 1 - Math.min(1, this.tailShapes.slamSwayDamp(d.windUp, d.tap));
  }
  if (walking) {
    // The tail group turns a quarter about y with its root on the walking
    // body's rump (lower and further forward while sitting to eat).
    const g = this.tailGroup;
    const sit = clamp(num(this.windowPose?.sitting), 0, 1);
    g.rotation.set(0, Math.PI / 2, roll);
    g.position.set(0, 0, 0);
    g.updateMatrix();
    const root = this.tailRaised?.[0] ?? [0, 0, 0];
    const v = (this.tailRootScratch ??= new this.THREE.Vector3());
    v.set(root[0], root[1], root[2]).applyMatrix4(g.matrix);
    g.position.set(-v.x, 1.06 - 0.5 * sit - v.y, -0.84 + 0.18 * sit - v.z);
  } else {
    this.tailGroup.position.set(0, 0, 0);
    this.tailGroup.rotation.set(0, 0, roll);
  }
}
