// The food or water bowl window: a glazed ceramic bowl drawn with three.js
// in a transparent canvas, filled from the bowl messages of the native side,
// dragged by the pointer and refilled by a double click. Frames are painted
// only when something changed or while a pour, a stream or ripples run.
import {
  KIBBLE_COUNT,
  POUR_MS,
  RIPPLE_MS,
  STREAM_MS,
  bowlAnimating,
  bowlFill,
  bowlTooltip,
  createBowlDrag,
  initialBowlState,
  kibbleLayout,
  kibbleScale,
  mergeBowlState,
  pourOffset,
  waterLevel,
} from './bowl-model.js';

const THEMES = {
  food: { body: 0xb65a3f, accent: 0x663428, glaze: 0xf4e7d4, emblem: 0xf7ead8 },
  water: { body: 0x4a86ad, accent: 0x1e4a63, glaze: 0xe6f2f7, emblem: 0xeef6fa },
};
// Inner wall: the water surface at fill f sits at WATER_BASE + 0.06 + 0.39 f
// with the radius SURFACE_RADIUS (0.76 + 0.24 f), so the wall follows it.
const WATER_BASE = 0.13;
const SURFACE_RADIUS = 0.86;
const PROFILE_INNER = [
  [0, 0.13],
  [0.46, 0.13],
  [0.58, 0.14],
  [0.636, 0.165],
  [SURFACE_RADIUS * 0.76, 0.19],
  [SURFACE_RADIUS * 0.88, 0.385],
  [SURFACE_RADIUS, 0.58],
  [0.9, 0.615],
];
const PROFILE_OUTER = [
  [0.95, 0.64],
  [0.995, 0.62],
  [1.0, 0.56],
  [0.95, 0.38],
  [0.88, 0.2],
  [0.8, 0.045],
  [0.77, 0.005],
  [0, 0],
];

function profileRadius(y) {
  const pts = PROFILE_INNER;
  for (let i = 1; i < pts.length; i += 1) {
    const [r1, y1] = pts[i];
    const [r0, y0] = pts[i - 1];
    if (y <= y1 && y1 > y0) return r0 + (r1 - r0) * Math.max(0, (y - y0) / (y1 - y0));
  }
  return pts[pts.length - 1][0];
}

function buildBowl(T, theme, kind) {
  const group = new T.Group();
  const points = [...PROFILE_INNER, ...PROFILE_OUTER].map(([r, y]) => new T.Vector2(r, y));
  const lathe = new T.LatheGeometry(points, 72);
  // Inner glaze and outer body by the profile position.
  const uv = lathe.getAttribute('uv');
  const colors = new Float32Array(uv.count * 3);
  const inner = new T.Color(theme.glaze);
  const outer = new T.Color(theme.body);
  const split = (PROFILE_INNER.length - 0.5) / (points.length - 1);
  for (let i = 0; i < uv.count; i += 1) {
    const c = uv.getY(i) < split ? inner : outer;
    colors[i * 3] = c.r;
    colors[i * 3 + 1] = c.g;
    colors[i * 3 + 2] = c.b;
  }
  lathe.setAttribute('color', new T.BufferAttribute(colors, 3));
  lathe.computeVertexNormals();
  const ceramic = new T.MeshPhongMaterial({
    vertexColors: true,
    shininess: 70,
    specular: 0x4a4a4a,
    side: T.DoubleSide,
  });
  group.add(new T.Mesh(lathe, ceramic));

  const accent = new T.MeshPhongMaterial({ color: theme.accent, shininess: 60, specular: 0x3a3a3a });
  const band = new T.Mesh(new T.TorusGeometry(0.972, 0.028, 10, 72), accent);
  band.rotation.x = Math.PI / 2;
  band.position.y = 0.6;
  group.add(band);
  const foot = new T.Mesh(new T.TorusGeometry(0.775, 0.022, 8, 64), accent);
  foot.rotation.x = Math.PI / 2;
  foot.position.y = 0.02;
  group.add(foot);

  // The ears on the back rim.
  const earGeometry = new T.ConeGeometry(0.15, 0.25, 18);
  earGeometry.scale(1, 1, 0.42);
  for (const side of [-1, 1]) {
    const ear = new T.Mesh(earGeometry, accent);
    const a = side * 0.72;
    ear.position.set(Math.sin(a) * 0.95, 0.72, -Math.cos(a) * 0.95);
    ear.rotation.y = -a;
    ear.rotation.z = -side * 0.22;
    group.add(ear);
  }

  // The front emblem: a paw print on the outer wall.
  const emblemMaterial = new T.MeshPhongMaterial({ color: theme.emblem, shininess: 80, specular: 0x444444 });
  const emblem = new T.Group();
  const pad = new T.CircleGeometry(1, 20);
  const main = new T.Mesh(pad, emblemMaterial);
  main.scale.set(0.085, 0.07, 1);
  emblem.add(main);
  for (const [x, y] of [
    [-0.09, 0.08],
    [-0.035, 0.118],
    [0.035, 0.118],
    [0.09, 0.08],
  ]) {
    const toe = new T.Mesh(pad, emblemMaterial);
    toe.scale.set(0.03, 0.036, 1);
    toe.position.set(x, y, 0);
    emblem.add(toe);
  }
  emblem.position.set(0, 0.27, 0.93);
  emblem.rotation.x = -0.36;
  group.add(emblem);

  const parts = {
    group,
    disposables: [lathe, ceramic, accent, band.geometry, foot.geometry, earGeometry, emblemMaterial, pad],
  };
  if (kind === 'water') {
    // The fish on the bottom, seen through the water.
    const fish = new T.Shape();
    fish.moveTo(0.2, 0);
    fish.quadraticCurveTo(0.1, 0.11, -0.06, 0.06);
    fish.lineTo(-0.2, 0.1);
    fish.lineTo(-0.15, 0);
    fish.lineTo(-0.2, -0.1);
    fish.lineTo(-0.06, -0.06);
    fish.quadraticCurveTo(0.1, -0.11, 0.2, 0);
    const fishGeometry = new T.ShapeGeometry(fish, 10);
    const fishMaterial = new T.MeshPhongMaterial({ color: theme.accent, shininess: 30 });
    const fishMesh = new T.Mesh(fishGeometry, fishMaterial);
    fishMesh.rotation.x = -Math.PI / 2;
    fishMesh.rotation.z = 0.35;
    fishMesh.scale.setScalar(1.5);
    fishMesh.position.set(0.04, WATER_BASE + 0.004, -0.2);
    group.add(fishMesh);
    parts.disposables.push(fishGeometry, fishMaterial);
  }
  return parts;
}

function buildKibble(T, kit, group) {
  const pieces = kibbleLayout();
  const meshes = pieces.map((p) => {
    const mesh = kit.mesh(p.shape, p.tone);
    mesh.position.set(p.x, p.y, p.z);
    mesh.rotation.set(p.rx, p.ry, p.rz);
    mesh.visible = false;
    group.add(mesh);
    return mesh;
  });
  return { pieces, meshes };
}

function buildWater(T, group) {
  const waterMaterial = new T.MeshPhongMaterial({
    color: 0x6fb8de,
    transparent: true,
    opacity: 0.5,
    shininess: 90,
    specular: 0xffffff,
    depthWrite: false,
  });
  const surfaceMaterial = new T.MeshPhongMaterial({
    color: 0x9fd6f0,
    transparent: true,
    opacity: 0.62,
    shininess: 120,
    specular: 0xffffff,
    depthWrite: false,
    side: T.DoubleSide,
  });
  const surfaceGeometry = new T.CircleGeometry(1, 56);
  const surfaceRest = Float32Array.from(surfaceGeometry.getAttribute('position').array);
  const surface = new T.Mesh(surfaceGeometry, surfaceMaterial);
  surface.rotation.x = -Math.PI / 2;
  surface.visible = false;
  group.add(surface);
  const streamMaterial = new T.MeshPhongMaterial({
    color: 0x8fd0ef,
    transparent: true,
    opacity: 0.7,
    shininess: 100,
    depthWrite: false,
  });
  const stream = new T.Mesh(new T.CylinderGeometry(0.045, 0.06, 1, 12, 1, true), streamMaterial);
  stream.visible = false;
  group.add(stream);
  const dropGeometry = new T.SphereGeometry(0.028, 8, 6);
  const drops = Array.from({ length: 7 }, (_, i) => {
    const d = new T.Mesh(dropGeometry, streamMaterial);
    d.userData.angle = (i / 7) * Math.PI * 2 + 0.3;
    d.visible = false;
    group.add(d);
    return d;
  });
  let body = null;
  let bodyHeight = -1;
  return {
    disposables: [waterMaterial, surfaceMaterial, surfaceGeometry, streamMaterial, stream.geometry, dropGeometry],
    level(level) {
      if (!level) {
        if (body) body.visible = false;
        surface.visible = false;
        return;
      }
      if (Math.abs(level.height - bodyHeight) > 1e-4) {
        bodyHeight = level.height;
        if (body) {
          group.remove(body);
          body.geometry.dispose();
        }
        const top = WATER_BASE + level.height;
        const pts = [new T.Vector2(0, WATER_BASE + 0.003)];
        const steps = 8;
        for (let i = 0; i <= steps; i += 1) {
          const y = WATER_BASE + 0.003 + (top - WATER_BASE - 0.003) * (i / steps);
          pts.push(new T.Vector2(Math.max(0.01, profileRadius(y) - 0.006), y));
        }
        body = new T.Mesh(new T.LatheGeometry(pts, 56), waterMaterial);
        group.add(body);
      }
      body.visible = true;
      surface.visible = true;
      const r = SURFACE_RADIUS * level.surfaceScale - 0.006;
      surface.scale.set(r, r, 1);
      surface.position.y = WATER_BASE + level.height + 0.001;
    },
    // Ripples of strength `amp` at time t (s).
    ripple(amp, t) {
      const pos = surfaceGeometry.getAttribute('position');
      const a = pos.array;
      for (let i = 0; i < pos.count; i += 1) {
        const x = surfaceRest[i * 3];
        const y = surfaceRest[i * 3 + 1];
        const d = Math.hypot(x, y);
        a[i * 3 + 2] = amp > 0 ? amp * 0.03 * Math.sin(d * 18 - t * 9) * (1 - d) : 0;
      }
      pos.needsUpdate = true;
      surfaceGeometry.computeVertexNormals();
    },
    stream(since, top) {
      const on = since >= 0 && since < STREAM_MS;
      stream.visible = on;
      const k = on ? since / STREAM_MS : 1;
      if (on) {
        const from = 1.6;
        const to = top;
        stream.scale.set(1, from - to, 1);
        stream.position.set(0.02, (from + to) / 2, 0);
        streamMaterial.opacity = 0.7 * (1 - Math.max(0, k - 0.7) / 0.3);
      }
      for (const d of drops) {
        d.visible = on && k > 0.15;
        if (!d.visible) continue;
        const p = ((k - 0.15) / 0.85 + d.userData.angle * 0.05) % 1;
        const r = 0.08 + 0.28 * p;
        d.position.set(
          Math.cos(d.userData.angle) * r,
          top + 0.22 * Math.sin(Math.PI * p),
          Math.sin(d.userData.angle) * r,
        );
      }
    },
    dispose() {
      if (body) body.geometry.dispose();
    },
  };
}

// env: { win, doc, THREE, kit (CatKibble3D), api (catBowl), kind, now() }
export function createBowlPage(env) {
  const { win, doc, THREE: T, api } = env;
  const now = env.now || (() => Date.now());
  const kind = env.kind === 'water' ? 'water' : 'food';
  const canvas = doc.getElementById('bowl-canvas');
  let state = initialBowlState(kind);
  let renderer = null;
  let scene = null;
  let camera = null;
  let bowl = null;
  let kibble = null;
  let water = null;
  let kit = null;
  let frame = 0;
  let stopped = false;
  let painted = 0;

  function setup() {
    renderer = new T.WebGLRenderer({ canvas, alpha: true, antialias: true, powerPreference: 'low-power' });
    renderer.setClearColor(0x000000, 0);
    renderer.setPixelRatio(Math.min(2, win.devicePixelRatio || 1));
    scene = new T.Scene();
    camera = new T.PerspectiveCamera(30, 1, 0.1, 30);
    camera.position.set(0, 2.55, 4.35);
    camera.lookAt(0, 0.34, 0);
    scene.add(new T.HemisphereLight(0xfffaf2, 0xbba898, 0.85));
    const sun = new T.DirectionalLight(0xfffdf8, 0.6);
    sun.position.set(-1.6, 3.2, 3.4);
    scene.add(sun);
    const theme = THEMES[kind];
    bowl = buildBowl(T, theme, kind);
    scene.add(bowl.group);
    if (kind === 'food') {
      kit = env.kit.createKibbleKit(T);
      kibble = buildKibble(T, kit, bowl.group);
    } else {
      water = buildWater(T, bowl.group);
    }
    resize();
  }

  function resize() {
    if (!renderer) return;
    const w = Math.max(1, win.innerWidth);
    const h = Math.max(1, win.innerHeight);
    renderer.setSize(w, h, false);
    camera.aspect = w / h;
    camera.updateProjectionMatrix();
  }

  function paint() {
    frame = 0;
    if (stopped || !renderer) return;
    const t = now();
    const fill = bowlFill(state);
    const since = state.refillAt > 0 ? t - state.refillAt : Infinity;
    if (kibble) {
      kibble.meshes.forEach((mesh, i) => {
        const s = kibbleScale(i, fill, KIBBLE_COUNT);
        mesh.visible = s > 0;
        if (!mesh.visible) return;
        const p = kibble.pieces[i];
        mesh.scale.setScalar(p.size * s);
        mesh.position.y = p.y + pourOffset(i, fill, state.capacity, since < POUR_MS ? since : Infinity);
      });
    }
    if (water) {
      const level = waterLevel(fill);
      water.level(level);
      const rippling = state.consuming || (since >= 0 && since < RIPPLE_MS);
      if (level) water.ripple(rippling ? (state.consuming ? 0.6 : 1 - since / RIPPLE_MS) : 0, t / 1000);
      water.stream(since, WATER_BASE + (level ? level.height : 0.02));
    }
    renderer.render(scene, camera);
    painted += 1;
    if (bowlAnimating(state, t)) request();
  }

  function request() {
    if (frame || stopped) return;
    frame = win.requestAnimationFrame(paint);
  }

  function onMessage(message) {
    state = mergeBowlState(state, message);
    canvas.title = bowlTooltip(state);
    request();
  }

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
  // One move request at a time; the latest pointer position wins.
  let moving = false;
  let moveAgain = false;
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
  function report(promise) {
    if (promise && promise.catch) promise.catch((e) => console.warn(e));
  }

  const listeners = [];
  const on = (target, name, fn, opts) => {
    target.addEventListener(name, fn, opts);
    listeners.push([target, name, fn, opts]);
  };

  function start() {
    canvas.title = bowlTooltip(state);
    on(canvas, 'webglcontextlost', (event) => {
      event.preventDefault();
      stop();
    });
    try {
      setup();
    } catch (error) {
      console.error(error);
      stopped = true;
    }
    on(canvas, 'pointerdown', (event) => {
      if (!drag.press(event)) return;
      try {
        canvas.setPointerCapture(event.pointerId);
      } catch (_) {
        /* not capturable */
      }
    });
    on(canvas, 'pointermove', (event) => drag.move(event));
    for (const name of ['pointerup', 'pointercancel', 'lostpointercapture']) on(canvas, name, () => drag.end());
    on(win, 'blur', () => drag.end());
    on(canvas, 'dblclick', () => report(api.refill()));
    on(win, 'resize', () => {
      resize();
      request();
    });
    on(win, 'pagehide', () => dispose());
    request();
    return Promise.resolve(api.listen(onMessage)).catch((error) => console.warn(error));
  }

  function stop() {
    stopped = true;
    if (frame) win.cancelAnimationFrame(frame);
    frame = 0;
  }

  function dispose() {
    stop();
    for (const [target, name, fn, opts] of listeners.splice(0)) target.removeEventListener(name, fn, opts);
    if (water) water.dispose();
    for (const d of bowl ? bowl.disposables : []) d.dispose();
    if (water) for (const d of water.disposables) d.dispose();
    if (kit) kit.dispose();
    if (renderer) renderer.dispose();
    renderer = null;
  }

  return {
    start,
    dispose,
    get state() {
      return { ...state };
    },
    // Paints a frame now (the scheduled one, if any, is dropped).
    paintNow() {
      if (frame) win.cancelAnimationFrame(frame);
      paint();
    },
    get painted() {
      return painted;
    },
    get shownKibble() {
      return kibble ? kibble.meshes.filter((m) => m.visible).length : 0;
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
