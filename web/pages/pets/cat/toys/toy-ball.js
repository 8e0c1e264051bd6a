// The ball: the cat taps it from paw to paw; it rolls back on a spring,
// bounces off the sides, wobbles and spins.

import { smooth } from '../core/math.js';
import { pawFromRest } from './toy-motion.js';

const RADIUS = 0.16;

// `random` is an optional source of numbers in 0..1; the toy table passes
// the plays their options object instead, which leaves Math.random.
export function createBallPlay(T, model, random = Math.random) {
  if (typeof random !== 'function') random = Math.random;
  const s = { x: 0, v: 0, w: 0, wv: 0, spin: 0, angle: 0, nextTap: 650, taps: [], lastPaw: 'R', last: null };
  const tilt = () => model.getObjectByName('ball-tilt') ?? model.children[0] ?? model;
  const gaze = new T.Vector3(0, 2 * RADIUS, 0.86);
  const tapPhase = (side, ms) => {
    const tap = [...s.taps].reverse().find((x) => x.paw === side);
    if (!tap) return null;
    const phase = (ms - tap.at + 100) / 300;
    return phase < 0 || phase > 1 ? null : phase;
  };
  return {
    gaze,
    body: { crouch: 0.12, lean: 0.08, shift: 0 },
    reset() {
      Object.assign(s, { x: 0, v: 0, w: 0, wv: 0, spin: 0, angle: 0, nextTap: 650, taps: [], last: null });
      model.position.set(0, 0, 0.86);
    },
    frame(t, reduced, ms, remaining) {
      const dt = s.last === null ? 0 : Math.min(0.05, Math.max(0, (ms - s.last) / 1000));
      s.last = ms;
      if (!reduced && ms >= s.nextTap && remaining > 0.8) {
        const paw = Math.abs(s.x) < 0.04 ? (s.lastPaw === 'R' ? 'L' : 'R') : s.x > 0 ? 'R' : 'L';
        const dir = paw === 'R' ? -1 : 1; // pushed away from the paw
        s.v = dir * (1.05 + 0.45 * random());
        s.spin = dir * (2.5 + 2 * random());
        s.wv = -dir * (4 + 2 * random());
        s.taps.push({ at: ms, paw });
        if (s.taps.length > 8) s.taps.shift();
        s.lastPaw = paw;
        s.nextTap = ms + 620 + 320 * random();
      }
      s.v += (-20 * s.x - 3.4 * s.v) * dt;
      s.x += s.v * dt;
      if (Math.abs(s.x) > 0.5) {
        s.x = Math.sign(s.x) * 0.5;
        s.v = -0.35 * s.v;
      }
      s.wv += (-90 * s.w - 9 * s.wv) * dt;
      s.w = Math.max(-0.35, Math.min(0.35, s.w + s.wv * dt));
      s.spin *= Math.exp(-2.4 * dt);
      s.angle += s.spin * dt;
      const lean = Math.max(-0.45, Math.min(0.45, (-s.x / RADIUS) * 0.22)) + s.w;
      model.position.set(s.x, RADIUS * (1 - Math.cos(lean)), 0.86);
      tilt().rotation.set(0, s.angle, lean);
      gaze.set(s.x, model.position.y + 2 * RADIUS, 0.86);
    },
    // from 0.10 s before to 0.20 s after a tap of its side the paw meets the ball's flank
    posePaw(out, side) {
      const sign = side === 'R' ? 1 : -1;
      const ms = s.last ?? 0;
      const phase = tapPhase(side, ms);
      out.set(model.position.x + sign * RADIUS, model.position.y + RADIUS, model.position.z);
      pawFromRest(out, [sign * 0.52, 0.36, 0.82], phase === null ? 0 : smooth(0, 1, phase));
      if (phase !== null) out.y += 0.03 * Math.sin(Math.PI * phase);
      return true;
    },
  };
}
