import test from 'node:test';
import assert from 'node:assert/strict';

import {
  KIBBLE_COUNT,
  KIBBLE_LAYERS,
  bowlAnimating,
  bowlFill,
  bowlTooltip,
  createBowlDrag,
  createLcg,
  initialBowlState,
  kibbleLayout,
  kibbleScale,
  mergeBowlState,
  pourOffset,
  shownKibble,
  waterLevel,
} from '../../../../web/pages/pets/cat/desktop/bowl-model.js';

const close = (a, b, eps = 1e-9) => assert.ok(Math.abs(a - b) < eps, `${a} ≈ ${b}`);

test('fill and the kibble it shows: amount less the portion being eaten, over the capacity', () => {
  const cases = [
    // amount, consumeProgress, fill, whole pieces, partial scale
    [2, 0.5, 0.375, 52, 0.75],
    [4, 0, 1, 140, 0],
    [0, 0, 0, 0, 0],
    [0, 0.8, 0, 0, 0],
    [1, 0, 0.25, 35, 0],
    [3, 0.99, 0.5025, 70, 0.35 * (2 - 0.35)],
  ];
  for (const [amount, consumeProgress, fill, full, partial] of cases) {
    const state = mergeBowlState(initialBowlState('food'), { amount, consumeProgress, capacity: 4 });
    close(bowlFill(state), fill);
    const shown = shownKibble(bowlFill(state));
    assert.equal(shown.full, full, `amount ${amount}`);
    close(shown.partial, partial, 1e-6);
    if (full > 0) assert.equal(kibbleScale(full - 1, bowlFill(state)), 1);
    if (full < KIBBLE_COUNT) assert.ok(Math.abs(kibbleScale(full, bowlFill(state)) - partial) < 1e-6);
    assert.equal(kibbleScale(full + 1, bowlFill(state)), 0);
  }
});

test('messages merge into the bowl state: progress keeps the amount, bad fields keep their value', () => {
  let s = initialBowlState('water');
  s = mergeBowlState(s, { kind: 'water', visible: true, amount: 3, capacity: 4, x: 10, y: 20, refillAt: 1000 });
  assert.deepEqual(s, { kind: 'water', amount: 3, capacity: 4, consumeProgress: 0, consuming: false, refillAt: 1000 });
  s = mergeBowlState(s, { kind: 'water', consumeProgress: 0.4, consuming: true });
  assert.deepEqual([s.amount, s.consumeProgress, s.consuming], [3, 0.4, true]);
  s = mergeBowlState(s, { amount: 'many', consumeProgress: 7, consuming: 1, refillAt: null, capacity: -1 });
  assert.deepEqual([s.amount, s.consumeProgress, s.consuming, s.refillAt, s.capacity], [3, 1, true, 1000, 4]);
  s = mergeBowlState(s, { amount: 9 });
  assert.equal(s.amount, 4);
  assert.deepEqual(mergeBowlState(s, null), s);
  assert.equal(
    mergeBowlState(initialBowlState('food'), { kind: 'water' }).kind,
    'food',
    'a message never changes the kind',
  );
});

test('tooltips name the bowl and its portions', () => {
  const water = mergeBowlState(initialBowlState('water'), { amount: 2, capacity: 4 });
  const food = mergeBowlState(initialBowlState('food'), { amount: 0, capacity: 4 });
  assert.equal(bowlTooltip(water), '水碗（2 / 4 份）· 拖动移动，双击加水');
  assert.equal(bowlTooltip(food), '猫碗（0 / 4 份）· 拖动移动，双击加猫粮');
});

test('the kibble layout comes from the seeded sequence: the same 140 pieces in four layers every time', () => {
  // The generator against the arithmetic done in exact integers.
  let seed = 4217n;
  const next = createLcg(4217);
  for (let i = 0; i < 5; i += 1) {
    seed = (seed * 1664525n + 1013904223n) % 4294967296n;
    assert.equal(next(), Number(seed) / 4294967296);
  }
  const pieces = kibbleLayout();
  assert.equal(pieces.length, KIBBLE_COUNT);
  assert.equal(KIBBLE_COUNT, 140);
  assert.deepEqual(kibbleLayout(), pieces);
  KIBBLE_LAYERS.forEach((layer, li) => {
    const mine = pieces.filter((p) => p.layer === li);
    assert.equal(mine.length, layer.count);
    for (const p of mine) {
      assert.ok(Math.hypot(p.x, p.z) <= layer.radius + 1e-9, 'inside the layer radius');
      assert.ok(Math.abs(p.y - layer.height) < 0.07);
    }
  });
  // Bottom layers first, so a lower fill keeps the bottom of the pile.
  assert.deepEqual(
    pieces.map((p) => p.layer),
    [...pieces.map((p) => p.layer)].sort((a, b) => a - b),
  );
  for (const p of pieces) assert.equal(p.tone === 3, p.shape === 3, 'freeze-dried tone only for cubes');
  assert.deepEqual(new Set(pieces.map((p) => p.shape)), new Set([0, 1, 2, 3]));
});

test('water body and surface follow the fill; none below one percent', () => {
  assert.equal(waterLevel(0), null);
  assert.equal(waterLevel(0.01), null);
  const half = waterLevel(0.5);
  close(half.height, 0.255);
  close(half.surfaceScale, 0.88);
  assert.deepEqual(waterLevel(1), { height: 0.45, surfaceScale: 1 });
});

test('frames run only while a refill pours, ripples or streams, or water is being drunk', () => {
  const food = mergeBowlState(initialBowlState('food'), { amount: 2, refillAt: 10000 });
  const water = mergeBowlState(initialBowlState('water'), { amount: 2, refillAt: 10000 });
  const cases = [
    [food, 10000, true],
    [food, 10599, true],
    [food, 10600, false],
    [food, 9000, false],
    [water, 10749, true],
    [water, 10750, false],
    [mergeBowlState(water, { consuming: true }), 99999, true],
    [mergeBowlState(food, { consuming: true }), 99999, false],
    [initialBowlState('water'), 5, false],
  ];
  for (const [state, now, expected] of cases)
    assert.equal(bowlAnimating(state, now), expected, `${state.kind} at ${now}`);
});

test('a refill pours only the portion just added, and only during the pour', () => {
  // Fill 0.5 of 4 portions: pieces 35..69 are the new portion.
  const offsets = Array.from({ length: KIBBLE_COUNT }, (_, i) => pourOffset(i, 0.5, 4, 0));
  assert.ok(offsets.slice(0, 35).every((o) => o === 0));
  assert.ok(offsets.slice(35, 70).every((o) => o > 0));
  assert.ok(offsets.slice(70).every((o) => o === 0));
  assert.ok(pourOffset(69, 0.5, 4, 300) > pourOffset(35, 0.5, 4, 300), 'later pieces are still higher');
  assert.equal(pourOffset(50, 0.5, 4, 600), 0);
  assert.equal(pourOffset(50, 0.5, 4, -5), 0);
});

test('the drag gesture: a primary left press starts it, moves follow, any ending ends it once', () => {
  const cases = [
    {
      name: 'press, move, release',
      steps: [['press', { button: 0 }], ['move', { buttons: 1 }], ['move', { buttons: 1 }], ['end']],
      calls: ['start', 'move', 'move', 'end'],
    },
    { name: 'right button', steps: [['press', { button: 2 }], ['move', { buttons: 2 }], ['end']], calls: [] },
    { name: 'second touch', steps: [['press', { button: 0, isPrimary: false }]], calls: [] },
    {
      name: 'move without the button ends it',
      steps: [['press', { button: 0 }], ['move', { buttons: 0 }], ['move', { buttons: 1 }], ['end']],
      calls: ['start', 'end'],
    },
    { name: 'release then blur', steps: [['press', { button: 0 }], ['end'], ['end']], calls: ['start', 'end'] },
    {
      name: 'double press',
      steps: [['press', { button: 0 }], ['press', { button: 0 }], ['end']],
      calls: ['start', 'end'],
    },
  ];
  for (const { name, steps, calls } of cases) {
    const seen = [];
    const drag = createBowlDrag({
      start: () => seen.push('start'),
      move: () => seen.push('move'),
      end: () => seen.push('end'),
    });
    for (const [step, event] of steps) drag[step](event);
    assert.deepEqual(seen, calls, name);
    assert.equal(drag.dragging, false, name);
  }
});
