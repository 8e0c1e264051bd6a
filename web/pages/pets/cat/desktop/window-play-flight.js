// Window play's movement at a given time: jumps onto a surface, landing,
// falling when the surface goes away, and walking back and forth along it.
// Functions of the play context `p` (see window-play.js); the shell's own
// steps (p.stopWatching, p.stopPlay, p.endReturn) end a flight.

import { clamp, smooth } from '../core/math.js';
import { displayNearest, floorSurface, ledgeBelow, workAreaOf } from './window-geometry.js';
import {
  CROUCH_MS,
  DIRECT_JUMP_MS,
  FALL_GRAVITY,
  LANDING_MS,
  PLAIN_JUMP_MS,
  TURN_MS,
  WINDOW_MESSAGES,
} from './window-play-rules.js';
import {
  bounds,
  destination,
  dims,
  displays,
  moveTo,
  onTaskbar,
  paw,
  pose,
  sign,
  standPose,
  walks,
} from './window-play-body.js';

export function settle(p, t) {
  const { s } = p;
  s.flight = null;
  s.stoodAt = t;
  s.walking = walks(p) ? { last: t, start: t, direction: s.standFacing, phase: 0, turnAt: null } : null;
  if (s.target && s.target.floor && s.mode !== 'taskbar') p.stopWatching();
  moveTo(p, destination(p, s.target, s.anchor));
  standPose(p);
}

// A crouch and an arc onto the target, landing near its nearer end. A cat
// already standing side-on (on another window or the taskbar) stays side-on
// through the crouch, the leap and the landing.
export function directJump(p, target, t) {
  const { s } = p;
  const from = bounds(p);
  const footX = paw(p).x;
  s.edgeSide = Math.abs(footX - target.x) <= Math.abs(footX - (target.x + target.width)) ? -1 : 1;
  const inset = Math.min(0.45, (0.32 * dims(p).width) / target.width);
  s.anchor = s.edgeSide < 0 ? Math.max(inset, 0.18) : Math.min(1 - inset, 0.82);
  const to = destination(p, target, s.anchor);
  const facing = Math.abs(to.x - from.x) <= 4 ? -s.edgeSide : sign(to.x - from.x);
  s.target = target;
  s.standFacing = facing;
  s.walking = null;
  s.flight = { from: { x: from.x, y: from.y }, to, start: t, direct: true, facing, sideStand: s.sideOn };
}

export function plainJump(p, target, to, returning, t) {
  const { s } = p;
  const from = bounds(p);
  const facing = Math.abs(to.x - from.x) <= 4 ? s.standFacing : sign(to.x - from.x);
  s.standFacing = facing;
  s.walking = null;
  const sideStand = !returning && s.mode !== 'taskbar' && s.sideOn;
  if (!returning) s.target = target;
  s.flight = { from: { x: from.x, y: from.y }, to, start: t, returning, facing, sideStand };
}

export function land(p, t, facing, sideStand = false) {
  const { s } = p;
  s.flight = { landing: true, start: t, facing, sideStand };
  moveTo(p, destination(p, s.target, s.anchor));
  pose(p, 'land', {
    landingProgress: 0,
    facing,
    taskbar: onTaskbar(p) || undefined,
    sideStand: sideStand || undefined,
  });
}

export function stepFlight(p, t) {
  const { s } = p;
  const f = s.flight;
  const age = t - f.start;
  if (f.landing) {
    const k = clamp(age / LANDING_MS, 0, 1);
    if (k >= 1) {
      settle(p, t);
      return;
    }
    moveTo(p, destination(p, s.target, s.anchor));
    pose(p, 'land', {
      landingProgress: k,
      facing: f.facing,
      taskbar: onTaskbar(p) || undefined,
      sideStand: f.sideStand || undefined,
    });
    return;
  }
  if (f.falling) {
    stepFall(p, t);
    return;
  }
  if (f.direct) {
    if (age < CROUCH_MS) {
      moveTo(p, f.from);
      pose(p, 'crouch', { crouchProgress: age / CROUCH_MS, facing: f.facing, sideStand: f.sideStand || undefined });
      return;
    }
    const k = clamp((age - CROUCH_MS) / (DIRECT_JUMP_MS - CROUCH_MS), 0, 1);
    if (k >= 1) {
      land(p, t, f.facing, f.sideStand);
      return;
    }
    const peak = Math.min(f.from.y, f.to.y) - 58;
    const a = Math.sqrt(f.from.y - peak);
    const b = Math.sqrt(f.to.y - peak);
    const m = a - (a + b) * k;
    moveTo(p, { x: f.from.x + (f.to.x - f.from.x) * k, y: peak + m * m });
    pose(p, 'jump', { crouchProgress: 1, flightProgress: k, facing: f.facing, sideStand: f.sideStand || undefined });
    return;
  }
  const k = clamp(age / PLAIN_JUMP_MS, 0, 1);
  if (k >= 1) {
    moveTo(p, f.to);
    if (f.returning) {
      p.endReturn();
      return;
    }
    if (s.mode === 'taskbar') {
      land(p, t, f.facing);
      return;
    }
    settle(p, t);
    return;
  }
  const area = workAreaOf(p.screen.getDisplayMatching({ ...f.to, ...dims(p) }));
  let y = f.from.y + (f.to.y - f.from.y) * k - 240 * k * (1 - k);
  if (area) y = Math.max(y, area.y);
  moveTo(p, { x: f.from.x + (f.to.x - f.from.x) * k, y });
  pose(p, 'jump', {
    flightProgress: k,
    facing: f.facing,
    taskbar: s.mode === 'taskbar' || undefined,
    sideStand: f.sideStand || undefined,
  });
}

// --- falling ---------------------------------------------------------------------
export function fall(p, excluded, t) {
  const { s } = p;
  const at = paw(p);
  const display = displayNearest(displays(p), at);
  s.walking = null;
  s.flight = {
    falling: true,
    start: t,
    from: bounds(p),
    y0: at.y,
    x: at.x,
    lastY: at.y,
    excluded,
    floor: floorSurface(display),
    facing: s.standFacing,
  };
}

function stepFall(p, t) {
  const { s } = p;
  const f = s.flight;
  const age = t - f.start;
  const y = f.y0 + 0.5 * FALL_GRAVITY * age * age;
  const ledge = ledgeBelow(s.rows, f.x, f.lastY, f.excluded);
  let stop = f.floor ? f.floor.y : Infinity;
  let surface = f.floor;
  if (ledge && ledge.y <= stop) {
    stop = ledge.y;
    surface = ledge;
  }
  const d = dims(p);
  if (y >= stop) {
    f.lastY = stop;
    if (!surface) {
      p.stopPlay();
      return;
    }
    const dropped = { ...surface, dropped: true, floor: Boolean(surface.floor), row: surface.floor ? null : surface };
    s.target = dropped;
    s.anchor = clamp((f.x - dropped.x) / dropped.width, 0, 1);
    p.publish(dropped.floor ? WINDOW_MESSAGES.fellTaskbar : WINDOW_MESSAGES.fellWindow);
    if (dropped.floor && s.mode !== 'taskbar') p.stopWatching();
    land(p, t, f.facing);
    return;
  }
  f.lastY = y;
  moveTo(p, { x: f.x - s.foot.u * d.width, y: y - s.foot.v * d.height });
  pose(p, 'jump', { flightProgress: 0.5, facing: f.facing });
}

// --- walking ---------------------------------------------------------------------
function walkLimits(p) {
  const { s } = p;
  const d = dims(p);
  const w = s.target.width;
  if (onTaskbar(p) || s.target.partial) {
    const lo = (s.foot.u * d.width) / w;
    const hi = 1 - ((1 - s.foot.u) * d.width) / w;
    return lo <= hi ? [lo, hi] : [0.5, 0.5];
  }
  const inset = Math.min(0.25, (0.24 * d.width) / w);
  return [inset, 1 - inset];
}

export function stepWalk(p, t) {
  const { s } = p;
  const k = s.walking;
  const dt = Math.min(0.08, Math.max(0, (t - k.last) / 1000));
  k.last = t;
  const w = s.target.width;
  const [lo, hi] = walkLimits(p);
  const cruise = clamp(1.35 * s.stride, 36, 80) * s.rules.windowSpeed;
  let speed = 0;
  if (k.turnAt !== null) {
    const q = clamp((t - k.turnAt) / TURN_MS, 0, 1);
    s.standFacing = k.direction * (1 - 2 * smooth(0, 1, q));
    if (q >= 1) {
      k.direction = -k.direction;
      s.standFacing = k.direction;
      k.turnAt = null;
      k.start = t;
    }
  } else {
    const end = k.direction > 0 ? hi : lo;
    const remaining = Math.max(0, (end - s.anchor) * k.direction * w);
    if (remaining < 0.5) {
      k.turnAt = t;
    } else {
      speed = cruise * smooth(0, 1, (t - k.start) / 500) * Math.min(1, remaining / 40 + 0.1);
      const travel = Math.min(remaining, speed * dt);
      s.anchor += (k.direction * travel) / w;
      k.phase += travel / s.stride;
      s.standFacing = k.direction;
    }
  }
  moveTo(p, destination(p, s.target, s.anchor));
  standPose(p, { speed: cruise > 0 ? clamp(speed / cruise, 0, 1) : 0, facing: s.standFacing });
}
