// The daily statistics view's model over real tracker state views: a small
// statistics file is loaded into the tracker and its state view is what the
// model turns into labels, tiles, rankings and the timeline.
import test from 'node:test';
import assert from 'node:assert/strict';

import { InputStatsTracker } from '../../../../web/utils/stats.js';
import * as m from '../../../../web/pages/statistics/daily-model.js';

const hours = (pairs) => {
  const list = new Array(24).fill(0);
  for (const [h, n] of pairs) list[h] = n;
  return list;
};

// Wednesday 11 March 2026, 10:15 local time.
const NOW = '2026-03-11T10:15:00';

const FILE = {
  version: 1,
  recording: true,
  days: {
    '2026-03-11': {
      mouse: { left: 1200, right: 300, middle: 0, back: 0, forward: 0, other: 0, wheel: 500 },
      keyboard: 2000,
      shortcuts: 50,
      shortcutMap: { 'Ctrl+S': 30, 'Ctrl+C': 12, 'Ctrl+Shift+=': 4, 'Alt+Tab': 4 },
      keyMap: { A: 900, CtrlLeft: 60 },
      hourly: {
        mouse: hours([
          [9, 700],
          [10, 800],
        ]),
        keyboard: hours([
          [9, 1500],
          [10, 0],
          [23, 500],
        ]),
      },
      minutes: [540, 541, 600],
    },
    '2026-03-09': { mouse: { left: 3 }, keyboard: 10, hourly: { mouse: hours([]), keyboard: hours([]) } },
    '2026-02-20': { keyboard: 7, hourly: { keyboard: hours([[8, 7]]) } },
  },
};

function stateAt(now, file = FILE) {
  const tracker = new InputStatsTracker({ now: () => new Date(now), setTimer: () => 0, clearTimer: () => {} });
  tracker.load(structuredClone(file));
  return { tracker, state: { ...tracker.getState(), background: false } };
}

test('a fresh day: hints that say nothing was recorded yet', () => {
  const { state } = stateAt(NOW, { days: {} });
  const metrics = Object.fromEntries(m.metrics(state.today, true, '今天').map((x) => [x.id, x]));
  assert.equal(metrics.total.label, '今日总按次');
  assert.equal(metrics.total.hint, '今天 · 活跃 0 分钟');
  assert.equal(metrics.keyboard.hint, '还没有键盘记录');
  assert.equal(metrics.shortcuts.hint, '还没有快捷键记录');
  assert.deepEqual(m.shortcutRows(state.today), []);
  const tiles = m.mouseTiles(state.today);
  assert.deepEqual(
    tiles.map((t) => [t.label, t.width, t.share]),
    [
      ['左键', 0, '暂无数据'],
      ['右键', 0, '暂无数据'],
      ['中键', 0, '暂无数据'],
      ['侧键后退', 0, '暂无数据'],
      ['侧键前进', 0, '暂无数据'],
      ['滚轮', 0, '暂无数据'],
    ],
  );
  const timeline = m.timelineModel({ status: 'ready', summary: state.today, label: '今天' });
  assert.equal(timeline.hint, '今天 · 暂无时段记录');
  assert.equal(timeline.message, '还没有操作记录，开始使用后会生成曲线。');
});

test('metrics of a known day, with grouped numbers and the shortcut share', () => {
  const { state } = stateAt(NOW);
  const metrics = m.metrics(state.today, true, '今天');
  assert.deepEqual(
    metrics.map((x) => [x.label, x.value, x.unit, x.hint]),
    [
      ['今日总按次', '3,500', '次', '今天 · 活跃 3 分钟'],
      ['鼠标按键', '1,500', '次', '左 1,200 · 右 300'],
      ['键盘按键', '2,000', '次', '3% 的按键是快捷键'],
      ['快捷键', '50', '次', '最常用 Ctrl+S'],
      ['滚轮', '500', '格', '滚动格数'],
    ],
  );
  assert.equal(m.metrics(state.week[4], false, '3/9 周一')[0].label, '当日总按次');
});

test('mouse tiles count the wheel in the shares; small bars keep 4 %; "other" only when used', () => {
  const { state } = stateAt(NOW);
  const tiles = m.mouseTiles(state.today);
  const by = Object.fromEntries(tiles.map((t) => [t.field, t]));
  assert.equal(by.left.share, '占鼠标 60%');
  assert.equal(by.wheel.share, '占鼠标 25%');
  assert.equal(by.left.width, 100);
  assert.equal(by.right.width, 25);
  assert.equal(by.middle.width, 0);
  assert.equal(by.left.tooltip, '左键 · 1,200 次');
  assert.equal(by.other, undefined);

  const day = { mouse: { left: 1000, right: 0, middle: 0, back: 0, forward: 0, other: 2, wheel: 0 } };
  const withOther = m.mouseTiles(day);
  assert.equal(withOther.at(-1).label, '其他');
  assert.equal(withOther.at(-1).width, 4, 'a tiny count still shows a sliver');
  // Left alone plus the wheel make up everything.
  const leftWheel = m.mouseTiles({ mouse: { left: 1, right: 0, middle: 0, back: 0, forward: 0, other: 0, wheel: 1 } });
  const shares = leftWheel.filter((t) => t.value > 0).map((t) => Number(t.share.match(/(\d+)%/)[1]));
  assert.equal(
    shares.reduce((a, b) => a + b, 0),
    100,
  );
});

test('shortcut ranking: top six with key caps, ties by label', () => {
  const { state } = stateAt(NOW);
  const rows = m.shortcutRows(state.today);
  assert.deepEqual(
    rows.map((r) => [r.rank, r.keys, r.count, Math.round(r.width)]),
    [
      [1, ['Ctrl', 'S'], '30', 100],
      [2, ['Ctrl', 'C'], '12', 40],
      [3, ['Alt', 'Tab'], '4', 13],
      [4, ['Ctrl', 'Shift', '='], '4', 13],
    ],
  );
  for (const [combo, keys] of [
    ['Ctrl++', ['Ctrl', '+']],
    ['Ctrl+Alt+Delete', ['Ctrl', 'Alt', 'Delete']],
    ['Win+Shift+S', ['Win', 'Shift', 'S']],
  ]) {
    assert.deepEqual(m.splitCombo(combo), keys, combo);
  }
});

test('timeline: scale, hour labels, the peak and the hovered hour', () => {
  const { state } = stateAt(NOW);
  const t = m.timelineModel({ status: 'ready', summary: state.today, label: '今天' });
  assert.equal(t.status, 'ready');
  assert.equal(t.max, 1500);
  assert.deepEqual(
    t.grid.map((g) => [g.y, g.label, g.axis]),
    [
      [138, '0', true],
      [76, '750', false],
      [14, '1,500', false],
    ],
  );
  assert.deepEqual(
    t.hours.map((h) => h.text),
    ['00:00', '04:00', '08:00', '12:00', '16:00', '20:00', '23:00'],
  );
  assert.deepEqual([t.hours[0].anchor, t.hours[1].anchor, t.hours[6].anchor], ['start', 'middle', 'end']);
  assert.equal(t.hint, '今天 · 峰值 09:00-10:00（鼠 700 · 键 1,500）');
  assert.equal(t.series.mouse.color, '#6366f1');
  assert.equal(t.series.keyboard.color, '#0ea5e9');
  assert.equal(t.series.keyboard.points[9].y, 14);
  assert.ok(t.series.mouse.line.startsWith('M42 138 L'));
  assert.equal(t.columns.length, 24);
  assert.equal(m.hourX(0), 42);
  assert.equal(m.hourX(23), 666);
  assert.equal(m.hourTooltip(state.today.hourly[23]), '23:00-24:00 · 鼠 0 次 · 键 500 次');
  assert.deepEqual([0, 12, 23].map(m.tooltipLeft), [14, 54.05, 86]);
});

test('timeline without hourly detail, while reading and when the day is missing', () => {
  const { state } = stateAt(NOW);
  const legacy = state.week.find((d) => d.date === '2026-03-09');
  const cases = [
    [{ status: 'ready', summary: legacy }, '3/9 周一 · 旧数据暂未按小时记录', '仅从新增记录起开始按小时统计。'],
    [{ status: 'fetch' }, '3/9 周一 · 正在读取...', '正在读取时段趋势...'],
    [{ status: 'missing' }, '3/9 周一 · 暂无记录', '暂无时段数据'],
  ];
  for (const [input, hint, message] of cases) {
    const t = m.timelineModel({ ...input, label: '3/9 周一' });
    assert.deepEqual([t.hint, t.message], [hint, message], input.status);
  }
});

test('day choice: today by default, a stored older day stays selectable and is fetched', () => {
  const { state } = stateAt(NOW);
  assert.deepEqual(m.availableDates(state).slice(0, 3), ['2026-03-11', '2026-03-09', '2026-02-20']);
  const cache = new Map();
  const cases = [
    ['', '2026-03-11', 'ready'],
    ['2026-03-10', '2026-03-10', 'ready'], // in the week, no record: an empty summary
    ['2026-02-20', '2026-02-20', 'fetch'],
    ['2026-01-01', '2026-03-11', 'ready'], // not available: back to today
  ];
  for (const [selected, date, status] of cases) {
    const resolved = m.resolveSelectedDate(state, selected);
    assert.equal(resolved, date, selected);
    assert.equal(m.summaryFor(state, resolved, cache).status, status, selected);
  }
  cache.set('2026-02-20', null);
  assert.equal(m.summaryFor(state, '2026-02-20', cache).status, 'missing');

  // After midnight the new day is today and the week shifts by one day.
  const later = stateAt('2026-03-18T00:00:05').state;
  assert.equal(m.todayKeyOf(later), '2026-03-18');
  assert.equal(later.week[0].date, '2026-03-12');
  assert.equal(m.resolveSelectedDate(later, '2026-03-11'), '2026-03-11', 'still has data, stays selected');
  assert.equal(m.summaryFor(later, '2026-03-11', new Map()).status, 'fetch');
});

test('labels, week cards, footnote and the recording button', () => {
  for (const [date, label] of [
    ['2026-03-11', '今天'],
    ['2026-03-08', '3/8 周日'],
    ['2025-12-31', '12/31 周三'],
  ]) {
    assert.equal(m.dayLabel(date, '2026-03-11'), label);
  }
  const { state } = stateAt(NOW);
  const week = m.weekCards(state, '2026-03-09');
  assert.equal(week.total, '3,513 次');
  assert.deepEqual(
    week.cards.map((c) => c.title),
    ['周四', '周五', '周六', '周日', '周一', '周二', '今天'],
  );
  const monday = week.cards[4];
  assert.deepEqual(
    [monday.total, monday.detail, monday.selected, monday.today, monday.tooltip],
    ['13', '3/9 · 鼠 3', true, false, '查看 3/9 周一 的数据'],
  );
  assert.equal(m.footnote(state), '数据只保存在本机，最多保留 400 天。 快捷键指 Ctrl / Alt / Win 组合键。');
  assert.equal(m.footnote({ ...state, recording: false }).split(' ')[0], '当前已暂停记录，以上为暂停前的数据。');
  assert.deepEqual(m.recordingButton(state), { on: true, text: '暂停记录', title: '暂停键鼠统计记录', paused: false });
  assert.equal(m.recordingButton({ recording: false }).text, '开启记录');
  assert.equal(m.recordingButton(null).on, true);
});
