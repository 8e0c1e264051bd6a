// The widget's body in the physics world: the matter-js rope it hangs from
// or rises on, the move between hanging and rising, and the follower's
// spring. Functions of the renderer's context `w` (see widget-renderer.js):
// {s, Matter, now, random}; `t` is the time of the frame.

import {
  STEP_MS,
  ROPE_SEGMENTS,
  clamp,
  connectorOffset,
  swingProfile,
  createFollower,
  followerTarget,
  ropeBounds,
  constrainChain,
  clampToWindow,
} from './widget-model.js';

export const TRANSITION_MS = 1500;

export const mode = (w) => w.s.behavior.mode;
export const activePose = (w) => w.s.poses.active || null;
export const scaleOf = (w, pose) => (pose && pose.height > 0 ? w.s.config.size / pose.height : 1);
export const anchor = (w) => clampToWindow(w.s.pointer, w.s.width, w.s.height);

export function removeRope(w) {
  const { s } = w;
  if (s.engine) w.Matter.Composite.clear(s.engine.world, false, true);
  s.body = null;
  s.nodes = [];
  s.links = [];
}

export function buildRope(w) {
  const { s, Matter } = w;
  removeRope(w);
  if (!activePose(w) || !s.engine) return;
  s.rising = mode(w) === 'ASCEND';
  const d = s.rising ? -1 : 1;
  s.engine.gravity.y = d;
  s.engine.gravity.x = 0;
  const { size, length } = s.config;
  const a = anchor(w);
  const group = Matter.Body.nextGroup(true);
  const filter = { group };
  const body = Matter.Bodies.circle(a.x, a.y + d * (length + size / 2), 0.3 * size, {
    frictionAir: 0.035,
    restitution: 0.1,
    collisionFilter: filter,
  });
  Matter.Body.setMass(body, 1);
  const nodes = [];
  for (let i = 1; i < ROPE_SEGMENTS; i += 1) {
    const node = Matter.Bodies.circle(a.x, a.y + d * length * (i / ROPE_SEGMENTS), 2, {
      frictionAir: 0.025,
      inertia: Infinity,
      collisionFilter: filter,
    });
    Matter.Body.setMass(node, 0.12);
    Matter.Body.setInertia(node, Infinity);
    nodes.push(node);
  }
  const seg = length / ROPE_SEGMENTS;
  const links = [
    Matter.Constraint.create({ pointA: { x: a.x, y: a.y }, bodyB: nodes[0], length: seg, stiffness: 1, damping: 0.08 }),
  ];
  for (let i = 1; i < nodes.length; i += 1) {
    links.push(
      Matter.Constraint.create({ bodyA: nodes[i - 1], bodyB: nodes[i], length: seg, stiffness: 1, damping: 0.08 }),
    );
  }
  links.push(
    Matter.Constraint.create({
      bodyA: nodes[nodes.length - 1],
      bodyB: body,
      pointB: { x: 0, y: (-d * size) / 2 },
      length: seg,
      stiffness: 1,
      damping: 0.08,
    }),
  );
  Matter.Composite.add(s.engine.world, [body, ...nodes, ...links]);
  s.body = body;
  s.nodes = nodes;
  s.links = links;
  s.clock.reset();
}

// The body's attachment point; `rise` 1 below the centre (rising), 0 above (hanging).
export function attachment(w, rise = w.s.rising ? 1 : 0) {
  const { s } = w;
  const a = rise * 2 - 1;
  const half = s.config.size / 2;
  return {
    x: s.body.position.x + Math.sin(s.body.angle) * half,
    y: s.body.position.y + a * Math.cos(s.body.angle) * half,
  };
}

function bounds(w, rising) {
  const { s } = w;
  const c = connectorOffset(s.behavior, s.config.size, s.baseSize);
  return ropeBounds({ size: s.config.size, width: s.width, height: s.height, rising, connectorY: c.y, shift: c });
}

// One fixed physics step of the rope, kept inside the window unless the
// settings let the widget leave it.
export function stepRope(w) {
  const { s, Matter } = w;
  const a = anchor(w);
  const profile = swingProfile(s.config);
  const seg = s.config.length / ROPE_SEGMENTS;
  s.links[0].pointA = { x: a.x, y: a.y };
  for (const link of s.links) {
    link.length = seg;
    link.damping = profile.link;
  }
  s.body.frictionAir = profile.air;
  for (const node of s.nodes) node.frictionAir = profile.node;
  Matter.Engine.update(s.engine, STEP_MS);
  const end = attachment(w);
  const points = [...s.nodes.map((n) => ({ x: n.position.x, y: n.position.y })), end];
  const kept = constrainChain(a, points, s.config.offscreen ? null : bounds(w, s.rising), 1.12 * seg);
  s.nodes.forEach((node, i) => {
    if (kept[i].x !== node.position.x || kept[i].y !== node.position.y) Matter.Body.setPosition(node, kept[i]);
  });
  const last = kept[kept.length - 1];
  if (last.x !== end.x || last.y !== end.y) {
    Matter.Body.setPosition(s.body, { x: s.body.position.x + last.x - end.x, y: s.body.position.y + last.y - end.y });
  }
}

// --- mode transition between hanging and rising -------------------------------
export function startTransition(w, to) {
  const { s } = w;
  if (!s.body) {
    buildRope(w);
    return;
  }
  s.transition = {
    start: w.now(),
    to,
    rising: to === 'ASCEND',
    phase: w.random() * Math.PI * 2,
    startY: s.body.position.y,
    progress: 0,
    vx: s.body.velocity.x,
    vy: s.body.velocity.y,
  };
}

// The body moves to the other side of the pointer by hand, then the rope is
// rebuilt there.
export function stepTransition(w, t, interval, time) {
  const { s, Matter } = w;
  const a = anchor(w);
  const { size, length } = s.config;
  const side = t.rising ? -1 : 1;
  const elapsed = time - t.start;
  const sway = t.rising ? 9 * Math.sin(elapsed / 420 + t.phase) : 0;
  const target = { x: a.x + sway, y: a.y + side * (length + size / 2) };
  const dt = clamp(interval / 16.67, 0.2, 2.4);
  let { x, y } = s.body.position;
  t.vx += (target.x - x) * 0.02 * dt;
  t.vx *= Math.pow(0.94, dt);
  t.vy += 0.4 * dt * side;
  x += t.vx * dt;
  y += t.vy * dt;
  if ((side > 0 && y > target.y) || (side < 0 && y < target.y)) {
    y = target.y;
    t.vy *= -0.35;
  }
  if (!s.config.offscreen) {
    const b = bounds(w, t.rising);
    x = clamp(x, Math.min(b.left, b.right), Math.max(b.left, b.right));
    y = clamp(y, Math.min(b.top, b.bottom), Math.max(b.top, b.bottom));
  }
  const angle = s.body.angle + (clamp(0.06 * t.vx, -0.42, 0.42) - s.body.angle) * Math.min(0.3 * dt, 1);
  const span = target.y - t.startY;
  const covered = span === 0 ? 1 : clamp((y - t.startY) / span, 0, 1);
  t.progress = Math.max(t.progress, covered);
  // The attachment point stays within the rope's length of the anchor.
  const rise = t.rising ? t.progress : 1 - t.progress;
  const half = size / 2;
  const ax = x + Math.sin(angle) * half,
    ay = y + (rise * 2 - 1) * Math.cos(angle) * half;
  const dx = ax - a.x,
    dy = ay - a.y;
  const dist = Math.hypot(dx, dy);
  if (dist > length && dist > 0) {
    const k = length / dist;
    x -= dx - dx * k;
    y -= dy - dy * k;
    const radial = (t.vx * dx + t.vy * dy) / dist;
    if (radial > 0) {
      t.vx -= (radial * dx) / dist;
      t.vy -= (radial * dy) / dist;
    }
  }
  Matter.Body.setPosition(s.body, { x, y });
  Matter.Body.setAngle(s.body, angle);
  Matter.Body.setVelocity(s.body, { x: 0, y: 0 });
  t.rise = rise;
  const end = attachment(w, rise);
  s.nodes.forEach((node, i) => {
    const f = (i + 1) / ROPE_SEGMENTS;
    Matter.Body.setPosition(node, { x: a.x + (end.x - a.x) * f, y: a.y + (end.y - a.y) * f });
    Matter.Body.setVelocity(node, { x: 0, y: 0 });
  });
  const settled = t.progress >= 1 && Math.hypot(target.x - x, target.y - y) < 3 && Math.hypot(t.vx, t.vy) < 0.7;
  if (settled || elapsed >= TRANSITION_MS) {
    s.transition = null;
    buildRope(w);
  }
}

// --- follower -----------------------------------------------------------------
export function resetFollower(w) {
  const { s } = w;
  const pose = activePose(w);
  const scale = scaleOf(w, pose);
  const target = followerTarget(anchor(w), s.behavior, pose, scale, s.width, s.height);
  s.follower = createFollower(target.x, target.y);
}
