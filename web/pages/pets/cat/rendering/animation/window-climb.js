// Front paws of window play: coiled for the jump, reaching up over the
// leap, and gripping the window's top edge on landing.

import { smooth } from '../motion-curves.js';
import { windowPhaseProgress } from '../../behavior/window-motion.js';

export { windowPhaseProgress };

// Cat-local target of one front paw (side s = -1 left, 1 right) in a window
// phase, written into out {x, y, z, grip}; null when the phase leaves the
// paws to the seated passes.
export function windowPaw(phase, p, s, wm, out) {
  switch (phase) {
    case 'crouch': {
      const coil = smooth(0, 1, p);
      out.x = s * (0.36 + 0.05 * coil);
      out.y = 0.11;
      out.z = 0.68 - 0.1 * coil;
      out.grip = 0;
      return out;
    }
    case 'jump': {
      const air = Math.sin(Math.PI * p);
      const reach = Math.max(0, (p - 0.32) / 0.68);
      out.x = 0.36 * s;
      out.y = 0.52 + 0.45 * air + 0.72 * reach;
      out.z = 0.78 + 0.38 * reach;
      // Near the end of the flight the paws come down onto the edge line.
      const grip = smooth(0.82, 1, p);
      out.y += (0.11 - out.y) * grip;
      out.z += (0.74 - out.z) * grip;
      out.grip = grip;
      return out;
    }
    case 'catch':
    case 'climb':
    case 'land': {
      const tuck = Number.isFinite(wm?.tuck) ? wm.tuck : 0;
      const stride = Number.isFinite(wm?.stride) ? wm.stride : 0;
      out.x = 0.32 * s;
      out.y = 0.11 + 0.22 * tuck + 0.1 * Math.max(0, stride * s);
      out.z = 0.74 + 0.12 * stride * s;
      out.grip = phase === 'land' ? 1 - smooth(0.4, 1, p) : 1;
      return out;
    }
    default:
      return null;
  }
}
