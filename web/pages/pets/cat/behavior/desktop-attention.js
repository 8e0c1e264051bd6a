// Glances toward the viewer during desktop travel.

import { clamp, smooth } from '../core/math.js';

const PERIOD_MS = 11700;
const ATTENTIVE = new Set(['desktopWander', 'desktopRun', 'desktopBird']);

function glance(t) {
  const first = smooth(1.1, 1.85, t) * (1 - smooth(2.6, 3.65, t));
  const second = 0.85 * smooth(6, 6.95, t) * (1 - smooth(7.9, 9.2, t));
  return Math.max(first, second);
}

// state: an adventure sample (adventure, elapsed, speed, yaw, viewerInteraction).
export function desktopAttention(state, reduced = false) {
  const none = {
    look: 0,
    lookEyes: 0,
    turn: 0,
    eyesTurn: 0,
    tilt: 0,
    nod: 0,
    smile: 0,
    blink: 0,
    curious: 0,
    bird: 0,
  };
  const s = state ?? {};
  if (!ATTENTIVE.has(s.adventure) || s.viewerInteraction === false) return none;
  const elapsed = Number.isFinite(s.elapsed) ? s.elapsed : 0;
  const t = (elapsed % PERIOD_MS) / 1000;
  const gate = smooth(0, 0.8, elapsed / 1000) * smooth(0, 0.25, Number.isFinite(s.speed) ? s.speed : 0);
  const look = glance(t) * gate;
  const eyes = glance(t + 0.2) * gate;
  const yaw = Number.isFinite(s.yaw) ? s.yaw : 0;
  const away = Math.cos(yaw) < 0 ? 1 - smooth(-0.2, -0.8, Math.cos(yaw)) * 0.6 : 1;
  const toward = clamp(-yaw, -1.1, 1.1) * away;
  const turn = toward * look;
  const seconds = elapsed / 1000;
  const bird = s.adventure === 'desktopBird' ? smooth(7, 7.4, seconds) * (1 - smooth(11.6, 12, seconds)) : 0;
  const blink = [2.8, 8.15].some((b) => Math.abs(t - b) < 0.08) ? 1 : 0;
  return {
    look,
    lookEyes: eyes,
    turn,
    // the eyes lead the head by 0.2 s
    eyesTurn: toward * eyes,
    tilt: -0.07 * look,
    nod: -0.09 * look,
    smile: (s.adventure === 'desktopRun' ? 0.48 : 0.32) * look,
    blink: reduced ? 0 : blink,
    curious: (s.adventure === 'desktopBird' ? 0.7 : 0.25) * look,
    bird,
  };
}
