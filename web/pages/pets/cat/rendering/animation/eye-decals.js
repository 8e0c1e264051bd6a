// The eyes as face decals re-projected onto the head: a hollow ring (with a
// pupil, sparkles and blush when expressive, else a shut lid or an angry
// trim), or an iris with its pupil; then the nose, which follows the ring's
// shift.

import { clamp, mix, smooth } from '../motion-curves.js';
import { HEAD_R } from '../head-surface.js';
import { trimEyeTop } from '../eye-contour.js';

const IRIS = Object.freeze({ round: [1, 1], oval: [0.8, 1.12], slender: [1.08, 0.52], slit: [1, 0.88] });

// Moves every vertex of a patch above the slanted line down onto it, back on the head surface.
const trimTop = (mesh, cx, top, slope, lift, power) => trimEyeTop(mesh, HEAD_R, cx, top, slope, lift, power);

// Lays a patch on the head and shows it.
function show(r, mesh, cx, cy, rx, ry, turn, lift) {
  r.rasterizeCoatPatch(mesh, cx, cy, rx, ry, turn, lift);
  mesh.visible = true;
}

// An open, expressive ring: the pupil follows the gaze inside the ring, with
// one or two sparkles and a blush under a joyful eye.
function drawExpressiveRing(r, eye, e, ring, look) {
  const { side, rad, h, cx, cy, turn } = ring;
  show(r, eye.ring, cx, cy, rad, h, turn, 0.008);
  const px = rad * e.pupil[0] * (1 - 0.1 * e.anger);
  const py = h * e.pupil[1] * (1 - 0.1 * e.anger);
  const ox = clamp(0.3 * look.gx * rad, -(rad - px), rad - px);
  const oy = clamp(-0.28 * look.gy * h, -(h - py), h - py);
  show(r, eye.hole, cx + ox, cy + oy, px, py, turn, 0.014);
  const sm = Math.min(px, py);
  const s1 = Math.max(0.012, 0.32 * e.sparkle * sm);
  show(r, eye.sparks[0], cx + ox - 0.34 * px, cy + oy + 0.3 * py, s1, s1, 0, 0.017);
  if (e.sparkle > 1.15) {
    const s2 = Math.max(0.007, 0.14 * sm);
    show(r, eye.sparks[1], cx + ox + 0.36 * px, cy + oy - 0.2 * py, s2, s2, 0, 0.017);
  }
  if (look.joy > 0.02)
    show(r, eye.blush, 1.48 * 0.34 * side, 0.14 - 1.15 * rad, 0.44 * rad * look.joy, 0.23 * rad * look.joy, 0, 0.007);
}

// A plain ring: a hole (squashed, trimmed when angry) while open, a lid arc
// when shut, and a blush that grows with happiness as the eye closes.
function drawPlainRing(r, eye, e, ring, power) {
  const { side, rad, h, cx, cy, turn } = ring;
  const rx = rad * (e.arc ? 0.82 : e.shut ? 0.9 : 1);
  show(r, eye.ring, cx, cy, rx, h, turn, 0.008);
  if (!e.shut) {
    const k = 0.72 * (1 - 0.1 * e.anger) * e.holeBoost;
    show(r, eye.hole, cx, cy, rx * k * e.squash[0], h * k * e.squash[1], turn, 0.013);
    if (e.anger > 0.001) {
      const top = cy + h * (1 - 0.92 * e.anger);
      trimTop(eye.ring, cx, top, side * 0.38 * e.anger, 0.008, power);
      trimTop(eye.hole, cx, top, side * 0.38 * e.anger, 0.013, power);
    }
  } else {
    const lidY = cy + e.dir * h * (e.arc ? 0.38 : 0.56);
    show(r, eye.lid, cx, lidY, rad * (e.arc ? 0.82 : 1.02), 0.92 * h, turn, 0.018);
  }
  const blush = Math.max(e.happyForce, r.happyBlend * smooth(0.35, 1, e.c));
  if (blush > 0.02)
    show(r, eye.blush, 1.48 * 0.34 * side, 0.14 - 1.15 * rad, 0.44 * rad * blush, 0.23 * rad * blush, 0, 0.007);
}

// The hollow ring's size and place; its shift moves the nose too.
function drawRingEye(r, eye, e, frame, look) {
  const side = eye.side;
  const { gx, gy } = look;
  const rad = 0.215 * (frame.looking ? 1.06 : 1) * e.boost * (1 + e.asymmetry * side);
  const h = rad * mix(1, e.arc ? 0.62 : 0.34, smooth(0, 0.8, e.c)) * (1 - 0.12 * e.anger);
  const sx = e.expressive ? clamp(0.03 * gx, -0.035, 0.035) : clamp(0.085 * gx, -0.09, 0.09);
  const sy = e.expressive ? clamp(-0.022 * gy, -0.03, 0.03) : clamp(-0.065 * gy, -0.07, 0.07);
  const happyLift = e.state === 'happy' ? 0.26 : 0.26 * frame.interactionHappyBlend;
  const cx = side * 0.34 + sx + look.shake;
  const cy =
    0.14 +
    sy +
    0.06 * (frame.asleep ? 1 : 0) +
    happyLift * (1 - frame.social.weight) +
    (frame.licking ? 0.16 * smooth(0.35, 0.9, e.c) : 0) +
    (e.dir * h * (e.arc ? 0.75 : 0.62) - 0.85 * rad) * smooth(0.35, 0.7, e.c);
  const ring = { side, rad, h, cx, cy, turn: side * e.turn };
  if (e.expressive) drawExpressiveRing(r, eye, e, ring, look);
  else drawPlainRing(r, eye, e, ring, look.power);
  return { shiftX: sx, shiftY: sy };
}

// An iris of the skin's style: the pupil (a slit or a round) stays inside,
// lowered under an angry lid, with one sparkle while the eye is open.
function drawIrisPupil(r, eye, e, iris, look) {
  const { side, style, rad, h, cx, cy, widen } = iris;
  const width = rad * (style === 'slit' ? 0.13 : 0.44) * widen * e.holeBoost;
  const room = Math.max(0.001, h);
  const ph = Math.min(0.56 * rad * widen * e.holeBoost, 0.78 * room);
  const ox = clamp(0.42 * look.gx * rad + look.shake, -(0.88 * rad - width), 0.88 * rad - width);
  let oy = clamp(-0.3 * look.gy * room, -(room - ph), room - ph);
  if (e.anger > 0.001) {
    const top = h * (1 - 0.92 * e.anger) + side * 0.38 * e.anger * ox - 0.38 * e.anger * width;
    oy = Math.min(oy, top - 0.72 * ph);
  }
  show(r, eye.hole, cx + ox, cy + oy, width, ph, 0, 0.014);
  if (e.c < 0.42 && ph > 0.035) {
    const sr = Math.min(0.12 * rad, 0.26 * ph);
    show(r, eye.sparks[0], cx + ox - 0.42 * width, cy + oy + 0.38 * ph, sr, sr, 0, 0.017);
  }
  if (e.anger > 0.001) {
    const top = cy + h * (1 - 0.92 * e.anger);
    const slope = side * 0.38 * e.anger;
    for (const m of [eye.ring, eye.hole]) trimTop(m, cx, top, slope, 0.01, look.power);
    // the catchlight goes under the angry lid too
    if (eye.sparks[0].visible) trimTop(eye.sparks[0], cx, top, slope, 0.017, look.power);
  }
}

function drawIrisEye(r, eye, e, frame, style, look) {
  const side = eye.side;
  const [wf, hf] = IRIS[style] ?? [1, 0.88];
  const rad = 0.215 * e.boost * wf;
  const irisH = 0.215 * e.boost * hf;
  const widen = (frame.looking ? 1.18 : 1) * (1 - 0.22 * e.anger);
  const h = mix(irisH, 0.012, smooth(0, 1, e.c)) * (1 - 0.25 * e.anger);
  const cx = side * 0.34 + look.shake;
  const cy = 0.14 + 0.06 * (frame.asleep ? 1 : 0) - 0.025 * e.c;
  eye.ring.material = e.shut ? r.M.eyeShut : eye.iris;
  show(r, eye.ring, cx, cy, rad, h, side * 0.16 * e.anger, 0.008);
  if (!e.shut) drawIrisPupil(r, eye, e, { side, style, rad, h, cx, cy, widen }, look);
  if (look.joy > 0.02)
    show(r, eye.blush, 1.56 * 0.34 * side, 0.14 - 0.92 * rad, 0.44 * rad * look.joy, 0.22 * rad * look.joy, 0, 0.012);
}

function drawNose(r, skin, style, shift) {
  if (!r.nose) return;
  const size = skin.noseScale ?? [0.036, 0.034];
  const ring = style === 'hollow_ring';
  const ny = ring ? 0.14 - 0.16 + 1.25 * shift.shiftY : 0.14 - 0.19;
  const nx = ring ? 1.25 * shift.shiftX : 0;
  r.rasterizeCoatPatch(r.nose, nx, ny, size[0] * 1.6, size[1] * 1.6, 0, ring ? 0.012 : 0.018);
}

export function drawEyes(r, e, frame) {
  const skin = r.activeSkin ?? {};
  const style = skin.eyeStyle ?? 'hollow_ring';
  const look = {
    power: r.headPower ?? 2,
    shake: e.tremble > 0 && !r.reduceMotion ? 0.007 * Math.sin(0.09 * frame.now) : 0,
    gx: r.gazeX,
    gy: r.gazeY,
    joy: Math.max(e.blush, e.happyForce),
  };
  let shift = { shiftX: 0, shiftY: 0 };
  for (const eye of r.eyes) {
    for (const m of [eye.ring, eye.hole, eye.sparks[0], eye.sparks[1], eye.lid, eye.angryLid, eye.blush])
      m.visible = false;
    if (style === 'hollow_ring') shift = drawRingEye(r, eye, e, frame, look);
    else drawIrisEye(r, eye, e, frame, style, look);
  }
  drawNose(r, skin, style, shift);
}
