// The desktop life driver's long idle with its real motions (window play and
// the desktop trips) on a manual clock, against a desktop of one 1920×1080
// screen: every step of a plan plays in order and for its length, and a step
// that ends early says why.
import test from 'node:test';
import assert from 'node:assert/strict';

import { createActivity } from '../../../../web/bridge/activity.js';
import { normalizePet } from '../../../../web/bridge/controls.js';

function manualClock() {
  let t = Date.UTC(2026, 5, 1, 9, 0, 0);
  let timers = [];
  let nextId = 1;
  const add = (fn, ms, every) => {
    const id = nextId++;
    timers.push({ id, at: t + Math.max(1, ms), fn, every: every ? Math.max(1, ms) : 0 });
    return id;
  };
  const drop = (id) => {
    timers = timers.filter((x) => x.id !== id);
  };
  return {
    now: () => t,
    setTimeout: (fn, ms) => add(fn, ms, false),
    setInterval: (fn, ms) => add(fn, ms, true),
    clearTimeout: drop,
    clearInterval: drop,
    async advance(ms, each = () => {}) {
      const end = t + ms;
      for (;;) {
        const due = timers.filter((x) => x.at <= end).sort((a, b) => a.at - b.at)[0];
        if (!due) break;
        t = due.at;
        if (due.every) due.at += due.every;
        else drop(due.id);
        due.fn();
        for (let i = 0; i < 6; i += 1) await Promise.resolve();
        each(t);
      }
      t = end;
    },
  };
}

const SCREEN = { x: 0, y: 0, width: 1920, height: 1080 };

async function driver(longIdle, { surfaces = [] } = {}) {
  const clock = manualClock();
  const pet = normalizePet({
    enabled: true,
    petType: 'cat',
    behavior: { longIdle: { enabled: true, afterValue: 1, afterUnit: 'seconds', ...longIdle } },
  });
  const bounds = { x: 1200, y: 500, width: 420, height: 360 };
  const moves = [];
  const poses = [];
  const invoke = async (name, args = {}) => {
    if (name === 'surfaces') return surfaces;
    if (name !== 'table') return null;
    if (args.action === 'move') {
      Object.assign(bounds, { x: args.data.x, y: args.data.y });
      moves.push({ x: args.data.x, y: args.data.y });
      return null;
    }
    return {
      pet: { ...bounds },
      displays: [{ id: 1, bounds: SCREEN, workArea: SCREEN, scale: 1 }],
      cursor: { x: 10, y: 10 },
      scale: 1,
    };
  };
  const activity = await createActivity(
    {
      save: async (_section, patch) => patch,
      listen: () => () => {},
      invoke,
      focus: { snapshot: () => ({}) },
      send: async (name, data) => {
        if (name === 'window-pose') poses.push(data);
      },
      pet: () => pet,
    },
    {
      ...clock,
      target: null,
      isWindows: false,
      platform: { os: 'linux', supports: (f) => f === 'surfaces' || f === 'window-play' },
      log: () => {},
      random: () => 0.5,
      createLife: () => null,
    },
  );
  await activity.syncLife();
  return { clock, pet, bounds, moves, poses, activity };
}

// The plan's playing steps in the order they showed, with how long each played.
async function watchSteps(d, ms) {
  const seen = [];
  await d.clock.advance(ms, (t) => {
    const s = d.pet.longIdlePlayback;
    if (!s || (s.phase !== 'playing' && s.phase !== 'searching')) return;
    const last = seen.at(-1);
    const label = `${s.step}/${s.total} ${s.action}`;
    if (last && last.label === label) last.until = t;
    else seen.push({ label, from: t, until: t, at: { x: d.bounds.x, y: d.bounds.y } });
  });
  return seen.map((s) => ({ label: s.label, seconds: Math.round((s.until - s.from) / 1000), at: s.at }));
}

test('a plan of a taskbar walk, a wander and a run plays all three in order, each for its length', async () => {
  const d = await driver({
    profiles: [
      {
        id: 'patrol',
        name: '巡逻',
        actions: ['taskbar', 'desktopWander', 'desktopRun'],
        durations: { taskbar: 6, desktopWander: 6, desktopRun: 6 },
      },
    ],
  });
  const steps = await watchSteps(d, 32000);
  const first = steps.slice(0, 3);
  assert.deepEqual(
    first.map((s) => s.label),
    ['1/3 taskbar', '2/3 desktopWander', '3/3 desktopRun'],
    JSON.stringify(steps),
  );
  // Each step played its 6 s (a trip ends at its length; the walk's time
  // counts from the landing).
  for (const s of first) assert.ok(s.seconds >= 5, JSON.stringify(steps));
  // Every step begins where the plan began: the trips come back to their
  // start, and the walk jumps home.
  for (const s of steps) assert.deepEqual(s.at, { x: 1200, y: 500 }, JSON.stringify(steps));
});

test('a wash on a window followed by a wander: the wander plays after the cat came home', async () => {
  const d = await driver(
    {
      profiles: [
        { id: 'a', name: 'A', actions: ['jump', 'wash'], durations: { jump: 4, wash: 4 } },
        { id: 'b', name: 'B', actions: ['desktopWander'], durations: { desktopWander: 6 } },
      ],
    },
    { surfaces: [{ id: '7', x: 300, y: 460, width: 640, height: 240 }] },
  );
  const steps = await watchSteps(d, 40000);
  const labels = steps.map((s) => s.label);
  const wash = labels.indexOf('2/2 wash');
  assert.ok(wash >= 1, JSON.stringify(steps));
  assert.equal(labels[wash + 1], '1/1 desktopWander', JSON.stringify(steps));
  assert.ok(steps[wash + 1].seconds >= 5, JSON.stringify(steps));
});
