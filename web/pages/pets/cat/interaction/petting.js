// The petting surface: the pointer over the cat's parts plays the touch
// reactions; a press that moves far enough becomes a window drag instead.

import { matchesFeedingClick, DEFAULT_FEEDING_SHORTCUT } from '../behavior/life.js';
import { isWindowInteraction } from '../behavior/window-actions.js';
import { clamp } from '../core/math.js';
import { hitTestInteractionPart } from './cat-hit-test.js';

export const DRAG_THRESHOLD_PX = 14;

function on(target, type, fn, list, opts) {
  if (!target?.addEventListener) return;
  target.addEventListener(type, fn, opts);
  list.push(() => target.removeEventListener(type, fn, opts));
}

// options: playReaction(now, mood, rule), isEnabled(), manageCursor, and for
// the host: hitTest(x, y), isDesktopFeeding(), feedingShortcut(), now(), view (window).
export function installPetting(renderer, controller, canvas, options = {}) {
  const r = renderer ?? {};
  const c = controller;
  const clock = options.now ?? (() => globalThis.performance?.now?.() ?? Date.now());
  const hit = options.hitTest ?? ((x, y) => hitTestInteractionPart(r, x, y));
  const view = options.view ?? globalThis.window ?? null;
  const listeners = [];
  let pressedId = null;
  let origin = null;
  let dragHandler = null;
  let hoverPart = null;
  let hoverMood = null;
  let blockedPart = null;
  let lastHover = null;

  const behavior = () => c.config.behavior ?? {};
  const enabled = () =>
    (options.isEnabled ? options.isEnabled() !== false : true) && behavior().interactionEnabled !== false;
  const busy = () =>
    isWindowInteraction(r.windowPose) || Boolean(options.isDesktopFeeding?.()) || Boolean(c.lifeStrike);
  const moodOf = (part, mode) => behavior().touchRules?.[part]?.[mode] ?? 'none';

  function setCursor(value) {
    if (options.manageCursor && canvas?.style) canvas.style.cursor = value;
  }

  function respond(part, mode, now) {
    const mood = moodOf(part, mode);
    if (mood === 'none') return null;
    options.playReaction?.(now, mood, behavior().touchDetails?.[part]?.[mode] ?? null);
    return mood;
  }

  function end(release = true) {
    if (pressedId !== null && release) {
      try {
        canvas?.releasePointerCapture?.(pressedId);
      } catch {
        /* capture already gone */
      }
    }
    pressedId = null;
    origin = null;
    hoverPart = null;
    hoverMood = null;
    setCursor('');
  }

  function hover(x, y) {
    if (pressedId !== null) return;
    if (!Number.isFinite(x) || !Number.isFinite(y)) return;
    lastHover = { x, y };
    if (busy() || !enabled() || c.dragging || r.isDragging) {
      end(true);
      return;
    }
    const part = hit(x, y);
    if (part !== blockedPart) blockedPart = null;
    if (!part) {
      hoverPart = null;
      hoverMood = null;
      setCursor('');
      return;
    }
    hoverPart = part;
    hoverMood = part === blockedPart ? null : respond(part, 'hover', clock());
    setCursor(hoverMood ? 'grab' : '');
  }

  on(
    canvas,
    'pointerdown',
    (e) => {
      if (!e.isPrimary || e.button !== 0 || !enabled() || pressedId !== null) return;
      const part = hit(e.clientX, e.clientY);
      if (!part) return;
      // During desktop feeding the configured shortcut belongs to the feeding.
      if (options.isDesktopFeeding?.()) {
        const shortcut = options.feedingShortcut?.() ?? DEFAULT_FEEDING_SHORTCUT;
        if (
          matchesFeedingClick(shortcut, {
            ctrlKey: e.ctrlKey,
            altKey: e.altKey,
            shiftKey: e.shiftKey,
            metaKey: e.metaKey,
          })
        )
          return;
      }
      e.stopPropagation();
      e.preventDefault();
      pressedId = e.pointerId;
      origin = { x: e.clientX, y: e.clientY };
      try {
        canvas.setPointerCapture?.(e.pointerId);
      } catch {
        /* not capturable */
      }
      if (busy()) return;
      blockedPart = part;
      respond(part, 'click', clock());
    },
    listeners,
  );

  on(
    canvas,
    'pointermove',
    (e) => {
      if (e.pointerId !== pressedId) return;
      if (!(e.buttons & 1)) {
        end(true);
        return;
      }
      if (dragHandler && origin && Math.hypot(e.clientX - origin.x, e.clientY - origin.y) >= DRAG_THRESHOLD_PX) {
        const from = origin;
        end(false);
        dragHandler(e, from);
      }
    },
    listeners,
  );

  on(
    canvas,
    'pointerleave',
    () => {
      if (pressedId !== null) return;
      hoverPart = null;
      hoverMood = null;
      blockedPart = null;
      lastHover = null;
      setCursor('');
    },
    listeners,
  );
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    on(
      canvas,
      type,
      (e) => {
        if (e.pointerId === pressedId) end(true);
      },
      listeners,
    );
  }
  on(
    view,
    'blur',
    () => {
      end(true);
      blockedPart = null;
    },
    listeners,
  );

  // The rub: while petted, each move sets the petted side and feeds the impulse.
  let lastRub = null;
  on(
    canvas,
    'pointermove',
    (e) => {
      if (!c.pet) {
        lastRub = null;
        return;
      }
      const headX =
        options.headCenterX?.() ??
        (() => {
          const rect = canvas.getBoundingClientRect?.();
          return rect ? rect.left + rect.width / 2 : 0;
        })();
      c.petSide = e.clientX < headX ? 1 : -1;
      const moved = lastRub ? Math.hypot(e.clientX - lastRub.x, e.clientY - lastRub.y) : 0;
      lastRub = { x: e.clientX, y: e.clientY };
      r.petRubImpulse = clamp((r.petRubImpulse ?? 0) + Math.min(0.015 * moved, 0.3), 0, 1);
    },
    listeners,
  );

  return {
    get active() {
      return pressedId !== null || (hoverPart !== null && hoverMood !== null);
    },
    get hoveringHappy() {
      return hoverMood === 'happy';
    },
    get pressing() {
      return pressedId !== null;
    },
    get hoveredPart() {
      return hoverPart;
    },
    hover,
    update() {
      if (lastHover && pressedId === null) hover(lastHover.x, lastHover.y);
    },
    setDragHandler(handler) {
      dragHandler = typeof handler === 'function' ? handler : null;
    },
    sync() {
      if (!enabled()) end(true);
    },
    end,
    dispose() {
      end(true);
      for (const off of listeners.splice(0)) off();
    },
  };
}
