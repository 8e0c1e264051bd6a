// The space-bar owner: Space pressed with a paw ("hand"), a hind foot or the tail.

import { clamp, smooth } from '../core/math.js';

export const SPACE_MODES = Object.freeze(['hand', 'foot', 'tail']);
export const SPACE_SIDES = Object.freeze(['left', 'right']);
const FOOT_PRESS_MS = 280;
const RELEASE_MIN = { foot: 340, tail: 140 };
const RETURN_MS = { foot: 300, tail: 180 };

function isSpace(event) {
  return (
    event &&
    event.type === 'key' &&
    (event.code === 'Space' ||
      ((event.code === undefined || event.code === null || event.code === '') && event.scan === 57))
  );
}

export function createSpaceAction(delegate, onStrike) {
  const s = { mode: 'hand', side: 'right', held: false, start: 0, end: null, active: false, blocked: false };
  let lastT = 0;

  function endAction() {
    s.held = false;
    s.active = false;
    s.end = null;
  }

  return {
    get mode() {
      return s.mode;
    },
    get side() {
      return s.side;
    },
    get state() {
      return { ...s };
    },
    input(event, now) {
      if (!event) return false;
      if (event.type === 'clear') {
        endAction();
        delegate(event, now);
        return true;
      }
      if (!isSpace(event)) {
        delegate(event, now);
        return true;
      }
      const down = Boolean(event.down);
      if (s.blocked) {
        if (!down) s.blocked = false;
        return false;
      }
      if (s.mode === 'hand') {
        delegate({ ...event, code: 'Space', spaceSide: s.side }, now);
        return true;
      }
      if (down === s.held) return false;
      if (down) {
        const returning = s.active && s.end !== null;
        s.start = returning && s.mode === 'foot' ? now - lastT * FOOT_PRESS_MS : now;
        s.end = null;
        s.held = true;
        s.active = true;
        onStrike?.(now);
      } else {
        s.held = false;
        s.end = Math.max(now, s.start + RELEASE_MIN[s.mode]);
      }
      return true;
    },
    setOptions(options, now) {
      const o = options ?? {};
      const mode = o.spaceAction === undefined ? s.mode : o.spaceAction;
      const side = o.spaceSide === undefined ? s.side : o.spaceSide;
      if (!SPACE_MODES.includes(mode) || !SPACE_SIDES.includes(side)) return false;
      if (mode === s.mode && side === s.side) return false;
      const stillHeld = s.held;
      endAction();
      s.mode = mode;
      s.side = side;
      s.blocked = stillHeld;
      void now;
      return true;
    },
    // {mode, side, t, hit, arc, back} or null when no action is running.
    sample(now, calm = false) {
      if (!s.active) return null;
      const mode = s.mode;
      if (s.end !== null) {
        const over = calm ? s.end : s.end + RETURN_MS[mode];
        if (now >= over) {
          endAction();
          lastT = 0;
          return null;
        }
      }
      const back = s.end !== null && now > s.end;
      let t;
      if (calm) t = 1;
      else if (mode === 'foot')
        t = back ? 1 - (now - s.end) / RETURN_MS.foot : clamp((now - s.start) / FOOT_PRESS_MS, 0, 1);
      else t = back ? 1 - smooth(0, 1, (now - s.end) / RETURN_MS.tail) : smooth(0, 1, (now - s.start) / 100);
      t = clamp(t, 0, 1);
      lastT = t;
      return { mode, side: s.side, t, hit: t === 1 && !back, arc: calm ? 0 : Math.sin(Math.PI * t), back };
    },
  };
}
