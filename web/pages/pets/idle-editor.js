// The idle behaviour editor ("待机行为"): the system and user presets, the
// playback mode, the plans (动作方案) and the selected plan's playlist of
// head, body, tail, window, eye and toy actions, with the live progress of
// the desktop pet or the preview. Every edit saves the whole behaviour.
//
// createIdleEditor(root, {getBehavior, save, getStatus, getToys, isDesktop})
//   → {paint(busy), paintProgress()}
//   getStatus() → {source: "桌面小猫" | "预览小猫", status} (status may be null)

import { idleSequence } from './cat/behavior/cat-behavior.js';
import {
  IDLE_HEAD_ACTIONS,
  IDLE_BODY_ACTIONS,
  IDLE_TAIL_ACTIONS,
  IDLE_WINDOW_ACTIONS,
  IDLE_EYE_ACTIONS,
} from './cat/behavior/idle-catalog.js';
import { idleActionId, idleDuration, normalizeActionDuration } from './cat/behavior/idle-duration.js';
import {
  IDLE_PRESETS,
  createIdlePreset,
  idlePresetSignature,
  idleCustomSignature,
  planFromSteps,
} from './idle-presets.js';
import * as presets from './preset-model.js';
import {
  el,
  button,
  fold,
  switchRow,
  optionCards,
  createPlaylist,
  playlistMarks,
  actionCard,
  progressLines,
  createPresetArea,
  MODE_NAMES,
  PLAYBACK_MODES,
  uuid,
  newPlanName,
  copyName,
  seconds,
} from './editor-kit.js';
import { copy as clone } from '../../utils/values.js';

export const IDLE_GROUPS = Object.freeze([
  { id: 'head', label: '头部动作', actions: IDLE_HEAD_ACTIONS, open: true },
  { id: 'body', label: '身体动作', actions: IDLE_BODY_ACTIONS },
  { id: 'tail', label: '尾巴动作', actions: IDLE_TAIL_ACTIONS },
  { id: 'window', label: '窗口互动', actions: IDLE_WINDOW_ACTIONS },
  { id: 'eyeActions', label: '眼睛动作', actions: IDLE_EYE_ACTIONS },
]);

export const IDLE_GLYPHS = Object.freeze({
  lookL: '←',
  lookR: '→',
  tilt: '↶',
  earL: '◜',
  earR: '◝',
  lickL: '✋',
  lickR: '✋',
  yawn: '○',
  washFace: '☺',
  lookAway: '↷',
  belly_up: '◠',
  knead: '✿',
  scratchEar: '♒',
  floorSweep: '∿',
  tailDown: '⌄',
  sweep: '∿',
  flick: '〰',
  'eyes:follow': '◉',
  'eyes:calm': '◡',
  'eyes:blink': '⌁',
  toy: '↝',
});
export const glyphOf = (id) => (id.startsWith('window:') ? '▣' : IDLE_GLYPHS[id] || '◇');

const PLAN_FIELDS = ['head', 'body', 'tail', 'window', 'eyeActions', 'order', 'durations', 'toy'];
const groupOf = (id) =>
  id === 'toy' ? null : (IDLE_GROUPS.find((g) => g.actions.some((a) => a.id === id))?.id ?? null);
const LABELS = new Map(IDLE_GROUPS.flatMap((g) => g.actions.map((a) => [a.id, a.label])));

export const IDLE_REASONS = Object.freeze({
  disabled: '待机行为已关闭',
  reduced: '减少动态效果已开启，循环暂停',
  empty: '请选择要播放的动作',
  strikeHungry: '小猫饿坏罢工中，待机循环暂停',
  strikeThirsty: '小猫渴坏罢工中，待机循环暂停',
  strikeTired: '小猫太累罢工休息中，待机循环暂停',
  sleep: '睡眠中，循环暂停',
  drag: '拖动中，循环暂停',
  pet: '抚摸中，循环暂停',
  angry: '生气中，循环暂停',
  input: '键鼠操作中，循环暂停',
  demo: '演示动作中，循环暂停',
  transition: '动作收尾中',
  desktop: '桌面活动或鼠标跟随中，待机循环暂停；点击“恢复待机”可继续',
});

// --- plan edits (pure) -------------------------------------------------------------

export const planOf = (profile) =>
  Object.fromEntries(
    PLAN_FIELDS.map((k) => [
      k,
      clone(profile[k] ?? (k === 'durations' ? {} : k === 'toy' ? { mode: 'off', frequency: 'normal' } : [])),
    ]),
  );

export const stepSeconds = (plan, key) =>
  idleDuration(key, plan.durations?.[key] ?? plan.durations?.[idleActionId(key)]);

// The steps the playlist shows: the play order, toy steps left out while toys are off.
export const visibleSteps = (plan) =>
  idleSequence(plan).filter((k) => idleActionId(k) !== 'toy' || (plan.toy?.mode ?? 'off') !== 'off');

export function addAction(plan, id, newKey = uuid) {
  const p = clone(plan);
  const steps = visibleSteps(p);
  const group = groupOf(id);
  const present = steps.some((k) => idleActionId(k) === id);
  p.order = steps;
  if (!present) {
    if (group && !p[group].includes(id)) p[group].push(id);
    p.order.push(id);
  } else {
    const key = `${id}~${newKey()}`;
    p.order.push(key);
    p.durations[key] = stepSeconds(p, id);
  }
  return p;
}

export function removeStep(plan, index) {
  const p = clone(plan);
  const steps = visibleSteps(p);
  const [key] = steps.splice(index, 1);
  if (key === undefined) return p;
  const id = idleActionId(key);
  if (key !== id) delete p.durations[key];
  if (!steps.some((k) => idleActionId(k) === id)) {
    const group = groupOf(id);
    if (group) p[group] = p[group].filter((x) => x !== id);
    if (id === 'toy') p.toy = { ...p.toy, mode: 'off' };
    p.order = steps.filter((k) => idleActionId(k) !== id);
  } else {
    p.order = steps;
  }
  return p;
}

export function copyStep(plan, index, newKey = uuid) {
  const p = clone(plan);
  const steps = visibleSteps(p);
  const key = steps[index];
  if (key === undefined) return p;
  const id = idleActionId(key);
  const copy = `${id}~${newKey()}`;
  steps.splice(index + 1, 0, copy);
  p.durations[copy] = stepSeconds(p, key);
  p.order = steps;
  return p;
}

export function moveStep(plan, index, dir) {
  const p = clone(plan);
  const steps = visibleSteps(p);
  const j = index + dir;
  if (j < 0 || j >= steps.length) return p;
  [steps[index], steps[j]] = [steps[j], steps[index]];
  p.order = steps;
  return p;
}

// null when the value leaves the stored seconds as they are.
export function setStepSeconds(plan, key, value) {
  const old = stepSeconds(plan, key);
  const next = normalizeActionDuration(Number(value), old);
  if (next === old && plan.durations?.[key] !== undefined) return null;
  const p = clone(plan);
  p.order = visibleSteps(p);
  p.durations[key] = next;
  return p;
}

export function pickToy(plan, mode, newKey = uuid) {
  const p = clone(plan);
  const current = p.toy?.mode ?? 'off';
  p.order = idleSequence(p);
  if (current === mode) {
    const key = `toy~${newKey()}`;
    p.order.push(key);
    p.durations[key] = stepSeconds(p, 'toy');
  } else {
    p.toy = { ...(p.toy || { frequency: 'normal' }), mode };
    p.order = p.order.filter((k) => idleActionId(k) !== 'toy');
    p.order.push('toy');
  }
  return p;
}

// The idle object with `plan` as the selected profile's content.
export function withPlan(idle, profileId, plan) {
  const profiles = idle.profiles.map((pr) => (pr.id === profileId ? { ...pr, ...clone(plan) } : pr));
  return { ...idle, ...clone(plan), profiles, selectedProfileId: profileId };
}

export function selectProfile(idle, id) {
  const profile = idle.profiles.find((p) => p.id === id) || idle.profiles[0];
  return { ...idle, ...planOf(profile), selectedProfileId: profile.id };
}

export const emptyPlan = (name, id = uuid()) => planFromSteps(name, [], id);

// --- presets --------------------------------------------------------------------------

export const IDLE_ADAPTER = Object.freeze({
  presets: IDLE_PRESETS,
  fresh: createIdlePreset,
  signature: idlePresetSignature,
  customSignature: idleCustomSignature,
  read: (b) => ({
    snapshot: {
      playbackMode: b.idle.playbackMode,
      profiles: b.idle.profiles,
      selectedProfileId: b.idle.selectedProfileId,
    },
    kind: b.idle.presetKind,
    systemId: b.idle.selectedSystemPresetId,
    overrides: b.idle.systemPresetOverrides,
    customs: b.idle.customPresets,
    customId: b.idle.selectedCustomPresetId,
  }),
  write(b, parts) {
    let idle = { ...b.idle };
    if (parts.snapshot) {
      const s = clone(parts.snapshot);
      idle = selectProfile({ ...idle, playbackMode: s.playbackMode, profiles: s.profiles }, s.selectedProfileId);
    }
    if ('kind' in parts) idle.presetKind = parts.kind;
    if ('systemId' in parts) idle.selectedSystemPresetId = parts.systemId;
    if ('overrides' in parts) idle.systemPresetOverrides = parts.overrides;
    if ('customs' in parts) idle.customPresets = parts.customs;
    if ('customId' in parts) idle.selectedCustomPresetId = parts.customId;
    return { ...b, idle };
  },
  blank: (snap) => {
    const plan = emptyPlan('方案 1');
    return { playbackMode: snap.playbackMode, profiles: [plan], selectedProfileId: plan.id };
  },
});

// --- progress ----------------------------------------------------------------------------

export function idleProgressText({ source, status, enabled, label, selectedName, windowOnlyPreview }) {
  const s = status && typeof status === 'object' ? status : null;
  let now;
  if (s && s.current) {
    const name = s.profileName || '当前方案';
    const tail = s.preparing
      ? idleActionId(s.current).startsWith('window:')
        ? '正在寻找窗口、准备落脚'
        : '正在腾位置、准备玩具'
      : `剩余 ${(Math.max(0, s.remainingMs || 0) / 1000).toFixed(1)} 秒`;
    now = `${source} · ${name} · 正在执行 ${s.step}/${s.total}：${label(s.current)} · ${tail}`;
    if (windowOnlyPreview && idleActionId(s.current).startsWith('window:'))
      now += ' · 窗口互动需开启“在桌面显示”，预览中不执行';
  } else if (s && s.reason === 'waiting') {
    now = `${source} · 等待空闲 · ${Math.ceil(Math.max(0, s.remainingMs || 0) / 1000)} 秒后开始`;
  } else if (s && IDLE_REASONS[s.reason]) {
    now = `${source} · ${IDLE_REASONS[s.reason]}`;
  } else {
    now = `${source} · ${enabled ? '正在同步播放状态' : '待机行为已关闭'}`;
  }
  if (s && s.windowError) now += ` · 上次窗口动作未执行：${s.windowError}`;
  const next =
    s && s.next
      ? `下一个动作 · ${s.nextProfileName || selectedName || '当前方案'} · ${label(s.next)} · ${seconds(s.nextDuration ?? 0)} 秒`
      : '下一个动作 —';
  return { now, next };
}

// --- the editor ------------------------------------------------------------------------------

// The editor's context: the idle settings shown (the plan in view follows
// the playing plan), the commits (refused while a save is running) and the
// painted parts (`ui`).
function editorContext(root, { getBehavior, save, getStatus, getToys, isDesktop }) {
  const s = {
    doc: root.ownerDocument,
    save,
    getStatus,
    getToys,
    isDesktop,
    busy: false,
    viewId: null, // the plan shown; follows the playing plan
    lastPlaying: null,
    planShape: '',
    toyShape: '',
    toyCards: new Map(),
    ui: {},
  };
  s.behavior = () => getBehavior();
  s.idleNow = () => {
    const idle = s.behavior().idle;
    return s.viewId && idle.profiles.some((p) => p.id === s.viewId) ? selectProfile(idle, s.viewId) : idle;
  };
  const toyLabel = () => {
    const mode = s.idleNow().toy?.mode ?? 'off';
    if (mode === 'random') return '随机玩具';
    const toy = getToys().find((t) => t.kind === mode);
    return toy ? toy.name : '小猫玩具';
  };
  s.label = (key) => {
    const id = idleActionId(key);
    return id === 'toy' ? toyLabel(key) : LABELS.get(id) || id;
  };
  s.commit = (nextBehavior) => {
    if (s.busy) return Promise.resolve({ refused: true });
    const next = presets.reconcile(IDLE_ADAPTER, nextBehavior);
    return Promise.resolve(save(next));
  };
  s.commitIdle = (idle) => s.commit({ ...s.behavior(), idle });
  s.editPlan = (fn) => {
    const idle = s.idleNow();
    const plan = fn(planOf(idle));
    if (!plan) return;
    s.commitIdle(withPlan(idle, idle.selectedProfileId, plan));
  };
  s.withView = () => ({ ...s.behavior(), idle: s.idleNow() });
  // fn(profiles, selected index) → {profiles, selected}, or null.
  s.profilesOp = (fn) => {
    const idle = s.idleNow();
    const out = fn(
      idle.profiles.map(clone),
      idle.profiles.findIndex((p) => p.id === idle.selectedProfileId),
    );
    if (!out) return;
    s.viewId = out.selected;
    s.commitIdle(selectProfile({ ...idle, profiles: out.profiles }, out.selected));
  };
  s.currentStatus = () => {
    const answer = getStatus();
    return answer && answer.status && typeof answer.status === 'object' ? answer.status : null;
  };
  return s;
}

function buildHeader(s) {
  const header = el(s.doc, 'div', 'pet-section-head');
  const enabled = switchRow(s.doc, '开启待机行为');
  header.append(enabled.row);
  enabled.input.addEventListener('change', () => {
    const on = enabled.input.checked;
    enabled.input.checked = !on;
    s.commitIdle({ ...s.idleNow(), enabled: on });
  });
  s.ui.enabled = enabled;
  return header;
}

// The system presets and the saved custom ones; choosing one shows its
// selected plan again.
function buildPresetArea(s) {
  const { save, behavior, withView } = s;
  const area = createPresetArea(s.doc, {
    adapter: IDLE_ADAPTER,
    groupLabel: '系统预设',
    customText: '保存自己的动作搭配，随时切换回来。',
    areaNote: '保存当前播放方式、全部动作方案和时长',
    note: () => '选择后替换播放方式与动作方案，可在下方继续调整。',
    cardLines: (p) => [`${MODE_NAMES[p.mode]}播放`, p.description, p.plans.map((x) => x.name).join(' · ')],
    customState: (b, active) => `${active ? '✓ 当前为自定义 · ' : ''}已保存 ${b.idle.customPresets.length} 套`,
    customActive: (b, selected) => b.idle.presetKind === 'custom' || !selected,
    areaOpen: (b) => b.idle.presetKind === 'custom',
    customLine: (p, current) =>
      `${current ? '✓ 当前方案 · ' : ''}${MODE_NAMES[p.playbackMode] || '自动'} · ${p.profiles.length} 套动作方案`,
    statusText: (status, b) => {
      if (status === 'same') return '当前配置与已保存方案一致。';
      if (status === 'changed') return '当前配置已调整，点击“更新此方案”保存到所选自定义方案。';
      return b.idle.customPresets.length ? '选择已保存的方案即可载入；也可将当前配置保存为新方案。' : '';
    },
    deleteLabel: '删除',
    onSystem: (id, restore) => {
      s.viewId = null;
      const current = behavior();
      const next = presets.pickSystem(IDLE_ADAPTER, current, id, { restore });
      save(next);
    },
    onCustom: () => {
      s.viewId = null;
      save(presets.chooseCustom(IDLE_ADAPTER, behavior()));
    },
    onSave: (name) => {
      const r = presets.saveCustom(IDLE_ADAPTER, withView(), name, uuid());
      area.message(r.error || '');
      if (!r.error) save(r.behavior);
    },
    onUpdate: (name) => {
      const r = presets.updateCustom(IDLE_ADAPTER, withView(), name);
      area.message(r.error || '');
      if (!r.error) save(r.behavior);
    },
    onDelete: () => {
      const r = presets.deleteCustom(IDLE_ADAPTER, behavior());
      area.message(r.error || '');
      if (!r.error) save(r.behavior);
    },
    onLoad: (id) => {
      s.viewId = null;
      save(presets.loadCustom(IDLE_ADAPTER, behavior(), id));
    },
  });
  s.ui.area = area;
  return area;
}

function buildModeField(s) {
  const { doc, ui } = s;
  const modeField = el(doc, 'div', 'pet-field pet-mode-field');
  ui.modeCards = optionCards(doc, '方案播放方式', PLAYBACK_MODES, (mode) => {
    if (mode === s.idleNow().playbackMode) return;
    s.commitIdle({ ...s.idleNow(), playbackMode: mode });
  });
  ui.modeHint = el(doc, 'p', 'pet-hint');
  modeField.append(el(doc, 'span', 'pet-field-caption', '方案播放方式'), ui.modeCards.root, ui.modeHint);
  return modeField;
}

// The plan buttons: add, copy, delete, move up and down, and the name.
function bindPlanButtons(s) {
  const { addPlan, copyPlan, deletePlan, upPlan, downPlan, nameInput } = s.ui;
  addPlan.addEventListener('click', () =>
    s.profilesOp((list) => {
      const plan = emptyPlan(newPlanName(list.map((p) => p.name)));
      return { profiles: [...list, plan], selected: plan.id };
    }),
  );
  copyPlan.addEventListener('click', () =>
    s.profilesOp((list, i) => {
      const plan = { ...clone(list[i]), id: uuid(), name: copyName(list[i].name) };
      list.splice(i + 1, 0, plan);
      return { profiles: list, selected: plan.id };
    }),
  );
  deletePlan.addEventListener('click', () =>
    s.profilesOp((list, i) => {
      if (list.length <= 1) return null;
      list.splice(i, 1);
      return { profiles: list, selected: (list[i] || list[list.length - 1]).id };
    }),
  );
  const movePlan = (dir) =>
    s.profilesOp((list, i) => {
      const j = i + dir;
      if (j < 0 || j >= list.length) return null;
      [list[i], list[j]] = [list[j], list[i]];
      return { profiles: list, selected: list[j].id };
    });
  upPlan.addEventListener('click', () => movePlan(-1));
  downPlan.addEventListener('click', () => movePlan(1));
  nameInput.addEventListener('change', () =>
    s.profilesOp((list, i) => {
      const name = presets.trimName(nameInput.value);
      if (!name || name === list[i].name) {
        nameInput.value = list[i].name;
        return null;
      }
      list[i] = { ...list[i], name };
      return { profiles: list, selected: list[i].id };
    }),
  );
}

function buildPlans(s) {
  const { doc, ui } = s;
  const plans = el(doc, 'div', 'pet-plans');
  const plansHead = el(doc, 'div', 'pet-plans-head');
  const plansTitle = el(doc, 'h4', '', '动作方案');
  ui.addPlan = button(doc, '＋ 新增');
  ui.copyPlan = button(doc, '复制');
  ui.upPlan = button(doc, '↑', 'ghost-button icon', '方案上移');
  ui.downPlan = button(doc, '↓', 'ghost-button icon', '方案下移');
  ui.deletePlan = button(doc, '删除方案');
  plansHead.append(plansTitle, ui.addPlan, ui.copyPlan, ui.upPlan, ui.downPlan, ui.deletePlan);
  ui.planList = el(doc, 'div', 'pet-plan-list');
  ui.planList.setAttribute('role', 'group');
  ui.planList.setAttribute('aria-label', '动作方案列表');
  const nameRow = el(doc, 'label', 'pet-field');
  ui.nameInput = el(doc, 'input', 'pet-text');
  ui.nameInput.type = 'text';
  ui.nameInput.maxLength = presets.NAME_LIMIT;
  nameRow.append(el(doc, 'span', '', '方案名称'), ui.nameInput);
  plans.append(plansHead, ui.planList, nameRow);
  bindPlanButtons(s);
  return plans;
}

// The action cards by group, and the toy fold whose cards follow the toys
// there are.
function buildActions(s) {
  const { doc } = s;
  const actions = el(doc, 'fieldset', 'pet-idle-actions');
  actions.append(el(doc, 'legend', '', '自动待机动作'));
  const cards = new Map();
  for (const group of IDLE_GROUPS) {
    const f = fold(doc, group.label, { open: Boolean(group.open) });
    const grid = el(doc, 'div', 'pet-action-grid');
    for (const a of group.actions) {
      const card = actionCard(doc, {
        label: a.label,
        glyph: glyphOf(a.id),
        onAdd: () => s.editPlan((plan) => addAction(plan, a.id)),
        onDuration: (value) => s.editPlan((plan) => setStepSeconds(plan, a.id, value)),
      });
      grid.append(card.root);
      cards.set(a.id, card);
    }
    f.root.append(grid);
    actions.append(f.root);
  }
  const toyFold = fold(doc, '小猫玩具', { open: false });
  s.ui.toyGrid = el(doc, 'div', 'pet-action-grid');
  toyFold.root.append(s.ui.toyGrid);
  actions.append(toyFold.root);
  s.ui.cards = cards;
  return actions;
}

function paintToys(s, plan) {
  const { doc, toyCards } = s;
  const list = [{ kind: 'random', name: '随机玩具', glyph: '↝' }, ...s.getToys().map((t) => ({ ...t, glyph: '●' }))];
  const shape = JSON.stringify(list.map((t) => [t.kind, t.name]));
  if (shape !== s.toyShape) {
    s.toyShape = shape;
    toyCards.clear();
    s.ui.toyGrid.replaceChildren(
      ...list.map((t) => {
        const card = actionCard(doc, {
          label: t.name,
          glyph: t.glyph,
          onAdd: () => s.editPlan((p) => pickToy(p, t.kind)),
          selectText: (n) => (n > 0 ? `已添加 ${n} 次 · 点击再加` : '点击添加'),
        });
        toyCards.set(t.kind, card);
        return card.root;
      }),
    );
  }
  const steps = visibleSteps(plan).filter((k) => idleActionId(k) === 'toy').length;
  for (const [kind, card] of toyCards) card.paint(plan.toy?.mode === kind ? steps : 0, 0);
}

// The selected plan's steps, the empty note and the progress lines.
function buildListBox(s) {
  const { doc, ui } = s;
  const listBox = el(doc, 'section', 'pet-playlist-box');
  const listTitle = el(doc, 'h4', '', '动作顺序');
  const repeatNote = el(doc, 'p', 'pet-playlist-note pet-note', '同一动作可多次添加，每一步单独设置时长。');
  ui.playlist = createPlaylist(doc, {
    label: '动作顺序',
    copy: true,
    remove: true,
    durations: true,
    onMove: (i, dir) => s.editPlan((p) => moveStep(p, i, dir)),
    onCopy: (i) => s.editPlan((p) => copyStep(p, i)),
    onRemove: (i) => s.editPlan((p) => removeStep(p, i)),
    onDuration: (i, value) => s.editPlan((p) => setStepSeconds(p, visibleSteps(p)[i], value)),
  });
  ui.empty = el(doc, 'p', 'pet-empty', '还没有动作，点击左侧卡片添加。');
  ui.progress = progressLines(doc);
  listBox.append(listTitle, repeatNote, ui.playlist.root, ui.empty, ui.progress.root);
  return listBox;
}

function planCard(s, idle, p, playing) {
  const b = button(s.doc, '', `pet-plan-card${p.id === idle.selectedProfileId ? ' active' : ''}`);
  b.dataset.profile = p.id;
  b.setAttribute('aria-pressed', String(p.id === idle.selectedProfileId));
  b.append(
    el(s.doc, 'strong', '', p.name),
    el(s.doc, 'span', '', p.id === playing ? '执行中' : `${visibleSteps(p).length} 个动作`),
  );
  b.addEventListener('click', () => {
    if (p.id === s.idleNow().selectedProfileId) return;
    s.viewId = p.id;
    s.commitIdle(selectProfile(s.behavior().idle, p.id));
  });
  return b;
}

function paintPlans(s, idle) {
  const { deletePlan, upPlan, downPlan, nameInput, planList } = s.ui;
  const playing = s.currentStatus()?.profileId ?? null;
  const shape = JSON.stringify([
    idle.profiles.map((p) => [p.id, p.name, visibleSteps(p).length]),
    idle.selectedProfileId,
    playing,
  ]);
  if (shape !== s.planShape) {
    s.planShape = shape;
    planList.replaceChildren(...idle.profiles.map((p) => planCard(s, idle, p, playing)));
  }
  const i = idle.profiles.findIndex((p) => p.id === idle.selectedProfileId);
  deletePlan.disabled = idle.profiles.length <= 1;
  upPlan.disabled = i <= 0;
  downPlan.disabled = i >= idle.profiles.length - 1;
  if (s.doc.activeElement !== nameInput) nameInput.value = idle.profiles[i]?.name ?? '';
}

function paintEditor(s, isBusy) {
  const { ui } = s;
  s.busy = Boolean(isBusy);
  const b = s.behavior();
  if (!b) return;
  const idle = s.idleNow();
  ui.enabled.input.checked = idle.enabled !== false;
  ui.area.paint(s.withView(), s.busy);
  ui.modeCards.paint(idle.playbackMode);
  ui.modeHint.textContent = PLAYBACK_MODES.find((m) => m.value === idle.playbackMode)?.hint ?? '';
  paintPlans(s, idle);
  const plan = planOf(idle);
  const steps = visibleSteps(plan);
  for (const [id, card] of ui.cards)
    card.paint(steps.filter((k) => idleActionId(k) === id).length, stepSeconds(plan, id));
  paintToys(s, plan);
  ui.empty.hidden = steps.length > 0;
  paintProgress(s);
}

function paintProgress(s) {
  const b = s.behavior();
  if (!b) return;
  const info = s.getStatus() || { source: '预览小猫', status: null };
  const status = s.currentStatus();
  // Follow the player: show the plan that plays (once per change of plan).
  if (b.idle.enabled !== false && status && status.profileId && !s.busy && status.profileId !== s.lastPlaying) {
    s.lastPlaying = status.profileId;
    const idle = s.idleNow();
    if (status.profileId !== idle.selectedProfileId && idle.profiles.some((p) => p.id === status.profileId)) {
      s.viewId = status.profileId;
      paintEditor(s, s.busy);
      return;
    }
  }
  const idle = s.idleNow();
  const plan = planOf(idle);
  const steps = visibleSteps(plan);
  const text = idleProgressText({
    source: info.source,
    status,
    enabled: idle.enabled !== false,
    label: s.label,
    selectedName: idle.profiles.find((p) => p.id === idle.selectedProfileId)?.name,
    windowOnlyPreview: !s.isDesktop(),
  });
  s.ui.progress.paint(text.now, text.next);
  const mine = status && status.profileId === idle.selectedProfileId;
  s.ui.playlist.paint(
    steps.map((key) => ({ key, label: s.label(key), seconds: stepSeconds(plan, key) })),
    mine
      ? playlistMarks(steps, status.current, status.nextProfileId === idle.selectedProfileId ? status.next : null)
      : {},
  );
}

export function createIdleEditor(
  root,
  { getBehavior, save, getStatus = () => null, getToys = () => [], isDesktop = () => false },
) {
  const s = editorContext(root, { getBehavior, save, getStatus, getToys, isDesktop });
  const header = buildHeader(s);
  const area = buildPresetArea(s);
  const modeField = buildModeField(s);
  const plans = buildPlans(s);
  const actions = buildActions(s);
  const listBox = buildListBox(s);

  const columns = el(s.doc, 'div', 'pet-idle-columns');
  const left = el(s.doc, 'div', 'pet-idle-left');
  left.append(actions);
  const right = el(s.doc, 'div', 'pet-idle-right');
  right.append(modeField, plans, listBox);
  columns.append(left, right);
  root.replaceChildren(header, area.root, columns);

  return { paint: (isBusy = false) => paintEditor(s, isBusy), paintProgress: () => paintProgress(s) };
}
