// The petting surface: the pointer over the cat's parts plays the touch
// reactions; a press that moves far enough becomes a window drag instead.

import { isWindowInteraction } from '../behavior/window-actions.js';
import { clamp } from '../core/math.js';
import { hitTestInteractionPart } from './cat-hit-test.js';
import { now } from '../core/clock.js';

export const DRAG_THRESHOLD_PX = 14;

function on(target, type, fn, list, opts) {
  if (!target?.addEventListener) return;
  target.addEventListener(type, fn, opts);
  list.push(() => target.removeEventListener(type, fn, opts));
}

// The surface's state: its parts, the pressed pointer and where it went
// down, and what the pointer hovers.
function createPettingState(renderer, controller, canvas, options) {
  const r = renderer ?? {};
  return {
    r,
    c: controller,
    canvas,
    options,
    clock: options.now ?? now,
    hit: options.hitTest ?? ((x, y) => hitTestInteractionPart(r, x, y)),
    pressedId: null,
    origin: null,
    dragHandler: null,
    hoverPart: null,
    hoverMood: null,
    blockedPart: null,
    lastHover: null,
    lastRub: null,
  };
}

const behavior = (p) => p.c.config.behavior ?? {};
const enabled = (p) =>
  (p.options.isEnabled ? p.options.isEnabled() !== false : true) && behavior(p).interactionEnabled !== false;
const busy = (p) =>
  isWindowInteraction(p.r.windowPose) || Boolean(p.options.isDesktopFeeding?.()) || Boolean(p.c.lifeStrike);
const moodOf = (p, part, mode) => behavior(p).touchRules?.[part]?.[mode] ?? 'none';

function setCursor(p, value) {
  if (p.options.manageCursor && p.canvas?.style) p.canvas.style.cursor = value;
}

// Plays the touch rule of a part for "hover" or "click"; the mood, or null.
function respond(p, part, mode, now) {
  const mood = moodOf(p, part, mode);
  if (mood === 'none') return null;
  p.options.playReaction?.(now, mood, behavior(p).touchDetails?.[part]?.[mode] ?? null);
  return mood;
}

function end(p, release = true) {
  if (p.pressedId !== null && release) {
    try {
      p.canvas?.releasePointerCapture?.(p.pressedId);
    } catch {
      /* capture already gone */
    }
  }
  p.pressedId = null;
  p.origin = null;
  p.hoverPart = null;
  p.hoverMood = null;
  setCursor(p, '');
}

function hover(p, x, y) {
  if (p.pressedId !== null) return;
  if (!Number.isFinite(x) || !Number.isFinite(y)) return;
  p.lastHover = { x, y };
  if (busy(p) || !enabled(p) || p.c.dragging || p.r.isDragging) {
    end(p, true);
    return;
  }
  const part = p.hit(x, y);
  if (part !== p.blockedPart) p.blockedPart = null;
  if (!part) {
    p.hoverPart = null;
    p.hoverMood = null;
    setCursor(p, '');
    return;
  }
  p.hoverPart = part;
  p.hoverMood = part === p.blockedPart ? null : respond(p, part, 'hover', p.clock());
  setCursor(p, p.hoverMood ? 'grab' : '');
}

// During desktop feeding a press with Ctrl and Alt held belongs to the
// feeding, not to the petting.
const isFeedingPress = (p, e) => Boolean(p.options.isDesktopFeeding?.()) && Boolean(e.ctrlKey && e.altKey);

// A primary press on a part captures the pointer and plays the click rule;
// the part then gives no hover reaction until the pointer leaves it.
function press(p, e) {
  if (!e.isPrimary || e.button !== 0 || !enabled(p) || p.pressedId !== null) return;
  const part = p.hit(e.clientX, e.clientY);
  if (!part) return;
  if (isFeedingPress(p, e)) return;
  e.stopPropagation();
  e.preventDefault();
  p.pressedId = e.pointerId;
  p.origin = { x: e.clientX, y: e.clientY };
  try {
    p.canvas.setPointerCapture?.(e.pointerId);
  } catch {
    /* not capturable */
  }
  if (busy(p)) return;
  p.blockedPart = part;
  respond(p, part, 'click', p.clock());
}

// A press that moves far enough is handed to the drag.
function movePressed(p, e) {
  if (e.pointerId !== p.pressedId) return;
  if (!(e.buttons & 1)) {
    end(p, true);
    return;
  }
  if (p.dragHandler && p.origin && Math.hypot(e.clientX - p.origin.x, e.clientY - p.origin.y) >= DRAG_THRESHOLD_PX) {
    const from = p.origin;
    end(p, false);
    p.dragHandler(e, from);
  }
}

function leave(p) {
  if (p.pressedId !== null) return;
  p.hoverPart = null;
  p.hoverMood = null;
  p.blockedPart = null;
  p.lastHover = null;
  setCursor(p, '');
}

// The rub: while petted, each move sets the petted side and feeds the impulse.
function rub(p, e) {
  const { c, r, canvas, options } = p;
  if (!c.pet) {
    p.lastRub = null;
    return;
  }
  const headX =
    options.headCenterX?.() ??
    (() => {
      const rect = canvas.getBoundingClientRect?.();
      return rect ? rect.left + rect.width / 2 : 0;
    })();
  c.petSide = e.clientX < headX ? 1 : -1;
  const moved = p.lastRub ? Math.hypot(e.clientX - p.lastRub.x, e.clientY - p.lastRub.y) : 0;
  p.lastRub = { x: e.clientX, y: e.clientY };
  r.petRubImpulse = clamp((r.petRubImpulse ?? 0) + Math.min(0.015 * moved, 0.3), 0, 1);
}

function listen(p, listeners) {
  const { canvas } = p;
  on(canvas, 'pointerdown', (e) => press(p, e), listeners);
  on(canvas, 'pointermove', (e) => movePressed(p, e), listeners);
  on(canvas, 'pointerleave', () => leave(p), listeners);
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    on(
      canvas,
      type,
      (e) => {
        if (e.pointerId === p.pressedId) end(p, true);
      },
      listeners,
    );
  }
  on(
    p.options.view ?? globalThis.window ?? null,
    'blur',
    () => {
      end(p, true);
      p.blockedPart = null;
    },
    listeners,
  );
  on(canvas, 'pointermove', (e) => rub(p, e), listeners);
}

// options: playReaction(now, mood, rule), isEnabled(), manageCursor, and for
// the host: hitTest(x, y), isDesktopFeeding(), headCenterX() (client x of the
// head's projected centre, null when unknown), now(), view (window).
export function installPetting(renderer, controller, canvas, options = {}) {
  const p = createPettingState(renderer, controller, canvas, options);
  const listeners = [];
  listen(p, listeners);
  return {
    get active() {
      return p.pressedId !== null || (p.hoverPart !== null && p.hoverMood !== null);
    },
    get hoveringHappy() {
      return p.hoverMood === 'happy';
    },
    get pressing() {
      return p.pressedId !== null;
    },
    get hoveredPart() {
      return p.hoverPart;
    },
    hover: (x, y) => hover(p, x, y),
    update() {
      if (p.lastHover && p.pressedId === null) hover(p, p.lastHover.x, p.lastHover.y);
    },
    setDragHandler(handler) {
      p.dragHandler = typeof handler === 'function' ? handler : null;
    },
    sync() {
      if (!enabled(p)) end(p, true);
    },
    end: (release) => end(p, release),
    dispose() {
      end(p, true);
      for (const off of listeners.splice(0)) off();
    },
  };
}
