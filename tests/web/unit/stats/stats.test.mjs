import test from 'node:test';
import assert from 'node:assert/strict';

import {
  InputStatsTracker,
  normalizeDay,
  createStatsService,
  statsEventFromDom,
  dateKey,
  keyName,
} from '../../../../web/utils/stats.js';

function clock(start) {
  let t = new Date(start).getTime();
  return {
    now: () => new Date(t),
    advance: (ms) => {
      t += ms;
    },
    set: (s) => {
      t = new Date(s).getTime();
    },
  };
}

function timers() {
  const queue = [];
  return {
    setTimer: (fn, ms) => {
      const h = { fn, ms };
      queue.push(h);
      return h;
    },
    get delays() {
      return queue.map((h) => h.ms);
    },
    clearTimer: (h) => {
      const i = queue.indexOf(h);
      if (i >= 0) queue.splice(i, 1);
    },
    fire: () => {
      const all = queue.splice(0);
      all.forEach((h) => h.fn());
      return all.length;
    },
    get pending() {
      return queue.length;
    },
  };
}

function tracker(start = '2026-03-10T10:15:00') {
  const c = clock(start);
  const t = timers();
  const tr = new InputStatsTracker({ now: c.now, setTimer: t.setTimer, clearTimer: t.clearTimer });
  tr.load({});
  return { tr, c, t };
}

const key = (code, mods = {}) => ({
  keycode: code,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  ...mods,
});

test('normalizeDay keeps only valid values and merges legacy key names', () => {
  const day = normalizeDay({
    mouse: { left: 3.7, right: -1, middle: 'x', wheel: 4 },
    keyboard: 2.9,
    shortcutMap: { 'Ctrl+S': 2, 'Ctrl+X': 0 },
    keyMap: { Key30: 2, A: 1, Key9999: 1, B: -3 },
    hourly: { mouse: [1, 2], keyboard: new Array(30).fill(1) },
    minutes: [5, 5, 2000, -1, 3.5],
    firstAt: 7,
    lastAt: '2026-01-01T00:00:00.000Z',
  });
  assert.deepEqual({ ...day.mouse }, { left: 3, right: 0, middle: 0, back: 0, forward: 0, other: 0, wheel: 4 });
  assert.equal(day.keyboard, 2);
  assert.deepEqual({ ...day.shortcutMap }, { 'Ctrl+S': 2 });
  assert.deepEqual({ ...day.keyMap }, { A: 3, Key9999: 1 });
  assert.equal(day.hourly.mouse.length, 24);
  assert.deepEqual(day.hourly.mouse.slice(0, 3), [1, 2, 0]);
  assert.equal(day.hourly.keyboard.length, 24);
  assert.deepEqual(day.minutes, [5]);
  assert.equal(day.firstAt, null);
  assert.equal(day.lastAt, '2026-01-01T00:00:00.000Z');
});

test('normalizeDay lets no prototype keys through', () => {
  const day = normalizeDay(
    JSON.parse('{"keyMap": {"__proto__": 5, "constructor": 2}, "shortcutMap": {"__proto__": 1}}'),
  );
  assert.equal(day.keyMap.__proto__, 5);
  assert.equal(Object.getPrototypeOf(day.keyMap), null);
  assert.equal({}.polluted, undefined);
});

test('key presses, modifiers and shortcuts', async (t) => {
  const cases = [
    {
      name: 'Ctrl+S',
      events: [key(29, { ctrlKey: true }), key(31, { ctrlKey: true })],
      keyMap: { CtrlLeft: 1, S: 1 },
      keyboard: 1,
      shortcuts: 1,
      shortcutMap: { 'Ctrl+S': 1 },
    },
    {
      name: 'Shift+A',
      events: [key(42, { shiftKey: true }), key(30, { shiftKey: true })],
      keyMap: { ShiftLeft: 1, A: 1 },
      keyboard: 1,
      shortcuts: 0,
      shortcutMap: {},
    },
    {
      name: 'Ctrl+Shift+Win+K',
      events: [key(37, { ctrlKey: true, shiftKey: true, metaKey: true })],
      keyMap: { K: 1 },
      keyboard: 1,
      shortcuts: 1,
      shortcutMap: { 'Ctrl+Shift+Win+K': 1 },
    },
    {
      name: 'a lone modifier',
      events: [key(56, { altKey: true })],
      keyMap: { AltLeft: 1 },
      keyboard: 0,
      shortcuts: 0,
      shortcutMap: {},
    },
    {
      name: 'a held key counts once',
      events: [key(30), key(30), key(30)],
      keyMap: { A: 1 },
      keyboard: 1,
      shortcuts: 0,
      shortcutMap: {},
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const { tr } = tracker();
      c.events.forEach((e) => tr.handleEvent('keydown', e));
      const day = tr.days['2026-03-10'];
      assert.deepEqual({ ...day.keyMap }, c.keyMap);
      assert.equal(day.keyboard, c.keyboard);
      assert.equal(day.shortcuts, c.shortcuts);
      assert.deepEqual({ ...day.shortcutMap }, c.shortcutMap);
      assert.equal(day.hourly.keyboard[10], c.keyboard);
      assert.deepEqual(day.minutes, [10 * 60 + 15], 'the minute is active even for a modifier');
    });
  }
});

test('release lets a key count again; wheel and buttons', () => {
  const { tr } = tracker();
  tr.handleEvent('keydown', key(30));
  tr.handleEvent('keyup', key(30));
  tr.handleEvent('keydown', key(30));
  tr.handleEvent('mousedown', { button: 1 });
  tr.handleEvent('mousedown', { button: 9 });
  tr.handleEvent('wheel', { rotation: -3 });
  tr.handleEvent('wheel', { rotation: 0 });
  const s = tr.getDay('2026-03-10');
  assert.equal(s.keyboard, 2);
  assert.equal(s.mouse.left, 1);
  assert.equal(s.mouse.other, 1);
  assert.equal(s.wheel, 3);
  assert.equal(s.mouseTotal, 2);
  assert.equal(s.total, 4);
  assert.equal(s.hourly[10].mouse, 2);
  assert.equal(s.weekday, '周二');
  assert.equal(s.monthDay, '3/10');
});

test('saves are debounced to one per 2 s, carrying everything counted', () => {
  const { tr, t } = tracker();
  let flushes = 0;
  tr.flush = () => {
    flushes += 1;
    tr.dirty = false;
  };
  for (let i = 0; i < 20; i += 1) tr.handleEvent('mousedown', { button: 1 });
  assert.deepEqual(t.delays, [2000]);
  t.fire();
  assert.equal(flushes, 1);
  tr.handleEvent('mousedown', { button: 1 });
  assert.equal(t.pending, 1);
});

test('a day keeps its 300 most used shortcuts on save', () => {
  const { tr } = tracker();
  const day = tr.dayFor(new Date('2026-03-10T10:15:00'));
  for (let i = 0; i < 301; i += 1) day.shortcutMap[`Ctrl+L${String(i).padStart(3, '0')}`] = i === 0 ? 1 : 5;
  const file = tr.serialize();
  const labels = Object.keys(file.days['2026-03-10'].shortcutMap);
  assert.equal(labels.length, 300);
  assert.ok(!labels.includes('Ctrl+L000'));
  assert.deepEqual(labels, [...labels].sort(), 'labels are written in ascending key order');
});

test('midnight rollover and pruning follow the local calendar', async (t) => {
  const saved = process.env.TZ;
  t.after(() => {
    process.env.TZ = saved;
  });
  for (const zone of ['Asia/Shanghai', 'America/New_York']) {
    await t.test(zone, () => {
      process.env.TZ = zone;
      // The night the clocks go forward in New York (2026-03-08).
      const { tr, c } = tracker('2026-03-07T23:59:30');
      tr.handleEvent('mousedown', { button: 1 });
      c.advance(60_000);
      tr.handleEvent('mousedown', { button: 2 });
      assert.deepEqual(Object.keys(tr.days).sort(), ['2026-03-07', '2026-03-08']);
      const state = tr.getState();
      assert.equal(state.today.date, '2026-03-08');
      assert.equal(state.week.length, 7);
      assert.equal(state.week[6].date, '2026-03-08');
      assert.equal(state.week[0].date, '2026-03-02');
      assert.deepEqual(
        state.availableDays.map((d) => d.date),
        ['2026-03-08', '2026-03-07'],
      );
      // 399 days back is kept, 400 is pruned.
      tr.days['2025-02-02'] = normalizeDay({ keyboard: 1 });
      tr.days['2025-02-01'] = normalizeDay({ keyboard: 1 });
      tr.pruneDays();
      assert.ok(tr.days['2025-02-02']);
      assert.ok(!tr.days['2025-02-01']);
      assert.equal(dateKey(c.now()), '2026-03-08');
    });
  }
});

function fakeInvoke(initial) {
  const writes = [];
  let stored = initial;
  const invoke = async (command, args) => {
    assert.equal(command, 'settings');
    assert.equal(args.section, 'stats');
    if (args.patch === undefined) {
      if (stored instanceof Error) throw stored;
      return stored;
    }
    writes.push(args.patch);
    stored = args.patch;
    return args.patch;
  };
  return { invoke, writes };
}

test('loading: recording defaults on, background only when true on Windows', async () => {
  const cases = [
    // file, isWindows, recording, background
    [{}, true, true, false],
    [{ recording: false, background: true }, true, false, true],
    [{ background: 'yes' }, true, true, false],
    [{ background: true }, false, true, false],
  ];
  for (const [file, isWindows, recording, background] of cases) {
    const { invoke } = fakeInvoke(file);
    const svc = await createStatsService({ invoke, isWindows, ...timers() });
    assert.equal(svc.tracker.recording, recording, JSON.stringify(file));
    assert.equal(svc.background, background, JSON.stringify(file));
  }
});

test('a damaged file is kept: nothing is counted or written', async () => {
  const { invoke, writes } = fakeInvoke(new Error('配置文件损坏：/data/config/vossel-stats.json'));
  const t = timers();
  const svc = await createStatsService({ invoke, ...t });
  svc.tracker.handleEvent('mousedown', { button: 1 });
  t.fire();
  await svc.resetStats('all');
  assert.equal(writes.length, 0);
  const view = svc.getStats();
  assert.equal(view.available, false);
  assert.match(view.error, /配置文件损坏/);
});

test('reset "all" writes at once; setStatsRecording switches native counting first', async () => {
  const { invoke, writes } = fakeInvoke({ version: 1, days: { '2026-03-10': { keyboard: 4 } } });
  const calls = [];
  let refuse = false;
  const c = clock('2026-03-10T10:00:00');
  const svc = await createStatsService({
    invoke,
    now: c.now,
    ...timers(),
    isWindows: true,
    inputOptions: async (on, desktop) => {
      calls.push([on, desktop]);
      if (refuse) throw new Error('无法启用桌面操作计数');
    },
  });
  const after = await svc.resetStats('all');
  assert.equal(writes.length, 1);
  assert.deepEqual(writes[0].days, {});
  assert.equal(writes[0].background, false);
  assert.equal(after.totals.keyboard, 0);

  await svc.setStatsRecording(true, true);
  assert.deepEqual(calls, [[true, true]]);
  assert.equal(svc.background, true);
  assert.equal(writes.at(-1).background, true);

  refuse = true;
  await assert.rejects(svc.setStatsRecording(false, false), /无法启用桌面操作计数/);
  assert.equal(svc.background, true);
  assert.equal(svc.tracker.recording, true);
});

test('background counts reach the tracker only with background counting on', async () => {
  const { invoke } = fakeInvoke({ background: true });
  const svc = await createStatsService({ invoke, ...timers(), now: clock('2026-03-10T09:00:00').now, isWindows: true });
  svc.backgroundCount({ keyboard: 1 });
  svc.backgroundCount({ left: 1, right: 1, wheel: 2 });
  const day = svc.getStatsDay('2026-03-10');
  assert.equal(day.keyboard, 1);
  assert.deepEqual(day.keyMap, {}, 'background input carries no key names');
  assert.equal(day.mouse.left, 1);
  assert.equal(day.mouse.right, 1);
  assert.equal(day.wheel, 2);
  await svc.setStatsRecording(true, false);
  svc.backgroundCount({ keyboard: 1 });
  assert.equal(svc.getStatsDay('2026-03-10').keyboard, 1);
});

test('in-app capture: scan codes from the desk table, private fields skipped', () => {
  const inPassword = { closest: (sel) => (sel.includes('input[type=password]') ? {} : null) };
  assert.deepEqual(statsEventFromDom('keydown', { code: 'KeyS', ctrlKey: true, target: null }), {
    keycode: 31,
    ctrlKey: true,
    altKey: false,
    shiftKey: false,
    metaKey: false,
  });
  assert.equal(statsEventFromDom('keydown', { code: 'KeyS', target: inPassword }), null);
  assert.equal(statsEventFromDom('keydown', { code: 'KeyS', repeat: true }), null);
  assert.equal(statsEventFromDom('keydown', { code: 'ArrowUp' }), null, 'keys outside the desk table are not counted');
  assert.equal(statsEventFromDom('keydown', { code: 'AltRight' }).keycode, 3640);
  assert.deepEqual(
    [0, 1, 2, 3, 4].map((b) => statsEventFromDom('mousedown', { button: b }).button),
    [1, 3, 2, 4, 5],
  );
  assert.equal(statsEventFromDom('wheel', { deltaY: -240 }).rotation, -1);
  assert.equal(statsEventFromDom('wheel', { deltaY: 0, deltaX: 50 }).rotation, 0);
  assert.equal(keyName(57), 'Space');
  assert.equal(keyName(0xee52), 'Num0');
  assert.equal(keyName(12345), 'Key12345');
});
