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

import { supportsFootprints } from '../behavior/desktop-adventures.js';
import { MAX_MARKS, MAX_MARK_MATRIX, finite } from './desktop-adventure-rules.js';
import { finish, start, stop } from './desktop-adventure-run.js';

export {
  ADVENTURE_TICK_MS,
  SETTLE_MS,
  RANDOM_LEAD_MS,
  FOLLOW_GAP_PX,
  FOLLOW_STILL_MS,
  FOLLOW_PACE,
  MAX_MARKS,
  MAX_MARK_MATRIX,
  ADVENTURE_MESSAGES,
} from './desktop-adventure-rules.js';

// The shell of the adventures: the adventure context `a` holds the plain
// state and the caller's parts; the steps are in desktop-adventure-*.js.
export function createDesktopAdventures(options) {
  const { win, screen, send, publish = () => {}, feeding = null } = options;
  const trail = options.trail || { stamp: options.stamp || (() => {}), clear: options.clear || (() => {}) };
  const now = options.now || (() => Date.now());
  const random = options.random || Math.random;
  const setTicker = options.setInterval || ((fn, ms) => setInterval(fn, ms));
  const clearTicker = options.clearInterval || ((h) => clearInterval(h));

  const s = {
    action: null,
    home: null,
    area: null,
    started: 0,
    speed: 1,
    heading: 0,
    randomRun: null,
    viewerInteraction: true,
    followPosition: null,
    followProgress: 0,
    followSide: null,
    followBody: null,
    followCursor: null,
    cursorChangedAt: 0,
    followLast: 0,
    footprints: false,
    footprintToken: 0,
    resumeFeeding: false,
    poopHeading: null,
    poopOffset: null,
    poopRunId: 0,
    continuous: false,
    complete: false,
    settling: null,
    lastPose: null,
    queueToken: 0,
    durationMs: 0,
    cycle: 0,
    timer: null,
  };

  const a = { s, win, screen, send, publish, feeding, trail, now, random, setTicker, clearTicker };
  a.start = (id, opts) => start(a, id, opts);
  a.stop = (opts) => stop(a, opts);

  return {
    start: a.start,
    stop: a.stop,
    finish: () => finish(a),
    setFootprints(on) {
      const next = Boolean(on) && s.action !== null && supportsFootprints(s.action);
      if (next === s.footprints) return;
      s.footprints = next;
      s.footprintToken += 1;
      trail.clear();
    },
    stampFootprints(packet) {
      if (!s.footprints || !packet || packet.token !== s.footprintToken) return;
      if (!finite(packet.x) || !finite(packet.y) || !Array.isArray(packet.marks) || packet.marks.length > MAX_MARKS)
        return;
      const w = s.home ? s.home.width : 0;
      const h = s.home ? s.home.height : 0;
      const marks = packet.marks
        .filter(
          (m) =>
            m &&
            finite(m.x) &&
            finite(m.y) &&
            m.x >= 0 &&
            m.x <= w &&
            m.y >= 0 &&
            m.y <= h &&
            ['xx', 'xy', 'yx', 'yy'].every((k) => finite(m[k]) && Math.abs(m[k]) <= MAX_MARK_MATRIX),
        )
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
    get complete() {
      return s.complete;
    },
    get feeding() {
      return s.action === 'desktopFeed';
    },
    get pooping() {
      return s.action === 'desktopPoop';
    },
    get active() {
      return s.timer !== null;
    },
    get following() {
      return s.action === 'desktopFollow';
    },
    get current() {
      return s.action;
    },
    get poopRunId() {
      return s.poopRunId;
    },
  };
}
