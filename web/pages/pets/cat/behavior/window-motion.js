// Poses of window play: approaching a window, crouching, jumping, catching
// the edge, climbing, pulling up, landing, and walking along the top.

import { clamp, smooth } from '../core/math.js';
import { LEGS, runBounce, stridePose } from './walk-gait.js';
import { desktopAttention } from './desktop-attention.js';

const ease = (t) => smooth(0, 1, t);
const GLANCE_PERIOD_S = 11.7;

function blank() {
  return {
    active: false,
    phase: null,
    progress: 0,
    crouch: 0,
    lean: 0,
    turn: 0,
    pitch: 0,
    tuck: 0,
    grip: 0,
    stride: 0,
    pull: 0,
    head: 0,
    headTurn: 0,
    headTilt: 0,
    headLift: 0,
    headFwd: 0,
    walk: 0,
    walkCrouch: 0,
    leapAir: 0,
    bob: 0,
    climbPose: 0,
    climbStretch: 0,
    reach: 0,
    heave: 0,
    activeSide: 0,
    tailClimb: 0,
    tailSway: 0,
    tailTwitch: 0,
    look: 0,
    lookEyes: 0,
    lookTilt: 0,
    lookNod: 0,
    paws: { LF: null, RF: null, LH: null, RH: null },
    attention: 0,
    tailTurn: 0,
    groundOffset: 0,
  };
}

// The phase progress of a window pose (0..1): the packet's own `p`, else
// the progress the window play sends under the phase's own name.
export function windowPhaseProgress(pose) {
  const s = pose ?? {};
  const value = Number.isFinite(s.p)
    ? s.p
    : s.phase === 'crouch'
      ? s.crouchProgress
      : s.phase === 'jump'
        ? s.flightProgress
        : s.phase === 'land'
          ? s.landingProgress
          : 0;
  return clamp(Number.isFinite(value) ? value : 0, 0, 1);
}

function windowGlance(t) {
  return Math.max(
    1.05 * smooth(1.1, 1.85, t) * (1 - smooth(2.5, 3.6, t)),
    0.85 * smooth(6.0, 6.95, t) * (1 - smooth(7.9, 9.2, t)),
  );
}

// state: {phase, p (phase progress 0..1), side ±1, facing, speed, progress,
//   taskbar, sideStand, landing, cycle, elapsed (ms), adventure sample fields}
export function windowMotion(state, reduced = false, now = 0) {
  const s = state ?? {};
  const out = blank();
  const p = windowPhaseProgress(s);
  // the phase and its progress this sample was made for
  out.phase = s.phase ?? null;
  out.progress = p;
  const side = s.side === -1 ? -1 : 1;
  const phase = s.phase;
  const desktop = Boolean(s.desktop);
  // Washing and dozing on a window are seated poses (the social motion of
  // the frame plays the wash or the doze), never the side-on stand.
  const seated = phase === 'wash' || phase === 'doze';
  const walkPhase = !seated && (phase === 'walk' || s.taskbar || s.sideStand);
  if (desktop || walkPhase) {
    out.active = true;
    out.walk = 1;
    const facing = Number.isFinite(s.facing) ? s.facing : 0;
    const speed = clamp(Number.isFinite(s.speed) ? s.speed : 0, 0, 1);
    out.turn = desktop
      ? (Number.isFinite(s.renderYaw) ? s.renderYaw : (s.yaw ?? 0)) + Math.PI * (s.poopTurn ?? 0)
      : (facing * Math.PI) / 2;
    for (const leg of LEGS)
      out.paws[leg] = stridePose({ ...s, speed, adventure: s.adventure ?? 'desktopWander' }, leg, reduced);
    if (!s.taskbar) {
      out.stride = Math.sin(2 * Math.PI * p) * speed;
      out.bob = runBounce(s.progress ?? 0, reduced) * speed;
    } else {
      // the window play sends the landing as the land phase's progress
      const landing = Number.isFinite(s.landing) ? s.landing : phase === 'land' ? p : 0;
      out.bob = -0.045 * Math.sin(Math.PI * clamp(landing, 0, 1));
    }
    if (!desktop && !s.taskbar && !reduced) {
      const t = ((Number.isFinite(s.elapsed) ? s.elapsed : now) / 1000) % GLANCE_PERIOD_S;
      const weight = smooth(0.15, 0.75, speed) * (s.sideStand ? 0.78 : smooth(0.6, 1, Math.abs(facing)));
      const toward = facing > 0 ? -1 : 1;
      out.look = windowGlance(t) * weight * toward;
      out.lookEyes = windowGlance(t + 0.2) * weight * toward;
      out.lookTilt = -0.16 * out.look;
      out.lookNod = -0.12 * Math.abs(out.look);
      out.head = -0.1 * Math.abs(out.look);
    }
    if (s.sideStand && !desktop) {
      // Arriving on a window top side-on: coil, leap up onto the edge with
      // the nose raised then dipping to land, and absorb the landing.
      if (phase === 'crouch') {
        out.crouch = 0.32 * ease(p);
      } else if (phase === 'jump') {
        out.bob += 0.08 * Math.sin(Math.PI * p);
        out.pitch = -0.18 * Math.sin(Math.PI * Math.min(1, p / 0.55)) + 0.12 * smooth(0.55, 1, p);
      } else if (phase === 'land') {
        const bounce = Math.sin(Math.PI * p);
        out.crouch = 0.26 * bounce;
        out.bob -= 0.055 * bounce;
      }
    }
    if (desktop) {
      const lead = (s.lead ?? 0) * (reduced ? 0.35 : 1);
      const trail = (s.trail ?? 0) * (reduced ? 0.35 : 1);
      // glances at the viewer, and into the corner ahead
      const att = desktopAttention(s, reduced);
      out.attention = att;
      const corner = lead + trail;
      const bird = att.bird;
      out.headTurn = 0.54 * corner;
      out.look = (att.turn + 0.54 * corner) * (1 - bird);
      out.lookEyes = (att.eyesTurn + 0.72 * corner) * (1 - bird);
      out.lookTilt = att.tilt;
      // the bird chase: the gaze goes up to the bird ahead
      out.lookNod = att.nod - 0.3 * bird;
      out.crouch = 0.18 * Math.abs(s.pivot?.turn ?? 0) * (s.pivot ? 1 : 0);
      if (s.adventure === 'desktopPoop') {
        out.bob = reduced ? 0 : 0.01 * (s.poopBreath ?? 0);
        out.lean = 0.04 * (s.poopSit ?? 0);
        const seconds = (s.elapsed ?? 0) / 1000;
        out.look = 0.48 * smooth(5.9, 6.3, seconds) * (1 - smooth(8.2, 8.6, seconds));
      }
      if (s.adventure === 'desktopRun' || s.adventure === 'desktopFollow') out.groundOffset = -out.bob;
    }
    return out;
  }
  out.active = true;
  switch (phase) {
    case 'approach':
      out.turn = -0.45 * side;
      out.stride = reduced ? 0 : Math.sin(24 * Math.PI * p);
      break;
    case 'crouch': {
      const coil = ease(p);
      out.crouch = coil;
      out.turn = -0.52 * side * coil;
      out.lean = -0.07 * side * coil;
      out.pitch = 0.1 * coil;
      out.head = -0.32 * coil;
      out.tailTwitch = reduced ? 0 : Math.sin(now / 90) * coil;
      break;
    }
    case 'jump': {
      const air = Math.sin(Math.PI * p);
      out.leapAir = air;
      out.turn = -side * (0.52 + 0.44 * smooth(0, 0.78, p));
      out.tuck = air;
      out.climbPose = smooth(0.22, 0.92, p);
      out.pitch = -0.24 * Math.sin(Math.PI * Math.min(1, p / 0.62)) + 0.14 * smooth(0.58, 1, p);
      out.tailClimb = 0.72 * air;
      break;
    }
    case 'catch': {
      const impact = Math.sin(Math.PI * p);
      out.grip = 1;
      out.climbPose = 1;
      out.crouch = 0.22 * impact;
      out.bob = -0.07 * impact;
      out.pitch = 0.14 + 0.07 * impact;
      out.tailSway = 0.18 * impact;
      out.turn = -side * 0.96;
      break;
    }
    case 'climb': {
      const activeSide = (s.cycle ?? 0) % 2 === 0 ? 1 : -1;
      const reach = Math.sin(Math.PI * Math.min(1, p / 0.42));
      const heave = Math.sin(Math.PI * clamp((p - 0.38) / 0.62, 0, 1));
      out.grip = 1;
      out.climbPose = 1;
      out.activeSide = activeSide;
      out.reach = reach;
      out.heave = heave;
      out.climbStretch = 0.55 + 0.36 * reach - 0.28 * heave;
      out.bob = -0.045 * reach + 0.075 * heave;
      out.tailSway = -activeSide * (0.32 * reach - 0.24 * heave);
      out.turn = -side * 0.96;
      break;
    }
    case 'pullUp': {
      const pull = ease(p);
      const arch = Math.sin(Math.PI * p);
      out.pull = pull;
      out.climbPose = 1 - smooth(0.42, 1, p);
      out.pitch = 0.3 * arch;
      out.tuck = 0.42 * arch * smooth(0.36, 1, p);
      out.headFwd = 0.18 * arch;
      out.turn = -side * 0.96 * (1 - smooth(0.36, 1, p));
      break;
    }
    case 'land': {
      const bounce = Math.sin(Math.PI * p);
      out.crouch = 0.34 * bounce;
      out.pitch = 0.09 * bounce;
      break;
    }
    default:
      out.active = false;
  }
  return out;
}
