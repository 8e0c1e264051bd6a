// The walking and running gait: where each foot is in its stride.

import { clamp, smooth } from '../core/math.js';

export const WALK_STANCE = 0.42;
export const WALK_REACH = 0.36;
export const WALK_STRIDE = (2 * WALK_REACH) / WALK_STANCE;
export const AMBLE_STANCE = 0.72;
export const AMBLE_STRIDE = (2 * WALK_REACH) / AMBLE_STANCE;

export const LEGS = Object.freeze(['LF', 'RF', 'LH', 'RH']);
const TROT_OFFSET = Object.freeze({ LF: 0, RH: 0, RF: 0.5, LH: 0.5 });
const AMBLE_OFFSET = Object.freeze({ LH: 0, LF: 0.25, RH: 0.5, RF: 0.75 });
const RUNNING = new Set(['desktopRun', 'desktopFollow']);

const ease01 = (t) => smooth(0, 1, t);
const fract = (x) => x - Math.floor(x);

// One foot at `distance` strides: {phase, grounded, reach, lift, fold}.
export function walkGait(distance, leg, reduced = false, amble = false) {
  const offsets = amble ? AMBLE_OFFSET : TROT_OFFSET;
  const stance = amble ? AMBLE_STANCE : WALK_STANCE;
  const stride = amble ? AMBLE_STRIDE : WALK_STRIDE;
  const d = Number.isFinite(distance) ? distance : 0;
  const phase = fract(d + (offsets[leg] ?? 0));
  if (reduced) return { phase, grounded: true, reach: 0, lift: 0, fold: 0 };
  if (phase < stance) return { phase, grounded: true, reach: WALK_REACH - stride * phase, lift: 0, fold: 0 };
  const s = (phase - stance) / (1 - stance);
  const reach = -WALK_REACH + 2 * WALK_REACH * ease01(s) - stride * (1 - stance) * s * (1 - s) * (1 - 2 * s);
  const fold = Math.sin(Math.PI * s) ** 2;
  return { phase, grounded: false, reach, lift: (amble ? 0.16 : 0.28) * fold, fold };
}

// Compress after touchdown, then rise into the short flight of a run.
export function runBounce(distance, reduced = false) {
  if (reduced || !Number.isFinite(distance)) return 0;
  const beat = fract(distance / 0.5) * 0.5;
  return (
    -0.035 * Math.sin(Math.PI * Math.min(1, beat / 0.24)) +
    0.09 * Math.sin(Math.PI * Math.max(0, (beat - 0.24) / 0.26)) ** 2
  );
}

const PIVOT_PAW = Object.freeze({ LF: [-0.3, 0.82], RF: [0.3, 0.82], LH: [-0.3, -0.57], RH: [0.3, -0.57] });

// The pose of one paw for an adventure sample: {reach, lift, fold, side, turn}.
export function stridePose(state, leg, reduced = false) {
  const s = state ?? {};
  const adventure = s.adventure;
  const speed = clamp(Number.isFinite(s.speed) ? s.speed : 0, 0, 1);
  const distance = Number.isFinite(s.progress) ? s.progress : 0;
  if (RUNNING.has(adventure) && s.pivot && Number.isFinite(s.pivot.turn) && Number.isFinite(s.pivot.t)) {
    const steps = Math.abs(s.pivot.turn) > 2.1 ? 6 : 4;
    const pair = leg === 'LF' || leg === 'RH' ? 0 : 1;
    const raw = s.pivot.t * steps;
    const stepIndex = Math.floor(raw);
    const own = stepIndex % 2 === pair;
    const phase = own ? raw - stepIndex : 0;
    const done = Math.min(steps, stepIndex + (own ? phase : 1));
    const offset = s.pivot.turn * (done / steps - 0.5);
    const turn = 0.34 * Math.tanh(offset / 0.34) * (reduced ? 0.55 : 1);
    const fold = Math.sin(Math.PI * phase) ** 2 * (reduced ? 0.25 : 0.65);
    const [x, z] = PIVOT_PAW[leg] ?? [0, 0];
    return { reach: 0, lift: fold / 4, fold, side: 0, turn, x, z };
  }
  const amble = adventure === 'desktopPoop';
  const g = walkGait(distance, leg, reduced, amble);
  let scale;
  if (RUNNING.has(adventure)) scale = smooth(0, 0.35, speed) * (reduced ? 0.48 : 1);
  else if (adventure === 'desktopApproach') scale = speed;
  else if (adventure === 'desktopFeed' || amble) scale = Math.min(1, speed);
  else if (adventure === 'desktopRoll') scale = 0;
  else scale = smooth(0, 0.35, speed) * (reduced ? 0.48 : 1);
  let reach = g.reach * scale;
  let lift = g.lift * scale * (RUNNING.has(adventure) ? 1.35 : 1);
  const fold = g.fold * scale;
  let side = 0;
  const bank = Number.isFinite(s.bank) ? s.bank : 0;
  if (bank !== 0) {
    const front = leg === 'LF' || leg === 'RF';
    const left = leg === 'LF' || leg === 'LH';
    const outer = bank > 0 === left ? 0 : 1;
    side = reach * bank * (front ? 0.32 : -0.22);
    reach *= 1 - 0.23 * (1 - outer) * Math.abs(bank);
  }
  if (adventure === 'desktopRoll') lift = 0;
  return { reach, lift, fold, side, turn: 0, phase: g.phase, grounded: g.grounded };
}
