// Activity events turned into held-key and held-button sets for the cat.

import { eventKeyCode } from '../../keyboard/input.js';
import { now as engineNow } from '../core/clock.js';

const BUTTONS = { 1: 'left', 2: 'right' };

// host: the element the pointer coordinates (-1..1) refer to.
export function originalInput(controller, host, clock = engineNow) {
  const keys = new Set();
  const buttons = new Set();
  return function input(event, now = clock()) {
    if (!event || typeof event !== 'object') return;
    if (event.type === 'clear') {
      keys.clear();
      buttons.clear();
      controller.clearInputs(now);
      controller.onPointerLeaveWindow();
      return;
    }
    if (event.type === 'move') {
      if (!Number.isFinite(event.x) || !Number.isFinite(event.y)) return;
      const rect = host?.getBoundingClientRect?.() ?? { left: 0, top: 0, width: 0, height: 0 };
      const normX = (1 + event.x) / 2;
      const normY = (1 + event.y) / 2;
      controller.onPointerMove(rect.left + normX * rect.width, rect.top + normY * rect.height, now, { normX, normY });
      return;
    }
    if (controller.dragging) return;
    let set;
    let id;
    if (event.type === 'key') {
      id = typeof event.code === 'string' && event.code ? event.code : eventKeyCode(event);
      set = keys;
    } else if (event.type === 'button') {
      id = BUTTONS[event.button];
      set = buttons;
    }
    if (!set || !id) return;
    const down = Boolean(event.down);
    if (down === set.has(id)) return;
    if (down) set.add(id);
    else set.delete(id);
    controller.setInput(new Set(keys), new Set(buttons), null, now);
  };
}
