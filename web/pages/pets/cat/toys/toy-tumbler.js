// The tumbler: swatted left and right, it rocks on its round base, slides
// where the swat sends it and its feather tuft flutters.

import { smooth } from '../core/math.js';
import { toyLocalPoint, pawFromRest } from './toy-motion.js';

export function tumblerTaps(remaining, elapsed) {
  const out = [];
  const end = elapsed + remaining - 0.8;
  for (let i = 0; 0.85 + 1.745 * i <= end; i += 1) out.push({ at: 0.85 + 1.745 * i, dir: i % 2 === 0 ? 1 : -1, i });
  return out;
}

export function createTumblerPlay(T, model) {
  const gaze = new T.Vector3(0, 0.48, 1.02);
  const body = { crouch: 0.1, lean: 0.06, shift: 0 };
  const swat = { reach: 0, side: 0 };
  return {
    gaze,
    body,
    headTracking: { pitchScale: 0.38, pitchMin: 0.1, pitchMax: 0.34, turnScale: 0.55, turnMax: 0.38 },
    reset() {
      model.position.set(0.06, 0.228, 1.02);
      model.rotation.set(0, 0, 0);
      Object.assign(swat, { reach: 0, side: 0 });
    },
    // the swatting paw moves onto the toy by the reach; the other rests
    posePaw(out, side) {
      const sign = side === 'R' ? 1 : -1;
      const w = swat.side === sign ? swat.reach : 0;
      toyLocalPoint(model, sign * 0.28, 0.47, 0.09, out);
      pawFromRest(out, [sign * 0.47, 0.16, 0.76], w);
      return true;
    },
    frame(t, reduced, ms, remaining) {
      let angle = 0;
      let slideX = 0;
      let slideZ = 0;
      let flutter = 0;
      let reach = 0;
      let side = 0;
      for (const tap of tumblerTaps(remaining, t)) {
        const a = t - tap.at;
        if (a < -0.42) continue;
        // the paw reaches in before contact and withdraws after it
        const r = a < 0 ? smooth(-0.42, 0, a) : 1 - smooth(0.07, 0.32, a);
        if (r > reach) {
          reach = r;
          side = tap.dir;
        }
        if (a < 0) continue;
        const rock = a < 0.29 ? smooth(0, 0.29, a) : Math.exp(-3.5 * (a - 0.29)) * Math.cos(9 * (a - 0.29));
        angle += tap.dir * (reduced ? 0.62 : 1.35) * rock;
        slideX -= tap.dir * (reduced ? 0.18 : 0.48) * (1 - Math.exp(-8 * a));
        slideZ += (tap.i % 2 === 0 ? 1 : -1) * (reduced ? 0.015 : 0.045);
        if (!reduced) flutter += tap.dir * 0.19 * Math.sin(17 * a) * Math.exp(-3.5 * a);
      }
      model.rotation.set(0, 0, angle);
      model.position.set(0.06 + slideX - 0.225 * angle, 0.228, 1.02 + slideZ);
      const tuft = model.getObjectByName('Multicolour_feather_tuft');
      if (tuft) tuft.rotation.z = flutter;
      gaze.set(model.position.x, 0.7, model.position.z + 0.04);
      Object.assign(swat, { reach, side });
      Object.assign(body, { crouch: 0.1 + 0.22 * reach, lean: 0.06 + 0.08 * reach, shift: 0.1 * side * reach });
    },
  };
}
