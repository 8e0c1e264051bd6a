// Activity events turned into the keys and buttons the cat holds. The held
// sets are the controller's own (its held keys and shown buttons), so a
// release the desktop hook lost, swept by the controller, or an input
// cleared by a strike or a drag never leaves a key stuck here.

import { eventKeyCode } from '../../keyboard/input.js';
import { clamp } from '../core/math.js';
import { now as engineNow } from '../core/clock.js';

const BUTTONS = { 1: 'left', 2: 'right' };

// host: the element the pointer coordinates (-1..1) refer to.
export function originalInput(controller, host, clock = engineNow) {
  const c = controller;
  return function input(event, now = clock()) {
    if (!event || typeof event !== 'object') return;
    if (event.type === 'clear') {
      c.clearInputs(now);
      c.onPointerLeaveWindow();
      return;
    }
    if (event.type === 'move') {
      if (!Number.isFinite(event.x) || !Number.isFinite(event.y)) return;
      const rect = host?.getBoundingClientRect?.();
      const width = rect?.width > 0 ? rect.width : 0;
      const height = rect?.height > 0 ? rect.height : 0;
      const normX = (1 + clamp(event.x, -1, 1)) / 2;
      const normY = (1 + clamp(event.y, -1, 1)) / 2;
      c.onPointerMove((rect?.left ?? 0) + normX * width, (rect?.top ?? 0) + normY * height, now, { normX, normY });
      return;
    }
    if (c.dragging) return;
    const down = Boolean(event.down);
    if (event.type === 'key') {
      const code = typeof event.code === 'string' && event.code ? event.code : eventKeyCode(event);
      if (!code) return;
      // a press of a held key and a release of a free one change nothing
      if (down) c.keyDown(code, '', now);
      else c.keyUp(code, now);
      return;
    }
    const name = event.type === 'button' ? BUTTONS[event.button] : undefined;
    if (!name || down === c.shownButtons.has(name)) return;
    const buttons = new Set(c.shownButtons);
    if (down) buttons.add(name);
    else buttons.delete(name);
    c.setInput(new Set(c.shownKeys), buttons, null, now);
  };
}
