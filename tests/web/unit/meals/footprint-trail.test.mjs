// The shared footprint trail over the real three.js revision 128.
import test from 'node:test';
import assert from 'node:assert/strict';

import * as THREE from '../../../../node_modules/three/build/three.module.js';
import '../../../../web/pages/pets/cat/rendering/footprint-trail.js';

const create = globalThis.createCatFootprintTrail;
const mark = (at, extra = {}) => ({ x: 100, y: 40, xx: 1, xy: 0, yx: 0, yy: 1, at, ...extra });

function trailAt(start) {
  const clock = { t: start };
  const scene = new THREE.Scene();
  const trail = create(THREE, scene, { now: () => clock.t });
  return { clock, scene, trail };
}

test('add keeps drawable marks only: finite fields, not older than 3 s', () => {
  const { scene, trail } = trailAt(10000);
  const cases = [
    [mark(10000), true],
    [mark(7000), true],
    [mark(6999), false],
    [mark(10000, { x: NaN }), false],
    [mark(10000, { yy: Infinity }), false],
    [mark(10000, { xy: '1' }), false],
    [{ x: 1, y: 2, xx: 1, xy: 0, yx: 0, yy: 1 }, true],
    [mark(Number.NaN), false],
    [null, false],
  ];
  for (const [m, kept] of cases) assert.equal(trail.add(m), kept, JSON.stringify(m));
  assert.equal(trail.size, 3);
  assert.equal(scene.children.length, 3);
  assert.equal(scene.children[0].children.length, 5, 'a main pad and four toes');
});

test('at most 120 prints: the oldest go first', () => {
  const { scene, trail } = trailAt(50000);
  for (let i = 0; i < 125; i += 1) trail.add(mark(50000, { x: i }));
  assert.equal(trail.size, 120);
  assert.equal(scene.children.length, 120);
  assert.deepEqual(
    trail.prints.slice(0, 2).map((p) => p.mark.x),
    [5, 6],
  );
});

test('update fades each print after 0.9 s, removes it at 3 s and places it on its frame', () => {
  const { scene, trail } = trailAt(1000);
  trail.add({ x: 30, y: 20, xx: 2, xy: 0.5, yx: -0.25, yy: 3, at: 1000 });
  const cases = [
    [1000, 0.45],
    [1900, 0.45],
    [2950, 0.225],
    [4000, 0],
  ];
  for (const [now, opacity] of cases) {
    assert.equal(trail.update(now, 500), true);
    assert.ok(Math.abs(trail.prints[0].opacity - opacity) < 1e-9, `at ${now}`);
  }
  // Columns (xx, −xy), (−yx, yy); translation (x, viewHeight − y).
  const e = trail.prints[0].matrix;
  assert.deepEqual([e[0], e[1], e[4], e[5], e[12], e[13]], [2, -0.5, 0.25, 3, 30, 480]);
  assert.equal(trail.update(4001, 500), false);
  assert.equal(trail.size, 0);
  assert.equal(scene.children.length, 0);
});

test('clear removes every print and the trail takes new ones after it', () => {
  const { scene, trail } = trailAt(0);
  trail.add(mark(0));
  trail.add(mark(0));
  trail.clear();
  assert.equal(scene.children.length, 0);
  assert.equal(trail.update(10, 100), false);
  assert.equal(trail.add(mark(0)), true);
  trail.dispose();
  assert.equal(scene.children.length, 0);
});
