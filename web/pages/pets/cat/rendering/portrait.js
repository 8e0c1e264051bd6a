// The portrait cat: a small, self-contained renderer on the three.js
// revision 187 module build, used where the full engine's own modules are
// missing. A stylised black cat at a blue keyboard and mouse, in the pixels
// of a 320 × 240 design view: it strikes each key on its own cap, grips the
// mouse, stomps or slaps the space bar, gets angry at fast typing, blinks
// and glances, and drops to about 12 frames a second when nothing happens.

import { createInput } from '../../keyboard/input.js';
import { createSpaceAction } from '../interaction/space-core.js';
import { createEyePlayer } from '../behavior/eye-sequence.js';
import { createPoseState, KEYBOARD_AT } from './portrait-pose.js';
import { isShown } from '../../shared/scene-visibility.js';
import { THREE, requireThree } from './portrait-three.js';
import { sculpt } from './portrait-model.js';
import { keyContacts, posePortrait } from './portrait-frame.js';

export { loadPortraitThree } from './portrait-three.js';
export { COLORS } from './portrait-colors.js';
export const AWAKE_ON_ACTIVITY_MS = 950;
export const AWAKE_ON_OPTIONS_MS = 400;
export const REST_FRAME_MS = 80;
export const ZOOM_LIMITS = Object.freeze([0.7, 1.4]);

// The visible height of the design view for a canvas, at least 232 units.
export const visibleHeight = (w, h) => Math.max(232, (295 * h) / Math.max(1, w));

// The renderer, scene, camera, model and motion models of one portrait.
function createPortraitView(canvas, onLoss, afterFrame) {
  const win = canvas.ownerDocument.defaultView || globalThis;
  const disposables = [];
  const dispose = (thing) => {
    disposables.push(thing);
    return thing;
  };
  const renderer = new THREE.WebGLRenderer({ canvas, alpha: true, antialias: true, powerPreference: 'low-power' });
  renderer.setClearColor(0x000000, 0);
  const scene = new THREE.Scene();
  const camera = new THREE.OrthographicCamera(-160, 160, 120, -120, 0.1, 900);
  camera.position.set(0, 112, 500);
  camera.lookAt(0, 112, 0);
  const model = sculpt(scene, dispose);
  const input = createInput();
  const view = {
    canvas,
    win,
    doc: canvas.ownerDocument,
    onLoss,
    afterFrame,
    disposables,
    renderer,
    scene,
    camera,
    model,
    input,
    space: createSpaceAction((event, now) => input.input(event, now)),
    eyes: createEyePlayer({}),
    pose: createPoseState(),
    motion: typeof win.matchMedia === 'function' ? win.matchMedia('(prefers-reduced-motion: reduce)') : null,
    raycaster: new THREE.Raycaster(),
    state: {
      alive: true,
      painted: false,
      frame: 0,
      timer: 0,
      awakeUntil: 0,
      last: null,
      size: null,
      zoom: 1,
      keyboardX: KEYBOARD_AT.x,
    },
    contacts: keyContacts(model),
  };
  view.schedule = () => schedule(view);
  return view;
}

const calm = (view) => Boolean(view.motion && view.motion.matches);

function schedule(view) {
  const { win, state: s } = view;
  if (!s.alive || s.frame || view.doc.visibilityState === 'hidden') return;
  if (s.timer) {
    win.clearTimeout(s.timer);
    s.timer = 0;
  }
  s.frame = win.requestAnimationFrame((now) => {
    s.frame = 0;
    draw(view, now);
  });
}

function resize(view) {
  const { canvas, camera, renderer, state: s } = view;
  const w = canvas.clientWidth || canvas.width || 1;
  const h = canvas.clientHeight || canvas.height || 1;
  const ratio = Math.min(2, view.win.devicePixelRatio || 1);
  const key = `${w}x${h}@${ratio}`;
  if (key === s.size) return;
  s.size = key;
  const height = visibleHeight(w, h);
  const width = (height * w) / h;
  camera.left = -width / 2;
  camera.right = width / 2;
  camera.top = height / 2;
  camera.bottom = -height / 2;
  camera.updateProjectionMatrix();
  renderer.setPixelRatio(ratio);
  renderer.setSize(w, h, false);
}

// Paints one frame, then keeps the loop going: at once while awake, every
// 80 ms at rest, not at all under reduced motion with nothing pending.
function draw(view, now) {
  const { canvas, state: s } = view;
  if (!s.alive || view.doc.visibilityState === 'hidden') return;
  const w = canvas.clientWidth || canvas.width;
  const h = canvas.clientHeight || canvas.height;
  if (!w || !h) return;
  resize(view);
  const quiet = calm(view);
  const dt = s.last === null ? 0 : Math.min(80, Math.max(0, now - s.last));
  s.last = now;
  const { sample } = posePortrait(view, now, dt, quiet);
  view.renderer.render(view.scene, view.camera);
  s.painted = true;
  if (typeof view.afterFrame === 'function') {
    try {
      view.afterFrame();
    } catch (error) {
      console.error(error);
    }
  }
  if (now < s.awakeUntil) {
    schedule(view);
    return;
  }
  const pending = sample.temper > 0 || s.customEyes;
  if (quiet && !pending) return;
  s.timer = view.win.setTimeout(() => {
    s.timer = 0;
    schedule(view);
  }, REST_FRAME_MS);
}

const wake = (view, ms) => {
  view.state.awakeUntil = Math.max(view.state.awakeUntil, view.win.performance.now() + ms);
  schedule(view);
};

function setOptions(view, options) {
  const { camera, model, state: s } = view;
  view.space.setOptions(options, view.win.performance.now());
  if (Number.isFinite(options.overallScale)) {
    s.zoom = Math.min(ZOOM_LIMITS[1], Math.max(ZOOM_LIMITS[0], options.overallScale));
    camera.zoom = s.zoom;
    camera.updateProjectionMatrix();
  }
  if (Number.isFinite(options.keyboardOffset)) {
    model.keyboard.position.x = 16 + 180 * options.keyboardOffset;
    view.contacts = keyContacts(model);
  }
  if (Number.isFinite(options.mouseOffset)) s.mouseOffset = options.mouseOffset;
  view.eyes.setOptions(options);
  if (typeof options.eyeState === 'string') s.customEyes = options.eyeState === 'custom';
  wake(view, AWAKE_ON_OPTIONS_MS);
}

// The cat is hit when the first visible mesh under (u, v) is not part of the
// keyboard, the mouse or the temper mark.
function hitCat(view, u, v) {
  const { model, state: s } = view;
  if (!s.alive || !s.painted || !Number.isFinite(u) || !Number.isFinite(v) || u < 0 || u > 1 || v < 0 || v > 1)
    return false;
  view.raycaster.setFromCamera(new THREE.Vector2(u * 2 - 1, 1 - v * 2), view.camera);
  const first = view.raycaster.intersectObjects(view.scene.children, true).find((hit) => isShown(hit.object));
  if (!first) return false;
  let node = first.object;
  while (node) {
    if (node === model.keyboard || node === model.mouse || node === model.temper) return false;
    node = node.parent;
  }
  return true;
}

// The resize observer, visibility, context-loss and motion listeners; the
// answer removes them again.
function listen(view) {
  const { win, doc, canvas, motion } = view;
  const onVisibility = () => {
    view.input.clear();
    view.schedule();
  };
  const lost = (event) => {
    event.preventDefault();
    if (typeof view.onLoss === 'function') view.onLoss();
  };
  const observer = typeof win.ResizeObserver === 'function' ? new win.ResizeObserver(() => view.schedule()) : null;
  if (observer) observer.observe(canvas);
  doc.addEventListener('visibilitychange', onVisibility);
  canvas.addEventListener('webglcontextlost', lost);
  if (motion && motion.addEventListener) motion.addEventListener('change', view.schedule);
  return () => {
    if (observer) observer.disconnect();
    doc.removeEventListener('visibilitychange', onVisibility);
    canvas.removeEventListener('webglcontextlost', lost);
    if (motion && motion.removeEventListener) motion.removeEventListener('change', view.schedule);
  };
}

function disposeView(view, unlisten) {
  const { win, state: s, renderer } = view;
  if (!s.alive) return;
  s.alive = false;
  if (s.timer) win.clearTimeout(s.timer);
  if (s.frame) win.cancelAnimationFrame(s.frame);
  unlisten();
  for (const thing of view.disposables) thing.dispose();
  view.model.tailTube.geometry.dispose();
  renderer.dispose();
  try {
    renderer.forceContextLoss();
  } catch (_) {
    /* already gone */
  }
}

export function mountPortrait(canvas, onLoss, afterFrame) {
  requireThree();
  const view = createPortraitView(canvas, onLoss, afterFrame);
  const s = view.state;
  const unlisten = listen(view);
  const portrait = {
    activity(event) {
      if (!s.alive) return false;
      const accepted = view.space.input(event, view.win.performance.now());
      if (accepted) wake(view, AWAKE_ON_ACTIVITY_MS);
      return accepted;
    },
    setOptions(options = {}) {
      if (!s.alive || !options || typeof options !== 'object') return;
      setOptions(view, options);
    },
    setOrbit(yawDeg) {
      const yaw = ((Number(yawDeg) || 0) * Math.PI) / 180;
      view.camera.position.set(500 * Math.sin(yaw), 112, 500 * Math.cos(yaw));
      view.camera.lookAt(0, 112, 0);
      schedule(view);
    },
    eyeActionStatus: () => view.eyes.status(),
    setEyeState(mode) {
      if (mode === 'custom') return;
      view.eyes.setOptions({ eyeState: mode });
      schedule(view);
    },
    hitCat: (u, v) => hitCat(view, u, v),
    dispose: () => disposeView(view, unlisten),
    get state() {
      return s;
    },
  };
  schedule(view);
  return portrait;
}
