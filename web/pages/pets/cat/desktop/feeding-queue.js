// The feeding walk's queue of portions: piles on the desktop, bowls to walk
// to, and what comes next. Functions of the feeding context `f` (see
// feeding.js).

import { clamp } from '../core/math.js';
import { isPlainObject, isFiniteNumber } from '../core/values.js';
import {
  SIDE_LIMIT,
  BOWL_REPLAN_PX,
  UNREACHABLE_RETRY_MS,
  distance,
  ellipseDistance,
  foodScale,
} from './feeding-geometry.js';

export const width = (f) => (f.size && f.size.width > 0 ? f.size.width : 296);
export const height = (f) => (f.size && f.size.height > 0 ? f.size.height : 260);
export const scale = (f) => foodScale(width(f));
export const gone = (f) => !f.win || (typeof f.win.isDestroyed === 'function' && f.win.isDestroyed());

export function pile(f, portion, progress) {
  const { s } = f;
  f.props.upsert({ id: portion.token, x: portion.x, y: portion.y, scale: scale(f), progress, at: portion.at });
}

// Where the cat stands before it docks at a bowl from a side (feeding-walk.js).
function stagePoint(f, bowl, dirX, dirY) {
  const sc = scale(f);
  const pad = Math.max(3, 5 * sc);
  return {
    x: bowl.center.x + dirX * (bowl.rx + pad + 22 * sc),
    y: bowl.center.y + dirY * (bowl.ry + pad + 12 * sc),
  };
}

// A stage point inside another bowl's keep-out ellipse (the one the walk
// steers round) can never be reached: the cat would pace beside it forever.
function blocked(f, bowl, point) {
  const sc = scale(f);
  return f
    .getBowlObstacles()
    .some(
      (other) =>
        other &&
        other.kind !== bowl.kind &&
        other.center &&
        ellipseDistance(point, other.center, other.rx + 24 * sc, other.ry + 15 * sc) < 1,
    );
}

// The side the cat eats from: the near side, else the far one when another
// bowl stands where the cat would have to stand.
export function makePlan(f, bowl) {
  const { s } = f;
  const cx = s.pos.x + 0.5 * width(f);
  const cy = s.pos.y + 0.68 * height(f);
  const dx = cx - bowl.center.x;
  const dy = cy - bowl.center.y;
  const near = dx <= 0 ? -1 : 1;
  const angle = clamp(Math.atan2(dy, Math.max(1, Math.abs(dx))), -SIDE_LIMIT, SIDE_LIMIT);
  const plan = (side) => {
    const dirX = side * Math.cos(angle);
    const dirY = Math.sin(angle);
    return { dirX, dirY, eatHeading: Math.atan2(-dirX, -dirY), stage: 'transit', center: { ...bowl.center } };
  };
  const first = plan(near);
  if (!blocked(f, bowl, stagePoint(f, bowl, first.dirX, first.dirY))) return first;
  const other = plan(-near);
  return blocked(f, bowl, stagePoint(f, bowl, other.dirX, other.dirY)) ? first : other;
}

export function takeWindowPosition(f) {
  const { s } = f;
  const b = f.win && f.win.getBounds ? f.win.getBounds() : null;
  if (b) s.pos = { x: b.x, y: b.y };
}

// Starts the next queued portion; reports empty when none is left.
export function startNext(f) {
  const { s } = f;
  s.eatAt = null;
  s.arrivedAt = null;
  s.anchor = null;
  s.plan = null;
  while (s.queue.length) {
    const portion = s.queue.shift();
    takeWindowPosition(f);
    if (portion.source === 'bowl') {
      const bowl = f.getBowlBounds(portion.kind);
      if (!bowl) continue;
      portion.x = bowl.mouth.x;
      portion.y = bowl.mouth.y;
      s.plan = makePlan(f, bowl);
    } else {
      s.approachHeading = Math.atan2(portion.x - (s.pos.x + 0.5 * width(f)), portion.y - (s.pos.y + 0.6 * height(f)));
    }
    s.current = portion;
    s.closest = Infinity;
    s.closerAt = f.now();
    return true;
  }
  s.current = null;
  f.onEmpty();
  return false;
}

export function newPortion(f, point, kind, source) {
  const { s } = f;
  s.token += 1;
  return { x: point.x, y: point.y, at: f.now(), token: s.token, kind, source };
}

export function enqueue(f, point, count = 1) {
  const { s } = f;
  if (!isPlainObject(point) || !isFiniteNumber(point.x) || !isFiniteNumber(point.y)) return false;
  const n = Math.max(0, Math.floor(Number(count) || 0));
  for (let i = 0; i < n; i += 1) {
    const portion = newPortion(f, point, 'food', 'desktop');
    pile(f, portion, 0);
    s.queue.push(portion);
  }
  if (!s.current && s.queue.length) startNext(f);
  return n > 0;
}

// False while the walk has lately given up on that bowl where it stands now.
export function reachable(f, kind) {
  const missed = f.s.unreachable[kind];
  const bowl = f.getBowlBounds(kind);
  if (!missed || !bowl) return true;
  return f.now() - missed.at >= UNREACHABLE_RETRY_MS || distance(missed.center, bowl.center) > BOWL_REPLAN_PX;
}

export function enqueueBowl(f, kind, count = 1) {
  const { s } = f;
  if (kind !== 'food' && kind !== 'water') return false;
  if (gone(f)) return false;
  const bowl = f.getBowlBounds(kind);
  if (!bowl) return false;
  if (!reachable(f, kind)) return false;
  const n = Math.max(0, Math.floor(Number(count) || 0));
  for (let i = 0; i < n; i += 1) s.queue.push(newPortion(f, bowl.mouth, kind, 'bowl'));
  if (!s.current && s.queue.length) startNext(f);
  return true;
}

export function clear(f, keepQueue = false) {
  const { s } = f;
  const portion = s.current;
  if (portion) {
    if (portion.source === 'bowl') f.onBowlProgress(portion.kind, 0, false);
    else f.props.remove(portion.token);
  }
  s.current = null;
  s.eatAt = null;
  s.arrivedAt = null;
  s.anchor = null;
  s.plan = null;
  if (!keepQueue) {
    for (const queued of s.queue) if (queued.source === 'desktop') f.props.remove(queued.token);
    s.queue = [];
  }
}
