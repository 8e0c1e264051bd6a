// The widget's settings, the pointer and window size, and the clicks that
// nudge or kick it: functions of the renderer's context `w` (see
// widget-renderer.js).

import {
  normalizeConfig,
  normalizeBehavior,
  normalizeLeftClick,
  pointerFromFractions,
  clampToWindow,
} from './widget-model.js';
import { buildRope, mode, removeRope, resetFollower, startTransition } from './widget-rope.js';

const POSE_NAMES = ['active', 'idle', 'click'];

// --- settings -------------------------------------------------------------
function applyBehaviorParts(w, source) {
  const { s } = w;
  if (!source || typeof source !== 'object') return;
  if (source.behavior) s.behavior = normalizeBehavior(s.behavior, source.behavior);
  if (source.leftClick) s.leftClick = normalizeLeftClick(s.leftClick, source.leftClick);
}

export function applyAssets(w, assets) {
  const { s } = w;
  const poses =
    assets && typeof assets === 'object' && assets.poses && typeof assets.poses === 'object' ? assets.poses : {};
  s.poses = {};
  for (const name of POSE_NAMES) {
    const p = poses[name];
    if (!p || typeof p !== 'object' || typeof p.src !== 'string') continue;
    const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
    s.poses[name] = {
      src: p.src,
      width: num(p.width),
      height: num(p.height),
      pivotX: num(p.pivotX),
      pivotY: num(p.pivotY),
    };
  }
  const base = assets && typeof assets === 'object' ? assets.baseSize : null;
  s.baseSize = typeof base === 'number' && Number.isFinite(base) && base > 0 ? base : null;
  applyBehaviorParts(w, assets);
}

export function applySettings(w, settings, live) {
  const { s } = w;
  if (!settings || typeof settings !== 'object') return;
  const before = { size: s.config.size, mode: mode(w) };
  s.config = normalizeConfig(s.config, settings);
  applyBehaviorParts(w, settings);
  if (!live || !s.engine) return;
  const after = mode(w);
  if (before.mode !== after && (before.mode === 'FOLLOWER' || after === 'FOLLOWER')) {
    s.transition = null;
    if (after === 'FOLLOWER') {
      removeRope(w);
      resetFollower(w);
    } else {
      s.follower = null;
      buildRope(w);
    }
  } else if (before.size !== s.config.size) {
    s.transition = null;
    if (after === 'FOLLOWER') resetFollower(w);
    else buildRope(w);
  } else if (before.mode !== after) {
    startTransition(w, after);
  }
}

// --- window and pointer ---------------------------------------------------
export function fit(w) {
  const { s } = w;
  s.width = w.win.innerWidth;
  s.height = w.win.innerHeight;
  if (s.fractions) {
    const p = pointerFromFractions(s.fractions, s.width, s.height);
    if (p) s.pointer = p;
  }
  s.pointer = clampToWindow(s.pointer, s.width, s.height);
}

export function onFrame(w, value) {
  const { s } = w;
  const p = pointerFromFractions(value, s.width, s.height);
  if (!p) return;
  s.gotFrame = true;
  s.fractions = { u: value.u, v: value.v };
  if (p.x !== s.pointer.x || p.y !== s.pointer.y) s.lastActivity = w.now();
  s.pointer = p;
}

export function onResize(w) {
  const { s } = w;
  fit(w);
  if (!s.engine) return;
  s.transition = null;
  if (mode(w) === 'FOLLOWER') resetFollower(w);
  else buildRope(w);
}

// --- impacts ------------------------------------------------------------------
function impact(w) {
  const { s } = w;
  const t = w.now();
  if (s.leftClick.nudge) s.impactAt = t;
  if (s.poses.click && s.players.click) s.clickUntil = t + s.leftClick.durationMs;
  s.lastActivity = t;
}

export function kick(w) {
  const { s } = w;
  if (!s.engine || (mode(w) !== 'FOLLOWER' && !s.body)) {
    s.pendingKick = true;
    return;
  }
  const side = w.random() < 0.5 ? -1 : 1;
  s.kicks += 1;
  if (mode(w) === 'FOLLOWER') {
    if (s.follower) {
      s.follower.vx += 8 * side;
      s.follower.vy += -1;
    }
  } else {
    w.Matter.Body.setVelocity(s.body, { x: s.body.velocity.x + 6 * side, y: s.body.velocity.y - 1.5 });
    w.Matter.Body.setAngularVelocity(s.body, s.body.angularVelocity + 0.05 * side);
  }
  impact(w);
}

export function onImpact(w, value) {
  const { s } = w;
  if (value && value.kick === true) {
    if (!s.started) {
      s.pendingKick = true;
      return;
    }
    kick(w);
  } else if (s.started) {
    impact(w);
  }
}
