// The cursor widget's settings and motion maths, without DOM or physics
// engine: normalising the render settings, the swing profiles, the fixed-step
// clock, the follower spring, the jolt of a click, the pose choice and the
// bounds that keep the picture inside the window. The renderer owns the
// engine and the canvases; every time here is passed in.

import { isObject } from '../../utils/values.js';

export const STEP_MS = 1000 / 120;
export const MAX_FRAME_MS = 50;
export const STALL_MS = 250;
export const IDLE_AFTER_MS = 4000;
export const ROPE_SEGMENTS = 10;

export const DEFAULT_CONFIG = Object.freeze({
  size: 104,
  length: 90,
  swing: 2,
  swingCustom: false,
  swingPower: 50,
  speed: 1,
  ropeColor: '#000000',
  offscreen: false,
});

export const DEFAULT_BEHAVIOR = Object.freeze({ mode: 'PENDANT', offsetX: 28, offsetY: 36, followSpeed: 0.16 });
export const DEFAULT_LEFT_CLICK = Object.freeze({ nudge: true, distance: 18, durationMs: 220 });

export const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

// A finite number clamped (and rounded when asked), else the current value.
function numberIn(value, current, lo, hi, round = false) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return current;
  const v = clamp(value, lo, hi);
  return round ? Math.round(v) : v;
}

export function normalizeConfig(current, input) {
  const base = { ...DEFAULT_CONFIG, ...(isObject(current) ? current : {}) };
  if (!isObject(input)) return base;
  return {
    size: numberIn(input.size, base.size, 24, 160, true),
    length: numberIn(input.length, base.length, 30, 170, true),
    swing: numberIn(input.swing, base.swing, 1, 3, true),
    swingCustom: 'swingCustom' in input ? input.swingCustom === true : base.swingCustom,
    swingPower: numberIn(input.swingPower, base.swingPower, 1, 100, true),
    speed: numberIn(input.speed, base.speed, 0.5, 2),
    ropeColor:
      typeof input.ropeColor === 'string' && /^#[0-9a-f]{6}$/i.test(input.ropeColor) ? input.ropeColor : base.ropeColor,
    offscreen: 'offscreen' in input ? input.offscreen === true : base.offscreen,
  };
}

export function normalizeMode(mode) {
  return mode === 'FOLLOWER' || mode === 'ASCEND' ? mode : 'PENDANT';
}

export function normalizeBehavior(current, input) {
  const base = { ...DEFAULT_BEHAVIOR, ...(isObject(current) ? current : {}) };
  if (!isObject(input)) return base;
  return {
    mode: normalizeMode(input.mode),
    offsetX: numberIn(input.offsetX, base.offsetX, -240, 240),
    offsetY: numberIn(input.offsetY, base.offsetY, -240, 240),
    followSpeed: numberIn(input.followSpeed, base.followSpeed, 0.04, 0.5),
  };
}

export function normalizeLeftClick(current, input) {
  const base = { ...DEFAULT_LEFT_CLICK, ...(isObject(current) ? current : {}) };
  if (!isObject(input)) return base;
  return {
    nudge: input.nudge !== false,
    distance: numberIn(input.distance, base.distance, 1, 120),
    durationMs: numberIn(input.durationMs, base.durationMs, 80, 1000),
  };
}

// Where the rope meets the picture, relative to the picture's centre line.
// The offsets are measured on the picture at `baseSize` (the package's own
// widget size); at any other size they grow or shrink with the picture, so
// the rope keeps ending on the same spot of it.
export function connectorOffset(behavior, size, baseSize) {
  const pick = (v) => (typeof v === 'number' && Number.isFinite(v) ? clamp(v, -240, 240) : 0);
  const k = positive(size) && positive(baseSize) ? size / baseSize : 1;
  return { x: pick(behavior && behavior.offsetX) * k, y: pick(behavior && behavior.offsetY) * k };
}

const positive = (v) => typeof v === 'number' && Number.isFinite(v) && v > 0;

const PRESETS = {
  1: { air: 0.1, link: 0.16, node: 0.05 },
  2: { air: 0.035, link: 0.08, node: 0.025 },
  3: { air: 0.006, link: 0.02, node: 0.008 },
};

// Air friction of the end body, damping of the links, air friction of the nodes.
export function swingProfile(config) {
  if (config.swingCustom) {
    const t = (clamp(config.swingPower, 1, 100) - 1) / 99;
    return { air: 0.1 - 0.094 * t, link: 0.16 - 0.14 * t, node: 0.05 - 0.042 * t };
  }
  return PRESETS[config.swing] || PRESETS[2];
}

// The simulation clock: how many fixed steps a painted frame runs. A first
// frame or one after a stall restarts the clock and runs none; a long frame
// counts as at most 50 ms.
export function createFixedStep() {
  let last = null;
  let acc = 0;
  return {
    advance(now) {
      if (last === null || now - last > STALL_MS) {
        last = now;
        acc = 0;
        return 0;
      }
      acc += Math.min(MAX_FRAME_MS, Math.max(0, now - last));
      last = now;
      let steps = 0;
      while (acc >= STEP_MS - 1e-9) {
        acc -= STEP_MS;
        steps += 1;
      }
      if (acc < 0) acc = 0;
      return steps;
    },
    reset() {
      last = null;
      acc = 0;
    },
  };
}

// The horizontal jolt `sinceImpact` ms after a click or kick.
export function impactOffset(sinceImpact, leftClick) {
  if (!leftClick || !leftClick.nudge || sinceImpact === null || sinceImpact === undefined) return 0;
  const d = Math.max(80, leftClick.durationMs);
  const t = sinceImpact;
  if (!(t >= 0) || t > d) return 0;
  const quarter = d / 4;
  if (t <= quarter) return leftClick.distance * Math.sin((t / quarter) * (Math.PI / 2));
  const k = 1 - (t - quarter) / (d - quarter);
  return leftClick.distance * k * k;
}

export function choosePose(now, { hasClick, clickUntil, lastActivity }) {
  if (hasClick && clickUntil > now) return 'click';
  if (now - lastActivity >= IDLE_AFTER_MS) return 'idle';
  return 'active';
}

// --- follower -------------------------------------------------------------

export function createFollower(x, y) {
  return { x, y, vx: 0, vy: 0, lastTime: null };
}

// The point the follower aims at: pointer plus offsets, kept so that the
// picture (drawn about its pivot at `scale`) stays in the window.
export function followerTarget(pointer, behavior, pose, scale, width, height) {
  let x = pointer.x + behavior.offsetX;
  let y = pointer.y + behavior.offsetY;
  if (pose) {
    const pw = pose.width * scale,
      ph = pose.height * scale;
    const minX = pose.pivotX * scale,
      maxX = width - (pose.width - pose.pivotX) * scale;
    const minY = pose.pivotY * scale,
      maxY = height - (pose.height - pose.pivotY) * scale;
    x = pw > width ? minX : clamp(x, minX, maxX);
    y = ph > height ? minY : clamp(y, minY, maxY);
  }
  return { x, y };
}

// One painted frame of the damped spring; changes and returns `f`.
export function followerStep(f, target, now, followSpeed) {
  const dt = f.lastTime === null ? 1 : clamp((now - f.lastTime) / (1000 / 60), 0.25, 2.5);
  f.lastTime = now;
  const k = 0.012 + 0.09 * followSpeed;
  const damping = 2 * Math.sqrt(k);
  f.vx += ((target.x - f.x) * k - damping * f.vx) * dt;
  f.vy += ((target.y - f.y) * k - damping * f.vy) * dt;
  f.x += f.vx * dt;
  f.y += f.vy * dt;
  if (Math.hypot(target.x - f.x, target.y - f.y) < 0.35 && Math.hypot(f.vx, f.vy) < 0.12) {
    f.x = target.x;
    f.y = target.y;
    f.vx = 0;
    f.vy = 0;
  }
  return f;
}

// --- rope -----------------------------------------------------------------

// The box that the rope's points are kept in (unless the picture may leave
// the window). `shift` is the attachment offset of the picture.
export function ropeBounds({ size, width, height, rising, connectorY, shift }) {
  const margin = 0.85 * size + 8;
  return {
    left: margin + shift.x,
    right: width - margin + shift.x,
    top: rising ? 6 + connectorY + size / 2 + shift.y : margin + shift.y,
    bottom: height - margin + shift.y,
  };
}

function clampPoint(p, b) {
  return {
    x: b.left > b.right ? (b.left + b.right) / 2 : clamp(p.x, b.left, b.right),
    y: b.top > b.bottom ? (b.top + b.bottom) / 2 : clamp(p.y, b.top, b.bottom),
  };
}

// Walks the points from the anchor: each is kept in the bounds (when given)
// and pulled back to at most maxLink from the one before it.
export function constrainChain(anchor, points, bounds, maxLink) {
  let prev = anchor;
  return points.map((p) => {
    let q = bounds ? clampPoint(p, bounds) : { x: p.x, y: p.y };
    const dx = q.x - prev.x,
      dy = q.y - prev.y;
    const d = Math.hypot(dx, dy);
    if (d > maxLink) q = { x: prev.x + (dx / d) * maxLink, y: prev.y + (dy / d) * maxLink };
    prev = q;
    return q;
  });
}

const smoothstep = (t) => t * t * (3 - 2 * t);

// How far the drawn rope follows the simulated nodes instead of the straight line.
export function ropeFlex(distance, length, fastest) {
  const stretch = distance / Math.max(1, length);
  const tension = clamp((stretch - 0.94) / 0.18, 0, 1);
  const motion = clamp((fastest - 0.08) / 1.5, 0, 1);
  return smoothstep(motion) * (1 - tension);
}

// The drawn rope: origin, nine inner points and end.
export function ropePoints(origin, end, nodes, jolt, flex) {
  const points = [origin];
  for (let i = 0; i < ROPE_SEGMENTS - 1; i += 1) {
    const f = (i + 1) / ROPE_SEGMENTS;
    const sx = origin.x + (end.x - origin.x) * f,
      sy = origin.y + (end.y - origin.y) * f;
    if (flex > 0 && nodes[i]) {
      const nx = nodes[i].x + jolt * f,
        ny = nodes[i].y;
      points.push({ x: sx + (nx - sx) * flex, y: sy + (ny - sy) * flex });
    } else {
      points.push({ x: sx, y: sy });
    }
  }
  points.push(end);
  return points;
}

// The rope canvas: the points' bounding box plus 4 px, its backing store in
// 64 px buckets times the pixel ratio (at most 2).
export function ropeCanvasBox(points, devicePixelRatio) {
  const xs = points.map((p) => p.x),
    ys = points.map((p) => p.y);
  const x = Math.floor(Math.min(...xs) - 4),
    y = Math.floor(Math.min(...ys) - 4);
  const w = Math.ceil(Math.max(...xs) + 4) - x,
    h = Math.ceil(Math.max(...ys) + 4) - y;
  const ratio = clamp(Number.isFinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1, 1, 2);
  const bucket = (v) => Math.max(64, Math.ceil(v / 64) * 64);
  const cssW = bucket(w),
    cssH = bucket(h);
  return {
    x,
    y,
    width: cssW,
    height: cssH,
    backingWidth: Math.round(cssW * ratio),
    backingHeight: Math.round(cssH * ratio),
    ratio,
  };
}

// Pointer fractions to window pixels; null when they are not finite.
export function pointerFromFractions(value, width, height) {
  if (!isObject(value)) return null;
  const u = value.u,
    v = value.v;
  if (typeof u !== 'number' || typeof v !== 'number' || !Number.isFinite(u) || !Number.isFinite(v)) return null;
  return { x: u * width, y: v * height };
}

export function clampToWindow(p, width, height) {
  return { x: clamp(p.x, 0, Math.max(0, width)), y: clamp(p.y, 0, Math.max(0, height)) };
}

// The error text of a start-up failure.
export function failureText(error) {
  let text = '';
  if (error && typeof error === 'object' && typeof error.message === 'string') text = error.message;
  else if (error !== undefined && error !== null) text = String(error);
  return text || '挂件渲染失败';
}
