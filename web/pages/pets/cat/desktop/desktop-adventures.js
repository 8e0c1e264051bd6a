// Desktop adventures: the whole pet window travels over the desktop:
// wandering, running (along its route, at random, or after the cursor),
// rolling, chasing a bird, approaching, pooping and burying, and the feeding
// walk. Runs in the main page on a 16 ms timer; moves the window through the
// `win` shim, reads displays and the cursor through `screen`, samples the
// route and pose from the adventure curves and sends every pose to the pet
// page. It also keeps the footprint trail.
//
// createDesktopAdventures({win, screen, send, publish, trail, feeding, now,
//   random, setInterval, clearInterval})
//   → {start, stop, setFootprints, stampFootprints, setFollowBody, finish,
//      feedPortions, feedBowlPortions, complete, feeding, pooping, active,
//      following, current}

import { clamp, smooth } from '../core/math.js';
import { desktopAdventure, supportsFootprints } from '../behavior/desktop-adventures.js';
import { sampleDesktopAdventure } from '../behavior/adventure-motion.js';
import { createRandomRun, desktopTravelYaw } from '../behavior/random-run.js';

export const ADVENTURE_TICK_MS = 16;
export const SETTLE_MS = 650;
export const RANDOM_LEAD_MS = 240;
export const FOLLOW_GAP_PX = 12;
export const FOLLOW_STILL_MS = 120;
export const FOLLOW_PACE = 240; // px/s at speed 1
export const MAX_MARKS = 4;
export const MAX_MARK_MATRIX = 20;
const STRIDE_PX = 104;

export const ADVENTURE_MESSAGES = Object.freeze({
  unknown: '未知桌面演示',
  random: '小猫正在当前屏幕内随机奔跑，拖动小猫或点击“恢复待机”可原地停止。',
  feed: '投喂模式已开启：按住 Ctrl + Alt 并点击鼠标左键投下猫粮。',
  follow: '已开启鼠标跟随，小猫正常追向光标，停下时会避开光标。',
  buried: '小猫埋好了，停在当前位置。',
  done: '桌面活动结束，小猫回到原位。',
});

const IN_PLACE = new Set(['desktopRoll', 'desktopApproach', 'desktopPoop']);
const ALONG_ROUTE = new Set(['desktopWander', 'desktopRun', 'desktopBird']);
const wrapAngle = (a) => Math.atan2(Math.sin(a), Math.cos(a));
const finite = (v) => typeof v === 'number' && Number.isFinite(v);

// The pointer's distance from a rectangle (0 inside).
function distanceToRect(point, r) {
  const dx = Math.max(r.left - point.x, 0, point.x - r.right);
  const dy = Math.max(r.top - point.y, 0, point.y - r.bottom);
  return Math.hypot(dx, dy);
}

export function createDesktopAdventures(options) {
  const { win, screen, send, publish = () => {}, feeding = null } = options;
  const trail = options.trail || { stamp: options.stamp || (() => {}), clear: options.clear || (() => {}) };
  const now = options.now || (() => Date.now());
  const random = options.random || Math.random;
  const setTicker = options.setInterval || ((fn, ms) => setInterval(fn, ms));
  const clearTicker = options.clearInterval || ((h) => clearInterval(h));

  const s = {
    action: null, home: null, area: null, started: 0, speed: 1, heading: 0, randomRun: null,
    viewerInteraction: true, followPosition: null, followProgress: 0, followSide: null, followBody: null,
    followCursor: null, cursorChangedAt: 0, followLast: 0, footprints: false, footprintToken: 0,
    resumeFeeding: false, poopHeading: null, poopOffset: null, poopRunId: 0, continuous: false,
    complete: false, settling: null, lastPose: null, queueToken: 0, durationMs: 0, cycle: 0, timer: null,
  };

  const workArea = (display) => (display && (display.workArea || display.bounds)) || null;
  const seconds = (id) => (desktopAdventure(id)?.seconds ?? 10) * 1000;

  function emit(pose) {
    const packet = { ...pose, viewerInteraction: s.viewerInteraction, playbackSpeed: s.speed,
      footprints: s.footprints, footprintToken: s.footprintToken };
    if (s.continuous) packet.queueToken = `desktop:${s.queueToken}`;
    s.lastPose = packet;
    send(packet);
  }

  function moveWindow(x, y) {
    const b = win.getBounds();
    const nx = Math.round(x);
    const ny = Math.round(y);
    if (b && b.x === nx && b.y === ny) return;
    win.setBounds({ x: nx, y: ny, width: s.home.width, height: s.home.height });
  }

  // --- route adventures ------------------------------------------------------
  function destination(id, elapsed, sample) {
    const home = s.home;
    if (IN_PLACE.has(id) || !s.area) return { x: home.x, y: home.y };
    const area = s.area;
    const spanX = Math.max(0, area.width - home.width);
    const spanY = Math.max(0, area.height - home.height);
    const envelope = Math.sin(Math.PI * Math.min(1, elapsed / seconds(id)));
    const centreX = area.x + spanX / 2;
    const centreY = area.y + spanY / 2;
    const x = home.x + (centreX - home.x + sample.travelX * Math.min(240, 0.28 * spanX)) * envelope;
    const y = home.y + (centreY - home.y + sample.travelY * Math.min(140, 0.28 * spanY)) * envelope;
    // A window that starts partly outside keeps its start as the bound on that side.
    const bound = (v, lo, hi, start) => clamp(v, Math.min(lo, start), Math.max(hi, start));
    return { x: bound(x, area.x, area.x + spanX, home.x), y: bound(y, area.y, area.y + spanY, home.y) };
  }

  function routeYaw(id, elapsed) {
    const before = sampleDesktopAdventure(id, Math.max(0, elapsed - 40));
    const after = sampleDesktopAdventure(id, elapsed + 40);
    const dx = after.travelX - before.travelX;
    const dy = after.travelY - before.travelY;
    return dx === 0 && dy === 0 ? s.heading : desktopTravelYaw(dx, dy);
  }

  function routeTick(t) {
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
        trail.clear();
        if (id === 'desktopPoop') s.poopRunId += 1;
      }
      local = elapsed - lap * length;
    }
    const sample = sampleDesktopAdventure(id, local);
    const done = s.durationMs > 0 ? age >= s.durationMs : sample.done;
    if (done) {
      if (s.continuous) {
        emit({ ...(s.lastPose || sample), yaw: s.heading, nativeTravel: true, speed: 0 });
        s.complete = true;
        return;
      }
      if (id === 'desktopPoop') { endPoop(); return; }
      stop({ restore: true });
      publish(ADVENTURE_MESSAGES.done);
      return;
    }
    if (ALONG_ROUTE.has(id)) s.heading = routeYaw(id, local);
    else if (id === 'desktopPoop' && s.poopHeading !== null) s.heading = s.poopHeading;
    else s.heading = sample.yaw;
    const to = destination(id, local, sample);
    moveWindow(to.x, to.y);
    emit({ ...sample, yaw: s.heading, nativeTravel: true });
  }

  function endPoop() {
    if (s.timer !== null) clearTicker(s.timer);
    s.timer = null;
    if (s.lastPose) send(s.lastPose);
    const heading = wrapAngle(s.heading + Math.PI);
    const offset = s.poopOffset || (feeding && feeding.poseOffset) || { x: 0, y: 0 };
    const resume = s.resumeFeeding && feeding && feeding.status().remaining > 0;
    if (feeding && feeding.setPose) {
      feeding.setPose(heading, { x: offset.x - 0.2 * Math.sin(heading), y: offset.y - 0.2 * Math.cos(heading) });
    }
    s.action = null;
    if (resume) {
      feeding.resume();
      start('desktopFeed', { preserveFood: true, speed: 1, footprints: false });
    }
    publish(ADVENTURE_MESSAGES.buried);
  }

  // --- random run ----------------------------------------------------------------
  function randomTick(t) {
    const age = t - s.started;
    const upTo = s.durationMs > 0 ? Math.min(age, s.durationMs) : age;
    const sample = s.randomRun(Math.max(0, (upTo - RANDOM_LEAD_MS) * s.speed));
    moveWindow(s.area.x + sample.travelX, s.area.y + sample.travelY);
    const complete = s.durationMs > 0 && age >= s.durationMs;
    if (complete) s.complete = true;
    s.heading = sample.yaw;
    emit({
      ...sample, nativeTravel: true, travelX: 0, travelY: 0,
      speed: complete ? 0 : sample.speed * s.speed, progressRate: complete ? 0 : (sample.progressRate || 0) * s.speed,
    });
  }

  // --- following the cursor -----------------------------------------------------
  function followStop(pos, cursor, work, w, h) {
    const body = s.followBody || { left: 0.2 * w, right: 0.8 * w, top: 0.15 * h, bottom: 0.85 * h };
    const clearance = (p) => distanceToRect(cursor, {
      left: p.x + body.left, right: p.x + body.right, top: p.y + body.top, bottom: p.y + body.bottom,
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

  function followTick(t) {
    const dt = Math.min(0.1, Math.max(0, (t - s.followLast) / 1000));
    s.followLast = t;
    const w = s.home.width;
    const h = s.home.height;
    const cursor = screen.getCursorScreenPoint() || { x: 0, y: 0 };
    const work = workArea(screen.getDisplayNearestPoint(cursor)) || s.area;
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
    const stopping = still && (Math.hypot(chase.x - pos.x, chase.y - pos.y) <= 0.55 * Math.max(w, h) || s.followSide !== null);
    const goal = stopping ? followStop(pos, cursor, work, w, h) : chase;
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
    moveWindow(pos.x, pos.y);
    emit({
      phase: 'walk', desktop: true, adventure: 'desktopFollow', nativeTravel: true,
      cursor: { x: (cursor.x - pos.x) / w, y: (cursor.y - pos.y) / h },
      elapsed: t - s.started, progress: s.followProgress, progressRate: velocity / STRIDE_PX,
      speed: velocity / FOLLOW_PACE, yaw: s.heading, size: 1, travelX: 0, travelY: 0, settle: 1,
    });
  }

  // --- the tick ------------------------------------------------------------------------
  function tick() {
    if (!s.action) return;
    if (win.isDestroyed()) { stop({ restore: false }); return; }
    if (s.complete) return;
    const t = now();
    if (s.settling) {
      const p = clamp((t - s.settling.at) / SETTLE_MS, 0, 1);
      const pose = s.settling.pose;
      if (pose) send({ ...pose, speed: (pose.speed || 0) * (1 - smooth(0, 1, p)), nativeTravel: false });
      if (p >= 1) s.complete = true;
      return;
    }
    if (s.action === 'desktopFollow') followTick(t);
    else if (s.action === 'desktopFeed') feeding.tick(t, s.speed, { footprints: s.footprints, footprintToken: s.footprintToken });
    else if (s.randomRun) randomTick(t);
    else routeTick(t);
  }

  // --- start and stop ------------------------------------------------------------------
  function start(id, opts = {}) {
    const known = desktopAdventure(id);
    if (!known && id !== 'desktopFollow' && id !== 'desktopFeed') throw new Error(ADVENTURE_MESSAGES.unknown);
    if (id === 'desktopFeed' && !feeding) throw new Error('桌面动作暂不可用');
    if (id === 'desktopPoop') {
      s.poopRunId += 1;
      if (s.action === 'desktopFeed' && feeding) {
        s.poopHeading = feeding.heading;
        s.poopOffset = feeding.poseOffset;
      } else {
        s.poopHeading = null;
        s.poopOffset = null;
      }
    }
    const continuous = Boolean(opts.continuous);
    if (s.timer !== null) {
      stop({ restore: !(continuous || opts.preserveFood), preserveFood: Boolean(opts.preserveFood), keepPose: continuous });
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
    const b = win.getBounds() || { x: 0, y: 0, width: 0, height: 0 };
    s.home = { x: b.x, y: b.y, width: b.width, height: b.height };
    s.area = workArea(screen.getDisplayMatching(s.home)) || { x: b.x, y: b.y, width: b.width, height: b.height };
    s.started = now();
    s.action = id;
    s.randomRun = null;

    let message = known ? `小猫正在${known.label}，拖动小猫可中断。` : '';
    if ((id === 'desktopRun' || id === 'desktopWander') && opts.runMode === 'random') {
      s.randomRun = createRandomRun(random(), {
        x: s.home.x - s.area.x, y: s.home.y - s.area.y,
        width: Math.max(0, s.area.width - s.home.width), height: Math.max(0, s.area.height - s.home.height),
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
      s.heading = routeYaw(id, 0);
    }
    s.timer = setTicker(tick, ADVENTURE_TICK_MS);
    tick();
    return { message };
  }

  function stop(opts = {}) {
    s.complete = false;
    s.settling = null;
    if (s.timer !== null) clearTicker(s.timer);
    s.timer = null;
    s.footprints = false;
    s.footprintToken += 1;
    trail.clear();
    if (!opts.preserveFood && feeding) feeding.clear(false);
    s.resumeFeeding = false;
    if (opts.restore && !s.randomRun && s.home) moveWindow(s.home.x, s.home.y);
    s.action = null;
    s.randomRun = null;
    if (!opts.preserveFood && !opts.keepPose) send({ phase: 'off' });
  }

  function finish() {
    if (!s.action) return;
    if (s.action === 'desktopFeed') {
      stop({ keepPose: true });
      s.complete = true;
      return;
    }
    s.settling = { at: now(), pose: s.lastPose };
    s.complete = false;
  }

  return {
    start,
    stop,
    finish,
    setFootprints(on) {
      const next = Boolean(on) && s.action !== null && supportsFootprints(s.action);
      if (next === s.footprints) return;
      s.footprints = next;
      s.footprintToken += 1;
      trail.clear();
    },
    stampFootprints(packet) {
      if (!s.footprints || !packet || packet.token !== s.footprintToken) return;
      if (!finite(packet.x) || !finite(packet.y) || !Array.isArray(packet.marks) || packet.marks.length > MAX_MARKS) return;
      const w = s.home ? s.home.width : 0;
      const h = s.home ? s.home.height : 0;
      const marks = packet.marks.filter((m) => m && finite(m.x) && finite(m.y) && m.x >= 0 && m.x <= w && m.y >= 0 && m.y <= h
        && ['xx', 'xy', 'yx', 'yy'].every((k) => finite(m[k]) && Math.abs(m[k]) <= MAX_MARK_MATRIX))
        .map((m) => ({ ...m, x: m.x + packet.x, y: m.y + packet.y }));
      if (marks.length) trail.stamp(marks);
    },
    setFollowBody(outline) {
      if (s.action !== 'desktopFollow' || !outline) return;
      const { left, right, top, bottom } = outline;
      if (![left, right, top, bottom].every(finite) || !(left < right) || !(top < bottom)) return;
      s.followBody = { left, right, top, bottom };
    },
    feedPortions(point, count) {
      return s.action === 'desktopFeed' ? feeding.enqueue(point, count) : false;
    },
    feedBowlPortions(kind, count) {
      return s.action === 'desktopFeed' ? feeding.enqueueBowl(kind, count) : false;
    },
    get complete() { return s.complete; },
    get feeding() { return s.action === 'desktopFeed'; },
    get pooping() { return s.action === 'desktopPoop'; },
    get active() { return s.timer !== null; },
    get following() { return s.action === 'desktopFollow'; },
    get current() { return s.action; },
    get poopRunId() { return s.poopRunId; },
  };
}
