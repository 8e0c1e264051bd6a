// When the widget may stop painting on every display frame: once the rope (or
// the follower) has come to rest under a still pointer, nothing but the
// pose's own animation changes, so the page paints only when the pose shows
// its next picture, when it turns idle or when a click pose ends. A pointer
// move, a click, a kick, new settings or a new window size wake it.

import { frameAt } from './apng.js';
import { IDLE_AFTER_MS } from './widget-model.js';

// Moves below this (pixels, radians) are still; animation frames in a row
// that are still before the widget rests.
const REST_MOVE = 0.05;
export const REST_FRAMES = 30;

// Where the rope's bodies (or the follower) are: a hanging rope keeps a small
// speed at rest (gravity against its links), so rest is read from places.
export function widgetPicture(s) {
  if (s.behavior.mode === 'FOLLOWER') return s.follower ? [s.follower.x, s.follower.y] : [];
  if (!s.body) return [];
  const out = [s.body.position.x, s.body.position.y, s.body.angle];
  for (const node of s.nodes) out.push(node.position.x, node.position.y);
  return out;
}

export function samePicture(a, b) {
  if (!a || !b || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) if (Math.abs(a[i] - b[i]) > REST_MOVE) return false;
  return true;
}

// Nothing of the widget moves by itself in this frame: no mode change under
// way, no jolt, the pointer where it was, the follower settled on its target.
export function stillFrame(s, t, pointer) {
  if (s.transition || !pointer || pointer.x !== s.pointer.x || pointer.y !== s.pointer.y) return false;
  if (s.impactAt !== null && t - s.impactAt < Math.max(80, s.leftClick.durationMs)) return false;
  if (s.behavior.mode === 'FOLLOWER') {
    const f = s.follower;
    return Boolean(f) && f.vx === 0 && f.vy === 0;
  }
  return true;
}

// Milliseconds from `t` until the resting widget must paint again (the next
// picture of the pose on show, the turn to the idle pose, the end of the
// click pose), or Infinity when nothing will change by itself.
export function nextChange(s, t) {
  let due = Infinity;
  const player = s.current;
  if (player && player.frames.length > 1 && player.line.total > 0 && Number.isFinite(player.line.total)) {
    const speed = s.config.speed > 0 ? s.config.speed : 1;
    const into = ((player.elapsed % player.line.total) + player.line.total) % player.line.total;
    const end = player.line.ends[frameAt(player.line, player.elapsed)];
    due = Math.min(due, Math.max(1, (end - into) / speed));
  }
  if (s.currentName !== 'idle' && s.players.idle) due = Math.min(due, s.lastActivity + IDLE_AFTER_MS - t);
  if (s.currentName === 'click') due = Math.min(due, s.clickUntil - t);
  return Math.max(1, due);
}
