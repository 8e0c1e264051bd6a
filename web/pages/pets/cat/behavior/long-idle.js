// The long-idle plan: queues ("profiles") of desktop trips and window play
// that run after the user has been away for a while.

import { DESKTOP_ADVENTURES, desktopAdventure } from './desktop-adventures.js';
import { WINDOW_ACTIONS, WINDOW_DURATION_DEFAULTS } from './window-actions.js';
import { DEFAULT_STATE_CONTROLS, normalizeStateControls, desktopActionOptions } from './state-controls.js';
import { clamp, roundTo } from '../core/math.js';
import { isPlainObject, isFiniteNumber, jsonCopy, cutText, deepFreeze } from '../core/values.js';

const item = (a) => Object.freeze({ id: a.id, label: a.label });

export const LONG_IDLE_GROUPS = Object.freeze([
  Object.freeze({ id: 'desktop', label: '桌面活动', actions: Object.freeze(DESKTOP_ADVENTURES.map(item)) }),
  Object.freeze({
    id: 'window',
    label: '窗口互动',
    actions: Object.freeze(WINDOW_ACTIONS.filter((a) => a.id !== 'return').map(item)),
  }),
]);

export const LONG_IDLE_ACTION_IDS = Object.freeze(LONG_IDLE_GROUPS.flatMap((g) => g.actions.map((a) => a.id)));
export const LONG_IDLE_UNITS = Object.freeze(['seconds', 'minutes', 'hours']);
export const LONG_IDLE_MODES = Object.freeze(['auto', 'sequence', 'random']);
export const LONG_IDLE_PROFILE_LIMIT = 20;
export const LONG_IDLE_PRESET_LIMIT = 20;
export const LONG_IDLE_STEP_MIN = 1;
export const LONG_IDLE_STEP_MAX = 60;
export const LONG_IDLE_AFTER_MAX = 7200;

const UNIT_MS = { seconds: 1000, minutes: 60000, hours: 3600000 };

// The action id of a plan entry: the part before "~".
export function longIdleActionId(entry) {
  return typeof entry === 'string' ? entry.split('~')[0] : '';
}

// Plans stored before running became a property of jumping used "walk".
function migrateEntry(entry) {
  if (typeof entry !== 'string') return null;
  const id = longIdleActionId(entry);
  if (id === 'walk') return 'jump' + entry.slice(id.length);
  return entry;
}

function stepSeconds(value) {
  return isFiniteNumber(value) ? roundTo(clamp(value, LONG_IDLE_STEP_MIN, LONG_IDLE_STEP_MAX), 1) : undefined;
}

function normalizeActions(value) {
  if (!Array.isArray(value)) return [];
  const out = [];
  for (const raw of value) {
    const entry = migrateEntry(raw);
    if (entry === null || !LONG_IDLE_ACTION_IDS.includes(longIdleActionId(entry)) || out.includes(entry)) continue;
    out.push(entry);
  }
  return out;
}

// The stored seconds of a key in a durations map, also under its pre-migration name.
function lookup(map, key) {
  if (!isPlainObject(map)) return undefined;
  if (Object.hasOwn(map, key)) {
    const s = stepSeconds(map[key]);
    if (s !== undefined) return s;
  }
  if (longIdleActionId(key) === 'jump') {
    const old = 'walk' + key.slice(4);
    if (Object.hasOwn(map, old)) return stepSeconds(map[old]);
  }
  return undefined;
}

function normalizeDurations(value, fallback, actions) {
  const out = {};
  for (const key of [...LONG_IDLE_ACTION_IDS, ...actions]) {
    if (Object.hasOwn(out, key)) continue;
    const s = lookup(value, key) ?? lookup(fallback, key);
    if (s !== undefined) out[key] = s;
  }
  return out;
}

function trimmedText(value, max) {
  return typeof value === 'string' ? cutText(value.trim(), max) : '';
}

function uniqueId(id, used) {
  let out = id;
  while (used.has(out)) out += '-copy';
  used.add(out);
  return out;
}

function normalizeProfiles(list, topDurations, idFor, nameFor) {
  const used = new Set();
  return list
    .filter(isPlainObject)
    .slice(0, LONG_IDLE_PROFILE_LIMIT)
    .map((p, i) => {
      const actions = normalizeActions(p.actions);
      return {
        id: uniqueId(trimmedText(p.id, 64) || idFor(i + 1), used),
        name: trimmedText(p.name, 40) || nameFor(i + 1),
        actions,
        durations: normalizeDurations(p.durations, topDurations, actions),
      };
    });
}

function afterValueOf(src) {
  if (isFiniteNumber(src.afterValue)) return src.afterValue;
  if (isFiniteNumber(src.afterMinutes)) return src.afterMinutes;
  return undefined;
}

function afterValue(value) {
  return clamp(Math.round(value), 1, LONG_IDLE_AFTER_MAX);
}

const RAW_DEFAULT = {
  enabled: false,
  afterValue: 5,
  afterUnit: 'minutes',
  playbackMode: 'sequence',
  actions: [],
  durations: {},
  profiles: [],
  selectedProfileId: 'default',
  presetKind: 'system',
  selectedSystemPresetId: null,
  selectedCustomPresetId: null,
  systemPresetOverrides: {},
  customPresets: [],
  actionSeconds: 30,
  settings: { ...DEFAULT_STATE_CONTROLS, windowStay: 20 },
};

export function normalizeLongIdle(input, base) {
  const v = isPlainObject(input) ? input : {};
  const b = isPlainObject(base) ? base : RAW_DEFAULT;

  const topActions = normalizeActions(Array.isArray(v.actions) ? v.actions : b.actions);
  const topDurations = normalizeDurations(v.durations, b.durations, topActions);

  let sourceProfiles = null;
  if (Array.isArray(v.profiles) && v.profiles.some(isPlainObject)) sourceProfiles = v.profiles;
  else if (Array.isArray(b.profiles) && b.profiles.some(isPlainObject)) sourceProfiles = b.profiles;
  const profiles = sourceProfiles
    ? normalizeProfiles(
        sourceProfiles,
        topDurations,
        (n) => `long-profile-${n}`,
        (n) => `方案 ${n}`,
      )
    : [{ id: 'default', name: '方案 1', actions: topActions, durations: topDurations }];

  const selected =
    profiles.find((p) => p.id === v.selectedProfileId) ??
    profiles.find((p) => p.id === b.selectedProfileId) ??
    profiles[0];

  const baseSettings = isPlainObject(b.settings) ? b.settings : RAW_DEFAULT.settings;
  const settings = normalizeStateControls(v.settings, baseSettings);
  settings.windowStay = Math.max(1, settings.windowStay);

  const presetSource = Array.isArray(v.customPresets)
    ? v.customPresets
    : Array.isArray(b.customPresets)
      ? b.customPresets
      : [];
  const presetIds = new Set();
  const customPresets = [];
  presetSource
    .filter(isPlainObject)
    .slice(0, LONG_IDLE_PRESET_LIMIT)
    .forEach((p, i) => {
      const n = i + 1;
      const list = Array.isArray(p.profiles) ? p.profiles : [];
      const presetProfiles = normalizeProfiles(
        list,
        {},
        (k) => `cp-${n}-${k}`,
        (k) => `方案 ${k}`,
      );
      if (!presetProfiles.length) return;
      const after = afterValueOf(p);
      customPresets.push({
        id: uniqueId(trimmedText(p.id, 64) || `custom-${n}`, presetIds),
        name: trimmedText(p.name, 40) || `自定义方案 ${n}`,
        playbackMode: LONG_IDLE_MODES.includes(p.playbackMode) ? p.playbackMode : 'sequence',
        afterValue: after === undefined ? 5 : afterValue(after),
        afterUnit: LONG_IDLE_UNITS.includes(p.afterUnit) ? p.afterUnit : 'minutes',
        profiles: presetProfiles,
      });
    });

  const after = afterValueOf(v) ?? afterValueOf(b);
  let afterUnit;
  if (LONG_IDLE_UNITS.includes(v.afterUnit)) afterUnit = v.afterUnit;
  else if (isFiniteNumber(v.afterMinutes)) afterUnit = 'minutes';
  else if (LONG_IDLE_UNITS.includes(b.afterUnit)) afterUnit = b.afterUnit;
  else afterUnit = 'minutes';

  const pick = (key, ok, def) => (ok(v[key]) ? v[key] : ok(b[key]) ? b[key] : def);
  const isNullableText = (x) => typeof x === 'string' || x === null;
  const overrides = pick('systemPresetOverrides', isPlainObject, {});
  const actionSeconds = pick('actionSeconds', isFiniteNumber, 30);

  return {
    enabled: typeof v.enabled === 'boolean' ? v.enabled : b.enabled === true,
    afterValue: after === undefined ? 5 : afterValue(after),
    afterUnit,
    playbackMode: pick('playbackMode', (x) => LONG_IDLE_MODES.includes(x), 'sequence'),
    actions: [...selected.actions],
    durations: { ...selected.durations },
    profiles,
    selectedProfileId: selected.id,
    presetKind: pick('presetKind', (x) => x === 'system' || x === 'custom', 'system'),
    selectedSystemPresetId: pick('selectedSystemPresetId', isNullableText, null),
    selectedCustomPresetId: pick('selectedCustomPresetId', isNullableText, null),
    systemPresetOverrides: jsonCopy(overrides),
    customPresets,
    actionSeconds: clamp(Math.round(actionSeconds), 1, 600),
    settings,
  };
}

export const DEFAULT_LONG_IDLE = deepFreeze(normalizeLongIdle(null));

// Whether a stored plan (its actions or any of its profiles) still uses the old "walk".
export function longIdleUsesWalk(value) {
  if (!isPlainObject(value)) return false;
  const lists = [value.actions, ...(Array.isArray(value.profiles) ? value.profiles.map((p) => p?.actions) : [])];
  return lists.some((l) => Array.isArray(l) && l.some((e) => longIdleActionId(e) === 'walk'));
}

// Time to wait for before the plan starts, in milliseconds.
export function longIdleDelayMs(config) {
  const c = isPlainObject(config) ? config : {};
  const value = isFiniteNumber(c.afterValue) ? c.afterValue : 5;
  return value * (UNIT_MS[c.afterUnit] ?? UNIT_MS.minutes);
}

// Length in seconds of one step of the queue.
export function longIdleDuration(entry, config, settings) {
  const c = isPlainObject(config) ? config : {};
  const id = longIdleActionId(entry);
  const saved = lookup(c.durations, entry) ?? lookup(c.durations, id);
  if (saved !== undefined) return saved;
  const s = normalizeStateControls(isPlainObject(settings) ? settings : c.settings);
  let seconds;
  const adventure = desktopAdventure(id);
  if (id === 'desktopRun' && s.runMode === 'follow') seconds = s.actionSeconds;
  else if (adventure) seconds = adventure.seconds / desktopActionOptions(id, s).speed;
  else if (s.windowStay > 0) seconds = s.windowStay;
  else seconds = WINDOW_DURATION_DEFAULTS[id] ?? 10;
  return stepSeconds(seconds);
}

// The plan the long-idle player runs: order and timing from the plan, the
// action properties from the behaviour's state controls.
export function resolveLongIdle(behavior) {
  const bh = isPlainObject(behavior) ? behavior : {};
  const plan = normalizeLongIdle(bh.longIdle);
  const controls = normalizeStateControls(bh.stateControls);
  return { ...plan, settings: controls, actionSeconds: controls.actionSeconds };
}
