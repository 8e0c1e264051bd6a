// The pet window's input: click-through (the hit state), dragging the window
// by the pet, the cursor relayed from the main window, and the relayed keys
// and controls. Functions of the pet host context `h` (see cat-overlay.js).

import { isObject } from '../../../../utils/values.js';

const TAP_RELEASE_MS = 65;
const TAP_KEYS = ['KeyF', 'KeyJ'];

export const audioInput = (h, event) => {
  try {
    h.audio && h.audio.input && h.audio.input(event);
  } catch (e) {
    console.error(e);
  }
};
export const clearAudio = (h) => audioInput(h, { type: 'clear' });
export const syncAudio = (h) => {
  try {
    h.audio && h.audio.sync && h.audio.sync();
  } catch (e) {
    console.error(e);
  }
};
export const report = (promise) => {
  if (promise && promise.catch) promise.catch(() => {});
};

// --- click-through: the page's hit state and the window's input state move together
export function setHit(h, next) {
  const { s } = h;
  if (next === s.hit) return;
  s.hit = next;
  report(h.api.hover(next));
  if (h.isDog && h.pet && h.pet.canvas) h.pet.canvas.style.cursor = next ? 'grab' : 'default';
}

export function updateHover(h) {
  const { s } = h;
  if (!h.pet || s.pointer !== null) return;
  if (h.pet.interacting) {
    setHit(h, true);
    return;
  }
  const p = s.point;
  const over =
    Boolean(p) && Boolean(h.isDog ? h.pet.hitDog && h.pet.hitDog(p.u, p.v) : h.pet.hitCat && h.pet.hitCat(p.u, p.v));
  setHit(h, over);
}

// --- drag -----------------------------------------------------------------------
export function startDrag(h, pointerId) {
  const { s } = h;
  s.pointer = pointerId ?? 1;
  try {
    h.pet.canvas.setPointerCapture(s.pointer);
  } catch (_) {
    /* a synthetic pointer */
  }
  report(h.api.grab());
  h.pet.setDrag(true);
}

export function endDrag(h) {
  const { s } = h;
  if (s.pointer === null) return;
  const id = s.pointer;
  s.pointer = null;
  report(h.api.release());
  if (h.pet) h.pet.setDrag(false);
  try {
    if (h.pet && h.pet.canvas.hasPointerCapture(id)) h.pet.canvas.releasePointerCapture(id);
  } catch (_) {
    /* gone */
  }
  updateHover(h);
}

export function canvasPoint(h, event) {
  const { s } = h;
  const rect = h.pet.canvas.getBoundingClientRect();
  if (!(rect.width > 0 && rect.height > 0)) return null;
  return { u: (event.clientX - rect.left) / rect.width, v: (event.clientY - rect.top) / rect.height };
}

export function pointAt(h, point) {
  const { s } = h;
  s.point = point;
  if (s.shown && point) {
    if (h.pet.trackPointer) h.pet.trackPointer(point.u, point.v);
    if (s.pointer === null) {
      if (h.pet.hoverPet) h.pet.hoverPet(point.u, point.v);
      if (h.cancel) h.cancel.moved(point);
    }
  }
  updateHover(h);
}

// --- relayed input ------------------------------------------------------------------------
export function onInput(h, event) {
  const { s } = h;
  if (!s.shown || !isObject(event) || !h.pet) return;
  if (event.type === 'tap') {
    if (h.pet.windowInteracting || h.pet.holdingSign) return;
    const code = TAP_KEYS[s.tapSide];
    s.tapSide = 1 - s.tapSide;
    const press = { type: 'key', code, down: true, anonymous: true };
    audioInput(h, press);
    h.pet.activity(press);
    h.later(() => {
      if (h.disposed) return;
      const release = { ...press, down: false };
      audioInput(h, release);
      h.pet.activity(release);
    }, TAP_RELEASE_MS);
    return;
  }
  if (!h.pet.holdingSign) audioInput(h, event);
  if (h.pet.windowInteracting) return;
  const leftUp = event.type === 'button' && event.button === 1 && event.down === false;
  if (leftUp && s.pointer !== null) {
    endDrag(h);
    return;
  }
  if (
    (event.type === 'button' || event.type === 'move') &&
    (h.pet.interacting || (s.hit && h.pet.interactionEnabled))
  ) {
    if (leftUp && h.pet.endInteraction) h.pet.endInteraction();
    return;
  }
  h.pet.activity(event);
}

export function wireCanvas(h) {
  const { s } = h;
  const canvas = h.pet.canvas;
  canvas.addEventListener('pointermove', (event) => {
    if (s.pointer !== null && event.pointerId === s.pointer) {
      if (!(event.buttons & 1)) endDrag(h);
      else report(h.api.move());
      return;
    }
    if (s.active) pointAt(h, canvasPoint(h, event));
  });
  canvas.addEventListener('pointerleave', () => {
    if (s.pointer !== null) return;
    s.point = null;
    if (h.cancel && h.cancel.left) h.cancel.left();
    updateHover(h);
  });
  canvas.addEventListener('pointerdown', (event) => {
    if (event.button !== 0 || !event.isPrimary || !s.shown || s.pointer !== null) return;
    const point = canvasPoint(h, event);
    const over =
      point &&
      (h.isDog ? h.pet.hitDog && h.pet.hitDog(point.u, point.v) : h.pet.hitCat && h.pet.hitCat(point.u, point.v));
    if (!over) return;
    if (event.ctrlKey && event.altKey && h.pet.feeding) return;
    // A press on one of the cat's parts belongs to the petting surface
    // first; it hands the press to the drag once it has moved far enough.
    if (h.pet.pressing) return;
    startDrag(h, event.pointerId);
  });
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    canvas.addEventListener(type, (event) => {
      if (event.pointerId === s.pointer) endDrag(h);
    });
  }
  h.win.addEventListener('blur', () => endDrag(h));
}

export function wireControls(h) {
  const { s } = h;
  const add = (off) => {
    if (typeof off === 'function') h.unsubscribe.push(off);
  };
  add(
    h.api.onCursor((value) => {
      if (!s.active || !isObject(value)) return;
      const point = Number.isFinite(value.u) && Number.isFinite(value.v) ? { u: value.u, v: value.v } : null;
      pointAt(h, point);
    }),
  );
  add(h.api.listen((event) => onInput(h, event)));
  // The beagle has no window poses, life states, task overlay or demos.
  add(h.api.onWindowPose((pose) => h.pet.setWindowPose && h.pet.setWindowPose(pose)));
  add(h.api.onLifeState((value) => h.pet.setLifeState && h.pet.setLifeState(value)));
  add(
    h.api.onTaskOverlay((value) => {
      const alert =
        isObject(value) && isObject(value.alert) && typeof value.alert.text === 'string' && value.alert.text;
      if (!h.isDog && alert && !h.pet.holdingSign) clearAudio(h);
      if (h.pet.setTaskOverlay) h.pet.setTaskOverlay(value);
    }),
  );
  add(
    h.api.onStateAction((id) => {
      if (h.pet.setDemoLoop) {
        h.pet.setDemoLoop(false, 'tail');
        h.pet.setDemoLoop(false, 'idle');
      }
      if (h.pet.demo) h.pet.demo(id);
      if (h.cancel) {
        if (id === 'pet') h.cancel.started(s.point);
        else h.cancel.sync(s.point);
      }
    }),
  );
}
