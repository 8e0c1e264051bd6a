// The desktop props layer: a transparent, click-through window over the
// primary monitor that draws the kibble piles dropped on the desktop and the
// cat's fading footprints with three.js. Frames are painted when something
// changes and, after that, only while a pile falls or prints remain.
import { createPileStore, pilePellets } from './props-model.js';
import { paint, place, remove, request, resize, setup, upsert } from './props-scene.js';

// env: { win, doc, THREE, kit (CatKibble3D), createTrail (createCatFootprintTrail), api (desktopProps), now() }
export function createPropsPage(env) {
  const { win, doc, THREE: T, api } = env;
  const now = env.now || (() => Date.now());
  const p = {
    win,
    doc,
    T,
    api,
    env,
    now,
    canvas: doc.getElementById('props-canvas'),
    store: createPileStore(now),
    layout: pilePellets(),
    visuals: new Map(), // id → { root, fall, pellets, shadow }
    renderer: null,
    scene: null,
    camera: null,
    kit: null,
    trail: null,
    shadowGeometry: null,
    shadowShader: null,
    frame: 0,
    stopped: false,
    painted: 0,
    paintedAt: null,
    width: 1,
    height: 1,
  };
  const { canvas, store, visuals } = p;

  const listeners = [];
  const on = (target, name, fn) => {
    target.addEventListener(name, fn);
    listeners.push([target, name, fn]);
  };

  // The WebGL context (a full-screen drawing buffer) is made when the first
  // pile or print arrives, not for an empty layer.
  function ensureScene() {
    if (p.renderer || p.stopped) return Boolean(p.renderer);
    try {
      setup(p);
    } catch (error) {
      console.error(error);
      p.stopped = true;
    }
    return Boolean(p.renderer);
  }

  function start() {
    on(canvas, 'webglcontextlost', (event) => {
      event.preventDefault();
      stop();
    });
    on(win, 'resize', () => {
      resize(p);
      for (const entry of store.list()) {
        const visual = visuals.get(entry.id);
        if (visual) place(p, entry, visual);
      }
      request(p);
    });
    on(win, 'pagehide', () => dispose());
    request(p);
    return Promise.resolve(
      api.listen({
        onFoodUpsert: (pile) => {
          ensureScene();
          upsert(p, pile);
        },
        onFoodRemove: (id) => remove(p, id),
        onClearFootprints: () => {
          if (p.trail) p.trail.clear();
          request(p);
        },
        onFootprint: (mark) => {
          if (ensureScene() && p.trail.add(mark)) request(p);
        },
      }),
    ).catch((error) => console.warn(error));
  }

  function stop() {
    p.stopped = true;
    if (p.frame) win.cancelAnimationFrame(p.frame);
    p.frame = 0;
  }

  function dispose() {
    stop();
    for (const [target, name, fn] of listeners.splice(0)) target.removeEventListener(name, fn);
    for (const visual of visuals.values()) if (p.scene) p.scene.remove(visual.root);
    visuals.clear();
    store.clear();
    if (p.trail) p.trail.dispose();
    if (p.kit) p.kit.dispose();
    if (p.shadowGeometry) p.shadowGeometry.dispose();
    if (p.shadowShader) p.shadowShader.dispose();
    if (p.renderer) p.renderer.dispose();
    p.renderer = null;
    p.trail = null;
  }

  return {
    start,
    dispose,
    // Paints a frame now (the scheduled one, if any, is dropped).
    paintNow() {
      if (p.frame) win.cancelAnimationFrame(p.frame);
      paint(p);
    },
    get painted() {
      return p.painted;
    },
    // The clock time of the last painted frame (null before the first).
    get paintedAt() {
      return p.paintedAt;
    },
    get hasScene() {
      return Boolean(p.renderer);
    },
    get piles() {
      return store.list().map((entry) => ({
        id: entry.id,
        progress: entry.progress,
        shown: visuals.has(entry.id) ? visuals.get(entry.id).pellets.filter((m) => m.visible).length : 0,
      }));
    },
    get prints() {
      return p.trail ? p.trail.size : 0;
    },
    // The opacity of each print drawn, oldest first.
    get printOpacities() {
      return p.trail ? p.trail.prints.map((print) => print.opacity) : [];
    },
    // The wall-clock time each print drawn was stamped at, oldest first.
    get printTimes() {
      return p.trail ? p.trail.prints.map((print) => print.mark.at) : [];
    },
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
