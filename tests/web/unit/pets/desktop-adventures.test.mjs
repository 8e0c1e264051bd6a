// Desktop adventures driven by a scripted clock: the route trips and their
// way back into the work area, laps of a long-idle step, pooping during a
// meal, footprint packets, following the cursor, the random run and settling.
import test from 'node:test';
import assert from 'node:assert/strict';

import {
  createDesktopAdventures,
  ADVENTURE_MESSAGES as M,
} from '../../../../web/pages/pets/cat/desktop/desktop-adventures.js';

const WORK = { x: 0, y: 0, width: 1920, height: 1040 };
const DISPLAYS = [{ id: 0, bounds: { x: 0, y: 0, width: 1920, height: 1080 }, workArea: WORK }];

function scriptedClock() {
  let t = 5000;
  let timers = [];
  let next = 1;
  return {
    now: () => t,
    setInterval: (fn, ms) => {
      const id = next++;
      timers.push({ id, at: t + ms, ms, fn });
      return id;
    },
    clearInterval: (id) => {
      timers = timers.filter((x) => x.id !== id);
    },
    get pending() {
      return timers.length;
    },
    advance(ms) {
      const end = t + ms;
      for (;;) {
        const due = timers.filter((x) => x.at <= end).sort((a, b) => a.at - b.at)[0];
        if (!due) break;
        t = due.at;
        due.at += due.ms;
        due.fn();
      }
      t = end;
    },
  };
}

function fakeFeeding() {
  const calls = [];
  return {
    calls,
    remaining: 0,
    heading: 0.5,
    poseOffset: { x: 0.1, y: 0 },
    tick: (...a) => calls.push(['tick', ...a]),
    clear: (...a) => calls.push(['clear', ...a]),
    enqueue: (...a) => {
      calls.push(['enqueue', ...a]);
      return true;
    },
    enqueueBowl: (...a) => {
      calls.push(['enqueueBowl', ...a]);
      return true;
    },
    status() {
      return { remaining: this.remaining, eating: false, kind: null, foodBowlRemaining: 0 };
    },
    setPose(yaw, offset) {
      calls.push(['setPose', yaw, offset]);
    },
    resume: () => {
      calls.push(['resume']);
      return true;
    },
  };
}

function rig({ pet = { x: 800, y: 400, width: 296, height: 260 }, cursor = { x: 10, y: 10 } } = {}) {
  const clock = scriptedClock();
  let bounds = { ...pet };
  const moves = [];
  const poses = [];
  const notices = [];
  const stamps = [];
  let clears = 0;
  const pointer = { ...cursor };
  const feeding = fakeFeeding();
  const screen = {
    getAllDisplays: () => DISPLAYS,
    getCursorScreenPoint: () => ({ ...pointer }),
    getDisplayNearestPoint: () => DISPLAYS[0],
    getDisplayMatching: () => DISPLAYS[0],
  };
  const win = {
    isDestroyed: () => false,
    getBounds: () => bounds,
    setBounds: (r) => {
      bounds = { ...r };
      moves.push({ ...r });
    },
  };
  const adventures = createDesktopAdventures({
    win,
    screen,
    send: (p) => poses.push(p),
    publish: (m) => notices.push(m),
    feeding,
    trail: {
      stamp: (marks) => stamps.push(marks),
      clear: () => {
        clears += 1;
      },
    },
    now: clock.now,
    random: () => 0.25,
    setInterval: clock.setInterval,
    clearInterval: clock.clearInterval,
  });
  return {
    adventures,
    clock,
    moves,
    poses,
    notices,
    stamps,
    feeding,
    pointer,
    get bounds() {
      return bounds;
    },
    get clears() {
      return clears;
    },
    offs: () => poses.filter((p) => p.phase === 'off').length,
  };
}

test('start answers the message of each kind and refuses an unknown id', () => {
  const cases = [
    ['desktopRun', { runMode: 'random' }, M.random],
    ['desktopWander', { runMode: 'random' }, M.random],
    ['desktopFeed', {}, M.feed],
    ['desktopFollow', {}, M.follow],
    ['desktopBird', {}, '小猫正在追逐小鸟，拖动小猫可中断。'],
    ['desktopRoll', {}, '小猫正在桌面打滚，拖动小猫可中断。'],
  ];
  for (const [id, options, message] of cases) {
    const r = rig();
    assert.deepEqual(r.adventures.start(id, options), { message }, id);
    assert.equal(r.adventures.active, true);
  }
  const r = rig();
  assert.throws(() => r.adventures.start('desktopFly', {}), { message: M.unknown });
  assert.equal(r.adventures.active, false);
});

test('a wander started half over the taskbar walks back into the work area and returns home', () => {
  const home = { x: 1500, y: 950, width: 296, height: 260 };
  const r = rig({ pet: home });
  r.adventures.start('desktopWander', { footprints: true });
  r.clock.advance(100);
  assert.ok(Math.abs(r.moves[0].y - home.y) <= 3, `no jump at the start: ${r.moves[0].y}`);
  r.clock.advance(9000 - 100);
  assert.ok(r.bounds.y <= WORK.height - home.height, `inside at the middle: ${r.bounds.y}`);
  assert.ok(
    r.moves.every((m) => m.y <= home.y && m.x >= 0 && m.x <= WORK.width - home.width + 0),
    'never further out',
  );
  assert.ok(r.poses.every((p) => p.phase === 'off' || (p.footprints === true && p.nativeTravel === true)));
  r.clock.advance(9500);
  assert.deepEqual(r.notices, [M.done]);
  assert.deepEqual({ x: r.bounds.x, y: r.bounds.y }, { x: home.x, y: home.y });
  assert.equal(r.offs(), 1);
  assert.equal(r.adventures.active, false);
  assert.equal(r.clock.pending, 0);
});

test('a 30 s long-idle step of the 12 s run repeats its route without "off" and then completes', () => {
  const r = rig();
  r.adventures.start('desktopRun', { continuous: true, durationMs: 30000 });
  r.clock.advance(29000);
  const tokens = [...new Set(r.poses.map((p) => p.queueToken))];
  assert.deepEqual(tokens, ['desktop:1', 'desktop:2', 'desktop:3']);
  assert.equal(r.adventures.complete, false);
  r.clock.advance(1500);
  assert.equal(r.adventures.complete, true);
  assert.equal(r.poses.at(-1).speed, 0);
  assert.equal(r.offs(), 0);
  assert.deepEqual(r.notices, []);
  // Settled: the long-idle planner's next step finds the window where the run left it.
  const where = { ...r.bounds };
  r.clock.advance(1000);
  assert.deepEqual(r.bounds, where);
});

test('pooping during a meal keeps the portions and resumes the meal after burying', () => {
  const r = rig();
  r.adventures.start('desktopFeed', { speed: 1.5 });
  r.feeding.remaining = 2;
  r.adventures.start('desktopPoop', { preserveFood: true, resumeFeeding: true });
  assert.equal(r.adventures.pooping, true);
  assert.ok(!r.feeding.calls.some((c) => c[0] === 'clear'), 'the food stays');
  assert.equal(r.offs(), 0);
  r.clock.advance(16500);
  const setPose = r.feeding.calls.find((c) => c[0] === 'setPose');
  assert.ok(setPose, 'the walker gets its heading back');
  assert.ok(Math.abs(Math.abs(setPose[1] - 0.5) - Math.PI) < 1e-9, 'turned round');
  assert.ok(r.feeding.calls.some((c) => c[0] === 'resume'));
  assert.equal(r.adventures.feeding, true);
  assert.deepEqual(r.notices, [M.buried]);
  assert.deepEqual({ x: r.bounds.x, y: r.bounds.y }, { x: 800, y: 400 }, 'pooping keeps the window in place');
});

test('footprint packets: only the current token, at most 4 marks, marks inside the window with small matrices', () => {
  const r = rig();
  r.adventures.start('desktopRun', { footprints: true });
  const token = r.poses.at(-1).footprintToken;
  const mark = (x, y, xx = 1) => ({ x, y, xx, xy: 0, yx: 0, yy: 1 });
  const cases = [
    [{ token: token - 1, x: 10, y: 20, marks: [mark(5, 5)] }, null],
    [{ token, x: 10, y: 20, marks: [mark(1, 1), mark(2, 2), mark(3, 3), mark(4, 4), mark(5, 5)] }, null],
    [{ token, x: Number.NaN, y: 20, marks: [mark(5, 5)] }, null],
    [{ token, x: 10, y: 20, marks: [mark(5, 5), mark(-1, 5), mark(6, 7, 21)] }, [{ ...mark(15, 25) }]],
  ];
  for (const [packet, stamped] of cases) {
    const before = r.stamps.length;
    r.adventures.stampFootprints(packet);
    assert.deepEqual(r.stamps.slice(before), stamped ? [stamped] : [], JSON.stringify(packet));
  }
  // Switching the trail off clears it and a packet of the old token no longer counts.
  r.adventures.setFootprints(false);
  r.adventures.stampFootprints({ token, x: 0, y: 0, marks: [mark(5, 5)] });
  assert.equal(r.stamps.length, 1);
});

test('following: once the cursor rests, the cat stops beside it, clear of the pointer, and stays', () => {
  const r = rig({ pet: { x: 200, y: 300, width: 296, height: 260 }, cursor: { x: 1200, y: 600 } });
  r.adventures.start('desktopFollow', { speed: 1 });
  r.clock.advance(12000);
  const b = r.bounds;
  const outline = {
    left: b.x + 0.2 * b.width,
    right: b.x + 0.8 * b.width,
    top: b.y + 0.15 * b.height,
    bottom: b.y + 0.85 * b.height,
  };
  const dx = Math.max(outline.left - 1200, 0, 1200 - outline.right);
  const dy = Math.max(outline.top - 600, 0, 600 - outline.bottom);
  assert.ok(Math.hypot(dx, dy) >= 11, `the pointer is clear of the cat (${dx}, ${dy})`);
  assert.ok(Math.hypot(b.x + 148 - 1200, b.y + 156 - 600) < 400, 'it came close');
  const where = { ...b };
  r.clock.advance(3000);
  assert.deepEqual(r.bounds, where);
  assert.equal(r.poses.at(-1).adventure, 'desktopFollow');
  // A moved cursor starts the chase again.
  r.pointer.x = 400;
  r.clock.advance(3000);
  assert.ok(r.bounds.x < where.x - 200);
});

test('the random run stays in the work area and stops where it is', () => {
  const r = rig();
  r.adventures.start('desktopRun', { runMode: 'random', speed: 2 });
  r.clock.advance(20000);
  assert.ok(r.moves.length > 100);
  assert.ok(r.moves.every((m) => m.x >= 0 && m.y >= 0 && m.x <= WORK.width - 296 && m.y <= WORK.height - 260));
  assert.ok(r.poses.every((p) => p.travelX === 0 && p.nativeTravel));
  const where = { ...r.bounds };
  r.adventures.stop({ restore: true });
  assert.deepEqual(r.bounds, where);
  assert.equal(r.poses.at(-1).phase, 'off');
});

test('finish settles the running pose over 650 ms and then counts as complete', () => {
  const r = rig();
  r.adventures.start('desktopBird', {});
  r.clock.advance(3000);
  const moving = r.poses.at(-1).speed;
  assert.ok(moving > 0);
  r.adventures.finish();
  r.clock.advance(320);
  const half = r.poses.at(-1);
  assert.equal(half.nativeTravel, false);
  assert.ok(half.speed < moving && half.speed > 0);
  r.clock.advance(400);
  assert.equal(r.adventures.complete, true);
  assert.equal(r.poses.at(-1).speed, 0);
  assert.equal(r.offs(), 0);
});

test('a meal that ends with the window partly off the work area brings it back inside; a walk home does not', () => {
  const cases = [
    // [window at the end of the meal, how the walk ends, where it is then]
    [{ x: 990, y: 900 }, 'finish', { x: 990, y: 780 }],
    [{ x: 1700, y: 700 }, 'stop', { x: 1624, y: 700 }],
    [{ x: -40, y: -10 }, 'stop', { x: 0, y: 0 }],
    [{ x: 600, y: 300 }, 'finish', { x: 600, y: 300 }],
  ];
  for (const [end, how, inside] of cases) {
    const r = rig();
    r.adventures.start('desktopFeed', {});
    r.moves.length = 0;
    // the walker moved the window to the bowl
    r.adventures.feeding && Object.assign(r.bounds, end);
    if (how === 'finish') r.adventures.finish();
    else r.adventures.stop({ restore: false });
    assert.deepEqual({ x: r.bounds.x, y: r.bounds.y }, inside, JSON.stringify(end));
    assert.equal(r.moves.length, inside.x === end.x && inside.y === end.y ? 0 : 1);
  }
  // Pooping in the middle of a meal leaves the window where the cat eats.
  const r = rig();
  r.adventures.start('desktopFeed', {});
  Object.assign(r.bounds, { x: 990, y: 900 });
  r.adventures.start('desktopPoop', { preserveFood: true, resumeFeeding: true });
  assert.deepEqual({ x: r.bounds.x, y: r.bounds.y }, { x: 990, y: 900 });
});
