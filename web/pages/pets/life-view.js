// The "生活" tab: the life mode switch, the desktop bowls with their portions,
// the feeding settings (drop target, shortcut, drop mode), the life sounds,
// a quick test of the meters in the local API environment, and the four
// meters with the meal line and mood. Polls the brain once a second while
// visible; saves and commands run one at a time with the view locked.
//
// createLifeView({getLife, configureLife, controlLife}, {document, setInterval, clearInterval})
//   → {root, setVisible(flag), refresh()}

import { LIFE_BOWL_CAPACITY, validFeedingShortcut, feedingShortcutLabel } from './cat/behavior/life.js';
import { lockSettings } from './settings-save.js';
import { el, button, fold, switchRow, ensureEditorStyles } from './editor-kit.js';

export const LIFE_POLL_MS = 1000;
export const METERS = Object.freeze([
  { field: 'satiety', name: '干饭值', label: 'hunger', low: 25 },
  { field: 'hydration', name: '喝水值', label: 'thirst', low: 25 },
  { field: 'happiness', name: '开心度', label: 'happinessLabel', low: 25 },
  { field: 'energy', name: '精力值', label: 'energyLabel', low: 20 },
]);
export const SHORTCUT_HINT = '请使用 Ctrl、Alt 或 Win 搭配字母、数字或 F1～F24。';
const MODIFIER_KEYS = new Set(['Control', 'Alt', 'Shift', 'Meta', 'OS', 'Super', 'Hyper', 'AltGraph']);

const modifiersOf = (e) =>
  [e.ctrlKey && 'Ctrl', e.altKey && 'Alt', e.shiftKey && 'Shift', e.metaKey && 'Super'].filter(Boolean);

// The shortcut a key press in the field stands for, or null when the press
// is ignored (repeats, bare modifiers).
export function shortcutFromKey(event) {
  if (event.repeat || MODIFIER_KEYS.has(event.key)) return null;
  let key;
  const code = typeof event.code === 'string' ? event.code : '';
  if (/^Key[A-Z]$/.test(code)) key = code.slice(3);
  else if (/^Digit[0-9]$/.test(code)) key = code.slice(5);
  else key = String(event.key || '').toUpperCase();
  return [...modifiersOf(event), key].join('+');
}

// A primary press with Ctrl, Alt or Win held.
export function shortcutFromClick(event) {
  if (event.button !== 0 || !(event.ctrlKey || event.altKey || event.metaKey)) return null;
  return [...modifiersOf(event), 'MouseLeft'].join('+');
}

export const mealLine = (life) =>
  life.eatingKind === 'water'
    ? '正在喝水'
    : (life.remaining || 0) > 0
      ? `待吃 ${life.remaining} 份`
      : `吃饭 ${life.meals || 0} 顿 · 喝水 ${life.drinks || 0} 次`;

export function bowlButtons(life, kind) {
  const cfg = life.config || {};
  const cap = life.bowlCapacity || LIFE_BOWL_CAPACITY;
  const amount = life.bowls?.[kind]?.amount ?? 0;
  const on = kind === 'food' ? cfg.foodBowlEnabled === true : cfg.waterBowlEnabled === true;
  let addTitle = kind === 'food' ? '添加一份猫粮' : '添加一份水';
  let addDisabled = false;
  if (!on) {
    addDisabled = true;
    addTitle = kind === 'food' ? '开启猫碗后加粮' : '开启水碗后加水';
  } else if (amount >= cap) {
    addDisabled = true;
    addTitle = kind === 'food' ? '猫碗已满' : '水碗已满';
  }
  return { amount, cap, text: `${amount} / ${cap} 份`, addDisabled, addTitle, removeDisabled: amount <= 0 };
}

const errorMessage = (error) =>
  String(error && error.message !== undefined ? error.message : error || '').replace(/^Error:\s*/, '');

// One save or command at a time with the view locked; the answer is
// painted. Snapshots asked for before it are dropped.
async function guarded(v, begin, run, done, failed) {
  const { ui } = v;
  if (v.running) return false;
  v.running = true;
  v.sequence += 1;
  const unlock = lockSettings(v.root);
  ui.feedback.textContent = begin;
  let ok = false;
  try {
    const answer = await run();
    v.sequence += 1;
    if (answer && typeof answer === 'object' && answer.config) applyLife(v, answer);
    ui.feedback.textContent = done(answer);
    ok = true;
  } catch (error) {
    ui.feedback.textContent = errorMessage(error) || failed;
    if (/快捷键/.test(errorMessage(error))) ui.shortcutFeedback.textContent = errorMessage(error);
  } finally {
    v.running = false;
    unlock();
    if (!ok) refreshLife(v);
  }
  return ok;
}

function viewContext(root, { getLife, configureLife, controlLife }, doc) {
  const v = {
    root,
    doc,
    getLife,
    life: null,
    configShape: '',
    sequence: 0, // snapshots asked for before a later save or command are dropped
    running: false,
    pollBusy: false,
    ui: {},
  };
  v.configure = (patch) =>
    guarded(
      v,
      '正在保存…',
      () => configureLife(patch),
      () => '已保存。',
      '保存失败，请重试。',
    );
  v.command = (action, id) =>
    guarded(
      v,
      '正在执行…',
      () => controlLife(action, id),
      (a) => (a && a.notice) || '已完成。',
      '操作失败，请重试。',
    );
  return v;
}

function buildHead(v) {
  const { doc, ui } = v;
  const head = el(doc, 'div', 'pet-view-head');
  const title = el(doc, 'h3', '', '生活');
  ui.enabled = switchRow(doc, '开启生活模式');
  const enabledHelp = el(
    doc,
    'p',
    'pet-hint pet-note',
    '状态会随时间和互动变化。精力过低时小猫会自动打盹，干饭值达到 100 后会排便并掩埋。',
  );
  head.append(title, ui.enabled.row);
  ui.feedback = el(doc, 'p', 'pet-feedback-line');
  ui.feedback.setAttribute('role', 'status');
  return { head, enabledHelp };
}

// 桌面餐碗: each bowl's switch and its − and + buttons.
function buildBowls(v) {
  const { doc, ui } = v;
  ui.bowlsFold = fold(doc, '桌面餐碗');
  const bowlsHelp = el(doc, 'p', 'pet-hint pet-note', '拖动桌面上的餐碗可以调整位置，双击餐碗可以添加一份猫粮或水。');
  ui.bowlsFold.root.append(bowlsHelp);
  ui.bowlRows = {};
  for (const [kind, name, food] of [
    ['food', '猫碗', '猫粮'],
    ['water', '水碗', '水'],
  ]) {
    const row = el(doc, 'div', 'pet-bowl-row');
    row.dataset.bowl = kind;
    const s = switchRow(doc, name);
    const minus = button(doc, '−', 'ghost-button icon', `减少一份${food}`);
    const amount = el(doc, 'span', 'pet-bowl-amount');
    const plus = button(doc, '+', 'ghost-button icon');
    row.append(s.row, minus, amount, plus);
    s.input.addEventListener('change', () => {
      const on = s.input.checked;
      s.input.checked = !on;
      v.configure({ [kind === 'food' ? 'foodBowlEnabled' : 'waterBowlEnabled']: on });
    });
    minus.addEventListener('click', () => v.command('bowl', `remove-${kind}`));
    plus.addEventListener('click', () => v.command('bowl', `add-${kind}`));
    ui.bowlRows[kind] = { input: s.input, minus, amount, plus };
    ui.bowlsFold.root.append(row);
  }
  return ui.bowlsFold.root;
}

// A radio group that saves its value under `key`.
function radios(v, name, label, options, key) {
  const { doc } = v;
  const row = el(doc, 'div', 'pet-field');
  row.setAttribute('role', 'group');
  row.setAttribute('aria-label', label);
  const group = el(doc, 'div', 'pet-radios');
  const inputs = options.map(([value, text]) => {
    const item = el(doc, 'label');
    const input = el(doc, 'input');
    input.type = 'radio';
    input.name = name;
    input.value = value;
    input.addEventListener('change', () => {
      if (input.checked) v.configure({ [key]: value });
    });
    item.append(input, el(doc, 'span', '', text));
    group.append(item);
    return input;
  });
  row.append(el(doc, 'span', '', label), group);
  return {
    row,
    paint: (value) => {
      for (const i of inputs) i.checked = i.value === value;
    },
  };
}

// The feeding shortcut field takes a key or a mouse button with modifiers.
function bindShortcut(v) {
  const { shortcut, shortcutFeedback } = v.ui;
  function takeShortcut(value) {
    if (!validFeedingShortcut(value)) {
      shortcutFeedback.textContent = SHORTCUT_HINT;
      return;
    }
    shortcutFeedback.textContent = '';
    shortcut.blur();
    v.configure({ shortcut: value }).then((ok) => {
      if (!ok) shortcut.value = feedingShortcutLabel(v.life?.config?.shortcut ?? '');
    });
  }
  shortcut.addEventListener('keydown', (event) => {
    if (event.key === 'Tab') return;
    event.preventDefault();
    if (event.key === 'Escape') {
      shortcut.blur();
      return;
    }
    const value = shortcutFromKey(event);
    if (value) takeShortcut(value);
  });
  shortcut.addEventListener('mousedown', (event) => {
    const value = shortcutFromClick(event);
    if (!value) return;
    event.preventDefault();
    takeShortcut(value);
  });
}

// 投喂设置: where and how food drops, and the feeding shortcut.
function buildFeeding(v) {
  const { doc, ui } = v;
  ui.feedFold = fold(doc, '投喂设置');
  const feedHelp = el(
    doc,
    'p',
    'pet-hint pet-note',
    '选择桌面时，猫粮会落在鼠标所在位置。选择猫碗时，猫粮会直接加入桌面猫碗。',
  );
  ui.target = radios(
    v,
    'pet-life-target',
    '投放位置',
    [
      ['desktop', '投放到桌面'],
      ['bowl', '投放到猫碗'],
    ],
    'dropTarget',
  );
  const shortcutRow = el(doc, 'label', 'pet-field');
  const shortcut = el(doc, 'input', 'pet-shortcut');
  shortcut.type = 'text';
  shortcut.readOnly = true;
  shortcut.setAttribute('aria-label', '投喂快捷键');
  shortcut.setAttribute('aria-describedby', '');
  shortcutRow.append(el(doc, 'span', '', '投喂快捷键'), shortcut);
  ui.shortcut = shortcut;
  ui.shortcutFeedback = el(doc, 'p', 'pet-hint pet-shortcut-feedback');
  ui.shortcutFeedback.setAttribute('role', 'status');
  ui.dropMode = radios(
    v,
    'pet-life-mode',
    '投放方式',
    [
      ['single', '单次 · 吃完再投'],
      ['multiple', '多次 · 每次投一份'],
    ],
    'dropMode',
  );
  ui.feedFold.root.append(feedHelp, ui.target.row, shortcutRow, ui.shortcutFeedback, ui.dropMode.row);
  bindShortcut(v);
  return ui.feedFold.root;
}

function buildSound(v) {
  const { doc, ui } = v;
  ui.soundFold = fold(doc, '生活音效');
  const sound = switchRow(doc, '吃饭、喝水与排便音效');
  const volumeRow = el(doc, 'label', 'pet-field');
  const volume = el(doc, 'input');
  volume.type = 'range';
  volume.min = '0';
  volume.max = '100';
  volume.step = '5';
  volume.setAttribute('aria-label', '音量');
  const volumeText = el(doc, 'span', 'pet-range-label');
  const vwrap = el(doc, 'span', 'pet-range');
  vwrap.append(volume, volumeText);
  volumeRow.append(el(doc, 'span', '', '音量'), vwrap);
  ui.soundFold.root.append(sound.row, volumeRow);
  sound.input.addEventListener('change', () => {
    const on = sound.input.checked;
    sound.input.checked = !on;
    v.configure({ soundEnabled: on });
  });
  volume.addEventListener('input', () => {
    volumeText.textContent = `${volume.value}%`;
  });
  volume.addEventListener('change', () => v.configure({ soundVolume: Number(volume.value) / 100 }));
  Object.assign(ui, { sound, volumeRow, volume, volumeText });
  return ui.soundFold.root;
}

// 快捷测试: steps of each meter, where the native side allows them.
function buildQuickTest(v) {
  const { doc, ui } = v;
  ui.testFold = fold(doc, '快捷测试', { open: false });
  ui.testFold.setValue('调整状态值');
  for (const m of METERS) {
    const row = el(doc, 'div', 'pet-bowl-row');
    row.append(el(doc, 'span', 'pet-field-caption', m.name));
    for (const step of ['-20', '-1', '+1', '+20']) {
      const b = button(doc, step.replace('-', '−'), 'ghost-button small');
      b.addEventListener('click', () => v.command('debug', `${m.field}:${step}`));
      row.append(b);
    }
    ui.testFold.root.append(row);
  }
  return ui.testFold.root;
}

// Right column: the meal line, the mood and the meters.
function buildState(v) {
  const { doc, ui } = v;
  const right = el(doc, 'section', 'pet-column');
  const rightTitle = el(doc, 'h4', '', '当前状态');
  ui.meal = el(doc, 'p', 'pet-meal-line');
  ui.mood = el(doc, 'p', 'pet-mood');
  const meters = el(doc, 'div', 'pet-meters');
  ui.meterCards = METERS.map((m) => {
    const card = el(doc, 'div', 'pet-meter');
    card.dataset.meter = m.field;
    const value = el(doc, 'strong');
    const label = el(doc, 'span', 'pet-hint');
    const bar = el(doc, 'div', 'pet-meter-bar');
    const fill = el(doc, 'span');
    bar.append(fill);
    card.append(el(doc, 'span', 'pet-field-caption', m.name), value, label, bar);
    meters.append(card);
    return { m, card, value, label, fill };
  });
  right.append(rightTitle, ui.meal, ui.mood, meters);
  return right;
}

// The settings, painted only when they changed.
function paintConfig(v, cfg) {
  const { ui, doc } = v;
  const shape = JSON.stringify(cfg);
  if (shape === v.configShape) return;
  v.configShape = shape;
  ui.enabled.input.checked = cfg.enabled === true;
  ui.bowlRows.food.input.checked = cfg.foodBowlEnabled === true;
  ui.bowlRows.water.input.checked = cfg.waterBowlEnabled === true;
  ui.target.paint(cfg.dropTarget === 'bowl' ? 'bowl' : 'desktop');
  ui.dropMode.paint(cfg.dropMode === 'multiple' ? 'multiple' : 'single');
  if (doc.activeElement !== ui.shortcut) ui.shortcut.value = feedingShortcutLabel(cfg.shortcut || '');
  ui.sound.input.checked = cfg.soundEnabled !== false;
  const pct = Math.round((Number.isFinite(cfg.soundVolume) ? cfg.soundVolume : 0.5) * 100);
  ui.volume.value = String(pct);
  ui.volumeText.textContent = `${pct}%`;
  ui.volumeRow.hidden = cfg.soundEnabled === false;
}

function applyLife(v, next) {
  const { ui } = v;
  v.life = next;
  const life = next;
  const cfg = life.config || {};
  paintConfig(v, cfg);
  const count = (cfg.foodBowlEnabled ? 1 : 0) + (cfg.waterBowlEnabled ? 1 : 0);
  ui.bowlsFold.setValue(`已开启 ${count} 个`);
  ui.feedFold.setValue(
    `${cfg.dropTarget === 'bowl' ? '猫碗' : '桌面'} · ${cfg.dropMode === 'multiple' ? '多次' : '单次'}`,
  );
  ui.soundFold.setValue(cfg.soundEnabled === false ? '已关闭' : `音量 ${Math.round((cfg.soundVolume ?? 0.5) * 100)}%`);
  ui.testFold.root.hidden = !life.allowQuickTest;
  for (const kind of ['food', 'water']) {
    const b = bowlButtons(life, kind);
    const r = ui.bowlRows[kind];
    r.amount.textContent = b.text;
    r.plus.disabled = b.addDisabled;
    r.plus.title = b.addTitle;
    r.minus.disabled = b.removeDisabled;
  }
  ui.meal.textContent = mealLine(life);
  ui.mood.textContent = life.mood || '';
  ui.mood.dataset.off = String(!life.running);
  for (const c of ui.meterCards) {
    const value = Math.round(Number(life[c.m.field]) || 0);
    c.value.textContent = `${value} / 100`;
    c.label.textContent = life[c.m.label] || '';
    c.fill.style.width = `${Math.max(0, Math.min(100, value))}%`;
    c.card.dataset.low = String(value <= c.m.low);
  }
}

async function refreshLife(v) {
  if (v.pollBusy) return;
  v.pollBusy = true;
  const asked = v.sequence;
  try {
    const next = await v.getLife();
    if (asked === v.sequence && !v.running && next && typeof next === 'object') applyLife(v, next);
  } catch (error) {
    if (asked === v.sequence) v.ui.feedback.textContent = errorMessage(error) || '生活状态暂时无法读取。';
  } finally {
    v.pollBusy = false;
  }
}

export function createLifeView({ getLife, configureLife, controlLife }, env = {}) {
  const doc = env.document || globalThis.document;
  const every = env.setInterval || ((fn, ms) => setInterval(fn, ms));
  const stopEvery = env.clearInterval || ((id) => clearInterval(id));
  ensureEditorStyles(doc);
  const root = el(doc, 'div', 'pet-life-view');
  const v = viewContext(root, { getLife, configureLife, controlLife }, doc);
  let visible = false;
  let timer = null;

  const { head, enabledHelp } = buildHead(v);
  const left = el(doc, 'div', 'pet-column');
  left.append(buildBowls(v), buildFeeding(v), buildSound(v), buildQuickTest(v));
  const right = buildState(v);
  const columns = el(doc, 'div', 'pet-two-columns');
  columns.append(left, right);
  root.append(head, enabledHelp, v.ui.feedback, columns);
  v.ui.enabled.input.addEventListener('change', () => {
    const on = v.ui.enabled.input.checked;
    v.ui.enabled.input.checked = !on;
    v.configure({ enabled: on });
  });

  const refresh = () => refreshLife(v);
  return {
    root,
    refresh,
    setVisible(flag) {
      const on = Boolean(flag);
      if (on === visible) return;
      visible = on;
      if (on) {
        refresh();
        timer = every(refresh, LIFE_POLL_MS);
      } else if (timer !== null) {
        stopEvery(timer);
        timer = null;
      }
    },
    get visible() {
      return visible;
    },
  };
}
