// Seventh pass: lids and gaze follow their targets, the eye state and the
// situational modifiers settle one expression, and both eyes are drawn as
// face decals re-projected onto the head (a hollow ring, or an iris).

import { clamp, mix, smooth } from '../motion-curves.js';
import { follow, num } from './follow.js';
import { drawEyes } from './eye-decals.js';

// state -> [closure, direction, eye boost, hole boost, pupil x, pupil y, sparkle, extra]
const STATES = Object.freeze({
  normal: [0, 1, 1, 1, 0.46, 0.52, 1, {}],
  relaxed: [0.45, 1, 1, 1, 0.4, 0.48, 0.85, { blush: 0.22, turn: 0.045 }],
  happy: [0.92, -1, 1, 1, null, null, null, { happyForce: 1 }],
  curious: [0, 1, 1.12, 1, 0.52, 0.58, 1.25, { asymmetry: 0.1, turn: 0.04 }],
  excited: [0, 1, 1.14, 1.25, 0.66, 0.6, 1.7, { blush: 0.6 }],
  alert: [0.08, 1, 1.1, 0.72, 0.3, 0.44, 1.2, { turn: -0.04 }],
  fearful: [0, 1, 1.18, 1.32, 0.2, 0.32, 1.4, { tremble: 1, turn: 0.06 }],
  sleepy: [0.58, 1, 1, 1, null, null, null, {}],
  hunting: [0.12, 1, 1.06, 0.85, null, null, null, { squash: [0.55, 1.18] }],
  angry: [0.16, 1, 1, 0.62, null, null, null, { anger: 1 }],
});
const EXPRESSIVE_STATES = new Set(['normal', 'relaxed', 'curious', 'excited', 'alert', 'fearful']);

export const EYE_STATE_IDS = Object.freeze(Object.keys(STATES));

// The expression parameters of a frame (pure: numbers in, numbers out).
export function eyeExpression(s) {
  const e = {
    c: s.lid,
    dir: s.lidDir,
    anger: s.angryBlend,
    boost: 1,
    holeBoost: 1,
    squash: [1, 1],
    happyForce: 0,
    pupil: [0.46, 0.52],
    sparkle: 1,
    blush: 0,
    turn: 0,
    asymmetry: 0,
    tremble: 0,
    state: 'auto',
    manual: false,
  };
  const action = s.eyeAction;
  const shown =
    action === 'eyes:calm' || action === 'eyes:follow' ? 'normal' : action === 'eyes:blink' ? 'auto' : s.configured;
  e.state = shown;
  const row = STATES[shown];
  if (row) {
    e.manual = true;
    e.anger = 0;
    const [c, dir, boost, hole, px, py, sparkle, extra] = row;
    e.c = c;
    e.dir = dir;
    e.boost = boost;
    e.holeBoost = hole;
    if (px !== null) e.pupil = [px, py];
    if (sparkle !== null) e.sparkle = sparkle;
    if (extra.blush) e.blush = extra.blush;
    if (extra.turn) e.turn = extra.turn;
    if (extra.asymmetry) e.asymmetry = extra.asymmetry;
    if (extra.tremble) e.tremble = extra.tremble;
    if (extra.happyForce) e.happyForce = extra.happyForce;
    if (extra.squash) e.squash = extra.squash;
    if (extra.anger) e.anger = extra.anger;
    if (s.asleep || s.now < s.blinkUntil + 120) e.c = Math.max(e.c, s.lid);
  }
  // drowsy life state
  if (s.drowsy && !s.asleep && !e.manual && !s.meal && e.anger < 0.2 && s.interactionHappy < 0.2) {
    e.c = Math.max(e.c, s.reduced ? 0.46 : 0.42 + 0.14 * (0.5 + 0.5 * Math.sin(s.now / 1400)));
    e.dir = 1;
  }
  if (s.wake.active) e.c = Math.max(e.c, 1 - s.wake.lids);
  // a screen bump: the eyes squeezed at the impact, then dizzy
  if (s.bump) {
    e.c = Math.max(e.c, s.bump.impact, 0.32 * s.bump.dizzy);
    e.dir = 1;
  }
  // social poses
  const so = s.social;
  if (so.weight > 0) {
    const w = so.weight;
    let closure = num(so.lids);
    if (so.id === 'yawn') closure = 0.92 * so.yawn;
    else if (so.id === 'washFace') closure = 0.88;
    else if (so.id === 'knead') {
      closure = 0.76;
      e.dir = -1;
      e.happyForce = Math.max(e.happyForce, w);
    } else if (so.id === 'scratchEar') closure = 0.85;
    else if (so.id === 'lookAway') {
      closure = 0.5;
      e.anger = Math.max(e.anger, 0.65 * w);
    }
    e.c = Math.max(e.c, closure * w);
  }
  // a meal or the litter action: the lids, a held natural blink, the pupils
  const meal = s.meal;
  if (meal) {
    const w = meal.weight;
    const closure = Math.max(meal.closure, s.now < s.blinkUntil ? s.lid : 0);
    e.c = mix(e.c, Math.max(e.c, closure), w);
    e.dir = 1;
    e.anger *= 1 - w;
    e.happyForce *= 1 - w;
    e.boost = mix(e.boost, meal.boost, w);
    e.pupil = [mix(e.pupil[0], meal.pupil[0], w), mix(e.pupil[1], meal.pupil[1], w)];
    e.holeBoost = mix(e.holeBoost, meal.holeBoost, w);
    e.squash = [mix(e.squash[0], meal.squash[0], w), mix(e.squash[1], meal.squash[1], w)];
    e.sparkle = mix(e.sparkle, meal.sparkle, w);
    e.turn = mix(e.turn, meal.turn, w);
  }
  // attention to the viewer during desktop travel: glances with a smile,
  // a curious look, blinks, the bird in focus
  const att = s.attention;
  const aw = att ? clamp(Math.max(num(att.look), num(att.bird), num(att.blink)), 0, 1) : 0;
  e.attention = aw > 0.001;
  if (e.attention) {
    const smile = num(att.smile);
    const curious = num(att.curious);
    const focus = num(att.bird);
    e.c = Math.max(e.c, num(att.blink), 0.45 * smile);
    e.anger *= 1 - aw;
    e.happyForce = Math.max(e.happyForce, smile);
    e.pupil = [mix(e.pupil[0], 0.46 + 0.08 * curious - 0.12 * focus, aw), mix(e.pupil[1], 0.53 + 0.05 * curious, aw)];
    e.boost = mix(e.boost, 1 + 0.07 * curious, aw);
    e.sparkle = mix(e.sparkle, 1 + 0.35 * curious + 0.25 * smile, aw);
    e.blush = Math.max(e.blush, 0.25 * smile);
    e.turn += 0.035 * smile;
  }
  // interaction happy blend
  const hw = s.interactionHappy;
  if (hw > 0) {
    e.c = mix(e.c, Math.max(e.c, 0.92), hw);
    if (hw > 0.35) e.dir = -1;
    e.anger *= 1 - hw;
    e.happyForce = Math.max(e.happyForce, hw);
  }
  e.arc = e.dir < 0;
  e.shut = e.c > 0.65;
  const iconicMood = s.asleep || s.happy || s.licking || s.angry || s.happyBlend > 0.22 || s.angryBlend > 0.22;
  e.expressive =
    !e.shut &&
    (e.attention || Boolean(meal) || (e.manual && EXPRESSIVE_STATES.has(shown)) || (shown === 'auto' && !iconicMood));
  if (e.expressive && shown === 'auto') {
    if (s.bellyRub || s.cozy) {
      e.c = Math.max(e.c, 0.34);
      e.pupil = [0.42, 0.48];
      e.sparkle = 0.85;
      e.blush = 0.18;
      e.turn = 0.04;
    } else if (s.toyActive) {
      e.c = Math.max(e.c, 0.12);
      e.boost = 1.04;
      e.pupil = [0.16, 0.62];
      e.sparkle = 0.6;
    } else if (s.typing || s.mousing || s.looking) {
      e.pupil = [0.32, 0.46];
      e.sparkle = 1.15;
      e.turn = -0.03;
    } else if (s.tailPoked) {
      e.pupil = [0.22, 0.34];
      e.sparkle = 1.3;
      e.tremble = 1;
    }
  }
  return e;
}

// Gaze target, first match, then the overrides.
export function gazeTarget(s) {
  const g = s.gaze;
  let x = 0;
  let y = 0;
  if ((s.asleep || s.happy) && !s.toyActive) {
    x = 0;
    y = 0;
  } else if (s.db > 0.18) {
    x = clamp(-1.8 * s.swing, -0.88, 0.88);
    y = -0.58 + clamp(-0.08 * s.dragVy, -0.22, 0.26);
  } else if (s.toyActive) {
    x = clamp(0.95 * s.toyTurn, -0.75, 0.75);
    y = clamp(0.88 * s.toyNod, 0.22, 0.8);
  } else if (s.tailPoked) {
    x = 0.85 * s.deskDir;
    y = -0.22;
  } else if (s.follow && g.valid) {
    x = clamp(1.15 * g.dirX, -1, 1);
    y = clamp(1.15 * g.dirY, -1, 1);
  } else if (s.mousing && s.tracking) {
    x = -0.8 * s.deskDir;
    y = 0.9;
  } else if (s.looking) {
    x = s.lastSide === 'L' ? -0.5 : 0.5;
    y = 0.9;
  } else if (s.act === 'lookL' || s.act === 'lookR') {
    x = s.act === 'lookL' ? -0.75 : 0.75;
    y = 0;
  } else if (s.licking) {
    x = 0.25;
    y = 0.85;
  } else if (g.valid && s.idleFollow) {
    x = clamp(0.95 * g.dirX, -1, 1);
    y = clamp(0.95 * g.dirY, -1, 1);
  }
  // overrides, the first that applies: the head's follow gaze on the
  // desktop, calm eyes, walking, another window motion, the angry pointer
  const wm = s.windowMotion;
  if (s.followGaze) {
    x = s.followGaze.x;
    y = s.followGaze.y;
  } else if (s.eyeAction === 'eyes:calm') {
    x = 0;
    y = 0;
  } else if (wm?.active && wm.walk) {
    x = clamp(1.7 * num(wm.lookEyes) - 0.8 * num(wm.look), -0.8, 0.8);
    y = num(wm.lookNod);
  } else if (wm?.active) {
    x = clamp(num(wm.lookEyes), -0.8, 0.8);
    y = clamp(num(wm.lookNod), -0.8, 0.8);
  } else if (s.angryPointer) {
    x = g.dirX;
    y = g.dirY;
  }
  // a meal or the litter spot draws the gaze down to the food or the pile
  const meal = s.meal;
  if (meal) {
    x = mix(x, meal.x, meal.weight);
    y = mix(y, meal.y, meal.weight);
  }
  // the situations that take the gaze: the dizzy eyes after a screen bump,
  // the companion bug hunt watching its bug
  const bump = s.bump;
  if (bump && (bump.impact > 0 || bump.dizzy > 0)) {
    x = 0.3 * bump.dizzy * Math.sin(1.7 * bump.phase);
    y = -0.12 + 0.22 * bump.dizzy * Math.cos(1.7 * bump.phase);
  }
  const so = s.social;
  if (so?.id === 'bugHunt' && so.weight > 0) {
    x = mix(x, -0.65, so.weight);
    y = mix(y, -0.65, so.weight);
  }
  return { x, y };
}

// A blink rising over 0.09 s and falling from 0.12 to 0.34 s after `at`.
const mealBlink = (t, at) => smooth(at, at + 0.09, t) * (1 - smooth(at + 0.12, at + 0.34, t));
const MEAL_BLINKS = [1.55, 3.68, 5.12];
// The litter action's blinks: [start ms, length ms], each sin² shaped.
const LITTER_BLINKS = [
  [5950, 300],
  [9600, 220],
  [12140, 180],
  [13820, 210],
];

// The eyes at a meal or at the litter spot during desktop travel, from the
// packet: {kind "meal" | "litter", weight, x, y (the gaze), closure, pupil,
// boost, holeBoost, squash, sparkle, turn}, or null.
export function mealEyes(wp, reduced, lookEyes = 0) {
  if (wp?.adventure === 'desktopFeed') {
    const t = num(wp.eatTime);
    const weight = smooth(0.15, 0.65, t) * (1 - smooth(5.3, 6.1, t));
    if (!(weight > 0)) return null;
    const lowering = clamp(num(wp.eating), 0, 1);
    const chew = wp.mealKind === 'water' || reduced ? 0 : Math.max(0, Math.sin(16 * t)) * lowering;
    const blink = Math.max(...MEAL_BLINKS.map((at) => mealBlink(t, at)));
    return {
      kind: 'meal',
      weight,
      x: reduced ? 0 : 0.1 * lowering * Math.sin(2.1 * t) * Math.sin(0.7 * t),
      y: 0.1 + 0.46 * lowering - 0.025 * chew,
      closure: Math.max(0.12 + 0.18 * lowering + 0.045 * chew, blink),
      pupil: [0.43, 0.52],
      boost: 1,
      holeBoost: 0.96,
      squash: [1, 1],
      sparkle: 0.95,
      turn: 0.018 * lowering,
    };
  }
  if (wp?.adventure === 'desktopPoop') {
    const e = num(wp.elapsed);
    const weight = smooth(200, 850, e) * (1 - smooth(14760, 15600, e));
    if (!(weight > 0)) return null;
    const sit = num(wp.poopSit);
    const effort = num(wp.poopEffort);
    const inspect = num(wp.poopInspect);
    const bury = num(wp.poopBury);
    const glance = reduced ? 0 : 0.16 * bury * Math.sin(((e - 11000) / 420) * Math.PI);
    let blink = 0;
    for (const [at, length] of LITTER_BLINKS)
      if (e >= at && e <= at + length) blink = Math.max(blink, Math.sin((Math.PI * (e - at)) / length) ** 2);
    const squash = 1 - 0.12 * bury;
    return {
      kind: 'litter',
      weight,
      x: clamp(1.4 * num(lookEyes) + glance, -0.75, 0.75),
      y: 0.18 * sit + 0.65 * inspect + 0.48 * bury,
      closure: Math.max(0.25 * sit + 0.68 * effort, 0.06 * inspect, 0.22 * bury, blink),
      pupil: [0.42 - 0.12 * bury + 0.05 * inspect, 0.5 + 0.06 * inspect],
      boost: 1 + 0.06 * inspect,
      holeBoost: 1 - 0.18 * bury,
      squash: [squash, squash],
      sparkle: 0.85 + 0.15 * inspect,
      turn: -0.025 * bury,
    };
  }
  return null;
}

// The screen bump of a desktop approach: {impact, dizzy, phase}, or null.
export function screenBump(wp, reduced) {
  if (wp?.adventure !== 'desktopApproach') return null;
  const impact = clamp(num(wp.impact), 0, 1);
  const dizzy = reduced ? 0 : clamp(num(wp.dizzy), 0, 1);
  if (impact <= 0 && dizzy <= 0) return null;
  return { impact, dizzy, phase: num(wp.dizzyPhase) };
}

export function updateEyes(frame) {
  const sm = this.sm;
  const now = frame.now;
  const rm = this.reduceMotion;
  // 1. lid
  const blinking = frame.angryPose < 0.01 && frame.db < 0.15 && now < num(sm.blinkUntil);
  const cozy = (frame.bellyRub || frame.stretchAmt > 0.38) && !frame.toyActive;
  let lidTarget;
  if (frame.db > 0.18) lidTarget = frame.db > 0.25 ? 0.72 * this.dragShakeIntensity : 0;
  else if (frame.asleep || blinking || (frame.happy && !frame.toyActive) || frame.licking || cozy) lidTarget = 1;
  else lidTarget = 0.26 * this.mouseFocusBlend;
  const rate = lidTarget > this.lid ? 34 : 16;
  this.lid += (lidTarget - this.lid) * (1 - Math.exp(-frame.realDt * rate));
  this.lidDir = this.happyBlend > 0.25 ? -1 : 1;
  // 2.-4. gaze
  const bump = screenBump(this.windowPose, rm);
  const meal = mealEyes(this.windowPose, rm, frame.windowMotion.lookEyes);
  frame.mealEyes = meal;
  const att = frame.windowMotion.attention;
  const g = gazeTarget({
    gaze: frame.gaze,
    asleep: frame.asleep,
    happy: frame.happy,
    toyActive: frame.toyActive,
    db: frame.db,
    swing: this.dragSwing,
    dragVy: this.dragVy,
    toyTurn: frame.toyTurn,
    toyNod: frame.toyNod,
    tailPoked: frame.tailPoked,
    deskDir: this.DESK_DIR,
    follow: frame.follow,
    mousing: frame.mousing,
    tracking: frame.pointerTracking,
    looking: frame.looking,
    lastSide: sm.lastSide,
    act: sm.act,
    licking: frame.licking,
    idleFollow: frame.idleFollow,
    eyeAction: sm.idleEyeAction?.id ?? null,
    angryPointer: frame.angryPointer,
    followGaze: frame.followGaze ?? null,
    windowMotion: frame.windowMotion,
    bump,
    social: frame.social,
    meal,
  });
  const stare = frame.angryPointer || frame.followGaze ? 0 : frame.angryPose;
  this.gazeX = follow(this.gazeX, g.x * (1 - stare), frame, frame.windowMotion.walk ? 14 : 9);
  this.gazeY = follow(this.gazeY, g.y * (1 - stare) - 0.08 * stare, frame, 9);
  // 5. interaction happy blend
  const hTarget = frame.interactionHappyEyes ? 1 : 0;
  if (rm) this.interactionHappyBlend = hTarget;
  else {
    this.interactionHappyBlend +=
      (hTarget - this.interactionHappyBlend) * frame.ease(hTarget > this.interactionHappyBlend ? 22 : 13);
    if (Math.abs(hTarget - this.interactionHappyBlend) < 0.004) this.interactionHappyBlend = hTarget;
  }
  frame.interactionHappyBlend = this.interactionHappyBlend;
  // 6.-8. expression
  const e = eyeExpression({
    lid: this.lid,
    lidDir: this.lidDir,
    angryBlend: this.angryBlend,
    eyeAction: sm.idleEyeAction?.id ?? null,
    configured: frame.configuredEyes ?? 'auto',
    asleep: frame.asleep,
    now,
    blinkUntil: num(sm.blinkUntil),
    drowsy: Boolean(this.lifeState?.drowsy),
    interactionHappy: this.interactionHappyBlend,
    reduced: rm,
    wake: frame.wake,
    social: frame.social,
    happy: frame.happy,
    licking: frame.licking,
    angry: frame.angry,
    happyBlend: this.happyBlend,
    bellyRub: frame.bellyRub,
    cozy,
    toyActive: frame.toyActive,
    typing: frame.typing,
    mousing: frame.mousing,
    looking: frame.looking,
    tailPoked: frame.tailPoked,
    bump,
    meal,
    attention: att && typeof att === 'object' ? att : null,
  });
  frame.eyes = e;
  this.lastEyes = e;
  // 9.-10. draw, only when something visible changed
  const key = (this.eyeDrawKey ??= { values: new Float64Array(22), skin: undefined, power: undefined, drawn: false });
  const v = key.values;
  let changed = !key.drawn || key.skin !== this.activeSkin || key.power !== this.headPower;
  const put = (i, x) => {
    const q = Math.round((typeof x === 'number' ? x : x ? 1 : 0) * 500);
    if (v[i] !== q) {
      v[i] = q;
      changed = true;
    }
  };
  put(0, e.c);
  put(1, e.dir);
  put(2, e.anger);
  put(3, e.boost);
  put(4, e.holeBoost);
  put(5, e.pupil[0]);
  put(6, e.pupil[1]);
  put(7, e.sparkle);
  put(8, e.blush);
  put(9, e.happyForce);
  put(10, e.turn);
  put(11, e.expressive);
  put(12, this.gazeX);
  put(13, this.gazeY);
  put(14, e.tremble && !rm ? now / 500 : 0);
  put(15, frame.asleep);
  put(16, frame.looking);
  put(17, frame.licking);
  put(18, this.interactionHappyBlend);
  put(19, this.happyBlend);
  put(20, frame.social.weight);
  put(21, e.asymmetry);
  if (changed) {
    key.drawn = true;
    key.skin = this.activeSkin;
    key.power = this.headPower;
    drawEyes(this, e, frame);
  }
  this.mouth?.update(frame);
}
