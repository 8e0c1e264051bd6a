// The cat's behaviour settings: defaults and the normaliser that turns any
// stored or edited value into a complete, valid object, migrating the shapes
// that earlier versions stored. Also re-exports the idle action catalogue.

export * from './idle-catalog.js';
export {
  idleActionId,
  normalizeActionDuration,
  idleDuration,
  IDLE_DURATION_DEFAULTS,
  IDLE_DURATION_MIN,
  IDLE_DURATION_MAX,
} from './idle-duration.js';

import {
  IDLE_HEAD_ACTIONS,
  IDLE_BODY_ACTIONS,
  IDLE_TAIL_ACTIONS,
  IDLE_EYE_ACTIONS,
  IDLE_WINDOW_ACTIONS,
  IDLE_ACTION_IDS,
  TOY_MODES,
  TOY_FREQUENCIES,
  PET_EFFECTS,
  ANGRY_EFFECTS,
} from './idle-catalog.js';
import { idleActionId, IDLE_DURATION_DEFAULTS, normalizeActionDuration } from './idle-duration.js';
import { ANGRY_TAIL_IDS, typingTailPlan, typingPresetSnapshot } from './typing-tail.js';
import {
  TOUCH_REACTIONS,
  TOUCH_PARTS,
  normalizeTouchRules,
  normalizeTouchDetails,
  normalizeTouchPlayback,
  touchPresetSnapshot,
} from './touch-config.js';
import { REACTION_STATE_IDS, isReactionStateId } from './demo-catalog.js';
import { normalizeStateControls } from './state-controls.js';
import { normalizeLongIdle, longIdleUsesWalk } from './long-idle.js';
import { normalizeAudio } from '../audio/catalog.js';
import { clamp } from '../core/math.js';
import { isPlainObject, isFiniteNumber, jsonCopy, cutText } from '../core/values.js';

const ids = (list) => list.map((a) => a.id);
const GROUPS = Object.freeze({
  head: ids(IDLE_HEAD_ACTIONS),
  body: ids(IDLE_BODY_ACTIONS),
  tail: ids(IDLE_TAIL_ACTIONS),
  window: ids(IDLE_WINDOW_ACTIONS),
  eyeActions: ids(IDLE_EYE_ACTIONS),
});
const PLAN_FIELDS = ['head', 'body', 'tail', 'window', 'eyeActions', 'order', 'durations', 'toy'];
const PAIRED = Object.freeze({ lick: ['lickL', 'lickR'], ear: ['earL', 'earR'] });
const OLD_PAIR_KEY = Object.freeze({ lickL: 'lick', lickR: 'lick', earL: 'ear', earR: 'ear' });
const WALK = 'window:walk';
const JUMP = 'window:jump';

export const DEFAULT_IDLE_ORDER = Object.freeze([...GROUPS.head, ...GROUPS.body, ...GROUPS.tail]);

const own = (o, k) => isPlainObject(o) && Object.hasOwn(o, k);
const obj = (x) => (isPlainObject(x) ? x : {});
const text = (x, max) => (typeof x === 'string' ? cutText(x.trim(), max) : '');

function uniqueId(id, used, suffix) {
  let out = id;
  while (used.has(out)) out += suffix;
  used.add(out);
  return out;
}

// Ids of one group: old paired ids expanded in place, unknown ids and repeats dropped.
function groupList(value, group, fallback) {
  if (!Array.isArray(value)) return fallback;
  const allowed = GROUPS[group];
  const out = [];
  for (const raw of value) {
    const expanded = Object.hasOwn(PAIRED, raw) && PAIRED[raw].every((p) => allowed.includes(p)) ? PAIRED[raw] : [raw];
    for (const id of expanded) if (allowed.includes(id) && !out.includes(id)) out.push(id);
  }
  return out;
}

// Entries of an idle order: paired ids expanded, unknown ids dropped, repeats made distinct.
function orderList(value) {
  const out = [];
  if (!Array.isArray(value)) return out;
  for (const entry of value) {
    if (typeof entry !== 'string') continue;
    const id = idleActionId(entry);
    const expanded = Object.hasOwn(PAIRED, id) ? PAIRED[id] : null;
    const list = expanded ?? (IDLE_ACTION_IDS.includes(id) ? [entry] : []);
    for (const e of list) {
      let unique = e;
      while (out.includes(unique)) unique += '~copy';
      out.push(unique);
    }
  }
  return out;
}

function savedSeconds(map, key) {
  return own(map, key) ? normalizeActionDuration(map[key], undefined) : undefined;
}

function lookupDuration(map, entry) {
  const id = idleActionId(entry);
  return (
    savedSeconds(map, entry) ??
    (entry !== id ? savedSeconds(map, id) : undefined) ??
    (Object.hasOwn(OLD_PAIR_KEY, id) ? savedSeconds(map, OLD_PAIR_KEY[id]) : undefined)
  );
}

function planDurations(value, base, order) {
  const out = {};
  for (const key of [...IDLE_ACTION_IDS, ...order]) {
    if (Object.hasOwn(out, key)) continue;
    const id = idleActionId(key);
    out[key] =
      lookupDuration(value, key) ??
      lookupDuration(base, key) ??
      normalizeActionDuration(IDLE_DURATION_DEFAULTS[id] ?? 3, 3);
  }
  return out;
}

function toyOf(value, base) {
  const v = obj(value);
  const b = obj(base);
  return {
    mode: TOY_MODES.includes(v.mode) ? v.mode : TOY_MODES.includes(b.mode) ? b.mode : 'off',
    frequency: TOY_FREQUENCIES.includes(v.frequency)
      ? v.frequency
      : TOY_FREQUENCIES.includes(b.frequency)
        ? b.frequency
        : 'normal',
  };
}

// Plans stored before running became a property of jumping played "window:walk".
function migrateWindowWalk(plan) {
  if (!isPlainObject(plan) || !Array.isArray(plan.window) || !plan.window.includes(WALK))
    return { plan, usedWalk: false };
  const hadJump = plan.window.includes(JUMP);
  const durations = { ...obj(plan.durations) };
  const walkSeconds = isFiniteNumber(durations[WALK]) ? durations[WALK] : 15;
  const window = [];
  for (const id of plan.window) {
    const next = id === WALK ? JUMP : id;
    if (!window.includes(next)) window.push(next);
  }
  let order = plan.order;
  if (Array.isArray(order)) {
    order = order.map((entry) => {
      if (idleActionId(entry) !== WALK) return entry;
      const renamed = JUMP + (hadJump ? '~walk' : '') + entry.slice(WALK.length);
      durations[renamed] = isFiniteNumber(durations[entry]) ? durations[entry] : walkSeconds;
      return renamed;
    });
  }
  if (!hadJump) durations[JUMP] = walkSeconds;
  return { plan: { ...plan, window, order, durations }, usedWalk: true };
}

function migratedEyeSteps(eyes) {
  const e = obj(eyes);
  const steps = [e.follow === false ? 'eyes:calm' : 'eyes:follow'];
  if (e.blink !== false) steps.push('eyes:blink');
  return steps;
}

function copyPlan(plan) {
  return jsonCopy(Object.fromEntries(PLAN_FIELDS.map((k) => [k, plan[k]])));
}

function normalizeProfile(raw, i, used) {
  const { plan: p } = migrateWindowWalk(raw);
  const order = orderList(p.order);
  const profile = {
    id: uniqueId(text(p.id, 64) || `profile-${i + 1}`, used, '-copy'),
    name: text(p.name, 40) || `方案 ${i + 1}`,
    head: groupList(p.head, 'head', []),
    body: groupList(p.body, 'body', []),
    tail: groupList(p.tail, 'tail', []),
    window: groupList(p.window, 'window', []),
    eyeActions: Array.isArray(p.eyeActions)
      ? groupList(p.eyeActions, 'eyeActions', [])
      : isPlainObject(p.eyes)
        ? migratedEyeSteps(p.eyes)
        : [],
    order,
    durations: planDurations(p.durations, null, order),
    toy: toyOf(p.toy, null),
  };
  return profile;
}

function usesWalk(plan) {
  return isPlainObject(plan) && Array.isArray(plan.window) && plan.window.includes(WALK);
}

function normalizeIdle(input, base, nested) {
  const { plan: v } = migrateWindowWalk(obj(input));
  const b = obj(base);
  const out = {};
  out.enabled = typeof v.enabled === 'boolean' ? v.enabled : typeof b.enabled === 'boolean' ? b.enabled : true;
  const modes = ['auto', 'random', 'sequence'];
  for (const group of ['head', 'body', 'tail'])
    out[group] = groupList(v[group], group, groupList(b[group], group, [...GROUPS[group]]));
  if (Array.isArray(v.eyeActions)) out.eyeActions = groupList(v.eyeActions, 'eyeActions', []);
  else if (isPlainObject(v.eyes)) out.eyeActions = migratedEyeSteps(v.eyes);
  else out.eyeActions = groupList(b.eyeActions, 'eyeActions', []);
  const ve = obj(v.eyes);
  const be = obj(b.eyes);
  out.eyes = {
    follow: typeof ve.follow === 'boolean' ? ve.follow : typeof be.follow === 'boolean' ? be.follow : true,
    blink: typeof ve.blink === 'boolean' ? ve.blink : typeof be.blink === 'boolean' ? be.blink : true,
  };
  out.window = groupList(v.window, 'window', groupList(b.window, 'window', []));
  const givesGroups = ['head', 'body', 'tail'].some((g) => Array.isArray(v[g]));
  if (Array.isArray(v.order)) out.order = orderList(v.order);
  else if (givesGroups && (base === null || !Array.isArray(b.order) || b.__default))
    out.order = [...out.head, ...out.body, ...out.tail];
  else if (Array.isArray(b.order)) out.order = orderList(b.order);
  else out.order = [...DEFAULT_IDLE_ORDER];
  out.toy = toyOf(v.toy, b.toy);
  out.durations = planDurations(v.durations, b.durations, out.order);

  const stored = Array.isArray(v.profiles) ? v.profiles : Array.isArray(b.profiles) ? b.profiles : [];
  const used = new Set();
  let profiles = stored.filter(isPlainObject).map((p, i) => normalizeProfile(p, i, used));
  const noneStored = !(Array.isArray(v.profiles) && v.profiles.some(isPlainObject));
  if (profiles.length === 0) profiles = [{ id: 'default', name: '方案 1', ...copyPlan(out) }];
  const selected =
    profiles.find((p) => p.id === v.selectedProfileId) ??
    profiles.find((p) => p.id === b.selectedProfileId) ??
    profiles[0];
  if (PLAN_FIELDS.some((k) => own(v, k)) || noneStored) Object.assign(selected, copyPlan(out));
  else Object.assign(out, copyPlan(selected));
  out.profiles = profiles;
  out.selectedProfileId = selected.id;
  out.playbackMode = modes.includes(v.playbackMode)
    ? v.playbackMode
    : modes.includes(b.playbackMode)
      ? b.playbackMode
      : 'auto';

  if (nested) return out;

  const presetSource = Array.isArray(v.customPresets)
    ? v.customPresets
    : Array.isArray(b.customPresets)
      ? b.customPresets
      : [];
  const presetIds = new Set();
  out.customPresets = presetSource.filter(isPlainObject).map((p, i) => {
    const content = normalizeIdle(
      { profiles: p.profiles, selectedProfileId: p.selectedProfileId, playbackMode: p.playbackMode },
      null,
      true,
    );
    return {
      id: uniqueId(text(p.id, 64) || `custom-${i + 1}`, presetIds, '-copy'),
      name: text(p.name, 40) || `自定义 ${i + 1}`,
      playbackMode: content.playbackMode,
      profiles: content.profiles,
      selectedProfileId: content.selectedProfileId,
    };
  });
  const pickOwn = (key) => (own(v, key) ? v[key] : b[key]);
  const kind = pickOwn('presetKind');
  out.presetKind = kind === 'custom' || kind === 'system' ? kind : null;
  const sys = pickOwn('selectedSystemPresetId');
  out.selectedSystemPresetId = typeof sys === 'string' ? sys : null;
  const overrides = pickOwn('systemPresetOverrides');
  out.systemPresetOverrides = isPlainObject(overrides) ? jsonCopy(overrides) : {};
  const custom = pickOwn('selectedCustomPresetId');
  out.selectedCustomPresetId = out.customPresets.some((p) => p.id === custom) ? custom : null;
  return out;
}

function normalizeTypingAnger(input, base, legacyTail, baseIsDefault, baseLegacy) {
  const v = obj(input);
  const b = obj(base);
  const distinctAngry = (list) => {
    if (!Array.isArray(list)) return null;
    const out = [];
    for (const id of list) if (ANGRY_TAIL_IDS.includes(id) && !out.includes(id)) out.push(id);
    return out.length ? out : null;
  };
  const tail = distinctAngry(v.tail) ??
    (baseIsDefault ? distinctAngry(legacyTail) : null) ??
    distinctAngry(b.tail) ??
    distinctAngry(legacyTail) ??
    distinctAngry(baseLegacy) ?? ['slam_key'];
  const rate = isFiniteNumber(v.keyRate) ? v.keyRate : isFiniteNumber(b.keyRate) ? b.keyRate : 7;
  const plan = typingTailPlan({ ...v, tail }, b);
  const out = {
    enabled: typeof v.enabled === 'boolean' ? v.enabled : typeof b.enabled === 'boolean' ? b.enabled : true,
    keyRate: clamp(Math.round(rate), 1, 20),
    tail: plan.tail,
  };
  if (plan.order) {
    out.order = plan.order;
    out.durations = plan.durations;
  }
  const repeats = ['whileActive', 'once'];
  out.repeat = repeats.includes(v.repeat) ? v.repeat : repeats.includes(b.repeat) ? b.repeat : 'whileActive';
  const gap = isFiniteNumber(v.gapMs) ? v.gapMs : isFiniteNumber(b.gapMs) ? b.gapMs : null;
  out.gapMs = gap === null ? 900 : clamp(gap, 0, 2000);
  return out;
}

function normalizeLegacyTouch(input, base, baseIsDefault) {
  const v = obj(input);
  const b = obj(base);
  const defaults = { head: 'happy', headHover: 'happy', belly: 'angry', tail: 'angry' };
  const valid = (x) => TOUCH_REACTIONS.includes(x);
  const out = {};
  for (const part of TOUCH_PARTS) {
    if (valid(v[part])) out[part] = v[part];
    else if (part === 'headHover' && baseIsDefault && valid(v.head)) out[part] = v.head;
    else out[part] = valid(b[part]) ? b[part] : defaults[part];
  }
  return out;
}

function savedPresets(list, prefix, namePrefix, content) {
  const used = new Set();
  return (Array.isArray(list) ? list : []).filter(isPlainObject).map((p, i) => ({
    id: uniqueId(text(p.id, 64) || `${prefix}${i + 1}`, used, '-copy'),
    name: text(p.name, 40) || `${namePrefix}${i + 1}`,
    ...content(p),
  }));
}

const TOUCH_SNAPSHOT_KEYS = [
  'touchRules',
  'touchDetails',
  'touchPlayback',
  'happyState',
  'angryState',
  'angryTail',
  'effects',
  'touch',
];
let defaultJson = null;

export function normalizeBehavior(input, base = DEFAULT_BEHAVIOR) {
  const v = obj(input);
  const b = isPlainObject(base) ? base : {};
  const baseIsDefault =
    !isPlainObject(base) || base === DEFAULT_BEHAVIOR || (defaultJson !== null && JSON.stringify(base) === defaultJson);
  const out = {};

  out.audio = normalizeAudio(v.audio, b.audio);
  out.stateControls = normalizeStateControls(v.stateControls, b.stateControls);
  out.longIdle = normalizeLongIdle(v.longIdle, b.longIdle);
  const vIdle = obj(v.idle);
  const walked =
    usesWalk(vIdle) || longIdleUsesWalk(v.longIdle) || (Array.isArray(vIdle.profiles) && vIdle.profiles.some(usesWalk));
  if (walked && typeof obj(v.stateControls).windowRun !== 'boolean') out.stateControls.windowRun = true;

  out.interactionEnabled =
    typeof v.interactionEnabled === 'boolean'
      ? v.interactionEnabled
      : typeof b.interactionEnabled === 'boolean'
        ? b.interactionEnabled
        : true;
  out.typingAnger = normalizeTypingAnger(v.typingAnger, b.typingAnger, v.angryTail, baseIsDefault, b.angryTail);
  out.angryState = isReactionStateId(v.angryState)
    ? v.angryState
    : isReactionStateId(b.angryState)
      ? b.angryState
      : 'angry';
  out.happyState = isReactionStateId(v.happyState)
    ? v.happyState
    : isReactionStateId(b.happyState)
      ? b.happyState
      : 'pet';
  out.touchRules = normalizeTouchRules(v.touchRules, b.touchRules, v.touch);
  out.touchDetails = normalizeTouchDetails(v.touchDetails, b.touchDetails, REACTION_STATE_IDS, ANGRY_TAIL_IDS);
  out.touchPlayback = normalizeTouchPlayback(v.touchPlayback, b.touchPlayback);
  out.touch = normalizeLegacyTouch(v.touch, b.touch, baseIsDefault);
  const idleBase = isPlainObject(base) ? { ...obj(b.idle), __default: baseIsDefault } : null;
  out.idle = normalizeIdle(v.idle, idleBase, false);
  const angry = (list) =>
    Array.isArray(list) ? list.filter((id, i) => ANGRY_TAIL_IDS.includes(id) && list.indexOf(id) === i) : null;
  out.angryTail = angry(v.angryTail) ?? angry(b.angryTail) ?? ['slam_key'];
  const ve = obj(v.effects);
  const be = obj(b.effects);
  out.effects = {
    pet: PET_EFFECTS.includes(ve.pet) ? ve.pet : PET_EFFECTS.includes(be.pet) ? be.pet : 'fish',
    angry: ANGRY_EFFECTS.includes(ve.angry) ? ve.angry : ANGRY_EFFECTS.includes(be.angry) ? be.angry : 'steam',
  };

  const pickOwn = (key) => (own(v, key) ? v[key] : b[key]);
  const selections = (prefix, list) => {
    const kind = pickOwn(`${prefix}PresetKind`);
    out[`${prefix}PresetKind`] = kind === 'custom' ? 'custom' : 'system';
    const sel = pickOwn(`selected${prefix[0].toUpperCase()}${prefix.slice(1)}PresetId`);
    out[`selected${prefix[0].toUpperCase()}${prefix.slice(1)}PresetId`] = list.some((p) => p.id === sel) ? sel : null;
    const sys = pickOwn(`selected${prefix[0].toUpperCase()}${prefix.slice(1)}SystemPresetId`);
    out[`selected${prefix[0].toUpperCase()}${prefix.slice(1)}SystemPresetId`] = typeof sys === 'string' ? sys : null;
    const overrides = pickOwn(`${prefix}SystemPresetOverrides`);
    out[`${prefix}SystemPresetOverrides`] = isPlainObject(overrides) ? jsonCopy(overrides) : {};
  };
  out.typingCustomPresets = savedPresets(
    Array.isArray(v.typingCustomPresets) ? v.typingCustomPresets : b.typingCustomPresets,
    'typing-',
    '自定义 ',
    (p) => typingPresetSnapshot(p),
  );
  selections('typing', out.typingCustomPresets);
  out.touchCustomPresets = savedPresets(
    Array.isArray(v.touchCustomPresets) ? v.touchCustomPresets : b.touchCustomPresets,
    'touch-',
    '互动方案 ',
    (p) =>
      touchPresetSnapshot(
        normalizeBehavior(
          Object.fromEntries(TOUCH_SNAPSHOT_KEYS.filter((k) => own(p, k)).map((k) => [k, p[k]])),
          DEFAULT_BEHAVIOR,
        ),
      ),
  );
  selections('touch', out.touchCustomPresets);
  return out;
}

export const DEFAULT_BEHAVIOR = deepFreeze(normalizeBehavior(null, null));
defaultJson = JSON.stringify(DEFAULT_BEHAVIOR);

function deepFreeze(value) {
  if (value && typeof value === 'object') {
    for (const k of Object.keys(value)) deepFreeze(value[k]);
    Object.freeze(value);
  }
  return value;
}

// ---- idle plans ----

// The entries an idle plan plays, in order: the order's entries whose action
// is enabled, then the enabled actions that no entry mentions.
export function idleSequence(plan) {
  const p = obj(plan);
  const list = (k) => (Array.isArray(p[k]) ? p[k] : []);
  const enabled = [...list('head'), ...list('body'), ...list('tail'), ...list('window'), ...list('eyeActions')];
  if (obj(p.toy).mode && p.toy.mode !== 'off') enabled.push('toy');
  const set = new Set(enabled);
  const out = list('order').filter((e) => typeof e === 'string' && set.has(idleActionId(e)));
  const mentioned = new Set(out.map(idleActionId));
  for (const id of enabled)
    if (!mentioned.has(id)) {
      out.push(id);
      mentioned.add(id);
    }
  return out;
}

export function idlePlan(idle) {
  return copyPlan(obj(idle));
}

export function idleProfiles(idle) {
  const i = obj(idle);
  if (Array.isArray(i.profiles) && i.profiles.length) return i.profiles;
  return [{ id: 'default', name: '方案 1', ...idlePlan(i) }];
}
