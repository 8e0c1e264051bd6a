// The coat painting's pure parts: cache digests, the coat panel's thumbnail
// queue (batches, failures, the bound), gradient paint, the lock textures
// and the region colours.
import test from 'node:test';
import assert from 'node:assert/strict';

import { textDigest, textDigestSync } from '../../../../web/pages/pets/cat/core/text-digest.js';
import { createThumbnails, THUMB_BATCH } from '../../../../web/pages/pets/coat-panel.js';
import { gradientPaintPixels } from '../../../../web/pages/pets/cat/rendering/coat-gradient-paint.js';
import { buildTuftHeightPixels } from '../../../../web/pages/pets/cat/rendering/coat-tuft-texture.js';
import { buildShortCoatPixels } from '../../../../web/pages/pets/cat/rendering/coat-short-texture.js';
import { lockHash } from '../../../../web/pages/pets/cat/rendering/coat-lock-hash.js';
import { regionColor } from '../../../../web/pages/pets/cat/rendering/coat-regions.js';
import { haloFilter } from '../../../../web/pages/pets/cat/rendering/coat-halo.js';

const settle = async () => {
  for (let i = 0; i < 50; i += 1) await new Promise((r) => setImmediate(r));
};

test('digests of appearance texts are short, stable and tell texts apart', async () => {
  const huge = JSON.stringify({ tattoos: [{ image: 'data:image/png;base64,' + 'A'.repeat(2_000_000) }] });
  const a = await textDigest(huge);
  assert.ok(a.length < 80);
  assert.equal(await textDigest(huge), a);
  assert.notEqual(await textDigest(huge.replace('AA"', 'AB"')), a);
  const sync = textDigestSync(huge);
  assert.ok(sync.length < 40);
  assert.notEqual(textDigestSync('ab'), textDigestSync('ba'));
});

test('thumbnails render in batches of six, mark failed batches and stay bounded', async () => {
  const batches = [];
  let changes = 0;
  const previews = async (list) => {
    batches.push(list.length);
    if (list.some((a) => a.fail)) throw new Error('no engine');
    return list.map((a) => `data:image/png;base64,${a.n}`);
  };
  const thumbs = createThumbnails(
    previews,
    () => {
      changes += 1;
    },
    { limit: 10 },
  );
  const items = Array.from({ length: 8 }, (_, n) => ({ n }));
  assert.deepEqual(
    items.map((a) => thumbs.get(a).state),
    Array(8).fill('pending'),
  );
  await settle();
  assert.deepEqual(batches, [THUMB_BATCH, 2]);
  assert.equal(changes, 2);
  assert.equal(thumbs.get(items[7]).url, 'data:image/png;base64,7');
  // Asking again renders nothing.
  thumbs.get(items[0]);
  await settle();
  assert.equal(batches.length, 2);
  const failing = { n: 99, fail: true };
  thumbs.get(failing);
  await settle();
  assert.equal(thumbs.get(failing).state, 'failed');
  for (let n = 100; n < 120; n += 1) thumbs.get({ n });
  assert.ok(thumbs.size <= 10);
});

test('two overlapping dabs of one gradient stroke give the colour of one dab', () => {
  const stroke = (points) => [
    { part: 'body', rootColor: '#ff0000', tipColor: '#0000ff', strength: 0.6, variation: 0.3, radius: 0.05, points },
  ];
  const one = gradientPaintPixels(stroke([[0.5, 0.5]]), 'body', 64);
  const two = gradientPaintPixels(
    stroke([
      [0.5, 0.5],
      [0.5, 0.5],
    ]),
    'body',
    64,
  );
  assert.deepEqual(two.root, one.root);
  assert.deepEqual(two.tip, one.tip);
  const centre = (32 * 64 + 32) * 4;
  assert.deepEqual([...one.root.slice(centre, centre + 4)], [255, 0, 0, 153]);
  assert.equal(one.tip[centre + 2], 255);
  // Other parts and far texels stay transparent.
  assert.equal(
    gradientPaintPixels(stroke([[0.5, 0.5]]), 'head', 64).root.some((x) => x),
    false,
  );
  assert.equal(one.root[3], 0);
  // A dab at the seam paints both edges.
  const seam = gradientPaintPixels(stroke([[0.995, 0.5]]), 'body', 64);
  assert.ok(seam.root[(32 * 64 + 0) * 4 + 3] > 0 && seam.root[(32 * 64 + 63) * 4 + 3] > 0);
});

test('lock textures are seeded, cached per region class and differ between classes', () => {
  assert.equal(lockHash(3, 4, 83), lockHash(3, 4, 83));
  assert.notEqual(lockHash(3, 4, 83), lockHash(4, 3, 83));
  for (let i = 0; i < 50; i += 1) {
    const h = lockHash(i, i * 7, 29);
    assert.ok(h >= 0 && h <= 1);
  }
  const body = buildTuftHeightPixels('body', 64);
  assert.equal(buildTuftHeightPixels('body', 64), body);
  assert.notDeepEqual(buildTuftHeightPixels('head', 64), body);
  const heights = body.filter((_, i) => i % 4 === 0);
  assert.ok(Math.max(...heights) > 200 && Math.min(...heights) < 60, 'locks rise out of gaps');
  const short = buildShortCoatPixels('tail', 64);
  const undercoat = Math.round(0.36 * 255);
  assert.ok(short.filter((_, i) => i % 4 === 0).every((r) => r >= undercoat));
});

test('region colours fall back to the inner ear, paw and fur colours; the halo is four 1 px shadows', () => {
  const skin = { fur: '#111111', paw: '#222222', earInner: '#333333', earLeft: '#444444' };
  assert.deepEqual(
    ['earLeft', 'earRight', 'earInnerLeft', 'pawFrontRight', 'pawBackLeft', 'armLeft'].map((p) => regionColor(skin, p)),
    ['#444444', '#111111', '#333333', '#222222', '#222222', '#111111'],
  );
  assert.equal(haloFilter('#abcdef').match(/drop-shadow\(/g).length, 4);
  assert.match(haloFilter('#abcdef'), /drop-shadow\(1px 0px 0 #abcdef\)/);
});
