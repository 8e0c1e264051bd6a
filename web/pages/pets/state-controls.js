// The state panel ("动作属性与试播"): every state of the catalogue by group,
// the movement settings of the selected one (shared with the behaviour
// queues), its own sound, and running it at once on the desktop pet or in
// the preview.
//
// createStateControls(root, {getConfig, isBusy, save, saveAudio, run, runPreview,
//   petMessage}) → {sync(), follow()}
// petMessage() answers the desktop pet's latest message; follow() (called
// with each playback poll) shows it once it changed after a desktop run, so
// a window search ends on its outcome rather than on "searching".

import {
  STATE_GROUPS,
  BASIC_STATE_GROUPS,
  DESKTOP_STATE_GROUPS,
  normalizeStateControls,
} from './cat/behavior/state-controls.js';
import { isDesktopAdventureId } from './cat/behavior/desktop-adventures.js';
import { WINDOW_ACTIONS } from './cat/behavior/window-actions.js';
import { createAudioSettings } from './audio-settings.js';
import { el, button, switchRow, optionCards, numberInput, setValue } from './editor-kit.js';
import { tabAfterKey } from '../../utils/tab-keys.js';

const RUN_MODES = [
  { value: 'normal', label: '固定路线奔跑', glyph: '→' },
  { value: 'follow', label: '开启鼠标跟随', glyph: '◎' },
  { value: 'random', label: '随机路线奔跑', glyph: '⤮' },
];
const WINDOW_TARGETS = [
  { value: 'front', label: '跟随最前方窗口', glyph: '▣' },
  { value: 'fixed', label: '锁定首次选中的窗口', glyph: '⌖' },
];
const RUN_HINTS = {
  follow: '执行后追向光标，停下时避开光标，避免挡住点击。速度随小猫状态自动调整；点击“恢复待机”或拖动小猫可停止。',
  random:
    '小猫会在当前屏幕内持续随机奔跑，途中自然转弯，速度随小猫状态自动调整。点击“恢复待机”可原地停止，也可以直接拖动小猫。',
  normal: '速度会根据小猫的开心度、干饭值、喝水值和精力值自动调整，状态越好跑得越快，没精力时会变慢。',
};
const WINDOW_IDS = new Set(WINDOW_ACTIONS.map((a) => a.id));
const LABELS = new Map(STATE_GROUPS.flatMap((g) => g.actions.map((a) => [a.id, a.label])));

export const isWindowAction = (id) => WINDOW_IDS.has(id);
export const groupOf = (id) =>
  id === 'idle' ? 'basic' : (STATE_GROUPS.find((g) => g.actions.some((a) => a.id === id))?.id ?? 'basic');

// Which settings the selected state shows.
export function settingsFor(id, controls) {
  const c = normalizeStateControls(controls);
  const out = [];
  if (id === 'desktopRun' || id === 'desktopWander') {
    out.push('runMode', 'footprints');
    if (c.runMode === 'follow') out.push('actionSeconds');
  }
  if (['desktopWander', 'desktopRun', 'desktopBird'].includes(id)) out.push('viewerInteraction');
  if (id === 'desktopBird') out.push('birdSpeed');
  if (isWindowAction(id) && id !== 'return') {
    out.push('windowStay');
    if (id !== 'taskbar' && id !== 'jump') out.push('windowTarget');
    if (id === 'jump') out.push('windowRun');
    if (id === 'jump' && c.windowRun) out.push('windowSpeed');
  }
  return out;
}

export function stateHint(id, controls) {
  const c = normalizeStateControls(controls);
  if (id === 'desktopRun' || id === 'desktopWander') return RUN_HINTS[c.runMode] ?? RUN_HINTS.normal;
  if (id === 'taskbar')
    return '沿所在屏幕底部的任务栏往返行走，速度随小猫状态自动调整。手动执行时，0 秒表示持续行走。待机队列可单独设置时长。';
  if (id === 'jump')
    return `跳到当前屏幕最前方的窗口上沿，${c.windowRun ? '沿窗边往返奔跑' : '原地站立'}。移动窗口时，小猫会落到下方的窗沿或任务栏上。手动执行时，0 秒表示持续停留。待机队列可单独设置时长。`;
  if (isWindowAction(id) && id !== 'return')
    return '落到窗口上后开始计时。手动执行时，0 秒表示持续停留。待机队列可单独设置时长。';
  if (id === 'desktopPoop')
    return '保持进食时的站姿排便，再转身靠近、低头闻两下，快速交替用前爪扒拉埋屎；便便消失后停在当前位置和朝向，全程约 16 秒。';
  const group = groupOf(id);
  if (group === 'sleep') return '睡眠会持续到唤醒或被互动打断。';
  if (group === 'desktop') return '在当前屏幕内完成一轮活动后回到起点。';
  return '执行一次所选动作，随后继续日常待机。';
}

export const previewBlocked = (id, controls) =>
  isWindowAction(id) ||
  ((id === 'desktopRun' || id === 'desktopWander') && normalizeStateControls(controls).runMode === 'follow');

const message = (error) =>
  String(error && error.message !== undefined ? error.message : error).replace(/^Error:\s*/, '');

// The view's context: the group and action chosen, where the last run went,
// and the painted parts (`ui`).
function viewContext(root, { getConfig, isBusy, save, run, runPreview, petMessage }) {
  return {
    doc: root.ownerDocument,
    getConfig,
    isBusy,
    save,
    run,
    runPreview,
    petMessage: typeof petMessage === 'function' ? petMessage : null,
    // {before, shown}: the pet's message before the last desktop run and the text shown since.
    followed: null,
    groupId: 'basic',
    selected: 'lookL',
    target: 'desktop',
    running: false,
    shape: '',
    fields: {},
    ui: {},
    controls: () => normalizeStateControls(getConfig()?.behavior?.stateControls),
  };
}

// The group tabs; the arrow keys, Home and End move between them.
function buildTabs(s) {
  const { doc, ui } = s;
  const tabs = el(doc, 'div', 'pet-subtabs pet-state-tabs');
  tabs.setAttribute('role', 'tablist');
  tabs.setAttribute('aria-label', '状态分类');
  ui.tabButtons = new Map();
  for (const g of STATE_GROUPS) {
    const b = button(doc, g.label, 'switch-item');
    b.setAttribute('role', 'tab');
    b.dataset.group = g.id;
    b.addEventListener('click', () => selectGroup(s, g.id));
    ui.tabButtons.set(g.id, b);
    tabs.append(b);
  }
  tabs.addEventListener('keydown', (event) => {
    const next = tabAfterKey(
      STATE_GROUPS.map((g) => g.id),
      s.groupId,
      event.key,
    );
    if (!next) return;
    event.preventDefault();
    selectGroup(s, next);
    ui.tabButtons.get(next).focus();
  });
  return tabs;
}

// The chosen action's settings, sounds, hints and run buttons.
function buildAside(s) {
  const { doc, ui } = s;
  const aside = el(doc, 'aside', 'pet-column pet-fieldset');
  ui.chosen = el(doc, 'h4');
  ui.settingsBox = el(doc, 'div', 'pet-column');
  ui.audioBox = el(doc, 'div', 'pet-column');
  ui.hint = el(doc, 'p', 'pet-hint');
  ui.runDesktop = button(doc, '在桌面执行', 'primary-button');
  ui.runPreviewButton = button(doc, '在预览框执行');
  ui.previewHint = el(doc, 'p', 'pet-hint');
  ui.available = el(doc, 'p', 'pet-hint pet-available');
  const runRow = el(doc, 'div', 'pet-field-actions');
  runRow.append(ui.runDesktop, ui.runPreviewButton);
  aside.append(ui.chosen, ui.settingsBox, ui.audioBox, ui.hint, runRow, ui.previewHint, ui.available);
  return aside;
}

// --- settings fields (built once, shown by the selection)

function settingSaved(key, result) {
  if (result && result.ok === false && result.error) return message(result.error);
  if (!result || !result.ok) return '保存失败，请重试。';
  return key === 'footprints' ? '脚印设置已保存，走动中立即生效。' : '设置已保存，下次执行时生效。';
}

async function saveSetting(s, key, value) {
  if (s.isBusy()) return;
  s.ui.feedback.textContent = '正在保存…';
  let result;
  try {
    result = await s.save(normalizeStateControls({ ...s.controls(), [key]: value }));
  } catch (error) {
    result = { ok: false, error };
  }
  s.ui.feedback.textContent = settingSaved(key, result);
}

function wrapField(s, key, row) {
  s.fields[key] = row;
  s.ui.settingsBox.append(row);
}

function cardsField(s, key, caption, options, hints) {
  const { doc } = s;
  const row = el(doc, 'div', 'pet-column');
  const cards = optionCards(doc, caption, options, (v) => {
    if (v !== s.controls()[key]) saveSetting(s, key, v);
  });
  row.append(el(doc, 'span', 'pet-field-caption', caption), cards.root);
  const hint = hints ? el(doc, 'p', 'pet-hint') : null;
  if (hint) row.append(hint);
  row.paint = (c) => {
    cards.paint(c[key], s.isBusy());
    if (hint) hint.textContent = hints[c[key]];
  };
  wrapField(s, key, row);
}

function switchField(s, key, text, extraHint) {
  const { doc } = s;
  const sw = switchRow(doc, text);
  const row = el(doc, 'div', 'pet-column');
  row.append(sw.row);
  if (extraHint) row.append(el(doc, 'p', 'pet-hint', extraHint));
  sw.input.addEventListener('change', () => {
    const v = sw.input.checked;
    sw.input.checked = !v;
    saveSetting(s, key, v);
  });
  row.paint = (c) => {
    sw.input.checked = Boolean(c[key]);
  };
  wrapField(s, key, row);
}

function numberField(s, key, text, range, { shown = (v) => v } = {}) {
  const { doc } = s;
  const row = el(doc, 'label', 'pet-field');
  const input = numberInput(doc, range);
  row.append(el(doc, 'span', '', text), input);
  input.addEventListener('change', () => {
    const v = Number(input.value);
    if (input.value === '' || !Number.isFinite(v)) {
      input.value = input.dataset.shown || '';
      return;
    }
    saveSetting(s, key, v);
  });
  row.paint = (c) => setValue(input, shown(c[key]));
  wrapField(s, key, row);
}

function rangeField(s, key, text) {
  const { doc } = s;
  const row = el(doc, 'label', 'pet-field');
  const wrap = el(doc, 'span', 'pet-range');
  const input = el(doc, 'input');
  input.type = 'range';
  input.min = '0.5';
  input.max = '2';
  input.step = '0.1';
  input.setAttribute('aria-label', text);
  const out = el(doc, 'span', 'pet-range-label');
  wrap.append(input, out);
  row.append(el(doc, 'span', '', text), wrap);
  input.addEventListener('input', () => {
    out.textContent = `${Number(input.value).toFixed(1)}×`;
  });
  input.addEventListener('change', () => saveSetting(s, key, Number(input.value)));
  row.paint = (c) => {
    if (doc.activeElement !== input) input.value = String(c[key]);
    out.textContent = `${Number(c[key]).toFixed(1)}×`;
  };
  wrapField(s, key, row);
}

function buildFields(s) {
  cardsField(s, 'runMode', '奔跑方式', RUN_MODES, RUN_HINTS);
  switchField(s, 'footprints', '走路留下脚印');
  numberField(s, 'actionSeconds', '鼠标跟随加入长时间待机队列时的默认时长（秒）', { min: 1, max: 60, step: 1 });
  switchField(
    s,
    'viewerInteraction',
    '途中看向你并变化表情（三种活动共用）',
    '闲逛时好奇地看你，奔跑时偶尔回眸，追鸟时专注目标、间歇看你。减少动态效果时保留柔和表情。',
  );
  rangeField(s, 'birdSpeed', '追鸟速度');
  // Built with the others but never offered: no action lists it in settingsFor.
  rangeField(s, 'wanderSpeed', '闲逛速度');
  numberField(s, 'windowStay', '停留时长（秒）', { min: 0, max: 600, step: 1 });
  cardsField(s, 'windowTarget', '窗口选择', WINDOW_TARGETS, null);
  switchField(s, 'windowRun', '落地后沿窗边奔跑');
  rangeField(s, 'windowSpeed', '奔跑速度');
}

// --- running

async function start(s, where, id) {
  const { ui } = s;
  if (s.running) return;
  s.running = true;
  s.target = where;
  s.followed = null;
  ui.feedback.textContent = '正在执行…';
  try {
    const before = where === 'desktop' ? await latestMessage(s) : undefined;
    const answer = where === 'desktop' ? await s.run(id, groupOf(id)) : await s.runPreview(id);
    ui.feedback.textContent = answer && answer.message ? answer.message : '已执行。';
    if (where === 'desktop' && before !== undefined) s.followed = { before, shown: ui.feedback.textContent };
  } catch (error) {
    ui.feedback.textContent = message(error);
  } finally {
    s.running = false;
    sync(s);
  }
}

async function latestMessage(s) {
  if (!s.petMessage) return undefined;
  try {
    const text = await s.petMessage();
    return typeof text === 'string' ? text : null;
  } catch (_) {
    return undefined;
  }
}

// What the desktop pet said since the last desktop run, in the feedback line.
async function follow(s) {
  const f = s.followed;
  if (!f || s.running) return;
  const text = await latestMessage(s);
  if (s.followed !== f || s.running || !text || text === f.before || text === f.shown) return;
  f.shown = text;
  s.ui.feedback.textContent = text;
}

function selectGroup(s, id) {
  s.groupId = id;
  const group = STATE_GROUPS.find((g) => g.id === id);
  if (!group.actions.some((a) => a.id === s.selected))
    s.selected = group.actions.find((a) => a.id !== 'idle')?.id ?? group.actions[0].id;
  s.shape = '';
  sync(s);
}

function stateButton(s, a) {
  const b = button(s.doc, a.label, `ghost-button${a.id === s.selected ? ' active' : ''}`);
  b.dataset.state = a.id;
  b.setAttribute('aria-pressed', String(a.id === s.selected));
  b.addEventListener('click', () => {
    s.selected = a.id;
    s.shape = '';
    s.ui.feedback.textContent = '';
    s.followed = null;
    sync(s);
  });
  return b;
}

function paintButtons(s) {
  const { doc, groupId } = s;
  const group = STATE_GROUPS.find((g) => g.id === groupId);
  const next = `${groupId}|${s.selected}`;
  if (next === s.shape) return;
  s.shape = next;
  const sub =
    groupId === 'basic'
      ? BASIC_STATE_GROUPS
      : groupId === 'desktop'
        ? DESKTOP_STATE_GROUPS
        : [{ label: null, actions: group.actions }];
  s.ui.buttons.replaceChildren(
    ...sub.map((part) => {
      const box = el(doc, 'div', 'pet-state-group');
      if (part.label) box.append(el(doc, 'h5', '', part.label));
      const row = el(doc, 'div', 'pet-state-buttons');
      for (const a of part.actions) row.append(stateButton(s, a));
      box.append(row);
      return box;
    }),
  );
}

// Where the chosen action can run, and why not.
function paintRun(s, cfg, c) {
  const { ui, selected } = s;
  const on = cfg.enabled === true;
  ui.runDesktop.disabled = !on || s.running;
  const blocked = previewBlocked(selected, c);
  ui.runPreviewButton.disabled = blocked || s.running;
  ui.previewHint.textContent = isWindowAction(selected)
    ? '窗口互动需要在桌面执行。'
    : blocked
      ? '鼠标跟随需要在桌面执行，固定路线和随机路线奔跑可在预览框播放。'
      : '';
  ui.previewHint.hidden = !ui.previewHint.textContent;
  ui.idle.disabled = s.running || (s.target === 'desktop' && !on);
  ui.available.textContent = on ? '拖动小猫可中断桌面活动。' : '请先打开上方“在桌面显示”。';
}

function sync(s) {
  const { ui, selected } = s;
  const cfg = s.getConfig();
  if (!cfg) return;
  const c = s.controls();
  for (const [id, b] of ui.tabButtons) {
    b.classList.toggle('active', id === s.groupId);
    b.setAttribute('aria-selected', String(id === s.groupId));
    b.tabIndex = id === s.groupId ? 0 : -1;
  }
  const group = STATE_GROUPS.find((g) => g.id === s.groupId);
  ui.groupTitle.textContent = group.label;
  ui.groupHint.textContent = group.hint;
  paintButtons(s);
  ui.chosen.textContent = `已选动作 · ${LABELS.get(selected) ?? selected}`;
  const shown = new Set(settingsFor(selected, c));
  for (const [key, row] of Object.entries(s.fields)) {
    row.hidden = !shown.has(key);
    if (!row.hidden) row.paint(c);
  }
  ui.hint.textContent = stateHint(selected, c);
  ui.audio.sync(selected, !isDesktopAdventureId(selected) && selected !== 'idle');
  paintRun(s, cfg, c);
}

export function createStateControls(
  root,
  { getConfig, isBusy = () => false, save, saveAudio, run, runPreview, petMessage },
) {
  const s = viewContext(root, { getConfig, isBusy, save, run, runPreview, petMessage });
  const { doc, ui } = s;

  const intro = el(doc, 'div', 'pet-view-head');
  const title = el(doc, 'h4', '', '动作属性与试播');
  ui.idle = button(doc, '恢复待机');
  intro.append(title, ui.idle);
  const tabs = buildTabs(s);
  ui.groupTitle = el(doc, 'h4');
  ui.groupHint = el(doc, 'p', 'pet-hint');
  ui.buttons = el(doc, 'div', 'pet-state-group-box');
  const main = el(doc, 'section', 'pet-column');
  main.append(tabs, ui.groupTitle, ui.groupHint, ui.buttons);

  const aside = buildAside(s);
  ui.feedback = el(doc, 'p', 'pet-feedback-line');
  ui.feedback.setAttribute('role', 'status');
  const columns = el(doc, 'div', 'pet-two-columns');
  columns.append(main, aside);
  root.replaceChildren(intro, columns, ui.feedback);

  ui.audio = createAudioSettings(ui.audioBox, { kind: 'action', getConfig, isBusy, save: saveAudio });
  buildFields(s);

  ui.runDesktop.addEventListener('click', () => start(s, 'desktop', s.selected));
  ui.runPreviewButton.addEventListener('click', () => start(s, 'preview', s.selected));
  ui.idle.addEventListener('click', () => start(s, s.target, 'idle'));

  selectGroup(s, 'basic');
  return {
    sync: () => sync(s),
    follow: () => follow(s),
    stop: () => ui.audio.stop(),
    dispose: () => ui.audio.dispose(),
  };
}
