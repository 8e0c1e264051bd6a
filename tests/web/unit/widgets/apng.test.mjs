// The widget page's APNG reader: chunks, frames, delays and the stand-alone
// PNG made for each frame; data URLs. The built-in pictures are painted by
// the build's own script and read back here.
import test from 'node:test';
import assert from 'node:assert/strict';
import { inflateSync, deflateSync } from 'node:zlib';

import {
  crc32,
  pngChunk,
  concatBytes,
  PNG_SIGNATURE,
  parseApng,
  readChunks,
  dataUrlBytes,
  timeline,
  frameAt,
} from '../../../../web/renderers/widgets/apng.js';
import { paint, WIDGET_IDS } from '../../../../tools/widgetart/generate.mjs';

const be32 = (n) => Uint8Array.of((n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255);
const be16 = (n) => Uint8Array.of((n >>> 8) & 255, n & 255);

function ihdr(w, h, colourType = 6) {
  return pngChunk('IHDR', concatBytes([be32(w), be32(h), Uint8Array.of(8, colourType, 0, 0, 0)]));
}
function fctl(seq, w, h, x, y, num, den, dispose = 0, blend = 0) {
  return pngChunk(
    'fcTL',
    concatBytes([be32(seq), be32(w), be32(h), be32(x), be32(y), be16(num), be16(den), Uint8Array.of(dispose, blend)]),
  );
}
const fdat = (seq, data) => pngChunk('fdAT', concatBytes([be32(seq), data]));

test('crc32 matches the known check value', () => {
  assert.equal(crc32(new TextEncoder().encode('123456789')), 0xcbf43926);
  assert.equal(crc32(new TextEncoder().encode('IEND')), 0xae426082);
});

test('frames take their delays, rectangles and data; an IDAT before any frame control is not a frame', () => {
  const hidden = Uint8Array.of(1, 2, 3);
  const bytes = concatBytes([
    PNG_SIGNATURE,
    ihdr(10, 8, 3),
    pngChunk('PLTE', Uint8Array.of(0, 0, 0, 255, 255, 255)),
    pngChunk('tRNS', Uint8Array.of(0)),
    pngChunk('acTL', concatBytes([be32(2), be32(0)])),
    pngChunk('IDAT', hidden),
    fctl(0, 10, 8, 0, 0, 3, 10),
    pngChunk('IDAT', Uint8Array.of(9, 9)),
    fctl(1, 4, 2, 5, 6, 7, 0, 2, 1),
    fdat(2, Uint8Array.of(7)),
    fdat(3, Uint8Array.of(8)),
    pngChunk('IEND'),
    Uint8Array.of(1, 2, 3), // trailing bytes after IEND are ignored
  ]);
  const picture = parseApng(bytes);
  assert.equal(picture.animated, true);
  assert.deepEqual([picture.width, picture.height], [10, 8]);
  assert.deepEqual(
    picture.frames.map(({ png, ...rest }) => rest),
    [
      { width: 10, height: 8, x: 0, y: 0, delay: 300, dispose: 0, blend: 0 },
      // a denominator of 0 counts in hundredths of a second
      { width: 4, height: 2, x: 5, y: 6, delay: 70, dispose: 2, blend: 1 },
    ],
  );
  const second = readChunks(picture.frames[1].png);
  assert.deepEqual(
    second.map((c) => c.type),
    ['IHDR', 'PLTE', 'tRNS', 'IDAT', 'IEND'],
  );
  assert.deepEqual([...second[0].data], [0, 0, 0, 4, 0, 0, 0, 2, 8, 3, 0, 0, 0]);
  assert.deepEqual([...second[3].data], [7, 8], 'fdAT data less the sequence number, joined');
  assert.deepEqual([...readChunks(picture.frames[0].png)[3].data], [9, 9], 'the hidden default image stays out');
  // Every chunk written carries its CRC.
  const png = picture.frames[1].png;
  let at = 8;
  while (at < png.length) {
    const len = new DataView(png.buffer, png.byteOffset).getUint32(at);
    assert.equal(new DataView(png.buffer, png.byteOffset).getUint32(at + 8 + len), crc32(png, at + 4, at + 8 + len));
    at += 12 + len;
  }
});

test('a still picture is one endless frame; a picture without IHDR is refused', () => {
  const raw = deflateSync(Uint8Array.of(0, 1, 2, 3, 4));
  const still = parseApng(concatBytes([PNG_SIGNATURE, ihdr(1, 1), pngChunk('IDAT', raw), pngChunk('IEND')]));
  assert.equal(still.frames.length, 1);
  assert.equal(still.frames[0].delay, Infinity);
  assert.equal(frameAt(timeline([Infinity]), 12345), 0);
  assert.throws(() => parseApng(concatBytes([PNG_SIGNATURE, pngChunk('IEND')])), { message: 'PNG 缺少 IHDR' });
});

test('data URLs: base64, percent-encoded, and one without a comma', () => {
  assert.deepEqual([...dataUrlBytes('data:image/png;base64,iVBORw==')], [0x89, 0x50, 0x4e, 0x47]);
  assert.deepEqual([...dataUrlBytes('data:image/png,%89PNG%0d')], [0x89, 0x50, 0x4e, 0x47, 0x0d]);
  assert.throws(() => dataUrlBytes('data:image/png;base64'), { message: '图片数据无效' });
});

test('playback picks the first frame whose cumulative end lies past the elapsed time, looping', () => {
  const line = timeline([100, 200, 300]);
  const cases = [
    [0, 0],
    [99, 0],
    [100, 1],
    [299, 1],
    [300, 2],
    [599, 2],
    [600, 0],
    [750, 1],
  ];
  for (const [elapsed, frame] of cases) assert.equal(frameAt(line, elapsed), frame, `at ${elapsed} ms`);
});

test('the built-in pictures loop forever with the frame counts and delays their packages promise', () => {
  const expected = {
    'pond-frog': [256, 290, 6, 300],
    'poo-pal': [256, 477, 8, 300],
    'honey-bee': [222, 205, 8, 100],
    'sunny-doll': [222, 301, 8, 300],
    'brave-roach': [192, 270, 8, 300],
  };
  assert.deepEqual([...WIDGET_IDS].sort(), Object.keys(expected).sort());
  for (const id of WIDGET_IDS) {
    for (const pose of ['active', 'idle']) {
      const bytes = paint(id, pose);
      const actl = readChunks(bytes).find((c) => c.type === 'acTL').data;
      assert.equal(new DataView(actl.buffer, actl.byteOffset).getUint32(4), 0, 'plays forever');
      const picture = parseApng(bytes);
      const [w, h, n, delay] = expected[id];
      assert.deepEqual([picture.width, picture.height, picture.frames.length], [w, h, n], `${id} ${pose}`);
      for (const f of picture.frames) assert.deepEqual([f.delay, f.dispose, f.blend], [delay, 0, 0]);
      // Each frame's PNG inflates to whole RGBA rows.
      const idat = readChunks(picture.frames[1].png).find((c) => c.type === 'IDAT').data;
      assert.equal(inflateSync(idat).length, h * (1 + w * 4));
    }
  }
});

test('pictures past the bounds on frames, size and output are refused before anything is built', async () => {
  const { MAX_FRAMES, MAX_SIDE, MAX_FRAME_BYTES, PictureLimitError, checkComposedSize } =
    await import('../../../../web/renderers/widgets/apng.js');
  const animation = (frames, { width = 4, height = 4, palette = null, frameWidth = width } = {}) =>
    concatBytes([
      PNG_SIGNATURE,
      ihdr(width, height, palette ? 3 : 6),
      ...(palette ? [pngChunk('PLTE', palette)] : []),
      pngChunk('acTL', concatBytes([be32(frames), be32(0)])),
      ...Array.from({ length: frames }, (_, i) =>
        concatBytes([fctl(2 * i, frameWidth, height, 0, 0, 1, 10), fdat(2 * i + 1, Uint8Array.of(i & 255))]),
      ),
      pngChunk('IEND'),
    ]);
  assert.equal(parseApng(animation(MAX_FRAMES)).frames.length, MAX_FRAMES);
  assert.equal(parseApng(animation(1, { width: MAX_SIDE, height: MAX_SIDE })).frames.length, 1);
  // A palette chunk is copied into every frame: one large palette and many
  // frames would multiply a small file many times over.
  const palette = new Uint8Array(1 << 20);
  const cases = [
    [animation(MAX_FRAMES + 1), `动画帧数超过 ${MAX_FRAMES}`],
    [animation(1, { width: MAX_SIDE + 1 }), `图片尺寸超过 ${MAX_SIDE} × ${MAX_SIDE}`],
    [animation(1, { frameWidth: MAX_SIDE + 1 }), `图片尺寸超过 ${MAX_SIDE} × ${MAX_SIDE}`],
    [
      animation(Math.ceil(MAX_FRAME_BYTES / palette.length) + 1, { palette }),
      `动画数据超过 ${MAX_FRAME_BYTES / (1 << 20)} MB`,
    ],
  ];
  for (const [bytes, message] of cases) {
    assert.throws(
      () => parseApng(bytes),
      (error) => error instanceof PictureLimitError && error.message === message,
      message,
    );
  }
  // The composed frames are kept as canvases of the pose's size.
  assert.doesNotThrow(() => checkComposedSize(256, 477, 8));
  assert.throws(() => checkComposedSize(4096, 4096, 3), PictureLimitError);
  assert.throws(() => checkComposedSize(MAX_SIDE + 1, 1, 1), PictureLimitError);
});
