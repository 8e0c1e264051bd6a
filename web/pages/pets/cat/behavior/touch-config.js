// What touching the cat can do, where it can be touched, and the touch rules
// of the behaviour settings.

import { COMPANION_ACTIONS } from './companion-actions.js';
import { clamp, roundTo } from '../core/math.js';
import { isPlainObject, isFiniteNumber, jsonCopy } from '../core/values.js';

export const TOUCH_REACTIONS = Object.freeze(['happy', 'angry', 'none']);

// Parts of the legacy per-part moods.
export const TOUCH_PARTS = Object.freeze(['head', 'headHover', 'belly', 'tail']);

export const INTERACTION_PARTS = Object.freeze(
  [
    ['head', '头部'],
    ['leftEar', '左耳'],
    ['rightEar', '右耳'],
    ['leftHand', '左手'],
    ['rightHand', '右手'],
    ['belly', '腹部'],
    ['crotch', '裆部'],
    ['tail', '尾巴'],
  ].map(([id, label]) => Object.freeze({ id, label })),
);

export const TOUCH_MODES = Object.freeze(['hover', 'click']);

// ---- touch rules of the behaviour settings ----

export const TOUCH_REPEATS = Object.freeze(['once', 'whileActive', 'hold']);
export const TOUCH_PLAYBACK_DEFAULT = Object.freeze({ repeat: 'whileActive', gapMs: 300 });

const TOUCH_DURATIONS = Object.freeze({
  lookL: 2,
  lookR: 2,
  tiltL: 2,
  tiltR: 2,
  earL: 1,
  earR: 1,
  lickL: 3.5,
  lickR: 3.5,
  belly: 7.5,
  yawn: 3,
  washFace: 5,
  knead: 4,
  scratchEar: 3.6,
  lookAway: 3,
  sweep: 2.5,
  flick: 1.5,
  tailDown: 6,
  floorSweep: 8,
  ...Object.fromEntries(COMPANION_ACTIONS.map((a) => [a.id, a.seconds])),
});

const PART_IDS = INTERACTION_PARTS.map((p) => p.id);
const isMood = (x) => TOUCH_REACTIONS.includes(x);
const own = (o, k) => isPlainObject(o) && Object.hasOwn(o, k);

// Seconds of a timed touch action, 1..60 with one decimal.
export function touchDuration(id, value) {
  const def = Object.hasOwn(TOUCH_DURATIONS, id) ? TOUCH_DURATIONS[id] : 3;
  return roundTo(clamp(isFiniteNumber(value) ? value : def, 1, 60), 1);
}

// Mood per part and mode: the input's, else the legacy per-part mood (only
// when the input has no rules at all), else the base's, else "none".
export function normalizeTouchRules(input, base, legacy) {
  const hasRules = isPlainObject(input);
  const old = isPlainObject(legacy) ? legacy : {};
  const out = {};
  for (const part of PART_IDS) {
    const v = hasRules && isPlainObject(input[part]) ? input[part] : {};
    const b = isPlainObject(base) && isPlainObject(base[part]) ? base[part] : {};
    out[part] = {};
    for (const mode of TOUCH_MODES) {
      let mood = isMood(v[mode]) ? v[mode] : null;
      if (mood === null && !hasRules) {
        if (mode === 'click') mood = isMood(old[part]) ? old[part] : null;
        else if (part === 'head') mood = isMood(old.headHover) ? old.headHover : isMood(old.head) ? old.head : null;
      }
      out[part][mode] = mood ?? (isMood(b[mode]) ? b[mode] : 'none');
    }
  }
  return out;
}

function distinct(list, allowed) {
  const out = [];
  if (!Array.isArray(list)) return out;
  for (const id of list) if (allowed.includes(id) && !out.includes(id)) out.push(id);
  return out;
}

const gapOf = (x) => (isFiniteNumber(x) ? clamp(x, 0, 2000) : null);

function normalizeDetail(rule, stateIds, tailIds) {
  const out = {};
  const actions = Array.isArray(rule.actions) ? distinct(rule.actions, stateIds) : null;
  out.action = actions?.length ? actions[0] : stateIds.includes(rule.action) ? rule.action : 'pet';
  if (actions) {
    out.actions = actions;
    out.durations = Object.fromEntries(
      actions.map((id) => [id, touchDuration(id, isPlainObject(rule.durations) ? rule.durations[id] : undefined)]),
    );
  }
  out.repeat = TOUCH_REPEATS.includes(rule.repeat) ? rule.repeat : 'hold';
  out.gapMs = gapOf(rule.gapMs) ?? 0;
  out.tail = distinct(rule.tail, tailIds);
  out.tailRepeat = TOUCH_REPEATS.includes(rule.tailRepeat)
    ? rule.tailRepeat
    : out.repeat === 'hold'
      ? 'hold'
      : out.repeat === 'once'
        ? 'once'
        : 'whileActive';
  out.tailGapMs = gapOf(rule.tailGapMs) ?? out.gapMs;
  return out;
}

// Detailed rules per part and mode, where the input or the base has one.
export function normalizeTouchDetails(input, base, stateIds, tailIds) {
  const out = {};
  for (const part of PART_IDS) {
    for (const mode of TOUCH_MODES) {
      const v =
        own(input, part) && isPlainObject(input[part]) && isPlainObject(input[part][mode]) ? input[part][mode] : null;
      const b =
        own(base, part) && isPlainObject(base[part]) && isPlainObject(base[part][mode]) ? base[part][mode] : null;
      if (!v && !b) continue;
      out[part] ??= {};
      out[part][mode] = normalizeDetail({ ...(b ?? {}), ...(v ?? {}) }, stateIds, tailIds);
    }
  }
  return out;
}

export function normalizeTouchPlayback(input, base) {
  const v = isPlainObject(input) ? input : {};
  const b = isPlainObject(base) ? base : {};
  const repeat = TOUCH_REPEATS.includes(v.repeat)
    ? v.repeat
    : TOUCH_REPEATS.includes(b.repeat)
      ? b.repeat
      : 'whileActive';
  const gap = isFiniteNumber(v.gapMs) ? v.gapMs : isFiniteNumber(b.gapMs) ? b.gapMs : 300;
  return { repeat, gapMs: clamp(Math.round(gap), 0, 2000) };
}

const OLD_TAIL_STATES = Object.freeze({ slam_key: 'slamKey', tap_key: 'tapKey', sweep: 'sweep', flick: 'flick' });

// The states a rule plays, for the editors: its actions (or its single
// action) plus its old tail list as tail demo states, each with its seconds.
export function touchActionSelection(rule) {
  const r = isPlainObject(rule) ? rule : {};
  const ids = [];
  const list =
    Array.isArray(r.actions) && r.actions.length ? r.actions : [typeof r.action === 'string' ? r.action : 'pet'];
  for (const id of list) if (typeof id === 'string' && !ids.includes(id)) ids.push(id);
  if (Array.isArray(r.tail)) {
    for (const t of r.tail) {
      const id = OLD_TAIL_STATES[t];
      if (id && !ids.includes(id)) ids.push(id);
    }
  }
  return ids.map((id) => ({
    id,
    seconds: touchDuration(id, isPlainObject(r.durations) ? r.durations[id] : undefined),
  }));
}

const SNAPSHOT_KEYS = [
  'touchRules',
  'touchDetails',
  'touchPlayback',
  'happyState',
  'angryState',
  'angryTail',
  'effects',
];

export function touchPresetSnapshot(behavior) {
  const out = {};
  if (!isPlainObject(behavior)) return out;
  for (const key of SNAPSHOT_KEYS) if (behavior[key] !== undefined) out[key] = jsonCopy(behavior[key]);
  return out;
}
