// The space-bar action on the cat: which paw takes Space, and the foot's
// stomp path for the limb pass.

import { clamp, smooth } from '../core/math.js';
import { createSpaceAction } from './space-core.js';
import { now as engineNow } from '../core/clock.js';

const ease = (t) => smooth(0, 1, t);

// The stomp of the hind foot at press progress p (0..1): travel, up, down, swing.
export function footStomp(p) {
  return {
    travel: ease((p - 0.28) / 0.44),
    up: ease((p - 0.1) / 0.3),
    down: ease((p - 0.72) / 0.28),
    swing: Math.sin(Math.PI * clamp((p - 0.1) / 0.55, 0, 1)),
  };
}

// Where the foot lands on the Space key: right foot inside the right end,
// the left foot mirrored, but never beyond the key's left end.
export function footLandingX(side, keyCentre, halfWidth, footWidth = 0.2) {
  const right = keyCentre + Math.min(halfWidth - 0.2, 0.64 * halfWidth);
  if (side !== 'left') return right;
  return Math.max(2 * keyCentre - right, keyCentre - halfWidth + 0.92 * footWidth);
}

// The upper body's lean for a foot press of t.
export function footLean(side, t) {
  const sign = side === 'left' ? -1 : 1;
  const press = ease((t - 0.72) / 0.28);
  const shift = ease(t / 0.22);
  return {
    sign,
    press,
    shift,
    shearXY: -sign * 0.035 * shift,
    shearZY: -0.025 * press,
    shearYX: 0.065 * shift,
    height: -0.03 * press,
    headPitch: 0.045 * shift + 0.025 * press,
    headDrop: 0.025 * press,
  };
}

export function installSpaceAction(renderer, controller, delegate, clock = engineNow) {
  const c = controller;
  const action = createSpaceAction(delegate, (now) => {
    c.wake(now);
    c.lastKey = now;
    c.tailAct = null;
    c.tailTapKey = null;
    c.tailTapFired = false;
  });
  const previousSide = c.spaceSide;
  c.spaceSide = action.side;
  if (renderer) renderer.spaceAction = action;
  return {
    action,
    activity(event, now = clock()) {
      if (c.dragging && event?.type !== 'clear') return false;
      return action.input(event, now);
    },
    setOptions(options, now = clock()) {
      const changed = action.setOptions(options, now);
      c.spaceSide = action.side;
      return changed;
    },
    sample(now = clock()) {
      return action.sample(now, Boolean(c.reduceMotion));
    },
    dispose() {
      c.spaceSide = previousSide;
      if (renderer && renderer.spaceAction === action) renderer.spaceAction = null;
    },
  };
}
