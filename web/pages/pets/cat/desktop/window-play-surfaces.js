// Window play's answers to the surface watcher: which window to jump onto,
// when the window under the cat moved or went away, and what a failed or
// fruitless search tells the user. Functions of the play context `p` (see
// window-play.js); the shell's own steps (p.goBack, p.stop, p.fail,
// p.ensureTimer) are called back.

import { clamp } from '../core/math.js';
import { chooseLedge, frontLedgeOn, frontRowOn, isFullScreen, isUsable } from './window-geometry.js';
import { MOVED_PX, WINDOW_MESSAGES } from './window-play-rules.js';
import { bounds, catHeight, destination, dims, displays, onTaskbar, paw } from './window-play-body.js';
import { directJump, fall, plainJump } from './window-play-flight.js';
import { errorText } from '../../../../utils/values.js';

function frontCandidate(p, rows) {
  const { s } = p;
  const list = displays(p);
  const d = dims(p);
  if (s.mode === 'jump') {
    const display = s.jumpDisplay || p.screen.getDisplayMatching(bounds(p));
    const front = frontRowOn(rows, display);
    if (front && isFullScreen(front, list)) return { ...front, partial: false, row: front, fullScreen: true };
    const ledge = frontLedgeOn(rows, display, list, { width: d.width, catHeight: catHeight(p) }, paw(p).x);
    return ledge ? { ...ledge, fullScreen: false } : null;
  }
  const only = s.rules.windowTarget === 'fixed' && s.target && !s.target.dropped ? s.target.id : null;
  return chooseLedge(rows, list, { width: d.width, catHeight: catHeight(p) }, paw(p).x, only);
}

// Takes the updated rectangle of the window under the cat, keeping the paws where they are.
function keepPaw(p, next) {
  const { s } = p;
  const pawX = s.target.x + s.target.width * s.anchor;
  const target = { ...s.target, ...next, dropped: s.target.dropped, floor: s.target.floor };
  s.target = target;
  s.anchor = clamp((pawX - target.x) / target.width, 0, 1);
}

// A new list of application windows, frontmost first.
export function onList(p, list, t) {
  const { s } = p;
  if (!s.mode || s.mode === 'return' || !Array.isArray(list)) return;
  if (s.target && s.target.floor && !s.flight) return;
  s.rows = list.filter(
    (row) =>
      row &&
      typeof row === 'object' &&
      Number.isFinite(row.x) &&
      Number.isFinite(row.y) &&
      row.width > 0 &&
      row.height > 0,
  );
  const rows = s.rows;
  if (s.flight && s.flight.falling) return;
  const standing = s.target && (!s.flight || s.flight.landing) && !onTaskbar(p) && !s.target.floor;
  if (standing) {
    const row = rows.find((r) => r.id === s.target.id);
    const seen = s.target.row;
    const pawX = paw(p).x;
    if (
      row &&
      seen &&
      (Math.abs(row.x - seen.x) >= MOVED_PX ||
        Math.abs(row.y - seen.y) >= MOVED_PX ||
        pawX < row.x ||
        pawX > row.x + row.width)
    ) {
      fall(p, row.id, t);
      return;
    }
    if (!row && s.target.dropped) {
      fall(p, s.target.id, t);
      return;
    }
    if (row && s.target.dropped) {
      keepPaw(p, { ...s.target, x: row.x, y: row.y, width: row.width, row });
      return;
    }
  }
  const wasOn = Boolean(s.target);
  const candidate = frontCandidate(p, rows);
  const unusable =
    !candidate || (s.mode === 'jump' ? candidate.fullScreen : !isUsable(candidate.row, displays(p), dims(p).width));
  if (unusable) {
    if (wasOn) {
      p.publish(s.mode === 'jump' && candidate ? WINDOW_MESSAGES.fullScreenBack : WINDOW_MESSAGES.targetLost);
      p.goBack();
    }
    return;
  }
  if (wasOn && candidate.id === s.target.id) {
    if (standing) keepPaw(p, candidate);
    return;
  }
  if (s.flight && !s.flight.landing) return; // lands first, then looks again
  p.clearSearch();
  if (candidate.partial && s.mode !== 'jump') {
    s.anchor = 0.5;
    s.edgeSide = 1;
    plainJump(p, candidate, destination(p, candidate, 0.5), false, t);
  } else {
    directJump(p, candidate, t);
  }
  p.publish(wasOn ? WINDOW_MESSAGES.newTarget : s.idle ? WINDOW_MESSAGES.idleJump : WINDOW_MESSAGES.frontJump);
  p.ensureTimer();
}

export function onWatchError(p, error) {
  const message = errorText(error);
  if (p.s.target || p.s.flight) {
    p.publish(message);
    p.goBack();
  } else {
    p.stop({ restore: false, error: message });
    p.publish(message);
  }
}

// No surface was found in time: the message says why.
export function searchFailure(p) {
  const { s } = p;
  if (s.mode === 'jump') {
    const row = frontRowOn(s.rows, s.jumpDisplay || p.screen.getDisplayMatching(bounds(p)));
    return row && isFullScreen(row, displays(p)) ? WINDOW_MESSAGES.fullScreenTimeout : WINDOW_MESSAGES.noWindow;
  }
  return s.idle ? WINDOW_MESSAGES.idleTimeout : WINDOW_MESSAGES.timeout;
}
