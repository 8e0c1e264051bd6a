import test from 'node:test';
import assert from 'node:assert/strict';

import {
  normalizeDrawing,
  normalizeLineDrawing,
  eraseDrawing,
  drawingProfile,
  profileRadius,
  drawingStrokes,
} from '../../../../web/pages/pets/cat/core/hand-drawing.js';
import { spotOutline, spotContains, SPOT_SHAPES } from '../../../../web/pages/pets/cat/core/spot-shapes.js';

const circle = (r, n = 48, cx = 0, cy = 0) =>
  Array.from({ length: n }, (_, i) => [
    cx + r * Math.cos((i / n) * 2 * Math.PI),
    cy + r * Math.sin((i / n) * 2 * Math.PI),
  ]);

test('a drawing of 300 points is resampled to 128; repeats collapse; values are clamped', () => {
  const many = Array.from({ length: 300 }, (_, i) => [i / 300, Math.sin(i / 30)]);
  assert.equal(normalizeDrawing(many).length, 128);
  assert.deepEqual(
    normalizeDrawing([
      [0, 0],
      [0, 0],
      [0.5, 0.5],
    ]),
    [
      [0, 0],
      [0.5, 0.5],
    ],
  );
  assert.deepEqual(
    normalizeDrawing([
      [5, -5],
      ['a', 1],
      [0.123456, 0],
    ]),
    [
      [1.3, -1.3],
      [0.1235, 0],
    ],
  );
  assert.deepEqual(normalizeDrawing('nope'), []);
});

test('line drawings keep at most 32 strokes of two points or more', () => {
  const strokes = [];
  for (let i = 0; i < 40; i += 1) strokes.push([0, i / 100], [0.5, i / 100], null);
  strokes.push([0.9, 0.9]);
  const line = normalizeLineDrawing([[0.1, 0.1], null, ...strokes]);
  // The single-point stroke counts among the first 32 before it is dropped.
  assert.equal(drawingStrokes(line).length, 31);
  assert.ok(drawingStrokes(line).every((s) => s.length >= 2));
});

test('erasing across a line splits it into two strokes', () => {
  const line = [
    [-1, 0],
    [1, 0],
  ];
  const out = eraseDrawing(line, [0, 0.5], [0, -0.5], 0.1);
  const strokes = drawingStrokes(out);
  assert.equal(strokes.length, 2);
  assert.ok(strokes[0].every(([x]) => x < -0.09));
  assert.ok(strokes[1].every(([x]) => x > 0.09));
});

test('head profiles need an outline around the centre with room to spare', () => {
  const profile = drawingProfile(circle(0.8));
  assert.equal(profile.length, 96);
  assert.ok(Math.abs(profileRadius(profile, 1.234) - 0.8) < 0.01);
  assert.equal(drawingProfile(circle(0.5, 48, 0.8, 0)), null, 'outline does not surround the centre');
  assert.equal(
    drawingProfile([
      [-0.1, -1],
      [0.1, -1],
      [0.1, 1],
      [-0.1, 1],
    ]),
    null,
    'passes within 0.15 of the centre',
  );
  assert.equal(
    drawingProfile([
      [0, 1],
      [1, 0],
    ]),
    null,
  );
  assert.ok(
    drawingProfile(circle(2)).every((r) => r === 1.3),
    'radii are capped',
  );
});

test('spot outlines and the wrapped hit test', () => {
  assert.deepEqual(
    SPOT_SHAPES.map((s) => s.id),
    ['natural', 'round', 'heart', 'star', 'flower', 'diamond', 'custom'],
  );
  assert.equal(spotOutline({ shape: 'star' }).length, 10);
  assert.deepEqual(spotOutline({ shape: 'diamond', rx: 0.2, ry: 0.1 }), [
    [0, 0.1],
    [0.2, 0],
    [0, -0.1],
    [-0.2, 0],
  ]);
  const spot = { shape: 'round', u: 0.98, v: 0.5, rx: 0.05, ry: 0.05 };
  assert.ok(spotContains(spot, 0.01, 0.5), 'the coat wraps around u = 1');
  assert.ok(!spotContains(spot, 0.1, 0.5));
  const tall = { shape: 'diamond', u: 0.5, v: 0.5, rx: 0.02, ry: 0.2, rotation: Math.PI / 2 };
  assert.ok(spotContains(tall, 0.65, 0.5), 'rotated a quarter turn the spot lies along u');
  assert.ok(!spotContains(tall, 0.5, 0.65));
  const custom = {
    shape: 'custom',
    u: 0.5,
    v: 0.5,
    rx: 0.1,
    ry: 0.1,
    drawing: [
      [0, 0],
      [1, 0],
      [1, 1],
    ],
  };
  assert.ok(spotContains(custom, 0.58, 0.52));
  assert.ok(!spotContains(custom, 0.42, 0.52));
  assert.ok(spotContains({ ...custom, mirrored: true }, 0.42, 0.52));
});
