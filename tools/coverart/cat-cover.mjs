// The project's own cat, built in node for a cover: the pet engine's
// mountCat runs with small stand-ins for what a page gives it (a document
// whose canvases are software canvases, a WebGL renderer that only keeps the
// scene it is asked to draw, a clock and a random source of our own), for a
// fixed number of frames at its desk. What it would have drawn is then read
// back as triangles with their colours: flat material colours, or the coat
// canvases sampled at each pixel's texture coordinates.
//
// catTriangles(appearance) -> {triangles, camera}: triangles in the camera's
// normalised device space {p: [[x, y, z] * 3], uv, color, map, side}.

import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import * as THREE from 'three';
import { SoftCanvas } from './soft-canvas.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const WEB = path.join(here, '../../web');

// Frames run before the picture: the cat settles into its seat.
const FRAMES = 90;
const FRAME_MS = 33;
const VIEW = { width: 480, height: 346 };

function element(doc, tag) {
  const name = String(tag).toUpperCase();
  const el =
    name === 'CANVAS'
      ? new SoftCanvas()
      : { getBoundingClientRect: () => ({ left: 0, top: 0, ...VIEW, right: VIEW.width, bottom: VIEW.height }) };
  Object.assign(el, {
    tagName: name,
    ownerDocument: doc,
    children: [],
    dataset: {},
    hidden: false,
    textContent: '',
    className: '',
    clientWidth: VIEW.width,
    clientHeight: VIEW.height,
    classList: { add() {}, remove() {}, toggle() {}, contains: () => false },
    appendChild(child) {
      this.children.push(child);
      return child;
    },
    append(...children) {
      this.children.push(...children);
    },
    replaceChildren(...children) {
      this.children = children;
    },
    remove() {},
    setAttribute() {},
    removeAttribute() {},
    addEventListener() {},
    removeEventListener() {},
    querySelector: () => null,
    querySelectorAll: () => [],
  });
  el.style ??= {};
  if (name === 'CANVAS')
    el.getBoundingClientRect = () => ({ left: 0, top: 0, ...VIEW, right: VIEW.width, bottom: VIEW.height });
  return el;
}

function createDocument() {
  const doc = {
    createElement: (tag) => element(doc, tag),
    createElementNS: (_ns, tag) => element(doc, tag),
    getElementById: () => null,
    querySelector: () => null,
    querySelectorAll: () => [],
    addEventListener() {},
    removeEventListener() {},
  };
  doc.head = element(doc, 'head');
  doc.body = element(doc, 'body');
  doc.documentElement = element(doc, 'html');
  return doc;
}

// The renderer the engine is given: sizes and the last scene it drew.
function stubRenderer(doc, seen) {
  return class CoverRenderer {
    constructor() {
      this.domElement = element(doc, 'canvas');
      this.outputEncoding = THREE.LinearEncoding;
      this.autoClear = true;
      this.shadowMap = {};
      this.info = { render: {}, memory: {}, programs: [] };
      this.capabilities = { isWebGL2: true };
      this.ratio = 1;
    }
    setPixelRatio(ratio) {
      this.ratio = ratio;
    }
    setClearColor() {}
    setSize(width, height) {
      this.domElement.width = width;
      this.domElement.height = height;
    }
    getSize(v) {
      return v.set(this.domElement.width, this.domElement.height);
    }
    getDrawingBufferSize(v) {
      return v.set(this.domElement.width * this.ratio, this.domElement.height * this.ratio);
    }
    render(scene, camera) {
      if (scene.isScene && camera.isPerspectiveCamera) seen.last = { scene, camera };
    }
    compile() {}
    getRenderTarget() {
      return null;
    }
    setRenderTarget() {}
    clear() {}
    dispose() {}
    getContext() {
      return {};
    }
  };
}

// A fixed random sequence (mulberry32), so that every build paints the same cat.
function seeded(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Runs `body` with the page globals the engine reads set to our stand-ins,
// and puts the node process's own back afterwards.
async function withPage(body) {
  const keys = ['document', 'THREE', 'performance', 'requestAnimationFrame', 'cancelAnimationFrame', 'matchMedia'];
  const saved = keys.map((k) => [k, Object.getOwnPropertyDescriptor(globalThis, k)]);
  const random = Math.random;
  const doc = createDocument();
  const seen = {};
  const clock = { t: 1000 };
  let frames = [];
  const set = (k, value) => Object.defineProperty(globalThis, k, { value, configurable: true, writable: true });
  set('document', doc);
  set('THREE', { ...THREE, WebGLRenderer: stubRenderer(doc, seen) });
  set('performance', { now: () => clock.t });
  set('requestAnimationFrame', (f) => frames.push(f));
  set('cancelAnimationFrame', () => {});
  set('matchMedia', () => ({ matches: false, addEventListener() {}, removeEventListener() {} }));
  Math.random = seeded(0x5eed);
  try {
    const tick = (count) => {
      for (let i = 0; i < count; i += 1) {
        clock.t += FRAME_MS;
        const due = frames;
        frames = [];
        for (const f of due) f(clock.t);
      }
    };
    return await body({ doc, seen, tick });
  } finally {
    Math.random = random;
    for (const [k, d] of saved) {
      if (d) Object.defineProperty(globalThis, k, d);
      else delete globalThis[k];
    }
  }
}

let engine = null;
async function loadEngine() {
  engine ??= await import(pathToFileURL(path.join(WEB, 'pages/pets/cat/runtime/mount-cat.js')).href);
  return engine;
}

const hidden = (o) => {
  for (let n = o; n; n = n.parent) if (!n.visible) return true;
  return false;
};

// The visible triangles of the scene, projected through its camera.
function sceneTriangles(scene, camera) {
  scene.updateMatrixWorld(true);
  camera.updateMatrixWorld();
  camera.updateProjectionMatrix();
  const toClip = new THREE.Matrix4().multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse);
  const out = [];
  const v = new THREE.Vector4();
  scene.traverse((o) => {
    if (!o.isMesh || hidden(o) || o.isInstancedMesh || o.isSkinnedMesh) return;
    const material = Array.isArray(o.material) ? o.material[0] : o.material;
    if (!material || !material.visible || !material.isMeshBasicMaterial) return;
    if (material.transparent && material.opacity < 0.35) return;
    if (material.colorWrite === false) return;
    const geometry = o.geometry;
    const position = geometry?.attributes?.position;
    if (!position) return;
    const uv = geometry.attributes.uv;
    const index = geometry.index;
    const m = new THREE.Matrix4().multiplyMatrices(toClip, o.matrixWorld);
    const mirrored = o.matrixWorld.determinant() < 0;
    const color = material.color ? [material.color.r, material.color.g, material.color.b] : [1, 1, 1];
    const map = material.map?.image instanceof SoftCanvas ? material.map : null;
    if (map) map.updateMatrix();
    const bias = material.polygonOffset ? material.polygonOffsetUnits * 2e-6 : 0;
    const points = new Array(position.count);
    for (let i = 0; i < position.count; i += 1) {
      v.set(position.getX(i), position.getY(i), position.getZ(i), 1).applyMatrix4(m);
      points[i] = v.w > 0 ? [v.x / v.w, v.y / v.w, v.z / v.w + bias] : null;
    }
    const n = index ? index.count : position.count;
    const range = geometry.drawRange;
    const start = Math.max(0, range.start);
    const end = Math.min(n, range.start + (Number.isFinite(range.count) ? range.count : n));
    for (let i = start; i + 2 < end; i += 3) {
      const ids = index ? [index.getX(i), index.getX(i + 1), index.getX(i + 2)] : [i, i + 1, i + 2];
      const p = ids.map((k) => points[k]);
      if (p.some((q) => !q)) continue;
      out.push({
        p,
        uv: map && uv ? ids.map((k) => [uv.getX(k), uv.getY(k)]) : null,
        color,
        map,
        side: material.side,
        mirrored,
      });
    }
  });
  return out;
}

// The cat of `appearance` (an appearance object, with a downloaded coat in
// `baseSkin` where the design has one) at its desk, as triangles.
export async function catTriangles(appearance) {
  const { mountCat } = await loadEngine();
  return withPage(async ({ doc, seen, tick }) => {
    const host = element(doc, 'div');
    const pet = mountCat(
      host,
      () => {},
      () => {},
      { appearance, antialias: false },
    );
    try {
      tick(FRAMES);
      if (!seen.last) throw new Error('the cat was never drawn');
      return { triangles: sceneTriangles(seen.last.scene, seen.last.camera), camera: seen.last.camera };
    } finally {
      pet.dispose?.();
    }
  });
}
