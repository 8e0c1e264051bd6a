// The food or water bowl window: a glazed ceramic bowl drawn with three.js
// in a transparent canvas, filled from the bowl messages of the native side,
// dragged by the pointer and refilled by a double click. Frames are painted
// only when something changed or while a pour, a stream or ripples run.
import {
  KIBBLE_COUNT,
  POUR_MS,
  RIPPLE_MS,
  bowlAnimating,
  bowlFill,
  bowlTooltip,
  createBowlDrag,
  initialBowlState,
  kibbleScale,
  mergeBowlState,
  pourOffset,
  waterLevel,
} from './bowl-model.js';
import { THEMES, WATER_BASE, buildBowl, buildKibble, buildWater } from './bowl-scene.js';

// The bowl page's steps are functions of its state `b` (made by createBowlPage).

function setup(b) {
  const T = b.THREE;
  const renderer = new T.WebGLRenderer({
    canvas: b.canvas,
    alpha: true,
    antialias: true,
    powerPreference: 'low-power',
  });
  b.renderer = renderer;
  renderer.setClearColor(0x000000, 0);
  renderer.setPixelRatio(Math.min(2, b.win.devicePixelRatio || 1));
  const scene = new T.Scene();
  b.scene = scene;
  b.camera = new T.PerspectiveCamera(30, 1, 0.1, 30);
  b.camera.position.set(0, 2.55, 4.35);
  b.camera.lookAt(0, 0.34, 0);
  scene.add(new T.HemisphereLight(0xfffaf2, 0xbba898, 0.85));
  const sun = new T.DirectionalLight(0xfffdf8, 0.6);
  sun.position.set(-1.6, 3.2, 3.4);
  scene.add(sun);
  const theme = THEMES[b.kind];
  b.bowl = buildBowl(T, theme, b.kind);
  scene.add(b.bowl.group);
  if (b.kind === 'food') {
    b.kit = b.kibbleKit.createKibbleKit(T);
    b.kibble = buildKibble(T, b.kit, b.bowl.group);
  } else {
    b.water = buildWater(T, b.bowl.group);
  }
  resize(b);
}

function resize(b) {
  if (!b.renderer) return;
  const w = Math.max(1, b.win.innerWidth);
  const h = Math.max(1, b.win.innerHeight);
  b.renderer.setSize(w, h, false);
  b.camera.aspect = w / h;
  b.camera.updateProjectionMatrix();
}

// The kibble shown for the fill, falling in while a pour runs.
function paintKibble(b, fill, since) {
  const { kibble, state } = b;
  kibble.meshes.forEach((mesh, i) => {
    const s = kibbleScale(i, fill, KIBBLE_COUNT);
    mesh.visible = s > 0;
    if (!mesh.visible) return;
    const piece = kibble.pieces[i];
    mesh.scale.setScalar(piece.size * s);
    mesh.position.y = piece.y + pourOffset(i, fill, state.capacity, since < POUR_MS ? since : Infinity);
  });
}

// The water level, its ripples (while the cat drinks or after a refill) and the stream.
function paintWater(b, fill, since, t) {
  const { water, state } = b;
  const level = waterLevel(fill);
  water.level(level);
  const rippling = state.consuming || (since >= 0 && since < RIPPLE_MS);
  if (level) water.ripple(rippling ? (state.consuming ? 0.6 : 1 - since / RIPPLE_MS) : 0, t / 1000);
  water.stream(since, WATER_BASE + (level ? level.height : 0.02));
}

function paint(b) {
  b.frame = 0;
  if (b.stopped || !b.renderer) return;
  const t = b.now();
  const fill = bowlFill(b.state);
  const since = b.state.refillAt > 0 ? t - b.state.refillAt : Infinity;
  if (b.kibble) paintKibble(b, fill, since);
  if (b.water) paintWater(b, fill, since, t);
  b.renderer.render(b.scene, b.camera);
  b.painted += 1;
  if (bowlAnimating(b.state, t)) request(b);
}

function request(b) {
  if (b.frame || b.stopped) return;
  b.frame = b.win.requestAnimationFrame(() => paint(b));
}

function report(promise) {
  if (promise && promise.catch) promise.catch((e) => console.warn(e));
}

// Dragging moves the window: one move request at a time, the latest pointer
// position wins.
function createDrag(b) {
  const { canvas, api } = b;
  let moving = false;
  let moveAgain = false;
  const drag = createBowlDrag({
    start: () => {
      canvas.style.cursor = 'grabbing';
      report(api.dragStart());
    },
    move: () => moveLater(),
    end: () => {
      canvas.style.cursor = 'grab';
      report(api.dragEnd());
    },
  });
  function moveLater() {
    if (moving) {
      moveAgain = true;
      return;
    }
    moving = true;
    Promise.resolve(api.dragMove())
      .catch(() => {})
      .then(() => {
        moving = false;
        if (moveAgain && drag.dragging) {
          moveAgain = false;
          moveLater();
        } else moveAgain = false;
      });
  }
  return drag;
}

function on(b, target, name, fn, opts) {
  target.addEventListener(name, fn, opts);
  b.listeners.push([target, name, fn, opts]);
}

// The pointer drags, a double click refills, a resize repaints.
function listen(b) {
  const { canvas, win, drag } = b;
  on(b, canvas, 'pointerdown', (event) => {
    if (!drag.press(event)) return;
    try {
      canvas.setPointerCapture(event.pointerId);
    } catch (_) {
      /* not capturable */
    }
  });
  on(b, canvas, 'pointermove', (event) => drag.move(event));
  for (const name of ['pointerup', 'pointercancel', 'lostpointercapture']) on(b, canvas, name, () => drag.end());
  on(b, win, 'blur', () => drag.end());
  on(b, canvas, 'dblclick', () => report(b.api.refill()));
  on(b, win, 'resize', () => {
    resize(b);
    request(b);
  });
  on(b, win, 'pagehide', () => dispose(b));
}

function start(b) {
  b.canvas.title = bowlTooltip(b.state);
  on(b, b.canvas, 'webglcontextlost', (event) => {
    event.preventDefault();
    stop(b);
  });
  try {
    setup(b);
  } catch (error) {
    console.error(error);
    b.stopped = true;
  }
  listen(b);
  request(b);
  const onMessage = (message) => {
    b.state = mergeBowlState(b.state, message);
    b.canvas.title = bowlTooltip(b.state);
    request(b);
  };
  return Promise.resolve(b.api.listen(onMessage)).catch((error) => console.warn(error));
}

function stop(b) {
  b.stopped = true;
  if (b.frame) b.win.cancelAnimationFrame(b.frame);
  b.frame = 0;
}

function dispose(b) {
  const { water, bowl, kit } = b;
  stop(b);
  for (const [target, name, fn, opts] of b.listeners.splice(0)) target.removeEventListener(name, fn, opts);
  if (water) water.dispose();
  for (const d of bowl ? bowl.disposables : []) d.dispose();
  if (water) for (const d of water.disposables) d.dispose();
  if (kit) kit.dispose();
  if (b.renderer) b.renderer.dispose();
  b.renderer = null;
}

// env: { win, doc, THREE, kit (CatKibble3D), api (catBowl), kind, now() }
export function createBowlPage(env) {
  const kind = env.kind === 'water' ? 'water' : 'food';
  const b = {
    win: env.win,
    THREE: env.THREE,
    kibbleKit: env.kit,
    api: env.api,
    now: env.now || (() => Date.now()),
    kind,
    canvas: env.doc.getElementById('bowl-canvas'),
    state: initialBowlState(kind),
    renderer: null,
    scene: null,
    camera: null,
    bowl: null,
    kibble: null,
    water: null,
    kit: null,
    frame: 0,
    stopped: false,
    painted: 0,
    listeners: [],
  };
  b.drag = createDrag(b);

  return {
    start: () => start(b),
    dispose: () => dispose(b),
    get state() {
      return { ...b.state };
    },
    // Paints a frame now (the scheduled one, if any, is dropped).
    paintNow() {
      if (b.frame) b.win.cancelAnimationFrame(b.frame);
      paint(b);
    },
    get painted() {
      return b.painted;
    },
    get shownKibble() {
      return b.kibble ? b.kibble.meshes.filter((m) => m.visible).length : 0;
    },
  };
}

export function startBowlPage(win) {
  const params = new URLSearchParams(win.location.search);
  const query = params.get('kind');
  const label = win.__FERNWICK__ ? win.__FERNWICK__.label : '';
  const kind = query === 'food' || query === 'water' ? query : label;
  const page = createBowlPage({
    win,
    doc: win.document,
    THREE: win.THREE,
    kit: win.CatKibble3D,
    api: win.catBowl,
    kind,
  });
  win.__bowlPage = page;
  page.start();
  return page;
}

if (globalThis.catBowl && globalThis.THREE) startBowlPage(globalThis);
