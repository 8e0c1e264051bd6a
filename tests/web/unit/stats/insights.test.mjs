// Period windows, reports over real tracker day summaries, the keyboard
// layouts and what the trend panel draws from a report.
import test from 'node:test';
import assert from 'node:assert/strict';

import { InputStatsTracker, createStatsService, summarizeDay, normalizeDay } from '../../../../web/utils/stats.js';
import {
  resolveWindow,
  parseCalendar,
  buildInsights,
  dateKeyOf,
} from '../../../../web/pages/statistics/aggregation.js';
import { catalog, createKeyboard } from '../../../../web/pages/statistics/keyboard-templates.js';
import * as m from '../../../../web/pages/statistics/insights-model.js';

const at = (text) => () => new Date(text);
const keys = (w) => [w.mode, dateKeyOf(w.from), dateKeyOf(w.until)];

test('resolveWindow: periods, offsets and the clamp at today', () => {
  const cases = [
    // [clock, query, mode, from, until]
    ['2026-03-11T10:00:00', { period: 'week', offset: 0 }, 'week', '2026-03-09', '2026-03-11'], // a Wednesday
    ['2026-03-11T10:00:00', { period: 'week', offset: 1 }, 'week', '2026-03-02', '2026-03-08'],
    ['2026-03-08T10:00:00', { period: 'week' }, 'week', '2026-03-02', '2026-03-08'], // Sunday ends its week
    ['2026-03-11T10:00:00', { period: 'day', offset: 3 }, 'day', '2026-03-08', '2026-03-08'],
    ['2024-03-31T10:00:00', { period: 'month', offset: 1 }, 'month', '2024-02-01', '2024-02-29'],
    ['2026-03-11T10:00:00', { period: 'month', offset: 0 }, 'month', '2026-03-01', '2026-03-11'],
    ['2026-03-11T10:00:00', { period: 'year', offset: 1 }, 'year', '2025-01-01', '2025-12-31'],
    ['2026-03-11T10:00:00', { period: 'day', offset: 250 }, 'day', '2025-12-01', '2025-12-01'], // 100 days back
    ['2026-03-11T10:00:00', { period: 'day', offset: -4 }, 'day', '2026-03-11', '2026-03-11'],
    ['2026-03-11T10:00:00', { period: 'day', offset: '7' }, 'day', '2026-03-11', '2026-03-11'],
    ['2026-03-11T10:00:00', { period: 'decade' }, 'week', '2026-03-09', '2026-03-11'],
    ['2026-03-11T10:00:00', { period: 'all' }, 'all', '2026-03-11', '2026-03-11'],
    [
      '2026-03-11T10:00:00',
      { period: 'custom', from: '2026-03-01', until: '2026-04-30' },
      'custom',
      '2026-03-01',
      '2026-03-11',
    ],
  ];
  for (const [clock, query, ...expected] of cases) {
    assert.deepEqual(keys(resolveWindow(query, at(clock))), expected, JSON.stringify(query));
  }
});

test('resolveWindow: custom ranges that fail, with their messages', () => {
  const clock = at('2026-03-11T10:00:00');
  const cases = [
    [{ from: '2024-02-30', until: '2024-03-01' }, '请选择有效的起止日期。'],
    [{ from: '2024-3-1', until: '2024-03-01' }, '请选择有效的起止日期。'],
    [{ until: '2024-03-01' }, '请选择有效的起止日期。'],
    [{ from: '2024-03-02', until: '2024-03-01' }, '开始日期不能晚于结束日期。'],
    [{ from: '2016-01-01', until: '2026-01-09' }, '日期范围不能超过 10 年。'], // 3,661 days apart
    [{ from: '2026-03-12', until: '2026-03-12' }, '开始日期不能晚于今天。'],
  ];
  for (const [range, message] of cases) {
    assert.throws(() => resolveWindow({ period: 'custom', ...range }, clock), { message }, JSON.stringify(range));
  }
  assert.doesNotThrow(() => resolveWindow({ period: 'custom', from: '2016-01-01', until: '2026-01-08' }, clock));
  assert.equal(parseCalendar('2024-02-29').getDate(), 29);
  assert.equal(parseCalendar('2023-02-29'), null);
});

const hours = (pairs) => {
  const list = new Array(24).fill(0);
  for (const [h, n] of pairs) list[h] = n;
  return list;
};

// Day summaries as the tracker builds them from a stored file.
function summaries(days) {
  return Object.entries(days).map(([key, day]) => summarizeDay(key, normalizeDay(day)));
}

const DAYS = {
  '2026-03-10': {
    keyboard: 10,
    mouse: { left: 2 },
    keyMap: { B: 5, A: 5, CtrlLeft: 3 },
    hourly: { keyboard: hours([[9, 4]]), mouse: hours([[9, 2]]) },
  },
  '2026-03-09': { keyboard: 0, mouse: { right: 6 }, keyMap: {}, hourly: { mouse: hours([[22, 6]]) } },
  '2026-02-27': { keyboard: 30, keyMap: { A: 30 }, hourly: { keyboard: hours([[14, 30]]) } },
  '2026-03-20': { keyboard: 99 }, // a date after today is never counted
};

test('buildInsights: a week with a day lacking hourly detail', () => {
  const report = buildInsights(summaries(DAYS), { period: 'week', offset: 0 }, at('2026-03-11T10:00:00'));
  assert.deepEqual([report.from, report.until, report.period], ['2026-03-09', '2026-03-11', 'week']);
  assert.deepEqual(report.totals, { keyboard: 10, mouse: 8, combined: 18, activeDays: 2, dailyAverage: 6 });
  assert.equal(report.missingHours, 6, 'keyboard 10 with hourly keyboard 4');
  assert.deepEqual(
    report.series.map((s) => [s.label, s.keyboard, s.mouse]),
    [
      ['2026-03-09', 0, 6],
      ['2026-03-10', 10, 2],
      ['2026-03-11', 0, 0],
    ],
  );
  assert.deepEqual(report.rhythm[9], { label: '09:00', keyboard: 4, mouse: 2 });
  assert.deepEqual(report.rhythm[22], { label: '22:00', keyboard: 0, mouse: 6 });
  assert.deepEqual(report.ranking, [
    { code: 'A', presses: 5 },
    { code: 'B', presses: 5 },
    { code: 'CtrlLeft', presses: 3 },
  ]);
  assert.match(m.statusText({ ...report, retentionDays: 400 }), /部分旧记录没有小时明细/);

  const day = buildInsights(summaries(DAYS), { period: 'day', offset: 1 }, at('2026-03-11T10:00:00'));
  assert.equal(day.series.length, 24, 'a day shows its hours');
  assert.equal(day.series[9].label, '09:00');
});

test('buildInsights: "all", years and long ranges', () => {
  const clock = at('2026-03-11T10:00:00');
  const all = buildInsights(summaries(DAYS), { period: 'all' }, clock);
  assert.deepEqual([all.from, all.until, all.activity.length], ['2026-02-27', '2026-03-11', 13]);
  assert.equal(all.totals.keyboard, 40);
  assert.deepEqual(all.ranking[0], { code: 'A', presses: 35 });

  const nothing = buildInsights([], { period: 'all' }, clock);
  assert.deepEqual(
    [nothing.from, nothing.until, nothing.activity.length, nothing.totals.dailyAverage],
    ['2026-03-11', '2026-03-11', 1, 0],
  );
  const onlyToday = buildInsights(
    summaries({ '2026-03-11': { keyboard: 7, mouse: { left: 2 } } }),
    { period: 'all' },
    clock,
  );
  assert.equal(onlyToday.totals.dailyAverage, 9);

  const year = buildInsights(summaries(DAYS), { period: 'year' }, clock);
  assert.deepEqual(
    year.series.map((s) => s.label),
    ['2026-01', '2026-02', '2026-03'],
  );
  assert.equal(buildInsights([], { period: 'year', offset: 1 }, clock).series.length, 12);
  const long = buildInsights([], { period: 'custom', from: '2025-02-05', until: '2026-03-11' }, clock);
  assert.equal(long.activity.length, 400);
  assert.equal(long.series.length, 14, 'monthly buckets');
  const shorter = buildInsights([], { period: 'custom', from: '2025-05-16', until: '2026-03-11' }, clock);
  assert.equal(shorter.series.length, 300, 'daily buckets');
});

test('the tracker answers insights queries through the same report', () => {
  const tracker = new InputStatsTracker({
    now: at('2026-03-11T10:00:00'),
    setTimer: () => 0,
    clearTimer: () => {},
    buildInsights: (t, query) =>
      buildInsights(
        Object.entries(t.days).map(([k, d]) => summarizeDay(k, d)),
        query,
        t.now,
      ),
  });
  tracker.load({ days: DAYS });
  assert.equal(tracker.getInsights({ period: 'week' }).totals.combined, 18);
  assert.throws(() => tracker.getInsights({ period: 'custom', from: 'x', until: 'y' }), {
    message: '请选择有效的起止日期。',
  });
});

test('keyboard templates: catalogue, rows and clusters per size', () => {
  assert.deepEqual(
    catalog.map((t) => t.id),
    ['108', '104', '100', '98', '87', '84', '68', '61'],
  );
  const cap = (kb, code) => kb.caps.find((c) => c.code === code);
  const k61 = createKeyboard('61');
  assert.equal(k61.caps[0].code, 'Esc');
  assert.equal(cap(k61, 'F1'), undefined);
  assert.equal(cap(k61, 'Fn').width, 1.25);
  assert.deepEqual([k61.columns, k61.rows, k61.caps.length], [15, 5, 61]);
  const k87 = createKeyboard('87');
  assert.deepEqual([cap(k87, 'Up').left, cap(k87, 'Up').upper], [16.5, 4.35]);
  assert.deepEqual([cap(k87, 'F5').left, cap(k87, 'F12').left], [6.5, 14]);
  assert.equal(k87.caps.length, 87);
  const k104 = createKeyboard('104');
  assert.equal(k104.caps.length, 104);
  assert.deepEqual([cap(k104, 'Num0').width, cap(k104, 'Num.').left, cap(k104, 'NumEnter').height], [2, 21, 2]);
  assert.equal(createKeyboard('108').caps.length, 108);
  const k98 = createKeyboard('98');
  assert.deepEqual([cap(k98, 'Up').left, cap(k98, 'ShiftRight').width, cap(k98, 'Num0').left], [14.5, 1.75, 16.75]);
  assert.deepEqual([cap(createKeyboard('84'), 'F1').left, cap(createKeyboard('68'), 'PageDown').upper], [1, 3]);
  assert.equal(createKeyboard('nope').id, '108');
  const captions = Object.fromEntries(createKeyboard('108').caps.map((c) => [c.code, c.caption]));
  assert.deepEqual(
    [captions.Num7, captions['Num/'], captions.NumLock, captions.MetaLeft, captions.Backspace, captions.A],
    ['7', '/', 'Num', 'Win', '⌫', 'A'],
  );
  const mac = Object.fromEntries(createKeyboard('87', 'darwin').caps.map((c) => [c.code, c.caption]));
  assert.deepEqual([mac.MetaLeft, mac.AltRight], ['Cmd', 'Option']);
  // No two caps of a layout overlap.
  for (const { id } of catalog) {
    const { caps } = createKeyboard(id);
    for (let i = 0; i < caps.length; i += 1) {
      for (let j = i + 1; j < caps.length; j += 1) {
        const a = caps[i];
        const b = caps[j];
        const overlap =
          a.left < b.left + b.width &&
          b.left < a.left + a.width &&
          a.upper < b.upper + b.height &&
          b.upper < a.upper + a.height;
        assert.ok(!overlap, `${id}: ${a.code} and ${b.code}`);
      }
    }
  }
});

test('preferences: stored values, fallbacks and a storage that throws', () => {
  const store = new Map([
    ['fernwick.insights.source', 'mouse'],
    ['fernwick.insights.template', '999'],
  ]);
  const storage = { getItem: (k) => (store.has(k) ? store.get(k) : null), setItem: (k, v) => store.set(k, v) };
  assert.deepEqual(m.loadPreferences(storage), { source: 'mouse', appearance: 'bars', template: '108' });
  m.savePreference(storage, 'appearance', 'lines');
  assert.equal(store.get('fernwick.insights.appearance'), 'lines');
  const broken = {
    getItem: () => {
      throw new Error('denied');
    },
    setItem: () => {
      throw new Error('denied');
    },
  };
  assert.deepEqual(m.loadPreferences(broken), { source: 'both', appearance: 'bars', template: '108' });
  assert.doesNotThrow(() => m.savePreference(broken, 'source', 'keyboard'));
});

test('query steps and controls', () => {
  const cases = [
    [
      { period: 'week', offset: 0 },
      { previousDisabled: false, nextDisabled: true, customVisible: false },
    ],
    [
      { period: 'month', offset: 100 },
      { previousDisabled: true, nextDisabled: false, customVisible: false },
    ],
    [
      { period: 'all', offset: 0 },
      { previousDisabled: true, nextDisabled: true, customVisible: false },
    ],
    [
      { period: 'custom', offset: 0 },
      { previousDisabled: true, nextDisabled: true, customVisible: true },
    ],
  ];
  for (const [query, expected] of cases) {
    const { pressed, ...rest } = m.controlsState(query);
    assert.equal(pressed, query.period);
    assert.deepEqual(rest, expected, query.period);
  }
  assert.equal(m.stepQuery({ period: 'week', offset: 0 }, -1).offset, 0);
  assert.equal(m.stepQuery({ period: 'week', offset: 100 }, 1).offset, 100);
  assert.equal(m.customRangeError('', '2026-03-01'), '请选择开始日期和结束日期。');
  assert.equal(m.customRangeError('2026-03-02', '2026-03-01'), '开始日期不能晚于结束日期。');
  assert.equal(m.customRangeError('2026-03-01', '2026-03-01'), null);
});

test('chart geometry: axis ceiling, stacked bars, lines, captions', () => {
  const series = Array.from({ length: 10 }, (_, i) => ({
    label: `2026-03-${String(i + 1).padStart(2, '0')}`,
    keyboard: i,
    mouse: i === 9 ? 5 : 0,
  }));
  const report = { series };
  const bars = m.chartModel(report, 'both', 'bars');
  assert.equal(bars.ceiling, 16, 'peak 14 rounds up to a multiple of 4');
  assert.deepEqual(
    bars.grid.map((g) => g.label),
    ['0', '4', '8', '12', '16'],
  );
  assert.deepEqual(
    bars.grid.map((g) => g.y),
    [183, 143, 103, 63, 23],
  );
  assert.equal(bars.bars.filter((b) => b.field === 'keyboard').length, 9, 'a zero bar is not drawn');
  const last = bars.bars.filter((b) => b.x === bars.bars.at(-1).x);
  assert.deepEqual(
    last.map((b) => [b.field, b.height, b.y]),
    [
      ['keyboard', 90, 93],
      ['mouse', 50, 43],
    ],
  );
  assert.equal(bars.bars[0].width, 28);
  assert.deepEqual(
    bars.captions.map((c) => c.text),
    ['03/01', '03/03', '03/05', '03/07', '03/09', '03/10'],
  );
  assert.equal(bars.slots[9].text, '2026-03-10 · 键盘 9 次 · 鼠标 5 次');

  const mouseOnly = m.chartModel(report, 'mouse', 'lines');
  assert.deepEqual(mouseOnly.fields, ['mouse']);
  assert.equal(mouseOnly.ceiling, 8);
  assert.equal(mouseOnly.lines.length, 1);
  assert.equal(mouseOnly.lines[0].points[0].x, 96.5);
  const single = m.chartModel({ series: [{ label: '09:00', keyboard: 3, mouse: 1 }] }, 'both', 'lines');
  assert.deepEqual(
    single.lines.map((l) => l.dot),
    [true, true],
  );
  assert.equal(single.captions[0].text, '09:00');
  assert.equal(m.chartModel({ series: [{ label: 'x', keyboard: 0, mouse: 0 }] }).empty, true);
  assert.equal(m.chartModel({ series: [] }).ceiling, 4);
});

test('calendar shades, ranking shares and the key heat map', () => {
  const report = {
    from: '2026-03-09',
    until: '2026-03-11',
    activity: [
      { date: '2026-03-09', keyboard: 0, mouse: 0 },
      { date: '2026-03-10', keyboard: 25, mouse: 75 },
      { date: '2026-03-11', keyboard: 0, mouse: 36 },
    ],
    ranking: [
      { code: 'A', presses: 40 },
      { code: 'S', presses: 10 },
    ],
    keyCounts: { A: 400, S: 100, Fn: 3 },
  };
  assert.deepEqual(
    m.calendarCells(report, 'both').map((c) => c.shade),
    [0, 1, 0.66],
  );
  assert.deepEqual(
    m.calendarCells(report, 'keyboard').map((c) => c.shade),
    [0, 1, 0],
  );
  assert.equal(m.calendarCells(report)[1].tooltip, '2026-03-10 · 100 次');
  assert.deepEqual(
    m.rankingRows(report).map((r) => [r.index, r.code, r.share]),
    [
      [1, 'A', 100],
      [2, 'S', 25],
    ],
  );

  for (const [presses, max, heat, hot] of [
    [0, 400, 0, false],
    [400, 400, 0.9, true],
    [100, 400, 0.53, false],
    [1, 0, 0.9, true],
  ]) {
    assert.deepEqual(m.keyHeat(presses, max), { heat, hot }, `${presses}/${max}`);
  }
  assert.equal(m.heatColor(0), 'rgb(244, 244, 247)');
  assert.equal(m.heatColor(1), 'rgb(99, 102, 241)');
  const caps = m.keyboardCaps(createKeyboard('61'), report.keyCounts);
  const by = Object.fromEntries(caps.map((c) => [c.code, c]));
  assert.deepEqual([by.A.hot, by.S.hot, by.D.heat], [true, false, 0]);
  assert.equal(by.A.tooltip, 'A · 400 次');
  assert.equal(by.Fn.tooltip, 'Fn · 通常由键盘固件处理，系统无法单独统计');
  assert.equal(m.keyboardHint(report, createKeyboard('61')), '2026-03-09 — 2026-03-11 · 61 键 · 颜色越深按得越多');
  assert.equal(m.keyboardHint(null, createKeyboard('87')), '等待统计数据 · 87 键 · 颜色越深按得越多');
  assert.equal(m.rangeLabel({ from: '2026-03-11', until: '2026-03-11' }), '2026-03-11');
  assert.deepEqual(
    m.metricTiles({ totals: { keyboard: 12345, mouse: 2, dailyAverage: 6, activeDays: 2 } }).map((t) => t.value),
    ['12,345', '2', '6', '2'],
  );
});

// The statistics service the main page uses; the report and the day come
// from the same tracker, as the two lists of the view get them.
const statsService = (platform) =>
  createStatsService({
    invoke: async () => ({}),
    now: () => new Date('2026-03-11T10:00:00'),
    setTimer: () => 0,
    clearTimer: () => {},
    platform,
    buildInsights: (t, query) =>
      buildInsights(
        Object.entries(t.days).map(([k, d]) => summarizeDay(k, d)),
        query,
        t.now,
      ),
  });

// The keys pressed in turn with the modifier flags held: names in the key
// ranking by stored name, and the top shortcut's label.
async function pressed(platform, codes, flags) {
  const service = await statsService(platform);
  for (const keycode of codes) service.tracker.handleEvent('keydown', { keycode, ...flags });
  const report = service.getInputInsights({ period: 'day' });
  return {
    ranked: Object.fromEntries(m.rankingRows(report).map((r) => [r.code, r.name])),
    combo: service.getStats().today.shortcutTop[0]?.combo,
  };
}

test('the key ranking names a modifier as the shortcut list does', async () => {
  for (const [platform, code, flag, stored, shown] of [
    ['win32', 29, 'ctrlKey', 'CtrlLeft', 'Ctrl'],
    ['win32', 3613, 'ctrlKey', 'CtrlRight', 'Ctrl'],
    ['win32', 56, 'altKey', 'AltLeft', 'Alt'],
    ['win32', 3640, 'altKey', 'AltRight', 'Alt'],
    ['win32', 3675, 'metaKey', 'MetaLeft', 'Win'],
    ['win32', 3676, 'metaKey', 'MetaRight', 'Win'],
    ['darwin', 3675, 'metaKey', 'MetaLeft', 'Cmd'],
    ['darwin', 56, 'altKey', 'AltLeft', 'Alt'],
  ]) {
    const { ranked, combo } = await pressed(platform, [code, 31], { [flag]: true });
    assert.equal(ranked[stored], shown, `${platform} ${stored} in the ranking`);
    assert.equal(combo, `${shown}+S`, `${platform} ${stored} in the shortcut list`);
    assert.equal(ranked.S, 'S');
  }
  // Shift makes no shortcut alone; held with Ctrl it reads "Shift" in both lists.
  const { ranked, combo } = await pressed('win32', [29, 54, 31], { ctrlKey: true, shiftKey: true });
  assert.deepEqual(ranked, { CtrlLeft: 'Ctrl', ShiftRight: 'Shift', S: 'S' });
  assert.equal(combo, 'Ctrl+Shift+S');
  const all = { ctrlKey: true, altKey: true, shiftKey: true, metaKey: true };
  assert.equal((await pressed('win32', [31], all)).combo, 'Ctrl+Alt+Shift+Win+S');
  assert.equal((await pressed('darwin', [31], all)).combo, 'Ctrl+Alt+Shift+Cmd+S');
});

test('stored key names, old ones included, read the same in the ranking', () => {
  const day = normalizeDay({ keyboard: 9, keyMap: { Key29: 4, CtrlRight: 3, Key3676: 2, Backspace: 5, Num1: 1 } });
  const report = buildInsights([summarizeDay('2026-03-11', day)], { period: 'day' }, at('2026-03-11T10:00:00'));
  assert.deepEqual(
    m.rankingRows({ ...report, platform: 'win32' }).map((r) => [r.code, r.name]),
    [
      ['Backspace', 'Backspace'],
      ['CtrlLeft', 'Ctrl'],
      ['CtrlRight', 'Ctrl'],
      ['MetaRight', 'Win'],
      ['Num1', 'Num1'],
    ],
  );
});
