import test from 'node:test';
import assert from 'node:assert/strict';

import {
  UNDO_LIMIT,
  fullMask,
  maskFromCutout,
  cornerSamples,
  backgroundPalette,
  backgroundMask,
  paintMask,
  maskedPixels,
  keepsAll,
  anyVisible,
  pushUndo,
} from '../../../../web/pages/desktop-skin/stickers/cutout.js';

// A width × height picture painted by colourAt(x, y) → [r, g, b, a].
function image(width, height, colourAt) {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) data.set(colourAt(x, y), (y * width + x) * 4);
  }
  return { data, width, height };
}
const WHITE = [255, 255, 255, 255];
const RED = [220, 30, 30, 255];

test('a subject touching one corner: only the colour the other corners share is background', () => {
  // A red block fills the top-left corner; white everywhere else.
  const picture = image(30, 30, (x, y) => (x < 12 && y < 12 ? RED : WHITE));
  const samples = cornerSamples(picture);
  assert.equal(samples.length, 4);
  assert.deepEqual(backgroundPalette(samples, 32), [
    [255, 255, 255],
    [255, 255, 255],
    [255, 255, 255],
  ]);
  const mask = backgroundMask(picture, 32);
  assert.equal(mask[5 * 30 + 5], 255, 'the red corner is kept');
  assert.equal(mask[20 * 30 + 20], 0, 'the white is removed');
  // White enclosed by the subject stays.
  const ring = image(30, 30, (x, y) => {
    const d = Math.hypot(x - 15, y - 15);
    return d < 10 && d > 5 ? RED : WHITE;
  });
  const ringMask = backgroundMask(ring, 32);
  assert.equal(ringMask[15 * 30 + 15], 255, 'the hole inside the ring stays');
  assert.equal(ringMask[0], 0);
});

test('four different corners: the first sample alone is the background; transparent corners give no sample', () => {
  const colours = [
    [10, 10, 10, 255],
    [250, 10, 10, 255],
    [10, 250, 10, 255],
    [10, 10, 250, 255],
  ];
  const picture = image(20, 20, (x, y) => colours[(y < 10 ? 0 : 2) + (x < 10 ? 0 : 1)]);
  assert.deepEqual(backgroundPalette(cornerSamples(picture), 20), [[10, 10, 10]]);
  const clear = image(20, 20, (x, y) => (x > 5 && x < 14 ? RED : [0, 0, 0, 0]));
  assert.equal(cornerSamples(clear).length, 0);
  const mask = backgroundMask(clear, 20);
  assert.equal(mask[0], 0, 'transparent pixels are always background');
  assert.equal(mask[10 * 20 + 10], 255);
});

test('the brush pulls the mask towards its target with a soft edge, along the whole stroke', () => {
  const mask = fullMask(40, 10);
  paintMask(mask, 40, 10, { x: 5, y: 5 }, { x: 35, y: 5 }, 4, 0);
  for (const x of [5, 15, 25, 35]) assert.equal(mask[5 * 40 + x], 0, `erased at ${x}`);
  assert.equal(mask[0], 255, 'outside the radius nothing changes');
  // A single dab: the rim (3.6 px from the centre of a 4 px brush) is only partly erased.
  const dab = fullMask(40, 10);
  paintMask(dab, 40, 10, { x: 20, y: 5 }, { x: 20, y: 5 }, 4, 0);
  const rim = dab[7 * 40 + 23];
  assert.ok(rim > 0 && rim < 255, `rim ${rim}`);
  paintMask(mask, 40, 10, { x: 20, y: 5 }, { x: 20, y: 5 }, 4, 255);
  assert.equal(mask[5 * 40 + 20], 255, 'restore brings it back');
});

test('a stored cut-out gives back the mask it implies; the masked picture and its checks', () => {
  const original = image(4, 1, (x) => [200, 0, 0, x === 3 ? 0 : 200]);
  const cutout = image(4, 1, (x) => [200, 0, 0, [200, 100, 0, 0][x]]);
  assert.deepEqual([...maskFromCutout(original, cutout)], [255, 128, 0, 255]);
  const shown = maskedPixels(original, Uint8Array.from([255, 128, 0, 255]));
  assert.deepEqual(
    [3, 7, 11, 15].map((i) => shown.data[i]),
    [200, 100, 0, 0],
  );
  assert.equal(original.data[7], 200, 'the original is untouched');
  assert.equal(keepsAll(fullMask(4, 1)), true);
  assert.equal(anyVisible(maskedPixels(original, new Uint8Array(4))), false);
  assert.equal(anyVisible(shown), true);
});

test('after 20 strokes only the last 15 can be undone', () => {
  const history = [];
  let mask = fullMask(2, 1);
  for (let k = 0; k < 20; k += 1) {
    pushUndo(history, mask);
    mask = Uint8Array.from([k, k]);
  }
  assert.equal(history.length, UNDO_LIMIT);
  // The oldest kept is the mask before the sixth stroke.
  assert.deepEqual([...history[0]], [4, 4]);
  assert.deepEqual([...history.at(-1)], [18, 18]);
});
