// The limb pose of the desktop roll: which flank carries the weight, the
// trunk twist and the paws folding, reaching and fluttering in the air.

import { clamp, mix, smooth } from '../core/math.js';

const smoother = (t) => {
  const x = clamp(t, 0, 1);
  return x * x * x * (x * (6 * x - 15) + 10);
};

function track(t, keys) {
  if (t <= keys[0][0]) return keys[0][1];
  for (let i = 1; i < keys.length; i += 1) {
    if (t <= keys[i][0]) {
      const [a, va] = keys[i - 1];
      const [b, vb] = keys[i];
      return mix(va, vb, smoother((t - a) / (b - a)));
    }
  }
  return keys[keys.length - 1][1];
}

const SHOULDER = [
  [0, 0],
  [0.18, 1],
  [0.3, 0.5],
  [0.75, 0.5],
  [0.85, 1],
  [1, 0],
];
const HIP = [
  [0, 0],
  [0.23, 1],
  [0.35, 0.5],
  [0.8, 0.5],
  [0.89, 1],
  [1, 0],
];
const TWIST = [
  [0, 0],
  [0.2, 0.35],
  [0.46, -0.2],
  [0.61, 0.25],
  [0.73, -0.15],
  [0.9, 0.1],
  [1, 0],
];
const HEAD_TURN = [
  [0, 0],
  [0.25, 0.4],
  [0.46, -0.35],
  [0.61, 0.3],
  [0.83, -0.2],
  [1, 0],
];
const HEAD_LIFT = [
  [0, 0],
  [0.2, 0.15],
  [0.5, 0.3],
  [0.8, 0.15],
  [1, 0],
];
const HEAD_TILT = [
  [0, 0],
  [0.3, 0.25],
  [0.55, -0.2],
  [0.75, 0.2],
  [1, 0],
];
const PAWS = Object.freeze({ LF: [1, -1], RF: [1, 1], LH: [0, -1], RH: [0, 1] });

// sampleRollPose(t) -> {shoulder, hip, twist, head {turn, lift, tilt}, paws {LF..RH: {fold, reach, settle, support, flutter}}}
export function sampleRollPose(t) {
  const p = clamp(Number.isFinite(t) ? t : 0, 0, 1);
  const paws = {};
  for (const [leg, [front, side]] of Object.entries(PAWS)) {
    const q = p - (front ? 0 : 0.035) - side * 0.025;
    const air = smooth(0.19, 0.25, q) * (1 - smooth(0.76, 0.82, q));
    const flutterWindow = smooth(0.28, 0.32, q) * (1 - smooth(0.77, 0.81, q));
    paws[leg] = {
      fold: 0.8 * air,
      reach: front ? 0.6 * (smooth(0.78, 0.86, q) * (1 - smooth(0.9, 0.98, q))) : 0.2 * air,
      settle: smooth(0.9, 1, q),
      support: 1 - air,
      flutter: 0.045 * Math.sin(10 * Math.PI * p + (front ? 0 : 1.3) + side * 0.7) * flutterWindow,
    };
  }
  return {
    shoulder: track(p, SHOULDER),
    hip: track(p, HIP),
    twist: track(p, TWIST),
    head: { turn: track(p, HEAD_TURN), lift: track(p, HEAD_LIFT), tilt: track(p, HEAD_TILT) },
    paws,
  };
}

// Planted paws turn back against the roll about the height 0.9: the travel
// transform turns the body by -roll about its heading (the cat's +z), so a
// paw carrying weight is turned by +roll first and stays where it stood.
export function supportRollPaw(point, state, paw) {
  const roll = Number.isFinite(state?.roll) ? state.roll : 0;
  const support = state?.rollPose?.paws?.[paw]?.support ?? 0;
  const angle = roll * support;
  const y = point.y - 0.9;
  const c = Math.cos(angle);
  const s = Math.sin(angle);
  return { x: point.x * c - y * s, y: point.x * s + y * c + 0.9, z: point.z };
}

// Shoulder and hip anchors bent with the trunk twist and lowered toward the floor.
export function rollBodyPoint(point, pose) {
  const twist = pose?.twist ?? 0;
  const along = clamp((point.z + 0.65) / 1.3, 0, 1);
  const angle = twist * (along - 0.5) * 2;
  const c = Math.cos(angle);
  const s = Math.sin(angle);
  const blend = mix(pose?.hip ?? 0, pose?.shoulder ?? 0, along);
  return { x: point.x * c - point.y * s, y: point.x * s + point.y * c - 0.24 * blend, z: point.z };
}
