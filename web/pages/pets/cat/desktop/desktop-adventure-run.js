// Starting, ticking, stopping and finishing a desktop adventure: functions
// of the adventure context `a` (see desktop-adventures.js).

import { clamp, smooth } from '../core/math.js';
import { desktopAdventure, supportsFootprints } from '../behavior/desktop-adventures.js';
import { sampleDesktopAdventure } from '../behavior/adventure-motion.js';
import { createRandomRun } from '../behavior/random-run.js';
import { ADVENTURE_TICK_MS, SETTLE_MS, ADVENTURE_MESSAGES, IN_PLACE, finite } from './desktop-adventure-rules.js';
import { workArea, moveWindow, routeYaw, routeTick, randomTick, followTick } from './desktop-adventure-moves.js';

export function tick(a) {
  const { s } = a;
  if (!s.action) return;
  if (a.win.isDestroyed()) {
    stop(a, { restore: false });
    return;
  }
  if (s.complete) return;
  const t = a.now();
  if (s.settling) {
    const p = clamp((t - s.settling.at) / SETTLE_MS, 0, 1);
    const pose = s.settling.pose;
    if (pose) a.send({ ...pose, speed: (pose.speed || 0) * (1 - smooth(0, 1, p)), nativeTravel: false });
    if (p >= 1) s.complete = true;
    return;
  }
  if (s.action === 'desktopFollow') followTick(a, t);
  else if (s.action === 'desktopFeed')
    a.feeding.tick(t, s.speed, { footprints: s.footprints, footprintToken: s.footprintToken });
  else if (s.randomRun) randomTick(a, t);
  else routeTick(a, t);
}

// --- start and stop ------------------------------------------------------------------
export function start(a, id, opts = {}) {
  const { s } = a;
  const known = desktopAdventure(id);
  if (!known && id !== 'desktopFollow' && id !== 'desktopFeed') throw new Error(ADVENTURE_MESSAGES.unknown);
  if (id === 'desktopFeed' && !a.feeding) throw new Error('桌面动作暂不可用');
  if (id === 'desktopPoop') {
    s.poopRunId += 1;
    if (s.action === 'desktopFeed' && a.feeding) {
      s.poopHeading = a.feeding.heading;
      s.poopOffset = a.feeding.poseOffset;
    } else {
      s.poopHeading = null;
      s.poopOffset = null;
    }
  }
  const continuous = Boolean(opts.continuous);
  if (s.timer !== null) {
    stop(a, {
      restore: !(continuous || opts.preserveFood),
      preserveFood: Boolean(opts.preserveFood),
      keepPose: continuous,
    });
  }
  s.continuous = continuous;
  s.durationMs = continuous && finite(opts.durationMs) && opts.durationMs > 0 ? opts.durationMs : 0;
  s.cycle = 0;
  s.queueToken += 1;
  s.viewerInteraction = opts.viewerInteraction !== false;
  s.resumeFeeding = Boolean(opts.resumeFeeding);
  s.speed = finite(opts.speed) ? clamp(opts.speed, 0.5, 2) : 1;
  s.footprints = Boolean(opts.footprints) && supportsFootprints(id);
  s.footprintToken += 1;
  s.complete = false;
  s.settling = null;
  s.lastPose = null;
  const b = a.win.getBounds() || { x: 0, y: 0, width: 0, height: 0 };
  s.home = { x: b.x, y: b.y, width: b.width, height: b.height };
  s.area = workArea(a.screen.getDisplayMatching(s.home)) || { x: b.x, y: b.y, width: b.width, height: b.height };
  s.started = a.now();
  s.action = id;
  s.randomRun = null;

  let message = known ? `小猫正在${known.label}，拖动小猫可中断。` : '';
  if ((id === 'desktopRun' || id === 'desktopWander') && opts.runMode === 'random') {
    s.randomRun = createRandomRun(a.random(), {
      x: s.home.x - s.area.x,
      y: s.home.y - s.area.y,
      width: Math.max(0, s.area.width - s.home.width),
      height: Math.max(0, s.area.height - s.home.height),
    });
    message = ADVENTURE_MESSAGES.random;
  } else if (id === 'desktopFeed') {
    message = ADVENTURE_MESSAGES.feed;
  } else if (id === 'desktopFollow') {
    s.followPosition = { x: s.home.x, y: s.home.y };
    s.followProgress = 0;
    s.followSide = null;
    s.followCursor = null;
    s.followLast = s.started;
    s.heading = 0;
    message = ADVENTURE_MESSAGES.follow;
  } else if (id === 'desktopPoop' && s.poopHeading !== null) {
    s.heading = s.poopHeading;
  } else if (IN_PLACE.has(id)) {
    s.heading = sampleDesktopAdventure(id, 0).yaw;
  } else {
    s.heading = routeYaw(a, id, 0);
  }
  s.timer = a.setTicker(() => tick(a), ADVENTURE_TICK_MS);
  tick(a);
  return { message };
}

// A meal can leave the window partly below or beside its display's work area
// (the bowls stand near its bottom edge): once it is over, the window comes
// back inside.
function bringInside(a) {
  const b = a.win.getBounds();
  if (!b || !a.screen || typeof a.screen.getDisplayMatching !== 'function') return;
  const area = workArea(a.screen.getDisplayMatching(b));
  if (!area) return;
  const x = clamp(b.x, area.x, area.x + Math.max(0, area.width - b.width));
  const y = clamp(b.y, area.y, area.y + Math.max(0, area.height - b.height));
  if (x !== b.x || y !== b.y) a.win.setBounds({ x, y, width: b.width, height: b.height });
}

export function stop(a, opts = {}) {
  const { s } = a;
  const meal = s.action === 'desktopFeed' || s.action === 'desktopPoop';
  s.complete = false;
  s.settling = null;
  if (s.timer !== null) a.clearTicker(s.timer);
  s.timer = null;
  s.footprints = false;
  s.footprintToken += 1;
  a.trail.clear();
  if (!opts.preserveFood && a.feeding) a.feeding.clear(false);
  s.resumeFeeding = false;
  if (opts.restore && !s.randomRun && s.home) moveWindow(a, s.home.x, s.home.y);
  else if (meal && !opts.preserveFood) bringInside(a);
  s.action = null;
  s.randomRun = null;
  if (!opts.preserveFood && !opts.keepPose) a.send({ phase: 'off' });
}

export function finish(a) {
  const { s } = a;
  if (!s.action) return;
  if (s.action === 'desktopFeed') {
    stop(a, { keepPose: true });
    s.complete = true;
    return;
  }
  s.settling = { at: a.now(), pose: s.lastPose };
  s.complete = false;
}
