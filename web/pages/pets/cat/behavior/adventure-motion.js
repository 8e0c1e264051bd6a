// Time curves of the desktop adventures: route, speed, stride distance and
// the per-adventure amounts (roll, pounce, bird chase, the poop sequence).

import { clamp, mix, smooth } from '../core/math.js';
import { WALK_STRIDE } from './walk-gait.js';
import { createRandomRun, desktopTravelYaw } from './random-run.js';
import { sampleRollPose } from './roll-pose.js';

const SECONDS = Object.freeze({
  desktopWander: 18,
  desktopRun: 12,
  desktopRoll: 9,
  desktopBird: 15,
  desktopApproach: 8,
  desktopPoop: 16,
  desktopFollow: 12,
  desktopFeed: 12,
});

const ease = (t) => smooth(0, 1, t);
const window01 = (t, a, b) => (t > a && t < b ? Math.sin((Math.PI * (t - a)) / (b - a)) : 0);

// Keys [position, value] in increasing position, smoothstep between keys.
export function sampleTrack(p, keys) {
  if (p <= keys[0][0]) return keys[0][1];
  for (let i = 1; i < keys.length; i += 1) {
    if (p <= keys[i][0]) {
      const [p0, v0] = keys[i - 1];
      const [p1, v1] = keys[i];
      return mix(v0, v1, smooth(p0, p1, p));
    }
  }
  return keys[keys.length - 1][1];
}

const ROLL_KEYS = [
  [0, 0],
  [0.1, 0.06],
  [0.25, 1.42],
  [0.32, 1.7],
  [0.46, 3.65],
  [0.61, 2.02],
  [0.73, 3.46],
  [0.83, 1.48],
  [0.91, 0.32],
  [0.97, 0],
];
const ROLL_CURL = [
  [0, 0],
  [0.12, 0.35],
  [0.25, 0.8],
  [0.46, 1],
  [0.73, 0.9],
  [0.88, 0.4],
  [0.97, 0],
];
const ROLL_CROUCH = [
  [0, 0],
  [0.06, 0.4],
  [0.14, 0.85],
  [0.22, 0.5],
  [0.88, 0.5],
  [0.95, 0.2],
  [1, 0],
];
const APPROACH_EXTRA = [
  [0, 0],
  [0.48, 0],
  [0.58, 2.8],
  [0.615, 3.6],
  [0.64, 3.45],
  [0.73, 0.8],
  [0.83, 0.6],
];
const POOP_PUSHES = [2.2, 3.2, 4.2, 5.2];
const BURY_START = 11;
const BURY_STROKES = 8;
const BURY_STROKE_S = 0.42;

const runCache = new Map();
function randomRunFor(seed) {
  if (!runCache.has(seed)) {
    if (runCache.size > 8) runCache.clear();
    runCache.set(seed, createRandomRun(seed));
  }
  return runCache.get(seed);
}

// One front paw burying the pile: {active, weight, reach, lift}.
export function sampleBuryPaw(elapsedMs, pawIndex) {
  const e = elapsedMs / 1000 - BURY_START;
  if (!(e >= 0) || e >= BURY_STROKES * BURY_STROKE_S) return { active: false, weight: 0, reach: 0, lift: 0 };
  const stroke = Math.floor(e / BURY_STROKE_S);
  if (stroke % 2 !== (pawIndex ? 1 : 0)) return { active: false, weight: 0, reach: 0, lift: 0 };
  const p = (e - stroke * BURY_STROKE_S) / BURY_STROKE_S;
  const weight = ease(p / 0.12) * ease((1 - p) / 0.12);
  const reach = p < 0.5 ? mix(0, 0.65, ease(p / 0.5)) : mix(0.65, -0.2, ease((p - 0.5) / 0.5));
  const lift = p < 0.5 ? 0.18 * Math.sin((Math.PI * p) / 0.5) : 0.1 * Math.sin((Math.PI * (p - 0.5)) / 0.5);
  return { active: true, weight, reach: reach * weight, lift: lift * weight };
}

function poopFields(elapsed, reduced) {
  const e = elapsed / 1000;
  const sit = ease(e / 1.8) * (1 - smooth(5.8, 6.8, e));
  let effort = 0;
  for (const p of POOP_PUSHES) effort = Math.max(effort, smooth(p - 0.55, p, e) * (1 - smooth(p, p + 0.4, e)));
  const shifts = clamp((e - 6.2) / 2.2, 0, 1);
  const stepped = Math.min(4, Math.floor(shifts * 4) + ease((shifts * 4) % 1)) / 4;
  const turn = 0.65 * ease(shifts) + 0.35 * (shifts >= 1 ? 1 : stepped);
  let sniff = 0;
  for (const s of [9.1, 9.9]) sniff = Math.max(sniff, window01(e, s, s + 0.55));
  return {
    poopSit: sit,
    poopEffort: effort,
    poopBreath: reduced ? 0 : Math.sin(elapsed / 620) * sit,
    poopSway: reduced ? 0 : Math.sin(elapsed / 1050) * sit,
    poopTurn: turn,
    poopApproach: smooth(7.8, 8.8, e),
    poopInspect: smooth(8.5, 9, e) * (1 - smooth(10.6, 11, e)),
    poopSniff: reduced ? 0 : sniff,
    poopBury: smooth(10.8, 11.2, e) * (1 - smooth(14.36, 14.76, e)),
    poopAmount: smooth(2.2, 3.4, e),
    poopOpacity: 1 - smooth(14.76, 15.56, e),
  };
}

export function sampleDesktopAdventure(id, elapsedMs, reduced = false, routeSeed = null) {
  const d = (SECONDS[id] ?? 10) * 1000;
  const elapsed = Math.max(0, Number.isFinite(elapsedMs) ? elapsedMs : 0);
  const t = clamp(elapsed / d, 0, 1);
  const travel = ease(t);
  const moving = ease(t / 0.07) * ease((1 - t) / 0.08);
  const out = {
    phase: 'walk',
    desktop: true,
    adventure: id,
    done: t >= 1,
    elapsed,
    progress: 0,
    speed: 0,
    yaw: 0,
    routeSeed,
    travelX: 0,
    travelY: 0,
    size: 1,
    settle: ease(t / 0.06) * ease((1 - t) / 0.06),
    depth: 0,
    pounce: 0,
    pounceCrouch: 0,
    pouncePitch: 0,
    impact: 0,
    dizzy: 0,
    dizzyPhase: 0,
    rollPose: null,
    rollCurl: 0,
    rollCrouch: 0,
    rollRub: 0,
    roll: 0,
    leap: 0,
    bird: 0,
    birdFlap: 0,
    poopSit: 0,
    poopEffort: 0,
    poopBreath: 0,
    poopSway: 0,
    poopBury: 0,
    poopTurn: 0,
    poopApproach: 0,
    poopInspect: 0,
    poopSniff: 0,
    poopAmount: 0,
    poopOpacity: 0,
  };
  const seconds = elapsed / 1000;
  if (id === 'desktopRun' && Number.isFinite(routeSeed)) {
    const run = randomRunFor(routeSeed)(elapsed);
    return { ...out, ...run, done: t >= 1, settle: out.settle, elapsed };
  }
  if (id === 'desktopWander' || id === 'desktopBird' || id === 'desktopRun') {
    const A = id === 'desktopBird' ? 0.3 : 0.22;
    out.travelX = 0.82 * Math.sin(2 * Math.PI * travel);
    out.travelY = A * Math.sin(4 * Math.PI * travel);
    const dx = 0.82 * 2 * Math.PI * Math.cos(2 * Math.PI * travel);
    const dy = A * 4 * Math.PI * Math.cos(4 * Math.PI * travel);
    out.yaw = desktopTravelYaw(dx, dy);
    out.speed = id === 'desktopWander' ? 0.55 * moving : moving;
    out.progress = (id === 'desktopWander' ? 1.05 : 2.3) * seconds;
  }
  if (id === 'desktopBird') {
    out.bird = out.settle;
    out.birdFlap = reduced ? 0 : Math.sin(elapsed / 75);
    out.leap = reduced ? 0 : 0.65 * window01(t, 0.55, 0.73) ** 2;
  } else if (id === 'desktopRoll') {
    out.yaw = 1.05;
    out.roll = sampleTrack(t, ROLL_KEYS);
    out.rollCurl = sampleTrack(t, ROLL_CURL);
    out.rollCrouch = sampleTrack(t, ROLL_CROUCH);
    out.rollRub = reduced ? 0 : Math.sin((t - 0.26) * 8 * Math.PI) * smooth(0.2, 0.26, t) * (1 - smooth(0.82, 0.88, t));
    out.rollPose = sampleRollPose(t);
  } else if (id === 'desktopApproach') {
    out.speed = ease(t / 0.05) * ease((0.4 - t) / 0.06);
    out.progress = (6.2 * ease(t / 0.4)) / WALK_STRIDE;
    const extra = reduced ? 0.6 * ease((t - 0.4) / 0.5) : sampleTrack(t, APPROACH_EXTRA);
    out.depth = -6.8 + 6.2 * ease(t / 0.4) + extra;
    if (!reduced) {
      out.pounceCrouch = smooth(0.4, 0.47, t) * (1 - smooth(0.47, 0.52, t));
      out.pounce = window01(t, 0.47, 0.73);
      out.pouncePitch = -0.3 * window01(t, 0.47, 0.62);
      out.impact = Math.max(0, 1 - Math.abs(t - 0.618) / 0.03);
      out.dizzy = smooth(0.66, 0.7, t) * (1 - smooth(0.95, 0.99, t));
      out.dizzyPhase = (t - 0.65) * 18 * Math.PI;
    }
  } else if (id === 'desktopPoop') {
    Object.assign(out, poopFields(elapsed, reduced));
    out.yaw = -0.55;
    out.speed = 0.35 * (smooth(7.8, 8.0, seconds) * (1 - smooth(8.6, 8.8, seconds)));
    out.progress = 2 * clamp((elapsed - 6200) / 2200, 0, 1);
  } else if (id !== 'desktopWander' && id !== 'desktopBird' && id !== 'desktopRun') {
    out.speed = moving;
    out.progress = 1.05 * seconds;
  }
  return out;
}
