// The winter scene drawn with three.js: the falling flakes and powder as one
// point cloud, the snowbank along the bottom and the snow on window ledges as
// strips, falling clumps as one instanced mesh. The snow itself lives in
// snow-model.js; this class measures the canvas, runs the frame loop at 30
// frames a second and turns the model's state into GPU buffers.

import * as THREE from '/vendor/three-module/three.module.js';
import { forgetThreeMarker } from '../../../utils/three-marker.js';
import {
  createSnow,
  configureSnow,
  stepSnow,
  setLedges as placeLedges,
  setSize,
  clearSnow,
  snowDepth,
  ledgeDepth,
  MAX_FLAKES,
  MAX_CHUNKS,
  SETTLE_TIME,
  START_SIZE,
  MIN_SIZE,
  setSnowPointer,
  setBuddy,
  bankSurface,
  shedSnow,
} from './snow-model.js';
import { FrostCraftEngine, bankAccess } from './snowball-craft.js';
import { createSnowballArt } from './snowball-art.js';
import { HolidayParade } from './parade.js';
import { ParadeView } from './parade-art.js';
import { WinterHelpers } from './winter-helpers.js';
import { createHelpersView } from './helpers-art.js';
import { openToyShop } from './toy-shop.js';
import { ART_FILES, loadModel, dressFir, harnessTeam, loadCrystals } from './winter-art.js';
import { BANKS, COLUMNS } from './buddy-snow.js';
import { MAX_SPARKS, SleighBells, sparkSize } from './sleigh.js';
import { BOUGHS, LIGHT_COUNT, rockAngle, lightAlpha } from './fir.js';

forgetThreeMarker();

export const FRAME_SECONDS = 1 / 30;
const MAX_DT = 0.05;
// The most scene time one slow frame makes up for.
const MAX_CATCH_UP = 0.25;
const PIXEL_BUDGET = 3686400;
const SEGMENTS_PER_SAMPLE = 8;
const SNOW_COLOR = 0xf3f8ff;
const LIGHT_COLORS = [0xff6b6b, 0xffd93d, 0x6bcbff, 0xff9ff3, 0x8cff8a];
const PUFFS_PER_BOUGH = 5;
const NIGHT_BACKDROP = 'linear-gradient(#0b162c, #162848 55%, #233b62)';

// The preview's backdrop: the chosen wallpaper, else the night sky.
export function previewBackdrop(options) {
  const snow = options && typeof options === 'object' && options.christmasSnow ? options.christmasSnow : options;
  if (!snow || snow.showWallpaper !== true) return NIGHT_BACKDROP;
  const custom = options && typeof options.customWallpaperSource === 'string' && options.customWallpaperSource;
  let url;
  if (snow.wallpaperId === 'custom' && custom) url = custom;
  else {
    const id =
      typeof snow.wallpaperId === 'string' && snow.wallpaperId !== 'custom' ? snow.wallpaperId : 'christmas-square';
    url = new URL(`./art/${id}.jpg`, import.meta.url).href;
  }
  return `center / cover no-repeat url("${url.replace(/"/g, '%22')}"), ${NIGHT_BACKDROP}`;
}

// The fir in its local units (height up from the foot): the model from
// "art/fir.json" joins the group once loaded; the bough snow as flattened
// spheres and the lights on a spiral are the scene's own.
function buildTree() {
  const group = new THREE.Group();
  const puffs = new THREE.InstancedMesh(
    new THREE.SphereGeometry(1, 10, 6),
    new THREE.MeshBasicMaterial({ color: SNOW_COLOR, toneMapped: false }),
    BOUGHS.length * PUFFS_PER_BOUGH,
  );
  puffs.instanceMatrix.setUsage(THREE.DynamicDrawUsage);
  puffs.count = 0;
  puffs.visible = false;
  puffs.frustumCulled = false;
  group.add(puffs);
  const lights = new THREE.InstancedMesh(
    new THREE.CircleGeometry(3.2, 10),
    new THREE.MeshBasicMaterial({ color: 0xffffff, toneMapped: false }),
    LIGHT_COUNT,
  );
  lights.frustumCulled = false;
  const m = new THREE.Matrix4();
  for (let i = 0; i < LIGHT_COUNT; i += 1) {
    if (i === 0) {
      m.makeScale(2.6, 2.6, 1).setPosition(0, 220, 120);
    } else {
      const k = (i - 1) / (LIGHT_COUNT - 2);
      const h = 26 + k * 178;
      const radius = Math.max(4, (1 - h / 220) * 88);
      const angle = i * 2.3;
      m.makeScale(1, 1, 1).setPosition(Math.cos(angle) * radius, h, Math.sin(angle) * radius + 2);
    }
    lights.setMatrixAt(i, m);
  }
  group.add(lights);
  return { group, puffs, lights, color: new THREE.Color() };
}

// Device pixel ratio that keeps a full-screen layer near the pixel count of
// a 2560 × 1440 screen.
export function pixelRatioFor(width, height, deviceRatio) {
  return Math.min(2, deviceRatio || 1, Math.max(0.65, Math.sqrt(PIXEL_BUDGET / Math.max(1, width * height))));
}

const POINT_VERTEX = `
  attribute float aSize;
  attribute float aAlpha;
  attribute float aShape;
  attribute float aRotation;
  uniform float uRatio;
  varying float vAlpha;
  varying float vShape;
  varying float vRotation;
  void main() {
    vAlpha = aAlpha;
    vShape = aShape;
    vRotation = aRotation;
    gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
    gl_PointSize = max(1.0, aSize * uRatio);
  }
`;

const POINT_FRAGMENT = `
  uniform sampler2D uAtlas;
  uniform vec3 uColor;
  varying float vAlpha;
  varying float vShape;
  varying float vRotation;
  void main() {
    vec2 p = gl_PointCoord - 0.5;
    float alpha;
    if (vShape < 0.0) {
      float angle = atan(p.y, p.x);
      float edge = 0.5 - 0.06 * sin(angle * 5.0 + vRotation * 3.0);
      alpha = smoothstep(edge, edge * 0.35, length(p));
    } else {
      float c = cos(vRotation), s = sin(vRotation);
      vec2 q = vec2(c * p.x - s * p.y, s * p.x + c * p.y) + 0.5;
      if (q.x < 0.0 || q.y < 0.0 || q.x > 1.0 || q.y > 1.0) discard;
      float col = mod(vShape, 3.0);
      float row = floor(vShape / 3.0);
      vec2 uv = vec2((col + q.x) / 3.0, 1.0 - (row + q.y) / 2.0);
      alpha = texture2D(uAtlas, uv).a;
    }
    alpha *= vAlpha;
    if (alpha < 0.01) discard;
    gl_FragColor = vec4(uColor * alpha, alpha);
  }
`;

// A strip under a curve: `columns` top points, each joined to the base.
function stripGeometry(columns) {
  const geometry = new THREE.BufferGeometry();
  const positions = new Float32Array(columns * 2 * 3);
  const index = [];
  for (let i = 0; i < columns - 1; i += 1) {
    const a = i * 2;
    const b = a + 1;
    const c = a + 2;
    const d = a + 3;
    index.push(a, b, c, c, b, d);
  }
  geometry.setAttribute('position', new THREE.BufferAttribute(positions, 3).setUsage(THREE.DynamicDrawUsage));
  geometry.setIndex(index);
  geometry.userData.columns = columns;
  return geometry;
}

function nextPowerOfTwo(n) {
  let p = 1;
  while (p < n) p *= 2;
  return p;
}

// The sleigh in local units (facing +x, y up): the model from
// "art/sleigh.json" with its team joins the group once loaded.
function buildSleigh() {
  const group = new THREE.Group();
  group.visible = false;
  return { group, legs: [] };
}

// The renderer, the scene, the camera and the lights.
function setupStage(view, canvas) {
  view.renderer = new THREE.WebGLRenderer({
    canvas,
    alpha: true,
    antialias: true,
    premultipliedAlpha: true,
    powerPreference: 'high-performance',
  });
  view.renderer.setClearColor(0x000000, 0);
  view.renderer.toneMapping = THREE.ACESFilmicToneMapping;
  view.renderer.toneMappingExposure = 1.12;
  view.scene = new THREE.Scene();
  view.camera = new THREE.OrthographicCamera(0, START_SIZE.width, 0, -START_SIZE.height, -1000, 1000);
  view.scene.add(new THREE.HemisphereLight(0xdaf0ff, 0x385272, 1.35));
  const moon = new THREE.DirectionalLight(0xeef7ff, 1.45);
  moon.position.set(-260, 420, 320);
  const rim = new THREE.DirectionalLight(0x9bc4f0, 0.75);
  rim.position.set(320, 180, 180);
  view.scene.add(moon, rim);
}

// Point geometry of `count` points with the flake shader's attributes.
function pointGeometry(count) {
  const geometry = new THREE.BufferGeometry();
  const attr = (size) =>
    new THREE.BufferAttribute(new Float32Array(count * size), size).setUsage(THREE.DynamicDrawUsage);
  for (const [name, size] of [
    ['position', 3],
    ['aSize', 1],
    ['aAlpha', 1],
    ['aShape', 1],
    ['aRotation', 1],
  ]) {
    geometry.setAttribute(name, attr(size));
  }
  return geometry;
}

// The falling flakes: points drawn with the crystal atlas.
function setupFlakes(view, failed) {
  view.atlas = loadCrystals(
    THREE,
    () => {
      view.art.crystals = true;
    },
    failed,
  );
  view.pointGeometry = pointGeometry(MAX_FLAKES);
  view.pointMaterial = new THREE.ShaderMaterial({
    uniforms: {
      uAtlas: { value: view.atlas },
      uRatio: { value: 1 },
      uColor: { value: new THREE.Color(0.97, 0.985, 1.0) },
    },
    vertexShader: POINT_VERTEX,
    fragmentShader: POINT_FRAGMENT,
    transparent: true,
    depthTest: false,
    depthWrite: false,
    premultipliedAlpha: true,
    blending: THREE.CustomBlending,
    blendSrc: THREE.OneFactor,
    blendDst: THREE.OneMinusSrcAlphaFactor,
  });
  view.points = new THREE.Points(view.pointGeometry, view.pointMaterial);
  view.points.frustumCulled = false;
  view.points.renderOrder = 3;
}

// The lying snow: the bottom bank, the ledges, the clumps and the snow on
// the keyboard companion.
function setupLyingSnow(view) {
  view.snowMaterial = new THREE.MeshBasicMaterial({ color: SNOW_COLOR, toneMapped: false });
  const bankColumns = (view.snow.bank.length - 1) * SEGMENTS_PER_SAMPLE + 1;
  view.bank = new THREE.Mesh(stripGeometry(bankColumns), view.snowMaterial);
  view.bank.frustumCulled = false;
  view.bank.renderOrder = 1;
  view.ledgeMeshes = new Map();
  view.ledgePool = [];

  view.clumps = new THREE.InstancedMesh(new THREE.IcosahedronGeometry(1, 0), view.snowMaterial, MAX_CHUNKS);
  view.clumps.instanceMatrix.setUsage(THREE.DynamicDrawUsage);
  view.clumps.count = 0;
  view.clumps.visible = false;
  view.clumps.frustumCulled = false;
  view.clumps.renderOrder = 2;
  view.buddyMeshes = BANKS.map(() => {
    const mesh = new THREE.Mesh(stripGeometry(COLUMNS), view.snowMaterial);
    mesh.frustumCulled = false;
    mesh.renderOrder = 2;
    mesh.position.z = 20;
    view.scene.add(mesh);
    return mesh;
  });
}

// The sleigh, its sparks and its bells.
function setupSleigh(view) {
  view.sleighView = buildSleigh();
  view.sparkGeometry = pointGeometry(MAX_SPARKS);
  view.sparkMaterial = view.pointMaterial.clone();
  view.sparkMaterial.uniforms.uAtlas.value = view.atlas;
  view.sparkMaterial.uniforms.uColor.value = new THREE.Color(1, 0.84, 0.4);
  view.sparks = new THREE.Points(view.sparkGeometry, view.sparkMaterial);
  view.sparks.frustumCulled = false;
  view.sparks.renderOrder = 3;
  view.scene.add(view.sleighView.group, view.sparks);
  view.bells = new SleighBells();
  view.snow.onSleigh = () => {
    if (view.snow.config.sleighSound && !view.muted) view.bells.ring();
  };
  view.muted = false;
}

// Snowballs and snowmen made with the pointer; the toy companions, the gift
// delivery and the snowplow.
function setupFigures(view) {
  view.craft = new FrostCraftEngine({ random: view.random, now: view.now });
  view.craftBank = bankAccess(view.snow, { snowDepth, bankSurface });
  view.snowballArt = createSnowballArt(THREE, view.scene);
  view.parade = new HolidayParade({
    random: view.random,
    now: view.now,
    width: view.snow.width,
    height: view.snow.height,
  });
  view.toyShop = openToyShop(THREE);
  view.paradeView = new ParadeView(THREE, view.scene, view.toyShop);
  view.helpers = new WinterHelpers({ random: view.random, view: createHelpersView(THREE, view.scene, view.toyShop) });
  view.ledgeViews = new WeakMap();
}

// The fir and the sleigh's models join the scene once loaded.
function loadArt(view, failed) {
  return Promise.all([
    loadModel(THREE, ART_FILES.fir).then((fir) => {
      view.tree.group.add(dressFir(fir));
      view.art.fir = true;
    }),
    loadModel(THREE, ART_FILES.sleigh).then((sleigh) => {
      view.sleighView.legs = harnessTeam(THREE, sleigh);
      view.sleighView.group.add(sleigh);
      view.art.sleigh = true;
    }),
  ]).catch(failed);
}

export class ChristmasSnowScene {
  constructor(canvas, options = {}) {
    this.canvas = canvas;
    this.preview = Boolean(options.preview);
    this.random = options.random || Math.random;
    this.now = options.now || (() => performance.now());
    this.snow = createSnow({
      random: this.random,
      width: START_SIZE.width,
      height: START_SIZE.height,
      preview: this.preview,
    });
    this.running = false;
    this.frame = 0;
    this.shown = 0;
    this.lastStep = null;
    this.drawnRevision = -1;
    this.pointer = null;
    this.buddy = null;

    setupStage(this, canvas);
    // The art files: the crystal cells now, the fir and the sleigh when loaded.
    this.art = { crystals: false, fir: false, sleigh: false, error: null };
    const failed = (error) => {
      this.art.error = String(error && error.message ? error.message : error);
      console.error(error);
    };
    setupFlakes(this, failed);
    setupLyingSnow(this);
    setupSleigh(this);
    setupFigures(this);
    this.tree = buildTree();
    this.tree.group.renderOrder = 2;
    this.artReady = loadArt(this, failed);
    this.scene.add(this.bank, this.clumps, this.tree.group, this.points);
    if (this.preview) canvas.style.background = NIGHT_BACKDROP;

    // The layer window is sized after its page has loaded: follow the canvas.
    this.resize = typeof ResizeObserver === 'function' ? new ResizeObserver(() => this.measure()) : null;
    if (this.resize) this.resize.observe(canvas);
    this.measure();
  }

  get width() {
    return this.snow.width;
  }

  get height() {
    return this.snow.height;
  }

  get config() {
    return this.snow.config;
  }

  measure() {
    const rect = this.canvas.getBoundingClientRect();
    if (!(rect.width > 0) || !(rect.height > 0)) return this.snow.height;
    const width = Math.max(MIN_SIZE.width, rect.width);
    const height = Math.max(MIN_SIZE.height, rect.height);
    const ratio = pixelRatioFor(width, height, globalThis.devicePixelRatio);
    this.renderer.setPixelRatio(ratio);
    this.renderer.setSize(width, height, false);
    this.pointMaterial.uniforms.uRatio.value = ratio;
    this.camera.right = width;
    this.camera.bottom = -height;
    this.camera.updateProjectionMatrix();
    if (setSize(this.snow, width, height)) this.drawnRevision = -1;
    return this.snow.height;
  }

  setConfig(options) {
    const before = this.snow.configured ? this.snow.config : null;
    const config = configureSnow(this.snow, options);
    this.parade.configure(config);
    if (!config.snowPlow) this.helpers.stopPlow();
    // What clears the snow also clears the figures made of it.
    if (before && (before.clearNonce !== config.clearNonce || (before.accumulation && !config.accumulation)))
      this.clearFigures();
    // The editor's preview stays quiet while the desktop itself plays the winter skin.
    this.muted = this.preview && options && options.desktopSkinActive === true;
    if (!config.sleighSound || !config.showSleigh || this.muted) this.bells.stop();
    if (this.preview) this.canvas.style.background = previewBackdrop(options);
    this.drawnRevision = -1;
  }

  setLedges(list) {
    placeLedges(this.snow, list);
  }

  // The pointer and its button. A toy the parade holds follows the pointer,
  // else the snowball engine gets it. A press goes to the parade (a toy or a
  // parcel) unless a snowball is held, then to the snowball engine, else it
  // shakes the tree; a release lets go of whatever was taken. Answers
  // whether a press was taken.
  setPointer(point, down = false) {
    const valid = point && Number.isFinite(point.x) && Number.isFinite(point.y);
    this.pointer = valid ? { x: point.x, y: point.y, down: Boolean(down) } : null;
    if (!valid) {
      this.parade.release(true);
      this.craft.setPointer(null);
      this.pointerDown = false;
      setSnowPointer(this.snow, null, false);
      return false;
    }
    const press = Boolean(down) && !this.pointerDown;
    const release = !down && this.pointerDown;
    this.pointerDown = Boolean(down);
    if (this.parade.grip) this.parade.move(point.x, point.y);
    else this.craft.setPointer(point.x, point.y);
    let taken = false;
    if (press) {
      taken = (!this.craft.held && this.parade.press(point.x, point.y)) || this.craft.grabAt(point.x, point.y);
    }
    if (release && !this.parade.release()) this.craft.releaseGrab();
    if (taken || this.craft.held || this.parade.grip) this.snow.pressed = true;
    return setSnowPointer(this.snow, this.pointer, Boolean(down)) || taken;
  }

  // The scene as the companions and helpers see it.
  figureWorld() {
    const snow = this.snow;
    const ledges = [];
    for (const ledge of snow.ledges.values()) {
      let view = this.ledgeViews.get(ledge);
      if (!view) {
        view = {
          key: ledge.key,
          x1: ledge.x1,
          x2: ledge.x2,
          y: ledge.y,
          leftEnd: ledge.leftEnd,
          rightEnd: ledge.rightEnd,
          roofAt: (x) => ledge.y - ledgeDepth(ledge, x),
        };
        this.ledgeViews.set(ledge, view);
      }
      ledges.push(view);
    }
    const { fir, config } = snow;
    return {
      width: snow.width,
      height: snow.height,
      config,
      craft: this.craft,
      groundAt: (x) => bankSurface(snow, x),
      ledges,
      snowLedges: snow.ledges,
      sleigh: config.showSleigh ? snow.sleigh.active : null,
      tree: config.showTree ? { x: fir.x, foot: fir.foot, scale: fir.scale } : null,
      snowmen: this.craft.figures,
      burst: (x, y, radius, vx, energy) => this.craft.scatterSnow(x, y, radius, vx, energy),
      shed: (x, y, h, side) => shedSnow(snow, x, y, h, side),
      revise: () => {
        snow.revision += 1;
      },
    };
  }

  // One step of the figures after the snow's own: helpers, parade, snowballs.
  stepFigures(dt) {
    const snow = this.snow;
    const world = this.figureWorld();
    this.helpers.step(dt, { ...world, ledges: world.snowLedges });
    this.parade.step(dt, world);
    this.craft.step(dt, snow.width, snow.height, this.craftBank, snow.config.accumulation);
  }

  // Twice the steps while a snowball or a toy is carried, so it keeps up
  // with the pointer.
  frameSeconds() {
    return this.craft.held || this.parade.held ? FRAME_SECONDS / 2 : FRAME_SECONDS;
  }

  clearFigures() {
    this.craft.clear();
    this.parade.clear();
    this.helpers.clear();
  }

  setBuddySurface(surface) {
    setBuddy(this.snow, surface);
  }

  clearSnow() {
    clearSnow(this.snow);
    this.clearFigures();
  }

  triggerSleigh() {
    configureSnow(this.snow, { sleighNonce: this.snow.config.sleighNonce + 1 });
  }

  // The loop runs on a timer at up to 30 steps a second: a layer that only
  // needs 30 frames should not wake for every display refresh. A step waits
  // for the frame before it to reach the screen, so that a machine that
  // cannot show 30 full-screen frames a second is not handed more; the
  // model then catches up in steps of at most MAX_DT.
  setRunning(on) {
    const run = Boolean(on);
    if (run === this.running) return;
    this.running = run;
    if (!run) {
      clearTimeout(this.frame);
      cancelAnimationFrame(this.shown);
      this.bells.stop();
      this.parade.release(true);
      this.craft.releaseGrab();
      return;
    }
    this.lastStep = null;
    const tick = () => {
      if (!this.running) return;
      const now = this.now();
      let left = this.lastStep === null ? 1 / 60 : Math.min(MAX_CATCH_UP, Math.max(0, (now - this.lastStep) / 1000));
      this.lastStep = now;
      try {
        do {
          const dt = Math.min(MAX_DT, left);
          stepSnow(this.snow, dt);
          this.stepFigures(dt);
          left -= MAX_DT;
        } while (left > 0);
        this.draw();
      } finally {
        if (this.running) {
          this.shown = requestAnimationFrame(() => {
            if (this.running)
              this.frame = setTimeout(tick, Math.max(0, this.frameSeconds() * 1000 - (this.now() - now)));
          });
        }
      }
    };
    this.frame = setTimeout(tick, 0);
  }

  updatePoints() {
    const size = this.snow.config.size;
    const g = this.pointGeometry.attributes;
    let n = 0;
    const put = (x, y, z, pointSize, alpha, shape, rotation) => {
      g.position.array[n * 3] = x;
      g.position.array[n * 3 + 1] = -y;
      g.position.array[n * 3 + 2] = z;
      g.aSize.array[n] = pointSize;
      g.aAlpha.array[n] = alpha;
      g.aShape.array[n] = shape;
      g.aRotation.array[n] = rotation;
      n += 1;
    };
    for (const f of this.snow.flakes) {
      if (n >= MAX_FLAKES) break;
      const settling = f.settle > 0 ? 1 - f.settle / SETTLE_TIME : 0;
      put(f.x, f.y, f.z, 2 * f.radius * size * (1 - 0.64 * settling), f.alpha * (1 - settling), f.shape, f.rotation);
    }
    for (const p of this.snow.particles) {
      if (n >= MAX_FLAKES) break;
      if (p.delay > 0) continue;
      put(p.x, p.y, 0, 2 * p.radius * size, p.alpha, -1, p.phase);
    }
    for (const p of this.craft.bursts) {
      if (n >= MAX_FLAKES) break;
      if (p.color) continue;
      put(p.x, p.y, 25, 2 * p.radius, (p.kind === 'mist' ? 0.55 : 0.9) * Math.max(0, p.life / p.maxLife), -1, p.x);
    }
    this.pointGeometry.setDrawRange(0, n);
    // An empty draw only makes the driver complain, on every frame.
    this.points.visible = n > 0;
    for (const name of ['position', 'aSize', 'aAlpha', 'aShape', 'aRotation']) g[name].needsUpdate = true;
  }

  fillStrip(geometry, x1, x2, base, depthAt) {
    const columns = geometry.userData.columns;
    const used = Math.min(columns, geometry.userData.used || columns);
    const array = geometry.attributes.position.array;
    for (let i = 0; i < used; i += 1) {
      const x = x1 + ((x2 - x1) * i) / Math.max(1, used - 1);
      const top = base - depthAt(x);
      array.set([x, -top, 0, x, -(base + 1), 0], i * 6);
    }
    geometry.setDrawRange(0, Math.max(0, used - 1) * 6);
    geometry.attributes.position.needsUpdate = true;
  }

  updateSurfaces() {
    const snow = this.snow;
    this.fillStrip(this.bank.geometry, 0, snow.width, snow.height + 1, (x) => snowDepth(snow.bank, x / snow.width));
    for (const [key, mesh] of this.ledgeMeshes) {
      if (snow.ledges.has(key)) continue;
      this.scene.remove(mesh);
      this.ledgePool.push(mesh);
      this.ledgeMeshes.delete(key);
    }
    for (const [key, ledge] of snow.ledges) {
      const columns = (ledge.samples.length - 1) * SEGMENTS_PER_SAMPLE + 1;
      let mesh = this.ledgeMeshes.get(key);
      if (!mesh) {
        const at = this.ledgePool.findIndex((m) => m.geometry.userData.columns >= columns);
        if (at >= 0) mesh = this.ledgePool.splice(at, 1)[0];
        else mesh = new THREE.Mesh(stripGeometry(nextPowerOfTwo(columns)), this.snowMaterial);
        mesh.frustumCulled = false;
        mesh.renderOrder = 1;
        mesh.geometry.userData.used = columns;
        this.ledgeMeshes.set(key, mesh);
        this.scene.add(mesh);
      }
      this.fillStrip(mesh.geometry, ledge.x1, ledge.x2, ledge.y, (x) => ledgeDepth(ledge, x));
    }
  }

  updateClumps() {
    const matrix = new THREE.Matrix4();
    const q = new THREE.Quaternion();
    const axis = new THREE.Vector3(0.3, 0.5, 0.8).normalize();
    let n = 0;
    for (const c of this.snow.clumps) {
      if (n >= MAX_CHUNKS) break;
      q.setFromAxisAngle(axis, c.rotation);
      matrix.compose(new THREE.Vector3(c.x, -c.y, 10), q, new THREE.Vector3(c.size / 2, c.size / 2.6, c.size / 2));
      this.clumps.setMatrixAt(n, matrix);
      n += 1;
    }
    this.clumps.count = n;
    // An empty instanced draw only makes the driver complain.
    this.clumps.visible = n > 0;
    this.clumps.instanceMatrix.needsUpdate = true;
  }

  updateBuddySnow() {
    const buddy = this.snow.buddy;
    const surface = buddy.surface;
    BANKS.forEach((name, b) => {
      const mesh = this.buddyMeshes[b];
      mesh.visible = Boolean(surface);
      if (!surface) return;
      const bank = buddy.banks[name];
      const pitch = surface.width / COLUMNS;
      const array = mesh.geometry.attributes.position.array;
      let lastBase = surface.y + surface.height;
      for (let i = 0; i < COLUMNS; i += 1) {
        const x = surface.x + (i + 0.5) * pitch;
        const gap = bank.outline[i] >= 1;
        const base = gap ? lastBase : surface.y + bank.outline[i] * surface.height + 1;
        if (!gap) lastBase = base;
        const top = gap || bank.depth[i] < 0.05 ? base : base - 1 - bank.depth[i];
        array.set([x, -top, 0, x, -base, 0], i * 6);
      }
      mesh.geometry.setDrawRange(0, (COLUMNS - 1) * 6);
      mesh.geometry.attributes.position.needsUpdate = true;
    });
  }

  updateSleigh() {
    const sleigh = this.snow.sleigh;
    const view = this.sleighView;
    const s = sleigh.active;
    view.group.visible = Boolean(s);
    if (s) {
      view.group.position.set(s.x, -s.y, 30);
      view.group.scale.set(s.dir * s.scale, s.scale, s.scale);
      view.group.rotation.z = s.dir * s.rock;
      view.legs.forEach((leg, i) => {
        leg.rotation.z = 0.55 * Math.sin(12 * sleigh.t + i * 1.7);
      });
    }
    const g = this.sparkGeometry.attributes;
    let n = 0;
    for (const spark of sleigh.sparks) {
      if (n >= MAX_SPARKS) break;
      g.position.array.set([spark.x, -spark.y, 40], n * 3);
      g.aSize.array[n] = sparkSize(spark);
      g.aAlpha.array[n] = (0.55 + 0.45 * Math.sin(20 * sleigh.t + spark.phase)) * (spark.life / spark.maxLife);
      g.aShape.array[n] = -1;
      g.aRotation.array[n] = spark.phase;
      n += 1;
    }
    this.sparkGeometry.setDrawRange(0, n);
    this.sparks.visible = n > 0;
    for (const name of ['position', 'aSize', 'aAlpha', 'aShape', 'aRotation']) g[name].needsUpdate = true;
  }

  updateTree() {
    const { fir, config } = this.snow;
    const tree = this.tree;
    tree.group.visible = config.showTree;
    if (!config.showTree) return;
    tree.group.position.set(fir.x, -fir.foot, -40);
    tree.group.scale.setScalar(fir.scale);
    tree.group.rotation.z = rockAngle(fir);
    for (let i = 0; i < LIGHT_COUNT; i += 1) {
      const alpha = lightAlpha(this.snow.t, i);
      tree.color.setHex(i === 0 ? 0xffe066 : LIGHT_COLORS[i % LIGHT_COLORS.length]).multiplyScalar(alpha);
      tree.lights.setColorAt(i, tree.color);
    }
    tree.lights.instanceColor.needsUpdate = true;
  }

  updateBoughSnow() {
    const { fir } = this.snow;
    const m = new THREE.Matrix4();
    let n = 0;
    BOUGHS.forEach((b, i) => {
      const depth = fir.snow[i];
      if (depth < 0.05) return;
      for (let k = 0; k < PUFFS_PER_BOUGH; k += 1) {
        const dx = ((k / (PUFFS_PER_BOUGH - 1)) * 2 - 1) * b.half * 0.8;
        m.makeScale(b.half / 3.2, Math.max(0.9, depth * 0.6), 5).setPosition(
          b.x + dx,
          b.h + b.slope * dx + depth * 0.4,
          100,
        );
        this.tree.puffs.setMatrixAt(n, m);
        n += 1;
      }
    });
    this.tree.puffs.count = n;
    this.tree.puffs.visible = n > 0;
    this.tree.puffs.instanceMatrix.needsUpdate = true;
  }

  draw() {
    this.updatePoints();
    this.updateTree();
    this.updateSleigh();
    if (this.drawnRevision !== this.snow.revision) {
      this.updateSurfaces();
      this.updateBoughSnow();
      this.updateBuddySnow();
      this.drawnRevision = this.snow.revision;
    }
    this.updateClumps();
    this.snowballArt.update(this.craft, this.snow.t);
    this.paradeView.update(this.parade, this.snow.t);
    this.helpers.sync(this.snow.t);
    this.renderer.render(this.scene, this.camera);
  }

  dispose() {
    this.setRunning(false);
    if (this.resize) this.resize.disconnect();
    this.pointGeometry.dispose();
    this.pointMaterial.dispose();
    this.atlas.dispose();
    this.bank.geometry.dispose();
    for (const mesh of [...this.ledgeMeshes.values(), ...this.ledgePool, ...this.buddyMeshes]) mesh.geometry.dispose();
    this.clumps.geometry.dispose();
    this.bells.dispose();
    this.sparkGeometry.dispose();
    this.sparkMaterial.dispose();
    this.sleighView.group.traverse((node) => {
      if (node.geometry) node.geometry.dispose();
      if (node.material) node.material.dispose();
    });
    this.tree.group.traverse((node) => {
      if (node.geometry) node.geometry.dispose();
      if (node.material) node.material.dispose();
    });
    this.tree.puffs.dispose();
    this.tree.lights.dispose();
    this.clumps.dispose();
    this.snowMaterial.dispose();
    this.snowballArt.dispose();
    this.paradeView.dispose();
    this.helpers.dispose();
    this.toyShop.dispose();
    this.renderer.dispose();
  }
}
