import test from 'node:test';
import assert from 'node:assert/strict';

import { makeController, seededRandom } from './support.mjs';
import { createActionController, windowErrorText } from '../../../../web/pages/pets/cat/behavior/action-controller.js';

// A controller, an action controller and a fake renderer on one manual clock.
function rig(behavior, extra = {}) {
  const { c, clock } = makeController({ behavior, idleSequenceManaged: true });
  const pending = [];
  const timers = {
    setTimeout(fn, ms) {
      const t = { fn, at: clock.t + ms };
      pending.push(t);
      return t;
    },
    clearTimeout(t) {
      const i = pending.indexOf(t);
      if (i >= 0) pending.splice(i, 1);
    },
  };
  const renderer = { bellyBlend: 0, toyBlend: 0, activeToy: null, ...extra.renderer };
  const sent = [];
  const actions = createActionController(renderer, c, (e) => sent.push(e), {
    now: () => clock.t,
    random: seededRandom(3),
    timers,
    uuid: () => 'token-1',
    windowHandler: extra.windowHandler,
  });
  const started = [];
  const frame = () => {
    c.tick(1 / 60, clock.t);
    actions.update(clock.t);
    const s = actions.step;
    if (s && started[started.length - 1]?.step !== s)
      started.push({ step: s, key: s.key, at: clock.t, profile: s.profileId });
    for (const t of [...pending])
      if (t.at <= clock.t) {
        pending.splice(pending.indexOf(t), 1);
        t.fn();
      }
  };
  const runTo = async (until, each) => {
    while (clock.t < until) {
      clock.t = Math.min(until, clock.t + 1000 / 60);
      frame();
      each?.();
      await null;
    }
  };
  return { c, clock, actions, renderer, sent, started, runTo };
}

const plan = (profiles, playbackMode) => ({ idle: { playbackMode, profiles } });

test('a "sequence" plan plays its entries in order, each after 4 s without input', async () => {
  const { started, runTo } = rig(
    plan(
      [
        {
          id: 'p',
          head: ['lookL'],
          tail: ['tailDown'],
          order: ['lookL', 'tailDown'],
          durations: { lookL: 2, tailDown: 2 },
        },
      ],
      'sequence',
    ),
  );
  await runTo(20_000);
  assert.deepEqual(
    started.slice(0, 3).map((s) => s.key),
    ['lookL', 'tailDown', 'lookL'],
  );
  assert.ok(started[0].at >= 4000);
});

test('a step interrupted by input is retried, not skipped', async () => {
  const { c, clock, started, runTo } = rig(
    plan(
      [{ id: 'p', head: ['lookL', 'lookR'], order: ['lookL', 'lookR'], durations: { lookL: 2, lookR: 2 } }],
      'sequence',
    ),
  );
  await runTo(4200);
  assert.equal(started.length, 1);
  c.onPointerMove(10, 10, clock.t);
  c.onPointerMove(60, 60, clock.t);
  await runTo(4300);
  assert.equal(c.act, null, 'the move stopped the step');
  await runTo(12_000);
  assert.deepEqual(
    started.slice(0, 3).map((s) => s.key),
    ['lookL', 'lookL', 'lookR'],
  );
});

test('"auto" never plays the same profile twice in a row across bag refills', async () => {
  const profiles = ['a', 'b', 'c'].map((id) => ({ id, head: ['earL'], order: ['earL'], durations: { earL: 1 } }));
  const { started, runTo } = rig(plan(profiles, 'auto'));
  await runTo(140_000);
  assert.ok(started.length >= 20, `${started.length} steps`);
  for (let i = 1; i < started.length; i += 1) assert.notEqual(started[i].profile, started[i - 1].profile, `step ${i}`);
});

test('a failed window step shows its error without the shell prefix', async () => {
  const calls = [];
  const windowHandler = {
    start: async (token, id, seconds) => {
      calls.push([token, id, seconds]);
      throw new Error("Error invoking remote method 'table': Error: 窗口上方没有空间");
    },
    cancel: () => {},
  };
  const { actions, clock, runTo } = rig(
    plan([{ id: 'w', window: ['window:jump'], order: ['window:jump'] }], 'sequence'),
    { windowHandler },
  );
  await runTo(4100);
  await runTo(4200);
  assert.deepEqual(calls[0], ['token-1', 'window:jump', 10]);
  assert.equal(actions.idleActionStatus(clock.t).windowError, '窗口上方没有空间');
  assert.equal(windowErrorText(null), '窗口动作未能执行。');
});

test('demo "pet" ends the petting after 1.6 s; "sleepSide" puts an awake cat to sleep on its side', async () => {
  const { c, actions, sent, runTo } = rig(plan([], 'auto'));
  actions.demo('pet', { now: 0 });
  assert.equal(c.pet, true);
  assert.deepEqual(sent, [{ type: 'clear' }]);
  await runTo(1590);
  assert.equal(c.pet, true);
  await runTo(1620);
  assert.equal(c.pet, false);
  actions.demo('sleepSide', { now: 2000 });
  assert.equal(c.mode, 'sleepy');
  assert.equal(c.sleepPose, 'side');
});

test('with the state loop on, "yawn" repeats every 3,000 ms until switched off', async () => {
  const { c, actions, clock, runTo } = rig(plan([], 'auto'));
  const yawns = [];
  actions.setDemoLoop(true, 'state');
  actions.demo('yawn', { now: 0 });
  let last = c.actStartAt;
  yawns.push(last);
  await runTo(9500, () => {
    if (c.act === 'yawn' && c.actStartAt !== last) {
      last = c.actStartAt;
      yawns.push(last);
    }
  });
  assert.deepEqual(
    yawns.map((t) => Math.round(t / 100) * 100),
    [0, 3000, 6000, 9000],
  );
  actions.setDemoLoop(false, 'state');
  await runTo(13_000, () => {
    if (c.act === 'yawn' && c.actStartAt !== last) yawns.push(clock.t);
  });
  assert.equal(yawns.length, 4);
});

test('idle status reasons', async () => {
  const { c, actions, clock, runTo } = rig(plan([{ id: 'p', head: ['lookL'], order: ['lookL'] }], 'sequence'));
  await runTo(1000);
  assert.equal(actions.idleActionStatus(clock.t).reason, 'waiting');
  assert.equal(actions.idleActionStatus(clock.t).remainingMs, 3000);
  c.lifeStrike = true;
  c.lifeStrikeReason = 'thirsty';
  assert.equal(actions.idleActionStatus(clock.t).reason, 'strikeThirsty');
  c.lifeStrike = false;
  await runTo(4500);
  const s = actions.idleActionStatus(clock.t);
  assert.equal(s.reason, 'playing');
  assert.equal(s.current, 'lookL');
  assert.deepEqual([s.step, s.total], [1, 1]);
  c.setReduceMotion(true);
  assert.equal(actions.idleActionStatus(clock.t).reason, 'reduced');
  assert.equal(c.keepAwake(), false);
  c.setReduceMotion(false);
  assert.equal(c.keepAwake(), true);
});
