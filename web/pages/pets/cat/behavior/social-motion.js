// The social and companion acts: weights over the act's time, and their
// repetitive motions on a clock of their own.

import { clamp, smooth } from '../core/math.js';
import { companionAction } from './companion-actions.js';

const NATURAL_S = Object.freeze({ yawn: 3, washFace: 5, knead: 4, scratchEar: 3.6, lookAway: 3 });
const HOLD = Object.freeze({ resettle: 0.25, reachBack: 0.4, headBump: 0.4 });

export function naturalSeconds(id) {
  return NATURAL_S[id] ?? companionAction(id)?.seconds ?? 3;
}

// The wash: lick 0.10..0.24, paw lifts 0.24..0.36, then two downward wipes.
export function washFaceMotion(p, reduced = false) {
  const t = clamp(Number.isFinite(p) ? p : 0, 0, 1);
  const lick = smooth(0.1, 0.14, t) * (1 - smooth(0.2, 0.24, t));
  const lift = smooth(0.24, 0.36, t) * (1 - smooth(0.9, 1, t));
  const wipePhase = t < 0.36 ? 0 : Math.min(2, (t - 0.36) / 0.23);
  const wipe = reduced ? 0 : t >= 0.36 && wipePhase < 2 ? Math.sin(Math.PI * (wipePhase % 1)) : 0;
  return { lick: reduced ? 0 : lick, lift, wipe, wipeIndex: Math.min(1, Math.floor(wipePhase)) };
}

// socialMotion(id, elapsed ms, duration ms, reduced, sustained) -> {weight, phase, value, p}
export function socialMotion(id, elapsed, duration, reduced = false, sustained = false) {
  const natural = naturalSeconds(id) * 1000;
  const total = Number.isFinite(duration) && duration > 0 ? duration : natural;
  const e = clamp(Number.isFinite(elapsed) ? elapsed : 0, 0, total);
  let p;
  let weight;
  if (sustained && total > natural) {
    const hold = HOLD[id] ?? 0.5;
    const enter = natural * hold;
    const leave = natural * (1 - hold);
    if (e < enter) p = e / natural;
    else if (e > total - leave) p = hold + (e - (total - leave)) / natural;
    else p = hold;
    weight = smooth(0, 0.14 * natural, e) * (1 - smooth(total - 0.16 * natural, total, e));
  } else {
    p = e / total;
    weight = smooth(0, 0.14, p) * (1 - smooth(0.84, 1, p));
  }
  const clock = e / natural; // repetitive motions keep their natural speed
  let value = 0;
  switch (id) {
    case 'yawn':
      value = smooth(0.12, 0.4, p) * (1 - smooth(0.65, 0.88, p));
      break;
    case 'knead':
      value = reduced ? 0 : Math.sin(clock * 4 * 2 * Math.PI);
      break;
    case 'scratchEar':
      value = reduced ? 0 : Math.sin(clock * 9 * 2 * Math.PI);
      break;
    case 'lookAway':
      value = smooth(0.05, 0.28, p) * (1 - smooth(0.75, 0.98, p));
      break;
    case 'washFace': {
      const wash = sustained && total > natural ? Math.min(p, 0.82) : p;
      value = washFaceMotion(wash, reduced).wipe;
      break;
    }
    default:
      value = Math.sin(Math.PI * clamp(p, 0, 1));
  }
  return { weight, p: clamp(p, 0, 1), clock, value };
}

const COMPANION_POSES = Object.freeze({
  stretch: { head: 0.25, offset: [0, -0.65, 0.25], squash: 0.22 },
  keyboardRest: { head: 0.1, offset: [0, -1.12, 0.64], squash: 0.32 },
  loaf: { head: 0, offset: [0, -0.35, 0], squash: 0.18 },
  doze: { head: 0.18, offset: [0, -0.1, 0], squash: 0.05 },
});

// companionMotion(id, p 0..1, reduced, motionPhase, sustained) -> pose amounts.
export function companionMotion(id, p, reduced = false, motionPhase = 0, sustained = false) {
  const t = clamp(Number.isFinite(p) ? p : 0, 0, 1);
  const w = smooth(0, 0.14, t) * (1 - smooth(0.84, 1, t));
  const base = COMPANION_POSES[id] ?? { head: 0, offset: [0, 0, 0], squash: 0 };
  const out = {
    weight: w,
    headPitch: base.head * w,
    offset: base.offset.map((v) => v * w),
    squash: base.squash * w,
    lids: 0,
    tongue: 0,
    tail: 0,
    prop: null,
  };
  const wave = reduced ? 0 : Math.sin(motionPhase * 2 * Math.PI);
  if (id === 'sneeze') out.headPitch += reduced ? 0 : 0.3 * Math.max(0, 1 - Math.abs(t - 0.5) / 0.1);
  if (id === 'bugHunt') {
    out.prop = { kind: 'bug', position: [-0.85 + 0.28 * wave, 2.95 + 0.2 * wave, 0.95] };
    out.swat = smooth(0.62, 0.7, t) * (1 - smooth(0.76, 0.83, t));
  }
  if (id === 'doze') out.lids = 0.95 * smooth(0.2, 0.5, t) * (1 - smooth(0.85, 1, t));
  if (id === 'noseLick' || id === 'chestLick') out.tongue = reduced ? 0 : Math.max(0, wave) * w;
  if (id === 'tailHug' || id === 'tailWatch') out.tail = w;
  void sustained;
  return out;
}
