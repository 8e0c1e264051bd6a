// The build-time cover painter: its software 2D canvas paints what the coat
// painters ask of it, and a cat template's cover is the pet engine's own cat
// in the design's coat: the same bytes on every run, the design's fur
// colour on the cat, a file rewritten only when its bytes change.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { SoftCanvas, parseColor } from '../../../../tools/coverart/soft-canvas.mjs';
import { paintCover, WIDTH, HEIGHT, BADGE_BAND } from '../../../../tools/coverart/generate.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../..');

const rgba = (canvas, x, y) => [
  ...canvas.pixels().subarray((y * canvas.width + x) * 4, (y * canvas.width + x) * 4 + 4),
];

test('the software canvas paints rectangles, paths, arcs and strokes through its transform', () => {
  const cases = [
    {
      name: 'a rectangle moved by translate',
      draw(ctx) {
        ctx.translate(10, 0);
        ctx.fillStyle = '#ff0000';
        ctx.fillRect(0, 0, 5, 5);
      },
      inside: [12, 2],
      outside: [5, 2],
      color: [255, 0, 0, 255],
    },
    {
      name: 'a closed path of lines',
      draw(ctx) {
        ctx.fillStyle = '#00ff00';
        ctx.beginPath();
        ctx.moveTo(0, 0);
        ctx.lineTo(20, 0);
        ctx.lineTo(0, 20);
        ctx.closePath();
        ctx.fill();
      },
      inside: [3, 3],
      outside: [15, 15],
      color: [0, 255, 0, 255],
    },
    {
      name: 'a full arc, scaled',
      draw(ctx) {
        ctx.scale(2, 2);
        ctx.fillStyle = '#0000ff';
        ctx.beginPath();
        ctx.arc(8, 8, 4, 0, Math.PI * 2);
        ctx.fill();
      },
      inside: [16, 16],
      outside: [4, 4],
      color: [0, 0, 255, 255],
    },
    {
      name: 'a round-capped stroke of a Bézier curve',
      draw(ctx) {
        ctx.strokeStyle = '#123456';
        ctx.lineWidth = 4;
        ctx.lineCap = 'round';
        ctx.beginPath();
        ctx.moveTo(2, 20);
        ctx.bezierCurveTo(8, 20, 14, 20, 20, 20);
        ctx.stroke();
      },
      inside: [1, 20],
      outside: [10, 25],
      color: [0x12, 0x34, 0x56, 255],
    },
    {
      name: 'half alpha over white, the state back after restore',
      draw(ctx) {
        ctx.fillStyle = '#ffffff';
        ctx.fillRect(0, 0, 32, 32);
        ctx.save();
        ctx.globalAlpha = 0.5;
        ctx.fillStyle = '#000000';
        ctx.fillRect(0, 0, 8, 8);
        ctx.restore();
        assert.equal(ctx.globalAlpha, 1);
        assert.equal(ctx.fillStyle, '#ffffff');
      },
      inside: [4, 4],
      outside: [20, 20],
      color: [128, 128, 128, 255],
      outsideColor: [255, 255, 255, 255],
    },
  ];
  for (const c of cases) {
    const canvas = new SoftCanvas(32, 32);
    c.draw(canvas.getContext('2d'));
    const got = rgba(canvas, ...c.inside);
    got.forEach((v, i) => assert.ok(Math.abs(v - c.color[i]) <= 1, `${c.name}: ${got} inside`));
    assert.deepEqual(rgba(canvas, ...c.outside), c.outsideColor ?? [0, 0, 0, 0], `${c.name}: outside`);
  }
  // image data goes out and comes back
  const canvas = new SoftCanvas(4, 4);
  const ctx = canvas.getContext('2d');
  const image = ctx.getImageData(0, 0, 4, 4);
  image.data.set([9, 8, 7, 255], 4 * 5);
  ctx.putImageData(image, 0, 0);
  assert.deepEqual(rgba(canvas, 1, 1), [9, 8, 7, 255]);
});

function readPng(bytes) {
  let at = 8;
  let width = 0;
  let height = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') [width, height] = [body.readUInt32BE(0), body.readUInt32BE(4)];
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * 3 + 1;
  assert.ok(
    raw.every((_, i) => i % stride !== 0 || raw[i] === 0),
    'unfiltered rows',
  );
  return { width, height, rgb: (x, y) => [...raw.subarray(y * stride + 1 + x * 3, y * stride + 4 + x * 3)] };
}

const design = (id, fur) =>
  JSON.stringify({
    format: 'fernwick-cat',
    version: 1,
    name: id,
    templateId: `shop_cat_${id}`,
    skin: {
      id: `shop_cat_${id}`,
      species: 'cat',
      name: id,
      fur,
      paw: '#fde68a',
      headScale: [1, 1, 1],
      bodyScale: [1, 1, 1],
      noseScale: [1, 1],
    },
    appearance: { version: 1, baseModel: 'cat-v1', template: `shop_cat_${id}` },
  });

// The share of the cover's pixels within 20 of a colour.
function share(png, [r, g, b]) {
  let n = 0;
  for (let y = 0; y < png.height; y += 1)
    for (let x = 0; x < png.width; x += 1) {
      const [R, G, B] = png.rgb(x, y);
      if (Math.abs(R - r) <= 20 && Math.abs(G - g) <= 20 && Math.abs(B - b) <= 20) n += 1;
    }
  return n / (png.width * png.height);
}

test("a cat template's cover is the engine's cat in the design's fur, the same on every run", async () => {
  const entry = { cover: 'cat-201.png', cat: design('201', '#f59e0b'), product: '201', accent: '#f59e0b' };
  const first = await paintCover(entry);
  const again = await paintCover(entry);
  assert.equal(Buffer.compare(first, again), 0, 'deterministic');
  const orange = readPng(first);
  assert.deepEqual([orange.width, orange.height], [WIDTH, HEIGHT]);
  // the cat's fur fills a good part of the card; the keyboard is there too
  assert.ok(share(orange, [0xf5, 0x9e, 0x0b]) > 0.08, `orange share ${share(orange, [0xf5, 0x9e, 0x0b])}`);
  const blue = readPng(await paintCover({ ...entry, cat: design('201', '#3040c0'), accent: '#3040c0' }));
  assert.ok(share(blue, [0x30, 0x40, 0xc0]) > 0.08, 'the other design is painted in its own fur');
  assert.ok(share(blue, [0xf5, 0x9e, 0x0b]) < 0.01, 'and not in the first one');
  // the cat stands in the middle of the card
  const middle = orange.rgb(WIDTH / 2, Math.round(HEIGHT * 0.45));
  assert.ok(Math.abs(middle[0] - 0xf5) <= 20 && Math.abs(middle[1] - 0x9e) <= 20, String(middle));
});

test('the generator writes a cat cover once and leaves an unchanged file alone', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fernwick-covers-'));
  try {
    const sources = path.join(dir, 'sources');
    const out = path.join(dir, 'out');
    fs.mkdirSync(sources);
    fs.writeFileSync(
      path.join(sources, 'list.json'),
      JSON.stringify([{ cover: 'cat-203.png', cat: design('203', '#64748b'), product: '203' }]),
    );
    const run = () => execFileSync(process.execPath, [path.join(ROOT, 'tools/coverart/generate.mjs'), sources, out]);
    run();
    const file = path.join(out, 'cat-203.png');
    const old = new Date('2020-01-01T00:00:00Z');
    fs.utimesSync(file, old, old);
    run();
    assert.equal(fs.statSync(file).mtimeMs, old.getTime(), 'not rewritten');
    assert.equal(readPng(fs.readFileSync(file)).width, WIDTH);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// The shop's own cats, as this build painted them: a design that leaves its
// face colours out gets its fur there, and its cover (like the cat on the
// desktop) has no eyes. Each cover shows the design's eye colour, apart
// from its fur, and the dark of the pupils within it.
const BUILD = process.env.FW_BUILD_DIR || path.join(ROOT, 'build');
const SOURCES = path.join(BUILD, 'generated/store-cover-sources/list.json');
test(
  'every cat the server double sells has a face on its built cover',
  { skip: !fs.existsSync(SOURCES) && `no ${SOURCES}: build the project first` },
  () => {
    const cats = JSON.parse(fs.readFileSync(SOURCES, 'utf8')).filter((e) => e.cat);
    assert.ok(cats.length >= 2, 'the catalogue has cats');
    const rgb = (s) => parseColor(s).slice(0, 3);
    const near = (a, b, d) => a.every((v, i) => Math.abs(v - b[i]) <= d);
    for (const entry of cats) {
      const skin = JSON.parse(entry.cat).skin;
      const eye = rgb(skin.eyeColor ?? skin.fur);
      const fur = rgb(skin.fur);
      const dark = rgb(skin.pupilColor ?? skin.fur);
      assert.ok(!near(eye, fur, 40), `${entry.cover}: eyes ${skin.eyeColor} stand apart from the fur ${skin.fur}`);
      const png = readPng(fs.readFileSync(path.join(BUILD, 'generated/store-covers', entry.cover)));
      // eye and pupil pixels in the upper half, where the head is
      let iris = 0;
      let pupil = 0;
      for (let y = 0; y < HEIGHT / 2; y += 1)
        for (let x = 0; x < WIDTH; x += 1) {
          const c = png.rgb(x, y);
          if (near(c, eye, 24)) iris += 1;
          if (near(c, dark, 24) && !near(c, fur, 40)) pupil += 1;
        }
      assert.ok(iris >= 100, `${entry.cover}: ${iris} pixels of the eye colour`);
      assert.ok(pupil >= 40, `${entry.cover}: ${pupil} pixels of the pupils`);
    }
  },
);

// The shop lays its price badge over the top left corner of a cat's card:
// the cat stands below it, its ears clear of it. The cats with patches (the
// design's spot layers) show them, in every patch colour.
test(
  'every cat cover of the server double leaves the badge corner to the card and shows its patches',
  { skip: !fs.existsSync(SOURCES) && `no ${SOURCES}: build the project first` },
  () => {
    const cats = JSON.parse(fs.readFileSync(SOURCES, 'utf8')).filter((e) => e.cat);
    const rgb = (s) => parseColor(s).slice(0, 3);
    const near = (a, b, d) => a.every((v, i) => Math.abs(v - b[i]) <= d);
    let patched = 0;
    for (const entry of cats) {
      const skin = JSON.parse(entry.cat).skin;
      const png = readPng(fs.readFileSync(path.join(BUILD, 'generated/store-covers', entry.cover)));
      // the card's own pale gradient only, under the badge (up to 120 pixels wide)
      for (let y = 0; y < BADGE_BAND; y += 1)
        for (let x = 0; x < 120; x += 1) {
          const c = png.rgb(x, y);
          assert.ok(Math.min(...c) >= 200, `${entry.cover}: (${x}, ${y}) is ${c}, the cat under the badge`);
        }
      const colours = new Set((skin.coatLayers ?? []).map((l) => l.color));
      if (colours.size) patched += 1;
      for (const colour of colours) {
        let n = 0;
        for (let y = 0; y < HEIGHT; y += 1)
          for (let x = 0; x < WIDTH; x += 1) if (near(png.rgb(x, y), rgb(colour), 24)) n += 1;
        assert.ok(n >= 150, `${entry.cover}: ${n} pixels of the patch colour ${colour}`);
      }
    }
    assert.ok(patched >= 2, 'the cow cat and the calico have patches');
  },
);
