// Motion primitives shared by the pose passes.

export { clamp, mix, smooth } from '../core/math.js';

// Closed-form damped spring: the result does not depend on the frame rate.
export function springStep(position, velocity, target, frequency, damping, seconds) {
  const t = Math.min(0.1, Math.max(0, seconds));
  const omega = frequency;
  const decay = damping * omega;
  const osc = Math.sqrt(Math.max(0.001, omega * omega - decay * decay));
  const x0 = position - target;
  const b = (velocity + decay * x0) / osc;
  const e = Math.exp(-decay * t);
  const c = Math.cos(osc * t);
  const s = Math.sin(osc * t);
  const x = e * (x0 * c + b * s);
  const v = e * (-decay * (x0 * c + b * s) + (-x0 * osc * s + b * osc * c));
  return { position: target + x, velocity: v };
}

export function pulseAt(time, start, end) {
  if (!(time > start && time < end)) return 0;
  const p = (time - start) / (end - start);
  return 16 * p * p * (1 - p) * (1 - p);
}

export function sampleTrack(progress, keys) {
  if (!keys.length) return 0;
  if (progress <= keys[0][0]) return keys[0][1];
  for (let i = 1; i < keys.length; i += 1) {
    const [b, vb] = keys[i];
    if (progress <= b) {
      const [a, va] = keys[i - 1];
      const t = b > a ? (progress - a) / (b - a) : 1;
      return va + (vb - va) * t * t * (3 - 2 * t);
    }
  }
  return keys[keys.length - 1][1];
}
