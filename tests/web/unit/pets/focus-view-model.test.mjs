// Texts and form rules of the reminder clock's settings view: the salary
// lines for every status, the form payloads and their fallbacks, work-day
// editing, the monthly estimate and the history lines.
import test from 'node:test';
import assert from 'node:assert/strict';

import {
  taskRule,
  taskCountdown,
  taskState,
  addTaskValue,
  salaryValue,
  paydayValue,
  monthlyEstimate,
  toggleWorkDay,
  workdayPresetKey,
  shiftPresetIndex,
  salaryHint,
  salaryView,
  salaryBanner,
  salaryGlance,
  salaryDetail,
  salarySummary,
  paydaySummary,
  historyLines,
  taskListKey,
} from '../../../../web/pages/pets/focus-view-model.js';
import { createFocusTimer, normalizeFocus, computePaydayInfo } from '../../../../web/pages/pets/focus-timer.js';

const at = (y, mo, d, h = 0, mi = 0) => new Date(y, mo - 1, d, h, mi).getTime();
const MONDAY = (h, mi = 0) => at(2026, 1, 5, h, mi); // a Monday
const config = (fields) =>
  normalizeFocus({ config: { dailySalary: 900, workDays: [1, 2, 3, 4, 5], ...fields } }).config;

test('salary banner, glance card and day detail for every status', () => {
  const cases = [
    // [config fields, now, banner line, glance line, badge, countdown card value]
    [{}, MONDAY(13, 30), '距下班还有 4:30:00 · 每秒 +¥0.028', '计薪中 · 距下班 4:30:00', '计薪中', '4:30:00'],
    [
      { hideSalaryAmount: true },
      MONDAY(13, 30),
      '正在计薪中，距下班还有 4:30:00',
      '计薪中 · 距下班 4:30:00',
      '计薪中',
      '4:30:00',
    ],
    [{}, MONDAY(19), '今日已下班，日薪 ¥900.000 已加满', '已加满 ¥900.000', '已满额', '00:00'],
    [{ hideSalaryAmount: true }, MONDAY(19), '今日已下班，今日日薪已加满', '已加满', '已满额', '00:00'],
    [{}, at(2026, 1, 10, 12), '今天不上班，距下次上班还有 2 天', '今日休息 · 距下次上班 2 天', '休息日', '2 天'],
    [{}, MONDAY(8, 15), '未到上班时间，距 09:00 上班还有 45:00', '未上班 · 09:00 开始', '未上班', '45:00'],
    [{ salaryEnabled: false }, MONDAY(12), '薪水倒计时已关闭，可在下方开启', '已关闭 · 点击设置', '已关闭', '--:--:--'],
    [
      { workStart: '10:00', workEnd: '10:00' },
      MONDAY(12),
      '上班时间与下班时间相同，请调整设置',
      '请检查上下班时间',
      '时间无效',
      '--:--',
    ],
  ];
  for (const [fields, now, bannerLine, glanceLine, badge, countdown] of cases) {
    const view = salaryView(config(fields), now);
    const label = `${JSON.stringify(fields)} ${new Date(now)}`;
    assert.equal(salaryBanner(view).line, bannerLine, label);
    assert.equal(salaryGlance(view).line, glanceLine, label);
    const detail = salaryDetail(view, computePaydayInfo(15, now));
    assert.equal(detail.badge, badge, label);
    assert.equal(detail.countdown.value, countdown, label);
  }

  const working = salaryView(config({}), MONDAY(13, 30));
  assert.deepEqual(salaryBanner(working), {
    amount: '¥450.000',
    line: '距下班还有 4:30:00 · 每秒 +¥0.028',
    progress: 50,
    percent: '今日完成 50.0%',
  });
  assert.deepEqual(salaryGlance(working), { amount: '¥ 450.000', line: '计薪中 · 距下班 4:30:00' });
  const detail = salaryDetail(working, computePaydayInfo(15, MONDAY(13, 30)));
  assert.deepEqual(
    [detail.window, detail.target, detail.rate, detail.payday],
    [
      '09:00 – 18:00',
      { value: '¥900.000', note: '还差 ¥450.000' },
      { value: '¥0.028/秒', note: '约 ¥100.00 / 小时' },
      { title: '下次发薪 1月15日', note: '还有 10 天' },
    ],
  );
  const hidden = salaryView(config({ hideSalaryAmount: true }), MONDAY(13, 30));
  assert.equal(salaryBanner(hidden).amount, '¥***.***');
  assert.equal(salaryGlance(hidden).amount, '¥ ***.***');
  assert.deepEqual(salaryDetail(hidden, computePaydayInfo(5, MONDAY(1))).rate, {
    value: '¥***.***/秒',
    note: '金额已隐藏',
  });
  const off = salaryView(config({ salaryEnabled: false }), MONDAY(13, 30));
  assert.deepEqual(
    [salaryBanner(off).amount, salaryGlance(off).amount, salaryBanner(off).percent],
    ['¥0.000', '已关闭', '今日完成 0.0%'],
  );

  assert.equal(salarySummary(config({})), '¥900 / 天 · 09:00–18:00');
  assert.equal(salarySummary(config({ hideSalaryAmount: true })), '¥*** / 天 · 09:00–18:00');
  assert.equal(paydaySummary(config({ paydayDay: 5 }), MONDAY(9)), '每月 5 日 · 今天发薪');
  assert.equal(paydaySummary(config({ paydayDay: 8 }), MONDAY(9)), '每月 8 日 · 还有 3 天');
});

test('form payloads fall back as the form promises', () => {
  assert.equal(addTaskValue({ title: '   ' }), null);
  assert.deepEqual(
    addTaskValue({
      title: ' 开会 ',
      icon: 'bell',
      type: 'once',
      intervalMinutes: '0',
      dailyTime: '',
      reminderText: ' ',
      showOnCat: false,
    }),
    {
      title: '开会',
      icon: 'bell',
      type: 'once',
      intervalMinutes: 45,
      dailyTime: '18:00',
      reminderText: '开会时间到啦！',
      enabled: true,
      showOnCat: false,
    },
  );
  assert.equal(addTaskValue({ title: 'x', intervalMinutes: '' }).intervalMinutes, 45);
  assert.equal(addTaskValue({ title: 'x', intervalMinutes: '2.5' }).intervalMinutes, 2.5);

  const salaries = [
    [
      { dailySalary: '', workStart: '', workEnd: '', workDays: [1] },
      { value: { dailySalary: 500, workStart: '09:00', workEnd: '18:00', workDays: [1] } },
    ],
    [
      { dailySalary: '321.456', workStart: '22:00', workEnd: '06:00', workDays: [1] },
      { value: { dailySalary: 321.46, workStart: '22:00', workEnd: '06:00', workDays: [1] } },
    ],
    [
      { dailySalary: 'abc', workStart: '09:00', workEnd: '18:00', workDays: [] },
      { value: { dailySalary: 500, workStart: '09:00', workEnd: '18:00', workDays: [] } },
    ],
    [
      { dailySalary: '100', workStart: '9:00', workEnd: '09:00', workDays: [1] },
      { error: '上班时间和下班时间不能相同。' },
    ],
  ];
  for (const [form, expected] of salaries) assert.deepEqual(salaryValue(form), expected, JSON.stringify(form));

  assert.deepEqual(paydayValue({ paydayDay: '', monthlySalary: '' }), { paydayDay: 15, monthlySalary: 0 });
  assert.deepEqual(paydayValue({ paydayDay: '25', monthlySalary: '12000' }), { paydayDay: 25, monthlySalary: 12000 });
  assert.deepEqual(
    [monthlyEstimate('10000'), monthlyEstimate(''), monthlyEstimate('0'), monthlyEstimate('-5')],
    [460, null, null, null],
  );

  const hints = [
    [{ dailySalary: '900', workStart: '09:00', workEnd: '18:00' }, '工作 9 小时 · 每秒 +¥0.028'],
    [{ dailySalary: '800', workStart: '22:00', workEnd: '06:00' }, '工作 8 小时 · 每秒 +¥0.028'],
    [{ dailySalary: '0', workStart: '09:00', workEnd: '18:00' }, '输入大于 0 的日薪后开始计薪'],
    [{ dailySalary: '', workStart: '09:00', workEnd: '18:00' }, '输入大于 0 的日薪后开始计薪'],
    [{ dailySalary: '900', workStart: '10:00', workEnd: '10:00' }, '上班时间与下班时间不能相同'],
  ];
  for (const [form, hint] of hints) assert.equal(salaryHint(form), hint, JSON.stringify(form));
});

test('work days: presets are recognised and the last day stays', () => {
  assert.equal(workdayPresetKey([6, 1, 2, 3, 4, 5]), 'sixdays');
  assert.equal(workdayPresetKey([1, 2, 3, 4, 5]), 'weekdays');
  assert.equal(workdayPresetKey([0, 1, 2, 3, 4, 5, 6]), 'everyday');
  assert.equal(workdayPresetKey([1, 3]), null);
  let days = [1, 2, 3];
  const errors = [];
  for (const day of [1, 2, 3, 3]) {
    const result = toggleWorkDay(days, day);
    days = result.days;
    if (result.error) errors.push(result.error);
  }
  assert.deepEqual([days, errors], [[3], ['请至少保留 1 个工作日。', '请至少保留 1 个工作日。']]);
  assert.deepEqual(toggleWorkDay([3], 0).days, [0, 3]);
  assert.deepEqual([shiftPresetIndex('09:30', '18:30'), shiftPresetIndex('09:30', '18:00')], [1, -1]);
});

test('task rules, countdowns, history lines and the task list key', () => {
  const [water, offwork] = normalizeFocus(null).tasks;
  const once = { ...water, type: 'once', intervalMinutes: 2.5 };
  assert.deepEqual(
    [taskRule(water), taskRule(offwork), taskRule(once)],
    ['每 45 分钟', '每天 18:00', '单次 · 2.5 分钟'],
  );
  const now = MONDAY(10);
  assert.deepEqual(
    [
      taskCountdown({ ...water, nextAt: now + 61500 }, now),
      taskCountdown({ ...water, enabled: false, nextAt: now + 1000 }, now),
      taskCountdown({ ...water, nextAt: 0 }, now),
    ],
    ['01:02', '已暂停', '--:--'],
  );
  const history = Array.from({ length: 8 }, (_, i) => ({
    at: at(2026, 3, 9, 8, i),
    title: `t${i}`,
    icon: 'eye',
    done: i % 2 === 1,
  }));
  const lines = historyLines(history);
  assert.equal(lines.length, 6);
  assert.deepEqual(lines[0], { icon: 'eye', text: 't7 · 已打卡', time: '3/9 08:07' });
  assert.equal(lines[5].text, 't2 · 已提醒');
  assert.deepEqual(historyLines([]), []);
  // Countdowns and schedules do not change the key; what a card shows does.
  assert.equal(
    taskListKey([{ ...water, nextAt: 1, remainingMs: 5 }]),
    taskListKey([{ ...water, nextAt: 2, remainingMs: 9 }]),
  );
  assert.notEqual(taskListKey([water]), taskListKey([{ ...water, showOnCat: false }]));
});

// A one-shot, an interval and a paused one-shot on the real timer: the
// one-shot's countdown runs out, the program "restarts" from what was saved,
// and the list reads the same before and after.
test('a fired one-shot reads as reminded, not paused, also after a restart', () => {
  let now = MONDAY(10);
  let saved = null;
  const start = (initial) =>
    createFocusTimer({ initial, now: () => now, save: (value) => (saved = structuredClone(value)) });
  const shown = (snapshot) =>
    Object.fromEntries(snapshot.tasks.map((t) => [t.id, [taskState(t), taskCountdown(t, snapshot.now)]]));
  const task = (id, type, fields = {}) => ({ id, title: id, type, intervalMinutes: 1, ...fields });
  const first = start({
    tasks: [task('once', 'once'), task('every', 'interval'), task('idle', 'once', { enabled: false })],
  });
  assert.deepEqual(shown(first.snapshot()), {
    once: ['scheduled', '01:00'],
    every: ['scheduled', '01:00'],
    idle: ['paused', '已暂停'],
  });
  for (let i = 0; i < 60; i += 1) {
    now += 1000;
    first.tick();
  }
  const fired = first.snapshot();
  assert.equal(fired.activeAlert.taskId, 'every', 'both fell due; the last alert stays');
  assert.deepEqual(shown(fired), {
    once: ['fired', '已提醒'],
    every: ['scheduled', '01:00'],
    idle: ['paused', '已暂停'],
  });
  first.dispose();

  now += 3600000;
  const again = start(normalizeFocus(JSON.parse(JSON.stringify(saved)), now));
  assert.deepEqual(shown(again.snapshot()), {
    once: ['fired', '已提醒'],
    every: ['scheduled', '01:00'],
    idle: ['paused', '已暂停'],
  });
  // Resetting it schedules it again, and its card is rebuilt for the new state.
  const before = taskListKey(again.snapshot().tasks);
  again.command('resetTask', { id: 'once' });
  assert.equal(shown(again.snapshot()).once[0], 'scheduled');
  assert.notEqual(taskListKey(again.snapshot().tasks), before);
});
