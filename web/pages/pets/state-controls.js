// The state panel ("动作属性与试播"): every state of the catalogue by group,
// the movement settings of the selected one (shared with the behaviour
// queues), its own sound, and running it at once on the desktop pet or in
// the preview.
//
// createStateControls(root, {getConfig, isBusy, save, saveAudio, run, runPreview}) → {sync()}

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

export function createStateControls(root, { getConfig, isBusy = () => false, save, saveAudio, run, runPreview }) {
  const doc = root.ownerDocument;
  let groupId = 'basic';
  let selected = 'lookL';
  let target = 'desktop';
  let running = false;
  const controls = () => normalizeStateControls(getConfig()?.behavior?.stateControls);
  const message = (error) =>
    String(error && error.message !== undefined ? error.message : error).replace(/^Error:\s*/, '');

  const intro = el(doc, 'div', 'pet-view-head');
  const title = el(doc, 'h4', '', '动作属性与试播');
  const idle = button(doc, '恢复待机');
  intro.append(title, idle);
  const tabs = el(doc, 'div', 'pet-subtabs pet-state-tabs');
  tabs.setAttribute('role', 'tablist');
  tabs.setAttribute('aria-label', '状态分类');
  const tabButtons = new Map();
  for (const g of STATE_GROUPS) {
    const b = button(doc, g.label, 'switch-item');
    b.setAttribute('role', 'tab');
    b.dataset.group = g.id;
    b.addEventListener('click', () => selectGroup(g.id));
    tabButtons.set(g.id, b);
    tabs.append(b);
  }
  tabs.addEventListener('keydown', (event) => {
    const ids = STATE_GROUPS.map((g) => g.id);
    const i = ids.indexOf(groupId);
    const next = {
      ArrowRight: ids[(i + 1) % ids.length],
      ArrowLeft: ids[(i - 1 + ids.length) % ids.length],
      Home: ids[0],
      End: ids[ids.length - 1],
    }[event.key];
    if (!next) return;
    event.preventDefault();
    selectGroup(next);
    tabButtons.get(next).focus();
  });
  const groupTitle = el(doc, 'h4');
  const groupHint = el(doc, 'p', 'pet-hint');
  const buttons = el(doc, 'div', 'pet-state-group-box');
  const main = el(doc, 'section', 'pet-column');
  main.append(tabs, groupTitle, groupHint, buttons);

  const aside = el(doc, 'aside', 'pet-column pet-fieldset');
  const chosen = el(doc, 'h4');
  const settingsBox = el(doc, 'div', 'pet-column');
  const audioBox = el(doc, 'div', 'pet-column');
  const hint = el(doc, 'p', 'pet-hint');
  const runDesktop = button(doc, '在桌面执行', 'primary-button');
  const runPreviewButton = button(doc, '在预览框执行');
  const previewHint = el(doc, 'p', 'pet-hint');
  const available = el(doc, 'p', 'pet-hint pet-available');
  const runRow = el(doc, 'div', 'pet-field-actions');
  runRow.append(runDesktop, runPreviewButton);
  aside.append(chosen, settingsBox, audioBox, hint, runRow, previewHint, available);
  const feedback = el(doc, 'p', 'pet-feedback-line');
  feedback.setAttribute('role', 'status');
  const columns = el(doc, 'div', 'pet-two-columns');
  columns.append(main, aside);
  root.replaceChildren(intro, columns, feedback);

  const audio = createAudioSettings(audioBox, { kind: 'action', getConfig, isBusy, save: saveAudio });

  // --- settings fields (built once, shown by the selection)
  const fields = {};
  const settingSaved = (key, result) => {
    if (result && result.ok === false && result.error) return message(result.error);
    if (!result || !result.ok) return '保存失败，请重试。';
    return key === 'footprints' ? '脚印设置已保存，走动中立即生效。' : '设置已保存，下次执行时生效。';
  };
  async function saveSetting(key, value) {
    if (isBusy()) return;
    feedback.textContent = '正在保存…';
    let result;
    try {
      result = await save(normalizeStateControls({ ...controls(), [key]: value }));
    } catch (error) {
      result = { ok: false, error };
    }
    feedback.textContent = settingSaved(key, result);
  }
  const wrapField = (key, row) => {
    fields[key] = row;
    settingsBox.append(row);
  };
  {
    const row = el(doc, 'div', 'pet-column');
    const cards = optionCards(doc, '奔跑方式', RUN_MODES, (v) => {
      if (v !== controls().runMode) saveSetting('runMode', v);
    });
    const runHint = el(doc, 'p', 'pet-hint');
    row.append(el(doc, 'span', 'pet-field-caption', '奔跑方式'), cards.root, runHint);
    row.paint = (c) => {
      cards.paint(c.runMode, isBusy());
      runHint.textContent = RUN_HINTS[c.runMode];
    };
    wrapField('runMode', row);
  }
  const switchField = (key, text, extraHint) => {
    const s = switchRow(doc, text);
    const row = el(doc, 'div', 'pet-column');
    row.append(s.row);
    if (extraHint) row.append(el(doc, 'p', 'pet-hint', extraHint));
    s.input.addEventListener('change', () => {
      const v = s.input.checked;
      s.input.checked = !v;
      saveSetting(key, v);
    });
    row.paint = (c) => {
      s.input.checked = Boolean(c[key]);
    };
    wrapField(key, row);
  };
  const numberField = (key, text, range, { shown = (v) => v } = {}) => {
    const row = el(doc, 'label', 'pet-field');
    const input = numberInput(doc, range);
    row.append(el(doc, 'span', '', text), input);
    input.addEventListener('change', () => {
      const v = Number(input.value);
      if (input.value === '' || !Number.isFinite(v)) {
        input.value = input.dataset.shown || '';
        return;
      }
      saveSetting(key, v);
    });
    row.paint = (c) => setValue(input, shown(c[key]));
    wrapField(key, row);
  };
  const rangeField = (key, text) => {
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
    input.addEventListener('change', () => saveSetting(key, Number(input.value)));
    row.paint = (c) => {
      if (doc.activeElement !== input) input.value = String(c[key]);
      out.textContent = `${Number(c[key]).toFixed(1)}×`;
    };
    wrapField(key, row);
  };
  switchField('footprints', '走路留下脚印');
  numberField('actionSeconds', '鼠标跟随加入长时间待机队列时的默认时长（秒）', { min: 1, max: 60, step: 1 });
  switchField(
    'viewerInteraction',
    '途中看向你并变化表情（三种活动共用）',
    '闲逛时好奇地看你，奔跑时偶尔回眸，追鸟时专注目标、间歇看你。减少动态效果时保留柔和表情。',
  );
  rangeField('birdSpeed', '追鸟速度');
  numberField('windowStay', '停留时长（秒）', { min: 0, max: 600, step: 1 });
  {
    const row = el(doc, 'div', 'pet-column');
    const cards = optionCards(doc, '窗口选择', WINDOW_TARGETS, (v) => {
      if (v !== controls().windowTarget) saveSetting('windowTarget', v);
    });
    row.append(el(doc, 'span', 'pet-field-caption', '窗口选择'), cards.root);
    row.paint = (c) => cards.paint(c.windowTarget, isBusy());
    wrapField('windowTarget', row);
  }
  switchField('windowRun', '落地后沿窗边奔跑');
  rangeField('windowSpeed', '奔跑速度');

  // --- running
  async function start(where, id) {
    if (running) return;
    running = true;
    target = where;
    feedback.textContent = '正在执行…';
    try {
      const answer = where === 'desktop' ? await run(id, groupOf(id)) : await runPreview(id);
      feedback.textContent = answer && answer.message ? answer.message : '已执行。';
    } catch (error) {
      feedback.textContent = message(error);
    } finally {
      running = false;
      sync();
    }
  }
  runDesktop.addEventListener('click', () => start('desktop', selected));
  runPreviewButton.addEventListener('click', () => start('preview', selected));
  idle.addEventListener('click', () => start(target, 'idle'));

  function selectGroup(id) {
    groupId = id;
    const group = STATE_GROUPS.find((g) => g.id === id);
    if (!group.actions.some((a) => a.id === selected))
      selected = group.actions.find((a) => a.id !== 'idle')?.id ?? group.actions[0].id;
    shape = '';
    sync();
  }

  let shape = '';
  function paintButtons() {
    const group = STATE_GROUPS.find((g) => g.id === groupId);
    const next = `${groupId}|${selected}`;
    if (next === shape) return;
    shape = next;
    const sub =
      groupId === 'basic'
        ? BASIC_STATE_GROUPS
        : groupId === 'desktop'
          ? DESKTOP_STATE_GROUPS
          : [{ label: null, actions: group.actions }];
    buttons.replaceChildren(
      ...sub.map((s) => {
        const box = el(doc, 'div', 'pet-state-group');
        if (s.label) box.append(el(doc, 'h5', '', s.label));
        const row = el(doc, 'div', 'pet-state-buttons');
        for (const a of s.actions) {
          const b = button(doc, a.label, `ghost-button${a.id === selected ? ' active' : ''}`);
          b.dataset.state = a.id;
          b.setAttribute('aria-pressed', String(a.id === selected));
          b.addEventListener('click', () => {
            selected = a.id;
            shape = '';
            feedback.textContent = '';
            sync();
          });
          row.append(b);
        }
        box.append(row);
        return box;
      }),
    );
  }

  function sync() {
    const cfg = getConfig();
    if (!cfg) return;
    const c = controls();
    const busy = isBusy();
    for (const [id, b] of tabButtons) {
      b.classList.toggle('active', id === groupId);
      b.setAttribute('aria-selected', String(id === groupId));
      b.tabIndex = id === groupId ? 0 : -1;
    }
    const group = STATE_GROUPS.find((g) => g.id === groupId);
    groupTitle.textContent = group.label;
    groupHint.textContent = group.hint;
    paintButtons();
    chosen.textContent = `已选动作 · ${LABELS.get(selected) ?? selected}`;
    const shown = new Set(settingsFor(selected, c));
    for (const [key, row] of Object.entries(fields)) {
      row.hidden = !shown.has(key);
      if (!row.hidden) row.paint(c);
    }
    hint.textContent = stateHint(selected, c);
    audio.sync(selected, !isDesktopAdventureId(selected) && selected !== 'idle');
    const on = cfg.enabled === true;
    runDesktop.disabled = !on || running;
    const blocked = previewBlocked(selected, c);
    runPreviewButton.disabled = blocked || running;
    previewHint.textContent = isWindowAction(selected)
      ? '窗口互动需要在桌面执行。'
      : blocked
        ? '鼠标跟随需要在桌面执行，固定路线和随机路线奔跑可在预览框播放。'
        : '';
    previewHint.hidden = !previewHint.textContent;
    idle.disabled = running || (target === 'desktop' && !on);
    available.textContent = on ? '拖动小猫可中断桌面活动。' : '请先打开上方“在桌面显示”。';
    void busy;
  }

  selectGroup('basic');
  return { sync, stop: () => audio.stop(), dispose: () => audio.dispose() };
}
