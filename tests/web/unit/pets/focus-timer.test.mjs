// The reminder clock over a manual clock: stored values, schedules, firing
// and alerts, commands and their errors, the overlay, the salary read-out and
// payday. Dates are built in local time in January and April, away from
// daylight-saving changes, so the expectations hold in any time zone.
import test from 'node:test';
import assert from 'node:assert/strict';

import {
  createFocusTimer,
  normalizeFocus,
  parseDailyTime,
  computeNextDailyAt,
  computePaydayInfo,
  computeDailySalaryInfo,
  formatCountdown,
  normalizeTaskIcon,
  normalizeWorkDays,
  FOCUS_DEFAULTS,
} from '../../../../web/pages/pets/focus-timer.js';

const at = (y, mo, d, h = 0, mi = 0, s = 0) => new Date(y, mo - 1, d, h, mi, s).getTime();
// 2026-01-05 is a Monday.
const MONDAY = (h, mi = 0, s = 0) => at(2026, 1, 5, h, mi, s);
const MIN = 60000;

function timer(initial, start = MONDAY(10)) {
  let t = start;
  const saves = [];
  const completions = [];
  let counter = 0;
  const ft = createFocusTimer({
    initial,
    now: () => t,
    random: () => ((counter++ % 36) + 0.5) / 36,
    save: (value) => {
      saves.push(structuredClone(value));
    },
    onComplete: (task, alert) => completions.push({ task: task.id, alert: alert.id }),
    log: (e) => {
      throw e;
    },
  });
  return {
    ft,
    saves,
    completions,
    get t() {
      return t;
    },
    // Moves the clock in whole seconds, ticking as the brain does.
    advance(ms) {
      const end = t + ms;
      while (t < end) {
        t = Math.min(end, t + 1000);
        ft.tick();
      }
    },
    set(value) {
      t = value;
    },
  };
}

const task = (fields) => ({ id: 'a', title: 'A', type: 'interval', intervalMinutes: 1, ...fields });

test('stored values are normalised field by field and never fail', () => {
  assert.deepEqual(normalizeFocus({ tasks: [] }).tasks, []);
  const defaults = normalizeFocus(null);
  assert.deepEqual(
    defaults.tasks.map((t) => [t.id, t.type, t.intervalMinutes, t.dailyTime, t.enabled, t.showOnCat]),
    [
      ['water', 'interval', 45, '18:00', true, true],
      ['offwork', 'daily', 60, '18:00', true, true],
    ],
  );
  assert.deepEqual(defaults.config, { ...FOCUS_DEFAULTS, workDays: [0, 1, 2, 3, 4, 5, 6] });

  const cases = [
    // [stored task, expected members]
    [{ intervalMinutes: 0.04 }, { intervalMinutes: 0.1 }],
    [{ intervalMinutes: 1000 }, { intervalMinutes: 720 }],
    [{ intervalMinutes: '30' }, { intervalMinutes: 45 }],
    [{ intervalMinutes: 12.345 }, { intervalMinutes: 12.3 }],
    [
      { title: '   ', reminderText: '' },
      { title: '提醒任务', reminderText: '提醒任务时间到啦！' },
    ],
    [{ title: `  ${'长'.repeat(30)} ` }, { title: '长'.repeat(24) }],
    [
      { type: 'weekly', dailyTime: ' 7:5 ' },
      { type: 'interval', dailyTime: '07:05' },
    ],
    [{ dailyTime: '25:70' }, { dailyTime: '23:59' }],
    [{ dailyTime: '7.30' }, { dailyTime: '18:00' }],
    [
      { enabled: 0, showOnCat: null, completedCount: -3 },
      { enabled: true, showOnCat: true, completedCount: 0 },
    ],
    [
      { enabled: false, completedCount: 4.7, nextAt: 'soon' },
      { enabled: false, completedCount: 4, nextAt: 0 },
    ],
  ];
  for (const [stored, expected] of cases) {
    const [t] = normalizeFocus({ tasks: [stored] }).tasks;
    for (const [key, value] of Object.entries(expected))
      assert.deepEqual(t[key], value, `${JSON.stringify(stored)} ${key}`);
  }
  const [generated] = normalizeFocus({ tasks: [{}] }, 0, () => 0.5).tasks;
  assert.match(generated.id, /^task-[0-9a-z]{8}$/);

  const config = normalizeFocus({
    config: {
      showOverlay: 'yes',
      paydayDay: 40.4,
      monthlySalary: -5,
      dailySalary: 123.456,
      workStart: 9,
      workEnd: 'late',
      workDays: [3, 3, 1, 9, 2.5],
      catReminder: false,
    },
  }).config;
  assert.deepEqual(
    [
      config.showOverlay,
      config.paydayDay,
      config.monthlySalary,
      config.dailySalary,
      config.workStart,
      config.workEnd,
      config.workDays,
      config.catReminder,
    ],
    [false, 31, 0, 123.46, '09:00', '18:00', [1, 3], false],
  );
  assert.deepEqual(normalizeWorkDays([]), [0, 1, 2, 3, 4, 5, 6]);
  assert.deepEqual(normalizeWorkDays('1-5'), [0, 1, 2, 3, 4, 5, 6]);

  const history = normalizeFocus({
    history: [
      ...Array.from({ length: 120 }, (_, i) => ({ at: i, taskId: 'w', title: '喝水', icon: '💧', done: i % 2 === 0 })),
      { at: 'x', title: 'bad' },
      { at: 5, title: 7 },
    ],
  }).history;
  assert.equal(history.length, 100);
  assert.deepEqual(history[0], { at: 20, taskId: 'w', title: '喝水', icon: 'water', done: true });
});

test('icons, times and countdown texts', () => {
  const icons = [
    ['water', 'water'],
    ['💧', 'water'],
    ['👁️', 'eye'],
    ['👀看', 'eye'],
    ['☕', 'coffee'],
    ['⏰', 'clock'],
    ['🌇', 'offwork'],
    ['🧘', 'stretch'],
    ['💊', 'pill'],
    ['🔔', 'bell'],
    ['rocket', 'clock'],
    [null, 'clock'],
  ];
  for (const [value, key] of icons) assert.equal(normalizeTaskIcon(value), key, String(value));

  assert.deepEqual(parseDailyTime(' 8:3 '), { hour: 8, minute: 3, text: '08:03' });
  assert.deepEqual(parseDailyTime('123:00', 9, 30), { hour: 9, minute: 30, text: '09:30' });
  assert.deepEqual(parseDailyTime(undefined), { hour: 18, minute: 0, text: '18:00' });

  const countdowns = [
    [0, '00:00'],
    [-5, '00:00'],
    [1, '00:01'],
    [59001, '01:00'],
    [3599000, '59:59'],
    [3600000, '1:00:00'],
    [36000000 + 61000, '10:01:01'],
    [NaN, '00:00'],
  ];
  for (const [ms, text] of countdowns) assert.equal(formatCountdown(ms), text, String(ms));

  assert.equal(computeNextDailyAt('18:00', MONDAY(17, 59)), MONDAY(18));
  assert.equal(computeNextDailyAt('18:00', MONDAY(18)), at(2026, 1, 6, 18));
  assert.equal(computeNextDailyAt('bad', MONDAY(9)), MONDAY(18));
});

test('payday: the day is limited to the month and rolls over once it has passed', () => {
  const cases = [
    // [payday, now, daysLeft, targetDate]
    [31, at(2026, 4, 10, 12), 20, '4月30日'],
    [31, at(2026, 4, 30, 23, 59), 0, '4月30日'],
    [15, at(2026, 4, 20), 25, '5月15日'],
    [30, at(2026, 2, 1), 27, '2月28日'],
    [31, at(2026, 12, 31, 8), 0, '12月31日'],
    [1, at(2026, 12, 2), 30, '1月1日'],
    ['x', at(2026, 1, 10), 5, '1月15日'],
    [0, at(2026, 1, 1), 0, '1月1日'],
  ];
  for (const [day, now, daysLeft, targetDate] of cases) {
    const info = computePaydayInfo(day, now);
    assert.deepEqual(
      [info.daysLeft, info.targetDate, info.isToday],
      [daysLeft, targetDate, daysLeft === 0],
      `${day} ${new Date(now)}`,
    );
  }
});

test('salary read-out over day and night shifts', () => {
  const day = { dailySalary: 900, workStart: '09:00', workEnd: '18:00', workDays: [1, 2, 3, 4, 5] };
  const night = { dailySalary: 800, workStart: '22:00', workEnd: '06:00', workDays: [1] };
  const TUESDAY = (h) => at(2026, 1, 6, h);
  const cases = [
    // [config, now, status, progress, remainingMs, daysUntilWork]
    [day, MONDAY(8), 'before', 0, 60 * MIN, 0],
    [day, MONDAY(13, 30), 'working', 0.5, 4.5 * 60 * MIN, 0],
    [day, MONDAY(18), 'done', 1, 0, 0],
    [day, at(2026, 1, 10, 12), 'off', 0, (24 + 21) * 60 * MIN, 2], // Saturday noon → Monday 09:00
    [night, TUESDAY(2), 'working', 0.5, 4 * 60 * MIN, 0],
    [night, TUESDAY(7), 'off', 0, (6 * 24 + 15) * 60 * MIN, 6],
    [night, MONDAY(23), 'working', 1 / 8, 7 * 60 * MIN, 0],
    [night, MONDAY(21), 'before', 0, 60 * MIN, 0],
    [night, MONDAY(3), 'before', 0, 19 * 60 * MIN, 0], // Sunday was not a work day
  ];
  for (const [config, now, status, progress, remainingMs, daysUntilWork] of cases) {
    const info = computeDailySalaryInfo(config, now);
    const label = `${config.workStart} ${new Date(now)}`;
    assert.equal(info.status, status, label);
    assert.equal(info.progress, progress, label);
    assert.equal(info.remainingMs, remainingMs, label);
    assert.equal(info.daysUntilWork, daysUntilWork, label);
    assert.equal(info.earned, config.dailySalary * progress, label);
    assert.equal(info.enabled, true, label);
  }
  const working = computeDailySalaryInfo(day, MONDAY(13, 30));
  assert.deepEqual(
    [
      working.earnedText,
      working.targetText,
      working.remainingSalaryText,
      working.progressPercent,
      working.totalHours,
      working.perHour,
    ],
    ['450.000', '900.000', '450.000', 50, 9, 100],
  );
  assert.equal(computeDailySalaryInfo(night, TUESDAY(2)).totalHours, 8);

  const invalid = computeDailySalaryInfo({ workStart: '10:00', workEnd: '10:00' }, MONDAY(12));
  assert.deepEqual([invalid.status, invalid.enabled, invalid.earned, invalid.perSecond], ['invalid', false, 0, 0]);
  assert.equal(computeDailySalaryInfo({ ...day, salaryEnabled: false }, MONDAY(12)).enabled, false);
  assert.equal(computeDailySalaryInfo({ ...day, dailySalary: 0 }, MONDAY(12)).enabled, false);
  assert.equal(computeDailySalaryInfo({ ...day, dailySalary: 'lots' }, MONDAY(18)).earned, 500);
});

test('start-up reschedules reminders missed while closed and fires one due within the last minute', () => {
  const start = MONDAY(10);
  const h = timer(
    {
      tasks: [
        task({ id: 'missed', nextAt: start - 5 * MIN }),
        task({ id: 'recent', nextAt: start - 30000 }),
        task({ id: 'unscheduled', nextAt: 0 }),
        task({ id: 'daily', type: 'daily', dailyTime: '09:00', nextAt: start - 3600000 }),
        task({ id: 'paused', enabled: false, nextAt: 0 }),
      ],
    },
    start,
  );
  const before = h.ft.snapshot();
  const next = Object.fromEntries(before.tasks.map((t) => [t.id, t.nextAt]));
  assert.deepEqual(next, {
    missed: start + MIN,
    recent: start + MIN,
    unscheduled: start + MIN,
    daily: at(2026, 1, 6, 9),
    paused: 0,
  });
  // "recent" was due before start-up: it fired at the first tick and is rescheduled from then.
  assert.deepEqual(h.completions, [{ task: 'recent', alert: `alert-${start}-recent` }]);
  assert.equal(before.activeAlert.taskId, 'recent');
  assert.equal(before.tasks.find((t) => t.id === 'paused').remainingMs, 0);
});

test('firing: intervals repeat, a one-shot disables itself, a daily time moves to the next day, alerts last 25 s', () => {
  const h = timer(
    {
      tasks: [
        task({ id: 'int', title: '喝水', icon: '💧', intervalMinutes: 2, reminderText: '喝口水' }),
        task({ id: 'once', type: 'once', intervalMinutes: 3 }),
        task({ id: 'day', type: 'daily', dailyTime: '10:05' }),
      ],
    },
    MONDAY(10),
  );
  h.advance(2 * MIN);
  let s = h.ft.snapshot();
  assert.deepEqual(s.activeAlert, {
    id: `alert-${MONDAY(10, 2)}-int`,
    taskId: 'int',
    title: '喝水',
    icon: 'water',
    text: '喝口水',
    triggeredAt: MONDAY(10, 2),
    expiresAt: MONDAY(10, 2, 25),
  });
  assert.equal(s.tasks[0].nextAt, MONDAY(10, 4));
  h.advance(MIN);
  s = h.ft.snapshot();
  assert.equal(s.activeAlert.taskId, 'once');
  assert.deepEqual([s.tasks[1].enabled, s.tasks[1].nextAt, s.tasks[1].lastTriggeredAt], [false, 0, MONDAY(10, 3)]);
  h.advance(MIN);
  assert.equal(h.ft.snapshot().activeAlert.taskId, 'int'); // 10:04; the one-shot stays quiet
  h.advance(24000);
  assert.equal(h.ft.snapshot().activeAlert.taskId, 'int');
  h.advance(1000);
  assert.equal(h.ft.snapshot().activeAlert, null);
  h.set(MONDAY(10, 5) - 1000);
  h.advance(1000);
  s = h.ft.snapshot();
  assert.equal(s.activeAlert.taskId, 'day');
  assert.equal(s.tasks[2].nextAt, at(2026, 1, 6, 10, 5));

  s = h.ft.command('resetTask', { id: 'once' });
  assert.deepEqual([s.tasks[1].enabled, s.tasks[1].nextAt], [true, MONDAY(10, 8)]);
  assert.deepEqual(
    h.completions.map((c) => c.task),
    ['int', 'once', 'int', 'day'],
  );
  assert.deepEqual(
    s.history.map((e) => [e.taskId, e.done]),
    [
      ['int', false],
      ['once', false],
      ['int', false],
      ['day', false],
    ],
  );
  assert.deepEqual([s.todayTriggered, s.todayDone], [4, 0]);
});

test('commands change tasks and alerts, and fail with their messages', () => {
  const h = timer({ tasks: [task({ id: 'a', intervalMinutes: 10 }), task({ id: 'b', intervalMinutes: 20 })] });
  const failures = [
    [['nope', {}], '未知的提醒任务操作。'],
    [['toString', {}], '未知的提醒任务操作。'],
    [['toggleTask', { id: 'zz' }], '找不到对应的提醒任务。'],
    [['updateTask', null], '找不到对应的提醒任务。'],
    [['completeAlert', {}], '找不到对应的提醒任务。'],
  ];
  for (const [[action, value], message] of failures) {
    assert.throws(() => h.ft.command(action, value), { message }, action);
  }

  h.advance(5 * MIN);
  // Only a changed schedule field moves the next firing.
  let s = h.ft.command('updateTask', { id: 'a', fields: { title: '新名字', intervalMinutes: 10 } });
  assert.deepEqual([s.tasks[0].title, s.tasks[0].nextAt], ['新名字', MONDAY(10, 10)]);
  s = h.ft.command('updateTask', { id: 'a', fields: { intervalMinutes: 30 } });
  assert.equal(s.tasks[0].nextAt, MONDAY(10, 35));
  s = h.ft.command('toggleTask', { id: 'a' });
  assert.deepEqual([s.tasks[0].enabled, s.tasks[0].nextAt, s.tasks[0].remainingMs], [false, 0, 0]);
  s = h.ft.command('toggleTask', { id: 'a', enabled: true });
  assert.deepEqual([s.tasks[0].enabled, s.tasks[0].nextAt], [true, MONDAY(10, 35)]);

  // completeAlert without a task id completes the alert's task.
  s = h.ft.command('triggerTest', { id: 'b' });
  assert.equal(s.activeAlert.taskId, 'b');
  s = h.ft.command('completeAlert');
  assert.deepEqual([s.activeAlert, s.tasks[1].completedCount, s.history.at(-1).done, s.todayDone], [null, 1, true, 1]);
  h.ft.command('triggerTest', { id: 'b' });
  s = h.ft.command('deleteTask', { id: 'b' });
  assert.deepEqual([s.activeAlert, s.tasks.map((t) => t.id)], [null, ['a']]);
  h.ft.command('triggerTest', { id: 'a' });
  assert.equal(h.ft.command('dismissAlert').activeAlert, null);

  for (let i = 0; i < 19; i += 1) s = h.ft.command('addTask', { title: ` 任务${i} `, intervalMinutes: 5 });
  const added = s.tasks.at(-1);
  assert.match(added.id, new RegExp(`^task-${MONDAY(10, 5).toString(36)}-[0-9a-z]{4}$`));
  assert.deepEqual([added.title, added.reminderText, added.nextAt], ['任务18', '任务18时间到啦！', MONDAY(10, 10)]);
  assert.throws(() => h.ft.command('addTask', { title: 'one too many' }), { message: '最多可以添加 20 个定时提醒。' });
  assert.equal(h.ft.snapshot().tasks.length, 20);
});

test('the overlay: items in order, and the sign only while every switch allows it', () => {
  const h = timer(
    {
      config: { showOverlay: true, dailySalary: 900, workDays: [1], paydayDay: 5 },
      tasks: [
        task({ id: 'far', title: '远', intervalMinutes: 30 }),
        task({ id: 'near', title: '近', intervalMinutes: 1.5, icon: 'eye' }),
        task({ id: 'hidden', intervalMinutes: 0.4, showOnCat: false }),
      ],
    },
    MONDAY(13, 30),
  );
  let o = h.ft.overlaySnapshot();
  assert.deepEqual(
    o.items.map((i) => i.id),
    ['near', 'salary', 'payday'],
  );
  assert.deepEqual(o.items[0], {
    id: 'near',
    icon: 'eye',
    title: '近',
    remainingMs: 90000,
    countdown: '01:30',
    text: '近 01:30',
    kind: 'interval',
  });
  assert.deepEqual([o.items[1].compactText, o.items[1].status, o.items[1].earned], ['¥450.000', 'working', 450]);
  assert.deepEqual([o.items[2].compactText, o.items[2].text, o.items[2].remainingMs], ['今日发薪', '今天发薪', 0]);

  h.ft.command('configure', { hideSalaryAmount: true, paydayDay: 8, showSalaryOverlay: 'no' });
  o = h.ft.overlaySnapshot();
  assert.deepEqual([o.items[1].text, o.items[2].compactText, o.items[2].text], ['¥***.***', '发薪3天', '发薪 3天']);

  // A task hidden from the cat fires without a sign.
  h.advance(24000);
  assert.equal(h.ft.snapshot().activeAlert.taskId, 'hidden');
  assert.equal(h.ft.overlaySnapshot().alert, null);
  h.advance(66000);
  assert.equal(h.ft.overlaySnapshot().alert.text, '近时间到啦！');
  // Switching the overlay off drops the sign; switching it back on does not replay it.
  h.ft.command('configure', { showOverlay: false });
  o = h.ft.overlaySnapshot();
  assert.deepEqual([o.items, o.alert], [[], null]);
  h.ft.command('configure', { showOverlay: true });
  assert.equal(h.ft.overlaySnapshot().alert, null);
  assert.equal(h.ft.snapshot().activeAlert.taskId, 'near');

  h.ft.command('configure', { catReminder: false });
  h.ft.command('triggerTest', { id: 'far' });
  assert.equal(h.ft.overlaySnapshot().alert, null);
  h.ft.command('configure', { catReminder: true, showSalaryOverlay: false, showPaydayOverlay: false });
  h.ft.command('triggerTest', { id: 'far' });
  o = h.ft.overlaySnapshot();
  assert.deepEqual([o.alert.taskId, o.items.map((i) => i.id)], ['far', ['near']]);
});

test('every command and firing saves; otherwise the state is saved every 30 s', () => {
  const h = timer({ config: { workDays: [1, 2] }, tasks: [task({ intervalMinutes: 1 })] });
  h.advance(29000);
  assert.equal(h.saves.length, 0);
  h.advance(1000);
  assert.equal(h.saves.length, 1);
  h.advance(30000); // the firing at 10:01 saves
  assert.equal(h.saves.length, 2);
  assert.equal(h.saves[1].history.length, 1);
  h.advance(29000);
  assert.equal(h.saves.length, 2);
  h.ft.command('configure', { dailySalary: 321 });
  assert.equal(h.saves.length, 3);
  const saved = h.saves[2];
  assert.deepEqual(Object.keys(saved).sort(), ['config', 'history', 'tasks']);
  assert.equal(saved.config.dailySalary, 321);
  assert.equal(saved.tasks[0].nextAt, MONDAY(10, 2));
  assert.equal('remainingMs' in saved.tasks[0], false);
  // A saved value is a copy and starts the same timer again.
  const again = timer(saved, h.t);
  assert.deepEqual(
    again.ft.snapshot().tasks.map((t) => t.nextAt),
    [MONDAY(10, 2)],
  );
  assert.deepEqual(again.ft.snapshot().config.workDays, [1, 2]);
});
