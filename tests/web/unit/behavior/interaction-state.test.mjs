import test from 'node:test';
import assert from 'node:assert/strict';

import { makeController, seededRandom } from './support.mjs';
import { createActionController } from '../../../../web/pages/pets/cat/behavior/action-controller.js';
import { createInteractionState } from '../../../../web/pages/pets/cat/behavior/interaction-state.js';
import { normalizeBehavior } from '../../../../web/pages/pets/cat/behavior/cat-behavior.js';

function rig(behavior) {
  const { c, clock } = makeController({ behavior, idleSequenceManaged: true });
  const timers = { setTimeout: () => 0, clearTimeout: () => {} };
  const renderer = { windowPose: null, activeToy: null };
  const actions = createActionController(renderer, c, () => {}, {
    now: () => clock.t,
    random: seededRandom(5),
    timers,
  });
  const state = createInteractionState(renderer, c, actions);
  const starts = [];
  const demo = actions.demo;
  actions.demo = (name, opts) => {
    starts.push({ name, at: opts.now });
    demo(name, opts);
  };
  // Touch every `every` ms until `touchUntil`, frames at 60 per second until `until`.
  const run = (until, { every = 100, touchUntil = until, mood = 'happy', rule = null, each } = {}) => {
    let nextTouch = clock.t;
    while (clock.t < until) {
      clock.t += 1000 / 60;
      if (clock.t >= nextTouch && clock.t <= touchUntil) {
        state.play(clock.t, mood, rule);
        nextTouch += every;
      }
      c.tick(1 / 60, clock.t);
      state.update(clock.t);
      actions.update(clock.t);
      each?.(clock.t);
    }
  };
  return { c, clock, renderer, actions, state, starts, run };
}

test('a touch held with "whileActive" replays each reaction when it ends plus the gap, with fish every 350 ms', () => {
  const { c, starts, run } = rig({ touchPlayback: { repeat: 'whileActive', gapMs: 300 } });
  let fish = 0;
  run(3000, {
    each: () => {
      fish += c.consumeParticles().filter((p) => p.kind === 'fish').length;
    },
  });
  const pets = starts.filter((s) => s.name === 'pet').map((s) => s.at);
  assert.equal(pets.length, 2);
  assert.ok(Math.abs(pets[1] - pets[0] - 2700) <= 20, `replayed after ${pets[1] - pets[0]} ms`);
  assert.ok(fish >= 7 && fish <= 10, `${fish} fish in 3 s`);
});

test('"hold" freezes the reaction at 55 % while touched, then completes it', () => {
  const { c, state, starts, run, clock } = rig({ touchPlayback: { repeat: 'hold', gapMs: 0 } });
  run(5000, { touchUntil: 4000 });
  assert.equal(starts.filter((s) => s.name === 'pet').length, 1);
  assert.equal(c.interactionMood, 'happy', 'still playing after 5 s: the pose was held');
  // The touch counts until 700 ms after the last request; the rest (45 %) plays after it.
  const heldEnd = c.interactionActionUntil;
  const lastTouch = 3917;
  assert.ok(Math.abs(heldEnd - (lastTouch + 700 + 0.45 * 2400)) < 60, `ends ${heldEnd}`);
  run(heldEnd + 100);
  assert.equal(c.interactionMood, null);
  void state;
  void clock;
});

test('a timed sequence plays its states in order, then stops', () => {
  const rule = normalizeBehavior({
    touchDetails: { head: { click: { actions: ['lookL', 'yawn'], durations: { lookL: 1, yawn: 2 }, repeat: 'once' } } },
  }).touchDetails.head.click;
  const { starts, run } = rig({});
  run(6000, { touchUntil: 20, rule });
  assert.deepEqual(
    starts.map((s) => [s.name, Math.round(s.at / 100) * 100]),
    [
      ['lookL', 0],
      ['yawn', 1000],
    ],
  );
});

test('an angry touch repeated every 200 ms keeps one anger episode without restarting its tail stroke', () => {
  const { c, starts, run } = rig({ touchPlayback: { repeat: 'whileActive', gapMs: 300 } });
  const strokeStarts = new Set();
  run(4000, {
    every: 200,
    mood: 'angry',
    each: () => {
      if (c.tailAct) strokeStarts.add(c.tailActStartAt);
    },
  });
  assert.equal(starts.filter((s) => s.name === 'angry').length, 1);
  assert.equal(c.isAngry, true);
  const list = [...strokeStarts];
  for (let i = 1; i < list.length; i += 1)
    assert.ok(list[i] - list[i - 1] >= 440 + 900 - 20, 'each stroke plays out before the next');
});

test('a touch during a window pose plays nothing', () => {
  const { renderer, state, starts } = rig({});
  renderer.windowPose = { phase: 'climb' };
  assert.equal(state.play(10, 'happy', null), false);
  assert.deepEqual(starts, []);
});
