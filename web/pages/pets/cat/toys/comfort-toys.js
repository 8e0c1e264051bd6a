// Toys on the floor: the duck flicked up and pressed with the hind feet, and
// the rope ball that comes in on its tether, is scooped and rolls away.

import { smooth } from '../core/math.js';
import { toyLocalPoint, pawFromRest } from './toy-motion.js';

// The duck's top, where a hind foot presses it.
const DUCK_TOP = 0.2;

export function createDuckPlay(T, model) {
  const gaze = new T.Vector3(0, 0.3, 1.0);
  let time = 0;
  return {
    gaze,
    body: { crouch: 0.1, lean: 0.06, shift: 0 },
    reset() {
      model.position.set(0, 0, 1.0);
      time = 0;
    },
    // the front paws hold the duck until they let it go after the flick
    posePaw(out, side) {
      const sign = side === 'R' ? 1 : -1;
      toyLocalPoint(model, sign * 0.16, 0.16, 0.02, out);
      return Boolean(pawFromRest(out, [sign * 0.72, 0.15, 0.82], 1 - smooth(1.62, 1.98, time)));
    },
    // the hind feet take turns pressing the duck, every 1.8 s from 2.34 s
    poseHindFoot(out, side) {
      if (time < 2.34) return 0;
      const turn = Math.floor((time - 2.34) / 1.8);
      if ((turn % 2 === 0 ? 'R' : 'L') !== side) return 0;
      const k = (time - 2.34) % 1.8;
      const reach = smooth(0, 0.34, k) * (1 - smooth(1.23, 1.58, k));
      const press = smooth(0.27, 0.47, k) * (1 - smooth(1.17, 1.33, k));
      out.copy(model.position);
      out.y += DUCK_TOP + 0.105 + 0.14 * (1 - press);
      return reach;
    },
    frame(t, reduced) {
      time = t;
      const up = smooth(1.28, 1.62, t) * (1 - smooth(1.62, 2.07, t));
      const bounce = reduced ? 0 : 0.09 * Math.sin(Math.PI * smooth(2.07, 2.37, t)) * (t < 2.37 ? 1 : 0);
      let press = 0;
      let away = 0;
      if (t >= 2.34) {
        const k = (t - 2.34) % 1.8;
        press = smooth(0.27, 0.47, k) * (1 - smooth(1.17, 1.33, k));
        // pressed by the right foot (even turns) it gives way to the left, and back
        away = Math.floor((t - 2.34) / 1.8) % 2 === 0 ? -1 : 1;
      }
      model.position.set(0.035 * press * away, 0.5 * up + bounce - 0.035 * press, 1.0);
      gaze.set(model.position.x, model.position.y + 0.25, 1.0);
    },
  };
}

export function createRopeBallPlay(T, model) {
  const gaze = new T.Vector3(1.02, 0.2, 1.12);
  const body = { crouch: 0.16, lean: 0.1, shift: 0 };
  let scoop = 0;
  return {
    gaze,
    body,
    reset() {
      model.position.set(1.69, 0, 0.76);
      model.scale.setScalar(0.88);
      scoop = 0;
    },
    // the right paw scoops across the ball's path; the left rests
    posePaw(out, side) {
      if (side === 'L') return Boolean(out.set(-0.46, 0.16, 0.76));
      const p = model.position;
      out.set(p.x - 0.1, p.y + 0.14, p.z);
      return Boolean(pawFromRest(out, [0.48, 0.16, 0.76], scoop));
    },
    frame(t, reduced) {
      const c = t % 9.4;
      const k = c < 4.7 ? c : 9.4 - c; // the tether brings it back
      const come = smooth(0.1, 0.9, k);
      const roll = smooth(1.92, 3.05, k);
      const hop = (reduced ? 0.12 : 0.7) * Math.sin(Math.PI * come) * (k < 0.9 ? 1 : 0);
      const rebound = k > 3.05 ? 0.05 * Math.sin(7 * (k - 3.05)) * Math.exp(-(k - 3.05)) : 0;
      model.position.set(1.69 - 0.67 * come + 0.6 * roll + rebound, hop, 0.76 + 0.36 * come - 0.2 * roll);
      model.scale.setScalar(0.88);
      const reach = smooth(0.61, 1.37, k) * (1 - smooth(1.79, 2.25, k));
      scoop = reach;
      Object.assign(body, { crouch: 0.16 + 0.52 * reach, lean: 0.1 + 0.14 * reach, shift: 0.22 * reach });
      gaze.set(model.position.x, model.position.y + 0.2, model.position.z);
    },
  };
}
