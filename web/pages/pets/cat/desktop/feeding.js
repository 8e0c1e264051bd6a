// The feeding walk: the pet window itself walks over the desktop to a kibble
// pile or to a bowl, lines the cat's mouth up over it, eats or drinks, and
// reports the meal. Runs in the main window, ticked by the feeding adventure;
// moves the window through the `win` shim and tells the pet page which pose
// to show. Coordinates are physical screen pixels.
//
// createFeeding(options) → { clear, tick, setAnchor, setPose, heading,
//   poseOffset, resume, enqueue, enqueueBowl, reachable, status }
// A portion the walk cannot reach (its mouth comes no closer for STUCK_MS)
// is dropped and reported through options.onUnreachable({kind, source});
// for a bowl, the other portions of that bowl go with it, and `reachable`
// (kind) answers false while that bowl stays where it was.

import { isFiniteNumber } from '../core/values.js';
import { fraction, wrapAngle } from './feeding-geometry.js';
import { clear, enqueue, enqueueBowl, reachable, startNext } from './feeding-queue.js';
import { tick } from './feeding-step.js';

export {
  EAT_MS,
  BOWL_CONSUME_FROM_MS,
  BOWL_CONSUME_UNTIL_MS,
  EAT_PROGRESS_FROM_MS,
  EAT_PROGRESS_SPAN_MS,
  ALIGN_SETTLE_MS,
  BOWL_REPLAN_PX,
  foodScale,
  steerAroundBowls,
  solvePawClearance,
} from './feeding-geometry.js';

// The feeding context: the caller's parts and the plain state the steps in
// feeding-queue.js, feeding-walk.js and feeding-step.js work on.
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
    onUnreachable = noop,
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
    arrivedAt: null,
    approachHeading: 0,
    plan: null,
    anchor: null,
    poseOffset: { x: 0, y: 0 },
    lastTick: null,
    closest: Infinity,
    closerAt: 0,
    unreachable: {},
  };
  const f = {
    s,
    props,
    win,
    size,
    send,
    getBowlBounds,
    getBowlObstacles,
    onBowlProgress,
    onConsumed,
    onEmpty,
    onUnreachable,
    now,
  };

  return {
    clear: (keepQueue) => clear(f, keepQueue),
    tick: (time = f.now(), speed = 1, extra = {}) => tick(f, time, speed, extra),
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
    get heading() {
      return s.heading;
    },
    get poseOffset() {
      return s.poseOffset;
    },
    resume() {
      if (s.current) return true;
      return startNext(f);
    },
    enqueue: (point, count) => enqueue(f, point, count),
    enqueueBowl: (kind, count) => enqueueBowl(f, kind, count),
    reachable: (kind) => reachable(f, kind),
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
