// The desktop props layer: a transparent, click-through window over the
// primary monitor that draws the kibble piles dropped on the desktop and the
// cat's fading footprints with three.js. Frames are painted when something
// changes and, after that, only while a pile falls or prints remain.
import {
  SHADOW,
  createPileStore,
  fallHeight,
  pelletsShown,
  pilePellets,
  shadowScale,
} from './props-model.js';

const PELLET_SIZE = 8.5;
const PILE_TILT = 0.62;

function shadowMaterial(T) {
  return new T.ShaderMaterial({
    transparent: true,
    depthWrite: false,
    uniforms: { strength: { value: 0.32 } },
    vertexShader: 'varying vec2 vUv; void main() { vUv = uv; gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0); }',
    fragmentShader: 'uniform float strength; varying vec2 vUv; void main() {'
      + ' float d = length((vUv - 0.5) * 2.0); float a = strength * (1.0 - smoothstep(0.35, 1.0, d));'
      + ' gl_FragColor = vec4(0.22, 0.16, 0.1, a); }',
  });
}

// env: { win, doc, THREE, kit (CatKibble3D), createTrail (createCatFootprintTrail), api (desktopProps), now() }
export function createPropsPage(env) {
  const { win, doc, THREE: T, api } = env;
  const now = env.now || (() => Date.now());
  const canvas = doc.getElementById('props-canvas');
  const store = createPileStore(now);
  const layout = pilePellets();
  const visuals = new Map(); // id → { root, fall, pellets, shadow }
  let renderer = null;
  let scene = null;
  let camera = null;
  let kit = null;
  let trail = null;
  let shadowGeometry = null;
  let shadowShader = null;
  let frame = 0;
  let stopped = false;
  let painted = 0;
  let width = 1;
  let height = 1;

  function setup() {
    renderer = new T.WebGLRenderer({ canvas, alpha: true, antialias: true, powerPreference: 'low-power' });
    renderer.setClearColor(0x000000, 0);
    renderer.setPixelRatio(Math.min(2, win.devicePixelRatio || 1));
    scene = new T.Scene();
    camera = new T.OrthographicCamera(0, 1, 1, 0, -500, 500);
    camera.position.set(0, 0, 220);
    scene.add(new T.HemisphereLight(0xfffaf2, 0xbba898, 0.82));
    const sun = new T.DirectionalLight(0xfffdf8, 0.65);
    sun.position.set(-160, 260, 340);
    scene.add(sun);
    kit = env.kit.createKibbleKit(T);
    trail = env.createTrail(T, scene, { now });
    shadowGeometry = new T.PlaneGeometry(1, 1);
    shadowShader = shadowMaterial(T);
    resize();
  }

  function resize() {
    width = Math.max(1, win.innerWidth);
    height = Math.max(1, win.innerHeight);
    if (!renderer) return;
    renderer.setSize(width, height, false);
    camera.left = 0;
    camera.right = width;
    camera.top = height;
    camera.bottom = 0;
    camera.updateProjectionMatrix();
  }

  function makeVisual() {
    const root = new T.Group();
    const shadow = new T.Mesh(shadowGeometry, shadowShader);
    shadow.scale.set(SHADOW.width, SHADOW.height, 1);
    shadow.position.set(0, 0, -40);
    shadow.renderOrder = 0;
    root.add(shadow);
    const fall = new T.Group();
    const tilt = new T.Group();
    tilt.rotation.x = PILE_TILT;
    fall.add(tilt);
    const pellets = layout.map((p) => {
      const mesh = kit.mesh(p.shape, p.tone);
      mesh.position.set(p.x, p.y, p.z);
      mesh.rotation.set(p.rx, p.ry, p.rz);
      mesh.scale.setScalar(PELLET_SIZE);
      tilt.add(mesh);
      return mesh;
    });
    root.add(fall);
    scene.add(root);
    return { root, fall, pellets, shadow };
  }

  function place(entry, visual) {
    visual.root.position.set(entry.x, height - entry.y, 0);
    visual.root.scale.setScalar(entry.scale);
    const shown = pelletsShown(entry.progress);
    visual.pellets.forEach((mesh, i) => { mesh.visible = i < shown; });
    const s = shadowScale(entry.progress);
    visual.shadow.scale.set(SHADOW.width * s, SHADOW.height * s, 1);
  }

  function upsert(pile) {
    const entry = store.upsert(pile);
    if (!entry || !renderer) return;
    let visual = visuals.get(entry.id);
    if (!visual) {
      visual = makeVisual();
      visuals.set(entry.id, visual);
    }
    place(entry, visual);
    request();
  }

  function remove(id) {
    const key = String(id);
    store.remove(key);
    const visual = visuals.get(key);
    if (visual) {
      scene.remove(visual.root);
      visuals.delete(key);
    }
    request();
  }

  function paint() {
    frame = 0;
    if (stopped || !renderer) return;
    const t = now();
    for (const entry of store.list()) {
      const visual = visuals.get(entry.id);
      if (visual) visual.fall.position.y = fallHeight(t - entry.since);
    }
    const prints = trail.update(t, height);
    renderer.render(scene, camera);
    painted += 1;
    if (prints || store.falling(t)) request();
  }

  function request() {
    if (frame || stopped) return;
    frame = win.requestAnimationFrame(paint);
  }

  const listeners = [];
  const on = (target, name, fn) => { target.addEventListener(name, fn); listeners.push([target, name, fn]); };

  function start() {
    on(canvas, 'webglcontextlost', (event) => { event.preventDefault(); stop(); });
    try {
      setup();
    } catch (error) {
      console.error(error);
      stopped = true;
    }
    on(win, 'resize', () => {
      resize();
      for (const entry of store.list()) {
        const visual = visuals.get(entry.id);
        if (visual) place(entry, visual);
      }
      request();
    });
    on(win, 'pagehide', () => dispose());
    request();
    return Promise.resolve(api.listen({
      onFoodUpsert: upsert,
      onFoodRemove: remove,
      onClearFootprints: () => { if (trail) trail.clear(); request(); },
      onFootprint: (mark) => { if (trail && trail.add(mark)) request(); },
    })).catch((error) => console.warn(error));
  }

  function stop() {
    stopped = true;
    if (frame) win.cancelAnimationFrame(frame);
    frame = 0;
  }

  function dispose() {
    stop();
    for (const [target, name, fn] of listeners.splice(0)) target.removeEventListener(name, fn);
    for (const visual of visuals.values()) if (scene) scene.remove(visual.root);
    visuals.clear();
    store.clear();
    if (trail) trail.dispose();
    if (kit) kit.dispose();
    if (shadowGeometry) shadowGeometry.dispose();
    if (shadowShader) shadowShader.dispose();
    if (renderer) renderer.dispose();
    renderer = null;
    trail = null;
  }

  return {
    start,
    dispose,
    // Paints a frame now (the scheduled one, if any, is dropped).
    paintNow() {
      if (frame) win.cancelAnimationFrame(frame);
      paint();
    },
    get painted() { return painted; },
    get piles() {
      return store.list().map((entry) => ({
        id: entry.id,
        progress: entry.progress,
        shown: visuals.has(entry.id) ? visuals.get(entry.id).pellets.filter((m) => m.visible).length : 0,
      }));
    },
    get prints() { return trail ? trail.size : 0; },
  };
}

export function startPropsPage(win) {
  const page = createPropsPage({
    win,
    doc: win.document,
    THREE: win.THREE,
    kit: win.CatKibble3D,
    createTrail: win.createCatFootprintTrail,
    api: win.desktopProps,
  });
  win.__propsPage = page;
  page.start();
  return page;
}

if (globalThis.desktopProps && globalThis.THREE) startPropsPage(globalThis);
