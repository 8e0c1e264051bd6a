// The mouse and keyboard on a live preview's canvas: middle or Space drag
// pans, right drag orbits, the wheel and Ctrl with + - 0 zoom; with preview
// interaction on, the left button, the pointer and the keys reach the pet.
// `pc` is the preview controls' context (view, call, pan, setOrbit, zoomTo,
// reset, interacting).

import { clamp, orbitFromDrag, wheelPixels, wheelZoom, zoomKey, isFormField } from './preview-view-math.js';

// Centred unit coordinates of the event over the canvas, with its rect.
function unitPoint(canvas, event) {
  const rect = canvas.getBoundingClientRect();
  return {
    x: clamp(((event.clientX - rect.left) / Math.max(1, rect.width)) * 2 - 1, -1, 1),
    y: clamp(((event.clientY - rect.top) / Math.max(1, rect.height)) * 2 - 1, -1, 1),
    rect,
  };
}

function onPointerDown(pc, canvas, input, event) {
  const { view, host } = pc;
  if (event.button === 1 || (event.button === 0 && input.spaceHeld)) {
    input.drag = {
      kind: 'pan',
      x: event.clientX,
      y: event.clientY,
      panX: view.panX,
      panY: view.panY,
      pointerId: event.pointerId,
    };
  } else if (event.button === 2) {
    input.drag = { kind: 'orbit', x: event.clientX, yaw: view.orbit, pointerId: event.pointerId };
  } else if (event.button === 0 && !pc.interacting()) {
    event.preventDefault();
    return;
  } else if (event.button === 0) {
    canvas.focus?.({ preventScroll: true });
    pc.call('activity', { type: 'button', button: 1, down: true });
    return;
  } else {
    return;
  }
  event.preventDefault();
  try {
    host.setPointerCapture(event.pointerId);
  } catch {
    /* not capturable */
  }
}

function onPointerMove(pc, canvas, input, event) {
  const { drag } = input;
  if (drag && drag.kind === 'pan') {
    const { rect } = unitPoint(canvas, event);
    pc.pan(
      drag.panX + (event.clientX - drag.x) / Math.max(1, rect.width),
      drag.panY + (event.clientY - drag.y) / Math.max(1, rect.height),
    );
    return;
  }
  if (drag && drag.kind === 'orbit') {
    pc.setOrbit(orbitFromDrag(drag.yaw, event.clientX - drag.x));
    return;
  }
  if (pc.interacting() && event.target === canvas) {
    const { x, y } = unitPoint(canvas, event);
    pc.call('activity', { type: 'move', x, y });
  }
}

function bindPointer(pc, canvas, input, signal) {
  const { host, win, view } = pc;
  const opts = { signal };
  host.addEventListener(
    'pointerenter',
    () => {
      input.hovered = true;
    },
    opts,
  );
  host.addEventListener(
    'pointerleave',
    () => {
      input.hovered = false;
    },
    opts,
  );
  host.addEventListener('pointerdown', (event) => onPointerDown(pc, canvas, input, event), opts);
  host.addEventListener('pointermove', (event) => onPointerMove(pc, canvas, input, event), opts);
  const release = (event) => {
    if (input.drag) {
      input.endDrag();
      return;
    }
    if (event.button === 0 && pc.interacting()) pc.call('activity', { type: 'button', button: 1, down: false });
  };
  win.addEventListener('pointerup', release, opts);
  host.addEventListener('contextmenu', (event) => event.preventDefault(), opts);
  host.addEventListener(
    'wheel',
    (event) => {
      event.preventDefault();
      const { x, y, rect } = unitPoint(canvas, event);
      // Pan is measured in canvas sizes from the centre, down and right positive.
      pc.zoomTo(wheelZoom(view.zoom, wheelPixels(event.deltaY, event.deltaMode, rect.height)), x / 2, y / 2);
    },
    { signal, passive: false },
  );
}

function onKeyDown(pc, canvas, input, isActive, event) {
  const { doc, view } = pc;
  if (!isActive() || isFormField(event.target)) return;
  if (input.hovered || doc.activeElement === canvas || input.spaceHeld) {
    if (event.code === 'Space' && !event.ctrlKey && !event.metaKey && !event.altKey && !pc.interacting()) {
      input.spaceHeld = true;
      event.preventDefault();
    }
    const key = zoomKey(event);
    if (key) {
      event.preventDefault();
      if (key === 'in') pc.zoomTo(view.zoom * 1.1);
      else if (key === 'out') pc.zoomTo(view.zoom / 1.1);
      else pc.reset();
      return;
    }
  }
  keyOnCanvas(pc, canvas, event, true);
}

function keyOnCanvas(pc, canvas, event, down) {
  if (!pc.interacting() || pc.doc.activeElement !== canvas) return;
  if (event.key === 'Tab' || event.key === 'Escape' || event.ctrlKey || event.metaKey || event.altKey) return;
  pc.call('activity', { type: 'key', code: event.code, down });
}

function bindKeys(pc, canvas, input, signal, isActive) {
  const { win } = pc;
  const opts = { signal };
  win.addEventListener('keydown', (event) => onKeyDown(pc, canvas, input, isActive, event), opts);
  win.addEventListener(
    'keyup',
    (event) => {
      if (event.code === 'Space') input.spaceHeld = false;
      keyOnCanvas(pc, canvas, event, false);
    },
    opts,
  );
  canvas.addEventListener('blur', input.clearInput, opts);
  win.addEventListener(
    'blur',
    () => {
      input.spaceHeld = false;
      input.clearInput();
    },
    opts,
  );
}

// Binds the canvas until `signal` aborts; isActive() tells whether the keys
// are the preview's now.
export function bindCanvas(pc, canvas, signal, isActive = () => true) {
  if (!canvas) return;
  const { host } = pc;
  const input = { drag: null, spaceHeld: false, hovered: false };
  input.endDrag = () => {
    const { drag } = input;
    if (drag && drag.pointerId !== undefined && host.hasPointerCapture?.(drag.pointerId)) {
      try {
        host.releasePointerCapture(drag.pointerId);
      } catch {
        /* already released */
      }
    }
    input.drag = null;
  };
  input.clearInput = () => {
    input.endDrag();
    pc.call('activity', { type: 'clear' });
  };
  bindPointer(pc, canvas, input, signal);
  bindKeys(pc, canvas, input, signal, isActive);
  signal?.addEventListener('abort', input.clearInput, { once: true });
}
