// The "薪水倒计时" tab of the reminder clock's settings view: the live salary
// banner, the salary and payday settings and today's details. Built in the
// view's context (see focus-view-parts.js).

import { computePaydayInfo } from './focus-timer.js';
import {
  SHIFT_PRESETS,
  WORKDAY_PRESETS,
  DAY_BUTTONS,
  FOCUS_MESSAGES,
  salaryValue,
  paydayValue,
  monthlyEstimate,
  toggleWorkDay,
  workdayPresetKey,
  shiftPresetIndex,
  salaryHint,
  salaryBanner,
  salaryDetail,
  salarySummary,
  paydaySummary,
} from './focus-view-model.js';
import { field, fold, toggle } from './focus-view-parts.js';

function buildSalaryInputs(v, paintSalaryForm, saveSalary) {
  const { el, state } = v;
  const salaryInputs = {
    dailySalary: el('input', {
      type: 'number',
      name: 'dailySalary',
      min: '0',
      max: '999999',
      step: '10',
      placeholder: '例如：500',
    }),
    workStart: el('input', { type: 'time', name: 'workStart' }),
    workEnd: el('input', { type: 'time', name: 'workEnd' }),
    paydayDay: el('input', { type: 'number', name: 'paydayDay', min: '1', max: '31', step: '1' }),
    monthlySalary: el('input', { type: 'number', name: 'monthlySalary', min: '0', max: '9999999', step: '100' }),
  };
  for (const [name, input] of Object.entries(salaryInputs)) {
    input.addEventListener('input', () => {
      state.edited.add(name);
      paintSalaryForm();
    });
  }
  for (const name of ['dailySalary', 'workStart', 'workEnd']) {
    salaryInputs[name].addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        saveSalary();
      }
    });
  }
  return salaryInputs;
}

function buildDetail(v) {
  const { el, icon } = v;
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
  const card = (key, ...parts) =>
    el(
      'div',
      { class: 'focus-card' },
      el('span', { class: 'focus-card-icon' }, icon(key, 16)),
      el('div', {}, ...parts),
    );
  const todayPanel = el(
    'section',
    { class: 'focus-panel' },
    el('header', { class: 'focus-panel-head' }, el('h3', { text: '今日明细' }), detail.window, detail.badge),
    card('clock', detail.countdownTitle, detail.countdownValue, detail.countdownNote),
    card('wallet', detail.targetValue, detail.targetNote),
    card('trend', detail.rateValue, detail.rateNote),
    card('calendar', detail.paydayTitle, detail.paydayNote),
  );
  return { detail, todayPanel };
}

// The banner over the tab: today's earnings, the privacy and settings buttons.
function buildBanner(v, toggleSettings) {
  const { el, icon, state } = v;
  const parts = {
    amount: el('strong', { class: 'focus-banner-amount' }),
    bar: el('span', { class: 'focus-progress-fill' }),
    percent: el('span', { class: 'focus-banner-percent' }),
    line: el('p', { class: 'focus-banner-line' }),
    privacyButton: el('button', {
      type: 'button',
      class: 'focus-icon-btn',
      'data-action': 'privacy',
      onclick: () => v.run('configure', { hideSalaryAmount: !state.snapshot?.config?.hideSalaryAmount }),
    }),
  };
  const settingsButton = el(
    'button',
    {
      type: 'button',
      class: 'focus-icon-btn',
      title: '薪水设置',
      'aria-label': '薪水设置',
      'data-action': 'settings',
      onclick: toggleSettings,
    },
    icon('sliders', 16),
  );
  parts.banner = el(
    'div',
    { class: 'focus-banner' },
    el(
      'div',
      { class: 'focus-banner-head' },
      el('span', { text: '今天已经赚了' }),
      el('div', { class: 'focus-banner-tools' }, parts.privacyButton, settingsButton),
    ),
    parts.amount,
    el('div', { class: 'focus-progress' }, parts.bar),
    parts.percent,
    parts.line,
  );
  return parts;
}

// The shift, workday preset and day buttons of the salary form.
function buildScheduleButtons(v, salaryInputs, paintSalaryForm) {
  const { el, state } = v;
  const shiftButtons = SHIFT_PRESETS.map((p) =>
    el('button', {
      type: 'button',
      class: 'focus-chip',
      text: `${p.start}-${p.end}`,
      onclick: () => {
        salaryInputs.workStart.value = p.start;
        salaryInputs.workEnd.value = p.end;
        state.edited.add('workStart');
        state.edited.add('workEnd');
        paintSalaryForm();
      },
    }),
  );
  const presetButtons = WORKDAY_PRESETS.map((p) =>
    el('button', {
      type: 'button',
      class: 'focus-chip',
      'data-preset': p.key,
      text: p.label,
      onclick: () => {
        state.draftDays = [...p.days];
        state.daysEdited = true;
        paintSalaryForm();
      },
    }),
  );
  const dayButtons = DAY_BUTTONS.map((d) =>
    el('button', {
      type: 'button',
      class: 'focus-day',
      'data-day': String(d.day),
      text: d.label,
      onclick: () => {
        const result = toggleWorkDay(v.currentDays(), d.day);
        state.draftDays = result.days;
        state.daysEdited = true;
        if (result.error) v.showMessage(result.error, true);
        paintSalaryForm();
      },
    }),
  );
  return { shiftButtons, presetButtons, dayButtons };
}

// The "薪水设置" fold: the daily salary, the shift and the workdays.
function buildSalaryFold(v, salaryInputs, buttons, saveSalary) {
  const { el } = v;
  const hintLine = el('p', { class: 'focus-note', 'data-role': 'salary-hint' });
  const salaryFold = fold(
    v,
    '薪水设置',
    '',
    false,
    toggle(v, '开启薪水倒计时', 'salaryEnabled'),
    field(v, '每日薪水（元）', salaryInputs.dailySalary),
    el(
      'div',
      { class: 'focus-field' },
      el('span', { class: 'focus-field-label', text: '常用班次' }),
      el('div', { class: 'focus-chips' }, buttons.shiftButtons),
    ),
    el(
      'div',
      { class: 'focus-row' },
      field(v, '上班时间', salaryInputs.workStart),
      field(v, '下班时间', salaryInputs.workEnd),
    ),
    el(
      'div',
      { class: 'focus-field' },
      el('span', { class: 'focus-field-label', text: '工作日' }),
      el('div', { class: 'focus-chips' }, buttons.presetButtons),
      el('div', { class: 'focus-days' }, buttons.dayButtons),
    ),
    toggle(v, '在猫头顶显示实时薪水', 'showSalaryOverlay'),
    hintLine,
    el('button', {
      type: 'button',
      class: 'focus-btn focus-btn-primary',
      'data-action': 'save-salary',
      text: '保存设置',
      onclick: () => saveSalary(),
    }),
  );
  return { salaryFold, hintLine };
}

// The "发薪日倒计时" fold: the payday, the monthly salary and its estimate.
function buildPaydayFold(v, salaryInputs, paintSalaryForm) {
  const { el, state } = v;
  const estimateLine = el('p', { class: 'focus-note', 'data-role': 'estimate' });
  const estimateButton = el('button', {
    type: 'button',
    class: 'focus-btn',
    'data-action': 'fill-estimate',
    text: '按月薪填入日薪',
    onclick: () => {
      const estimate = monthlyEstimate(salaryInputs.monthlySalary.value);
      if (estimate === null) return;
      salaryInputs.dailySalary.value = String(estimate);
      state.edited.add('dailySalary');
      paintSalaryForm();
      v.showMessage(`已填入估算日薪 ¥${estimate}，点击保存设置即可生效。`);
    },
  });
  const paydayFold = fold(
    v,
    '发薪日倒计时',
    '',
    false,
    field(v, '每月几号发薪', salaryInputs.paydayDay),
    field(v, '月薪（元，选填）', salaryInputs.monthlySalary),
    estimateLine,
    toggle(v, '在猫头顶显示发薪天数', 'showPaydayOverlay'),
    estimateButton,
    el('button', {
      type: 'button',
      class: 'focus-btn focus-btn-primary',
      'data-action': 'save-payday',
      text: '保存发薪日',
      onclick: () =>
        v.run(
          'configure',
          paydayValue({ paydayDay: salaryInputs.paydayDay.value, monthlySalary: salaryInputs.monthlySalary.value }),
          FOCUS_MESSAGES.paydaySaved,
        ),
    }),
  );
  return { paydayFold, estimateLine, estimateButton };
}

// The banner, today's details and the payday summary from the clock.
function paintSalaryLive(v, { banner, detail, paydayFold }, snapshot, view, t) {
  const { setText } = v;
  const c = snapshot.config;
  const b = salaryBanner(view);
  setText(banner.amount, b.amount);
  banner.bar.style.width = `${b.progress}%`;
  setText(banner.percent, b.percent);
  setText(banner.line, b.line);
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
}

// → { panel, paintConfig(c), paintSalaryForm, paintLive(snapshot, view, t) }
export function buildSalaryTab(v) {
  const { el, icon, setText, state } = v;
  const banner = buildBanner(v, () => {
    salaryFold.details.open = !salaryFold.details.open;
  });
  const salaryInputs = buildSalaryInputs(
    v,
    () => paintSalaryForm(),
    () => saveSalary(),
  );
  const buttons = buildScheduleButtons(v, salaryInputs, () => paintSalaryForm());
  const { shiftButtons, presetButtons, dayButtons } = buttons;
  const { salaryFold, hintLine } = buildSalaryFold(v, salaryInputs, buttons, () => saveSalary());
  const { paydayFold, estimateLine, estimateButton } = buildPaydayFold(v, salaryInputs, () => paintSalaryForm());

  const { detail, todayPanel } = buildDetail(v);
  const panel = el(
    'div',
    { class: 'focus-tab-panel', role: 'tabpanel', id: 'focus-panel-salary', 'aria-labelledby': 'focus-tab-salary' },
    el('div', { class: 'focus-column' }, banner.banner, salaryFold.details, paydayFold.details),
    todayPanel,
  );

  function saveSalary() {
    const result = salaryValue({
      dailySalary: salaryInputs.dailySalary.value,
      workStart: salaryInputs.workStart.value,
      workEnd: salaryInputs.workEnd.value,
      workDays: v.currentDays(),
    });
    if (result.error) {
      v.showMessage(result.error, true);
      return;
    }
    v.run('configure', result.value, FOCUS_MESSAGES.salarySaved);
  }

  function paintConfig(c) {
    for (const [name, input] of Object.entries(salaryInputs)) {
      if (state.edited.has(name)) continue;
      input.value = String(c[name]);
    }
    if (!state.daysEdited) state.draftDays = null;
    setText(salaryFold.summaryText, salarySummary(c));
    const hidden = c.hideSalaryAmount === true;
    const { privacyButton } = banner;
    privacyButton.replaceChildren(icon(hidden ? 'eyeOff' : 'eye', 16));
    privacyButton.title = hidden ? '显示金额' : '隐藏金额';
    privacyButton.setAttribute('aria-label', privacyButton.title);
    paintSalaryForm();
  }

  function paintSalaryForm() {
    const days = v.currentDays();
    const presetKey = workdayPresetKey(days);
    for (const b of presetButtons) b.setAttribute('aria-pressed', String(b.dataset.preset === presetKey));
    for (const b of dayButtons) b.setAttribute('aria-pressed', String(days.includes(Number(b.dataset.day))));
    const shift = shiftPresetIndex(salaryInputs.workStart.value, salaryInputs.workEnd.value);
    shiftButtons.forEach((b, i) => b.setAttribute('aria-pressed', String(i === shift)));
    setText(
      hintLine,
      salaryHint({
        dailySalary: salaryInputs.dailySalary.value,
        workStart: salaryInputs.workStart.value,
        workEnd: salaryInputs.workEnd.value,
      }),
    );
    const estimate = monthlyEstimate(salaryInputs.monthlySalary.value);
    estimateLine.hidden = estimate === null;
    estimateButton.hidden = estimate === null;
    if (estimate !== null)
      setText(estimateLine, `按月薪 ¥${Number(salaryInputs.monthlySalary.value)} 估算，日均约 ¥${estimate}`);
  }

  const paintLive = (snapshot, view, t) => paintSalaryLive(v, { banner, detail, paydayFold }, snapshot, view, t);
  return { panel, paintConfig, paintSalaryForm, paintLive };
}
