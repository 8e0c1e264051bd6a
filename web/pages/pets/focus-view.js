// The reminder clock's settings view: two tabs, "定时提醒" (tasks, the
// alert banner and the history) and "薪水倒计时" (the live salary read-out,
// salary settings and payday). It polls the timer's snapshot once a second
// while visible, runs one command at a time with the view locked, and paints
// the salary and the countdowns live from the snapshot and the clock.
//
// createFocusView({getFocus, controlFocus}, env) → {root, setVisible, dispose}
// mountFocusView(container, bridge, env): the view inside a host page.

import { createFocusIconSvg } from './focus-icons.js';
import { lockSettings } from './settings-save.js';
import { computePaydayInfo } from './focus-timer.js';
import {
  TASK_ICON_OPTIONS, TASK_TYPE_OPTIONS, QUICK_PRESETS, SHIFT_PRESETS, WORKDAY_PRESETS, DAY_BUTTONS, FOCUS_MESSAGES,
  taskRule, taskCountdown, addTaskValue, salaryValue, paydayValue, monthlyEstimate, toggleWorkDay, workdayPresetKey,
  shiftPresetIndex, salaryHint, salaryView, salaryBanner, salaryGlance, salaryDetail, salarySummary, paydaySummary,
  historyLines, taskListKey,
} from './focus-view-model.js';
import { elementBuilder } from '../../utils/dom.js';

export const FOCUS_POLL_MS = 1000;
export const FOCUS_PAINT_MS = 60;
export const FOCUS_MESSAGE_MS = 2600;

const SALARY_FIELDS = ['dailySalary', 'workStart', 'workEnd', 'workDays'];
const PAYDAY_FIELDS = ['paydayDay', 'monthlySalary'];

export function createFocusView({ getFocus, controlFocus }, env = {}) {
  const doc = env.document || globalThis.document;
  const now = env.now || (() => Date.now());
  const setTicker = env.setInterval || ((fn, ms) => setInterval(fn, ms));
  const clearTicker = env.clearInterval || ((id) => clearInterval(id));
  const setTimer = env.setTimeout || ((fn, ms) => setTimeout(fn, ms));
  const clearTimer = env.clearTimeout || ((id) => clearTimeout(id));
  const frame = env.requestAnimationFrame || ((fn) => globalThis.requestAnimationFrame(fn));
  const cancelFrame = env.cancelAnimationFrame || ((id) => globalThis.cancelAnimationFrame(id));

  const state = {
    visible: false,
    pending: false,
    busy: false,
    poll: null,
    raf: null,
    lastPaint: -Infinity,
    snapshot: null,
    draftDays: null,
    daysEdited: false,
    keys: { config: null, tasks: null, history: null },
    edited: new Set(),
    messageTimer: null,
    form: { icon: 'water', type: 'interval' },
  };

  // --- building blocks ------------------------------------------------------
  const el = elementBuilder(doc);
  const icon = (key, size = 14) => createFocusIconSvg(key, size, doc);
  const setText = (node, text) => { if (node.textContent !== text) node.textContent = text; };

  function toggle(label, field) {
    const input = el('input', { type: 'checkbox', class: 'focus-switch-input', role: 'switch', 'data-field': field });
    input.addEventListener('change', () => run('configure', { [field]: input.checked }));
    const row = el('label', { class: 'focus-switch' }, el('span', { text: label }), input, el('span', { class: 'focus-switch-track', 'aria-hidden': 'true' }));
    switches.push({ field, input });
    return row;
  }
  const switches = [];

  function fold(title, summary, open, ...content) {
    const summaryText = el('span', { class: 'focus-fold-summary', text: summary });
    const details = el('details', { class: 'focus-fold', open },
      el('summary', {}, el('span', { class: 'focus-fold-title', text: title }), summaryText), ...content);
    return { details, summaryText };
  }

  function field(label, input, extra = {}) {
    return el('label', { class: `focus-field${extra.class ? ` ${extra.class}` : ''}` }, el('span', { class: 'focus-field-label', text: label }), input);
  }

  // --- shell ----------------------------------------------------------------
  const root = el('div', { class: 'focus-view' });
  const feedback = el('div', { class: 'focus-feedback', role: 'status', 'aria-live': 'polite' });

  const alertIcon = el('span', { class: 'focus-alert-icon' });
  const alertTitle = el('strong', { class: 'focus-alert-title' });
  const alertText = el('span', { class: 'focus-alert-text' });
  const alertBox = el('div', { class: 'focus-alert', role: 'alert', hidden: true },
    alertIcon, el('div', { class: 'focus-alert-body' }, alertTitle, alertText),
    el('div', { class: 'focus-alert-actions' },
      el('button', { type: 'button', class: 'focus-btn focus-btn-primary', 'data-action': 'complete', text: '完成打卡',
        onclick: () => run('completeAlert', { taskId: state.snapshot?.activeAlert?.taskId }, FOCUS_MESSAGES.completed) }),
      el('button', { type: 'button', class: 'focus-btn', 'data-action': 'dismiss', text: '知道了', onclick: () => run('dismissAlert') })));

  const tabs = [
    { key: 'tasks', label: '定时提醒' },
    { key: 'salary', label: '薪水倒计时' },
  ].map((t) => ({ ...t, button: el('button', { type: 'button', role: 'tab', class: 'focus-tab', id: `focus-tab-${t.key}`, 'aria-controls': `focus-panel-${t.key}`, text: t.label }) }));
  const tabList = el('div', { class: 'focus-tabs', role: 'tablist' }, tabs.map((t) => t.button));
  const panels = {};

  function selectTab(key, focusTab = false) {
    for (const t of tabs) {
      const on = t.key === key;
      t.button.setAttribute('aria-selected', String(on));
      t.button.tabIndex = on ? 0 : -1;
      panels[t.key].hidden = !on;
      if (on && focusTab) t.button.focus();
    }
  }
  tabs.forEach((t, i) => {
    t.button.addEventListener('click', () => selectTab(t.key));
    t.button.addEventListener('keydown', (event) => {
      const moves = { ArrowLeft: i - 1, ArrowRight: i + 1, Home: 0, End: tabs.length - 1 };
      if (!(event.key in moves)) return;
      event.preventDefault();
      selectTab(tabs[(moves[event.key] + tabs.length) % tabs.length].key, true);
    });
  });

  // --- tasks tab: add form --------------------------------------------------
  const iconPicker = el('div', { class: 'focus-icon-picker', role: 'radiogroup', 'aria-label': '图标' },
    TASK_ICON_OPTIONS.map((o) => el('button', {
      type: 'button', role: 'radio', class: 'focus-icon-choice', 'data-icon': o.key, title: o.label, 'aria-label': o.label,
      onclick: () => { state.form.icon = o.key; paintForm(); },
    }, icon(o.key, 16), el('span', { text: o.label }))));
  const titleInput = el('input', { type: 'text', name: 'title', maxlength: '24', required: true, placeholder: '例如：喝水、吃药、开会' });
  const typeSelect = el('select', { name: 'type', onchange: () => { state.form.type = typeSelect.value; paintForm(); } },
    TASK_TYPE_OPTIONS.map((o) => el('option', { value: o.key, text: o.label })));
  const intervalInput = el('input', { type: 'number', name: 'intervalMinutes', min: '0.1', max: '720', step: '0.1', value: '45' });
  const intervalField = field('间隔（分钟）', intervalInput);
  const timeInput = el('input', { type: 'time', name: 'dailyTime', value: '18:00' });
  const timeField = field('提醒时间', timeInput);
  const textInput = el('input', { type: 'text', name: 'reminderText', maxlength: '60' });
  const onCatInput = el('input', { type: 'checkbox', name: 'showOnCat', role: 'switch', checked: true });
  const addForm = el('form', { class: 'focus-add-form', novalidate: true },
    el('div', { class: 'focus-field' }, el('span', { class: 'focus-field-label', text: '套用模板' }),
      el('div', { class: 'focus-chips' }, QUICK_PRESETS.map((p) => el('button', {
        type: 'button', class: 'focus-chip', 'data-preset': p.key, text: p.button, onclick: () => applyPreset(p),
      })))),
    el('div', { class: 'focus-field' }, el('span', { class: 'focus-field-label', text: '图标' }), iconPicker),
    field('任务名称', titleInput),
    field('提醒方式', typeSelect),
    intervalField,
    timeField,
    field('到点提醒文案', textInput),
    el('label', { class: 'focus-switch' }, el('span', { text: '在猫头顶显示' }), onCatInput, el('span', { class: 'focus-switch-track', 'aria-hidden': 'true' })),
    el('p', { class: 'focus-note', text: '最多可添加 20 项定时提醒' }),
    el('button', { type: 'submit', class: 'focus-btn focus-btn-primary', text: '保存提醒' }));

  function applyPreset(p) {
    state.form.icon = p.icon;
    state.form.type = p.type;
    titleInput.value = p.title;
    intervalInput.value = String(p.intervalMinutes);
    timeInput.value = p.dailyTime;
    textInput.value = p.reminderText;
    paintForm();
  }

  function resetForm() {
    state.form = { icon: 'water', type: 'interval' };
    titleInput.value = '';
    intervalInput.value = '45';
    timeInput.value = '18:00';
    textInput.value = '';
    onCatInput.checked = true;
    paintForm();
  }

  function paintForm() {
    for (const b of iconPicker.children) b.setAttribute('aria-checked', String(b.dataset.icon === state.form.icon));
    typeSelect.value = state.form.type;
    intervalField.hidden = state.form.type === 'daily';
    intervalField.querySelector('.focus-field-label').textContent = state.form.type === 'once' ? '时长（分钟）' : '间隔（分钟）';
    timeField.hidden = state.form.type !== 'daily';
  }

  addForm.addEventListener('submit', (event) => {
    event.preventDefault();
    const value = addTaskValue({
      title: titleInput.value, icon: state.form.icon, type: state.form.type, intervalMinutes: intervalInput.value,
      dailyTime: timeInput.value, reminderText: textInput.value, showOnCat: onCatInput.checked,
    });
    if (!value) { titleInput.focus(); return; }
    run('addTask', value, `已添加「${value.title}」提醒。`, resetForm);
  });

  const addFold = fold('添加提醒', '套用模板或自定义', true, addForm);
  const reminderFold = fold('提醒设置', '', false,
    toggle('小猫动作提醒', 'catReminder'),
    el('p', { class: 'focus-note', text: '开启「猫头顶显示倒计时」「小猫动作提醒」和该提醒的「头顶」后，小猫才会在到点或试提醒时举牌。' }));
  const historyList = el('ul', { class: 'focus-history' });
  const historyFold = fold('提醒记录', '', false, historyList);

  // --- tasks tab: my reminders ---------------------------------------------
  const countTotal = el('span', { class: 'focus-count' });
  const countActive = el('span', { class: 'focus-count' });
  const glanceAmount = el('strong', { class: 'focus-glance-amount' });
  const glanceLine = el('span', { class: 'focus-glance-line' });
  const glance = el('div', { class: 'focus-glance', role: 'button', tabindex: '0', 'aria-label': '薪水倒计时' },
    el('span', { class: 'focus-glance-icon' }, icon('wallet', 18)), el('div', {}, glanceAmount, glanceLine));
  glance.addEventListener('click', () => selectTab('salary', true));
  glance.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    selectTab('salary', true);
  });
  const taskList = el('div', { class: 'focus-task-list' });
  const myTasks = el('section', { class: 'focus-panel' },
    el('header', { class: 'focus-panel-head' }, el('h3', { text: '我的提醒' }), countTotal, countActive), glance, taskList);

  panels.tasks = el('div', { class: 'focus-tab-panel', role: 'tabpanel', id: 'focus-panel-tasks', 'aria-labelledby': 'focus-tab-tasks' },
    el('div', { class: 'focus-column' }, toggle('猫头顶显示倒计时', 'showOverlay'), addFold.details, reminderFold.details, historyFold.details),
    myTasks);

  // --- salary tab -------------------------------------------------------------
  const bannerAmount = el('strong', { class: 'focus-banner-amount' });
  const bannerBar = el('span', { class: 'focus-progress-fill' });
  const bannerPercent = el('span', { class: 'focus-banner-percent' });
  const bannerLine = el('p', { class: 'focus-banner-line' });
  const privacyButton = el('button', { type: 'button', class: 'focus-icon-btn', 'data-action': 'privacy',
    onclick: () => run('configure', { hideSalaryAmount: !state.snapshot?.config?.hideSalaryAmount }) });
  const settingsButton = el('button', { type: 'button', class: 'focus-icon-btn', title: '薪水设置', 'aria-label': '薪水设置', 'data-action': 'settings',
    onclick: () => { salaryFold.details.open = !salaryFold.details.open; } }, icon('sliders', 16));
  const banner = el('div', { class: 'focus-banner' },
    el('div', { class: 'focus-banner-head' }, el('span', { text: '今天已经赚了' }), el('div', { class: 'focus-banner-tools' }, privacyButton, settingsButton)),
    bannerAmount,
    el('div', { class: 'focus-progress' }, bannerBar), bannerPercent, bannerLine);

  const salaryInputs = {
    dailySalary: el('input', { type: 'number', name: 'dailySalary', min: '0', max: '999999', step: '10', placeholder: '例如：500' }),
    workStart: el('input', { type: 'time', name: 'workStart' }),
    workEnd: el('input', { type: 'time', name: 'workEnd' }),
    paydayDay: el('input', { type: 'number', name: 'paydayDay', min: '1', max: '31', step: '1' }),
    monthlySalary: el('input', { type: 'number', name: 'monthlySalary', min: '0', max: '9999999', step: '100' }),
  };
  for (const [name, input] of Object.entries(salaryInputs)) {
    input.addEventListener('input', () => { state.edited.add(name); paintSalaryForm(); });
  }
  for (const name of ['dailySalary', 'workStart', 'workEnd']) {
    salaryInputs[name].addEventListener('keydown', (event) => {
      if (event.key === 'Enter') { event.preventDefault(); saveSalary(); }
    });
  }
  const shiftButtons = SHIFT_PRESETS.map((p) => el('button', {
    type: 'button', class: 'focus-chip', text: `${p.start}-${p.end}`,
    onclick: () => {
      salaryInputs.workStart.value = p.start;
      salaryInputs.workEnd.value = p.end;
      state.edited.add('workStart');
      state.edited.add('workEnd');
      paintSalaryForm();
    },
  }));
  const presetButtons = WORKDAY_PRESETS.map((p) => el('button', {
    type: 'button', class: 'focus-chip', 'data-preset': p.key, text: p.label,
    onclick: () => { state.draftDays = [...p.days]; state.daysEdited = true; paintSalaryForm(); },
  }));
  const dayButtons = DAY_BUTTONS.map((d) => el('button', {
    type: 'button', class: 'focus-day', 'data-day': String(d.day), text: d.label,
    onclick: () => {
      const result = toggleWorkDay(currentDays(), d.day);
      state.draftDays = result.days;
      state.daysEdited = true;
      if (result.error) showMessage(result.error, true);
      paintSalaryForm();
    },
  }));
  const salaryHintLine = el('p', { class: 'focus-note', 'data-role': 'salary-hint' });
  const salaryFold = fold('薪水设置', '', false,
    toggle('开启薪水倒计时', 'salaryEnabled'),
    field('每日薪水（元）', salaryInputs.dailySalary),
    el('div', { class: 'focus-field' }, el('span', { class: 'focus-field-label', text: '常用班次' }), el('div', { class: 'focus-chips' }, shiftButtons)),
    el('div', { class: 'focus-row' }, field('上班时间', salaryInputs.workStart), field('下班时间', salaryInputs.workEnd)),
    el('div', { class: 'focus-field' }, el('span', { class: 'focus-field-label', text: '工作日' }),
      el('div', { class: 'focus-chips' }, presetButtons), el('div', { class: 'focus-days' }, dayButtons)),
    toggle('在猫头顶显示实时薪水', 'showSalaryOverlay'),
    salaryHintLine,
    el('button', { type: 'button', class: 'focus-btn focus-btn-primary', 'data-action': 'save-salary', text: '保存设置', onclick: () => saveSalary() }));

  const estimateLine = el('p', { class: 'focus-note', 'data-role': 'estimate' });
  const estimateButton = el('button', { type: 'button', class: 'focus-btn', 'data-action': 'fill-estimate', text: '按月薪填入日薪',
    onclick: () => {
      const estimate = monthlyEstimate(salaryInputs.monthlySalary.value);
      if (estimate === null) return;
      salaryInputs.dailySalary.value = String(estimate);
      state.edited.add('dailySalary');
      paintSalaryForm();
      showMessage(`已填入估算日薪 ¥${estimate}，点击保存设置即可生效。`);
    } });
  const paydayFold = fold('发薪日倒计时', '', false,
    field('每月几号发薪', salaryInputs.paydayDay),
    field('月薪（元，选填）', salaryInputs.monthlySalary),
    estimateLine,
    toggle('在猫头顶显示发薪天数', 'showPaydayOverlay'),
    estimateButton,
    el('button', { type: 'button', class: 'focus-btn focus-btn-primary', 'data-action': 'save-payday', text: '保存发薪日',
      onclick: () => run('configure', paydayValue({ paydayDay: salaryInputs.paydayDay.value, monthlySalary: salaryInputs.monthlySalary.value }), FOCUS_MESSAGES.paydaySaved) }));

  const detail = {
    window: el('span', { class: 'focus-detail-window' }),
    badge: el('span', { class: 'focus-badge' }),
    countdownTitle: el('span', { class: 'focus-card-title' }),
    countdownNote: el('span', { class: 'focus-card-note' }),
    countdownValue: el('strong', { class: 'focus-card-value' }),
    targetValue: el('strong', { class: 'focus-card-value' }),
    targetNote: el('span', { class: 'focus-card-note' }),
    rateValue: el('strong', { class: 'focus-card-value' }),
    rateNote: el('span', { class: 'focus-card-note' }),
    paydayTitle: el('strong', { class: 'focus-card-value' }),
    paydayNote: el('span', { class: 'focus-card-note' }),
  };
  const card = (key, ...parts) => el('div', { class: 'focus-card' }, el('span', { class: 'focus-card-icon' }, icon(key, 16)), el('div', {}, ...parts));
  const todayPanel = el('section', { class: 'focus-panel' },
    el('header', { class: 'focus-panel-head' }, el('h3', { text: '今日明细' }), detail.window, detail.badge),
    card('clock', detail.countdownTitle, detail.countdownValue, detail.countdownNote),
    card('wallet', detail.targetValue, detail.targetNote),
    card('trend', detail.rateValue, detail.rateNote),
    card('calendar', detail.paydayTitle, detail.paydayNote));

  panels.salary = el('div', { class: 'focus-tab-panel', role: 'tabpanel', id: 'focus-panel-salary', 'aria-labelledby': 'focus-tab-salary' },
    el('div', { class: 'focus-column' }, banner, salaryFold.details, paydayFold.details), todayPanel);

  root.append(alertBox, tabList, feedback, panels.tasks, panels.salary);
  selectTab('tasks');
  paintForm();

  // --- feedback ---------------------------------------------------------------
  function showMessage(text, isError = false) {
    if (state.messageTimer !== null) clearTimer(state.messageTimer);
    state.messageTimer = null;
    feedback.textContent = text;
    feedback.classList.toggle('is-error', Boolean(isError));
    if (!isError && text) {
      state.messageTimer = setTimer(() => {
        state.messageTimer = null;
        if (feedback.textContent === text) feedback.textContent = '';
      }, FOCUS_MESSAGE_MS);
    }
  }

  // --- commands ---------------------------------------------------------------
  async function run(action, value, success, after) {
    if (state.busy) return;
    state.busy = true;
    const unlock = lockSettings(root);
    showMessage('');
    try {
      const snapshot = await controlFocus(action, value);
      state.snapshot = snapshot;
      if (action === 'configure' && value) {
        for (const name of [...SALARY_FIELDS, ...PAYDAY_FIELDS]) {
          if (!(name in value)) continue;
          if (name === 'workDays') { state.daysEdited = false; state.draftDays = null; } else state.edited.delete(name);
        }
        state.keys.config = null;
      }
      if (after) after(snapshot);
      if (success) showMessage(success);
    } catch (error) {
      showMessage(error && error.message ? error.message : FOCUS_MESSAGES.failed, true);
      state.keys.config = null;
    } finally {
      paint();
      unlock();
      state.busy = false;
    }
  }

  function saveSalary() {
    const result = salaryValue({
      dailySalary: salaryInputs.dailySalary.value, workStart: salaryInputs.workStart.value,
      workEnd: salaryInputs.workEnd.value, workDays: currentDays(),
    });
    if (result.error) { showMessage(result.error, true); return; }
    run('configure', result.value, FOCUS_MESSAGES.salarySaved);
  }

  // --- painting ---------------------------------------------------------------
  const config = () => (state.snapshot && state.snapshot.config) || null;
  const currentDays = () => (state.daysEdited && state.draftDays ? state.draftDays : (config()?.workDays || [0, 1, 2, 3, 4, 5, 6]));

  function paintConfig(c) {
    const key = JSON.stringify(c);
    if (key === state.keys.config) return;
    state.keys.config = key;
    for (const { field: name, input } of switches) input.checked = c[name] === true;
    for (const [name, input] of Object.entries(salaryInputs)) {
      if (state.edited.has(name)) continue;
      input.value = String(c[name]);
    }
    if (!state.daysEdited) state.draftDays = null;
    setText(reminderFold.summaryText, c.catReminder ? '小猫动作开' : '小猫动作关');
    setText(salaryFold.summaryText, salarySummary(c));
    const hidden = c.hideSalaryAmount === true;
    privacyButton.replaceChildren(icon(hidden ? 'eyeOff' : 'eye', 16));
    privacyButton.title = hidden ? '显示金额' : '隐藏金额';
    privacyButton.setAttribute('aria-label', privacyButton.title);
    paintSalaryForm();
  }

  function paintSalaryForm() {
    const days = currentDays();
    const presetKey = workdayPresetKey(days);
    for (const b of presetButtons) b.setAttribute('aria-pressed', String(b.dataset.preset === presetKey));
    for (const b of dayButtons) b.setAttribute('aria-pressed', String(days.includes(Number(b.dataset.day))));
    const shift = shiftPresetIndex(salaryInputs.workStart.value, salaryInputs.workEnd.value);
    shiftButtons.forEach((b, i) => b.setAttribute('aria-pressed', String(i === shift)));
    setText(salaryHintLine, salaryHint({ dailySalary: salaryInputs.dailySalary.value, workStart: salaryInputs.workStart.value, workEnd: salaryInputs.workEnd.value }));
    const estimate = monthlyEstimate(salaryInputs.monthlySalary.value);
    estimateLine.hidden = estimate === null;
    estimateButton.hidden = estimate === null;
    if (estimate !== null) setText(estimateLine, `按月薪 ¥${Number(salaryInputs.monthlySalary.value)} 估算，日均约 ¥${estimate}`);
  }

  function paintTasks(tasks) {
    const key = taskListKey(tasks);
    const active = tasks.filter((t) => t.enabled).length;
    setText(countTotal, `共 ${tasks.length} 项`);
    setText(countActive, `${active} 项进行中`);
    if (key === state.keys.tasks) return;
    state.keys.tasks = key;
    if (!tasks.length) {
      taskList.replaceChildren(el('div', { class: 'focus-empty' },
        el('strong', { text: '还没有定时提醒' }), el('span', { text: '在左侧套用模板或自定义规则，添加你的第一项提醒。' })));
      return;
    }
    taskList.replaceChildren(...tasks.map((task) => {
      const button = (label, action, value, message, extra = {}) => el('button', {
        type: 'button', class: 'focus-btn focus-btn-small', 'data-action': action, text: label, ...extra,
        onclick: () => run(action, value, message),
      });
      return el('article', { class: `focus-task${task.enabled ? '' : ' is-paused'}`, 'data-task': task.id },
        el('span', { class: 'focus-task-icon' }, icon(task.icon, 18)),
        el('div', { class: 'focus-task-main' },
          el('strong', { class: 'focus-task-title', text: task.title }),
          el('span', { class: 'focus-task-rule', text: taskRule(task) })),
        el('span', { class: 'focus-task-countdown', 'data-countdown': task.id }),
        el('div', { class: 'focus-task-actions' },
          button(task.enabled ? '暂停' : '开启', 'toggleTask', { id: task.id, enabled: !task.enabled }),
          button('头顶', 'updateTask', { id: task.id, fields: { showOnCat: !task.showOnCat } }, undefined, { 'aria-pressed': String(task.showOnCat) }),
          button('重置', 'resetTask', { id: task.id }, `已重置「${task.title}」倒计时。`),
          button('试提醒', 'triggerTest', { id: task.id }, `小猫已发出「${task.title}」提醒。`),
          button('删除', 'deleteTask', { id: task.id }, `已删除「${task.title}」。`)));
    }));
  }

  function paintHistory(snapshot) {
    const lines = historyLines(snapshot.history, 6);
    setText(historyFold.summaryText, `今日打卡 ${snapshot.todayDone || 0} 次`);
    const key = JSON.stringify(lines);
    if (key === state.keys.history) return;
    state.keys.history = key;
    historyList.replaceChildren(...(lines.length
      ? lines.map((l) => el('li', { class: 'focus-history-item' }, el('span', { class: 'focus-history-icon' }, icon(l.icon, 14)),
        el('span', { class: 'focus-history-text', text: l.text }), el('time', { text: l.time })))
      : [el('li', { class: 'focus-empty', text: '暂无提醒记录' })]));
  }

  function paintAlert(alert) {
    alertBox.hidden = !alert;
    if (!alert) return;
    if (alertIcon.dataset.icon !== alert.icon) {
      alertIcon.dataset.icon = alert.icon;
      alertIcon.replaceChildren(icon(alert.icon, 20));
    }
    setText(alertTitle, `${alert.title}时间到啦`);
    setText(alertText, alert.text);
  }

  // Salary and countdowns from the snapshot and the clock.
  function paintLive() {
    const snapshot = state.snapshot;
    if (!snapshot) return;
    const t = now();
    const c = snapshot.config;
    const view = salaryView(c, t);
    const b = salaryBanner(view);
    setText(bannerAmount, b.amount);
    bannerBar.style.width = `${b.progress}%`;
    setText(bannerPercent, b.percent);
    setText(bannerLine, b.line);
    const g = salaryGlance(view);
    setText(glanceAmount, g.amount);
    setText(glanceLine, g.line);
    const payday = computePaydayInfo(c.paydayDay, t);
    const d = salaryDetail(view, payday);
    setText(detail.window, d.window);
    setText(detail.badge, d.badge);
    detail.badge.dataset.kind = d.kind;
    setText(detail.countdownTitle, d.countdown.title);
    setText(detail.countdownNote, d.countdown.note);
    setText(detail.countdownValue, d.countdown.value);
    setText(detail.targetValue, d.target.value);
    setText(detail.targetNote, d.target.note);
    setText(detail.rateValue, d.rate.value);
    setText(detail.rateNote, d.rate.note);
    setText(detail.paydayTitle, d.payday.title);
    setText(detail.paydayNote, d.payday.note);
    setText(paydayFold.summaryText, paydaySummary(c, t));
    const byId = new Map(snapshot.tasks.map((task) => [task.id, task]));
    for (const node of taskList.querySelectorAll('[data-countdown]')) {
      const task = byId.get(node.dataset.countdown);
      if (task) setText(node, taskCountdown(task, t));
    }
  }

  function paint() {
    const snapshot = state.snapshot;
    if (!snapshot) return;
    paintAlert(snapshot.activeAlert);
    paintConfig(snapshot.config);
    paintTasks(snapshot.tasks || []);
    paintHistory(snapshot);
    paintLive();
  }

  // --- refresh and loops ------------------------------------------------------
  async function refresh() {
    if (!state.visible || state.pending || state.busy) return;
    state.pending = true;
    try {
      const snapshot = await getFocus();
      // A command that ran meanwhile has the newer state.
      if (!state.visible || state.busy) return;
      const painted = state.snapshot ? state.snapshot.revision : -Infinity;
      if (snapshot && snapshot.revision >= painted) {
        state.snapshot = snapshot;
        if (feedback.textContent === FOCUS_MESSAGES.offline) showMessage('');
        paint();
      }
    } catch {
      showMessage(FOCUS_MESSAGES.offline, true);
    } finally {
      state.pending = false;
    }
  }

  function loop() {
    state.raf = null;
    if (!state.visible) return;
    const t = now();
    if (t - state.lastPaint >= FOCUS_PAINT_MS) {
      state.lastPaint = t;
      paintLive();
    }
    state.raf = frame(loop);
  }

  function setVisible(flag) {
    const on = Boolean(flag);
    if (on === state.visible) return;
    state.visible = on;
    if (on) {
      refresh();
      state.poll = setTicker(refresh, FOCUS_POLL_MS);
      state.raf = frame(loop);
    } else {
      if (state.poll !== null) clearTicker(state.poll);
      if (state.raf !== null) cancelFrame(state.raf);
      state.poll = null;
      state.raf = null;
    }
  }

  return {
    root,
    setVisible,
    // For a host that removes the view.
    dispose() {
      setVisible(false);
      if (state.messageTimer !== null) clearTimer(state.messageTimer);
      state.messageTimer = null;
    },
  };
}

// The view inside a host page: loads its stylesheet once, appends the view to
// `container` and talks to the main window's bridge. The host shows and hides
// it with `setVisible`.
export function mountFocusView(container, bridge = globalThis.quorvaneApi, env = {}) {
  const doc = container.ownerDocument;
  const href = new URL('./focus-view.css', import.meta.url).href;
  if (![...doc.querySelectorAll('link[rel="stylesheet"]')].some((l) => l.href === href)) {
    doc.head.append(Object.assign(doc.createElement('link'), { rel: 'stylesheet', href }));
  }
  const view = createFocusView({
    getFocus: () => bridge.getBuddyV2Focus(),
    controlFocus: (action, value) => bridge.controlBuddyV2Focus(action, value),
  }, { document: doc, ...env });
  container.append(view.root);
  return view;
}
