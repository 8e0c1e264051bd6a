// Snowballs and snowmen on the winter desktop: swiping along the snowbank
// rolls a snowball, snowballs are picked up, carried, thrown and stacked,
// three stacked ones become a snowman, and a double click bursts it. Plain
// state stepped with dt; the bank is the snow model's row of samples, read
// and changed through the callbacks the scene passes to `step`.

export const MIN_ORB_RADIUS = 10;
export const MAX_ORB_RADIUS = 30;
export const MAX_ORBS = 14;
export const MAX_FIGURES = 6;
export const GRAVITY = 780;
export const MAX_GIFT_FIGURES = 2;
export const BURST_SPEED = 420;
export const DOUBLE_CLICK_MS = 380;
export const DOUBLE_CLICK_PX = 28;
export const HOVER_PICK_S = 0.16;
export const STACK = 0.86;
export const FLICK_PX = 42;
export const ACCESSORY_PIECES = Object.freeze([
  { color: '#f77f00', radius: 3.4, shape: 'cone' },
  { color: '#d62828', radius: 3.6, shape: 'box' },
  { color: '#d62828', radius: 3.2, shape: 'box' },
  { color: '#d62828', radius: 2.8, shape: 'box' },
  { color: '#2b303a', radius: 2.4, shape: 'sphere' },
  { color: '#2b303a', radius: 2.4, shape: 'sphere' },
  { color: '#1f242d', radius: 2.2, shape: 'sphere' },
]);
// The snowman's profile from its base, in base radii.
export const PROFILE = Object.freeze({ belly: 0.74, chest: 1.21, head: 2.09, top: 3.3 });

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const between = (random, lo, hi) => lo + random() * (hi - lo);

// bank: { depthAt(x), surfaceAt(x), take(x, amount) → taken, add(x, amount, spread), samples }
export class FrostCraftEngine {
  constructor({ random = Math.random, now = () => performance.now() } = {}) {
    this.random = random;
    this.now = now;
    this.clear();
  }

  clear() {
    this.orbs = [];
    this.figures = [];
    this.bursts = [];
    this.held = null;
    this.pointer = null;
    this.previous = null;
    this.stepPointer = null;
    this.hoverTarget = null;
    this.hoverTime = 0;
    this.cooldown = 0;
    this.charge = 0;
    this.lastClick = null;
    this.serial = 0;
    this.width = 0;
    this.height = 0;
    this.bank = null;
  }

  groundHeightAt(x) {
    return this.bank ? this.bank.surfaceAt(x) : this.height;
  }

  // --- pointer -------------------------------------------------------------------
  setPointer(x, y) {
    if (!Number.isFinite(x) || !Number.isFinite(y)) {
      if (this.held) this.releaseGrab();
      this.pointer = null;
      this.previous = null;
      this.stepPointer = null;
      return;
    }
    const last = this.pointer;
    this.pointer = { x, y };
    if (this.held && last) {
      const dx = x - last.x;
      const dy = y - last.y;
      this.held.x = x;
      this.held.y = y;
      this.held.vx = 14 * dx;
      this.held.vy = 14 * dy;
    }
  }

  grabAt(x, y) {
    const t = this.now();
    for (const figure of this.figures) {
      const top = figure.baseY - PROFILE.top * figure.radius;
      if (Math.abs(x - figure.x) > figure.radius + 14 || y < top || y > figure.baseY + 10) continue;
      const last = this.lastClick;
      if (last && t - last.t <= DOUBLE_CLICK_MS && Math.hypot(x - last.x, y - last.y) <= DOUBLE_CLICK_PX) {
        this.lastClick = null;
        this.burstFigure(figure);
      } else {
        this.lastClick = { t, x, y };
      }
      return true;
    }
    if (this.held) {
      this.releaseGrab();
      return true;
    }
    for (let i = this.orbs.length - 1; i >= 0; i -= 1) {
      const orb = this.orbs[i];
      if (Math.hypot(orb.x - x, orb.y - y) <= orb.radius + 22) {
        this.pick(orb);
        return true;
      }
    }
    return false;
  }

  pick(orb) {
    // Lifting a snowball takes what stood on it off too.
    for (const other of this.orbs) if (other.base === orb) other.base = null;
    orb.base = null;
    orb.grounded = false;
    // In the hand it has no speed of its own until the pointer moves it.
    orb.vx = 0;
    orb.vy = 0;
    this.held = orb;
    // Movement counts from where it was taken.
    if (this.pointer) this.stepPointer = { ...this.pointer };
    this.hoverTarget = null;
    this.hoverTime = 0;
  }

  releaseGrab() {
    const orb = this.held;
    if (!orb) return;
    this.held = null;
    this.cooldown = 0.45;
    orb.vx = clamp(orb.vx, -520, 520);
    orb.vy = clamp(orb.vy, -520, 520);
    let best = null;
    for (const other of this.orbs) {
      if (other === orb) continue;
      const reach = orb.radius + other.radius;
      const dy = other.y - orb.y;
      if (Math.abs(other.x - orb.x) <= 0.85 * reach && dy >= -0.3 * other.radius && dy <= 1.6 * reach) {
        const d = Math.hypot(other.x - orb.x, dy);
        if (!best || d < best.d) best = { other, d };
      }
    }
    if (best) this.stackOn(orb, best.other);
  }

  stackOn(orb, base) {
    orb.base = base;
    orb.x = base.x;
    orb.y = base.y - STACK * (orb.radius + base.radius);
    orb.vx = 0;
    orb.vy = 0;
  }

  // --- snow sprays -------------------------------------------------------------------
  scatterSnow(x, y, radius, vx = 0, energy = 1) {
    const random = this.random;
    const count = Math.round(14 + 0.7 * radius);
    for (let i = 0; i < count; i += 1) {
      const kind = i % 5 === 0 ? 'mist' : i % 5 === 1 ? 'fine' : 'grain';
      const spread = between(random, -1, 1);
      const up =
        kind === 'mist'
          ? between(random, 22, 66)
          : kind === 'fine'
            ? between(random, 46, 82)
            : between(random, 55, 189);
      const life =
        kind === 'mist'
          ? between(random, 0.26, 0.44)
          : kind === 'fine'
            ? between(random, 0.85, 1.1)
            : between(random, 0.45, 0.8);
      this.bursts.push({
        x: x + spread * radius * 0.7,
        y: y + between(random, 0, 0.5) * radius,
        vx: vx * 0.24 + spread * energy * (kind === 'mist' ? 95 : 185),
        vy: -energy * up,
        radius:
          kind === 'mist'
            ? between(random, 3, 6)
            : kind === 'fine'
              ? between(random, 0.8, 1.4)
              : between(random, 1.4, 2.6),
        life,
        maxLife: life,
        kind,
      });
    }
  }

  burstOrb(orb, accumulation) {
    const energy = clamp(orb.vy / 610, 0.7, 1.28);
    this.scatterSnow(orb.x, orb.y, orb.radius, orb.vx, energy);
    if (accumulation && this.bank) this.bank.add(orb.x, 0.14 * orb.radius, [1, 0.6, 0.25]);
    this.orbs = this.orbs.filter((o) => o !== orb);
    for (const other of this.orbs) if (other.base === orb) other.base = null;
  }

  burstFigure(figure) {
    const r = figure.radius;
    this.scatterSnow(figure.x, figure.baseY - PROFILE.belly * r, r, 0, 0.92);
    this.scatterSnow(figure.x, figure.baseY - PROFILE.head * r, 0.75 * r, 0, 0.6);
    const random = this.random;
    for (const piece of ACCESSORY_PIECES) {
      const angle = -Math.PI * between(random, 0.1, 0.9);
      const speed = between(random, 60, 125);
      const life = between(random, 0.75, 1.1);
      this.bursts.push({
        x: figure.x + between(random, -0.4, 0.4) * r,
        y: figure.baseY - PROFILE.chest * r,
        vx: Math.cos(angle) * speed,
        vy: Math.sin(angle) * speed,
        radius: piece.radius,
        life,
        maxLife: life,
        color: piece.color,
        shape: piece.shape,
        spin: between(random, -9, 9),
        angle: 0,
      });
    }
    this.figures = this.figures.filter((f) => f !== figure);
  }

  // --- snowmen ---------------------------------------------------------------------------
  addFigure(x, radius, gift = false) {
    const r = clamp(radius, 21, 32);
    const inside = clamp(x, r + 12, Math.max(r + 12, this.width - r - 12));
    const figure = {
      id: (this.serial += 1),
      x: inside,
      baseY: this.groundHeightAt(inside),
      radius: r,
      middle: 0.83 * r,
      head: 0.75 * r,
      phase: this.random() * Math.PI * 2,
      gift,
      bornAt: this.now(),
    };
    this.figures.push(figure);
    return figure;
  }

  // A helper's snowman: the oldest gift makes room; the user's never do.
  buildGiftSnowman(x, baseY, radius) {
    const gifts = this.figures.filter((f) => f.gift);
    if (gifts.length >= MAX_GIFT_FIGURES || this.figures.length >= MAX_FIGURES) {
      if (!gifts.length) return null;
      this.figures = this.figures.filter((f) => f !== gifts[0]);
    }
    const figure = this.addFigure(x, radius, true);
    if (Number.isFinite(baseY)) figure.baseY = baseY;
    return figure;
  }

  // Three snowballs one above the other become a snowman (one a step).
  assemble() {
    if (this.orbs.length < 3 || this.figures.length >= MAX_FIGURES) return false;
    const free = (o) => o !== this.held;
    for (const base of this.orbs) {
      if (!free(base) || !base.grounded || base.base) continue;
      const above = (lower, upper, reach, rise) =>
        upper !== lower &&
        free(upper) &&
        (upper.base === lower ||
          (Math.abs(upper.x - lower.x) <= reach * (lower.radius + upper.radius) &&
            lower.y - upper.y > 0 &&
            lower.y - upper.y <= rise * (lower.radius + upper.radius)));
      const middle = this.orbs.find((o) => above(base, o, 0.78, 1.25));
      if (!middle) continue;
      const top = this.orbs.find((o) => o !== base && above(middle, o, 0.82, 1.3));
      if (!top) continue;
      const radius = clamp(0.46 * (base.radius + middle.radius + top.radius), 21, 32);
      this.orbs = this.orbs.filter((o) => o !== base && o !== middle && o !== top);
      this.addFigure(base.x, radius, false);
      return true;
    }
    return false;
  }

  // --- rolling --------------------------------------------------------------------------
  roll(dx, dy, accumulation) {
    if (Math.abs(dx) < 1.5 || Math.abs(dx) < 0.7 * Math.abs(dy)) return;
    const p = this.pointer;
    if (Math.abs(dx) >= 5) {
      for (const orb of this.orbs) {
        if (orb === this.held || Math.hypot(orb.x - p.x, orb.y - p.y) > orb.radius + 22) continue;
        orb.vx = clamp(orb.vx + 5.2 * dx, -380, 380);
        if (orb.grounded && this.bank) this.grow(orb, this.bank.take(orb.x, 0.45), 0.25);
        return;
      }
    }
    if (!accumulation || !this.bank || this.orbs.length >= MAX_ORBS) return;
    const surface = this.bank.surfaceAt(p.x);
    if (this.bank.depthAt(p.x) < 4 || p.y < surface - 26 || p.y > this.height + 4) return;
    this.charge += Math.abs(dx);
    if (this.charge < 34) return;
    this.charge = 0;
    const taken = this.bank.take(p.x, 2.8, 1.26);
    if (taken <= 0.4) return;
    const radius = clamp(10 + 0.9 * taken, 10, 16);
    const x = clamp(p.x, radius, this.width - radius);
    this.orbs.push(this.makeOrb(x, this.groundHeightAt(x) - radius, radius, clamp(5.2 * dx, -260, 260)));
  }

  makeOrb(x, y, radius, vx = 0) {
    return { id: (this.serial += 1), x, y, vx, vy: 0, radius, angle: 0, grounded: true, compression: 0, base: null };
  }

  grow(orb, taken, share) {
    orb.radius = Math.min(MAX_ORB_RADIUS, orb.radius + share * taken);
  }

  hover(dt) {
    if (this.held || this.cooldown > 0 || !this.pointer || !this.stepPointer) {
      this.hoverTarget = null;
      this.hoverTime = 0;
      return;
    }
    const moved = Math.hypot(this.pointer.x - this.stepPointer.x, this.pointer.y - this.stepPointer.y);
    if (moved >= 6) {
      this.hoverTarget = null;
      this.hoverTime = 0;
      return;
    }
    let target = null;
    for (let i = this.orbs.length - 1; i >= 0; i -= 1) {
      const orb = this.orbs[i];
      if (Math.hypot(orb.x - this.pointer.x, orb.y - this.pointer.y) <= orb.radius + 14) {
        target = orb;
        break;
      }
    }
    if (target !== this.hoverTarget) {
      this.hoverTarget = target;
      this.hoverTime = 0;
    }
    if (!target) return;
    this.hoverTime += dt;
    if (this.hoverTime >= HOVER_PICK_S) this.pick(target);
  }

  // --- the step ---------------------------------------------------------------------------
  step(dt, width, height, bank, accumulation) {
    this.width = width;
    this.height = height;
    this.bank = bank;
    this.cooldown = Math.max(0, this.cooldown - dt);
    if (this.pointer && this.stepPointer && !this.held) {
      this.roll(this.pointer.x - this.stepPointer.x, this.pointer.y - this.stepPointer.y, accumulation);
    }
    this.hover(dt);
    // A flick is judged by how far the pointer went since the last step, so
    // a burst of pointer events in one step counts as one movement.
    const flick =
      this.held &&
      this.pointer &&
      this.stepPointer &&
      Math.hypot(this.pointer.x - this.stepPointer.x, this.pointer.y - this.stepPointer.y) >= FLICK_PX;
    this.stepPointer = this.pointer ? { ...this.pointer } : null;
    if (flick) this.releaseGrab();
    if (this.held) this.carry();
    for (const orb of [...this.orbs]) {
      if (orb === this.held) continue;
      if (orb.base && (this.held === orb.base || !this.orbs.includes(orb.base))) orb.base = null;
      if (orb.base) {
        orb.x = orb.base.x;
        orb.y = orb.base.y - STACK * (orb.radius + orb.base.radius);
        orb.vx = 0;
        orb.vy = 0;
        orb.grounded = false;
        orb.compression *= Math.exp(-13 * dt);
        continue;
      }
      this.fall(orb, dt, accumulation);
    }
    this.collide();
    this.assemble();
    for (const figure of this.figures) figure.baseY = this.groundHeightAt(figure.x);
    this.stepBursts(dt);
  }

  carry() {
    const orb = this.held;
    for (const other of this.orbs) {
      if (other === orb) continue;
      const reach = orb.radius + other.radius;
      const dy = other.y - orb.y;
      if (Math.abs(other.x - orb.x) <= 0.82 * reach && dy >= 2 && dy <= 1.38 * reach) {
        this.held = null;
        this.stackOn(orb, other);
        this.cooldown = 0.5;
        return;
      }
    }
  }

  fall(orb, dt, accumulation) {
    orb.vy += GRAVITY * dt;
    orb.x += orb.vx * dt;
    orb.y += orb.vy * dt;
    if (orb.x < orb.radius) {
      orb.x = orb.radius;
      orb.vx = Math.abs(orb.vx) * 0.45;
    }
    if (orb.x > this.width - orb.radius) {
      orb.x = this.width - orb.radius;
      orb.vx = -Math.abs(orb.vx) * 0.45;
    }
    const ground = this.groundHeightAt(orb.x);
    if (orb.y + orb.radius >= ground) {
      if (orb.vy >= BURST_SPEED) {
        this.burstOrb(orb, accumulation);
        return;
      }
      if (orb.vy > 90) orb.compression = Math.max(orb.compression, Math.min(0.16, orb.vy / 2200));
      orb.y = ground - orb.radius;
      orb.vy = 0;
      orb.grounded = true;
      orb.vx *= Math.pow(0.085, dt);
      if (Math.abs(orb.vx) < 4) orb.vx = 0;
      if (Math.abs(orb.vx) > 28 && accumulation && this.bank)
        this.grow(orb, this.bank.take(orb.x, Math.abs(orb.vx) * dt * 0.012), 0.22);
    } else {
      orb.grounded = false;
    }
    orb.compression *= Math.exp(-13 * dt);
    orb.angle += (orb.vx * dt) / Math.max(8, orb.radius);
  }

  collide() {
    const free = this.orbs.filter((o) => o !== this.held);
    for (let i = 0; i < free.length; i += 1) {
      for (let j = i + 1; j < free.length; j += 1) {
        const a = free[i];
        const b = free[j];
        if (a.base === b || b.base === a || a.base || b.base) continue;
        const dx = b.x - a.x;
        const dy = b.y - a.y;
        const d = Math.hypot(dx, dy);
        const overlap = a.radius + b.radius - d;
        if (overlap <= 0) continue;
        const nx = d > 0 ? dx / d : 1;
        const ny = d > 0 ? dy / d : 0;
        a.x -= (nx * overlap) / 2;
        a.y -= (ny * overlap) / 2;
        b.x += (nx * overlap) / 2;
        b.y += (ny * overlap) / 2;
        const approach = (a.vx - b.vx) * nx + (a.vy - b.vy) * ny;
        if (approach > 0) {
          const impulse = 0.68 * approach;
          a.vx -= impulse * nx;
          a.vy -= impulse * ny;
          b.vx += impulse * nx;
          b.vy += impulse * ny;
        }
      }
    }
  }

  stepBursts(dt) {
    const kept = [];
    for (const p of this.bursts) {
      p.life -= dt;
      if (p.life <= 0) continue;
      const light = p.kind === 'mist' || p.kind === 'fine';
      const drag = p.kind === 'mist' ? Math.exp(-3.8 * dt) : Math.exp(-1.15 * dt);
      p.vx *= drag;
      p.vy = p.vy * drag + GRAVITY * (light ? 0.15 : 0.88) * dt;
      p.x += p.vx * dt;
      p.y += p.vy * dt;
      if (p.angle !== undefined) p.angle += p.spin * dt;
      if (!p.color && p.vy > 0 && p.y >= this.groundHeightAt(p.x)) continue;
      kept.push(p);
    }
    this.bursts = kept;
  }
}

// The bank callbacks over the snow model's samples of the bottom row.
export function bankAccess(snow, { snowDepth, bankSurface }) {
  const index = (x) => Math.round((Math.min(snow.width, Math.max(0, x)) / snow.width) * (snow.bank.length - 1));
  return {
    depthAt: (x) => snowDepth(snow.bank, x / snow.width),
    surfaceAt: (x) => bankSurface(snow, x),
    // Takes up to `amount` from the sample under x and up to `neighbour`
    // from each side; answers what was taken.
    take(x, amount, neighbour = 0) {
      const i = index(x);
      let taken = 0;
      const from = (k, most) => {
        if (k < 0 || k >= snow.bank.length || most <= 0) return;
        const t = Math.min(most, snow.bank[k]);
        snow.bank[k] -= t;
        taken += t;
      };
      from(i, amount);
      from(i - 1, neighbour);
      from(i + 1, neighbour);
      if (taken > 0) snow.revision += 1;
      return taken;
    },
    // Adds snow to the five samples around x, by the given weights from the
    // centre outwards, up to the bank's maximum depth.
    add(x, amount, weights = [1]) {
      const i = index(x);
      const limit = snow.config.maxDepth;
      weights.forEach((w, k) => {
        for (const j of k === 0 ? [i] : [i - k, i + k]) {
          if (j < 0 || j >= snow.bank.length) continue;
          snow.bank[j] = Math.min(limit, snow.bank[j] + amount * w);
        }
      });
      snow.revision += 1;
    },
  };
}
