// Window play's view of the pet window: its size and paws, where it stands on
// a surface, moving it and the poses sent to the pet page. Functions of the
// play context `p` (see window-play.js): {s, win, screen, send, size, ...}.

import { clamp } from '../core/math.js';
import { workAreaOf } from './window-geometry.js';
import { SCREEN_EDGE_SHARE } from './window-play-rules.js';

const SETTLED_PHASE = Object.freeze({ jump: 'sit', wash: 'wash', doze: 'doze' });

export const sign = (v) => (v < 0 ? -1 : 1);

export const bounds = (p) => p.win.getBounds() || { x: 0, y: 0, width: 0, height: 0 };

export function dims(p) {
  const b = bounds(p);
  const width = p.size && p.size.width > 0 ? p.size.width : b.width;
  const height = p.size && p.size.height > 0 ? p.size.height : b.height;
  return { width, height };
}

export const displays = (p) => p.screen.getAllDisplays() || [];

export const paw = (p) => {
  const b = bounds(p);
  const d = dims(p);
  return { x: b.x + p.s.foot.u * d.width, y: b.y + p.s.foot.v * d.height };
};

export const catHeight = (p) => p.s.foot.v * dims(p).height;

// The window origin that puts the paws at `anchor` (0..1) along the target's top edge.
export function destination(p, target, anchor) {
  const d = dims(p);
  let x = target.x + target.width * anchor - p.s.foot.u * d.width;
  let y = target.y - p.s.foot.v * d.height;
  if (target.displayId !== undefined) {
    const display = displays(p).find((item) => item.id === target.displayId);
    const area = workAreaOf(display);
    if (area) x = clamp(x, area.x, Math.max(area.x, area.x + area.width - d.width));
    // On the screen's own bottom edge (no bar there) the whole cat stays on the monitor.
    const screen = display && display.bounds;
    if (screen) y = Math.min(y, screen.y + screen.height - (p.s.foot.v + SCREEN_EDGE_SHARE) * d.height);
  }
  return { x, y };
}

export function moveTo(p, point) {
  const b = bounds(p);
  const d = dims(p);
  const x = Math.round(point.x);
  const y = Math.round(point.y);
  if (x === b.x && y === b.y && d.width === b.width && d.height === b.height) return;
  p.win.setBounds({ x, y, width: d.width, height: d.height });
}

// --- poses ---------------------------------------------------------------------
// Whether the pet page draws this pose standing side-on (walking, on the
// taskbar or on a window top) rather than sitting toward the viewer.
const standsSideOn = (packet) =>
  packet.phase !== 'wash' &&
  packet.phase !== 'doze' &&
  (packet.phase === 'walk' || Boolean(packet.sideStand) || Boolean(packet.taskbar));

export function pose(p, phase, extra = {}) {
  const { s } = p;
  const packet = { phase, progress: s.walking ? s.walking.phase : 0, side: s.edgeSide, speed: 0, ...extra };
  if (s.continuous && s.queueToken) packet.queueToken = s.queueToken;
  s.sideOn = standsSideOn(packet);
  p.send(packet);
}

export const onTaskbar = (p) =>
  Boolean(p.s.target && typeof p.s.target.id === 'string' && p.s.target.id.startsWith('taskbar:'));

export const walks = (p) => {
  const { s } = p;
  return s.mode === 'taskbar' || (s.mode === 'jump' && s.rules.windowRun && s.target && !s.target.floor);
};

export function standPose(p, extra = {}) {
  const { s } = p;
  if (onTaskbar(p)) pose(p, s.walking ? 'walk' : 'sit', { taskbar: true, facing: s.standFacing, ...extra });
  else if (s.walking) pose(p, 'walk', { sideStand: true, facing: s.standFacing, ...extra });
  else pose(p, SETTLED_PHASE[s.mode] || 'sit', { sideStand: true, facing: s.standFacing, speed: 0, ...extra });
}
