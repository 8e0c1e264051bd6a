// One step of the feeding walk at a given time: walk, eat, move the window,
// tell the pet page the pose, and go on to the next portion. A function of
// the feeding context `f` (see feeding.js).

import { clamp } from '../core/math.js';
import { isPlainObject, isFiniteNumber } from '../core/values.js';
import {
  EAT_MS,
  BOWL_CONSUME_FROM_MS,
  BOWL_CONSUME_UNTIL_MS,
  EAT_PROGRESS_FROM_MS,
  EAT_PROGRESS_SPAN_MS,
  BOWL_REPLAN_PX,
  MAX_DT_S,
  WALK_MAX,
  GAIT_PX,
  STUCK_MS,
  CLOSER_PX,
  DEFAULT_ANCHOR,
  distance,
  smoothstep,
} from './feeding-geometry.js';
import { width, height, gone, pile, makePlan, startNext, clear } from './feeding-queue.js';
import { approachBowl, approachKibble } from './feeding-walk.js';

// The mouth's distance to the food, and whether it has stopped coming closer.
function stuck(f, portion, time) {
  const { s } = f;
  if (s.arrivedAt !== null) return false;
  const anchor = s.anchor || DEFAULT_ANCHOR;
  const mouth = { x: s.pos.x + anchor.u * width(f), y: s.pos.y + anchor.v * height(f) };
  const gap = distance(mouth, portion);
  if (gap < s.closest - CLOSER_PX) {
    s.closest = gap;
    s.closerAt = time;
  }
  return time - s.closerAt >= STUCK_MS;
}

// Leaves a portion the walk cannot reach, says so, and goes on with the next.
function giveUp(f, portion, bowl) {
  const { s } = f;
  if (bowl) s.unreachable[portion.kind] = { center: { ...bowl.center }, at: f.now() };
  clear(f, true);
  if (bowl) s.queue = s.queue.filter((p) => !(p.source === 'bowl' && p.kind === portion.kind));
  f.onUnreachable({ kind: portion.kind, source: portion.source });
  startNext(f);
}

export function tick(f, time = f.now(), speed = 1, extra = {}) {
  const { s } = f;
  const portion = s.current;
  const dt = s.lastTick === null ? 0 : clamp((time - s.lastTick) / 1000, 0, MAX_DT_S);
  s.lastTick = time;
  if (!portion || gone(f)) return;
  const pace = isFiniteNumber(speed) && speed > 0 ? speed : 1;
  let bowl = null;
  if (portion.source === 'bowl') {
    bowl = f.getBowlBounds(portion.kind);
    if (!bowl) {
      clear(f, true);
      startNext(f);
      return;
    }
    portion.x = bowl.mouth.x;
    portion.y = bowl.mouth.y;
    if (s.eatAt === null && distance(bowl.center, s.plan.center) > BOWL_REPLAN_PX) {
      s.plan = makePlan(f, bowl);
      s.arrivedAt = null;
    }
  }
  let velocity = 0;
  if (s.eatAt === null) {
    velocity = bowl ? approachBowl(f, bowl, time, pace, dt) : approachKibble(f, time, pace, dt);
    if (stuck(f, portion, time)) {
      giveUp(f, portion, bowl);
      return;
    }
  }

  let weight = 0;
  let finished = false;
  if (s.eatAt !== null) {
    const elapsed = time - s.eatAt;
    weight = smoothstep((elapsed - 650) / 500) * (1 - smoothstep((elapsed - 4850) / 600));
    const progress = clamp((elapsed - EAT_PROGRESS_FROM_MS) / EAT_PROGRESS_SPAN_MS, 0, 1);
    if (bowl)
      f.onBowlProgress(portion.kind, progress, elapsed >= BOWL_CONSUME_FROM_MS && elapsed < BOWL_CONSUME_UNTIL_MS);
    else pile(f, portion, progress);
    finished = elapsed >= EAT_MS;
  }

  const w = width(f);
  const h = height(f);
  const x = Math.round(s.pos.x);
  const y = Math.round(s.pos.y);
  const bounds = f.win.getBounds ? f.win.getBounds() : null;
  if (!bounds || bounds.x !== x || bounds.y !== y) f.win.setBounds({ x, y, width: w, height: h });

  f.send({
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
  if (portion.source === 'desktop') f.props.remove(portion.token);
  s.current = null;
  s.eatAt = null;
  s.arrivedAt = null;
  s.anchor = null;
  if (f.onConsumed({ kind: portion.kind, source: portion.source })) return;
  startNext(f);
}
