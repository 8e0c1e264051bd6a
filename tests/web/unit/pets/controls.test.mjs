// The pet controller of the main window with a recording host and a manual
// clock: the change queue, the warm cat and its 60 s release, restore, the
// failure reaction and what a new pet window is sent again.
import test from 'node:test';
import assert from 'node:assert/strict';

import { createControls, normalizePet, hatPatch, WARM_RELEASE_MS } from '../../../../web/bridge/controls.js';

// A clock whose timers run only when the test advances it.
function manualClock() {
  let t = 0;
  let timers = [];
  let nextId = 1;
  const add = (fn, ms, every) => {
    const id = nextId++;
    timers.push({ id, at: t + ms, fn, every });
    return id;
  };
  return {
    now: () => t,
    setTimeout: (fn, ms) => add(fn, ms, 0),
    setInterval: (fn, ms) => add(fn, ms, ms),
    clearTimeout: (id) => {
      timers = timers.filter((x) => x.id !== id);
    },
    clearInterval: (id) => {
      timers = timers.filter((x) => x.id !== id);
    },
    async advance(ms) {
      const end = t + ms;
      for (;;) {
        const due = timers.filter((x) => x.at <= end).sort((a, b) => a.at - b.at)[0];
        if (!due) break;
        t = due.at;
        if (due.every) due.at += due.every;
        else timers = timers.filter((x) => x !== due);
        due.fn();
        await settle();
      }
      t = end;
      await settle();
    },
  };
}

const settle = async () => {
  for (let i = 0; i < 20; i += 1) await Promise.resolve();
};

function host({ stored = {}, snapshot = {}, failDisplay = () => null } = {}) {
  const calls = [];
  const saves = [];
  const listeners = new Map();
  let displays = 0;
  const helpers = {
    get: async (section) => (section === 'pet' ? structuredClone(stored) : {}),
    save: async (section, patch) => {
      saves.push({ section, patch });
      return patch;
    },
    listen: (name, fn) => {
      listeners.set(name, fn);
      return () => listeners.delete(name);
    },
    invoke: async (name, args) => {
      calls.push({ name, args });
      if (name === 'display') {
        displays += 1;
        const error = failDisplay(args, displays);
        if (error) throw new Error(error);
      }
      if (name === 'snapshot') return snapshot;
      if (name === 'table') return { pet: { x: 10, y: 20, width: 420, height: 360 }, displays: [], scale: 1 };
      return null;
    },
    files: async () => null,
  };
  const shown = () =>
    calls.filter((c) => c.name === 'display').map((c) => ({ enabled: c.args.enabled, warm: c.args.warm }));
  const sent = (action) =>
    calls.filter((c) => c.name === 'pet_control' && c.args.action === action).map((c) => c.args.data);
  const emit = (name, payload) => listeners.get(name)?.(payload);
  return { helpers, calls, saves, shown, sent, emit };
}

async function controller(options = {}) {
  const h = host(options);
  const clock = manualClock();
  const target = new EventTarget();
  target.CustomEvent = CustomEvent;
  const c = await createControls(
    h.helpers,
    {},
    {
      ...clock,
      target,
      isWindows: false,
      platform: { os: 'linux', supports: () => false },
      log: () => {},
      ...(options.env || {}),
    },
  );
  return { c, h, clock, target };
}

test('normalizePet puts the defaults under the stored members and normalises the structured ones', () => {
  const pet = normalizePet({ overallScale: 2, petType: 'dog', behavior: 'bad', extra: 7 });
  assert.equal(pet.overallScale, 2);
  assert.equal(pet.tailScale, 0.8);
  assert.deepEqual([pet.petType, pet.breed], ['dog', 'beagle']);
  assert.equal(pet.extra, 7);
  assert.equal(typeof pet.behavior.stateControls, 'object');
  assert.deepEqual(pet.longIdlePlayback, { phase: 'stopped' });
  assert.deepEqual([normalizePet({ petType: 'fox' }).petType, normalizePet(null).breed], ['cat', 'cat']);
  // A damaged stored appearance falls back to the default coat instead of failing.
  assert.equal(normalizePet({ appearance: { version: 9 } }).appearance.version, 1);
});

test('hat switch', () => {
  const cases = [
    [true, { hatStyle: 'none' }, { showSantaHat: true, hatStyle: 'tree' }],
    ['crown', { hatStyle: 'tree' }, { showSantaHat: true, hatStyle: 'crown' }],
    ['headphones', { hatStyle: 'crown' }, { showSantaHat: false, hatStyle: 'crown' }],
    ['none', { hatStyle: 'crown' }, { showSantaHat: false, hatStyle: 'none' }],
    [false, { hatStyle: 'beret' }, { showSantaHat: false, hatStyle: 'beret' }],
  ];
  for (const [value, current, expected] of cases) assert.deepEqual(hatPatch(value, current), expected, String(value));
});

test('changes run one after another in call order; a failed one rejects and leaves the configuration', async () => {
  const { c, h } = await controller({ failDisplay: (args, n) => (n === 2 ? '窗口创建失败' : null) });
  const first = c.setBuddyV2Size(1.5);
  const second = c.setBuddyV2Mat('grass');
  const third = c.setBuddyV2KeyboardOffset(0.25);
  assert.equal((await first).overallScale, 1.5);
  await assert.rejects(second, /窗口创建失败/);
  const last = await third;
  assert.equal(last.catMat, 'cloud');
  assert.equal(last.keyboardOffset, 0.25);
  assert.deepEqual(
    h.calls.filter((x) => x.name === 'display').map((x) => x.args.options.keyboardOffset),
    [0, 0, 0.25],
  );
  // Only the changed members are saved; undefined arguments are skipped.
  assert.deepEqual(
    h.saves.map((s) => s.patch),
    [{ overallScale: 1.5 }, { keyboardOffset: 0.25 }],
  );
});

test('the warm cat is kept 60 s after the last change, then closed; closing the page closes it at once', async () => {
  const { c, h, clock } = await controller({ stored: { enabled: true } });
  await c.prepareBuddyV2(true); // enabled: nothing to keep warm
  assert.deepEqual(h.shown(), []);
  await c.showBuddyV2(false);
  assert.deepEqual(h.shown(), [{ enabled: false, warm: true }]);
  await clock.advance(40000);
  await c.setBuddyV2Mat('grass'); // a later change restarts the minute
  await clock.advance(WARM_RELEASE_MS - 1);
  assert.equal(h.shown().length, 2);
  await clock.advance(1);
  assert.deepEqual(h.shown().at(-1), { enabled: false, warm: false });

  await c.prepareBuddyV2(true);
  assert.deepEqual(h.shown().at(-1), { enabled: false, warm: true });
  await c.prepareBuddyV2(false);
  assert.deepEqual(h.shown().at(-1), { enabled: false, warm: false });
  const count = h.shown().length;
  await clock.advance(WARM_RELEASE_MS * 2);
  assert.equal(h.shown().length, count);
});

test('a newer warm call wins over a queued older one; a dog is never kept warm', async () => {
  const { c, h } = await controller();
  const a = c.prepareBuddyV2(true);
  const b = c.prepareBuddyV2(false);
  await Promise.all([a, b]);
  assert.deepEqual(h.shown(), [{ enabled: false, warm: false }]);

  const dog = await controller({ stored: { petType: 'dog' } });
  await dog.c.prepareBuddyV2(true);
  assert.deepEqual(dog.h.shown(), []);
});

test('restore starts from autoStart at login and from enabled otherwise, without saving', async () => {
  const cases = [
    [{ fromAutostart: true }, { autoStart: false, enabled: true }, []],
    [{ fromAutostart: true }, { autoStart: true, enabled: false }, [true]],
    [{ fromAutostart: false }, { autoStart: true, enabled: false }, []],
    [{}, { enabled: true }, [true]],
  ];
  for (const [snapshot, stored, expected] of cases) {
    const { c, h } = await controller({ snapshot, stored });
    const pet = await c.restore();
    assert.deepEqual(
      h.shown().map((s) => s.enabled),
      expected,
      JSON.stringify([snapshot, stored]),
    );
    assert.equal(pet.enabled, expected.length > 0);
    assert.deepEqual(
      h.saves.filter((s) => s.patch.enabled !== undefined),
      [],
    );
  }
});

test('a failing pet window switches the pet off in memory only; a widget failure leaves it', async () => {
  const { c, h, target } = await controller({ stored: { enabled: true } });
  const repaints = [];
  target.addEventListener('buddy', (e) => repaints.push(e.detail.enabled));
  h.emit('overlay-error', { source: 'widget', message: 'x' });
  await c.queue;
  await settle();
  assert.equal(c.getBuddyV2().enabled, true);
  h.emit('overlay-error', '桌宠外观加载失败：boom');
  await c.queue;
  await settle();
  assert.equal(c.getBuddyV2().enabled, false);
  assert.deepEqual(repaints, [false]);
  // The switch in the file stays; only the paused life is written.
  assert.deepEqual(
    h.saves.filter((s) => s.section !== 'pet' || Object.keys(s.patch).some((k) => k !== 'life')),
    [],
  );
});

test('a new pet window gets the current task overlay and life state again with its first report', async () => {
  let overlay = { alert: { text: '喝水' } };
  const focus = { tick() {}, overlaySnapshot: () => overlay, snapshot: () => ({}), command() {} };
  let mood = null;
  const { c, h, clock } = await controller({
    stored: { enabled: false },
    env: {
      createFocusTimer: () => focus,
      createLife: (o) => {
        mood = o.onMoodState;
        return { sync() {}, pause() {} };
      },
    },
  });
  await c.showBuddyV2(true);
  mood({ strike: false, drowsy: false });
  await clock.advance(1000);
  assert.equal(h.sent('task-overlay').length, 1);
  await clock.advance(3000); // unchanged: not sent again
  assert.equal(h.sent('task-overlay').length, 1);
  assert.equal(h.sent('life-state').length, 1);
  h.emit('activity', { strike: false });
  await settle();
  assert.deepEqual(h.sent('task-overlay'), [overlay, overlay]);
  assert.equal(h.sent('life-state').length, 2);
  h.emit('activity', { strike: false });
  await settle();
  assert.equal(h.sent('task-overlay').length, 2);
  overlay = null;
  await clock.advance(1000);
  assert.deepEqual(h.sent('task-overlay').at(-1), null);
});

test('state catalogue and window-action requests', async () => {
  const { c, h } = await controller({ stored: { enabled: true } });
  await assert.rejects(c.runBuddyV2State('nope'), /未知小猫状态/);
  assert.deepEqual(await c.runBuddyV2State('idle'), { message: '已恢复待机。' });
  assert.deepEqual(h.sent('action'), ['idle']);
  h.emit('pet-idle', { token: 't1', id: 'fly', seconds: 3 });
  await settle();
  assert.deepEqual(h.sent('idle-done').at(-1), { token: 't1', error: '无效的窗口动作' });

  const dog = await controller({ stored: { enabled: true, petType: 'dog' } });
  await assert.rejects(dog.c.runBuddyV2State('idle'), /请先开启桌面小猫。/);
});

test('a window-action request while the cat strikes is refused', async () => {
  let mood = null;
  const { h } = await controller({
    stored: { enabled: true },
    env: {
      createLife: (o) => {
        mood = o.onMoodState;
        return {};
      },
      createWindowPlay: () => ({ active: false, start() {}, stop() {} }),
    },
  });
  mood({ strike: true });
  h.emit('pet-idle', { token: 7, id: 'window:jump', seconds: 5 });
  await settle();
  assert.deepEqual(h.sent('idle-done'), [{ token: 7, error: '正在执行其他动作' }]);
});

test('keys typed into the main window reach the pet as scan-code packets; blur clears', async () => {
  const { h, target } = await controller({ stored: { enabled: true } });
  const key = (type, code) => {
    const e = new Event(type);
    Object.assign(e, { code, repeat: false });
    target.dispatchEvent(e);
  };
  key('keydown', 'KeyA');
  key('keyup', 'KeyA');
  target.dispatchEvent(new Event('blur'));
  await settle();
  assert.deepEqual(h.sent('input'), [
    { type: 'key', scan: 30, down: true },
    { type: 'key', scan: 30, down: false },
    { type: 'clear' },
  ]);
  // A key counted in another application reaches the pet from the native
  // side; the page sends nothing back for it.
  h.emit('background-count', { keyboard: 1 });
  await settle();
  assert.deepEqual(h.sent('input').at(-1), { type: 'clear' });
  assert.equal(h.sent('input').length, 3);
});

test('the feeding shortcut walks the window to the kibble; grabbing the cat stops the walk and clears the pile', async () => {
  const { c, h, clock } = await controller({ stored: { enabled: true, life: { config: { enabled: true } } } });
  await c.restore();
  h.emit('desktop-click', { ctrlKey: true });
  await settle();
  await clock.advance(16 * 20);
  const tables = () => h.calls.filter((x) => x.name === 'table').map((x) => x.args);
  const moves = () => tables().filter((x) => x.action === 'move').length;
  assert.ok(moves() > 5, 'the window walks');
  assert.ok(
    tables().some((x) => x.action === 'props' && x.data.food.length === 1),
    'the kibble pile is drawn',
  );
  assert.ok(h.sent('window-pose').some((p) => p.adventure === 'desktopFeed'));
  h.emit('pet-grab');
  await settle();
  const stopped = moves();
  await clock.advance(16 * 20);
  assert.equal(moves(), stopped);
  assert.deepEqual(h.sent('window-pose').at(-1), { phase: 'off' });
  assert.deepEqual(
    tables()
      .filter((x) => x.action === 'props')
      .at(-1).data.food,
    [],
  );
});
