// The portrait cat's pose: plain state and a pure step of (state, input
// sample, space action, now, dt, calm) → the numbers the scene applies.
// Followers are exponential with time constants in ms; under reduced motion
// (calm) every follower jumps to its target and oscillations rest.

import { clamp, ease } from '../../keyboard/input.js';

export const REST_Y = 47;
export const SHOULDER = Object.freeze({ x: 13.5, y: 49, z: 14 });
export const KEYBOARD_AT = Object.freeze({ x: 16, y: 20, z: 25 });
export const MOUSE_AT = Object.freeze({ x: -92, y: 29, z: 26 });
export const EYE_SCALES = Object.freeze({
  normal: [1, 1],
  relaxed: [1, 0.55],
  happy: [1.04, 0.32],
  curious: [1.06, 1.08],
  excited: [1.1, 1.14],
  alert: [1.04, 1.06],
  fearful: [1.12, 1.16],
  sleepy: [1, 0.14],
  hunting: [0.96, 0.42],
  angry: [1, 1],
});

export const follow = (a, b, tau, dt, calm) => (calm ? b : b + (a - b) * Math.exp(-dt / Math.max(1e-6, tau)));

export function createPoseState() {
  return {
    reach: 0,
    lean: 0,
    mouseStep: 0,
    trail: 0,
    gazeX: 0,
    gazeY: 0,
    bow: 0,
    turn: 0,
    press: 0,
    buttonSide: 0,
  };
}

// Glances every 7.25 s and blinks every 4.66 s, as functions of the clock.
export const glance = (now) => Math.max(0, 1 - Math.abs((now % 7250) - 5530) / 420) ** 2;
export const blinkLid = (now) => 1 - 0.92 * Math.max(0, 1 - Math.abs((now % 4660) - 3500) / 88);

// One pose step. `input` is the input model's sample, `space` the space
// action's sample (or null), `contacts[i]` the contact x of switch i.
export function stepPose(s, { input, space, now, dt, calm, contactX, eyeState = 'auto' }) {
  const paws = [input.right, input.left].filter(Boolean);
  const footLean = space && space.mode === 'foot' ? (space.side === 'left' ? 1 : -1) * space.t : 0;
  const footPress = space && space.mode === 'foot' ? space.t : 0;
  const support = footLean;
  const grip = input.grip ? 1 : 0;
  s.reach = follow(s.reach, grip, grip ? 53 : 85, dt, calm);
  const gripAmount = ease(clamp((s.reach - 0.13) / 0.78, 0, 1));
  let side = 0;
  for (const paw of paws) side += (contactX(paw.index) / 120) * paw.t;
  // The first hand is the one on the mouse side (the cat's right, −x).
  const first = input.left;
  const gripLean = gripAmount * (1 - (first ? first.t : 0));
  s.lean = follow(s.lean, clamp(-0.08 * gripLean + 0.28 * side, -1, 1), grip ? 44 : 115, dt, calm);
  s.mouseStep = follow(s.mouseStep, -gripLean, grip ? 55 : 120, dt, calm);
  s.trail = follow(s.trail, s.lean, 145, dt, calm);

  let typing = Math.abs(footLean);
  for (const paw of paws) typing = Math.max(typing, paw.returning ? paw.t : 0.38 + 0.62 * paw.t);
  const keyX = paws.length ? paws.reduce((sum, paw) => sum + contactX(paw.index), 0) / paws.length / 94 : 0;
  const g = calm ? 0 : glance(now);
  const aim = clamp(0.95 * typing + (1 - typing) * (0.66 * s.reach + 0.34 * g), 0, 1);
  const lookX = typing > 0 && paws.length ? keyX : grip ? -0.82 : input.x;
  s.gazeX = follow(s.gazeX, lookX, 33, dt, calm);
  s.gazeY = follow(s.gazeY, Math.max(aim, input.y * (1 - aim)), 33, dt, calm);
  s.bow = follow(s.bow, aim, aim > s.bow ? 76 : 220, dt, calm);
  s.turn = follow(s.turn, lookX, 112, dt, calm);
  const breath = calm ? 0 : 0.65 * Math.sin(now / 890);

  const pressed =
    (input.buttons[1] || input.buttons[2]) && gripAmount > 0.85 && !(first && !first.returning && first.t < 1) ? 1 : 0;
  s.press = follow(s.press, pressed, 18, dt, calm);
  s.buttonSide = follow(s.buttonSide, (input.buttons[2] ? 1 : 0) - (input.buttons[1] ? 1 : 0), 28, dt, calm);

  const lid = calm ? 1 : blinkLid(now);
  const angry = input.temper > 0.12;
  let eye = [1, angry ? 1 - 0.1 * input.temper : lid];
  if (eyeState && eyeState !== 'auto' && EYE_SCALES[eyeState]) {
    const [x, y] = EYE_SCALES[eyeState];
    eye = [x, Math.min(y, lid)];
  }
  const tremble = eyeState === 'fearful' && !calm ? 0.6 * Math.sin(now / 55) : 0;

  return {
    spine: {
      x: 16 + 20 * s.lean + 13 * s.mouseStep + 2.5 * support,
      y: 82 + breath - 0.7 * paws.length - 4 * Math.max(0, -s.lean) - 2.5 * footPress,
      roll: -0.46 * s.lean - 0.025 * support,
      pitch: 0.09 * gripAmount + 0.045 * footLean,
    },
    head: {
      y: 85 - 5.4 * s.bow,
      z: 4 + 3 * s.bow,
      rx: 0.42 * s.bow + 0.055 * s.gazeY,
      ry: 0.22 * s.turn,
      rz: 0.35 * s.lean,
    },
    tailRoll: -0.21 * s.trail + 0.025 * breath,
    eyes: {
      scaleX: eye[0],
      scaleY: eye[1],
      angry: angry || eyeState === 'angry',
      tremble,
      gazeX: s.gazeX,
      gazeY: s.gazeY,
    },
    temper: input.temper,
    grip: gripAmount,
    press: s.press,
    buttonSide: s.buttonSide,
    footPress,
  };
}
