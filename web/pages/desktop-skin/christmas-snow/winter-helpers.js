// The winter helpers: a gift the sleigh drops, out of which a helper pops to
// roll a snowman beside it, and a snowplow that clears the window ledge with
// the most snow, throwing the snow off its right end. Plain state stepped
// with dt; `sync` hands the state to the drawing the scene gave (if any).
//
// world: { width, height, groundAt(x), ledges: the snow's ledges (Map),
//   sleigh: the sleigh in the sky or null, config: the winter block,
//   tree: { x, scale } or null, craft: the snowball engine,
//   shed(x, y, h, side): falling snow clumps, revise(): the ledge samples changed }

export const GIFT_RADIUS = 21;
export const DELIVERY = Object.freeze({
  lid: [0.18, 0.62],
  popOut: [0.4, 1.05],
  roll: [1.1, 2.8],
  lift: [3, 4.05],
  build: 4.2,
  end: 5.6,
});
export const PLOW_DEEP = 5;
export const PLOW_AVERAGE = 1.8;
export const PLOW_LOAD = 5;
export const PLOW_THROW_MAX = 10;
const SITE_STEPS = [100, 150, 200, 250, 300];

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

// The building site for a gift snowman beside a gift at x: first towards
// the middle of the screen, then away; a place near a snowman or the tree
// does not fit; the middle of the screen when none does.
export function chooseSite({ x, scale, width, snowmen = [], tree = null }) {
  const radius = GIFT_RADIUS * scale;
  const inward = x <= width / 2 ? 1 : -1;
  let best = null;
  for (const side of [inward, -inward]) {
    for (const step of SITE_STEPS) {
      const at = clamp(x + side * step * scale, 1.7 * radius, width - 1.7 * radius);
      let score = -Math.abs(at - x);
      let fits = true;
      for (const f of snowmen) {
        if (Math.abs(f.x - at) >= 1.7 * radius + 1.7 * f.radius) continue;
        score -= f.gift ? 500 : 1000;
        fits = false;
      }
      if (tree && Math.abs(tree.x - at) < 1.7 * radius + 90 * tree.scale) {
        score -= 400;
        fits = false;
      }
      if (fits && (!best || score > best.score)) best = { x: at, score };
    }
  }
  return best ? best.x : width / 2;
}

// The amount of snow a ledge holds, or 0 when it is too little to plow.
export function plowWorth(ledge) {
  const samples = ledge.samples;
  if (!samples.length) return 0;
  let sum = 0;
  let deepest = 0;
  for (const d of samples) {
    sum += d;
    deepest = Math.max(deepest, d);
  }
  if (deepest <= PLOW_DEEP && sum / samples.length <= PLOW_AVERAGE) return 0;
  return sum * ((ledge.x2 - ledge.x1) / Math.max(1, samples.length - 1));
}

// The plow's size on its ledge: smaller near the ends and on narrow or
// high-up ledges.
export function plowSize(ledge, distance) {
  const span = ledge.x2 - ledge.x1;
  return Math.max(0, Math.min(1, ledge.y / 34, span / 52, distance / 19, (span + 26 - distance) / 24));
}

export class WinterHelpers {
  constructor({ random = Math.random, view = null } = {}) {
    this.random = random;
    this.view = view;
    this.clear();
  }

  clear() {
    this.delivery = null;
    this.plow = null;
    this.plowWait = 1;
    this.sleighSeen = null;
    this.dropped = false;
  }

  stopPlow() {
    if (this.plow) this.plowWait = 5;
    this.plow = null;
  }

  step(dt, world) {
    this.stepDelivery(dt, world);
    this.stepPlow(dt, world);
  }

  // --- the gift -------------------------------------------------------------------

  stepDelivery(dt, world) {
    const { config, width } = world;
    const sleigh = world.sleigh;
    if (sleigh !== this.sleighSeen) {
      this.sleighSeen = sleigh;
      this.dropped = false;
    }
    if (config.showSleigh === false) {
      this.delivery = null;
      return;
    }
    if (sleigh && !this.dropped && !this.delivery && sleigh.x >= 0 && sleigh.x <= width) {
      const past = sleigh.dir > 0 ? sleigh.x >= 0.27 * width : sleigh.x <= 0.73 * width;
      if (past) {
        this.dropped = true;
        const scale = Math.max(0.7, sleigh.scale);
        this.delivery = {
          x: sleigh.x - sleigh.dir * 27 * scale,
          y: sleigh.y + 10 * scale,
          vx: 40 * sleigh.dir,
          vy: 16,
          scale,
          radius: GIFT_RADIUS * scale,
          age: 0,
          landed: false,
          site: null,
          side: 1,
          built: false,
        };
      }
    }
    const d = this.delivery;
    if (!d) return;
    if (!d.landed) {
      d.vy += 440 * dt;
      d.x = clamp(d.x + d.vx * dt, d.radius, width - d.radius);
      d.y += d.vy * dt;
      const ground = world.groundAt(d.x);
      if (d.y < ground - 10 * d.scale) return;
      d.y = ground;
      d.landed = true;
      d.age = 0;
      world.craft.scatterSnow(d.x, ground - 4, d.radius, 0, 0.7);
      d.site = chooseSite({ x: d.x, scale: d.scale, width, snowmen: world.craft.figures, tree: world.tree });
      d.side = d.site >= d.x ? 1 : -1;
      return;
    }
    d.age += dt;
    d.y = world.groundAt(d.x);
    if (!d.built && d.age >= DELIVERY.build) {
      d.built = true;
      const radius = clamp(24 * d.scale, 21, 32);
      const figure = world.craft.buildGiftSnowman(d.site, world.groundAt(d.site), radius);
      world.craft.scatterSnow(d.site, world.groundAt(d.site) - radius, radius, 0, 0.8);
      d.figure = figure ? figure.id : null;
    }
    if (d.age >= DELIVERY.end) this.delivery = null;
  }

  // Where the helper is and what it does at the delivery's age (for drawing).
  static helperPose(d) {
    const phase = (range) => clamp((d.age - range[0]) / (range[1] - range[0]), 0, 1);
    const lid = phase(DELIVERY.lid);
    const out = phase(DELIVERY.popOut);
    const roll = phase(DELIVERY.roll);
    const lift = phase(DELIVERY.lift);
    const x = d.x + (d.site - d.x) * roll;
    return {
      lid,
      out,
      roll,
      lift,
      x,
      ball: d.age >= DELIVERY.roll[0] && !d.built ? 6 + 20 * roll : 0,
      cheer: d.age >= DELIVERY.lift[1],
      visible: d.landed && d.age >= DELIVERY.popOut[0],
    };
  }

  // --- the snowplow -----------------------------------------------------------------

  stepPlow(dt, world) {
    const { config } = world;
    if (!config.accumulation || !config.snowPlow) {
      this.plow = null;
      return;
    }
    if (!this.plow) {
      this.plowWait -= dt;
      if (this.plowWait > 0) return;
      this.plowWait = 1;
      let best = null;
      for (const ledge of world.ledges.values()) {
        const worth = plowWorth(ledge);
        if (worth > 0 && (!best || worth > best.worth)) best = { ledge, worth };
      }
      if (!best) return;
      this.plow = { key: best.ledge.key, distance: 0, next: 0, load: 0, x: best.ledge.x1, y: best.ledge.y, size: 0 };
    }
    const plow = this.plow;
    const ledge = world.ledges.get(plow.key);
    if (!ledge) {
      this.stopPlow();
      return;
    }
    const span = ledge.x2 - ledge.x1;
    plow.distance += Math.max(98, world.width / 8) * dt;
    plow.x = ledge.x1 + plow.distance;
    plow.y = ledge.y;
    plow.size = plowSize(ledge, plow.distance);
    const n = ledge.samples.length;
    let changed = false;
    while (plow.next < n && ledge.x1 + (span * plow.next) / Math.max(1, n - 1) <= plow.x) {
      plow.load += ledge.samples[plow.next];
      if (ledge.samples[plow.next] > 0) changed = true;
      ledge.samples[plow.next] = 0;
      plow.next += 1;
    }
    if (changed && world.revise) world.revise();
    const atEnd = plow.next >= n;
    if (plow.load >= PLOW_LOAD || (atEnd && plow.load > 0.4)) {
      const h = Math.min(PLOW_THROW_MAX, plow.load);
      const x = Math.min(plow.x, ledge.x2) + 8;
      const clumps = Math.max(1, Math.round(h / 2.5));
      for (let k = 0; k < clumps; k += 1) world.shed(x, ledge.y - 4, h, 1);
      plow.load = 0;
    }
    if (plow.distance >= span + 26) this.stopPlow();
  }

  sync(t) {
    if (this.view) this.view.update(this, t);
  }

  dispose() {
    if (this.view) this.view.dispose();
    this.view = null;
  }
}
