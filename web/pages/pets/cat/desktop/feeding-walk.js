// Walking to a portion: turning, stepping, going round the bowls and
// lining the mouth up over the food. Functions of the feeding context `f`
// (see feeding.js).

import {
  ALIGN_SETTLE_MS,
  WALK_MAX,
  WALK_MIN,
  DOCK_MAX,
  GAIT_PX,
  FACING,
  ALIGNED_TURN,
  ALIGNED_PX,
  REALIGN_PX,
  DEFAULT_FOOT,
  DEFAULT_ANCHOR,
  distance,
  wrapAngle,
  fraction,
  ellipseDistance,
  steerAroundBowls,
  solvePawClearance,
} from './feeding-geometry.js';
import { width, height, scale } from './feeding-queue.js';

export function turnToward(f, target, dt) {
  const { s } = f;
  const turn = wrapAngle(target - s.heading);
  s.heading = wrapAngle(s.heading + turn * (1 - Math.exp(-10 * dt)));
  return turn;
}

export function footPoint(f) {
  const { s } = f;
  const fc = s.anchor && fraction(s.anchor.footCenter) ? s.anchor.footCenter : DEFAULT_FOOT;
  return { x: s.pos.x + fc.u * width(f), y: s.pos.y + fc.v * height(f), fc };
}

export function stepToward(f, from, to, speedPx, dt) {
  const { s } = f;
  const d = distance(from, to);
  if (!(d > 0) || !(speedPx > 0)) return 0;
  const travel = Math.min(speedPx * dt, d);
  s.pos.x += ((to.x - from.x) / d) * travel;
  s.pos.y += ((to.y - from.y) / d) * travel;
  s.phase += travel / GAIT_PX;
  return travel;
}

// Walks the feet toward a point, turning first; answers the velocity.
export function walk(f, foot, target, speed, dt, floor) {
  const { s } = f;
  const turn = turnToward(f, Math.atan2(target.x - foot.x, target.y - foot.y), dt);
  const d = distance(foot, target);
  const v = Math.min(WALK_MAX * speed, Math.max(floor * speed, 5 * d)) * Math.max(0, Math.cos(turn));
  stepToward(f, foot, target, v, dt);
  return v;
}

// The feet never stand on a bowl.
export function pushFeetOut(f, bowls, sc) {
  const { s } = f;
  for (const bowl of bowls) {
    const foot = footPoint(f);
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

export function aligned(f, time, d, turn, minAge) {
  const { s } = f;
  // Until the pet page has told where the mouth is for this portion, the walk
  // only stands where the default mouth would be on the food: eating there
  // would put the real mouth beside it. A busy pet page answers late.
  if (!s.anchor) return false;
  // An anchor reported after the walk stopped can move the goal: the walk
  // then lines up again rather than eat beside the food.
  if (s.arrivedAt !== null && d > REALIGN_PX) s.arrivedAt = null;
  if (d < ALIGNED_PX && Math.abs(turn) < ALIGNED_TURN && time - s.current.at >= minAge) {
    if (s.arrivedAt === null) s.arrivedAt = time;
  }
  if (s.arrivedAt !== null && time - s.arrivedAt >= ALIGN_SETTLE_MS) s.eatAt = time;
  return s.arrivedAt !== null;
}

export function approachBowl(f, bowl, time, speed, dt) {
  const { s } = f;
  const sc = scale(f);
  const w = width(f);
  const h = height(f);
  const plan = s.plan;
  const pad = Math.max(3, 5 * sc);
  const rimX = bowl.rx + pad;
  const rimY = bowl.ry + pad;
  const obstacles = f.getBowlObstacles();
  const bowls = obstacles.length ? obstacles : [bowl];
  if (plan.stage === 'transit') {
    const stagePoint = {
      x: bowl.center.x + plan.dirX * (rimX + 22 * sc),
      y: bowl.center.y + plan.dirY * (rimY + 12 * sc),
    };
    const foot = footPoint(f);
    const steered = steerAroundBowls(foot, stagePoint, bowls, sc);
    const detouring = distance(steered, stagePoint) > 4;
    if (!detouring && distance(foot, stagePoint) <= 18 * sc) {
      plan.stage = 'dock';
    } else {
      const v = walk(f, foot, steered, speed, dt, WALK_MIN);
      pushFeetOut(f, bowls, sc);
      return v;
    }
  }
  const turn = turnToward(f, plan.eatHeading, dt);
  const anchor = s.anchor || DEFAULT_ANCHOR;
  const mouthGoal = {
    x: bowl.mouth.x + plan.dirX * 0.68 * bowl.innerRx,
    y: bowl.mouth.y + plan.dirY * 0.36 * bowl.innerRy,
  };
  const goal = { x: mouthGoal.x - anchor.u * w, y: mouthGoal.y - anchor.v * h };
  if (Math.abs(turn) < FACING && anchor.paws.length) {
    const paws = anchor.paws.map((p) => ({ x: goal.x + p.u * w, y: goal.y + p.v * h }));
    const rims = bowls.some((b) => b.kind === bowl.kind) ? bowls : [bowl, ...bowls];
    let push = 0;
    for (const k of rims)
      push = Math.max(push, solvePawClearance(paws, k.center, k.rx + pad, k.ry + pad, plan.dirX, plan.dirY));
    goal.x += plan.dirX * push;
    goal.y += plan.dirY * push;
  }
  const d = distance(s.pos, goal);
  if (aligned(f, time, d, turn, 180)) return 0;
  if (Math.abs(turn) >= FACING) return 0;
  const v = Math.min(DOCK_MAX * speed, 5 * d);
  stepToward(f, s.pos, goal, v, dt);
  return v;
}

export function approachKibble(f, time, speed, dt) {
  const { s } = f;
  const sc = scale(f);
  const w = width(f);
  const h = height(f);
  const kibble = { x: s.current.x, y: s.current.y };
  const bowls = f
    .getBowlObstacles()
    .filter((b) => ellipseDistance(kibble, b.center, b.rx + 12 * sc, b.ry + 8 * sc) > 1.05);
  const foot = footPoint(f);
  const anchor = s.anchor || DEFAULT_ANCHOR;
  const footGoal = { x: kibble.x + (foot.fc.u - anchor.u) * w, y: kibble.y + (foot.fc.v - anchor.v) * h };
  const steered = steerAroundBowls(foot, footGoal, bowls, sc);
  if (distance(steered, footGoal) > 4) {
    const v = walk(f, foot, steered, speed, dt, WALK_MIN);
    pushFeetOut(f, bowls, sc);
    return v;
  }
  const turn = turnToward(f, s.approachHeading, dt);
  const goal = { x: kibble.x - anchor.u * w, y: kibble.y - anchor.v * h };
  const d = distance(s.pos, goal);
  if (aligned(f, time, d, turn, 600)) return 0;
  const v = Math.min(WALK_MAX * speed, 5 * d) * Math.max(0, Math.cos(turn));
  stepToward(f, s.pos, goal, v, dt);
  return v;
}
