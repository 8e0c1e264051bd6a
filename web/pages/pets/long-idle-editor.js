// The long idle editor ("长时间待机行为"): after how long without input the
// desktop pet starts its plans of desktop trips and window play, the plans
// themselves, the playback mode, the system presets (kept here) and user
// presets, and the desktop pet's long-idle status.
//
// createLongIdleEditor(root, {getBehavior, save, getPlayback}) → {paint(busy), paintPlayback()}

import {
  LONG_IDLE_GROUPS,
  LONG_IDLE_PROFILE_LIMIT,
  LONG_IDLE_PRESET_LIMIT,
  LONG_IDLE_AFTER_MAX,
  longIdleActionId,
  longIdleDuration,
} from './cat/behavior/long-idle.js';
import * as presets from './preset-model.js';
import {
  el,
  button,
  fold,
  switchRow,
  optionCards,
  actionCard,
  createPlaylist,
  progressLines,
  createPresetArea,
  numberInput,
  setValue,
  MODE_NAMES,
  PLAYBACK_MODES,
  uuid,
  newPlanName,
  copyName,
  seconds,
} from './editor-kit.js';
import { LONG_IDLE_PRESETS, createLongIdlePreset } from './long-idle-presets.js';
import { copy as clone } from '../../utils/values.js';

export { LONG_IDLE_PRESETS, createLongIdlePreset } from './long-idle-presets.js';

export const LONG_IDLE_GLYPHS = Object.freeze({
  desktopWander: '↝',
  desktopRun: '»',
  desktopRoll: '↻',
  desktopBird: '⌁',
  desktopApproach: '⇲',
  desktopPoop: '♨',
  jump: '↗',
  taskbar: '↔',
  wash: '✧',
  doze: 'Zᶻ',
});
const LABELS = new Map(LONG_IDLE_GROUPS.flatMap((g) => g.actions.map((a) => [a.id, a.label])));
const label = (key) => LABELS.get(longIdleActionId(key)) || key;
const UNITS = [
  ['seconds', '秒'],
  ['minutes', '分钟'],
  ['hours', '小时'],
];

const stepsOf = (profile, settings) =>
  (profile.actions || []).map((k) => [longIdleActionId(k), longIdleDuration(k, profile, settings)]);

export function longIdleAdapter(getSettings) {
  return {
    presets: LONG_IDLE_PRESETS,
    fresh: createLongIdlePreset,
    signature: (s) =>
      JSON.stringify([
        s?.playbackMode ?? 'sequence',
        (s?.profiles || []).map((p) => [p.name, stepsOf(p, getSettings())]),
      ]),
    customSignature: (s) =>
      JSON.stringify([
        s?.playbackMode ?? 'sequence',
        s?.afterValue,
        s?.afterUnit,
        (s?.profiles || []).map((p) => [p.name, stepsOf(p, getSettings())]),
      ]),
    read: (b) => ({
      snapshot: {
        playbackMode: b.longIdle.playbackMode,
        afterValue: b.longIdle.afterValue,
        afterUnit: b.longIdle.afterUnit,
        profiles: b.longIdle.profiles,
        selectedProfileId: b.longIdle.selectedProfileId,
      },
      kind: b.longIdle.presetKind,
      systemId: b.longIdle.selectedSystemPresetId,
      overrides: b.longIdle.systemPresetOverrides,
      customs: b.longIdle.customPresets,
      customId: b.longIdle.selectedCustomPresetId,
    }),
    write(b, parts) {
      const li = { ...b.longIdle };
      if (parts.snapshot) {
        const s = clone(parts.snapshot);
        const profiles = s.profiles.map((p) => ({ ...p, id: uuid() }));
        const index = Math.max(
          0,
          s.profiles.findIndex((p) => p.id === s.selectedProfileId),
        );
        Object.assign(li, {
          playbackMode: s.playbackMode,
          afterValue: s.afterValue ?? li.afterValue,
          afterUnit: s.afterUnit ?? li.afterUnit,
          profiles,
          selectedProfileId: profiles[index]?.id ?? null,
          actions: profiles[index]?.actions ?? [],
          durations: profiles[index]?.durations ?? {},
        });
      }
      if ('kind' in parts) li.presetKind = parts.kind;
      if ('systemId' in parts) li.selectedSystemPresetId = parts.systemId;
      if ('overrides' in parts) li.systemPresetOverrides = parts.overrides;
      if ('customs' in parts) li.customPresets = parts.customs;
      if ('customId' in parts) li.selectedCustomPresetId = parts.customId;
      return { ...b, longIdle: li };
    },
    blank: (s) => ({ ...s, profiles: [{ id: uuid(), name: '方案 1', actions: [], durations: {} }] }),
  };
}

// A click on the card that is already the current one.
const CURRENT_KEPT = '已是当前方案，你的修改保持不变。';

export function longIdleStatusText(status, { enabled, hasSteps }) {
  const s = status && typeof status === 'object' ? status : {};
  const prefix = '桌面小猫 · ';
  const named = s.profileName ? `${s.profileName} · ` : '';
  let now;
  const phase = !enabled ? 'disabled' : !hasSteps ? 'empty' : s.phase;
  switch (phase) {
    case 'playing':
      now = `${named}正在执行 ${s.step}/${s.total}：${label(s.action)} · 剩余 ${(Math.max(0, s.remainingMs || 0) / 1000).toFixed(1)} 秒`;
      break;
    case 'searching':
      now = `${named}${label(s.action)} · 正在寻找可落脚的窗口…`;
      break;
    case 'transitioning':
      now = `正在收势：${label(s.action)}${s.nextAction ? ` → ${label(s.nextAction)}` : ''}`;
      break;
    case 'disabled':
      now = '长时间待机已关闭';
      break;
    case 'empty':
      now = '请选择要播放的动作';
      break;
    case 'waiting':
      now =
        Number.isFinite(s.remainingMs) && s.remainingMs > 0
          ? `等待空闲 · ${Math.ceil(s.remainingMs / 1000)} 秒后开始`
          : '等待闲置触发';
      break;
    case 'blocked':
      now = s.blockReason ? `等待当前互动结束（${s.blockReason}）` : '等待当前互动结束';
      break;
    case 'error':
      now = `动作暂未执行：${s.message || '稍后重试'}`;
      break;
    default:
      now = '桌面小猫尚未运行';
  }
  const next =
    s.nextAction && phase !== 'disabled'
      ? `下一个动作 · ${s.nextProfileName || '当前方案'} · ${label(s.nextAction)}${Number.isFinite(s.nextDuration) ? ` · ${seconds(s.nextDuration)} 秒` : ''}`
      : '下一个动作 —';
  return { now: prefix + now, next };
}

// The editor's context: the behaviour it edits, the commit of a changed
// long idle (refused while a save is running) and the painted parts (`ui`).
function editorContext(root, { getBehavior, save, getPlayback }) {
  const s = {
    doc: root.ownerDocument,
    save,
    getPlayback,
    busy: false,
    lastFollowed: null,
    feedback: null,
    planShape: '',
    ui: {},
  };
  s.behavior = () => getBehavior();
  s.li = () => s.behavior().longIdle;
  s.settings = () => s.behavior()?.stateControls;
  s.adapter = longIdleAdapter(s.settings);
  s.commit = (nextLongIdle) => {
    if (s.busy) return;
    save(presets.reconcile(s.adapter, { ...s.behavior(), longIdle: nextLongIdle }));
  };
  s.selected = () => s.li().profiles.find((p) => p.id === s.li().selectedProfileId) || s.li().profiles[0];
  const selectedIndex = (l) =>
    Math.max(
      0,
      l.profiles.findIndex((p) => p.id === l.selectedProfileId),
    );
  // fn(profile) → the changed profile, or null for no change.
  s.editProfile = (fn) => {
    const l = clone(s.li());
    const i = selectedIndex(l);
    const out = fn(l.profiles[i]);
    if (!out) return;
    l.profiles[i] = out;
    s.commit({ ...l, actions: out.actions, durations: out.durations });
  };
  // fn(profiles, selected index) → {profiles, selected}, or null.
  s.profilesOp = (fn) => {
    const l = clone(s.li());
    const out = fn(l.profiles, selectedIndex(l));
    if (!out) return;
    const sel = out.profiles.find((p) => p.id === out.selected) || out.profiles[0];
    s.commit({
      ...l,
      profiles: out.profiles,
      selectedProfileId: sel.id,
      actions: sel.actions,
      durations: sel.durations,
    });
  };
  return s;
}

function buildHeader(s) {
  const header = el(s.doc, 'div', 'pet-section-head');
  const enabled = switchRow(s.doc, '开启长时间待机行为');
  header.append(enabled.row);
  enabled.input.addEventListener('change', () => {
    const on = enabled.input.checked;
    enabled.input.checked = !on;
    s.commit({ ...s.li(), enabled: on });
  });
  s.ui.enabled = enabled;
  return header;
}

// The system presets and the saved custom ones.
function buildPresetArea(s) {
  const { adapter, save, behavior } = s;
  const report = (text) => {
    area.message(text);
    s.feedback = text;
  };
  const area = createPresetArea(s.doc, {
    adapter,
    groupLabel: '系统预设',
    customText: '保存自己的动作搭配，随时切换回来。',
    note: () => '选择后替换播放方式与动作方案，可在下方继续调整。',
    cardLines: (p) => [`${MODE_NAMES[p.mode]}播放`, p.description, p.plans.map((x) => x.name).join(' · ')],
    customState: (b, active) => `${active ? '✓ 当前为自定义 · ' : ''}已保存 ${b.longIdle.customPresets.length} 套`,
    areaOpen: (b) => b.longIdle.presetKind === 'custom',
    customLine: (p, current) =>
      `${current ? '✓ 当前方案 · ' : ''}${MODE_NAMES[p.playbackMode] || '顺序'} · ${p.profiles.length} 套动作方案`,
    statusText: (status) =>
      status === 'same'
        ? '当前配置与已保存方案一致。'
        : status === 'changed'
          ? '当前配置已调整，点击“更新此方案”保存。'
          : '',
    deleteLabel: '删除',
    saveDisabled: (b) => b.longIdle.customPresets.length >= LONG_IDLE_PRESET_LIMIT,
    onSystem: (id, restore) => {
      const current = behavior();
      const kept = presets.keepsEdits(adapter, current, id, restore);
      save(presets.pickSystem(adapter, current, id, { restore }));
      if (kept) report(CURRENT_KEPT);
    },
    onCustom: () => save(presets.chooseCustom(adapter, behavior())),
    onSave: (name) => {
      const r = presets.saveCustom(adapter, behavior(), name, uuid(), {
        fallbackName: (n) => `自定义方案 ${n}`,
        limit: LONG_IDLE_PRESET_LIMIT,
      });
      if (r.error) return report(r.error);
      report(`已保存「${r.name}」。`);
      save(r.behavior);
    },
    onUpdate: (name) => {
      const r = presets.updateCustom(adapter, behavior(), name);
      if (r.error) return report(r.error);
      report(`已更新「${r.name}」。`);
      save(r.behavior);
    },
    onDelete: () => {
      const r = presets.deleteCustom(adapter, behavior());
      if (r.error) return report(r.error);
      report(`已删除「${r.name}」。`);
      save(r.behavior);
    },
    onLoad: (id) => save(presets.loadCustom(adapter, behavior(), id)),
  });
  s.ui.area = area;
  return area;
}

// How long the computer stays idle before the long idle starts.
function buildTrigger(s) {
  const { doc, li } = s;
  const triggerFold = fold(doc, '触发时间');
  const afterRow = el(doc, 'label', 'pet-field');
  const after = numberInput(doc, { min: 1, max: LONG_IDLE_AFTER_MAX, step: 1 });
  afterRow.append(el(doc, 'span', '', '闲置多久后开始'), after);
  const unitRow = el(doc, 'label', 'pet-field');
  const unit = el(doc, 'select', 'pet-select');
  for (const [value, text] of UNITS) unit.append(Object.assign(el(doc, 'option', '', text), { value }));
  unitRow.append(el(doc, 'span', '', '时间单位'), unit);
  after.addEventListener('change', () => {
    const v = Number(after.value);
    if (after.value === '' || !Number.isInteger(v) || v < 1 || v > LONG_IDLE_AFTER_MAX) {
      after.value = String(li().afterValue);
      return;
    }
    if (v !== li().afterValue) s.commit({ ...li(), afterValue: v });
  });
  unit.addEventListener('change', () => {
    const v = unit.value;
    unit.value = li().afterUnit;
    if (UNITS.some(([u]) => u === v) && v !== li().afterUnit) s.commit({ ...li(), afterUnit: v });
  });
  triggerFold.root.append(afterRow, unitRow);
  Object.assign(s.ui, { after, unit });
  return triggerFold.root;
}

// One card per action: a click adds it to the plan, its field sets the
// length of its first step.
function buildActionCards(s) {
  const { doc, settings } = s;
  const cards = new Map();
  const folds = LONG_IDLE_GROUPS.map((group) => {
    const f = fold(doc, group.label);
    const grid = el(doc, 'div', 'pet-action-grid');
    for (const a of group.actions) {
      const card = actionCard(doc, {
        label: a.label,
        glyph: LONG_IDLE_GLYPHS[a.id],
        onAdd: () =>
          s.editProfile((p) => {
            const first = p.actions.find((k) => longIdleActionId(k) === a.id);
            const key = first ? `${a.id}~${uuid()}` : a.id;
            p.actions.push(key);
            if (first) p.durations[key] = longIdleDuration(first, p, settings());
            return p;
          }),
        onDuration: (value) =>
          s.editProfile((p) => {
            const first = p.actions.find((k) => longIdleActionId(k) === a.id);
            if (!first) return null;
            p.durations[first] = value;
            return p;
          }),
      });
      cards.set(a.id, card);
      grid.append(card.root);
    }
    f.root.append(grid);
    return f.root;
  });
  s.ui.cards = cards;
  return folds;
}

// The selected plan's steps: moved, copied, removed and timed.
function buildPlaylist(s) {
  const { settings } = s;
  return createPlaylist(s.doc, {
    label: '动作顺序',
    copy: true,
    remove: true,
    durations: true,
    onMove: (i, dir) =>
      s.editProfile((p) => {
        const j = i + dir;
        if (j < 0 || j >= p.actions.length) return null;
        [p.actions[i], p.actions[j]] = [p.actions[j], p.actions[i]];
        return p;
      }),
    onCopy: (i) =>
      s.editProfile((p) => {
        const key = `${longIdleActionId(p.actions[i])}~${uuid()}`;
        p.durations[key] = longIdleDuration(p.actions[i], p, settings());
        p.actions.splice(i + 1, 0, key);
        return p;
      }),
    onRemove: (i) =>
      s.editProfile((p) => {
        const [key] = p.actions.splice(i, 1);
        if (key !== longIdleActionId(key)) delete p.durations[key];
        return p;
      }),
    onDuration: (i, value) =>
      s.editProfile((p) => {
        const key = p.actions[i];
        const old = longIdleDuration(key, p, settings());
        const next = longIdleDuration(key, { durations: { [key]: value } }, settings());
        if (next === old && p.durations[key] !== undefined) return null;
        p.durations[key] = next;
        return p;
      }),
  });
}

// The plan buttons: add, copy, delete, move up and down, and the name.
function bindPlanButtons(s) {
  const { addPlan, copyPlan, deletePlan, upPlan, downPlan, nameInput } = s.ui;
  addPlan.addEventListener('click', () =>
    s.profilesOp((list) => {
      if (list.length >= LONG_IDLE_PROFILE_LIMIT) return null;
      const p = { id: uuid(), name: newPlanName(list.map((x) => x.name)), actions: [], durations: {} };
      return { profiles: [...list, p], selected: p.id };
    }),
  );
  copyPlan.addEventListener('click', () =>
    s.profilesOp((list, i) => {
      if (list.length >= LONG_IDLE_PROFILE_LIMIT) return null;
      const p = { ...clone(list[i]), id: uuid(), name: copyName(list[i].name) };
      list.splice(i + 1, 0, p);
      return { profiles: list, selected: p.id };
    }),
  );
  deletePlan.addEventListener('click', () =>
    s.profilesOp((list, i) => {
      if (list.length <= 1) return null;
      list.splice(i, 1);
      return { profiles: list, selected: list[Math.max(0, i - 1)].id };
    }),
  );
  const move = (dir) =>
    s.profilesOp((list, i) => {
      const j = i + dir;
      if (j < 0 || j >= list.length) return null;
      [list[i], list[j]] = [list[j], list[i]];
      return { profiles: list, selected: list[j].id };
    });
  upPlan.addEventListener('click', () => move(-1));
  downPlan.addEventListener('click', () => move(1));
  nameInput.addEventListener('change', () =>
    s.editProfile((p) => {
      const name = presets.trimName(nameInput.value);
      if (!name || name === p.name) {
        nameInput.value = p.name;
        return null;
      }
      return { ...p, name };
    }),
  );
}

// Right: mode, plans, playlist and status.
function buildPlanColumn(s) {
  const { doc, ui } = s;
  const right = el(doc, 'section', 'pet-column');
  ui.modeCards = optionCards(doc, '方案播放方式', PLAYBACK_MODES, (mode) => {
    if (mode !== s.li().playbackMode) s.commit({ ...s.li(), playbackMode: mode });
  });
  ui.modeHint = el(doc, 'p', 'pet-hint');
  const plans = el(doc, 'div', 'pet-plans');
  const plansHead = el(doc, 'div', 'pet-plans-head');
  ui.addPlan = button(doc, '＋ 新增');
  ui.copyPlan = button(doc, '复制');
  ui.upPlan = button(doc, '↑', 'ghost-button icon', '方案上移');
  ui.downPlan = button(doc, '↓', 'ghost-button icon', '方案下移');
  plansHead.append(el(doc, 'h4', '', '动作方案'), ui.addPlan, ui.copyPlan, ui.upPlan, ui.downPlan);
  ui.planList = el(doc, 'div', 'pet-plan-list');
  ui.planList.setAttribute('role', 'group');
  ui.planList.setAttribute('aria-label', '动作方案列表');
  const editing = el(doc, 'div', 'pet-playlist-box');
  const editingHead = el(doc, 'div', 'pet-plans-head');
  ui.editingTitle = el(doc, 'h4');
  ui.deletePlan = button(doc, '删除方案');
  editingHead.append(ui.editingTitle, ui.deletePlan);
  const nameRow = el(doc, 'label', 'pet-field');
  ui.nameInput = el(doc, 'input', 'pet-text');
  ui.nameInput.type = 'text';
  ui.nameInput.maxLength = presets.NAME_LIMIT;
  nameRow.append(el(doc, 'span', '', '方案名称'), ui.nameInput);
  ui.playlist = buildPlaylist(s);
  const stepNote = el(doc, 'p', 'pet-hint pet-note', '每项可设置 1～60 秒，时间到后自动衔接下一项。');
  ui.progress = progressLines(doc);
  editing.append(editingHead, nameRow, el(doc, 'span', 'pet-field-caption', '动作顺序'), stepNote, ui.playlist.root);
  plans.append(plansHead, ui.planList);
  right.append(
    el(doc, 'span', 'pet-field-caption', '方案播放方式'),
    ui.modeCards.root,
    ui.modeHint,
    plans,
    editing,
    ui.progress.root,
  );
  bindPlanButtons(s);
  return right;
}

function paintPlans(s, l, running) {
  const { doc } = s;
  const shape = JSON.stringify([l.profiles.map((p) => [p.id, p.name, p.actions.length]), l.selectedProfileId, running]);
  if (shape === s.planShape) return;
  s.planShape = shape;
  s.ui.planList.replaceChildren(
    ...l.profiles.map((p) => {
      const b = button(doc, '', `pet-plan-card${p.id === l.selectedProfileId ? ' active' : ''}`);
      b.dataset.profile = p.id;
      b.setAttribute('aria-pressed', String(p.id === l.selectedProfileId));
      b.append(
        el(doc, 'strong', '', p.name),
        el(doc, 'span', '', p.id === running ? '执行中' : `${p.actions.length} 个动作`),
      );
      b.addEventListener('click', () => {
        if (p.id !== s.li().selectedProfileId)
          s.commit({ ...s.li(), selectedProfileId: p.id, actions: p.actions, durations: p.durations });
      });
      return b;
    }),
  );
}

// The selected plan's buttons and name.
function paintPlanButtons(s, l, p) {
  const { addPlan, copyPlan, deletePlan, upPlan, downPlan, editingTitle, nameInput } = s.ui;
  addPlan.disabled = l.profiles.length >= LONG_IDLE_PROFILE_LIMIT;
  copyPlan.disabled = addPlan.disabled;
  deletePlan.disabled = l.profiles.length <= 1;
  const i = l.profiles.indexOf(p);
  upPlan.disabled = i <= 0;
  downPlan.disabled = i >= l.profiles.length - 1;
  editingTitle.textContent = `正在编辑：${p.name}`;
  if (s.doc.activeElement !== nameInput) nameInput.value = p.name;
}

function paintEditor(s, isBusy) {
  const { ui } = s;
  s.busy = Boolean(isBusy);
  const b = s.behavior();
  if (!b) return;
  const l = s.li();
  ui.enabled.input.checked = l.enabled === true;
  ui.area.paint(b, s.busy);
  if (s.feedback) ui.area.message(s.feedback);
  setValue(ui.after, l.afterValue);
  if (ui.unit.value !== l.afterUnit) ui.unit.value = l.afterUnit;
  ui.modeCards.paint(l.playbackMode);
  ui.modeHint.textContent = PLAYBACK_MODES.find((m) => m.value === l.playbackMode)?.hint ?? '';
  const p = s.selected();
  for (const [id, card] of ui.cards) {
    const first = p.actions.find((k) => longIdleActionId(k) === id);
    card.paint(
      p.actions.filter((k) => longIdleActionId(k) === id).length,
      longIdleDuration(first || id, p, b.stateControls),
    );
  }
  paintPlanButtons(s, l, p);
  paintPlayback(s);
}

const RUNNING_PHASES = ['playing', 'transitioning', 'searching'];

// Follow the pet: show the plan it plays. → whether the selection changed.
function followPet(s, l, status) {
  if (
    !s.busy &&
    RUNNING_PHASES.includes(status.phase) &&
    status.profileId &&
    status.profileId !== l.selectedProfileId &&
    status.profileId !== s.lastFollowed &&
    l.profiles.some((p) => p.id === status.profileId)
  ) {
    s.lastFollowed = status.profileId;
    const p = l.profiles.find((x) => x.id === status.profileId);
    s.commit({ ...l, selectedProfileId: p.id, actions: p.actions, durations: p.durations });
    return true;
  }
  return false;
}

function paintSteps(s, b, p, status, running) {
  const { playlist } = s.ui;
  const marks = {};
  if (running === p.id && Number.isInteger(status.step) && status.step > 0) {
    const key = p.actions[status.step - 1];
    if (key) {
      for (const k of p.actions) marks[k] = 'waiting';
      marks[key] = 'current';
    }
  }
  playlist.paint(
    p.actions.map((key) => ({ key, label: label(key), seconds: longIdleDuration(key, p, b.stateControls) })),
    marks,
  );
  for (const row of playlist.root.children) {
    if (row.dataset.mark === 'current') {
      row.querySelector('.pet-playlist-mark').textContent =
        status.phase === 'transitioning' ? '收势中' : status.phase === 'searching' ? '寻找窗口' : '执行中';
    }
  }
}

function paintPlayback(s) {
  const b = s.behavior();
  if (!b) return;
  const l = s.li();
  const status = s.getPlayback() || { phase: 'stopped' };
  if (followPet(s, l, status)) return;
  const hasSteps = l.profiles.some((p) => p.actions.length > 0);
  const text = longIdleStatusText(status, { enabled: l.enabled === true, hasSteps });
  s.ui.progress.paint(text.now, text.next);
  const p = s.selected();
  const running = RUNNING_PHASES.includes(status.phase) ? status.profileId : null;
  paintPlans(s, l, running);
  paintSteps(s, b, p, status, running);
}

export function createLongIdleEditor(root, { getBehavior, save, getPlayback = () => ({ phase: 'stopped' }) }) {
  const s = editorContext(root, { getBehavior, save, getPlayback });
  const header = buildHeader(s);
  const area = buildPresetArea(s);
  // Left: trigger time and the action groups.
  const left = el(s.doc, 'section', 'pet-column');
  left.append(buildTrigger(s), ...buildActionCards(s));
  const right = buildPlanColumn(s);
  const columns = el(s.doc, 'div', 'pet-two-columns');
  columns.append(left, right);
  root.replaceChildren(header, area.root, columns);
  return { paint: (isBusy = false) => paintEditor(s, isBusy), paintPlayback: () => paintPlayback(s) };
}
