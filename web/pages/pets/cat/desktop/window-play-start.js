// Window play's start of an action and its step on each tick: functions of
// the play context `p` (see window-play.js); the shell's own steps
// (p.goBack, p.ensureTimer, p.stopWatching, p.startWatching, p.startSearch)
// are called back.

import { clamp } from '../core/math.js';
import { normalizeStateControls } from '../behavior/state-controls.js';
import { windowAction } from '../behavior/window-actions.js';
import { taskbarSurface } from './window-geometry.js';
import { FLOOR_REST_MS, WINDOW_MESSAGES } from './window-play-rules.js';
import { bounds, destination, dims, displays, onTaskbar, paw, pose, standPose, walks } from './window-play-body.js';
import { plainJump, stepFlight, stepWalk } from './window-play-flight.js';

// One tick of a running play at time t.
export function step(p, t) {
  const { s, publish } = p;
  if (s.flight) {
    stepFlight(p, t);
    return;
  }
  if (!s.target) return;
  if (onTaskbar(p)) {
    const display = displays(p).find((item) => item.id === s.target.displayId);
    const bar = taskbarSurface(display);
    if (!bar || bar.x !== s.target.x || bar.y !== s.target.y || bar.width !== s.target.width) {
      publish(WINDOW_MESSAGES.taskbarChanged);
      p.goBack();
      return;
    }
  }
  const stay = s.rules.windowStay;
  const fallen = s.target.floor && s.target.dropped && s.mode !== 'taskbar';
  if (fallen && !s.continuous && !(stay > 0) && t - s.stoodAt >= FLOOR_REST_MS) {
    publish(WINDOW_MESSAGES.targetLost);
    p.goBack();
    return;
  }
  if (!s.complete && stay > 0 && t - s.stoodAt >= stay * 1000) {
    if (s.continuous) {
      s.complete = true;
      if (s.walking) {
        pose(p, 'walk', {
          taskbar: onTaskbar(p) || undefined,
          sideStand: onTaskbar(p) ? undefined : true,
          facing: s.standFacing,
        });
        s.walking = null;
      } else {
        standPose(p);
      }
      return;
    }
    publish(s.mode === 'taskbar' ? WINDOW_MESSAGES.taskbarDone : WINDOW_MESSAGES.stayDone);
    p.goBack();
    return;
  }
  if (s.walking) stepWalk(p, t);
}

// Starts `action` ("jump", "taskbar", "return", ...) with the state
// controls in `opts`. → { message }; throws when the action cannot start.
export function start(p, action, opts = {}) {
  const { s, screen } = p;
  if (!windowAction(action)) throw new Error(WINDOW_MESSAGES.unknown);
  if (action === 'return') {
    if (!s.home) return { message: WINDOW_MESSAGES.home };
    s.lastError = null;
    p.goBack();
    return { message: WINDOW_MESSAGES.returning };
  }
  if (!p.supported) throw new Error(WINDOW_MESSAGES.unsupported);
  let bar = null;
  if (action === 'taskbar') {
    bar = taskbarSurface(screen.getDisplayMatching(bounds(p)));
    if (!bar) throw new Error(WINDOW_MESSAGES.noTaskbar);
  }
  const fell = s.flight && s.flight.falling;
  if (
    s.mode === 'taskbar' ||
    fell ||
    (s.target && s.target.floor) ||
    (action === 'jump' && s.target && s.target.dropped) ||
    s.mode === 'return'
  ) {
    s.target = null;
    s.flight = null;
    s.walking = null;
  }
  s.rules = normalizeStateControls(opts);
  s.idle = Boolean(opts.idle);
  s.continuous = Boolean(opts.continuous);
  s.complete = false;
  s.lastError = null;
  s.counter += 1;
  s.queueToken = `window:${s.counter}`;
  s.mode = action;
  if (action === 'jump') s.jumpDisplay = screen.getDisplayMatching(bounds(p));
  p.ensureTimer();

  if (action === 'taskbar') {
    p.stopWatching();
    const d = dims(p);
    if (!s.home) s.home = { ...bounds(p), width: d.width, height: d.height };
    s.edgeSide = 1;
    s.anchor = clamp((paw(p).x - bar.x) / bar.width, 0.15, 0.85);
    plainJump(p, bar, destination(p, bar, s.anchor), false, p.now());
    return { message: WINDOW_MESSAGES.taskbar };
  }
  if (s.target && !s.flight) {
    s.stoodAt = p.now();
    s.walking = walks(p) ? { last: p.now(), start: p.now(), direction: s.standFacing, phase: 0, turnAt: null } : null;
    standPose(p, { restart: true });
    return { message: WINDOW_MESSAGES.switched };
  }
  if (!s.home) s.home = { ...bounds(p) };
  if (!s.searching && !s.target) p.startSearch();
  p.startWatching();
  return { message: WINDOW_MESSAGES.searching };
}
