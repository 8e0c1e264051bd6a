// The long-idle player driven by a scripted clock against a scripted motion:
// the delay and its countdown, the order of the steps across profiles, the
// hand-over between steps, failures and their retries, the schedule signature,
// and the user coming back.
import test from 'node:test';
import assert from 'node:assert/strict';

import { createLongIdle, nextStep, scheduleSignature } from '../../../../web/pages/pets/cat/desktop/long-idle.js';
import { resolveLongIdle } from '../../../../web/pages/pets/cat/behavior/long-idle.js';

const flush = () => new Promise((resolve) => setImmediate(resolve));

// A clock whose interval timers run only when the test advances it; promises
// settle between timer runs.
function scriptedClock(start = Date.UTC(2026, 5, 1, 9, 0, 0)) {
  let t = start;
  let timers = [];
  let nextId = 1;
  return {
    now: () => t,
    setInterval: (fn, ms) => {
      const id = nextId++;
      timers.push({ id, at: t + ms, ms, fn });
      return id;
    },
    clearInterval: (id) => {
      timers = timers.filter((x) => x.id !== id);
    },
    get timers() {
      return timers.length;
    },
    get paces() {
      return timers.map((x) => x.ms);
    },
    async advance(ms) {
      const end = t + ms;
      for (;;) {
        const due = timers.filter((x) => x.at <= end).sort((a, b) => a.at - b.at)[0];
        if (!due) break;
        t = due.at;
        due.at += due.ms;
        due.fn();
        await flush();
      }
      t = end;
    },
  };
}

const plan = (longIdle, stateControls = {}) => ({
  longIdle: { enabled: true, afterValue: 1, afterUnit: 'seconds', ...longIdle },
  stateControls,
});

// The driver's side: a motion that plays until it is told its step is over.
function rig(behavior, { prepare = true, random = () => 0 } = {}) {
  const clock = scriptedClock();
  const calls = [];
  const statuses = [];
  const published = [];
  const world = {
    behavior,
    playing: false,
    complete: false,
    status: null,
    blocked: false,
    reason: null,
    startError: null,
    prepareError: null,
    completeOnFinish: false,
  };
  const idle = createLongIdle({
    getConfig: () => resolveLongIdle(world.behavior),
    isBlocked: () => world.blocked,
    blockReason: () => world.reason,
    isPlaying: () => world.playing,
    isComplete: () => world.complete,
    prepareStart: prepare
      ? async () => {
          calls.push(['prepare']);
          if (world.prepareError) throw new Error(world.prepareError);
          return { pet: { x: 1, y: 2, width: 3, height: 4 } };
        }
      : undefined,
    start: (id, config, seconds, layout) => {
      calls.push(['start', id, seconds, layout ? 'layout' : null]);
      if (world.startError) throw new Error(world.startError);
      world.playing = true;
      world.complete = false;
      world.status = null;
    },
    stop: (options) => {
      calls.push(['stop', options]);
      world.playing = false;
    },
    finish: (next) => {
      calls.push(['finish', next]);
      if (world.completeOnFinish) world.playing = false;
    },
    getActionStatus: () => world.status,
    publish: (text) => published.push(text),
    onProgress: (status) => statuses.push(status),
    now: clock.now,
    setInterval: clock.setInterval,
    clearInterval: clock.clearInterval,
    random,
  });
  const named = (name) => calls.filter((c) => c[0] === name);
  const starts = () => named('start').map((c) => c[1]);
  return { clock, calls, statuses, published, world, idle, named, starts };
}

test('the first step starts once the delay has passed since the last input; the countdown runs in whole seconds', async () => {
  const r = rig(
    plan({ afterValue: 5, afterUnit: 'minutes', profiles: [{ id: 'a', name: 'A', actions: ['desktopRun'] }] }),
  );
  await r.clock.advance(100);
  assert.equal(r.idle.playback().phase, 'waiting');
  assert.equal(r.idle.playback().remainingMs, 300000, '299.9 s left shows as 300 s');
  await r.clock.advance(60000);
  r.idle.input(); // "desktop-active" one minute in: the delay starts again
  await r.clock.advance(1500);
  const waiting = r.idle.playback();
  assert.equal(waiting.remainingMs, 299000);
  assert.equal(waiting.nextAction, 'desktopRun');
  assert.equal(waiting.nextProfileName, 'A');
  assert.equal(waiting.nextDuration, 12);
  await r.clock.advance(300000 - 1600);
  assert.deepEqual(r.starts(), [], 'nothing before five minutes');
  await r.clock.advance(200);
  assert.deepEqual(r.named('prepare').length, 1, 'a fresh start asks for the layout first');
  assert.deepEqual(r.named('start'), [['start', 'desktopRun', 12, 'layout']]);
  const playing = r.statuses.at(-1);
  assert.equal(playing.phase, 'playing');
  assert.equal(playing.action, 'desktopRun');
  assert.deepEqual([playing.profileId, playing.profileName, playing.step, playing.total], ['a', 'A', 1, 1]);
  assert.ok(playing.remainingMs > 11800 && playing.remainingMs <= 12000, `${playing.remainingMs}`);
});

test('steps follow each other through the profiles; a finished motion hands over in the same tick', async () => {
  const r = rig(
    plan({
      profiles: [
        { id: 'a', name: 'A', actions: ['jump', 'wash~2'], durations: { jump: 4, 'wash~2': 3 } },
        { id: 'empty', name: 'E', actions: [] },
        { id: 'b', name: 'B', actions: ['desktopRoll'], durations: { desktopRoll: 2 } },
      ],
    }),
    { prepare: false },
  );
  await r.clock.advance(1000);
  assert.deepEqual(r.named('start'), [['start', 'jump', 4, null]], 'without a prepare hook the step starts directly');
  // The jump's stay is over: the window play says complete and keeps its place for the wash.
  await r.clock.advance(4000);
  r.world.complete = true;
  await r.clock.advance(100);
  assert.deepEqual(r.named('finish'), [['finish', 'wash']], 'asked to finish toward the next action id');
  assert.deepEqual(r.starts(), ['jump', 'wash']);
  assert.equal(r.idle.active.key, 'wash~2');
  assert.equal(r.idle.active.step, 2);
  // The wash's deadline passes while it still plays: it is told to finish, then hands over once it stopped.
  await r.clock.advance(3000 + 60000);
  assert.deepEqual(r.named('finish').at(-1), ['finish', 'desktopRoll']);
  assert.equal(r.statuses.at(-1).phase, 'transitioning');
  assert.equal(r.statuses.at(-1).nextAction, 'desktopRoll');
  r.world.playing = false;
  await r.clock.advance(100);
  assert.deepEqual(r.starts(), ['jump', 'wash', 'desktopRoll']);
  // A motion that ended by itself needs no finish; the plan wraps to the first profile.
  r.world.playing = false;
  await r.clock.advance(100);
  assert.deepEqual(r.starts(), ['jump', 'wash', 'desktopRoll', 'jump']);
  assert.equal(r.named('finish').length, 2);
  assert.equal(r.named('stop').length, 0, 'no step was cancelled');
});

test('the next profile: in order, or a random other one; "random" with one profile plays it in sequence', () => {
  const config = (mode, ...ids) => ({
    playbackMode: mode,
    profiles: ids.map((id) => ({ id, name: id, actions: [`${id}1`, `${id}2`] })),
  });
  const cases = [
    { config: config('sequence', 'a', 'b', 'c'), position: null, want: ['a', 0] },
    { config: config('sequence', 'a', 'b', 'c'), position: { profileId: 'a', index: 0 }, want: ['a', 1] },
    { config: config('sequence', 'a', 'b', 'c'), position: { profileId: 'c', index: 1 }, want: ['a', 0] },
    { config: config('auto', 'a', 'b'), position: { profileId: 'a', index: 1 }, want: ['b', 0] },
    { config: config('sequence', 'a', 'b'), position: { profileId: 'gone', index: 4 }, want: ['a', 0] },
    { config: config('random', 'a'), position: { profileId: 'a', index: 1 }, random: 0.99, want: ['a', 0] },
    { config: config('random', 'a', 'b', 'c'), position: { profileId: 'a', index: 1 }, random: 0, want: ['b', 0] },
    { config: config('random', 'a', 'b', 'c'), position: { profileId: 'a', index: 1 }, random: 0.99, want: ['c', 0] },
    { config: config('random', 'a', 'b', 'c'), position: { profileId: 'b', index: 1 }, random: 0.6, want: ['c', 0] },
    { config: config('random', 'a', 'b', 'c'), position: null, random: 0.99, want: ['c', 0] },
  ];
  for (const c of cases) {
    const step = nextStep(c.config, c.position, () => c.random ?? 0.5);
    assert.deepEqual([step.profileId, step.index], c.want, JSON.stringify(c));
  }
  assert.equal(nextStep(config('sequence'), null), null);
});

test('a window action that fails shows the error and the plan goes on 3 s later', async () => {
  const r = rig(plan({ profiles: [{ id: 'a', name: 'A', actions: ['jump', 'doze'] }] }), { prepare: false });
  await r.clock.advance(1000);
  r.world.status = { phase: 'searching' };
  await r.clock.advance(100);
  assert.equal(r.statuses.at(-1).phase, 'searching');
  r.world.status = { phase: 'error', message: '当前屏幕没有检测到可见的应用窗口。' };
  r.world.playing = false;
  await r.clock.advance(100);
  const failed = r.statuses.at(-1);
  assert.equal(failed.phase, 'error');
  assert.equal(failed.message, '当前屏幕没有检测到可见的应用窗口。');
  assert.deepEqual(r.named('stop'), [['stop', { restore: false }]]);
  await r.clock.advance(2900);
  assert.deepEqual(r.starts(), ['jump']);
  await r.clock.advance(200);
  assert.deepEqual(r.starts(), ['jump', 'doze']);
  assert.equal(r.statuses.at(-1).phase, 'playing', 'a step that starts clears the error');
});

test('a step whose motion never completes is ended 15 s after its deadline; the next starts 1 s later', async () => {
  const r = rig(
    plan({ profiles: [{ id: 'a', name: 'A', actions: ['desktopRun', 'desktopRoll'], durations: { desktopRun: 10 } }] }),
    { prepare: false },
  );
  await r.clock.advance(1000);
  const started = r.clock.now();
  await r.clock.advance(10000 + 5000); // its length and the 5 s a trip may run over
  assert.deepEqual(r.named('finish'), [['finish', 'desktopRoll']]);
  await r.clock.advance(15000);
  assert.deepEqual(r.named('stop'), []);
  await r.clock.advance(100);
  assert.deepEqual(r.named('stop'), [['stop', { restore: false }]]);
  const endedAt = r.clock.now();
  assert.ok(endedAt - started > 30000 && endedAt - started <= 30200, `${endedAt - started}`);
  await r.clock.advance(900);
  assert.deepEqual(r.starts(), ['desktopRun']);
  await r.clock.advance(200);
  assert.deepEqual(r.starts(), ['desktopRun', 'desktopRoll']);
});

test('editing the action properties keeps the queue; editing the profiles restarts it', async () => {
  const profiles = [{ id: 'a', name: 'A', actions: ['desktopRun', 'jump'] }];
  const r = rig(plan({ profiles }, { footprints: false }), { prepare: false });
  await r.clock.advance(1000);
  assert.deepEqual(r.starts(), ['desktopRun']);
  const before = scheduleSignature(resolveLongIdle(r.world.behavior));
  r.world.behavior = plan({ profiles }, { footprints: true, runSpeed: 2 });
  assert.equal(scheduleSignature(resolveLongIdle(r.world.behavior)), before);
  await r.clock.advance(500);
  assert.deepEqual(r.named('stop'), []);
  assert.equal(r.idle.active.key, 'desktopRun');

  r.world.behavior = plan(
    { profiles: [{ id: 'a', name: 'A', actions: ['jump', 'desktopRun'] }] },
    { footprints: true },
  );
  await r.clock.advance(100);
  assert.deepEqual(r.named('stop'), [['stop', { restore: false }]]);
  assert.equal(r.idle.active, null);
  assert.equal(r.statuses.at(-1).phase, 'waiting');
  assert.equal(r.statuses.at(-1).nextAction, 'jump', 'the position is forgotten');
  await r.clock.advance(1000);
  assert.deepEqual(r.starts(), ['desktopRun', 'jump'], 'the delay counts again from the edit');
});

test('the user coming back cancels the step where the cat is; switching the plan off ends it and puts the cat back; so does dispose', async () => {
  const r = rig(plan({ profiles: [{ id: 'a', name: 'A', actions: ['desktopRun', 'desktopRoll'] }] }), {
    prepare: false,
  });
  await r.clock.advance(1000);
  r.idle.input();
  assert.deepEqual(r.named('stop'), [['stop', { restore: false }]]);
  assert.equal(r.statuses.at(-1).phase, 'waiting');
  await r.clock.advance(1000);
  assert.deepEqual(r.starts(), ['desktopRun', 'desktopRoll'], 'the queue goes on where it was');

  const stops = r.named('stop').length;
  r.world.behavior = { ...r.world.behavior, longIdle: { ...r.world.behavior.longIdle, enabled: false } };
  await r.clock.advance(100);
  assert.equal(r.named('stop').length, stops + 1, 'switching the plan off ends the step');
  assert.deepEqual(r.named('stop').at(-1), ['stop', { restore: true }], 'and puts the cat back in its place');
  assert.equal(r.statuses.at(-1).phase, 'disabled');
  r.world.behavior = {
    ...r.world.behavior,
    longIdle: { ...r.world.behavior.longIdle, enabled: true, profiles: [{ id: 'a', actions: [] }] },
  };
  r.idle.refresh(); // the driver's call on a change of behaviour
  assert.equal(r.statuses.at(-1).phase, 'empty');
  r.world.behavior = plan({ profiles: [{ id: 'a', name: 'A', actions: ['desktopWander'] }] });
  r.idle.refresh();
  await r.clock.advance(1100);
  assert.equal(r.starts().at(-1), 'desktopWander');

  r.idle.dispose();
  assert.deepEqual(r.named('stop').at(-1), ['stop', { restore: true }], 'closing the pet puts it back');
  assert.deepEqual(r.statuses.at(-1), { phase: 'stopped' });
  assert.equal(r.clock.timers, 0);
});

test('a plan that is off or has nothing to play is looked at once a second; one that can run, every 100 ms', async () => {
  const off = { ...plan({ profiles: [{ id: 'a', name: 'A', actions: ['desktopRun'] }] }) };
  off.longIdle = { ...off.longIdle, enabled: false };
  const r = rig(off, { prepare: false });
  await r.clock.advance(100);
  assert.deepEqual(r.clock.paces, [1000], 'off: one look a second');
  assert.equal(r.statuses.at(-1).phase, 'disabled');

  // Switched on without the driver's refresh: seen at the next look, and the
  // delay counts from there.
  r.world.behavior = plan({ profiles: [{ id: 'a', name: 'A', actions: ['desktopRun'] }] });
  await r.clock.advance(1000);
  assert.equal(r.statuses.at(-1).phase, 'waiting');
  assert.deepEqual(r.clock.paces, [100]);
  await r.clock.advance(1000);
  assert.deepEqual(r.starts(), ['desktopRun']);

  // An empty plan rests even after a step ran; a refresh sees the next plan at once.
  r.world.behavior = plan({ profiles: [{ id: 'a', name: 'A', actions: [] }] });
  await r.clock.advance(100);
  assert.equal(r.idle.active, null);
  assert.equal(r.statuses.at(-1).phase, 'empty');
  assert.deepEqual(r.clock.paces, [1000]);
  r.world.behavior = plan({ profiles: [{ id: 'b', name: 'B', actions: ['desktopRoll'] }] });
  r.idle.refresh();
  assert.equal(r.statuses.at(-1).phase, 'waiting');
  assert.deepEqual(r.clock.paces, [100]);
  await r.clock.advance(1000);
  assert.deepEqual(r.starts(), ['desktopRun', 'desktopRoll'], 'the delay counted from the refresh');

  r.idle.dispose();
  assert.equal(r.clock.timers, 0);
});

test('blocked, a failed start and a failed layout: the reason or the message is shown and the plan retries', async () => {
  const r = rig(plan({ profiles: [{ id: 'a', name: 'A', actions: ['taskbar', 'doze'] }] }));
  r.world.blocked = true;
  r.world.reason = '小猫正在罢工';
  await r.clock.advance(500);
  assert.equal(r.statuses.at(-1).phase, 'waiting', 'the delay has not passed yet');
  await r.clock.advance(600);
  assert.deepEqual([r.statuses.at(-1).phase, r.statuses.at(-1).blockReason], ['blocked', '小猫正在罢工']);
  assert.deepEqual(r.calls, []);

  r.world.blocked = false;
  r.world.prepareError = '桌面小猫已关闭';
  await r.clock.advance(100);
  assert.deepEqual([r.statuses.at(-1).phase, r.statuses.at(-1).message], ['error', '桌面小猫已关闭']);
  r.world.prepareError = null;
  r.world.startError = '请先将 Windows 任务栏放在屏幕底部，再执行沿任务栏行走。';
  await r.clock.advance(1000);
  assert.deepEqual(r.starts(), ['taskbar']);
  assert.deepEqual(r.published, [r.world.startError]);
  assert.deepEqual(r.named('stop'), [['stop', { restore: false }]]);
  assert.equal(r.statuses.at(-1).message, r.world.startError);
  r.world.startError = null;
  await r.clock.advance(1000);
  assert.deepEqual(r.starts(), ['taskbar', 'doze']);
  assert.equal(r.statuses.at(-1).phase, 'playing');
});

test('a layout that arrives after the user came back starts nothing', async () => {
  const clock = scriptedClock();
  const starts = [];
  const gates = [];
  const idle = createLongIdle({
    getConfig: () => resolveLongIdle(plan({ profiles: [{ id: 'a', name: 'A', actions: ['desktopRun'] }] })),
    prepareStart: () => new Promise((resolve) => gates.push(resolve)),
    start: (id) => starts.push(id),
    now: clock.now,
    setInterval: clock.setInterval,
    clearInterval: clock.clearInterval,
  });
  await clock.advance(1000);
  assert.equal(gates.length, 1);
  await clock.advance(500);
  assert.equal(gates.length, 1, 'one layout request at a time');
  idle.input();
  gates[0]({ pet: {} });
  await clock.advance(100);
  assert.deepEqual(starts, [], 'the late layout is dropped');
  await clock.advance(1000);
  gates[1]({ pet: {} });
  await flush();
  assert.deepEqual(starts, ['desktopRun']);
  idle.dispose();
});

test('the time a step may run over its length: none for a trip after the cursor, 5 s for other trips, 60 s for window play', async () => {
  const cases = [
    { action: 'desktopRun', controls: { runMode: 'follow' }, extra: 0 },
    { action: 'desktopWander', controls: { runMode: 'follow' }, extra: 0 },
    { action: 'desktopBird', controls: { runMode: 'follow' }, extra: 5000 },
    { action: 'desktopRun', controls: { runMode: 'normal' }, extra: 5000 },
    { action: 'taskbar', controls: {}, extra: 60000 },
  ];
  for (const c of cases) {
    const r = rig(
      plan(
        { profiles: [{ id: 'a', name: 'A', actions: [c.action, 'doze'], durations: { [c.action]: 10 } }] },
        c.controls,
      ),
      { prepare: false },
    );
    await r.clock.advance(1000);
    assert.deepEqual(r.starts(), [c.action], c.action);
    await r.clock.advance(10000 + c.extra - 100);
    assert.equal(r.named('finish').length, 0, `${c.action} still playing`);
    await r.clock.advance(200);
    assert.deepEqual(r.named('finish'), [['finish', 'doze']], `${c.action} told to finish`);
    r.idle.dispose();
  }
});
