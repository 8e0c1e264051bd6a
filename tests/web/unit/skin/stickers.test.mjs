import test from 'node:test';
import assert from 'node:assert/strict';

import {
  makeBody,
  repel,
  integrate,
  separatePairs,
  stepStickers,
  localPoint,
} from '../../../../web/pages/desktop-skin/stickers/physics.js';
import { removeOuterWhite, erodeAlpha, alphaBox, fitSide } from '../../../../web/pages/desktop-skin/stickers/image.js';

const config = { gravity: 900, bounce: 0.55, interactive: true };
const body = (extra = {}) => ({ ...makeBody({ id: 'a', x: 0.5, y: 0.5 }, 100, 60, 675, null, () => 0.5), ...extra });

test('a sticker resting on the floor lifts off when the pointer first comes close from above', () => {
  const resting = body({ py: 675 - 43, vy: 0 });
  repel(resting, { x: resting.px, y: resting.py - 50 }, 675, 1 / 120);
  assert.ok(resting.vy <= -440, `vy ${resting.vy}`);
  assert.equal(resting.hovering, true);
  // Only the first approach kicks: staying close pushes by the impulse alone.
  const vy = resting.vy;
  repel(resting, { x: resting.px, y: resting.py - 50 }, 675, 1 / 120);
  assert.ok(resting.vy > vy - 100);
  // Leaving the reach ends the hover; without a pointer too.
  repel(resting, { x: 0, y: 0 }, 675, 1 / 120);
  assert.equal(resting.hovering, false);
});

test('walls and floor: reflected with the bounce, slow floor hits stop, speed capped by the pointer', () => {
  const cases = [
    // start, expected after one step of 1/60 s
    [
      { px: 10, vx: -100, vy: 0, py: 300 },
      (b) => b.px === b.r && b.vx > 0 && Math.abs(b.vx - 100 * Math.exp(-0.35 / 60) * 0.55) < 1e-6,
    ],
    [{ py: 675, vy: 5 }, (b) => b.vy === 0 && b.py === 675 - b.r],
    [{ py: 675, vy: 400 }, (b) => b.vy < 0 && Math.abs(b.vy + (400 + 15) * 0.55) < 1e-6],
  ];
  for (const [start, check] of cases) {
    const b = body(start);
    integrate(b, config, 675, 1 / 60);
    assert.ok(check(b), JSON.stringify(b));
  }
  const fast = body({ vx: 1490, vy: 0 });
  repel(fast, { x: fast.px - 10, y: fast.py }, 675, 0.03);
  assert.ok(Math.hypot(fast.vx, fast.vy) <= 1500 + 1e-9);
});

test('overlapping stickers are pushed apart and approaching ones exchange an impulse', () => {
  const a = body({ px: 500, py: 300, vx: 100, vy: 0 });
  const b = body({ id: 'b', px: 520, py: 300, vx: -100, vy: 0 });
  separatePairs([a, b], 0.55);
  assert.ok(b.px - a.px >= a.r + b.r - 1e-6, 'no overlap left');
  assert.ok(a.vx < 0 && b.vx > 0, 'they move apart');
  assert.ok(Math.abs(a.vx + b.vx) < 1e-9, 'momentum kept');
  // Coinciding centres are parted along +x.
  const c = body({ px: 500, py: 300, vx: 0 });
  const d = body({ id: 'd', px: 500, py: 300, vx: 0 });
  separatePairs([c, d], 0.55);
  assert.ok(d.px > c.px);
  assert.equal(c.py, d.py);
});

test('a non-interactive layer ignores the pointer; bodies keep their motion across configurations', () => {
  const b = body({ py: 300, vx: 0, vy: 0 });
  stepStickers([b], { ...config, interactive: false, gravity: 0 }, { x: b.px, y: b.py + 1 }, 675, 1 / 60);
  assert.equal(b.vx, 0);
  assert.equal(b.vy, 0);
  const kept = makeBody({ id: 'a', x: 0.1, y: 0.1 }, 10, 10, 675, { px: 7, py: 8, vx: 9, vy: 10, angle: 1 });
  assert.deepEqual([kept.px, kept.py, kept.vx, kept.vy, kept.angle], [7, 8, 9, 10, 1]);
  const fresh = makeBody({ id: 'n', x: 0.25, y: 0.5 }, 10, 10, 600, null, () => 1);
  assert.deepEqual([fresh.px, fresh.py, fresh.vx, fresh.vy], [300, 300, 35, 0]);
});

test('hit points inside the rotated rectangle only', () => {
  const b = body({ px: 100, py: 100, w: 40, h: 20, angle: Math.PI / 2 });
  assert.ok(localPoint(b, 100, 115));
  assert.equal(localPoint(b, 115, 100), null);
});

// A w × h RGBA buffer from rows of characters: '.' transparent, 'w' white, 'k' black.
function picture(rows) {
  const height = rows.length;
  const width = rows[0].length;
  const data = new Uint8ClampedArray(width * height * 4);
  rows
    .join('')
    .split('')
    .forEach((ch, i) => {
      const [v, a] = ch === 'w' ? [255, 255] : ch === 'k' ? [0, 255] : [0, 0];
      data.set([v, v, v, a], i * 4);
    });
  return { data, width, height };
}
const alphaRows = (image) =>
  Array.from({ length: image.height }, (_, y) =>
    Array.from({ length: image.width }, (_, x) => (image.data[(y * image.width + x) * 4 + 3] ? '#' : '.')).join(''),
  );

test('outer white is removed, white enclosed by the picture stays; erosion and the crop box', () => {
  const image = removeOuterWhite(picture(['wwwww', 'wkkkw', 'wkwkw', 'wkkkw', 'wwwww']), 235);
  assert.deepEqual(alphaRows(image), ['.....', '.###.', '.###.', '.###.', '.....']);
  assert.deepEqual(alphaBox(image), { x: 1, y: 1, width: 3, height: 3 });
  erodeAlpha(image, 1);
  assert.deepEqual(alphaRows(image), ['.....', '.....', '..#..', '.....', '.....']);
  erodeAlpha(image, 1);
  assert.equal(alphaBox(image), null, 'a picture trimmed away has no box');
  assert.deepEqual(fitSide(2048, 1024), { width: 512, height: 256 });
  assert.deepEqual(fitSide(100, 3), { width: 100, height: 3 });
});
