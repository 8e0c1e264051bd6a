import test from 'node:test';
import assert from 'node:assert/strict';

import {
  COLUMNS,
  createBuddySnow,
  setBuddySurface,
  catchOnBuddy,
  expireBuddySnow,
  columnCaps,
} from '../../../../web/pages/desktop-skin/christmas-snow/buddy-snow.js';
import {
  createSnow,
  configureSnow,
  stepSnow,
  setBuddy,
} from '../../../../web/pages/desktop-skin/christmas-snow/snow-model.js';
import { pointerCall, layerPlan } from '../../../../web/pages/desktop-skin/desktop.js';

// A pet window of 420 × 360 at (300, 200) with a rounded back over columns 20..75.
const outline = (lift = 0) =>
  Array.from({ length: COLUMNS }, (_, i) => (i < 20 || i > 75 ? 1 : 0.5 - lift + 0.1 * ((i - 48) / 28) ** 2));
const surface = (extra = {}) => ({
  x: 300,
  y: 200,
  width: 420,
  height: 360,
  headX: 0.5,
  headY: 0.3,
  active: false,
  typing: false,
  top: outline(),
  tail: null,
  keyboard: null,
  ...extra,
});
const pitch = 420 / COLUMNS;
const colX = (i) => 300 + (i + 0.5) * pitch;
const topY = (buddy, i) => 200 + buddy.banks.top.outline[i] * 360 - buddy.banks.top.depth[i];

function snowy() {
  const buddy = createBuddySnow();
  setBuddySurface(buddy, surface(), 0, () => {});
  for (let k = 0; k < 40; k += 1) {
    for (const i of [30, 40, 48, 56, 66]) {
      const y = topY(buddy, i);
      assert.equal(catchOnBuddy(buddy, colX(i), y - 3, y + 1, 0.8, 1), true);
    }
  }
  return buddy;
}

test('flakes crossing the coat land there and spread powder up to the column capacities', () => {
  const buddy = snowy();
  const depth = buddy.banks.top.depth;
  assert.ok(depth[48] > 5, `depth ${depth[48]}`);
  assert.ok(depth.every((d, i) => d <= buddy.banks.top.caps[i] + 1e-9));
  assert.equal(depth[10], 0, 'nothing where there is no coat');
  assert.equal(depth[20], 0, 'the edge of a gap holds nothing');
  // A flake that was already below the snow top, or beside the pet, is not caught.
  const y = topY(buddy, 48);
  assert.equal(catchOnBuddy(buddy, colX(48), y + 2, y + 4, 0.8, 1), false);
  assert.equal(catchOnBuddy(buddy, 250, 0, 1000, 0.8, 1), false);
  const caps = columnCaps(Float64Array.from(outline()), { width: 420, height: 360 }, 'keyboard');
  assert.ok(Math.max(...caps) <= 0.56 * 0.032 * 360 * 1.03 + 1e-9);
});

test('moving, typing, an active pet or a changed outline throws the snow off as clumps', () => {
  const cases = [
    // change, banks cleared, clumps expected
    [{ x: 303 }, 'all', true],
    [{ x: 300.5 }, 'none', false],
    [{ active: true }, 'top', true],
    [{ headX: 0.53 }, 'top', true],
    [{ typing: true }, 'keyboard only', false],
    [{ top: outline(0.05) }, 'top', true],
  ];
  for (const [change, cleared, clumps] of cases) {
    const buddy = snowy();
    const before = buddy.banks.top.depth.reduce((a, b) => a + b, 0);
    const sheds = [];
    setBuddySurface(buddy, surface(change), 1, (x, y, depth, side) => sheds.push({ x, side }));
    const after = buddy.banks.top.depth.reduce((a, b) => a + b, 0);
    if (cleared === 'all' || cleared === 'top') assert.equal(after, 0, JSON.stringify(change));
    else assert.ok(Math.abs(after - before) < 1e-9, JSON.stringify(change));
    assert.equal(sheds.length > 0, clumps, JSON.stringify(change));
    for (let k = 1; k < sheds.length; k += 1) assert.ok(sheds[k].x - sheds[k - 1].x >= 7, 'clumps at least 7 px apart');
    const head = (change.x ?? 300) + 420 * (change.headX ?? 0.5);
    for (const shed of sheds) assert.equal(shed.side, shed.x < head ? -1 : 1, 'thrown away from the head');
  }
});

test("the pet's snow goes when the pet stops reporting, and stays out of the preview and when switched off", () => {
  const buddy = snowy();
  assert.equal(expireBuddySnow(buddy, 1.1), false);
  assert.equal(expireBuddySnow(buddy, 1.3), true);
  assert.equal(
    buddy.banks.top.depth.reduce((a, b) => a + b, 0),
    0,
  );
  assert.equal(buddy.surface, null);
  for (const [options, taken] of [
    [{ preview: true }, false],
    [{}, true],
  ]) {
    for (const buddySnow of [true, false]) {
      const snow = createSnow({ width: 1200, height: 800, ...options });
      configureSnow(snow, { buddySnow });
      setBuddy(snow, surface());
      assert.equal(snow.buddy.surface !== null, taken && buddySnow, `${JSON.stringify(options)} ${buddySnow}`);
    }
  }
});

test('in the scene falling snow settles on the pet', () => {
  let s = 21;
  const random = () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 4294967296;
  };
  const snow = createSnow({ random, width: 1000, height: 700 });
  configureSnow(snow, { buddySnow: true, density: 240, speed: 2.2, size: 1.8, showTree: false });
  for (let i = 0; i < 300; i += 1) {
    if (i % 3 === 0) setBuddy(snow, surface());
    stepSnow(snow, 1 / 30);
  }
  assert.ok(snow.buddy.banks.top.depth.reduce((a, b) => a + b, 0) > 10);
  configureSnow(snow, { accumulation: false });
  assert.ok(snow.buddy.banks.top.depth.reduce((a, b) => a + b, 0) > 10, 'kept when only accumulation goes off');
  configureSnow(snow, { buddySnow: false });
  assert.equal(
    snow.buddy.banks.top.depth.reduce((a, b) => a + b, 0),
    0,
  );
});

test('layer pointer events become scene calls by mode', () => {
  const size = { width: 1000, height: 600 };
  const view = { left: 10, top: 20, scale: 2 };
  const cases = [
    ['christmas-snow', { type: 'hover', x: 0.5, y: 0.25, down: true }, ['setPointer', { x: 500, y: 150 }, true]],
    ['christmas-snow', { type: 'leave' }, ['setPointer', null, false]],
    [
      'christmas-snow',
      { type: 'buddy', x: 110, y: 220, width: 420 },
      ['setBuddySurface', { type: 'buddy', x: 100, y: 200, width: 420 }],
    ],
    ['christmas-snow', { type: 'game' }, null],
    ['stickers', { type: 'hover', x: 0.5, y: 0.5 }, ['setCursor', { x: 600, y: 300 }]],
    ['stickers', { type: 'game', left: true }, ['gameInput', { type: 'game', left: true }]],
    ['stickers', { type: 'leave' }, ['setCursor', null]],
    ['stickers', null, null],
  ];
  for (const [mode, payload, expected] of cases) assert.deepEqual(pointerCall(mode, payload, size, view), expected);
  const plans = [
    [{ activeSkin: 'christmas-snow' }, 'skin', { mode: 'christmas-snow', scene: false, pollLedges: false }],
    [{ activeSkin: 'christmas-snow' }, 'snow', { mode: 'christmas-snow', scene: true, pollLedges: true }],
    [
      { activeSkin: 'christmas-snow', christmasSnow: { accumulation: false } },
      'snow',
      { mode: 'christmas-snow', scene: true, pollLedges: false },
    ],
    [{ activeSkin: 'stickers' }, 'skin', { mode: 'stickers', scene: true, pollLedges: false }],
  ];
  for (const [options, layer, plan] of plans) assert.deepEqual(layerPlan(options, layer), plan);
});
