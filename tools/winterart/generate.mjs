#!/usr/bin/env node
// Builds the winter scene's art with three.js and writes it where the asset
// generator picks it up beside the page:
//   OUT/pages/desktop-skin/christmas-snow/art/fir.json     the decorated fir
//   OUT/pages/desktop-skin/christmas-snow/art/sleigh.json  the sleigh and one reindeer
//   OUT/pages/desktop-skin/christmas-snow/art/crystals.png the six crystal shapes, 3 × 2 cells
//   node tools/winterart/generate.mjs OUT
// The models are in three.js's object format (read with its ObjectLoader);
// the scene relies on these names: the fir's group "Branches" (cloned once
// more, turned and raised to fill the crown), the sleigh's mesh "Deer" with
// its legs "LegHindNear", "LegFrontNear", "LegHindFar" and "LegFrontFar"
// (each turning about its hip). Units are the scene's local units: the fir
// stands about 215 tall from its foot, the sleigh's runners rest on y = 0
// with the reindeer team ahead of it along +x. Deterministic output; a file
// is rewritten only when its bytes change.

import { deflateSync } from 'node:zlib';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.join(here, '../..');
const load = (relative) => import(pathToFileURL(path.join(root, relative)).href);
const THREE = await load('node_modules/three-r187/build/three.module.js');
const { mergeParts } = await load('web/pages/desktop-skin/christmas-snow/toy-shop.js');
const { PNG_SIGNATURE, pngChunk, concatBytes } = await load('web/renderers/widgets/apng.js');

const part = (shape, color, at, size, turn = [0, 0, 0]) => ({ shape, color, at, size, turn });

function glazed(geometry, name) {
  const mesh = new THREE.Mesh(geometry, new THREE.MeshLambertMaterial({ vertexColors: true }));
  mesh.name = name;
  return mesh;
}

// --- the fir --------------------------------------------------------------------

function buildFir() {
  const fir = new THREE.Group();
  fir.name = 'Fir';
  const trunk = glazed(
    mergeParts(THREE, [part('tube', 0x5a3b26, [0, 16, 0], [9, 34, 9]), part('tube', 0x4a2f1e, [0, 2, 0], [13, 4, 13])]),
    'Trunk',
  );
  fir.add(trunk);
  // Four tiers of drooping boughs, each tier a ring of flattened cones.
  const greens = [0x1f5b45, 0x236b4f, 0x1b523e];
  const tiers = [
    [88, 24, 58, 9],
    [72, 72, 52, 8],
    [54, 116, 46, 7],
    [34, 158, 40, 6],
  ];
  const boughs = [];
  tiers.forEach(([radius, base, height, count], t) => {
    boughs.push(part('cone', greens[t % 3], [0, base + height / 2, 0], [radius * 0.82, height, radius * 0.82]));
    for (let k = 0; k < count; k += 1) {
      const a = (k / count) * Math.PI * 2 + t * 0.4;
      const reach = radius * 0.55;
      boughs.push(
        part(
          'cone',
          greens[(k + t) % 3],
          [Math.cos(a) * reach, base + height * 0.34, Math.sin(a) * reach],
          [radius * 0.42, height * 0.62, radius * 0.42],
          [Math.sin(a) * 0.5, 0, -Math.cos(a) * 0.5],
        ),
      );
    }
  });
  boughs.push(part('cone', 0x236b4f, [0, 203, 0], [14, 30, 14]));
  const branches = new THREE.Group();
  branches.name = 'Branches';
  branches.add(glazed(mergeParts(THREE, boughs), 'Boughs'));
  // Baubles hang on the boughs.
  const baubles = [];
  const colors = [0xd62839, 0xf2b632, 0x3a6fd8, 0xe0e6f0];
  for (let i = 0; i < 16; i += 1) {
    const h = 34 + (i / 15) * 150;
    const r = Math.max(8, (1 - h / 215) * 80);
    const a = i * 2.1;
    baubles.push(part('sphere', colors[i % colors.length], [Math.cos(a) * r, h, Math.sin(a) * r + 4], [4.2, 4.2, 4.2]));
  }
  branches.add(glazed(mergeParts(THREE, baubles), 'Baubles'));
  fir.add(branches);
  const star = glazed(
    mergeParts(THREE, [
      part('cone', 0xffd34a, [0, 222, 0], [6, 14, 6]),
      part('cone', 0xffd34a, [0, 214, 0], [6, 14, 6], [Math.PI, 0, 0]),
      part('cone', 0xffd34a, [5, 218, 0], [4, 12, 4], [0, 0, -Math.PI / 2]),
      part('cone', 0xffd34a, [-5, 218, 0], [4, 12, 4], [0, 0, Math.PI / 2]),
    ]),
    'Star',
  );
  fir.add(star);
  return fir;
}

// --- the sleigh -------------------------------------------------------------------

const LEGS = [
  ['LegHindNear', -13, 4],
  ['LegFrontNear', 12, 4],
  ['LegHindFar', -9, -4],
  ['LegFrontFar', 16, -4],
];

function buildDeer() {
  const brown = 0x8b5a2b;
  const deer = glazed(
    mergeParts(THREE, [
      part('sphere', brown, [0, 0, 0], [22, 9.5, 8]),
      part('sphere', 0xe8d2b0, [2, -3, 3], [14, 5, 5]),
      part('tube', brown, [18, 10, 0], [4, 17, 4], [0, 0, -0.55]),
      part('sphere', brown, [25, 19, 0], [7.5, 6, 5.5]),
      part('sphere', 0x6b4324, [31, 17, 0], [3, 2.6, 3]),
      part('sphere', 0x1f242d, [27, 21, 4.5], [1.2, 1.2, 1.2]),
      part('tube', 0x5b3a1c, [22, 28, 2], [1, 12, 1], [0, 0, 0.45]),
      part('tube', 0x5b3a1c, [26, 28, -2], [1, 12, 1], [0, 0, -0.15]),
      part('tube', 0x5b3a1c, [19, 32, 2], [0.8, 6, 0.8], [0, 0, 1.2]),
      part('tube', 0x5b3a1c, [29, 32, -2], [0.8, 6, 0.8], [0, 0, -1.1]),
      part('sphere', 0xf1e4cf, [-21, 3, 0], [3, 3, 3]),
      part('box', 0xd62839, [14, 4, 0], [3, 12, 10], [0, 0, -0.4]),
      part('sphere', 0xf2b632, [15, -1, 5.5], [1.8, 1.8, 1.8]),
    ]),
    'Deer',
  );
  for (const [name, x, z] of LEGS) {
    // A leg hangs from its hip at the origin.
    const leg = glazed(
      mergeParts(THREE, [
        part('tube', 0x6b4324, [0, -7, 0], [2, 14, 2]),
        part('tube', 0x5b3a1c, [0, -15, 0], [1.6, 4, 1.6]),
        part('sphere', 0x2b1d12, [0.8, -17.5, 0], [2, 1.4, 1.8]),
      ]),
      name,
    );
    leg.position.set(x, -4, z);
    deer.add(leg);
  }
  return deer;
}

function buildSleigh() {
  const sleigh = new THREE.Group();
  sleigh.name = 'Sleigh';
  const red = 0xb91c1c;
  const gold = 0xf5c04a;
  const body = glazed(
    mergeParts(THREE, [
      part('box', red, [-14, 20, 0], [62, 22, 30]),
      part('box', red, [-48, 32, 0], [12, 44, 30], [0, 0, -0.18]),
      part('box', 0x8f1414, [-14, 32, 0], [58, 4, 31]),
      part('box', gold, [-14, 9, 0], [64, 2.5, 31]),
      part('sphere', red, [19, 22, 0], [10, 11, 15]),
      part('tube', gold, [-12, 2, 12], [2, 60, 2], [0, 0, Math.PI / 2]),
      part('tube', gold, [-12, 2, -12], [2, 60, 2], [0, 0, Math.PI / 2]),
      part('tube', gold, [24, 7, 12], [2, 14, 2], [0, 0, 0.9]),
      part('tube', gold, [24, 7, -12], [2, 14, 2], [0, 0, 0.9]),
      part('tube', gold, [-36, 6, 12], [1.6, 8, 1.6]),
      part('tube', gold, [-36, 6, -12], [1.6, 8, 1.6]),
      part('tube', gold, [8, 6, 12], [1.6, 8, 1.6]),
      part('tube', gold, [8, 6, -12], [1.6, 8, 1.6]),
    ]),
    'Body',
  );
  sleigh.add(body);
  const santa = glazed(
    mergeParts(THREE, [
      part('sphere', 0xd62839, [-8, 40, 0], [11, 12, 10]),
      part('box', 0x1f242d, [-8, 35, 0], [20, 3, 19]),
      part('sphere', 0xf7d2b4, [-6, 55, 0], [6.5, 6.5, 6.5]),
      part('sphere', 0xf7f7f2, [-4, 51, 3], [6, 5, 4.5]),
      part('cone', 0xd62839, [-7, 64, 0], [6.5, 11, 6.5], [0, 0, 0.35]),
      part('sphere', 0xf7f7f2, [-11, 69, 0], [2.2, 2.2, 2.2]),
      part('tube', 0xf7f7f2, [-6, 59.5, 0], [6.8, 2, 6.8]),
      part('sphere', 0xd62839, [2, 42, 6], [3, 7, 3], [0, 0, -0.9]),
    ]),
    'Santa',
  );
  sleigh.add(santa);
  const sack = glazed(
    mergeParts(THREE, [
      part('sphere', 0x7c4a2a, [-32, 44, -2], [14, 15, 12]),
      part('tube', 0x5b3a1c, [-30, 58, -2], [4, 4, 4]),
      part('box', 0x2a9d5c, [-40, 56, 3], [8, 8, 8], [0, 0.4, 0.3]),
      part('box', 0x3a6fd8, [-26, 57, 4], [7, 7, 7], [0, 0.2, -0.3]),
    ]),
    'Sack',
  );
  sleigh.add(sack);
  const deer = buildDeer();
  deer.position.set(83, 23, 0);
  sleigh.add(deer);
  return sleigh;
}

// --- model files ----------------------------------------------------------------------

// The object format with numbers rounded to what the scene can see.
function modelJson(object) {
  object.updateMatrixWorld(true);
  const json = object.toJSON();
  return `${JSON.stringify(json, (key, value) =>
    typeof value === 'number' && !Number.isInteger(value) ? Math.round(value * 1000) / 1000 : value,
  )}\n`;
}

// --- the crystals -------------------------------------------------------------------

const CELL = 64;
// Arms, side branches (place along the arm, length), stroke width, tips, ring.
export const CRYSTALS = Object.freeze([
  { arms: 6, branches: [[0.5, 0.35]], width: 4 },
  {
    arms: 6,
    branches: [
      [0.35, 0.3],
      [0.65, 0.22],
    ],
    width: 3,
  },
  { arms: 6, branches: [], width: 5, tips: true },
  { arms: 8, branches: [[0.55, 0.25]], width: 3 },
  {
    arms: 6,
    branches: [
      [0.3, 0.2],
      [0.55, 0.3],
      [0.8, 0.18],
    ],
    width: 2.5,
  },
  { arms: 12, branches: [], width: 2.5, ring: true },
]);

// White strokes on transparency, antialiased by distance.
function paintCrystals() {
  const width = CELL * 3;
  const height = CELL * 2;
  const alpha = new Float32Array(width * height);
  const cover = (x, y, a) => {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const i = y * width + x;
    alpha[i] = Math.max(alpha[i], Math.min(1, a));
  };
  const segment = (ax, ay, bx, by, w) => {
    const r = w / 2;
    for (let y = Math.floor(Math.min(ay, by) - r - 1); y <= Math.ceil(Math.max(ay, by) + r + 1); y += 1) {
      for (let x = Math.floor(Math.min(ax, bx) - r - 1); x <= Math.ceil(Math.max(ax, bx) + r + 1); x += 1) {
        const px = x + 0.5;
        const py = y + 0.5;
        const vx = bx - ax;
        const vy = by - ay;
        const t = Math.max(0, Math.min(1, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy || 1)));
        cover(x, y, r + 0.5 - Math.hypot(px - (ax + vx * t), py - (ay + vy * t)));
      }
    }
  };
  const disc = (cx, cy, r) => {
    for (let y = Math.floor(cy - r - 1); y <= Math.ceil(cy + r + 1); y += 1) {
      for (let x = Math.floor(cx - r - 1); x <= Math.ceil(cx + r + 1); x += 1)
        cover(x, y, r + 0.5 - Math.hypot(x + 0.5 - cx, y + 0.5 - cy));
    }
  };
  const ring = (cx, cy, r, w) => {
    for (let y = Math.floor(cy - r - w); y <= Math.ceil(cy + r + w); y += 1) {
      for (let x = Math.floor(cx - r - w); x <= Math.ceil(cx + r + w); x += 1) {
        cover(x, y, w / 2 + 0.5 - Math.abs(Math.hypot(x + 0.5 - cx, y + 0.5 - cy) - r));
      }
    }
  };
  CRYSTALS.forEach((d, i) => {
    const cx = (i % 3) * CELL + CELL / 2;
    const cy = Math.floor(i / 3) * CELL + CELL / 2;
    const r = CELL * 0.44;
    for (let a = 0; a < d.arms; a += 1) {
      const angle = (a / d.arms) * Math.PI * 2;
      const ux = Math.cos(angle);
      const uy = Math.sin(angle);
      const len = d.arms === 12 && a % 2 ? r * 0.6 : r;
      segment(cx, cy, cx + ux * len, cy + uy * len, d.width);
      for (const [at, size] of d.branches) {
        const bx = cx + ux * r * at;
        const by = cy + uy * r * at;
        for (const side of [-1, 1]) {
          const ba = angle + side * 0.8;
          segment(bx, by, bx + Math.cos(ba) * r * size, by + Math.sin(ba) * r * size, d.width);
        }
      }
      if (d.tips) disc(cx + ux * r * 0.85, cy + uy * r * 0.85, 3.5);
    }
    if (d.ring) ring(cx, cy, r * 0.3, d.width);
  });
  const raw = new Uint8Array(height * (1 + width * 4));
  for (let y = 0; y < height; y += 1) {
    const row = y * (1 + width * 4);
    raw[row] = 0;
    for (let x = 0; x < width; x += 1) {
      const o = row + 1 + x * 4;
      raw[o] = 255;
      raw[o + 1] = 255;
      raw[o + 2] = 255;
      raw[o + 3] = Math.round(255 * Math.max(0, alpha[y * width + x]));
    }
  }
  const ihdr = new Uint8Array(13);
  const view = new DataView(ihdr.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  ihdr.set([8, 6, 0, 0, 0], 8);
  return concatBytes([
    PNG_SIGNATURE,
    pngChunk('IHDR', ihdr),
    pngChunk('IDAT', deflateSync(raw, { level: 9 })),
    pngChunk('IEND'),
  ]);
}

function writeIfChanged(file, bytes) {
  const data = typeof bytes === 'string' ? Buffer.from(bytes) : Buffer.from(bytes);
  if (existsSync(file) && readFileSync(file).equals(data)) return;
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(file, data);
}

const out = process.argv[2];
if (!out) {
  console.error('usage: generate.mjs OUT');
  process.exit(2);
}
const folder = path.join(out, 'pages/desktop-skin/christmas-snow/art');
writeIfChanged(path.join(folder, 'fir.json'), modelJson(buildFir()));
writeIfChanged(path.join(folder, 'sleigh.json'), modelJson(buildSleigh()));
writeIfChanged(path.join(folder, 'crystals.png'), paintCrystals());
