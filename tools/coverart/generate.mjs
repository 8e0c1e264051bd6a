#!/usr/bin/env node
// Paints the covers of the local server double's catalogue from what it sells:
//   node tools/coverart/generate.mjs SOURCES OUT
// SOURCES is the folder `fernwick_server_double --write-cover-sources` fills:
// list.json, an array of
//   {cover: "302.png", model: "302.glb", tint: {material: "#rrggbb"}}  a GLB model, its main material re-coloured
//   {cover: "cur_01.png", cursors: ["cur_01-0.cur", ...]}             the cursor files of a product
//   {cover: "cat-201.png", cat: "<design file>", product: "201", accent: "#rrggbb"}  a cat template
// beside the files it names. OUT/<cover> is a 280 × 200 PNG: the model drawn
// with a small z-buffered rasteriser (flat-shaded triangles, 3 × 3 samples a
// pixel), the cursors' own pixels enlarged side by side, or the project's own
// cat built by the pet engine in the design's coat (cat-cover.mjs) and drawn
// by the same rasteriser. Deterministic; a file is rewritten only when its
// bytes change.

import { deflateSync } from 'node:zlib';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import * as THREE from 'three';

const here = path.dirname(fileURLToPath(import.meta.url));
const { PNG_SIGNATURE, pngChunk, concatBytes } = await import(
  pathToFileURL(path.join(here, '../../web/renderers/widgets/apng.js')).href
);

export const WIDTH = 280;
export const HEIGHT = 200;
const SAMPLES = 3;
// The height of the cover's top band that the shop's price badge covers: it
// sits 8 pixels from the card's top and is about 20 high, and the narrowest
// card (140 pixels) shows the cover at half its size.
export const BADGE_BAND = 58;

// ---- pictures ---------------------------------------------------------------------------

function rgbOf(hex) {
  const n = parseInt(hex.replace('#', ''), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

const mix = (a, b, t) => a.map((v, i) => v + (b[i] - v) * t);

// The card behind every cover: white at the top left to a pale wash of the item's colour.
function card(width, height, accent) {
  const pixels = new Float32Array(width * height * 3);
  const pale = mix(accent, [255, 255, 255], 0.78);
  for (let y = 0; y < height; y += 1)
    for (let x = 0; x < width; x += 1) {
      const c = mix([255, 255, 255], pale, Math.min(1, (x / width + y / height) / 1.4));
      pixels.set(c, (y * width + x) * 3);
    }
  return pixels;
}

export function encodePng(width, height, rgb) {
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y += 1) {
    raw[y * (width * 3 + 1)] = 0;
    for (let x = 0; x < width * 3; x += 1)
      raw[y * (width * 3 + 1) + 1 + x] = Math.max(0, Math.min(255, Math.round(rgb[y * width * 3 + x])));
  }
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header.set([8, 2, 0, 0, 0], 8); // 8-bit RGB
  return Buffer.from(
    concatBytes([PNG_SIGNATURE, pngChunk('IHDR', header), pngChunk('IDAT', deflateSync(raw)), pngChunk('IEND')]),
  );
}

// ---- GLB models -------------------------------------------------------------------------

export function readGlb(bytes) {
  const data = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length < 20 || data.getUint32(0, true) !== 0x46546c67) throw new Error('not a GLB file');
  let offset = 12;
  let json = null;
  let bin = null;
  while (offset + 8 <= bytes.length) {
    const length = data.getUint32(offset, true);
    const type = data.getUint32(offset + 4, true);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 0x4e4f534a) json = JSON.parse(Buffer.from(body).toString('utf8'));
    else if (type === 0x004e4942) bin = body;
    offset += 8 + length;
  }
  if (!json || !bin) throw new Error('GLB without its JSON or binary chunk');
  return { json, bin };
}

function accessor({ json, bin }, index) {
  const a = json.accessors[index];
  const view = json.bufferViews[a.bufferView];
  const start = bin.byteOffset + (view.byteOffset ?? 0) + (a.byteOffset ?? 0);
  const width = { SCALAR: 1, VEC2: 2, VEC3: 3, VEC4: 4 }[a.type];
  const Kind = { 5126: Float32Array, 5123: Uint16Array, 5125: Uint32Array }[a.componentType];
  return new Kind(bin.buffer.slice(start, start + a.count * width * Kind.BYTES_PER_ELEMENT));
}

// World-space triangles of the default scene: {a, b, c (Vector3), color [r, g, b] 0..255}.
export function modelTriangles(glb, tint = {}) {
  const { json } = glb;
  const out = [];
  const colorOf = (materialIndex) => {
    const m = json.materials?.[materialIndex];
    if (m && tint[m.name]) return rgbOf(tint[m.name]);
    const f = m?.pbrMetallicRoughness?.baseColorFactor ?? [0.8, 0.8, 0.8, 1];
    const c = new THREE.Color(f[0], f[1], f[2]).convertLinearToSRGB();
    return [c.r * 255, c.g * 255, c.b * 255];
  };
  const visit = (index, parent) => {
    const node = json.nodes[index];
    const local = new THREE.Matrix4().compose(
      new THREE.Vector3(...(node.translation ?? [0, 0, 0])),
      new THREE.Quaternion(...(node.rotation ?? [0, 0, 0, 1])),
      new THREE.Vector3(...(node.scale ?? [1, 1, 1])),
    );
    const world = parent.clone().multiply(local);
    for (const primitive of json.meshes?.[node.mesh]?.primitives ?? []) {
      const positions = accessor(glb, primitive.attributes.POSITION);
      const count = positions.length / 3;
      const indices = primitive.indices === undefined ? null : accessor(glb, primitive.indices);
      const color = colorOf(primitive.material);
      const point = (i) => new THREE.Vector3().fromArray(positions, i * 3).applyMatrix4(world);
      const n = indices ? indices.length : count;
      for (let i = 0; i + 2 < n; i += 3) {
        const [ia, ib, ic] = indices ? [indices[i], indices[i + 1], indices[i + 2]] : [i, i + 1, i + 2];
        out.push({ a: point(ia), b: point(ib), c: point(ic), color });
      }
    }
    for (const child of node.children ?? []) visit(child, world);
  };
  for (const root of json.scenes?.[json.scene ?? 0]?.nodes ?? []) visit(root, new THREE.Matrix4());
  return out;
}

// The triangles seen from a little above and to the right, fitted into the card.
export function paintModel(triangles, accent) {
  const w = WIDTH * SAMPLES;
  const h = HEIGHT * SAMPLES;
  const view = new THREE.Matrix4().makeRotationFromEuler(new THREE.Euler(0.42, -0.55, 0, 'XYZ'));
  const seen = triangles.map((t) => ({
    p: [t.a, t.b, t.c].map((v) => v.clone().applyMatrix4(view)),
    color: t.color,
  }));
  const box = new THREE.Box3();
  for (const t of seen) for (const v of t.p) box.expandByPoint(v);
  const size = box.getSize(new THREE.Vector3());
  const pad = 26 * SAMPLES;
  const scale = Math.min((w - 2 * pad) / Math.max(size.x, 1e-6), (h - 2 * pad) / Math.max(size.y, 1e-6));
  const cx = (box.min.x + box.max.x) / 2;
  const cy = (box.min.y + box.max.y) / 2;
  const screen = (v) => [w / 2 + (v.x - cx) * scale, h / 2 - (v.y - cy) * scale, v.z];

  const pixels = card(w, h, accent);
  // a soft shadow under the model
  const shadowY = h / 2 + (size.y * scale) / 2 + 4 * SAMPLES;
  const shadowRx = (size.x * scale) / 2.2;
  const shadowRy = 9 * SAMPLES;
  for (let y = Math.floor(shadowY - shadowRy); y <= shadowY + shadowRy; y += 1)
    for (let x = Math.floor(w / 2 - shadowRx); x <= w / 2 + shadowRx; x += 1) {
      if (x < 0 || y < 0 || x >= w || y >= h) continue;
      const d = ((x - w / 2) / shadowRx) ** 2 + ((y - shadowY) / shadowRy) ** 2;
      if (d >= 1) continue;
      const k = (y * w + x) * 3;
      const dark = 0.16 * (1 - d);
      for (let c = 0; c < 3; c += 1) pixels[k + c] *= 1 - dark;
    }

  const depth = new Float32Array(w * h).fill(-Infinity);
  const light = new THREE.Vector3(-0.35, 0.75, 0.55).normalize();
  for (const t of seen) {
    const normal = new THREE.Vector3().subVectors(t.p[1], t.p[0]).cross(new THREE.Vector3().subVectors(t.p[2], t.p[0]));
    if (normal.lengthSq() === 0) continue;
    normal.normalize();
    if (normal.z < 0) normal.negate(); // both sides lit: open cones, cloth
    const shade = 0.5 + 0.5 * Math.max(0, normal.dot(light));
    const color = t.color.map((c) => c * shade);
    const [a, b, c] = t.p.map(screen);
    const area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    if (area === 0) continue;
    const minX = Math.max(0, Math.floor(Math.min(a[0], b[0], c[0])));
    const maxX = Math.min(w - 1, Math.ceil(Math.max(a[0], b[0], c[0])));
    const minY = Math.max(0, Math.floor(Math.min(a[1], b[1], c[1])));
    const maxY = Math.min(h - 1, Math.ceil(Math.max(a[1], b[1], c[1])));
    for (let y = minY; y <= maxY; y += 1)
      for (let x = minX; x <= maxX; x += 1) {
        const px = x + 0.5;
        const py = y + 0.5;
        const wa = ((b[0] - px) * (c[1] - py) - (b[1] - py) * (c[0] - px)) / area;
        const wb = ((c[0] - px) * (a[1] - py) - (c[1] - py) * (a[0] - px)) / area;
        const wc = 1 - wa - wb;
        if (wa < 0 || wb < 0 || wc < 0) continue;
        const z = wa * a[2] + wb * b[2] + wc * c[2];
        const k = y * w + x;
        if (z <= depth[k]) continue;
        depth[k] = z;
        pixels.set(color, k * 3);
      }
  }
  return downsample(pixels, w, h, SAMPLES);
}

function downsample(pixels, w, h, n) {
  const ow = w / n;
  const oh = h / n;
  const out = new Float32Array(ow * oh * 3);
  for (let y = 0; y < oh; y += 1)
    for (let x = 0; x < ow; x += 1)
      for (let c = 0; c < 3; c += 1) {
        let sum = 0;
        for (let sy = 0; sy < n; sy += 1)
          for (let sx = 0; sx < n; sx += 1) sum += pixels[((y * n + sy) * w + x * n + sx) * 3 + c];
        out[(y * ow + x) * 3 + c] = sum / (n * n);
      }
  return out;
}

// ---- the project's cat ---------------------------------------------------------------------

// Front-facing in the normalised device space (x right, y up): counter-clockwise.
function facing(t) {
  const [a, b, c] = t.p;
  const cross = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
  return t.mirrored ? cross < 0 : cross > 0;
}

// The cat as its own camera sees it at the desk, fitted into the card:
// unlit like the engine (colour times the coat canvas), nearest surface wins,
// each material's side culled as WebGL would.
export function paintCat({ triangles, camera }, accent) {
  const w = WIDTH * SAMPLES;
  const h = HEIGHT * SAMPLES;
  const aspect = camera.aspect || 1;
  const shown = triangles.filter((t) => t.side === THREE.DoubleSide || facing(t) === (t.side !== THREE.BackSide));
  let minX = Infinity;
  let maxX = -Infinity;
  let minY = Infinity;
  let maxY = -Infinity;
  for (const t of shown)
    for (const [x, y] of t.p) {
      if (Math.abs(x) > 1 || Math.abs(y) > 1) continue;
      minX = Math.min(minX, x * aspect);
      maxX = Math.max(maxX, x * aspect);
      minY = Math.min(minY, y);
      maxY = Math.max(maxY, y);
    }
  // The shop lays its price badge over the card's top left corner: the cat
  // stands below that band.
  const pad = 20 * SAMPLES;
  const top = BADGE_BAND * SAMPLES;
  const bottom = 12 * SAMPLES;
  const scale = Math.min((w - 2 * pad) / Math.max(maxX - minX, 1e-6), (h - top - bottom) / Math.max(maxY - minY, 1e-6));
  const cx = (minX + maxX) / 2;
  const cy = (minY + maxY) / 2;
  const middle = (top + h - bottom) / 2;
  const screen = ([x, y, z]) => [w / 2 + (x * aspect - cx) * scale, middle - (y - cy) * scale, z];
  const pixels = card(w, h, accent);
  const depth = new Float32Array(w * h).fill(Infinity);
  const uv = new THREE.Vector2();
  for (const t of shown) {
    const [a, b, c] = t.p.map(screen);
    const area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    if (area === 0) continue;
    const minPx = Math.max(0, Math.floor(Math.min(a[0], b[0], c[0])));
    const maxPx = Math.min(w - 1, Math.ceil(Math.max(a[0], b[0], c[0])));
    const minPy = Math.max(0, Math.floor(Math.min(a[1], b[1], c[1])));
    const maxPy = Math.min(h - 1, Math.ceil(Math.max(a[1], b[1], c[1])));
    const flat = t.color.map((v) => v * 255);
    for (let y = minPy; y <= maxPy; y += 1)
      for (let x = minPx; x <= maxPx; x += 1) {
        const px = x + 0.5;
        const py = y + 0.5;
        const wa = ((b[0] - px) * (c[1] - py) - (b[1] - py) * (c[0] - px)) / area;
        const wb = ((c[0] - px) * (a[1] - py) - (c[1] - py) * (a[0] - px)) / area;
        const wc = 1 - wa - wb;
        if (wa < 0 || wb < 0 || wc < 0) continue;
        const z = wa * a[2] + wb * b[2] + wc * c[2];
        if (z < -1 || z > 1) continue;
        const k = y * w + x;
        if (z >= depth[k]) continue;
        let color = flat;
        if (t.map && t.uv) {
          uv.set(
            wa * t.uv[0][0] + wb * t.uv[1][0] + wc * t.uv[2][0],
            wa * t.uv[0][1] + wb * t.uv[1][1] + wc * t.uv[2][1],
          );
          t.map.transformUv(uv);
          const texel = t.map.image.sample(uv.x, uv.y);
          color = [texel[0] * t.color[0], texel[1] * t.color[1], texel[2] * t.color[2]];
        }
        depth[k] = z;
        pixels.set(color, k * 3);
      }
  }
  return downsample(pixels, w, h, SAMPLES);
}

// The appearance a cat design file describes: its template with the
// design's coat as the downloaded base coat.
async function designAppearance(design, product) {
  const { downloadedAppearance } = await import(
    pathToFileURL(path.join(here, '../../web/pages/pets/cat/core/appearance-config.js')).href
  );
  return downloadedAppearance(design, product);
}

// ---- cursor files -------------------------------------------------------------------------

// The first image of a .cur file as {width, height, rgba (top-down)}; 32-bit images only.
export function readCursor(bytes) {
  const data = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length < 22 || data.getUint16(2, true) !== 2 || data.getUint16(4, true) < 1)
    throw new Error('not a cursor file');
  const offset = data.getUint32(18, true);
  const width = data.getInt32(offset + 4, true);
  const height = data.getInt32(offset + 8, true) / 2;
  if (data.getUint16(offset + 14, true) !== 32) throw new Error('only 32-bit cursor images are painted');
  const rgba = new Uint8Array(width * height * 4);
  const pixels = offset + data.getUint32(offset, true);
  for (let row = 0; row < height; row += 1)
    for (let x = 0; x < width; x += 1) {
      const from = pixels + ((height - 1 - row) * width + x) * 4;
      rgba.set([bytes[from + 2], bytes[from + 1], bytes[from], bytes[from + 3]], (row * width + x) * 4);
    }
  return { width, height, rgba };
}

export function paintCursors(cursors) {
  const accent = (() => {
    for (const c of cursors)
      for (let i = 0; i < c.rgba.length; i += 4)
        if (c.rgba[i + 3] > 128) return [c.rgba[i], c.rgba[i + 1], c.rgba[i + 2]];
    return [120, 120, 120];
  })();
  const pixels = card(WIDTH, HEIGHT, accent);
  const zoom = Math.max(
    1,
    Math.floor(Math.min(110 / Math.max(...cursors.map((c) => c.height)), 200 / cursors.length / 32)),
  );
  const gap = 20;
  const total = cursors.reduce((s, c) => s + c.width * zoom, 0) + gap * (cursors.length - 1);
  let left = Math.round((WIDTH - total) / 2);
  for (const c of cursors) {
    const top = Math.round((HEIGHT - c.height * zoom) / 2);
    for (let y = 0; y < c.height * zoom; y += 1)
      for (let x = 0; x < c.width * zoom; x += 1) {
        const s = (Math.floor(y / zoom) * c.width + Math.floor(x / zoom)) * 4;
        const alpha = c.rgba[s + 3] / 255;
        const px = left + x;
        const py = top + y;
        if (!alpha || px < 0 || py < 0 || px >= WIDTH || py >= HEIGHT) continue;
        const k = (py * WIDTH + px) * 3;
        for (let ch = 0; ch < 3; ch += 1) pixels[k + ch] += (c.rgba[s + ch] - pixels[k + ch]) * alpha;
      }
    left += c.width * zoom + gap;
  }
  return pixels;
}

// ---- the list ------------------------------------------------------------------------------

export async function paintCover(entry, readSource) {
  if (entry.cat) {
    const design = typeof entry.cat === 'string' ? JSON.parse(entry.cat) : entry.cat;
    const { catTriangles } = await import('./cat-cover.mjs');
    const cat = await catTriangles(await designAppearance(design, String(entry.product ?? '0')));
    if (!cat.triangles.length) throw new Error(`${entry.cover}: the cat has no triangles`);
    const accent = design.skin?.fur ?? '#f59e0b';
    return encodePng(WIDTH, HEIGHT, paintCat(cat, rgbOf(entry.accent ?? accent)));
  }
  if (entry.model) {
    const triangles = modelTriangles(readGlb(readSource(entry.model)), entry.tint ?? {});
    if (!triangles.length) throw new Error(`${entry.model}: no triangles`);
    const accent = Object.values(entry.tint ?? {})[0];
    return encodePng(WIDTH, HEIGHT, paintModel(triangles, accent ? rgbOf(accent) : triangles[0].color));
  }
  if (entry.cursors?.length)
    return encodePng(WIDTH, HEIGHT, paintCursors(entry.cursors.map((f) => readCursor(readSource(f)))));
  throw new Error(`${entry.cover}: neither a model nor cursors`);
}

async function main() {
  const [sources, out] = process.argv.slice(2);
  if (!sources || !out) {
    console.error('usage: generate.mjs SOURCES OUT');
    process.exit(2);
  }
  mkdirSync(out, { recursive: true });
  const list = JSON.parse(readFileSync(path.join(sources, 'list.json'), 'utf8'));
  for (const entry of list) {
    const bytes = await paintCover(entry, (name) => readFileSync(path.join(sources, name)));
    const file = path.join(out, entry.cover);
    if (existsSync(file) && Buffer.compare(readFileSync(file), bytes) === 0) continue;
    writeFileSync(file, bytes);
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) await main();
