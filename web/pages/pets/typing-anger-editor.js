// The typing anger editor ("敲键盘生气"): whether fast typing makes the cat
// angry, the trigger speed, the plan of tail strokes with their seconds, the
// playback mode and gap, the presets, and the desktop pet's live progress.
//
// createTypingAngerEditor(root, {getBehavior, save, paintPlaylist, getPauseReason, getPlayback})
//   → {paint(busy), paintStatus()}

import { ANGRY_TAIL_ACTIONS } from './cat/behavior/idle-catalog.js';
import { typingTailId, typingTailPlayback, typingTailSeconds } from './cat/behavior/typing-tail.js';
import { createTypingPresetEditor, TYPING_ADAPTER } from './typing-preset-editor.js';
import * as presets from './preset-model.js';
import {
  el,
  fold,
  switchRow,
  optionCards,
  actionCard,
  createPlaylist,
  progressLines,
  numberInput,
  uuid,
  seconds,
  setValue,
} from './editor-kit.js';
import { copy as clone } from '../../utils/values.js';

export const TAIL_GLYPHS = Object.freeze({ slam_key: '⌁', sweep: '∿', flick: '〰', tap_key: '⌨' });
const LABELS = new Map(ANGRY_TAIL_ACTIONS.map((a) => [a.id, a.label]));
const REPEATS = [
  { value: 'whileActive', label: '互动时循环', glyph: '↻' },
  { value: 'once', label: '整组播放一次', glyph: '▷' },
];
const label = (key) => LABELS.get(typingTailId(key)) || key;

// The editable plan: the order (from the tail list when none is stored) and
// a normalised duration for every key.
export function planOf(typing) {
  const order = Array.isArray(typing.order) ? [...typing.order] : [...(typing.tail || [])];
  const durations = {};
  for (const key of [...ANGRY_TAIL_ACTIONS.map((a) => a.id), ...order]) {
    durations[key] = typingTailSeconds(key, typing.durations?.[key] ?? typing.durations?.[typingTailId(key)]);
  }
  return { order, durations };
}

export const withPlan = (typing, plan) => ({
  ...typing,
  order: plan.order,
  durations: plan.durations,
  tail: [...new Set(plan.order.map(typingTailId))],
});

export function typingStatusText({ enabled, playback, pause, keyRate, order, durations, repeat }) {
  if (!enabled) return { now: '桌面小猫 · 敲键盘生气已关闭', next: '下一个动作 —' };
  let now;
  const index = playback && playback.key ? order.indexOf(playback.key) : -1;
  if (playback && playback.active) {
    now = playback.key
      ? `桌面小猫 · 正在执行 ${playback.step}/${playback.total}：${label(playback.key)} · 剩余 ${(Math.max(0, playback.remainingMs || 0) / 1000).toFixed(1)} 秒`
      : '桌面小猫 · 生气中 · 等待下一个尾巴动作…';
  } else if (pause) {
    now = `桌面小猫 · ${pause}`;
  } else {
    now = `桌面小猫 · 等待触发（每秒 ${keyRate} 次）`;
  }
  let nextKey = null;
  if (index >= 0) nextKey = order[index + 1] ?? (repeat === 'whileActive' ? order[0] : null);
  const next = nextKey ? `下一个动作 · ${label(nextKey)} · ${seconds(durations[nextKey])} 秒` : '下一个动作 —';
  return { now, next, current: index >= 0 ? playback.key : null, nextKey };
}

// The editor's context: the typing anger it edits, the commit (refused
// while a save is running) and the painted parts (`ui`).
function editorContext(root, { getBehavior, save, getPauseReason, getPlayback }) {
  const a = { doc: root.ownerDocument, getBehavior, save, getPauseReason, getPlayback, busy: false, ui: {} };
  a.behavior = () => getBehavior();
  a.typing = () => a.behavior().typingAnger;
  a.commit = (nextTyping) => {
    if (a.busy) return;
    save(presets.reconcile(TYPING_ADAPTER, { ...a.behavior(), typingAnger: nextTyping }));
  };
  a.editPlan = (fn) => {
    const plan = fn(clone(planOf(a.typing())));
    if (plan) a.commit(withPlan(a.typing(), plan));
  };
  return a;
}

function buildHeader(a) {
  const header = el(a.doc, 'div', 'pet-section-head');
  const enabled = switchRow(a.doc, '是否生气');
  header.append(enabled.row);
  enabled.input.addEventListener('change', () => {
    const on = enabled.input.checked;
    enabled.input.checked = !on;
    a.commit({ ...a.typing(), enabled: on });
  });
  a.ui.enabled = enabled;
  return header;
}

// 触发设置: how many keys a second make the cat angry.
function buildTriggerFold(a) {
  const { doc, ui } = a;
  const triggerFold = fold(doc, '触发设置');
  const rateRow = el(doc, 'label', 'pet-field');
  const rateWrap = el(doc, 'span', 'pet-range');
  const rate = el(doc, 'input');
  rate.type = 'range';
  rate.min = '1';
  rate.max = '20';
  rate.step = '1';
  rate.setAttribute('aria-label', '生气触发速度（次/秒）');
  const rateText = el(doc, 'span', 'pet-range-label');
  rateWrap.append(rate, rateText);
  rateRow.append(el(doc, 'span', '', '生气触发速度（次/秒）'), rateWrap);
  rate.addEventListener('input', () => {
    rateText.textContent = `${rate.value} 次/秒`;
  });
  rate.addEventListener('change', () => {
    const value = Math.round(Number(rate.value));
    if (!Number.isFinite(value) || value === a.typing().keyRate) return;
    a.commit({ ...a.typing(), keyRate: value });
  });
  triggerFold.root.append(
    rateRow,
    el(doc, 'p', 'pet-hint pet-note', '按最近 1 秒内的按键次数判断，数值越低越容易生气。空格计入，长按不重复计数。'),
  );
  Object.assign(ui, { rate, rateText });
  return triggerFold.root;
}

// 生气尾巴动作: a card adds its tail action; its field sets the length of
// every step of that action.
function buildActionsFold(a) {
  const { doc } = a;
  const actionsFold = fold(doc, '生气尾巴动作');
  const grid = el(doc, 'div', 'pet-action-grid');
  const cards = new Map();
  for (const action of ANGRY_TAIL_ACTIONS) {
    const card = actionCard(doc, {
      label: action.label,
      glyph: TAIL_GLYPHS[action.id],
      onAdd: () =>
        a.editPlan((plan) => {
          const key = `${action.id}~${uuid()}`;
          plan.order.push(key);
          plan.durations[key] = plan.durations[action.id];
          return plan;
        }),
      onDuration: (value) =>
        a.editPlan((plan) => {
          const s = typingTailSeconds(action.id, value);
          plan.durations[action.id] = s;
          for (const key of plan.order) if (typingTailId(key) === action.id) plan.durations[key] = s;
          return plan;
        }),
    });
    cards.set(action.id, card);
    grid.append(card.root);
  }
  actionsFold.root.append(el(doc, 'p', 'pet-hint pet-note', '点击添加，可重复添加动作。修改后自动保存。'), grid);
  a.ui.cards = cards;
  return actionsFold.root;
}

function buildPlaylist(a) {
  return createPlaylist(a.doc, {
    label: '生气尾巴动作顺序',
    copy: true,
    remove: true,
    durations: true,
    onMove: (i, dir) =>
      a.editPlan((plan) => {
        const j = i + dir;
        if (j < 0 || j >= plan.order.length) return null;
        [plan.order[i], plan.order[j]] = [plan.order[j], plan.order[i]];
        return plan;
      }),
    onCopy: (i) =>
      a.editPlan((plan) => {
        const key = `${typingTailId(plan.order[i])}~${uuid()}`;
        plan.durations[key] = plan.durations[plan.order[i]];
        plan.order.splice(i + 1, 0, key);
        return plan;
      }),
    onRemove: (i) =>
      a.editPlan((plan) => {
        const [key] = plan.order.splice(i, 1);
        if (key !== typingTailId(key)) delete plan.durations[key];
        return plan;
      }),
    onDuration: (i, value) =>
      a.editPlan((plan) => {
        const key = plan.order[i];
        const s = typingTailSeconds(key, value);
        if (s === plan.durations[key]) return null;
        plan.durations[key] = s;
        return plan;
      }),
  });
}

// Right: the plan's playback, its steps and the status.
function buildPlanColumn(a) {
  const { doc, ui, typing } = a;
  const right = el(doc, 'section', 'pet-column pet-playlist-box');
  const planHead = el(doc, 'div', 'pet-view-head');
  ui.count = el(doc, 'span', 'pet-pill');
  planHead.append(el(doc, 'h4', '', '动作方案'), ui.count);
  const repeatCaption = el(doc, 'span', 'pet-field-caption', '播放方式');
  ui.repeatCards = optionCards(doc, '播放方式', REPEATS, (value) => {
    if (value !== typing().repeat) a.commit({ ...typing(), ...typingTailPlayback({ repeat: value }, typing()) });
  });
  const gapRow = el(doc, 'label', 'pet-field');
  const gap = numberInput(doc, { min: 0, max: 2000, step: 50 });
  gapRow.append(el(doc, 'span', '', '动作间隔'), gap, el(doc, 'span', 'pet-unit', '毫秒'));
  gap.addEventListener('change', () => {
    const v = Number(gap.value);
    if (gap.value === '' || !Number.isFinite(v)) {
      gap.value = String(typing().gapMs);
      return;
    }
    const next = typingTailPlayback({ gapMs: v }, typing());
    if (next.gapMs !== typing().gapMs) a.commit({ ...typing(), ...next });
    else gap.value = String(next.gapMs);
  });
  ui.gap = gap;
  ui.hint = el(doc, 'p', 'pet-hint');
  ui.playlist = buildPlaylist(a);
  ui.empty = el(doc, 'div', 'pet-empty');
  ui.empty.append(el(doc, 'strong', '', '还没有动作'), el(doc, 'p', 'pet-hint', '点击动作卡片，添加你的第一个动作'));
  ui.progress = progressLines(doc);
  right.append(
    planHead,
    repeatCaption,
    ui.repeatCards.root,
    gapRow,
    ui.hint,
    ui.playlist.root,
    ui.empty,
    ui.progress.root,
  );
  return right;
}

function paintEditor(a, isBusy) {
  const { ui } = a;
  a.busy = Boolean(isBusy);
  const b = a.behavior();
  if (!b) return;
  const t = a.typing();
  ui.enabled.input.checked = t.enabled !== false;
  ui.presetEditor.paint(a.busy);
  if (a.doc.activeElement !== ui.rate) {
    ui.rate.value = String(t.keyRate);
    ui.rateText.textContent = `${t.keyRate} 次/秒`;
  }
  const plan = planOf(t);
  for (const [id, card] of ui.cards)
    card.paint(plan.order.filter((k) => typingTailId(k) === id).length, plan.durations[id]);
  ui.count.textContent = `${plan.order.length} 个动作`;
  ui.repeatCards.paint(t.repeat);
  setValue(ui.gap, t.gapMs);
  ui.hint.textContent =
    t.repeat === 'once'
      ? '每次生气时按顺序播放整组一次，可设置时长、调整顺序或移除。'
      : '生气期间按顺序循环播放，可设置时长、调整顺序或移除。';
  ui.empty.hidden = plan.order.length > 0;
  paintStatus(a);
}

function paintStatus(a) {
  const b = a.behavior();
  if (!b) return;
  const t = a.typing();
  const plan = planOf(t);
  const text = typingStatusText({
    enabled: t.enabled !== false,
    playback: a.getPlayback(),
    pause: a.getPauseReason(),
    keyRate: t.keyRate,
    order: plan.order,
    durations: plan.durations,
    repeat: t.repeat,
  });
  a.ui.progress.paint(text.now, text.next);
  const marks = {};
  if (text.current) {
    for (const k of plan.order) marks[k] = 'waiting';
    if (text.nextKey) marks[text.nextKey] = 'next';
    marks[text.current] = 'current';
  }
  a.ui.playlist.paint(
    plan.order.map((key) => ({ key, label: label(key), seconds: plan.durations[key] })),
    marks,
  );
}

export function createTypingAngerEditor(
  root,
  { getBehavior, save, getPauseReason = () => null, getPlayback = () => null },
) {
  const a = editorContext(root, { getBehavior, save, getPauseReason, getPlayback });
  const { doc } = a;
  const header = buildHeader(a);
  const presetBox = el(doc, 'div', 'pet-typing-presets');
  a.ui.presetEditor = createTypingPresetEditor(presetBox, { getBehavior, save });

  const left = el(doc, 'section', 'pet-column');
  left.append(
    el(doc, 'h4', '', '配置动作'),
    el(doc, 'p', 'pet-hint pet-note', '设置生气触发速度，再添加尾巴动作。修改后自动保存。'),
  );
  left.append(buildTriggerFold(a), buildActionsFold(a));
  const right = buildPlanColumn(a);

  const columns = el(doc, 'div', 'pet-two-columns');
  columns.append(left, right);
  root.replaceChildren(header, presetBox, columns);

  return { paint: (isBusy = false) => paintEditor(a, isBusy), paintStatus: () => paintStatus(a) };
}
