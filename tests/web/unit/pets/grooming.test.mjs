import test from 'node:test';
import assert from 'node:assert/strict';

import {
  normalizeFur,
  switchFurStyle,
  resetFurStyle,
  normalizePaint,
  normalizeGradientPaint,
  brushSegment,
  groomGesture,
  groomLengths,
  groomScale,
  groomPixels,
  groomDirections,
  compactGroom,
  GROOM_LIMIT,
} from '../../../../web/pages/pets/cat/core/coat-grooming-data.js';
import { normalizeTattoos } from '../../../../web/pages/pets/cat/core/coat-image-decals.js';

const dab = (i) => ({ part: 'body', u: (i % 100) / 100, v: 0.5, radius: 0.05, length: 1.2, n: i });
const png = 'data:image/png;base64,iVBORw0KGgo=';

test('600 fur dabs keep the last 512', () => {
  const fur = normalizeFur({ groom: Array.from({ length: 600 }, (_, i) => dab(i)) });
  assert.equal(fur.groom.length, GROOM_LIMIT);
  assert.equal(fur.groom[0].u, (88 % 100) / 100, 'the first kept dab is the 89th');
  assert.equal(fur.groom[0].n, undefined, 'unknown dab fields are not kept');
});

test('dab fields by mode', () => {
  const [plain, grow, trim, bad] = normalizeFur({
    groom: [
      { part: 'tail', u: 2, radius: 0.001, outward: 0.5, strength: 0.9 },
      { part: 'head', mode: 'grow', strength: 0, outward: 3, lockStyle: 'flat', direction: [2, 0, -0.5] },
      { part: 'head', mode: 'trim', lockStyle: 'flat', direction: [1, 0, 0] },
      { part: 'nose' },
    ],
  }).groom.concat([undefined]);
  assert.deepEqual(plain, { part: 'tail', u: 1, v: 0.5, radius: 0.01, length: 1 });
  assert.deepEqual(grow, {
    part: 'head',
    u: 0.25,
    v: 0.5,
    radius: 0.06,
    length: 1,
    mode: 'grow',
    strength: 0.0001,
    outward: 1,
    lockStyle: 'flat',
    direction: [1, 0, -0.5],
  });
  assert.deepEqual(trim, { part: 'head', u: 0.25, v: 0.5, radius: 0.06, length: 1, mode: 'trim', strength: 0.25 });
  assert.equal(bad, undefined, 'unknown regions are dropped');
});

test('base maps are kept only whole and in range', () => {
  const ok = new Array(4096).fill(1.2);
  const fur = normalizeFur({
    groomBase: JSON.parse(
      JSON.stringify({ head: ok, body: new Array(4095).fill(1), tail: [...ok.slice(1), -0.1], __proto__: ok }),
    ),
    groomFlowBase: { head: new Array(4096).fill(2) },
    groomDirectionBase: { body: new Array(16384).fill(-1) },
  });
  assert.deepEqual(Object.keys(fur.groomBase), ['head']);
  assert.equal(fur.groomFlowBase, undefined);
  assert.equal(fur.groomDirectionBase.body.length, 16384);
});

test('fur fields clamp and fall back by style', () => {
  const long = normalizeFur({ enabled: true, length: 9, curl: -1 }, { style: 'long', softness: 0.3 });
  assert.equal(long.style, 'long');
  assert.equal(long.length, 1.5);
  assert.equal(long.curl, 0);
  assert.equal(long.softness, 0.3);
  const short = normalizeFur({ style: 'short' }, { style: 'long', softness: 0.3, enabled: true });
  assert.equal(short.enabled, true);
  assert.equal(short.softness, 0.55, 'a fallback of another style does not lend its shape');
  assert.equal(short.length, 1.5);
  assert.deepEqual(normalizeFur(null).gradient, {
    mode: 'natural',
    strength: 0.65,
    rootShade: -0.18,
    tipShade: 0.28,
    variation: 0.3,
    rootColor: '#625b55',
    tipColor: '#e4ded4',
  });
});

test('switching long -> short -> long restores the long profile exactly', () => {
  const start = normalizeFur({
    enabled: true,
    style: 'long',
    length: 1.3,
    chest: 0.4,
    gradient: { mode: 'custom', rootColor: '#102030' },
    groom: [{ part: 'body', mode: 'grow', strength: 0.5 }],
    gradientPaint: [{ part: 'tail', rootColor: '#111111', tipColor: '#eeeeee', points: [[0.2, 0.2]] }],
  });
  const short = switchFurStyle(start, 'short', { style: 'short', length: 0.9 });
  assert.equal(short.style, 'short');
  assert.equal(short.length, 0.9);
  assert.deepEqual(short.groom, []);
  const back = switchFurStyle(short, 'long', {});
  const { profiles, ...rest } = back;
  const { profiles: _none, ...startRest } = start;
  assert.deepEqual(rest, startRest);
  assert.equal(profiles.short.length, 0.9);
  assert.deepEqual(normalizeFur(back), back, 'the stored profile survives normalisation');
  const reset = resetFurStyle(back, {});
  assert.equal(reset.length, 0.85);
  assert.deepEqual(reset.groom, []);
  assert.equal(reset.profiles.short.length, 0.9);
  assert.deepEqual(switchFurStyle(back, 'fuzzy', {}), normalizeFur(back));
});

test('paint strokes', () => {
  const stroke = {
    part: 'body',
    color: '#ABCDEF',
    radius: 1,
    points: Array.from({ length: 300 }, (_, i) => [i / 300, 2]),
  };
  const [s] = normalizePaint([
    stroke,
    { part: 'wing', color: '#000000', points: [[0, 0]] },
    { part: 'head', color: 'red', points: [[0, 0]] },
  ]);
  assert.equal(s.points.length, 256);
  assert.deepEqual(s.points[0], [0, 1]);
  assert.equal(s.color, '#abcdef');
  assert.equal(s.radius, 0.15);
  assert.equal(normalizePaint([stroke, stroke]).length, 2);
  assert.deepEqual(normalizePaint([{ part: 'head', color: '#000000', points: [[NaN, 0], 'x'] }]), []);
  assert.equal(normalizePaint(Array.from({ length: 130 }, () => stroke)).length, 128);
  assert.deepEqual(normalizeGradientPaint([{ part: 'head', rootColor: '#000000', points: [[0, 0]] }]), []);
  assert.equal(
    normalizeGradientPaint([{ part: 'head', rootColor: '#000000', tipColor: '#FFFFFF', points: [[0, 0]] }])[0].radius,
    0.035,
  );
});

test('a brush stroke crossing the seam takes the short way', () => {
  const points = brushSegment(
    { part: 'body', u: 0.98, v: 0.5 },
    { part: 'body', u: 0.02, v: 0.5, color: '#ffffff' },
    0.015,
  );
  assert.equal(points.length, 3, 'the short way is 4 % of the width');
  assert.ok(
    points.every((p) => p.u >= 0.98 || p.u <= 0.02 + 1e-9),
    JSON.stringify(points),
  );
  assert.ok(Math.abs(points.at(-1).u - 0.02) < 1e-9);
  assert.equal(points[0].color, '#ffffff');
  assert.deepEqual(brushSegment({ part: 'head', u: 0.1, v: 0.1 }, { part: 'body', u: 0.9, v: 0.9 }, 0.01), [
    { part: 'body', u: 0.9, v: 0.9 },
  ]);
  assert.equal(brushSegment({ part: 'body', u: 0, v: 0 }, { part: 'body', u: 0, v: 1 }, 0.001).length, 64);
});

test('groom gestures', async (t) => {
  const cases = [
    [1, 2, 'keep', 'keep'],
    [0, 10, 1, 0],
    [10, 2, 0, 1],
    [-3, -8, 0, 1],
    [4, 4, 0, 1],
  ];
  for (const [dx, dy, prev, want] of cases)
    await t.test(`${dx},${dy}`, () => assert.equal(groomGesture(dx, dy, prev), want));
});

test('a grow dab of strength 0.5 on base length 1 reaches 1.5 at its centre', () => {
  const fur = normalizeFur({
    groom: [{ part: 'body', u: (32 + 0.5) / 64, v: (16 + 0.5) / 64, radius: 0.1, mode: 'grow', strength: 0.5 }],
  });
  const lengths = groomLengths(fur, 'body');
  assert.ok(Math.abs(lengths[16 * 64 + 32] - 1.5) < 1e-6);
  assert.equal(lengths[0], 1);
  assert.ok(groomScale(fur) >= 1.5);
  const px = groomPixels(fur, 'body');
  const i = (16 * 64 + 32) * 4;
  assert.equal(((px[i] << 8) | px[i + 1]) / 65535, 1.5 / groomScale(fur));
  // A trim never goes below nothing; a plain dab sets its length.
  const trim = normalizeFur({
    groom: [
      { part: 'head', u: 0.5, v: 0.5, radius: 0.2, mode: 'trim', strength: 1 },
      { part: 'head', u: 0.5, v: 0.5, radius: 0.2, mode: 'trim', strength: 1 },
    ],
  });
  assert.equal(groomLengths(trim, 'head', 8)[4 * 8 + 4], 0);
  const set = normalizeFur({ groom: [{ part: 'tail', u: 0.5, v: 0.5, radius: 0.2, length: 0.3 }] });
  assert.ok(Math.abs(groomLengths(set, 'tail', 8)[4 * 8 + 4] - 0.3) < 1e-6);
});

test('compacting bakes the dabs without changing the result', () => {
  const fur = normalizeFur({
    groom: [
      {
        part: 'body',
        u: 0.5,
        v: 0.5,
        radius: 0.2,
        mode: 'grow',
        strength: 0.4,
        outward: 0.8,
        lockStyle: 'flat',
        direction: [0, 1, 0],
      },
      { part: 'tail', u: 0.1, v: 0.2, radius: 0.1, mode: 'trim', strength: 0.3 },
    ],
  });
  const baked = compactGroom(fur);
  assert.deepEqual(baked.groom, []);
  assert.deepEqual(Object.keys(baked.groomBase).sort(), ['body', 'tail']);
  const before = groomLengths(fur, 'body');
  const after = groomLengths(baked, 'body');
  for (let i = 0; i < before.length; i += 1) assert.ok(Math.abs(before[i] - after[i]) < 1e-4);
  assert.ok(Math.abs(groomDirections(baked, 'body')[(32 * 64 + 32) * 4 + 1] - 1) < 1e-4);
  assert.deepEqual(normalizeFur(baked), baked, 'the baked maps pass the checks');
});

test('tattoos: the first 12 entries are considered', () => {
  const ok = { part: 'body', image: png };
  assert.equal(normalizeTattoos(Array.from({ length: 13 }, () => ok)).length, 12);
  const list = [
    ...Array.from({ length: 11 }, () => ok),
    { part: 'body', image: 'data:image/gif;base64,R0lG' },
    { ...ok, name: 'thirteenth' },
  ];
  const kept = normalizeTattoos(list);
  assert.equal(kept.length, 11, 'an invalid entry among the first 12 does not pull in the 13th');
  assert.deepEqual(kept[0], {
    part: 'body',
    image: png,
    name: '图片纹身',
    u: 0.25,
    v: 0.5,
    width: 0.25,
    height: 0.25,
    rotation: 0,
    opacity: 1,
    mirrored: false,
  });
  assert.deepEqual(
    normalizeTattoos([
      { ...ok, image: 'data:image/png;base64,<script>' },
      { ...ok, part: 'ear' },
    ]),
    [],
  );
  assert.equal(normalizeTattoos([{ ...ok, image: `data:image/png;base64,${'A'.repeat(1_500_001)}` }]).length, 0);
});
