// What window play's shell owns, as functions of the play context `p` (see
// window-play.js): the tick timer, the search timeout and the surface
// watcher, going back home, and stopping. The steps in window-play-*.js reach
// these through the context's methods.

import { clamp } from '../core/math.js';
import { errorText } from '../../../../utils/values.js';
import { workAreaOf } from './window-geometry.js';
import { SEARCH_TIMEOUT_MS, WINDOW_TICK_MS } from './window-play-rules.js';
import { bounds, dims, moveTo } from './window-play-body.js';
import { plainJump } from './window-play-flight.js';
import { step } from './window-play-start.js';
import { onList, onWatchError, searchFailure } from './window-play-surfaces.js';

function tick(p) {
  if (!p.s.mode) return;
  if (p.win.isDestroyed()) {
    p.stopPlay();
    return;
  }
  step(p, p.now());
}

export function ensureTimer(p) {
  if (p.s.timer === null) p.s.timer = p.timers.setTicker(() => tick(p), WINDOW_TICK_MS);
}

export function clearSearch(p) {
  const { s } = p;
  if (s.timeout !== null) p.timers.clearTimer(s.timeout);
  s.timeout = null;
  s.searching = false;
}

function onSearchTimeout(p) {
  const { s } = p;
  s.timeout = null;
  if (s.target || !s.mode) return;
  const message = searchFailure(p);
  stop(p, { restore: false, error: message });
  p.publish(message);
}

export function startSearch(p) {
  p.s.searching = true;
  p.s.timeout = p.timers.setTimer(() => onSearchTimeout(p), SEARCH_TIMEOUT_MS);
}

export function stopWatching(p) {
  const { s } = p;
  s.searching = false;
  if (s.timeout !== null) p.timers.clearTimer(s.timeout);
  s.timeout = null;
  if (s.unwatch) {
    const off = s.unwatch;
    s.unwatch = null;
    off();
  }
}

// The surface watcher's lists and errors reach the steps only while this
// watch is the current one.
export function startWatching(p) {
  const { s, watch } = p;
  if (s.unwatch || typeof watch !== 'function') return;
  const token = {};
  s.watchToken = token;
  const stopList = watch(
    (list) => {
      if (s.watchToken === token) onList(p, list, p.now());
    },
    (error) => {
      if (s.watchToken === token) onWatchError(p, error);
    },
  );
  s.unwatch = () => {
    s.watchToken = null;
    if (typeof stopList === 'function') stopList();
  };
}

// A window origin moved into the work area of the display that `rect` lies on.
function inside(p, rect) {
  const d = dims(p);
  const area = workAreaOf(p.screen.getDisplayMatching({ ...rect, width: d.width, height: d.height }));
  if (!area) return { x: rect.x, y: rect.y };
  return {
    x: clamp(rect.x, area.x, Math.max(area.x, area.x + area.width - d.width)),
    y: clamp(rect.y, area.y, Math.max(area.y, area.y + area.height - d.height)),
  };
}

// Jumps back home, kept inside the home display's work area.
export function goBack(p) {
  const { s } = p;
  stopWatching(p);
  s.mode = 'return';
  s.complete = false;
  if (!s.home) {
    p.stopPlay();
    return;
  }
  const to = inside(p, s.home);
  s.target = null;
  plainJump(p, null, to, true, p.now());
  ensureTimer(p);
}

export function stop(p, opts = {}) {
  const { s } = p;
  const error = opts.error !== undefined && opts.error !== null ? errorText(opts.error) : null;
  s.lastError = error;
  stopWatching(p);
  if (s.timer !== null) p.timers.clearTicker(s.timer);
  s.timer = null;
  // A play ended where it stands (the user came back, or a step ran out of
  // time) leaves the whole pet window on its display: a walk along the
  // screen's bottom edge has the window's lower part below the screen.
  if (opts.restore && s.home) moveTo(p, s.home);
  else if (s.mode && !p.win.isDestroyed()) moveTo(p, inside(p, bounds(p)));
  s.mode = null;
  s.target = null;
  s.home = null;
  s.flight = null;
  s.walking = null;
  s.complete = false;
  s.jumpDisplay = null;
  s.sideOn = false;
  if (!opts.keepPose) p.send({ phase: 'off' });
  p.onStop(error);
}

// Home again: a continuous play keeps the pose and reports itself complete.
export function endReturn(p) {
  const continuous = p.s.continuous;
  stop(p, { restore: false, keepPose: continuous });
  if (continuous) p.s.complete = true;
}
