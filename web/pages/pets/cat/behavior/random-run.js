// The random running route: legs between random points of a screen, joined
// by arcs or pivots, with the speed ramps of a running cat. The pet page and
// the main page's desktop planner sample the same route, so the window's
// travel and the drawn cat agree.

import { clamp, smooth } from '../core/math.js';

const TWO32 = 2 ** 32;
const DEFAULT_SCREEN = Object.freeze({ x: 450, y: 250, width: 900, height: 500 });
const PACE = 0.24; // screen pixels per ms at speed 1
const MIN_SPEED = 0.12; // a ramp never stalls the clock at a standstill
const STEP_PX = 4;
const STRIDE_PX = 104;

// The route's own pseudo-random numbers: the same seed always gives the same route.
export function routeRandom(seed) {
  let state = Math.floor((Number.isFinite(seed) ? seed : 0) * TWO32) >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / TWO32;
  };
}

const ease = (t) => smooth(0, 1, t);
const wrapAngle = (a) => Math.atan2(Math.sin(a), Math.cos(a));

// Yaw of a travel direction on the screen (local +Z is the nose, screen y
// grows toward the viewer).
export function desktopTravelYaw(dx, dy) {
  return Math.atan2(dx, dy);
}

function validScreen(s) {
  return s && ['x', 'y', 'width', 'height'].every((k) => Number.isFinite(s[k])) && s.width >= 0 && s.height >= 0;
}

// A new corner point far from the last two, drawn inside the span.
function addPoint(route) {
  const from = route.points[route.points.length - 1];
  const prevStart = route.points.length >= 2 ? route.points[route.points.length - 2] : null;
  let best = null;
  let bestScore = -1;
  for (let i = 0; i < 12; i += 1) {
    const p = { x: route.rand() * route.W, y: route.rand() * route.H };
    const d = Math.min(
      Math.hypot(p.x - from.x, p.y - from.y),
      prevStart ? Math.hypot(p.x - prevStart.x, p.y - prevStart.y) : Infinity,
    );
    if (d > bestScore) {
      best = p;
      bestScore = d;
    }
    if (d >= route.minLeg) break;
  }
  if (Math.hypot(best.x - from.x, best.y - from.y) < 1) best = { x: from.x + 1, y: from.y };
  route.points.push(best);
}

// A straight from a to b, from speed v0 to v1, timed in steps.
function pushLine(route, a, b, v0, v1, lead) {
  const length = Math.hypot(b.x - a.x, b.y - a.y);
  const ramp = Math.min(75, 0.45 * length);
  const n = Math.max(1, Math.ceil(length / STEP_PX));
  const times = [0];
  const speedAt = (d) => {
    if (ramp <= 0) return 1;
    const up = v0 + (1 - v0) * ease(d / ramp);
    const down = v1 + (1 - v1) * ease((length - d) / ramp);
    return Math.min(up, down);
  };
  for (let i = 0; i < n; i += 1) {
    const mid = ((i + 0.5) / n) * length;
    times.push(times[i] + length / n / (PACE * Math.max(MIN_SPEED, speedAt(mid))));
  }
  const dir = length > 0 ? { x: (b.x - a.x) / length, y: (b.y - a.y) / length } : { x: 0, y: 1 };
  route.segments.push({
    kind: 'line',
    a,
    dir,
    length,
    times,
    speedAt,
    t0: route.built.time,
    t1: route.built.time + times[n],
    d0: route.built.distance,
    lead,
    trail: route.built.trail,
    leadDist: Math.min(0.45 * length, 55 * Math.max(1, route.play)),
  });
  route.built.time += times[n];
  route.built.distance += length;
}

// Builds the straight of leg i and the corner after it.
function buildLeg(route) {
  while (route.points.length < route.legs + 3) addPoint(route);
  const i = route.legs;
  const p1 = route.points[i + 1];
  const p2 = route.points[i + 2];
  const d1 = unit(route.built.cursor, p1);
  const d2 = unit(p1, p2);
  const a = Math.atan2(d1.x * d2.y - d1.y * d2.x, d1.x * d2.x + d1.y * d2.y);
  const turn = Math.abs(a);
  const len1 = Math.hypot(p1.x - route.points[i].x, p1.y - route.points[i].y);
  const len2 = Math.hypot(p2.x - p1.x, p2.y - p1.y);
  const cut = Math.min(155, 95 * turn, 0.36 * len1, 0.36 * len2);
  const radius = turn > 1e-6 ? cut / Math.tan(turn / 2) : Infinity;
  const yawTurn = -a; // yaw runs opposite to the screen angle
  const lead = clamp(yawTurn / 1.6, -1, 1);
  const pivot = turn > 2.35 || (turn > 0.5 && radius < 38);
  if (pivot || turn <= 1e-6) {
    pushLine(route, route.built.cursor, p1, route.built.speed, pivot ? 0 : 1, lead);
    if (pivot) {
      const duration = (280 + 230 * turn) * (0.25 + 0.75 * route.play);
      route.segments.push({
        kind: 'pivot',
        at: p1,
        from: desktopTravelYaw(d1.x, d1.y),
        turn: yawTurn,
        t0: route.built.time,
        t1: route.built.time + duration,
        d0: route.built.distance,
        lead,
      });
      route.built.time += duration;
    }
    route.built.cursor = p1;
    route.built.speed = pivot ? 0 : 1;
  } else {
    const exit = Math.min(1, (0.0034 * radius) / (PACE * Math.max(1, route.play)));
    const A = { x: p1.x - d1.x * cut, y: p1.y - d1.y * cut };
    pushLine(route, route.built.cursor, A, route.built.speed, exit, lead);
    const sign = Math.sign(a);
    const n = rotate(d1, (sign * Math.PI) / 2);
    const centre = { x: A.x + n.x * radius, y: A.y + n.y * radius };
    const length = radius * turn;
    const duration = length / (PACE * Math.max(MIN_SPEED, exit));
    route.segments.push({
      kind: 'arc',
      centre,
      from: { x: A.x - centre.x, y: A.y - centre.y },
      d1,
      a,
      length,
      speed: exit,
      t0: route.built.time,
      t1: route.built.time + duration,
      d0: route.built.distance,
      lead,
    });
    route.built.time += duration;
    route.built.distance += length;
    route.built.cursor = { x: p1.x + d2.x * cut, y: p1.y + d2.y * cut };
    route.built.speed = exit;
  }
  route.built.trail = lead;
  route.legs += 1;
}

// The segment under route time t, building legs until there is one.
function segmentAt(route, t) {
  while (!route.segments.length || route.segments[route.segments.length - 1].t1 <= t) buildLeg(route);
  let lo = 0;
  let hi = route.segments.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (route.segments[mid].t1 <= t) lo = mid + 1;
    else hi = mid;
  }
  return route.segments[lo];
}

// The runner on its segment `seg` at route time t.
function positionOn(seg, t) {
  const local = t - seg.t0;
  if (seg.kind === 'pivot') {
    const p = clamp(local / (seg.t1 - seg.t0), 0, 1);
    return {
      x: seg.at.x,
      y: seg.at.y,
      yaw: seg.from + seg.turn * ease(p),
      speed: 0,
      distance: seg.d0,
      lead: seg.lead * (1 - ease(p)),
      trail: seg.lead * ease(p),
      bank: 0,
      pivot: { turn: seg.turn, t: p },
    };
  }
  if (seg.kind === 'arc') {
    const f = clamp(local / (seg.t1 - seg.t0), 0, 1);
    const v = rotate(seg.from, seg.a * f);
    const dir = rotate(seg.d1, seg.a * f);
    const bank = clamp(-seg.a / 1.6, -1, 1) * ease(f / 0.22) * ease((1 - f) / 0.22);
    return {
      x: seg.centre.x + v.x,
      y: seg.centre.y + v.y,
      yaw: desktopTravelYaw(dir.x, dir.y),
      speed: seg.speed,
      distance: seg.d0 + seg.length * f,
      lead: seg.lead,
      trail: 0,
      bank,
      pivot: null,
    };
  }
  const { times } = seg;
  const n = times.length - 1;
  let i = 0;
  while (i < n - 1 && times[i + 1] <= local) i += 1;
  const frac = times[i + 1] > times[i] ? clamp((local - times[i]) / (times[i + 1] - times[i]), 0, 1) : 1;
  const d = ((i + frac) / n) * seg.length;
  const leadStart = seg.length - seg.leadDist;
  const lead = seg.leadDist > 0 ? seg.lead * ease((d - leadStart) / seg.leadDist) : 0;
  const trail = seg.leadDist > 0 ? seg.trail * (1 - ease(d / seg.leadDist)) : 0;
  return {
    x: seg.a.x + seg.dir.x * d,
    y: seg.a.y + seg.dir.y * d,
    yaw: desktopTravelYaw(seg.dir.x, seg.dir.y),
    speed: clamp(seg.speedAt(d), 0, 1),
    distance: seg.d0 + d,
    lead,
    trail,
    bank: 0,
    pivot: null,
  };
}

// createRandomRun(seed, screen, playback) -> sample(elapsedMs)
//   screen {x, y, width, height}: the start point (x, y) inside a free span
//   of width by height pixels; targets are drawn inside that span.
//   The sample is the run adventure at the route position; `base`, when
//   given, supplies the adventure fields other than the route.
export function createRandomRun(seed, screen, playback = 1, base = null) {
  const given = validScreen(screen);
  const s = given ? screen : DEFAULT_SCREEN;
  const play = Number.isFinite(playback) && playback > 0 ? playback : 1;
  const W = s.width;
  const H = s.height;
  // The route so far: its corner points, the built segments and where the
  // building stands; legs are added as the samples reach them.
  const route = {
    rand: routeRandom(seed),
    W,
    H,
    play,
    minLeg: Math.min(320, 0.23 * Math.hypot(W, H)),
    points: [{ x: s.x, y: s.y }],
    segments: [],
    built: { cursor: { x: s.x, y: s.y }, speed: 0, time: 0, distance: 0, trail: 0 },
    legs: 0,
  };
  let lastElapsed = 0;
  const still = W < 2 && H < 2;

  return function sample(elapsedMs) {
    const requested = Number.isFinite(elapsedMs) ? Math.max(0, elapsedMs) : lastElapsed;
    const elapsed = Math.max(lastElapsed, requested);
    lastElapsed = elapsed;
    const p = still
      ? { x: s.x, y: s.y, yaw: 0, speed: 0, distance: 0, lead: 0, trail: 0, bank: 0, pivot: null }
      : positionOn(segmentAt(route, elapsed), elapsed);
    const adventure = typeof base === 'function' ? base(elapsed) : {};
    return {
      ...adventure,
      phase: 'walk',
      desktop: true,
      adventure: 'desktopRun',
      done: false,
      elapsed,
      routeSeed: seed,
      size: 1,
      travelX: given ? p.x : (p.x - 450) / 510,
      travelY: given ? p.y : (p.y - 250) / 600,
      yaw: p.yaw,
      speed: p.speed,
      progress: p.distance / STRIDE_PX,
      progressRate: (p.speed * 240) / STRIDE_PX,
      lead: p.lead,
      trail: p.trail,
      bank: p.bank,
      pivot: p.pivot,
    };
  };
}

function unit(a, b) {
  const len = Math.hypot(b.x - a.x, b.y - a.y);
  return len > 0 ? { x: (b.x - a.x) / len, y: (b.y - a.y) / len } : { x: 0, y: 1 };
}

function rotate(v, angle) {
  const c = Math.cos(angle);
  const s = Math.sin(angle);
  return { x: v.x * c - v.y * s, y: v.x * s + v.y * c };
}
