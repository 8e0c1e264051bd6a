import test from 'node:test';
import assert from 'node:assert/strict';

import {
  BOUGHS,
  BOUGH_CAPACITY,
  createFir,
  placeFir,
  catchFlake,
  addBoughSnow,
  hitsFir,
  shakeFir,
  rockAngle,
  boughTop,
} from '../../../../web/pages/desktop-skin/christmas-snow/fir.js';
import {
  createSnow,
  configureSnow,
  stepSnow,
  setSnowPointer,
  clearSnow,
} from '../../../../web/pages/desktop-skin/christmas-snow/snow-model.js';

const placed = (width = 1400, height = 700, position = 50, depth = 0) =>
  placeFir(createFir(), width, height, position, () => depth);

test('the tree stands on the bank within its margins', () => {
  const cases = [
    // width, height, position, bank depth, x, foot, scale
    [1400, 700, 0, 0, 108, 713, 1],
    [1400, 700, 100, 20, 1292, 693, 1],
    [1400, 700, 50, 0, 700, 713, 1],
    [2000, 1400, 100, 0, 2000 - 124.2, 1400 + 13 * 1.15, 1.15],
    [180, 200, 30, 0, 51.84 + (180 - 103.68) * 0.3, 200 + 13 * 0.48, 0.48],
    [150, 800, 30, 0, 75, 800 + (13 * 800) / 700, 800 / 700],
  ];
  for (const [width, height, position, depth, x, foot, scale] of cases) {
    const fir = placed(width, height, position, depth);
    assert.ok(Math.abs(fir.x - x) < 1e-9, `x ${fir.x} for ${width}/${position}`);
    assert.ok(Math.abs(fir.foot - foot) < 1e-9, `foot ${fir.foot}`);
    assert.equal(fir.scale, scale);
  }
});

test('a flake lands on the highest bough top it crosses, unless it slips through or the bough is full', () => {
  const fir = placed();
  const b = BOUGHS[0]; // (-6, 182, 9, 0.62), the top bough
  const x = fir.x + b.x;
  const top = fir.foot - b.h;
  const phase = 0; // sin(0 + 2.4 * 0) = 0: no slip for bough 0
  assert.equal(catchFlake(fir, x, top - 5, top + 1, phase), 0);
  assert.equal(catchFlake(fir, x, top + 1, top + 3, phase), -1, 'it was already below the bough');
  assert.equal(catchFlake(fir, x, top - 9, top - 4, phase), -1, 'it has not reached it');
  assert.equal(catchFlake(fir, fir.x + 90, fir.foot - 50, fir.foot - 40, phase), -1, 'too far from the trunk');
  const slip = -Math.PI / 2; // sin(-π/2) = -1 for bough 0
  assert.notEqual(catchFlake(fir, x, top - 5, top + 1, slip), 0);
  for (let k = 0; k < 10; k += 1) addBoughSnow(fir, 0, 1, 1.8);
  assert.equal(fir.snow[0], BOUGH_CAPACITY);
  const snowTop = fir.foot - boughTop(fir, 0, b.x);
  assert.equal(catchFlake(fir, x, snowTop - 5, snowTop + 1, phase), -1, 'a full bough takes no more');
});

test('pressing the tree shakes it at most every 0.35 s and throws its snow sideways', () => {
  const fir = placed();
  fir.snow.fill(2.2);
  const throws = [];
  assert.equal(
    shakeFir(fir, 10, (x, y, count, side) => throws.push([count, side])),
    true,
  );
  assert.equal(throws.length, BOUGHS.length);
  assert.deepEqual(throws[0], [4, -1]);
  assert.deepEqual(throws[1], [4, 1]);
  assert.ok(fir.snow.every((s) => s === 0));
  assert.equal(
    shakeFir(fir, 10.2, () => {}),
    false,
    'a second shake within 0.35 s',
  );
  assert.equal(
    shakeFir(fir, 10.36, () => {}),
    true,
  );
  fir.rockAge = 0.1;
  assert.ok(Math.abs(rockAngle(fir) - 0.09 * Math.sin(3.3) * (1 - 0.1 / 0.65)) < 1e-12);
  fir.rockAge = 0.7;
  assert.equal(rockAngle(fir), 0);
  const hits = [
    [fir.x, fir.foot - 10, true],
    [fir.x + 85, fir.foot - 5, true],
    [fir.x + 85, fir.foot - 100, false],
    [fir.x, fir.foot - 216, false],
    [fir.x, fir.foot + 2, false],
  ];
  for (const [x, y, expected] of hits) assert.equal(hitsFir(fir, x, y), expected, `${x - fir.x}, ${fir.foot - y}`);
});

test('in the scene the boughs collect snow, a press shakes it off as powder, clearing empties them', () => {
  let s = 9;
  const random = () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 4294967296;
  };
  const snow = createSnow({ random, width: 800, height: 450 });
  configureSnow(snow, { density: 240, speed: 2.2, size: 1.8, treePosition: 50 });
  for (let i = 0; i < 600; i += 1) stepSnow(snow, 1 / 30);
  const total = () => snow.fir.snow.reduce((a, b) => a + b, 0);
  assert.ok(total() > 0, 'snow lies on the boughs');
  const particles = snow.particles.length;
  assert.equal(setSnowPointer(snow, { x: snow.fir.x, y: snow.fir.foot - 40 }, true), true);
  assert.equal(total(), 0);
  assert.ok(snow.particles.length > particles + BOUGHS.length);
  assert.equal(
    setSnowPointer(snow, { x: snow.fir.x, y: snow.fir.foot - 40 }, true),
    false,
    'holding is not a new press',
  );
  for (let i = 0; i < 300; i += 1) stepSnow(snow, 1 / 30);
  assert.ok(total() > 0);
  clearSnow(snow);
  assert.equal(total(), 0);
  configureSnow(snow, { showTree: false });
  for (let i = 0; i < 300; i += 1) stepSnow(snow, 1 / 30);
  assert.equal(total(), 0, 'no tree, no bough snow');
});
