// The touch interaction editor ("互动效果"): presets, a step-by-step form
// for one rule (trigger and part, mood and effect, actions with seconds,
// playback) and the list of configured rules. Choosing a trigger or a part
// only loads that rule; every other change saves the behaviour at once.
//
// createTouchEditor(root, {getBehavior, save}) → {paint(busy)}

import {
  INTERACTION_PARTS,
  touchDuration,
  touchActionSelection,
  touchPresetSnapshot,
} from './cat/behavior/touch-config.js';
import { REACTION_STATE_GROUPS } from './cat/behavior/demo-catalog.js';
import { BASIC_STATE_GROUPS } from './cat/behavior/state-controls.js';
import { TOUCH_PRESETS, createTouchPreset, touchPresetSignature, countRules, effectiveRule } from './touch-presets.js';
import * as presets from './preset-model.js';
import {
  el,
  button,
  fold,
  switchRow,
  optionCards,
  actionCard,
  createPresetArea,
  numberInput,
  uuid,
  seconds,
  setValue,
} from './editor-kit.js';
import { copy as clone } from '../../utils/values.js';

const PART_GLYPHS = {
  head: '◠',
  leftEar: '◤',
  rightEar: '◥',
  leftHand: '✋',
  rightHand: '✋',
  belly: '◯',
  crotch: '◡',
  tail: '∿',
};
const TRIGGERS = [
  { value: 'hover', label: '鼠标悬浮', glyph: '☝' },
  { value: 'click', label: '鼠标点击', glyph: '↖' },
];
const MOODS = [
  { value: 'happy', label: '开心', glyph: '☺' },
  { value: 'angry', label: '不开心', glyph: '☹' },
];
const REPEATS = [
  { value: 'whileActive', label: '互动时循环', glyph: '↻' },
  { value: 'once', label: '整组播放一次', glyph: '▷' },
];
const PET_EFFECTS = [
  ['fish', '小鱼'],
  ['heart', '爱心'],
  ['star', '星星'],
  ['none', '关闭'],
];
const ANGRY_EFFECTS = [
  ['steam', '蒸汽'],
  ['anger', '怒气符号'],
  ['lightning', '闪电'],
  ['none', '关闭'],
];
const PLAYBACK_NAMES = { hold: '保持姿态', whileActive: '完整循环', once: '播放一次' };

const HEAD_IDS = new Set(
  BASIC_STATE_GROUPS.filter((g) => g.id === 'head' || g.id === 'eyes').flatMap((g) => g.actions.map((a) => a.id)),
);
const [DEMO_GROUP, TAIL_GROUP, SLEEP_GROUP] = REACTION_STATE_GROUPS;
export const TOUCH_ACTION_GROUPS = Object.freeze([
  {
    id: 'head',
    label: '头部动作',
    sections: [{ states: DEMO_GROUP.states.filter((s) => HEAD_IDS.has(s.id)) }],
    open: true,
  },
  {
    id: 'body',
    label: '身体动作',
    sections: [
      { title: '选择身体动作', states: DEMO_GROUP.states.filter((s) => !HEAD_IDS.has(s.id) && s.id !== 'idle') },
      { title: '睡觉动作', states: SLEEP_GROUP.states },
    ],
  },
  { id: 'tail', label: '尾巴动作', sections: [{ states: TAIL_GROUP.states }] },
]);
const LABELS = new Map(REACTION_STATE_GROUPS.flatMap((g) => g.states.map((s) => [s.id, s.label])));
const groupOfAction = (id) =>
  TOUCH_ACTION_GROUPS.find((g) => g.sections.some((s) => s.states.some((x) => x.id === id)))?.id;

export const TOUCH_ADAPTER = Object.freeze({
  presets: TOUCH_PRESETS,
  fresh: createTouchPreset,
  signature: touchPresetSignature,
  read: (b) => ({
    snapshot: touchPresetSnapshot(b),
    kind: b.touchPresetKind,
    systemId: b.selectedTouchSystemPresetId,
    overrides: b.touchSystemPresetOverrides,
    customs: b.touchCustomPresets,
    customId: b.selectedTouchPresetId,
  }),
  write(b, parts) {
    const out = { ...b };
    if (parts.snapshot) {
      const { interactionEnabled, ...snap } = clone(parts.snapshot);
      Object.assign(out, { touchDetails: {} }, snap);
      out.interactionEnabled = true;
    }
    if ('kind' in parts) out.touchPresetKind = parts.kind;
    if ('systemId' in parts) out.selectedTouchSystemPresetId = parts.systemId;
    if ('overrides' in parts) out.touchSystemPresetOverrides = parts.overrides;
    if ('customs' in parts) out.touchCustomPresets = parts.customs;
    if ('customId' in parts) out.selectedTouchPresetId = parts.customId;
    return out;
  },
});

// The draft of one rule: the stored mood and details, else the global state and playback.
export function loadDraft(behavior, part, mode) {
  const stored = behavior?.touchRules?.[part]?.[mode] ?? 'none';
  const mood = stored === 'none' ? 'happy' : stored;
  const detail = behavior?.touchDetails?.[part]?.[mode];
  let draft;
  if (detail) draft = clone(detail);
  else {
    const state = mood === 'happy' ? (behavior?.happyState ?? 'pet') : (behavior?.angryState ?? 'angry');
    const playback = behavior?.touchPlayback ?? { repeat: 'whileActive', gapMs: 300 };
    draft = { action: state, repeat: stored === 'none' ? 'hold' : playback.repeat, gapMs: playback.gapMs ?? 300 };
  }
  const selection = touchActionSelection(draft);
  draft.actions = selection.map((a) => a.id);
  draft.durations = Object.fromEntries(selection.map((a) => [a.id, a.seconds]));
  draft.action = draft.actions[0] ?? 'idle';
  draft.tail = [];
  if (draft.repeat === 'hold') draft.repeat = 'once';
  return { mood, draft };
}

// The behaviour with the draft stored for the part and mode.
export function commitDraft(behavior, part, mode, mood, draft) {
  const d = clone(draft);
  d.action = d.actions[0] ?? 'idle';
  d.durations = Object.fromEntries(d.actions.map((id) => [id, touchDuration(id, d.durations?.[id])]));
  const gap = Number(d.gapMs);
  d.gapMs = Number.isFinite(gap) ? Math.min(2000, Math.max(0, Math.round(gap))) : 0;
  const touchRules = clone(behavior.touchRules || {});
  touchRules[part] = { ...(touchRules[part] || { hover: 'none', click: 'none' }), [mode]: mood };
  const touchDetails = clone(behavior.touchDetails || {});
  touchDetails[part] = { ...(touchDetails[part] || {}), [mode]: d };
  return { ...behavior, touchRules, touchDetails };
}

// The editor's context: the rule being edited (part, trigger mode, mood and
// its draft), the commit (refused while a save is running) and the painted
// parts (`ui`).
function editorContext(root, { getBehavior, save, effectFields }) {
  const t = {
    doc: root.ownerDocument,
    save,
    effectFields,
    busy: false,
    part: 'head',
    mode: 'hover',
    mood: 'happy',
    draft: null,
    loadedFor: null,
    listShape: '',
    ui: {},
  };
  t.behavior = () => getBehavior();
  t.commit = (next) => {
    if (t.busy) return;
    save(presets.reconcile(TOUCH_ADAPTER, next));
  };
  t.load = () => {
    const r = loadDraft(t.behavior(), t.part, t.mode);
    t.mood = r.mood;
    t.draft = r.draft;
    t.loadedFor = JSON.stringify([t.part, t.mode, t.behavior().touchRules, t.behavior().touchDetails]);
  };
  t.saveDraft = () => t.commit(commitDraft(t.behavior(), t.part, t.mode, t.mood, t.draft));
  // Shows the rule of another part or trigger.
  t.pick = (part, mode) => {
    t.part = part;
    t.mode = mode;
    t.load();
    paintEditor(t, t.busy);
  };
  return t;
}

function buildHeader(t) {
  const header = el(t.doc, 'div', 'pet-section-head');
  const enabled = switchRow(t.doc, '开启互动模式');
  header.append(enabled.row);
  enabled.input.addEventListener('change', () => {
    const on = enabled.input.checked;
    enabled.input.checked = !on;
    t.commit({ ...t.behavior(), interactionEnabled: on });
  });
  t.ui.enabled = enabled;
  return header;
}

function buildPresetArea(t) {
  const { save, behavior } = t;
  const area = createPresetArea(t.doc, {
    adapter: TOUCH_ADAPTER,
    groupLabel: '系统互动预设',
    customText: '保存自己的互动配置，随时切换回来。',
    note: (selected) =>
      selected
        ? '选择后替换全部互动规则与情绪特效，可在下方继续调整。'
        : '当前为自定义配置。选择预设可快速配置全部互动，也可在下方继续调整。',
    cardLines: (p) => [`${p.rules.length} 条互动`, p.description, p.tags.join(' · ')],
    customState: (b, active) => (active ? '✓ 当前为自定义' : '点击选择'),
    customLine: (_p, current) => (current ? '✓ 当前方案' : '点击选择'),
    statusText: (status) =>
      status === 'same'
        ? '当前配置与已保存方案一致。'
        : status === 'changed'
          ? '当前配置已调整，点击“更新此方案”保存。'
          : '在下方搭配互动后，输入名称即可保存为新方案。',
    onSystem: (id, restore) => {
      const current = behavior();
      const next = presets.pickSystem(TOUCH_ADAPTER, current, id, { restore });
      save(next);
      t.loadedFor = null;
    },
    onCustom: () => save(presets.chooseCustom(TOUCH_ADAPTER, behavior())),
    onSave: (name) => {
      const r = presets.saveCustom(TOUCH_ADAPTER, behavior(), name, uuid());
      area.message(r.error || '');
      if (!r.error) save(r.behavior);
    },
    onUpdate: (name) => {
      const r = presets.updateCustom(TOUCH_ADAPTER, behavior(), name);
      area.message(r.error || '');
      if (!r.error) save(r.behavior);
    },
    onDelete: () => {
      const r = presets.deleteCustom(TOUCH_ADAPTER, behavior());
      area.message(r.error || '');
      if (!r.error) save(r.behavior);
    },
    onLoad: (id) => {
      save(presets.loadCustom(TOUCH_ADAPTER, behavior(), id));
      t.loadedFor = null;
    },
  });
  t.ui.area = area;
  return area;
}

// 触发与部位: which trigger and which part of the cat the rule is for.
function buildTriggerFold(t) {
  const { doc, ui } = t;
  ui.trigger = fold(doc, '触发与部位', { open: true });
  ui.triggerCards = optionCards(doc, '触发方式', TRIGGERS, (value) => t.pick(t.part, value));
  ui.partCards = optionCards(
    doc,
    '互动部位',
    INTERACTION_PARTS.map((p) => ({ value: p.id, label: p.label, glyph: PART_GLYPHS[p.id] })),
    (value) => t.pick(value, t.mode),
  );
  ui.trigger.root.append(
    el(doc, 'span', 'pet-field-caption', '触发方式'),
    ui.triggerCards.root,
    el(doc, 'span', 'pet-field-caption', '互动部位'),
    ui.partCards.root,
  );
  return ui.trigger.root;
}

// 情绪与特效: the mood, and the effect shapes that every rule of that mood
// shares.
function buildMoodFold(t) {
  const { doc, ui, effectFields, behavior } = t;
  ui.moodFold = fold(doc, '情绪与特效', { open: false });
  ui.moodCards = optionCards(doc, '设置情绪', MOODS, (value) => {
    t.mood = value;
    t.saveDraft();
  });
  ui.effectCaption = el(doc, 'span', 'pet-field-caption');
  ui.petEffectCards = optionCards(
    doc,
    '抚摸特效形状',
    PET_EFFECTS.map(([value, label]) => ({ value, label })),
    (value) => t.commit({ ...behavior(), effects: { ...behavior().effects, pet: value } }),
  );
  ui.angryEffectCards = optionCards(
    doc,
    '生气特效形状',
    ANGRY_EFFECTS.map(([value, label]) => ({ value, label })),
    (value) => t.commit({ ...behavior(), effects: { ...behavior().effects, angry: value } }),
  );
  // The page's own effect fields when it gives them, else cards of this editor.
  ui.effectPet = effectFields ? effectFields.pet : ui.petEffectCards.root;
  ui.effectAngry = effectFields ? effectFields.angry : ui.angryEffectCards.root;
  ui.moodFold.root.append(
    el(doc, 'p', 'pet-hint pet-note', '特效形状由所有同类情绪共用，修改后自动保存。'),
    el(doc, 'span', 'pet-field-caption', '设置情绪'),
    ui.moodCards.root,
    ...(effectFields ? [] : [ui.effectCaption]),
    ui.effectPet,
    ui.effectAngry,
  );
  return ui.moodFold.root;
}

// A card toggles its action in the draft; its field sets the action's length.
function touchActionCard(t, group, state) {
  return actionCard(t.doc, {
    label: state.label,
    glyph: group.id === 'tail' ? '∿' : '◇',
    selectText: (n) => (n > 0 ? '已选择' : '点击选择'),
    onAdd: () => {
      const { draft } = t;
      const i = draft.actions.indexOf(state.id);
      if (i >= 0) draft.actions.splice(i, 1);
      else {
        draft.actions.push(state.id);
        draft.durations[state.id] = touchDuration(state.id, draft.durations[state.id]);
      }
      t.saveDraft();
    },
    onDuration: (value) => {
      t.draft.durations[state.id] = touchDuration(state.id, value);
      t.saveDraft();
    },
  });
}

function buildActionsFold(t) {
  const { doc, ui } = t;
  ui.actionsFold = fold(doc, '动作', { open: false });
  ui.actionsFold.root.append(el(doc, 'p', 'pet-hint pet-note', '可多选，按选择顺序播放；每个动作可设置 1～60 秒。'));
  ui.actionCards = new Map();
  ui.groupFolds = new Map();
  for (const group of TOUCH_ACTION_GROUPS) {
    const f = fold(doc, group.label, { open: Boolean(group.open) });
    for (const section of group.sections) {
      if (section.title) f.root.append(el(doc, 'h5', 'pet-subhead', section.title));
      const grid = el(doc, 'div', 'pet-action-grid');
      for (const s of section.states) {
        const card = touchActionCard(t, group, s);
        ui.actionCards.set(s.id, card);
        grid.append(card.root);
      }
      f.root.append(grid);
    }
    ui.groupFolds.set(group.id, f);
    ui.actionsFold.root.append(f.root);
  }
  return ui.actionsFold.root;
}

function buildPlayFold(t) {
  const { doc, ui } = t;
  const playFold = fold(doc, '播放方式', { open: true });
  ui.repeatCards = optionCards(doc, '播放方式', REPEATS, (value) => {
    t.draft.repeat = value;
    t.saveDraft();
  });
  ui.gapRow = el(doc, 'label', 'pet-field');
  ui.gap = numberInput(doc, { min: 0, max: 2000, step: 50 });
  ui.gapRow.append(el(doc, 'span', '', '动作间隔（毫秒）'), ui.gap);
  ui.gap.addEventListener('change', () => {
    const v = Number(ui.gap.value);
    t.draft.gapMs = ui.gap.value === '' || !Number.isFinite(v) ? 0 : v;
    t.saveDraft();
  });
  playFold.root.append(ui.repeatCards.root, ui.gapRow);
  return playFold.root;
}

function buildRuleList(t) {
  const { doc, ui } = t;
  const aside = el(doc, 'aside', 'pet-column pet-touch-list');
  const listHead = el(doc, 'div', 'pet-view-head');
  const listTitle = el(doc, 'h3', '', '已配置互动');
  ui.listCount = el(doc, 'span', 'pet-pill');
  ui.listState = el(doc, 'span', 'pet-badge');
  listHead.append(listTitle, ui.listCount, ui.listState);
  ui.list = el(doc, 'div', 'pet-rule-list');
  aside.append(listHead, ui.list);
  return aside;
}

function ruleText(b, p, m) {
  const detail = b.touchDetails?.[p]?.[m];
  if (!detail) return '动作：默认动作';
  const sel = touchActionSelection(detail).filter((a) => (detail.actions ? detail.actions.includes(a.id) : true));
  const acts =
    detail.actions && detail.actions.length === 0
      ? '未选择'
      : sel.map((a) => `${LABELS.get(a.id) || a.id} ${seconds(a.seconds)} 秒`).join(' → ');
  return `动作：${acts} · ${PLAYBACK_NAMES[detail.repeat] || '播放一次'}`;
}

// The configured rules, each with its part, trigger, mood and actions.
function ruleRows(b) {
  const rows = [];
  for (const p of INTERACTION_PARTS) {
    for (const m of ['hover', 'click']) {
      const r = b.touchRules?.[p.id]?.[m] ?? 'none';
      if (r !== 'none')
        rows.push({
          p,
          m,
          mood: r,
          text: ruleText(b, p.id, m),
          tail: (b.touchDetails?.[p.id]?.[m]?.tail || []).length > 0,
        });
    }
  }
  return rows;
}

// One listed rule: a click or Enter shows it in the form; 移除 clears it.
function ruleRow(t, r) {
  const { doc } = t;
  const row = el(doc, 'div', `pet-rule${r.p.id === t.part && r.m === t.mode ? ' active' : ''}`);
  row.tabIndex = 0;
  row.setAttribute('role', 'button');
  row.dataset.part = r.p.id;
  row.dataset.mode = r.m;
  const head = el(doc, 'strong', '', `${PART_GLYPHS[r.p.id]} ${r.p.label}`);
  const remove = button(doc, '移除', 'ghost-button small');
  remove.addEventListener('click', (event) => {
    event.stopPropagation();
    const b2 = t.behavior();
    const touchRules = clone(b2.touchRules);
    touchRules[r.p.id][r.m] = 'none';
    t.commit({ ...b2, touchRules });
  });
  const when = el(doc, 'span', '', `${r.m === 'hover' ? '鼠标悬浮时触发' : '鼠标点击时触发'} · `);
  when.append(el(doc, 'span', 'pet-badge', r.mood === 'happy' ? '开心' : '不开心'));
  row.append(head, remove, when, el(doc, 'span', 'pet-rule-actions', r.text + (r.tail ? ' · 尾巴' : '')));
  const pick = () => t.pick(r.p.id, r.m);
  row.addEventListener('click', pick);
  row.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      pick();
    }
  });
  return row;
}

function paintList(t, b) {
  const { doc, ui } = t;
  const { list } = ui;
  const rows = ruleRows(b);
  ui.listCount.textContent = `${rows.length} 条`;
  ui.listState.textContent = b.interactionEnabled === false ? '已关闭' : '已开启';
  const shape = JSON.stringify([rows.map((r) => [r.p.id, r.m, r.mood, r.text, r.tail]), t.part, t.mode]);
  if (shape === t.listShape) return;
  t.listShape = shape;
  const scroll = list.scrollTop;
  if (!rows.length) {
    list.replaceChildren(
      el(doc, 'p', 'pet-empty', '还没有互动规则'),
      el(doc, 'p', 'pet-hint', '在左侧选择部位和触发方式，修改情绪或动作即可自动保存。'),
    );
    return;
  }
  list.replaceChildren(...rows.map((r) => ruleRow(t, r)));
  list.scrollTop = scroll;
}

// The draft's mood, effect shapes, actions and playback.
function paintDraft(t, b) {
  const { ui, draft, mood } = t;
  ui.moodFold.setValue(mood === 'happy' ? '开心' : '不开心');
  ui.moodCards.paint(mood);
  ui.effectCaption.textContent = mood === 'happy' ? '抚摸特效形状' : '生气特效形状';
  ui.effectPet.hidden = mood !== 'happy';
  ui.effectAngry.hidden = mood === 'happy';
  ui.petEffectCards.paint(b.effects?.pet ?? 'fish');
  ui.angryEffectCards.paint(b.effects?.angry ?? 'steam');
  ui.actionsFold.setValue(`已选 ${draft.actions.length} 个`);
  for (const [id, card] of ui.actionCards)
    card.paint(draft.actions.includes(id) ? 1 : 0, draft.durations[id] ?? touchDuration(id));
  for (const [gid, f] of ui.groupFolds) {
    const n = draft.actions.filter((a) => groupOfAction(a) === gid).length;
    f.setValue(n ? `已选 ${n} 个` : '未选择');
  }
  ui.repeatCards.paint(draft.repeat);
  ui.gapRow.hidden = draft.repeat !== 'whileActive';
  setValue(ui.gap, draft.gapMs ?? 0);
}

function paintEditor(t, isBusy) {
  const { ui } = t;
  t.busy = Boolean(isBusy);
  const b = t.behavior();
  if (!b) return;
  if (t.loadedFor !== JSON.stringify([t.part, t.mode, b.touchRules, b.touchDetails])) t.load();
  ui.enabled.input.checked = b.interactionEnabled !== false;
  ui.area.paint(b, t.busy);
  const partLabel = INTERACTION_PARTS.find((p) => p.id === t.part).label;
  ui.trigger.setValue(`${partLabel} · ${t.mode === 'hover' ? '悬浮' : '点击'}`);
  ui.triggerCards.paint(t.mode);
  ui.partCards.paint(t.part);
  paintDraft(t, b);
  paintList(t, b);
}

export function createTouchEditor(root, { getBehavior, save, effectFields = null }) {
  const t = editorContext(root, { getBehavior, save, effectFields });
  const { doc } = t;
  const header = buildHeader(t);
  const area = buildPresetArea(t);

  const form = el(doc, 'section', 'pet-column pet-touch-form');
  form.setAttribute('aria-label', '互动配置，修改后自动保存');
  form.append(el(doc, 'h4', '', '配置一条互动'));
  form.append(buildTriggerFold(t), buildMoodFold(t), buildActionsFold(t), buildPlayFold(t));
  const aside = buildRuleList(t);

  const columns = el(doc, 'div', 'pet-two-columns');
  columns.append(form, aside);
  root.replaceChildren(header, area.root, columns);

  return {
    paint: (isBusy = false) => paintEditor(t, isBusy),
    countRules: () => countRules(t.behavior()),
    effectiveRule: (p, m) => effectiveRule(t.behavior(), p, m),
  };
}
