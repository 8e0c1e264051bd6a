// The beagle's scene and the part of the pet interface that the pet window
// and the settings preview call: input, drag, orbit, zoom, options and the
// hit test. Everything else a host may call is optional for the dog.

import { createBeagle } from '../rendering/beagle-model.js';
import { createKeyboard } from '../../keyboard/keyboard-runtime.js';
import { isShown } from '../../shared/scene-visibility.js';
import { clamp } from '../../../../utils/values.js';

export const SOURCE = '本地 3D · 小狗 / 比格犬';
export const LABEL = '可旋转的二次元比格犬 3D 模型';
export const TAP_MS = 260;
export const DEFAULT_PITCH = 0.32;
export const PITCH_LIMITS = Object.freeze([-0.18, 0.65]);
export const ZOOM_LIMITS = Object.freeze([0.6, 3]);
export const SCALE_LIMITS = Object.freeze([0.7, 3]);
const TARGET = Object.freeze({ x: 0, y: 1.5, z: 0.4 });
const FRAME_MS = 1000 / 30;

const finite = Number.isFinite;

// The camera's distance for an aspect ratio, zoom and overall scale.
export const cameraDistance = (aspect, zoom, scale) => Math.max(7.3, 5.8 / Math.max(aspect, 1e-3)) / (zoom * scale);

// The tap bob 0..1..0 over 260 ms after the last tap.
export function tapBob(now, tapAt) {
  const progress = clamp((now - tapAt) / TAP_MS, 0, 1);
  return progress >= 1 ? 0 : Math.sin(Math.PI * progress);
}

// The renderer, its labelled canvas in the host, the lit scene, the camera,
// the beagle and the desk keyboard.
function createDogView(host, win, state, reduced) {
  const THREE = globalThis.THREE;
  const renderer = new THREE.WebGLRenderer({ alpha: true, antialias: true, premultipliedAlpha: true });
  renderer.setClearColor(0x000000, 0);
  renderer.outputEncoding = THREE.sRGBEncoding;
  renderer.toneMapping = THREE.ACESFilmicToneMapping;
  renderer.toneMappingExposure = 1;
  const canvas = renderer.domElement;
  canvas.className = 'cat-3d-canvas dog-3d-canvas';
  canvas.setAttribute('aria-label', LABEL);
  canvas.setAttribute('role', 'img');
  host.replaceChildren(canvas);

  const scene = new THREE.Scene();
  scene.add(new THREE.HemisphereLight('#fff4e4', '#9c8b80', 0.55));
  const light = (color, intensity, position) => {
    const l = new THREE.DirectionalLight(color, intensity);
    l.position.set(...position);
    scene.add(l);
  };
  light('#fff4e5', 1.6, [-3, 6, 5]);
  light('#e1ebff', 0.45, [4, 3, 3]);
  light('#ffdeb6', 0.9, [0, 5, -4]);
  const camera = new THREE.PerspectiveCamera(34, 1, 0.1, 100);
  const beagle = createBeagle(THREE);
  scene.add(beagle.group);
  const keyboard = createKeyboard(THREE, scene, { reducedMotion: reduced });
  const raycaster = new THREE.Raycaster();
  return { host, win, state, reduced, renderer, canvas, scene, camera, beagle, keyboard, raycaster };
}

function resize(view) {
  const { host, canvas, renderer, camera, state } = view;
  const w = Math.max(1, Math.round(host.clientWidth || canvas.clientWidth || 1));
  const h = Math.max(1, Math.round(host.clientHeight || canvas.clientHeight || 1));
  const ratio = Math.min(2, view.win.devicePixelRatio || 1);
  if (w === state.size.w && h === state.size.h && ratio === state.size.ratio) return;
  state.size = { w, h, ratio };
  renderer.setPixelRatio(ratio);
  renderer.setSize(w, h, false);
  canvas.style.width = '100%';
  canvas.style.height = '100%';
  camera.aspect = w / h;
  camera.updateProjectionMatrix();
}

function placeCamera({ camera, state }) {
  const distance = cameraDistance(camera.aspect, state.zoom, state.scale);
  const cp = Math.cos(state.pitch);
  camera.position.set(
    TARGET.x + distance * cp * Math.sin(state.yaw),
    TARGET.y + distance * Math.sin(state.pitch),
    TARGET.z + distance * cp * Math.cos(state.yaw),
  );
  camera.lookAt(TARGET.x, TARGET.y, TARGET.z);
}

function paintFrame(view, now, afterFrame) {
  const { state, beagle } = view;
  if (!state.alive) return;
  resize(view);
  placeCamera(view);
  const calm = view.reduced();
  const t = calm ? 0 : (now - state.start) / 1000;
  const bob = calm ? 0 : tapBob(now, state.tapAt);
  beagle.update(t, state.gaze, bob);
  beagle.posePaws(view.keyboard.update(now));
  view.renderer.render(view.scene, view.camera);
  if (typeof afterFrame === 'function') {
    try {
      afterFrame();
    } catch (error) {
      console.error(error);
    }
  }
}

// Key and button presses that were not already held set the tap time; a
// move sets the gaze; nothing is taken while dragging.
function takeActivity(view, event) {
  const { state, keyboard } = view;
  if (!event || typeof event !== 'object') return;
  const now = view.win.performance.now();
  if (event.type === 'clear') {
    state.held.clear();
    keyboard.clear();
    return;
  }
  if (state.dragging) return;
  keyboard.activity(event, now);
  if (event.type === 'move') {
    state.gaze = { x: clamp(Number(event.x) || 0, -1, 1), y: clamp(Number(event.y) || 0, -1, 1) };
    return;
  }
  if (event.type !== 'key' && event.type !== 'button') return;
  const id = event.type === 'key' ? `k:${event.code || event.scan}` : `b:${event.button}`;
  if (event.down) {
    if (!state.held.has(id)) state.tapAt = now;
    state.held.add(id);
  } else {
    state.held.delete(id);
  }
}

function setOptions({ state, keyboard }, options) {
  if (!options || typeof options !== 'object') return;
  if (typeof options.motion === 'boolean') state.motion = options.motion;
  if (typeof options.reducedMotion === 'boolean') state.motion = !options.reducedMotion;
  if (finite(options.overallScale)) state.scale = clamp(options.overallScale, SCALE_LIMITS[0], SCALE_LIMITS[1]);
  keyboard.setOptions(options);
}

// A ray through (u, v) hits a mesh of the beagle whose ancestors are all visible.
function hitDog(view, u, v) {
  if (!view.state.alive || !finite(u) || !finite(v) || u < 0 || u > 1 || v < 0 || v > 1) return false;
  resize(view);
  placeCamera(view);
  view.scene.updateMatrixWorld();
  view.raycaster.setFromCamera({ x: u * 2 - 1, y: 1 - v * 2 }, view.camera);
  return view.raycaster.intersectObject(view.beagle.group, true).some((hit) => isShown(hit.object));
}

function disposeDog(view, lost) {
  const { state, renderer, canvas } = view;
  if (!state.alive) return;
  state.alive = false;
  view.win.cancelAnimationFrame(state.frame);
  canvas.removeEventListener('webglcontextlost', lost);
  view.keyboard.dispose();
  view.beagle.dispose();
  renderer.dispose();
  try {
    renderer.forceContextLoss();
  } catch (_) {
    /* already gone */
  }
  canvas.remove();
}

export function mountDog(host, onLoss, afterFrame, initial = {}) {
  const win = host.ownerDocument.defaultView || globalThis;
  const motionQuery = typeof win.matchMedia === 'function' ? win.matchMedia('(prefers-reduced-motion: reduce)') : null;
  const state = {
    yaw: 0,
    pitch: DEFAULT_PITCH,
    zoom: 1,
    scale: 1,
    motion: true,
    dragging: false,
    gaze: { x: 0, y: 0 },
    tapAt: -Infinity,
    held: new Set(),
    size: { w: 0, h: 0, ratio: 0 },
    alive: true,
    paused: false,
    frame: 0,
    start: win.performance.now(),
  };
  const reduced = () => !state.motion || Boolean(motionQuery && motionQuery.matches);
  const view = createDogView(host, win, state, reduced);
  const frame = (now) => paintFrame(view, now, afterFrame);

  // Breathing and sway need no more than 30 painted frames a second.
  let painted = -Infinity;
  function loop(now) {
    if (!state.alive || state.paused) return;
    if (now - painted >= FRAME_MS - 2) {
      painted = now;
      frame(now);
    }
    state.frame = win.requestAnimationFrame(loop);
  }

  const lost = (event) => {
    event.preventDefault();
    if (!state.alive) return;
    win.cancelAnimationFrame(state.frame);
    state.frame = 0;
    if (typeof onLoss === 'function') onLoss();
  };
  view.canvas.addEventListener('webglcontextlost', lost);

  const engine = {
    canvas: view.canvas,
    source: SOURCE,
    interactionEnabled: false,
    activity: (event) => takeActivity(view, event),
    setDrag(on) {
      state.dragging = Boolean(on);
      if (state.dragging) engine.activity({ type: 'clear' });
    },
    setOrbit(yawDeg = 0, pitchDeg = 18) {
      if (finite(yawDeg)) state.yaw = (yawDeg * Math.PI) / 180;
      if (finite(pitchDeg)) state.pitch = clamp((pitchDeg * Math.PI) / 180, PITCH_LIMITS[0], PITCH_LIMITS[1]);
    },
    setPreviewZoom(zoom) {
      if (finite(zoom)) state.zoom = clamp(zoom, ZOOM_LIMITS[0], ZOOM_LIMITS[1]);
    },
    setOptions: (options = {}) => setOptions(view, options),
    hitDog: (u, v) => hitDog(view, u, v),
    // The pet window paints at once when it is about to be shown.
    renderNow() {
      frame(win.performance.now());
    },
    // A desktop window that is not shown paints nothing: its frames stop
    // until it is shown again, and what it held of the user's input goes.
    setDesktopPaused(paused) {
      const next = Boolean(paused);
      if (!state.alive || next === state.paused) return;
      state.paused = next;
      if (next) {
        win.cancelAnimationFrame(state.frame);
        state.frame = 0;
        takeActivity(view, { type: 'clear' });
        state.dragging = false;
        state.gaze = { x: 0, y: 0 };
      } else {
        state.frame = win.requestAnimationFrame(loop);
      }
    },
    waitForAccessories: async () => [],
    dispose: () => disposeDog(view, lost),
    state,
    keyboard: view.keyboard,
  };
  engine.setOptions({ ...initial, overallScale: finite(initial.overallScale) ? initial.overallScale : 1 });
  state.frame = win.requestAnimationFrame(loop);
  return engine;
}
