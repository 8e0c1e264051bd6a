// Window play driven by a scripted clock over surface fixtures: jumping onto
// the frontmost window, the search timeouts, falling when the window under
// the cat is dragged or closed, walking the taskbar, long-idle steps that stay
// on the window, and the foot anchor the pet page reports.
import test from 'node:test';
import assert from 'node:assert/strict';

import {
  createWindowPlay,
  WINDOW_MESSAGES as M,
  SEARCH_TIMEOUT_MS,
} from '../../../../web/pages/pets/cat/desktop/window-play.js';
import { createSurfaceWatcher } from '../../../../web/pages/pets/cat/desktop/surface-watcher.js';

const SCREEN = { x: 0, y: 0, width: 1920, height: 1080 };
const BOTTOM_BAR = [{ id: 0, bounds: SCREEN, workArea: { x: 0, y: 0, width: 1920, height: 1040 } }];
const LEFT_BAR = [{ id: 0, bounds: SCREEN, workArea: { x: 60, y: 0, width: 1860, height: 1080 } }];
const AUTO_HIDE = [{ id: 0, bounds: SCREEN, workArea: SCREEN }];
const PET = { x: 1500, y: 700, width: 200, height: 180 };
// The cat's paws: 0.5 of the width and 0.76 of the height into the window.
const pawY = (b) => b.y + 0.76 * b.height;
const pawX = (b) => b.x + 0.5 * b.width;

function scriptedClock() {
  let t = 1000;
  let timers = [];
  let next = 1;
  const add = (fn, ms, repeat) => {
    const id = next++;
    timers.push({ id, at: t + ms, ms, fn, repeat });
    return id;
  };
  const remove = (id) => {
    timers = timers.filter((x) => x.id !== id);
  };
  return {
    now: () => t,
    setInterval: (fn, ms) => add(fn, ms, true),
    clearInterval: remove,
    setTimeout: (fn, ms) => add(fn, ms, false),
    clearTimeout: remove,
    get pending() {
      return timers.length;
    },
    advance(ms) {
      const end = t + ms;
      for (;;) {
        const due = timers.filter((x) => x.at <= end).sort((a, b) => a.at - b.at || a.id - b.id)[0];
        if (!due) break;
        t = due.at;
        if (due.repeat) due.at += due.ms;
        else remove(due.id);
        due.fn();
      }
      t = end;
    },
  };
}

function rig({ displays = BOTTOM_BAR, pet = PET, supported = true } = {}) {
  const clock = scriptedClock();
  let bounds = { ...pet };
  const moves = [];
  const poses = [];
  const notices = [];
  const stops = [];
  const watcher = { onList: null, onError: null, starts: 0, stops: 0 };
  const screen = {
    getAllDisplays: () => displays,
    getDisplayMatching: (r) =>
      displays.find((d) => r.x + r.width / 2 >= d.bounds.x && r.x + r.width / 2 <= d.bounds.x + d.bounds.width) ||
      displays[0],
  };
  const win = {
    isDestroyed: () => false,
    getBounds: () => bounds,
    setBounds: (r) => {
      bounds = { ...r };
      moves.push({ ...r });
    },
  };
  const play = createWindowPlay({
    win,
    screen,
    size: { width: pet.width, height: pet.height },
    send: (pose) => poses.push(pose),
    publish: (text) => notices.push(text),
    onStop: (error) => stops.push(error),
    watch: (onList, onError) => {
      watcher.starts += 1;
      watcher.onList = onList;
      watcher.onError = onError;
      return () => {
        watcher.stops += 1;
        watcher.onList = null;
      };
    },
    now: clock.now,
    setInterval: clock.setInterval,
    clearInterval: clock.clearInterval,
    setTimeout: clock.setTimeout,
    clearTimeout: clock.clearTimeout,
    supported,
  });
  return {
    play,
    clock,
    moves,
    poses,
    notices,
    stops,
    watcher,
    get bounds() {
      return bounds;
    },
    list(rows) {
      assert.ok(watcher.onList, 'the watcher runs');
      watcher.onList(rows.map((r) => ({ ...r })));
    },
    phases() {
      return [...new Set(poses.map((p) => p.phase))];
    },
  };
}

test('start refuses unknown actions, a missing taskbar and an unsupported platform; return without play is a no-op', () => {
  const cases = [
    [{}, 'fly', M.unknown],
    [{ supported: false }, 'jump', M.unsupported],
    [{ displays: LEFT_BAR }, 'taskbar', M.noTaskbar],
  ];
  for (const [options, action, message] of cases) {
    const r = rig(options);
    assert.throws(() => r.play.start(action, {}), { message }, action);
    assert.equal(r.play.active, false);
  }
  const r = rig({ supported: false });
  assert.deepEqual(r.play.start('return'), { message: M.home });
  assert.deepEqual(r.moves, []);
});

test('jump: the cat crouches, leaps in an arc and sits with its paws on the front window top', () => {
  const r = rig();
  assert.deepEqual(r.play.start('jump', {}), { message: M.searching });
  assert.equal(r.play.status().phase, 'searching');
  const front = { id: '11', x: 400, y: 300, width: 800, height: 500 };
  r.list([front, { id: '12', x: 0, y: 100, width: 1900, height: 900 }]);
  assert.deepEqual(r.notices, [M.frontJump]);
  r.clock.advance(1200);
  const b = r.bounds;
  assert.equal(Math.abs(pawY(b) - front.y) <= 1, true, `paws at ${pawY(b)}`);
  assert.ok(pawX(b) > front.x && pawX(b) < front.x + front.width);
  // The cat lands near the end it came from (the right one) and faces inwards.
  assert.ok(pawX(b) > front.x + front.width / 2);
  assert.deepEqual(r.phases(), ['crouch', 'jump', 'land', 'sit']);
  assert.equal(r.poses.at(-1).sideStand, true);
  // The arc peaks 58 px above the higher end (the window top).
  const highest = Math.min(...r.moves.map((m) => m.y));
  assert.ok(Math.abs(highest - (Math.round(front.y - 0.76 * 180) - 58)) <= 2, `peak ${highest}`);
  assert.equal(r.play.status().phase, 'playing');
  // The same list again changes nothing.
  const before = r.moves.length;
  r.list([front]);
  r.clock.advance(500);
  assert.equal(r.moves.length, before);
});

test('no target within 10 s: the play stops with the message for the case', () => {
  const maximised = { id: '1', x: 0, y: 0, width: 1920, height: 1040 };
  const atTop = { id: '2', x: 300, y: 0, width: 900, height: 600 };
  const cases = [
    ['jump', {}, [maximised], M.fullScreenTimeout],
    ['jump', {}, [], M.noWindow],
    ['wash', { idle: true }, [atTop], M.idleTimeout],
    ['doze', {}, [atTop], M.timeout],
  ];
  for (const [action, options, rows, message] of cases) {
    const r = rig();
    r.play.start(action, options);
    r.list(rows);
    r.clock.advance(SEARCH_TIMEOUT_MS - 100);
    assert.equal(r.play.active, true, action);
    r.clock.advance(200);
    assert.equal(r.play.active, false, action);
    assert.deepEqual(r.play.status(), { phase: 'error', message });
    assert.deepEqual(r.stops, [message]);
    assert.deepEqual(r.notices, [message]);
    assert.deepEqual(r.poses.at(-1), { phase: 'off' });
    assert.deepEqual(r.moves, [], 'the cat never left');
    assert.equal(r.clock.pending, 0);
  }
});

test('the window under the cat dragged by 3 px or more makes it fall onto the next ledge or the taskbar', () => {
  const front = { id: 'a', x: 400, y: 300, width: 800, height: 400 };
  const cases = [
    ['onto the window below', [{ id: 'b', x: 900, y: 640, width: 900, height: 300 }], 640, M.fellWindow],
    ['onto the taskbar', [], 1040, M.fellTaskbar],
    // A window in front of the lower one covers the paw line at its top: it does not count.
    [
      'past a covered ledge',
      [
        { id: 'c', x: 1000, y: 500, width: 300, height: 400 },
        { id: 'b', x: 900, y: 640, width: 900, height: 300 },
      ],
      500,
      M.fellWindow,
    ],
  ];
  for (const [name, below, floorY, message] of cases) {
    const r = rig();
    r.play.start('jump', {});
    r.list([front, ...below]);
    r.clock.advance(1200);
    const x = pawX(r.bounds);
    // 2 px is no drag; 3 px is.
    r.list([{ ...front, x: front.x + 2 }, ...below]);
    r.clock.advance(100);
    assert.equal(r.notices.length, 1, name);
    r.list([{ ...front, x: front.x - 300, y: front.y - 3 }, ...below]);
    r.clock.advance(2000);
    assert.equal(r.notices.at(-1), message, name);
    assert.ok(Math.abs(pawY(r.bounds) - floorY) <= 1, `${name}: paws at ${pawY(r.bounds)}`);
    assert.ok(Math.abs(pawX(r.bounds) - x) <= 1, `${name}: straight down`);
    assert.ok(r.phases().includes('land'));
  }
});

test('a closed target sends the cat home; a window jumping in front makes it switch', () => {
  const r = rig();
  r.play.start('jump', {});
  const front = { id: 'a', x: 400, y: 300, width: 800, height: 400 };
  r.list([front]);
  r.clock.advance(1200);
  const other = { id: 'n', x: 200, y: 500, width: 700, height: 400 };
  r.list([other, front]);
  assert.equal(r.notices.at(-1), M.newTarget);
  r.clock.advance(1200);
  assert.ok(Math.abs(pawY(r.bounds) - other.y) <= 1);
  r.list([]);
  assert.equal(r.notices.at(-1), M.targetLost);
  r.clock.advance(700);
  assert.deepEqual({ x: r.bounds.x, y: r.bounds.y }, { x: PET.x, y: PET.y });
  assert.equal(r.play.active, false);
  assert.deepEqual(r.poses.at(-1), { phase: 'off' });
  assert.deepEqual(r.stops, [null]);
  assert.equal(r.watcher.starts, r.watcher.stops);
});

test('a jump from one window top to another keeps the cat side-on: its crouch, leap and landing stand side-on', () => {
  const r = rig();
  r.play.start('jump', {});
  const front = { id: 'a', x: 400, y: 300, width: 800, height: 400 };
  r.list([front]);
  r.clock.advance(1200);
  // From the desk the cat faces the viewer until it has landed.
  const arrival = (poses) => poses.filter((p) => ['crouch', 'jump', 'land'].includes(p.phase));
  const first = arrival(r.poses);
  assert.ok(first.length > 10);
  assert.ok(
    first.every((p) => p.sideStand === undefined),
    'the jump from the desk is not side-on',
  );
  assert.equal(r.poses.at(-1).sideStand, true);
  const sent = r.poses.length;
  r.list([{ id: 'n', x: 200, y: 500, width: 700, height: 400 }, front]);
  r.clock.advance(1200);
  const second = arrival(r.poses.slice(sent));
  assert.deepEqual([...new Set(second.map((p) => p.phase))], ['crouch', 'jump', 'land']);
  assert.ok(
    second.every((p) => p.sideStand === true),
    'every packet of the window-to-window jump stands side-on',
  );
  // each phase carries its own progress over its whole length
  const progress = (phase, key) => second.filter((p) => p.phase === phase).map((p) => p[key]);
  for (const [phase, key] of [
    ['crouch', 'crouchProgress'],
    ['jump', 'flightProgress'],
    ['land', 'landingProgress'],
  ]) {
    const values = progress(phase, key);
    assert.ok(
      values.every((v, i) => i === 0 || v >= values[i - 1]),
      `${key} rises`,
    );
    assert.ok(values[0] < 0.2 && values.at(-1) > 0.8, `${key} runs ${values[0]}..${values.at(-1)}`);
  }
  assert.equal(r.poses.at(-1).phase, 'sit');
  assert.equal(r.poses.at(-1).sideStand, true);
});

test('the taskbar arrival gives on landing: its land packets dip the body as they are drawn', async () => {
  const { windowMotion } = await import('../../../../web/pages/pets/cat/behavior/window-motion.js');
  const r = rig({ displays: AUTO_HIDE });
  r.play.start('taskbar', { windowStay: 30 });
  r.clock.advance(1000);
  const lands = r.poses.filter((p) => p.phase === 'land' && p.taskbar);
  assert.ok(lands.length > 3, `land packets: ${lands.length}`);
  const bobs = lands.map((p) => windowMotion(p).bob);
  assert.ok(Math.min(...bobs) < -0.03, `landing bob ${bobs.map((b) => b.toFixed(3)).join(' ')}`);
});

test('wash looks past covered parts of a top edge and lands in the middle of the exposed span', () => {
  const r = rig();
  r.play.start('wash', {});
  const back = { id: 'back', x: 100, y: 400, width: 1400, height: 500 };
  // Maximised upwards (no room on its own top), it covers 100..700 of the
  // edge; the span 700..1500 is left.
  const cover = { id: 'cover', x: 50, y: 0, width: 650, height: 460 };
  // Far above the edge (and too narrow to stand on): does not cover it.
  const high = { id: 'high', x: 1000, y: 20, width: 130, height: 150 };
  r.list([high, cover, back]);
  assert.deepEqual(r.notices, [M.frontJump]);
  assert.equal(r.play.target.partial, true);
  assert.equal(r.play.target.id, 'back');
  r.clock.advance(800);
  assert.ok(Math.abs(pawX(r.bounds) - 1100) <= 1, `paw at ${pawX(r.bounds)}`);
  assert.ok(Math.abs(pawY(r.bounds) - 400) <= 1);
  assert.equal(r.poses.at(-1).phase, 'wash');
});

test('taskbar: an auto-hiding bar means the screen bottom; the cat walks to and fro inside the screen, then goes home', () => {
  const r = rig({ displays: AUTO_HIDE });
  assert.deepEqual(r.play.start('taskbar', { windowStay: 30 }), { message: M.taskbar });
  r.clock.advance(1000);
  // The soles walk a little above the screen's edge, so the paws stay on the monitor.
  assert.ok(Math.abs(pawY(r.bounds) - (1080 - 0.04 * PET.height)) <= 1, `soles at ${pawY(r.bounds)}`);
  const xs = [];
  for (let i = 0; i < 60 * 4; i += 1) {
    r.clock.advance(100);
    xs.push(r.bounds.x);
  }
  assert.ok(Math.min(...xs) >= 0 && Math.max(...xs) <= 1920 - PET.width);
  const steps = xs
    .slice(1)
    .map((x, i) => Math.sign(x - xs[i]))
    .filter(Boolean);
  const turns = steps.slice(1).filter((d, i) => d !== steps[i]).length;
  assert.ok(turns >= 1, 'it turns around at the end');
  assert.ok(r.poses.some((p) => p.phase === 'walk' && p.taskbar && p.speed > 0));
  r.clock.advance(8000);
  assert.equal(r.notices.at(-1), M.taskbarDone);
  r.clock.advance(700);
  assert.deepEqual({ x: r.bounds.x, y: r.bounds.y }, { x: PET.x, y: PET.y });
});

test('a long-idle jump completes on the window and a following wash stays there', () => {
  const r = rig();
  r.play.start('jump', { continuous: true, idle: true, windowStay: 2 });
  const front = { id: 'a', x: 400, y: 300, width: 800, height: 400 };
  r.list([front]);
  assert.deepEqual(r.notices, [M.idleJump]);
  r.clock.advance(1500);
  assert.equal(r.play.complete, false);
  r.clock.advance(2000);
  assert.equal(r.play.complete, true);
  assert.ok(r.poses.every((p) => p.phase !== 'off'));
  assert.ok(r.poses.every((p) => p.queueToken === 'window:1'));
  const where = { ...r.bounds };
  r.play.finish('wash');
  assert.deepEqual(r.play.start('wash', { continuous: true, idle: true, windowStay: 2 }), { message: M.switched });
  assert.deepEqual(r.poses.at(-1), {
    phase: 'wash',
    progress: 0,
    side: 1,
    speed: 0,
    sideStand: true,
    facing: r.poses.at(-1).facing,
    restart: true,
    queueToken: 'window:2',
  });
  r.clock.advance(1000);
  assert.deepEqual(r.bounds, where);
  // Anything else next: the cat jumps home.
  r.clock.advance(1500);
  r.play.finish('desktopRun');
  r.clock.advance(700);
  assert.deepEqual({ x: r.bounds.x, y: r.bounds.y }, { x: PET.x, y: PET.y });
  assert.equal(r.play.complete, true, 'a continuous return counts as complete');
  assert.ok(r.poses.every((p) => p.phase !== 'off'));
});

test('with windowRun the cat walks along the window top inside its insets', () => {
  const r = rig();
  r.play.start('jump', { windowRun: true, windowSpeed: 2 });
  const front = { id: 'a', x: 400, y: 300, width: 800, height: 400 };
  r.list([front]);
  r.clock.advance(1100);
  const paws = [];
  for (let i = 0; i < 200; i += 1) {
    r.clock.advance(50);
    paws.push(pawX(r.bounds));
  }
  const inset = Math.min(0.25, (0.24 * PET.width) / front.width) * front.width;
  assert.ok(Math.min(...paws) >= front.x + inset - 1 && Math.max(...paws) <= front.x + front.width - inset + 1);
  assert.ok(Math.max(...paws) - Math.min(...paws) > 300, 'it covers the edge');
  assert.ok(r.poses.some((p) => p.phase === 'walk' && p.sideStand));
});

test('a watcher error before the cat left stops the play; after, it sends the cat home', () => {
  const r = rig();
  r.play.start('jump', {});
  r.watcher.onError(new Error('无法列出窗口'));
  assert.deepEqual(r.play.status(), { phase: 'error', message: '无法列出窗口' });
  assert.deepEqual(r.notices, ['无法列出窗口']);

  const s = rig();
  s.play.start('jump', {});
  s.list([{ id: 'a', x: 400, y: 300, width: 800, height: 400 }]);
  s.clock.advance(1200);
  s.watcher.onError(new Error('无法列出窗口'));
  s.clock.advance(700);
  assert.deepEqual({ x: s.bounds.x, y: s.bounds.y }, { x: PET.x, y: PET.y });
});

test('the foot anchor moves the landing point; bad values are ignored', () => {
  const cases = [
    [{ u: 0.4, v: 0.9 }, 0.9],
    [{ u: 0.4, v: 0.2 }, 0.76],
    [{ u: Number.NaN, v: 0.9 }, 0.76],
    [{ u: 0.5, v: 1 }, 0.76],
  ];
  for (const [foot, v] of cases) {
    const r = rig();
    r.play.setFoot(foot);
    r.play.start('jump', {});
    r.list([{ id: 'a', x: 400, y: 300, width: 800, height: 400 }]);
    r.clock.advance(1200);
    assert.ok(Math.abs(r.bounds.y + v * PET.height - 300) <= 1, JSON.stringify(foot));
  }
});

test('the surface watcher keeps one call in flight and drops answers after it was stopped', async () => {
  const clock = scriptedClock();
  const calls = [];
  const lists = [];
  const watch = createSurfaceWatcher({
    list: () => new Promise((resolve) => calls.push(resolve)),
    setInterval: clock.setInterval,
    clearInterval: clock.clearInterval,
  });
  const stop = watch((rows) => lists.push(rows));
  assert.equal(calls.length, 1, 'the first call at once');
  clock.advance(500);
  assert.equal(calls.length, 1, 'no second call while one is in flight');
  calls[0]([{ id: '1' }]);
  await Promise.resolve();
  await Promise.resolve();
  assert.deepEqual(lists, [[{ id: '1' }]]);
  clock.advance(120);
  assert.equal(calls.length, 2);
  stop();
  calls[1]([{ id: '2' }]);
  await Promise.resolve();
  await Promise.resolve();
  assert.deepEqual(lists, [[{ id: '1' }]]);
  assert.equal(clock.pending, 0);
});

test("a window top hidden under this program's own window is no ledge; the exposed part of one is", () => {
  // The main window (own) in front of the only application window.
  const main = { id: 'm', x: 280, y: 100, width: 1360, height: 880, own: true };
  const app = { id: 'x', x: 300, y: 460, width: 640, height: 240 };
  const cases = [
    ['jump', {}, M.noWindow],
    ['wash', { idle: true }, M.idleTimeout],
  ];
  for (const [action, options, message] of cases) {
    const r = rig();
    r.play.start(action, options);
    r.list([main, app]);
    assert.deepEqual(r.notices, [], `${action}: no jump onto a hidden top`);
    r.clock.advance(SEARCH_TIMEOUT_MS + 100);
    assert.deepEqual(r.play.status(), { phase: 'error', message }, action);
    assert.deepEqual(r.moves, [], `${action}: the cat never left`);
  }
  // Moved so that it covers only the window's left part: the cat lands on the rest.
  const r = rig();
  r.play.start('jump', {});
  const wide = { id: 'x', x: 300, y: 460, width: 1200, height: 240 };
  r.list([{ ...main, x: 0, width: 900 }, wide]);
  assert.deepEqual(r.notices, [M.frontJump]);
  r.clock.advance(1200);
  assert.ok(Math.abs(pawY(r.bounds) - wide.y) <= 1);
  assert.ok(pawX(r.bounds) > 900 && pawX(r.bounds) < wide.x + wide.width, `paws at ${pawX(r.bounds)}`);
  // An own window is never stood on, neither as the front window nor when falling.
  const s = rig();
  s.play.start('jump', {});
  s.list([{ id: 'p', x: 200, y: 300, width: 900, height: 300, own: true }]);
  assert.deepEqual(s.notices, []);
});

test('a cat that fell to the floor in a play without a stay goes home after a rest; a stay of its own keeps it there', () => {
  const front = { id: 'a', x: 400, y: 300, width: 800, height: 400 };
  for (const [stay, home] of [
    [0, true],
    [60, false],
  ]) {
    const r = rig();
    r.play.start('jump', { windowStay: stay });
    r.list([front]);
    r.clock.advance(1200);
    r.list([{ ...front, x: 1400 }]);
    r.clock.advance(2000);
    assert.equal(r.notices.at(-1), M.fellTaskbar, `stay ${stay}`);
    r.clock.advance(5000);
    if (home) {
      assert.equal(r.notices.at(-1), M.targetLost);
      assert.equal(r.play.active, false, 'the play is over');
      assert.deepEqual({ x: r.bounds.x, y: r.bounds.y }, { x: PET.x, y: PET.y });
    } else {
      assert.equal(r.play.active, true, 'it stays its 60 s');
      assert.ok(Math.abs(pawY(r.bounds) - 1040) <= 1);
    }
  }
});

test('a play stopped where it stands (the user is back, a step timed out) leaves the whole window inside the work area', () => {
  const inside = (b, area) =>
    b.x >= area.x && b.y >= area.y && b.x + b.width <= area.x + area.width && b.y + b.height <= area.y + area.height;
  for (const displays of [AUTO_HIDE, BOTTOM_BAR]) {
    const r = rig({ displays });
    r.play.start('taskbar', { windowStay: 30, continuous: true, idle: true });
    r.clock.advance(3000);
    const area = displays[0].workArea;
    assert.ok(!inside(r.bounds, area), `walking, the window reaches below the work area: ${JSON.stringify(r.bounds)}`);
    const paws = pawX(r.bounds);
    r.play.stop({ restore: false });
    assert.ok(inside(r.bounds, area), JSON.stringify(r.bounds));
    assert.ok(Math.abs(pawX(r.bounds) - paws) <= 1, 'moved up, not sideways');
  }
});
