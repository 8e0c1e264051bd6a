// The sticker layer's physics in scene units (1,200 wide, y downwards):
// gravity, walls, the pointer that pushes stickers away and the pair
// contacts. Plain functions over plain bodies, so the rules run the same in
// the layer, in the editor's preview and under test.

export const SCENE_WIDTH = 1200;
export const DEFAULT_HEIGHT = 675;
export const MAX_SPEED = 1500;
export const REACH = 85;
export const CONTACT_REACH = 32;
export const GROUND_GAP = 12;
export const PAIR_PASSES = 3;

// A body for an item (sprite size w × h); `previous` keeps the motion of a
// body that had the same id, `random` places a new one.
export function makeBody(item, w, h, height, previous, random = Math.random) {
  const body = {
    ...item,
    w,
    h,
    r: 0.43 * Math.max(w, h),
    hovering: false,
    px: item.x * SCENE_WIDTH,
    py: item.y * height,
    vx: (random() - 0.5) * 70,
    vy: 0,
    angle: 0,
  };
  if (previous) {
    body.px = previous.px;
    body.py = previous.py;
    body.vx = previous.vx;
    body.vy = previous.vy;
    body.angle = previous.angle;
  }
  return body;
}

// The pointer pushes a body within its reach; the first close approach
// kicks it, and lifts it off the floor.
export function repel(body, pointer, height, dt) {
  if (!pointer) {
    body.hovering = false;
    return;
  }
  const reach = body.r + REACH;
  let dx = body.px - pointer.x;
  let dy = body.py - pointer.y;
  const distance = Math.hypot(dx, dy);
  if (distance >= reach) {
    body.hovering = false;
    return;
  }
  let nx = 0;
  let ny = -1;
  if (distance > 0) {
    nx = dx / distance;
    ny = dy / distance;
  }
  const strength = 1 - distance / reach;
  const impulse = 6500 * strength * dt;
  body.vx += nx * impulse;
  const grounded = body.py + body.r >= height - GROUND_GAP;
  if (!body.hovering && distance < body.r + CONTACT_REACH) {
    body.hovering = true;
    body.vx += 280 * nx;
    if (grounded) body.vy = Math.min(body.vy, -440);
  }
  body.vy += impulse * (grounded ? -1 : ny - 0.65);
  const speed = Math.hypot(body.vx, body.vy);
  if (speed > MAX_SPEED) {
    body.vx *= MAX_SPEED / speed;
    body.vy *= MAX_SPEED / speed;
  }
}

export function integrate(body, config, height, dt) {
  const bounce = config.bounce;
  body.vy += config.gravity * dt;
  body.px += body.vx * dt;
  body.py += body.vy * dt;
  body.vx *= Math.exp(-0.35 * dt);
  body.angle += 0.002 * body.vx * dt;
  const r = body.r;
  if (body.px < r) {
    body.px = r;
    if (body.vx < 0) body.vx = -body.vx * bounce;
  }
  if (body.px > SCENE_WIDTH - r) {
    body.px = SCENE_WIDTH - r;
    if (body.vx > 0) body.vx = -body.vx * bounce;
  }
  if (body.py < r) {
    body.py = r;
    if (body.vy < 0) body.vy = -body.vy * bounce;
  }
  if (body.py > height - r) {
    body.py = height - r;
    if (body.vy > 0) body.vy = body.vy < 25 ? 0 : -body.vy * bounce;
    body.vx *= 0.98;
  }
}

export function separatePairs(bodies, bounce) {
  for (let pass = 0; pass < PAIR_PASSES; pass += 1) {
    for (let i = 0; i < bodies.length; i += 1) {
      for (let j = i + 1; j < bodies.length; j += 1) {
        const a = bodies[i];
        const b = bodies[j];
        let dx = b.px - a.px;
        let dy = b.py - a.py;
        const distance = Math.hypot(dx, dy);
        const overlap = a.r + b.r - distance;
        if (overlap <= 0) continue;
        let nx = 1;
        let ny = 0;
        if (distance > 0) {
          nx = dx / distance;
          ny = dy / distance;
        }
        a.px -= (nx * overlap) / 2;
        a.py -= (ny * overlap) / 2;
        b.px += (nx * overlap) / 2;
        b.py += (ny * overlap) / 2;
        const approach = (a.vx - b.vx) * nx + (a.vy - b.vy) * ny;
        if (approach > 0) {
          const impulse = ((1 + bounce) / 2) * approach;
          a.vx -= impulse * nx;
          a.vy -= impulse * ny;
          b.vx += impulse * nx;
          b.vy += impulse * ny;
        }
      }
    }
  }
}

// One step of the whole layer (the frame loop takes two half steps).
export function stepStickers(bodies, config, pointer, height, dt) {
  for (const body of bodies) {
    if (config.interactive) repel(body, pointer, height, dt);
    else body.hovering = false;
    integrate(body, config, height, dt);
  }
  separatePairs(bodies, config.bounce);
}

// Where a point in scene units falls on a body's rotated rectangle, in the
// sprite's own pixels, or null when it is outside.
export function localPoint(body, x, y) {
  const c = Math.cos(-body.angle);
  const s = Math.sin(-body.angle);
  const dx = x - body.px;
  const dy = y - body.py;
  const lx = dx * c - dy * s + body.w / 2;
  const ly = dx * s + dy * c + body.h / 2;
  if (lx < 0 || ly < 0 || lx >= body.w || ly >= body.h) return null;
  return { x: lx, y: ly };
}
