// The preset pattern shared by the behaviour editors (idle plans, touch
// rules, typing anger, long idle): system presets the user can change (a
// changed preset is kept as that preset's override), a "custom" mode, and
// any number of user presets. Everything here is a pure function of the
// behaviour object and an adapter that says where an editor keeps its parts:
//
//   adapter = {
//     presets: [{id, name, ...}],
//     fresh(id)          → a new snapshot of the preset (null for an unknown id)
//     signature(snap)    → text that is equal for snapshots that play the same
//     read(behavior)     → {snapshot, kind, systemId, overrides, customs, customId}
//     write(behavior, parts) → a new behaviour with the given parts replaced
//     blank(snapshot)    → the snapshot the first "custom" click starts from
//     customSignature?(snap) → the signature user presets are compared by
//   }

import { copy } from '../../utils/values.js';
export const NAME_LIMIT = 40;
export const NAME_MISSING = '请先输入自定义方案名称。';

const freshSignatures = new WeakMap();
function freshSignature(adapter, id) {
  let cache = freshSignatures.get(adapter);
  if (!cache) freshSignatures.set(adapter, (cache = new Map()));
  if (!cache.has(id)) {
    const snap = adapter.fresh(id);
    cache.set(id, snap ? adapter.signature(snap) : null);
  }
  return cache.get(id);
}

export const presetMatches = (adapter, id, snapshot) => freshSignature(adapter, id) === adapter.signature(snapshot);

// The system preset the editor shows as selected, or null while a user
// preset (the custom kind) is active.
export function selectedSystemPreset(adapter, behavior) {
  const s = adapter.read(behavior);
  if (s.kind === 'custom') return null;
  if (adapter.presets.some((p) => p.id === s.systemId)) return s.systemId;
  const match = adapter.presets.find((p) => presetMatches(adapter, p.id, s.snapshot));
  return match ? match.id : adapter.presets[0].id;
}

// Card states: "current" (selected, unchanged), "modified" (selected,
// changed), "override" (another preset with a stored change), "idle".
export function systemCards(adapter, behavior) {
  const s = adapter.read(behavior);
  const selected = selectedSystemPreset(adapter, behavior);
  return adapter.presets.map((preset) => {
    const overridden = Object.hasOwn(s.overrides || {}, preset.id);
    let state = 'idle';
    if (preset.id === selected) state = presetMatches(adapter, preset.id, s.snapshot) ? 'current' : 'modified';
    else if (overridden) state = 'override';
    return { preset, state, restore: state === 'modified' || state === 'override' };
  });
}

export const CARD_STATE_TEXT = Object.freeze({
  current: '✓ 当前方案',
  modified: '✓ 已修改',
  override: '已修改',
  idle: '点击选择',
});

// Before every save of an edit: while a system preset is selected, a changed
// set is stored as its override and an unchanged one drops it.
export function reconcile(adapter, behavior) {
  const s = adapter.read(behavior);
  if (s.kind === 'custom') return behavior;
  const id = selectedSystemPreset(adapter, behavior);
  const overrides = { ...(s.overrides || {}) };
  if (presetMatches(adapter, id, s.snapshot)) delete overrides[id];
  else overrides[id] = copy(s.snapshot);
  return adapter.write(behavior, { kind: 'system', systemId: id, overrides });
}

// A click on a system card (or its "恢复默认" with restore true).
export function applySystem(adapter, behavior, id, { restore = false } = {}) {
  const s = adapter.read(behavior);
  const overrides = { ...(s.overrides || {}) };
  if (restore) delete overrides[id];
  const stored = !restore && Object.hasOwn(overrides, id) ? copy(overrides[id]) : null;
  const snapshot = stored || adapter.fresh(id);
  if (!snapshot) return behavior;
  return adapter.write(behavior, { snapshot, kind: 'system', systemId: id, overrides, customId: null });
}

// A click on a system card in an editor: the card already selected keeps the
// user's edits as they are (its "恢复默认" is the way back); any other loads.
export const keepsEdits = (adapter, behavior, id, restore = false) =>
  !restore && adapter.read(behavior).kind !== 'custom' && selectedSystemPreset(adapter, behavior) === id;

export function pickSystem(adapter, behavior, id, { restore = false } = {}) {
  if (keepsEdits(adapter, behavior, id, restore))
    return adapter.write(behavior, { kind: 'system', systemId: id, customId: null });
  return applySystem(adapter, behavior, id, { restore });
}

// The "自定义" card: custom kind; the first time (no user presets yet and not
// custom already) the editor starts from the adapter's blank snapshot.
export function chooseCustom(adapter, behavior) {
  const s = adapter.read(behavior);
  const first = s.kind !== 'custom' && !(s.customs || []).length;
  const parts = { kind: 'custom' };
  if (first && adapter.blank) parts.snapshot = adapter.blank(s.snapshot);
  return adapter.write(behavior, parts);
}

export const trimName = (name) => (typeof name === 'string' ? name.trim().slice(0, NAME_LIMIT) : '');

// Saves the current set as a new user preset. Without a name: an error,
// unless the editor gives a fallback name.
export function saveCustom(adapter, behavior, name, id, { fallbackName = null, limit = Infinity } = {}) {
  const s = adapter.read(behavior);
  const customs = [...(s.customs || [])];
  if (customs.length >= limit) return { error: '自定义方案已达上限。' };
  let trimmed = trimName(name);
  if (!trimmed) {
    if (!fallbackName) return { error: NAME_MISSING };
    trimmed = fallbackName(customs.length + 1);
  }
  customs.push({ ...copy(s.snapshot), id, name: trimmed });
  return { name: trimmed, behavior: adapter.write(behavior, { customs, customId: id, kind: 'custom' }) };
}

export function updateCustom(adapter, behavior, name) {
  const s = adapter.read(behavior);
  const index = (s.customs || []).findIndex((p) => p.id === s.customId);
  if (index < 0) return { error: '请先选择要更新的自定义方案。' };
  const customs = [...s.customs];
  const trimmed = trimName(name) || customs[index].name;
  customs[index] = { ...copy(s.snapshot), id: s.customId, name: trimmed };
  return { name: trimmed, behavior: adapter.write(behavior, { customs, kind: 'custom' }) };
}

export function deleteCustom(adapter, behavior) {
  const s = adapter.read(behavior);
  const index = (s.customs || []).findIndex((p) => p.id === s.customId);
  if (index < 0) return { error: '请先选择要删除的自定义方案。' };
  const customs = s.customs.filter((_, i) => i !== index);
  const before = customs[Math.max(0, index - 1)];
  return {
    name: s.customs[index].name,
    behavior: adapter.write(behavior, { customs, customId: before ? before.id : null }),
  };
}

export function loadCustom(adapter, behavior, id) {
  const s = adapter.read(behavior);
  const preset = (s.customs || []).find((p) => p.id === id);
  if (!preset) return behavior;
  const { id: _id, name: _name, ...snapshot } = copy(preset);
  return adapter.write(behavior, { snapshot, kind: 'custom', customId: id });
}

const customSig = (adapter, snap) => (adapter.customSignature || adapter.signature)(snap);

// Whether the loaded user preset still equals the current set: "same",
// "changed", or "none" when no user preset is loaded.
export function customStatus(adapter, behavior) {
  const s = adapter.read(behavior);
  const preset = (s.customs || []).find((p) => p.id === s.customId);
  if (!preset) return 'none';
  return customSig(adapter, preset) === customSig(adapter, s.snapshot) ? 'same' : 'changed';
}

export function customEntries(adapter, behavior) {
  const s = adapter.read(behavior);
  const current = customSig(adapter, s.snapshot);
  return (s.customs || []).map((preset) => ({
    preset,
    current: preset.id === s.customId && customSig(adapter, preset) === current,
  }));
}
