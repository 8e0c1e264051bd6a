// The desktop adventures' motion at a given time: along a route, at random,
// after the cursor, and the end of a poop. Functions of the adventure
// context `a` (see desktop-adventures.js); the shell's start and stop are
// called back as a.start and a.stop.

import { clamp } from '../core/math.js';
import { desktopAdventure } from '../behavior/desktop-adventures.js';
import { sampleDesktopAdventure } from '../behavior/adventure-motion.js';
import { desktopTravelYaw } from '../behavior/random-run.js';
import {
  RANDOM_LEAD_MS,
  FOLLOW_GAP_PX,
  FOLLOW_STILL_MS,
  FOLLOW_PACE,
  STRIDE_PX,
  ADVENTURE_MESSAGES,
  IN_PLACE,
  ALONG_ROUTE,
  wrapAngle,
  distanceToRect,
} from './desktop-adventure-rules.js';

export const workArea = (display) => (display && (display.workArea || display.bounds)) || null;
export const seconds = (id) => (desktopAdventure(id)?.seconds ?? 10) * 1000;

export function emit(a, pose) {
  const { s } = a;
  const packet = {
    ...pose,
    viewerInteraction: s.viewerInteraction,
    playbackSpeed: s.speed,
    footprints: s.footprints,
    footprintToken: s.footprintToken,
  };
  if (s.continuous) packet.queueToken = `desktop:${s.queueToken}`;
  s.lastPose = packet;
  a.send(packet);
}

export function moveWindow(a, x, y) {
  const { s } = a;
  const b = a.win.getBounds();
  const nx = Math.round(x);
  const ny = Math.round(y);
  if (b && b.x === nx && b.y === ny) return;
  a.win.setBounds({ x: nx, y: ny, width: s.home.width, height: s.home.height });
}

// --- route adventures ------------------------------------------------------
// A trip with a duration (a long-idle step) repeats its route, but goes out
// and comes back once over the whole duration: it ends where it began, so a
// plan of several steps never walks the pet away from its place.
export function destination(a, id, elapsed, sample, age = 0) {
  const { s } = a;
  const home = s.home;
  if (IN_PLACE.has(id) || !s.area) return { x: home.x, y: home.y };
  const area = s.area;
  const spanX = Math.max(0, area.width - home.width);
  const spanY = Math.max(0, area.height - home.height);
  const out = s.durationMs > 0 ? age / s.durationMs : elapsed / seconds(id);
  const envelope = Math.sin(Math.PI * Math.min(1, out));
  const centreX = area.x + spanX / 2;
  const centreY = area.y + spanY / 2;
  const x = home.x + (centreX - home.x + sample.travelX * Math.min(240, 0.28 * spanX)) * envelope;
  const y = home.y + (centreY - home.y + sample.travelY * Math.min(140, 0.28 * spanY)) * envelope;
  // A window that starts partly outside keeps its start as the bound on that side.
  const bound = (v, lo, hi, start) => clamp(v, Math.min(lo, start), Math.max(hi, start));
  return { x: bound(x, area.x, area.x + spanX, home.x), y: bound(y, area.y, area.y + spanY, home.y) };
}

export function routeYaw(a, id, elapsed) {
  const { s } = a;
  const before = sampleDesktopAdventure(id, Math.max(0, elapsed - 40));
  const after = sampleDesktopAdventure(id, elapsed + 40);
  const dx = after.travelX - before.travelX;
  const dy = after.travelY - before.travelY;
  return dx === 0 && dy === 0 ? s.heading : desktopTravelYaw(dx, dy);
}

export function routeTick(a, t) {
  const { s } = a;
  const id = s.action;
  const age = t - s.started;
  const elapsed = age * s.speed;
  const length = seconds(id);
  let local = elapsed;
  if (s.durationMs > 0) {
    const lap = Math.floor(elapsed / length);
    if (lap > s.cycle) {
      s.cycle = lap;
      s.queueToken += 1;
      s.footprintToken += 1;
      a.trail.clear();
      if (id === 'desktopPoop') s.poopRunId += 1;
    }
    local = elapsed - lap * length;
  }
  const sample = sampleDesktopAdventure(id, local);
  const done = s.durationMs > 0 ? age >= s.durationMs : sample.done;
  if (done) {
    if (s.continuous) {
      if (s.durationMs > 0) moveWindow(a, s.home.x, s.home.y);
      emit(a, { ...(s.lastPose || sample), yaw: s.heading, nativeTravel: true, speed: 0 });
      s.complete = true;
      return;
    }
    if (id === 'desktopPoop') {
      endPoop(a);
      return;
    }
    a.stop({ restore: true });
    a.publish(ADVENTURE_MESSAGES.done);
    return;
  }
  if (ALONG_ROUTE.has(id)) s.heading = routeYaw(a, id, local);
  else if (id === 'desktopPoop' && s.poopHeading !== null) s.heading = s.poopHeading;
  else s.heading = sample.yaw;
  const to = destination(a, id, local, sample, age);
  moveWindow(a, to.x, to.y);
  emit(a, { ...sample, yaw: s.heading, nativeTravel: true });
}

export function endPoop(a) {
  const { s } = a;
  if (s.timer !== null) a.clearTicker(s.timer);
  s.timer = null;
  if (s.lastPose) a.send(s.lastPose);
  const heading = wrapAngle(s.heading + Math.PI);
  const offset = s.poopOffset || (a.feeding && a.feeding.poseOffset) || { x: 0, y: 0 };
  const resume = s.resumeFeeding && a.feeding && a.feeding.status().remaining > 0;
  if (a.feeding && a.feeding.setPose) {
    a.feeding.setPose(heading, { x: offset.x - 0.2 * Math.sin(heading), y: offset.y - 0.2 * Math.cos(heading) });
  }
  s.action = null;
  if (resume) {
    a.feeding.resume();
    a.start('desktopFeed', { preserveFood: true, speed: 1, footprints: false });
  }
  a.publish(ADVENTURE_MESSAGES.buried);
}

// --- a.random run ----------------------------------------------------------------
export function randomTick(a, t) {
  const { s } = a;
  const age = t - s.started;
  const upTo = s.durationMs > 0 ? Math.min(age, s.durationMs) : age;
  const sample = s.randomRun(Math.max(0, (upTo - RANDOM_LEAD_MS) * s.speed));
  moveWindow(a, s.area.x + sample.travelX, s.area.y + sample.travelY);
  const complete = s.durationMs > 0 && age >= s.durationMs;
  if (complete) s.complete = true;
  s.heading = sample.yaw;
  emit(a, {
    ...sample,
    nativeTravel: true,
    travelX: 0,
    travelY: 0,
    speed: complete ? 0 : sample.speed * s.speed,
    progressRate: complete ? 0 : (sample.progressRate || 0) * s.speed,
  });
}

// --- following the cursor -----------------------------------------------------
export function followStop(a, pos, cursor, work, w, h) {
  const { s } = a;
  const body = s.followBody || { left: 0.2 * w, right: 0.8 * w, top: 0.15 * h, bottom: 0.85 * h };
  const clearance = (p) =>
    distanceToRect(cursor, {
      left: p.x + body.left,
      right: p.x + body.right,
      top: p.y + body.top,
      bottom: p.y + body.bottom,
    });
  if (s.followSide && clearance(pos) >= FOLLOW_GAP_PX - 2) return { x: pos.x, y: pos.y };
  const fit = (p) => {
    const x = clamp(p.x, work.x, Math.max(work.x, work.x + work.width - w));
    const y = clamp(p.y, work.y, Math.max(work.y, work.y + work.height - h));
    return { x, y, overflow: Math.abs(x - p.x) + Math.abs(y - p.y) };
  };
  const all = [
    ['left', { x: cursor.x - body.right - FOLLOW_GAP_PX, y: pos.y }],
    ['right', { x: cursor.x - body.left + FOLLOW_GAP_PX, y: pos.y }],
    ['above', { x: pos.x, y: cursor.y - body.bottom - FOLLOW_GAP_PX }],
    ['below', { x: pos.x, y: cursor.y - body.top + FOLLOW_GAP_PX }],
  ].map(([side, p]) => ({ side, ...fit(p) }));
  let list = all.filter((c) => clearance(c) >= FOLLOW_GAP_PX);
  if (!list.length) list = all;
  let chosen = list.find((c) => c.side === s.followSide);
  if (!chosen) {
    const score = (c) => Math.hypot(c.x - pos.x, c.y - pos.y) + 4 * c.overflow - (c.side === s.followSide ? 64 : 0);
    chosen = list.reduce((best, c) => (score(c) < score(best) ? c : best));
  }
  s.followSide = chosen.side;
  return { x: chosen.x, y: chosen.y };
}

export function followTick(a, t) {
  const { s } = a;
  const dt = Math.min(0.1, Math.max(0, (t - s.followLast) / 1000));
  s.followLast = t;
  const w = s.home.width;
  const h = s.home.height;
  const cursor = a.screen.getCursorScreenPoint() || { x: 0, y: 0 };
  const work = workArea(a.screen.getDisplayNearestPoint(cursor)) || s.area;
  if (!s.followCursor || s.followCursor.x !== cursor.x || s.followCursor.y !== cursor.y) {
    s.followSide = null;
    s.cursorChangedAt = t;
    s.followCursor = { x: cursor.x, y: cursor.y };
  }
  const pos = s.followPosition;
  const chase = {
    x: clamp(cursor.x - 0.5 * w, work.x, Math.max(work.x, work.x + work.width - w)),
    y: clamp(cursor.y - 0.6 * h, work.y, Math.max(work.y, work.y + work.height - h)),
  };
  const still = t - s.cursorChangedAt >= FOLLOW_STILL_MS;
  const stopping =
    still && (Math.hypot(chase.x - pos.x, chase.y - pos.y) <= 0.55 * Math.max(w, h) || s.followSide !== null);
  const goal = stopping ? followStop(a, pos, cursor, work, w, h) : chase;
  const tolerance = stopping ? 1 : 8;
  const distance = Math.hypot(goal.x - pos.x, goal.y - pos.y);
  let velocity = 0;
  if (distance > tolerance) {
    const dx = goal.x - pos.x;
    const dy = goal.y - pos.y;
    const turn = wrapAngle(desktopTravelYaw(dx, dy) - s.heading);
    s.heading = wrapAngle(s.heading + turn * (1 - Math.exp(-10 * dt)));
    if (Math.abs(turn) < Math.PI / 6) {
      velocity = Math.min(FOLLOW_PACE * s.speed, 4 * (distance - tolerance)) * Math.cos(turn);
      const step = Math.min(velocity * dt, distance);
      pos.x += (dx / distance) * step;
      pos.y += (dy / distance) * step;
      s.followProgress += step / STRIDE_PX;
    }
  }
  moveWindow(a, pos.x, pos.y);
  emit(a, {
    phase: 'walk',
    desktop: true,
    adventure: 'desktopFollow',
    nativeTravel: true,
    cursor: { x: (cursor.x - pos.x) / w, y: (cursor.y - pos.y) / h },
    elapsed: t - s.started,
    progress: s.followProgress,
    progressRate: velocity / STRIDE_PX,
    speed: velocity / FOLLOW_PACE,
    yaw: s.heading,
    size: 1,
    travelX: 0,
    travelY: 0,
    settle: 1,
  });
}
