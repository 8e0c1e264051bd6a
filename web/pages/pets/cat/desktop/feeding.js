// The feeding walk: the pet window itself walks over the desktop to a kibble
// pile or to a bowl, lines the cat's mouth up over it, eats or drinks, and
// reports the meal. Runs in the main window, ticked by the feeding adventure;
// moves the window through the `win` shim and tells the pet page which pose
// to show. Coordinates are physical screen pixels.
//
// createFeeding(options) → { clear, tick, setAnchor, setPose, heading,
//   poseOffset, resume, enqueue, enqueueBowl, status }

import { clamp } from '../core/math.js';
import { isPlainObject, isFiniteNumber } from '../core/values.js';

export const EAT_MS = 6400;
export const BOWL_CONSUME_FROM_MS = 900;
export const BOWL_CONSUME_UNTIL_MS = 4900;
export const EAT_PROGRESS_FROM_MS = 1300;
export const EAT_PROGRESS_SPAN_MS = 3500;
export const ALIGN_SETTLE_MS = 150;
export const BOWL_REPLAN_PX = 20;
const MAX_DT_S = 0.1;
const WALK_MAX = 240;
const WALK_MIN = 32;
const DOCK_MAX = 200;
const GAIT_PX = 104;
const SIDE_LIMIT = 0.42;
const FACING = 0.14;
const ALIGNED_TURN = 0.015;
const ALIGNED_PX = 1.5;
const DEFAULT_FOOT = Object.freeze({ u: 0.5, v: 0.7 });
// Where the mouth sits until the pet page reports its real anchor.
const DEFAULT_ANCHOR = Object.freeze({ u: 0.5, v: 0.6, paws: Object.freeze([]), footCenter: null });

const hypot = (x, y) => Math.sqrt(x * x + y * y);
const distance = (a, b) => hypot(a.x - b.x, a.y - b.y);
const wrapAngle = (a) => Math.atan2(Math.sin(a), Math.cos(a));
const smoothstep = (t) => {
  const x = clamp(t, 0, 1);
  return x * x * (3 - 2 * x);
};
const fraction = (p) => isPlainObject(p) && isFiniteNumber(p.u) && isFiniteNumber(p.v) && Math.abs(p.u) < 3 && Math.abs(p.v) < 3;

export const foodScale = (width) => Math.max(0.1, (isFiniteNumber(width) ? width : 0) / 296);

// Normalised distance of a point from an ellipse's centre (1 on the ellipse).
function ellipseDistance(point, center, rx, ry) {
  return hypot((point.x - center.x) / rx, (point.y - center.y) / ry);
}

// A point on the way from the foot to the goal that passes the first bowl in
// the way (each bowl's ellipse enlarged by the cat's foot ellipse); the goal
// itself when nothing is in the way.
export function steerAroundBowls(foot, goal, obstacles, scale = 1) {
  let best = null;
  for (const bowl of obstacles || []) {
    if (!bowl || !bowl.center) continue;
    const a = bowl.rx + 24 * scale;
    const b = bowl.ry + 15 * scale;
    if (!(a > 0) || !(b > 0)) continue;
    const p = { x: (foot.x - bowl.center.x) / a, y: (foot.y - bowl.center.y) / b };
    const g = { x: (goal.x - bowl.center.x) / a, y: (goal.y - bowl.center.y) / b };
    const d = { x: g.x - p.x, y: g.y - p.y };
    const length2 = d.x * d.x + d.y * d.y;
    const t = length2 > 0 ? clamp(-(p.x * d.x + p.y * d.y) / length2, 0, 1) : 0;
    const closest = { x: p.x + d.x * t, y: p.y + d.y * t };
    if (hypot(closest.x, closest.y) >= 0.98) continue;
    if (best === null || t < best.t) best = { bowl, a, b, d, length2, closest, t };
  }
  if (!best || !(best.length2 > 0)) return { x: goal.x, y: goal.y };
  const { bowl, a, b, d, closest } = best;
  const norm = Math.sqrt(best.length2);
  const n = { x: -d.y / norm, y: d.x / norm };
  let chosen = null;
  let shortest = Infinity;
  for (const side of [1, -1]) {
    let q = { x: closest.x + n.x * 1.25 * side, y: closest.y + n.y * 1.25 * side };
    const r = hypot(q.x, q.y);
    if (r < 1.26) q = r > 1e-9 ? { x: (q.x / r) * 1.26, y: (q.y / r) * 1.26 } : { x: n.x * 1.26 * side, y: n.y * 1.26 * side };
    const screen = { x: bowl.center.x + q.x * a, y: bowl.center.y + q.y * b };
    const path = distance(foot, screen) + distance(screen, goal);
    if (path < shortest) { shortest = path; chosen = screen; }
  }
  return chosen;
}

// How far along (dirX, dirY) the paws must move so that each lies outside the
// ellipse, plus 1.5 px; 0 when none is inside or the direction is degenerate.
export function solvePawClearance(paws, center, rx, ry, dirX, dirY) {
  const A = (dirX / rx) ** 2 + (dirY / ry) ** 2;
  if (!(A > 1e-12) || !(rx > 0) || !(ry > 0)) return 0;
  let most = 0;
  for (const paw of paws || []) {
    const px = (paw.x - center.x) / rx;
    const py = (paw.y - center.y) / ry;
    const C = px * px + py * py - 1;
    if (!(C < 0)) continue;
    const B = 2 * (px * dirX / rx + py * dirY / ry);
    const t = (-B + Math.sqrt(B * B - 4 * A * C)) / (2 * A) + 1.5;
    if (t > most) most = t;
  }
  return most;
}

export function createFeeding(options = {}) {
  const noop = () => {};
  const {
    props = { upsert: noop, remove: noop },
    win,
    size,
    send = noop,
    getBowlBounds = () => null,
    getBowlObstacles = () => [],
    onBowlProgress = noop,
    onConsumed = () => false,
    onEmpty = noop,
    now = () => Date.now(),
  } = options;

  const s = {
    current: null,
    queue: [],
    token: 0,
    pos: { x: 0, y: 0 },
    heading: 0,
    phase: 0,
    eatAt: null,
    alignedAt: null,
    approachHeading: 0,
    plan: null,
    anchor: null,
    poseOffset: { x: 0, y: 0 },
    lastTick: null,
  };

  const width = () => (size && size.width > 0 ? size.width : 296);
  const height = () => (size && size.height > 0 ? size.height : 260);
  const scale = () => foodScale(width());
  const gone = () => !win || (typeof win.isDestroyed === 'function' && win.isDestroyed());

  function pile(portion, progress) {
    props.upsert({ id: portion.token, x: portion.x, y: portion.y, scale: scale(), progress, at: portion.at });
  }

  function makePlan(bowl) {
    const cx = s.pos.x + 0.5 * width();
    const cy = s.pos.y + 0.68 * height();
    const dx = cx - bowl.center.x;
    const dy = cy - bowl.center.y;
    const side = dx <= 0 ? -1 : 1;
    const angle = clamp(Math.atan2(dy, Math.max(1, Math.abs(dx))), -SIDE_LIMIT, SIDE_LIMIT);
    const dirX = side * Math.cos(angle);
    const dirY = Math.sin(angle);
    return { dirX, dirY, eatHeading: Math.atan2(-dirX, -dirY), stage: 'transit', center: { ...bowl.center } };
  }

  function takeWindowPosition() {
    const b = win && win.getBounds ? win.getBounds() : null;
    if (b) s.pos = { x: b.x, y: b.y };
  }

  // Starts the next queued portion; reports empty when none is left.
  function startNext() {
    s.eatAt = null;
    s.alignedAt = null;
    s.anchor = null;
    s.plan = null;
    while (s.queue.length) {
      const portion = s.queue.shift();
      takeWindowPosition();
      if (portion.source === 'bowl') {
        const bowl = getBowlBounds(portion.kind);
        if (!bowl) continue;
        portion.x = bowl.mouth.x;
        portion.y = bowl.mouth.y;
        s.plan = makePlan(bowl);
      } else {
        s.approachHeading = Math.atan2(portion.x - (s.pos.x + 0.5 * width()), portion.y - (s.pos.y + 0.6 * height()));
      }
      s.current = portion;
      return true;
    }
    s.current = null;
    onEmpty();
    return false;
  }

  function newPortion(point, kind, source) {
    s.token += 1;
    return { x: point.x, y: point.y, at: now(), token: s.token, kind, source };
  }

  function enqueue(point, count = 1) {
    if (!isPlainObject(point) || !isFiniteNumber(point.x) || !isFiniteNumber(point.y)) return false;
    const n = Math.max(0, Math.floor(Number(count) || 0));
    for (let i = 0; i < n; i += 1) {
      const portion = newPortion(point, 'food', 'desktop');
      pile(portion, 0);
      s.queue.push(portion);
    }
    if (!s.current && s.queue.length) startNext();
    return n > 0;
  }

  function enqueueBowl(kind, count = 1) {
    if (kind !== 'food' && kind !== 'water') return false;
    if (gone()) return false;
    const bowl = getBowlBounds(kind);
    if (!bowl) return false;
    const n = Math.max(0, Math.floor(Number(count) || 0));
    for (let i = 0; i < n; i += 1) s.queue.push(newPortion(bowl.mouth, kind, 'bowl'));
    if (!s.current && s.queue.length) startNext();
    return true;
  }

  function clear(keepQueue = false) {
    const portion = s.current;
    if (portion) {
      if (portion.source === 'bowl') onBowlProgress(portion.kind, 0, false);
      else props.remove(portion.token);
    }
    s.current = null;
    s.eatAt = null;
    s.alignedAt = null;
    s.anchor = null;
    s.plan = null;
    if (!keepQueue) {
      for (const queued of s.queue) if (queued.source === 'desktop') props.remove(queued.token);
      s.queue = [];
    }
  }

  // --- walking ---------------------------------------------------------------------
  function turnToward(target, dt) {
    const turn = wrapAngle(target - s.heading);
    s.heading = wrapAngle(s.heading + turn * (1 - Math.exp(-10 * dt)));
    return turn;
  }

  function footPoint() {
    const fc = s.anchor && fraction(s.anchor.footCenter) ? s.anchor.footCenter : DEFAULT_FOOT;
    return { x: s.pos.x + fc.u * width(), y: s.pos.y + fc.v * height(), fc };
  }

  function stepToward(from, to, speedPx, dt) {
    const d = distance(from, to);
    if (!(d > 0) || !(speedPx > 0)) return 0;
    const travel = Math.min(speedPx * dt, d);
    s.pos.x += ((to.x - from.x) / d) * travel;
    s.pos.y += ((to.y - from.y) / d) * travel;
    s.phase += travel / GAIT_PX;
    return travel;
  }

  // Walks the feet toward a point, turning first; answers the velocity.
  function walk(foot, target, speed, dt, floor) {
    const turn = turnToward(Math.atan2(target.x - foot.x, target.y - foot.y), dt);
    const d = distance(foot, target);
    const v = Math.min(WALK_MAX * speed, Math.max(floor * speed, 5 * d)) * Math.max(0, Math.cos(turn));
    stepToward(foot, target, v, dt);
    return v;
  }

  // The feet never stand on a bowl.
  function pushFeetOut(bowls, sc) {
    for (const bowl of bowls) {
      const foot = footPoint();
      const a = bowl.rx + 18 * sc;
      const b = bowl.ry + 12 * sc;
      const r = ellipseDistance(foot, bowl.center, a, b);
      if (r >= 1) continue;
      const qx = r > 1e-9 ? (foot.x - bowl.center.x) / a / r : 1;
      const qy = r > 1e-9 ? (foot.y - bowl.center.y) / b / r : 0;
      s.pos.x += bowl.center.x + qx * a - foot.x;
      s.pos.y += bowl.center.y + qy * b - foot.y;
    }
  }

  function aligned(time, d, turn, minAge) {
    if (d < ALIGNED_PX && Math.abs(turn) < ALIGNED_TURN && time - s.current.at >= minAge) {
      if (s.alignedAt === null) s.alignedAt = time;
    }
    if (s.alignedAt !== null && time - s.alignedAt >= ALIGN_SETTLE_MS) s.eatAt = time;
    return s.alignedAt !== null;
  }

  function approachBowl(bowl, time, speed, dt) {
    const sc = scale();
    const w = width();
    const h = height();
    const plan = s.plan;
    const pad = Math.max(3, 5 * sc);
    const rimX = bowl.rx + pad;
    const rimY = bowl.ry + pad;
    const obstacles = getBowlObstacles();
    const bowls = obstacles.length ? obstacles : [bowl];
    if (plan.stage === 'transit') {
      const stagePoint = { x: bowl.center.x + plan.dirX * (rimX + 22 * sc), y: bowl.center.y + plan.dirY * (rimY + 12 * sc) };
      const foot = footPoint();
      const steered = steerAroundBowls(foot, stagePoint, bowls, sc);
      const detouring = distance(steered, stagePoint) > 4;
      if (!detouring && distance(foot, stagePoint) <= 18 * sc) {
        plan.stage = 'dock';
      } else {
        const v = walk(foot, steered, speed, dt, WALK_MIN);
        pushFeetOut(bowls, sc);
        return v;
      }
    }
    const turn = turnToward(plan.eatHeading, dt);
    const anchor = s.anchor || DEFAULT_ANCHOR;
    const mouthGoal = { x: bowl.mouth.x + plan.dirX * 0.68 * bowl.innerRx, y: bowl.mouth.y + plan.dirY * 0.36 * bowl.innerRy };
    const goal = { x: mouthGoal.x - anchor.u * w, y: mouthGoal.y - anchor.v * h };
    if (Math.abs(turn) < FACING && anchor.paws.length) {
      const paws = anchor.paws.map((p) => ({ x: goal.x + p.u * w, y: goal.y + p.v * h }));
      const rims = bowls.some((b) => b.kind === bowl.kind) ? bowls : [bowl, ...bowls];
      let push = 0;
      for (const k of rims) push = Math.max(push, solvePawClearance(paws, k.center, k.rx + pad, k.ry + pad, plan.dirX, plan.dirY));
      goal.x += plan.dirX * push;
      goal.y += plan.dirY * push;
    }
    const d = distance(s.pos, goal);
    if (aligned(time, d, turn, 180)) return 0;
    if (Math.abs(turn) >= FACING) return 0;
    const v = Math.min(DOCK_MAX * speed, 5 * d);
    stepToward(s.pos, goal, v, dt);
    return v;
  }

  function approachKibble(time, speed, dt) {
    const sc = scale();
    const w = width();
    const h = height();
    const kibble = { x: s.current.x, y: s.current.y };
    const bowls = getBowlObstacles().filter((b) => ellipseDistance(kibble, b.center, b.rx + 12 * sc, b.ry + 8 * sc) > 1.05);
    const foot = footPoint();
    const anchor = s.anchor || DEFAULT_ANCHOR;
    const footGoal = { x: kibble.x + (foot.fc.u - anchor.u) * w, y: kibble.y + (foot.fc.v - anchor.v) * h };
    const steered = steerAroundBowls(foot, footGoal, bowls, sc);
    if (distance(steered, footGoal) > 4) {
      const v = walk(foot, steered, speed, dt, WALK_MIN);
      pushFeetOut(bowls, sc);
      return v;
    }
    const turn = turnToward(s.approachHeading, dt);
    const goal = { x: kibble.x - anchor.u * w, y: kibble.y - anchor.v * h };
    const d = distance(s.pos, goal);
    if (aligned(time, d, turn, 600)) return 0;
    const v = Math.min(WALK_MAX * speed, 5 * d) * Math.max(0, Math.cos(turn));
    stepToward(s.pos, goal, v, dt);
    return v;
  }

  // --- one step -----------------------------------------------------------------------
  function tick(time = now(), speed = 1, extra = {}) {
    const portion = s.current;
    const dt = s.lastTick === null ? 0 : clamp((time - s.lastTick) / 1000, 0, MAX_DT_S);
    s.lastTick = time;
    if (!portion || gone()) return;
    const pace = isFiniteNumber(speed) && speed > 0 ? speed : 1;
    let bowl = null;
    if (portion.source === 'bowl') {
      bowl = getBowlBounds(portion.kind);
      if (!bowl) {
        clear(true);
        startNext();
        return;
      }
      portion.x = bowl.mouth.x;
      portion.y = bowl.mouth.y;
      if (s.eatAt === null && distance(bowl.center, s.plan.center) > BOWL_REPLAN_PX) {
        s.plan = makePlan(bowl);
        s.alignedAt = null;
      }
    }
    let velocity = 0;
    if (s.eatAt === null) velocity = bowl ? approachBowl(bowl, time, pace, dt) : approachKibble(time, pace, dt);

    let weight = 0;
    let finished = false;
    if (s.eatAt !== null) {
      const elapsed = time - s.eatAt;
      weight = smoothstep((elapsed - 650) / 500) * (1 - smoothstep((elapsed - 4850) / 600));
      const progress = clamp((elapsed - EAT_PROGRESS_FROM_MS) / EAT_PROGRESS_SPAN_MS, 0, 1);
      if (bowl) onBowlProgress(portion.kind, progress, elapsed >= BOWL_CONSUME_FROM_MS && elapsed < BOWL_CONSUME_UNTIL_MS);
      else pile(portion, progress);
      finished = elapsed >= EAT_MS;
    }

    const w = width();
    const h = height();
    const x = Math.round(s.pos.x);
    const y = Math.round(s.pos.y);
    const bounds = win.getBounds ? win.getBounds() : null;
    if (!bounds || bounds.x !== x || bounds.y !== y) win.setBounds({ x, y, width: w, height: h });

    send({
      phase: 'walk',
      desktop: true,
      adventure: 'desktopFeed',
      nativeTravel: true,
      ...(isPlainObject(extra) ? extra : {}),
      elapsed: time - portion.at,
      progress: s.phase,
      progressRate: velocity / GAIT_PX,
      speed: velocity / WALK_MAX,
      yaw: s.heading,
      size: 1,
      travelX: 0,
      travelY: 0,
      settle: 1,
      eating: weight,
      sitting: 0,
      eatTime: s.eatAt === null ? 0 : (time - s.eatAt) / 1000,
      foodToken: portion.token,
      mealKind: portion.kind,
      mealSource: portion.source,
      poseOffset: s.poseOffset,
      cursor: { x: (portion.x - s.pos.x) / w, y: (portion.y - s.pos.y) / h },
    });

    if (!finished) return;
    if (portion.source === 'desktop') props.remove(portion.token);
    s.current = null;
    s.eatAt = null;
    s.alignedAt = null;
    s.anchor = null;
    if (onConsumed({ kind: portion.kind, source: portion.source })) return;
    startNext();
  }

  return {
    clear,
    tick,
    setAnchor(value) {
      if (!s.current || !fraction(value) || value.token !== s.current.token) return;
      s.anchor = {
        u: value.u,
        v: value.v,
        paws: Array.isArray(value.paws) ? value.paws.filter(fraction).map((p) => ({ u: p.u, v: p.v })) : [],
        footCenter: fraction(value.footCenter) ? { u: value.footCenter.u, v: value.footCenter.v } : null,
      };
    },
    setPose(yaw, offset) {
      if (isFiniteNumber(yaw)) s.heading = wrapAngle(yaw);
      if (offset !== undefined) s.poseOffset = offset;
    },
    get heading() { return s.heading; },
    get poseOffset() { return s.poseOffset; },
    resume() {
      if (s.current) return true;
      return startNext();
    },
    enqueue,
    enqueueBowl,
    status() {
      const all = s.current ? [s.current, ...s.queue] : s.queue;
      return {
        remaining: all.length,
        eating: s.eatAt !== null,
        kind: all.length ? all[0].kind : null,
        foodBowlRemaining: all.filter((p) => p.kind === 'food' && p.source === 'bowl').length,
      };
    },
  };
}

export const FEED_TICK_MS = 16;

// Stands in for the desktop adventures while only the feeding walk exists:
// the adventure "desktopFeed" with the same members the driver uses (start,
// stop, finish, feedPortions, feedBowlPortions and the state getters); other
// adventures are refused.
export function createFeedingRunner({ feeding, send = () => {}, isGone = () => false, now = () => Date.now(), setInterval: every, clearInterval: cancel } = {}) {
  const startTimer = every || ((fn, ms) => setInterval(fn, ms));
  const stopTimer = cancel || ((handle) => clearInterval(handle));
  const s = { timer: null, speed: 1, token: 0 };

  function stop(options = {}) {
    const running = s.timer !== null;
    if (running) stopTimer(s.timer);
    s.timer = null;
    if (!options.preserveFood) feeding.clear(false);
    if (running && !options.preserveFood && !options.keepPose) send({ phase: 'off' });
  }

  function step() {
    if (isGone()) { stop({ restore: false }); return; }
    feeding.tick(now(), s.speed, { footprints: false, footprintToken: s.token });
  }

  return {
    start(id, options = {}) {
      if (id !== 'desktopFeed') throw new Error('桌面动作暂不可用');
      if (s.timer !== null) stop({ preserveFood: true, keepPose: true });
      s.speed = isFiniteNumber(options.speed) ? clamp(options.speed, 0.5, 2) : 1;
      s.token += 1;
      s.timer = startTimer(step, FEED_TICK_MS);
      step();
      return { message: '投喂模式已开启：按住 Ctrl + Alt 并点击鼠标左键投下猫粮。' };
    },
    stop,
    finish() { stop({ keepPose: true }); },
    setFootprints() {},
    feedPortions: (point, count) => (s.timer !== null ? feeding.enqueue(point, count) : false),
    feedBowlPortions: (kind, count) => (s.timer !== null ? feeding.enqueueBowl(kind, count) : false),
    get feeding() { return s.timer !== null; },
    get active() { return s.timer !== null; },
    get current() { return s.timer !== null ? 'desktopFeed' : null; },
    get pooping() { return false; },
    get complete() { return false; },
    get following() { return false; },
  };
}
