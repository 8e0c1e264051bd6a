import test from 'node:test';
import assert from 'node:assert/strict';

import {
  FALL_HEIGHT,
  FALL_MS,
  PILE_PELLETS,
  createPileStore,
  fallHeight,
  pelletsShown,
  pilePellets,
  shadowScale,
} from '../../../../web/pages/pets/cat/desktop/props-model.js';

test('a pile is 22 pellets in rings of 10, 7 and 5, every shape and tone present', () => {
  const pellets = pilePellets();
  assert.equal(pellets.length, PILE_PELLETS);
  const heights = [...new Set(pellets.map((p) => Math.round(p.y / 5)))];
  assert.equal(heights.length, 3);
  assert.deepEqual(new Set(pellets.map((p) => p.shape)), new Set([0, 1, 2, 3]));
  for (const p of pellets) assert.equal(p.tone === 3, p.shape === 3);
});

test('eating hides pellets from the last one and shrinks the shadow to 35 %', () => {
  const cases = [
    [0, 22, 1],
    [0.5, 11, 0.675],
    [0.01, 22, 0.9935],
    [0.99, 1, 0.3565],
    [1, 0, 0.35],
    [2, 0, 0.35],
    [NaN, 22, 1],
  ];
  for (const [progress, shown, shadow] of cases) {
    assert.equal(pelletsShown(progress), shown, `progress ${progress}`);
    assert.ok(Math.abs(shadowScale(progress) - shadow) < 1e-9);
  }
});

test('a new pile falls from 64 px over 550 ms and then rests', () => {
  assert.equal(fallHeight(0), FALL_HEIGHT);
  assert.ok(fallHeight(FALL_MS / 2) < FALL_HEIGHT && fallHeight(FALL_MS / 2) > 0);
  assert.equal(fallHeight(FALL_MS), 0);
  assert.equal(fallHeight(FALL_MS * 3), 0);
  const samples = Array.from({ length: 11 }, (_, i) => fallHeight((i / 10) * FALL_MS));
  assert.ok(samples.every((h) => h >= 0 && h <= FALL_HEIGHT));
});

test('the pile store: a fall starts when first seen, or at a recent stamp; updates keep it', () => {
  let t = 100000;
  const store = createPileStore(() => t);
  store.upsert({ id: 'a', x: 10, y: 20, scale: 1.5, progress: 0 });
  store.upsert({ id: 'b', x: 1, y: 2, at: 99800 });
  store.upsert({ id: 'c', x: 1, y: 2, at: 5 });
  assert.equal(store.get('a').since, 100000);
  assert.equal(store.get('b').since, 99800);
  assert.equal(store.get('c').since, 100000, 'a stamp far in the past is not a fall time');
  assert.equal(store.falling(t), true);
  t = 100400;
  store.upsert({ id: 'a', x: 11, y: 20, scale: 'big', progress: 0.25 });
  assert.deepEqual(
    { ...store.get('a'), at: undefined },
    { id: 'a', x: 11, y: 20, scale: 1, progress: 0.25, at: undefined, since: 100000 },
  );
  assert.equal(store.falling(100549), true);
  assert.equal(store.falling(100550), false);
  assert.equal(store.upsert({ x: 1 }), null);
  assert.equal(store.remove('b'), true);
  assert.deepEqual(
    store.list().map((p) => p.id),
    ['a', 'c'],
  );
});
