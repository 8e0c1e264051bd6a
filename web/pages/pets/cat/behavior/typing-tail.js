// The typing-anger plan: which angry tail strokes play, in which order, for
// how long, and how they repeat while the cat stays angry.

import { ANGRY_TAIL_ACTIONS } from './idle-catalog.js';
import { TAIL_ACT_DURATION } from './state-config.js';
import { idleActionId } from './idle-duration.js';
import { clamp, roundTo } from '../core/math.js';
import { isPlainObject, isFiniteNumber } from '../core/values.js';

export const ANGRY_TAIL_IDS = Object.freeze(ANGRY_TAIL_ACTIONS.map((a) => a.id));
export const TYPING_REPEATS = Object.freeze(['whileActive', 'once']);
export const TYPING_GAP_DEFAULT = 900;
const SNAPSHOT_IDS = Object.freeze(['slam_key', 'sweep', 'flick', 'tap_key']);

// The tail act id of a plan entry.
export function typingTailId(entry) {
  return idleActionId(entry);
}

export function typingTailPlayback(value, previous) {
  const v = isPlainObject(value) ? value : {};
  const b = isPlainObject(previous) ? previous : {};
  const repeat = TYPING_REPEATS.includes(v.repeat)
    ? v.repeat
    : TYPING_REPEATS.includes(b.repeat)
      ? b.repeat
      : 'whileActive';
  const gap = isFiniteNumber(v.gapMs) ? v.gapMs : isFiniteNumber(b.gapMs) ? b.gapMs : null;
  return { repeat, gapMs: gap === null ? TYPING_GAP_DEFAULT : clamp(gap, 0, 2000) };
}

// Seconds of one stroke: the given value, else the act's own length.
export function typingTailSeconds(id, value) {
  const own = TAIL_ACT_DURATION[typingTailId(id)];
  const raw = isFiniteNumber(value) ? value : own === undefined ? 1 : own / 1000;
  return roundTo(clamp(raw, 1, 60), 1);
}

function distinctIds(list, allowed) {
  const out = [];
  if (!Array.isArray(list)) return out;
  for (const e of list) {
    const id = typingTailId(e);
    if (allowed.includes(id) && !out.includes(id)) out.push(id);
  }
  return out;
}

function uniqueEntries(list, allowed) {
  const out = [];
  for (const e of list) {
    if (typeof e !== 'string' || !allowed.includes(typingTailId(e))) continue;
    let entry = e;
    while (out.includes(entry)) entry += '~copy';
    out.push(entry);
  }
  return out;
}

function savedSeconds(map, key) {
  return isPlainObject(map) && Object.hasOwn(map, key) && isFiniteNumber(map[key]) ? map[key] : undefined;
}

// The ordered plan of a typing-anger setting: {tail, order?, durations?,
// repeat, gapMs}. Values come from `value`, else from `previous`.
export function typingTailPlan(value, previous, allowed = ANGRY_TAIL_IDS) {
  const v = isPlainObject(value) ? value : {};
  const b = isPlainObject(previous) ? previous : {};
  const out = {};
  const vTail = distinctIds(v.tail, allowed);
  const bTail = distinctIds(b.tail, allowed);
  out.tail = vTail.length ? vTail : bTail.length ? bTail : ['slam_key'];
  const orderSource = Array.isArray(v.order) ? v.order : Array.isArray(b.order) ? b.order : null;
  if (orderSource) {
    const order = uniqueEntries(orderSource, allowed);
    const ids = distinctIds(order, allowed);
    if (ids.length) out.tail = ids;
    out.order = order;
    const durations = {};
    for (const key of [...allowed, ...order]) {
      if (Object.hasOwn(durations, key)) continue;
      const id = typingTailId(key);
      const seconds =
        savedSeconds(v.durations, key) ??
        savedSeconds(b.durations, key) ??
        savedSeconds(v.durations, id) ??
        savedSeconds(b.durations, id);
      durations[key] = typingTailSeconds(id, seconds);
    }
    out.durations = durations;
  }
  Object.assign(out, typingTailPlayback(v, b));
  return out;
}

// The portable content of a saved typing plan.
export function typingPresetSnapshot(value) {
  const v = isPlainObject(value) ? value : {};
  const orderSource = Array.isArray(v.order) ? v.order : Array.isArray(v.tail) ? v.tail : ['slam_key'];
  const plan = typingTailPlan({ ...v, order: orderSource }, null, SNAPSHOT_IDS);
  const keyRate = clamp(Math.round(isFiniteNumber(v.keyRate) ? v.keyRate : 7), 1, 20);
  return {
    keyRate,
    tail: plan.tail,
    order: plan.order,
    durations: plan.durations,
    repeat: plan.repeat,
    gapMs: plan.gapMs,
  };
}

// Two plans that play the same have the same signature.
export function typingPresetSignature(value) {
  const s = typingPresetSnapshot(value);
  return JSON.stringify([s.keyRate, s.repeat, s.gapMs, s.order.map((e) => [e, s.durations[e]])]);
}
