// The toy companions of the winter desktop: little figures of six kinds that
// walk on the snowbank and on the tops of windows, jump off, climb ladders
// and window sides, throw snowballs, and can be gripped, carried, thrown and
// tapped; and the parcels the sleigh drops for them. Plain state stepped
// with dt; the scene hands each step the world it lives in (below), and the
// pointer comes through `press`, `move` and `release`.
//
// world: { width, height, groundAt(x) → the bank's surface y,
//   ledges: [{ key, x1, x2, y, leftEnd, rightEnd, roofAt(x) }],
//   sleigh: the sleigh in the sky or null, tree: { x, foot, scale } or null,
//   snowmen: [{ x, baseY, radius }], burst(x, y, radius, vx, energy) }

export const KINDS = 6;
export const MAX_EFFECTS = 36;
export const MAX_SHOTS = 6;
export const MAX_PARCELS = 16;
export const GRAVITY = 840;
export const SHOT_GRAVITY = 520;
export const PARCEL_GRAVITY = 385;
export const MODES = Object.freeze(['walk', 'air', 'held', 'wall', 'ladder', 'play']);
const START_SPOTS = [0.5, 0.17, 0.83];
const CLIMB_SPEED = 68;
const TAP_MEMORY_MS = 2000;
const REGRIP_MS = 550;
const PARCEL_REST = 5;
const EFFECT_LIFE = 0.83;

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const between = (random, lo, hi) => lo + random() * (hi - lo);

export const figureScale = (height) => clamp(height / 620, 0.72, 1.12);
export const paceOf = (id) => 17 + ((7 * id) % 13);
// Where a companion is gripped: a box around its body (turned on a wall).
export const bodyCentre = (c, scale) =>
  c.mode === 'wall' ? { x: c.x + c.wallSide * 17 * scale, y: c.y } : { x: c.x, y: c.y - 17 * scale };

function makeCompanion(id, kind, x) {
  return {
    id,
    kind,
    x,
    y: null,
    mode: 'walk',
    ledge: null,
    dir: id % 2 === 0 ? 1 : -1,
    pace: paceOf(id),
    stride: 0,
    wait: 0,
    wobble: 0,
    spin: 0,
    spinning: false,
    taps: 0,
    lastTap: null,
    vx: 0,
    vy: 0,
    canopy: false,
    climbFrom: 0,
    climbSpeed: 0,
    climbTime: 0,
    wallSide: 0,
    play: 0,
    thrown: false,
  };
}

export class HolidayParade {
  constructor({ random = Math.random, now = () => performance.now(), width = 1200, height = 675 } = {}) {
    this.random = random;
    this.now = now;
    this.width = width;
    this.height = height;
    this.companions = [];
    this.effects = [];
    this.parcels = [];
    this.shots = [];
    this.grip = null;
    this.trickWait = 4;
    this.tricks = 0;
    this.turn = 0;
    this.serial = 0;
    this.sleighSeen = null;
    this.drops = 0;
    this.config = { parade: true, companions: [1, 1, 1, 1, 1, 1], showSleigh: true, showTree: true };
    this.world = null;
  }

  get scale() {
    return figureScale(this.height);
  }

  get held() {
    return this.grip && this.grip.lifted ? this.grip.companion : null;
  }

  // The companions the configuration asks for, kind by kind; those that stay
  // keep where they are and what they do.
  configure(config = {}) {
    this.config = { ...this.config, ...config };
    const counts =
      this.config.parade === false ? [] : Array.isArray(this.config.companions) ? this.config.companions : [];
    const existing = new Map(this.companions.map((c) => [c.id, c]));
    const next = [];
    for (let kind = 0; kind < KINDS; kind += 1) {
      const count = clamp(Math.floor(Number(counts[kind]) || 0), 0, 3);
      for (let n = 0; n < count; n += 1) {
        const id = kind + KINDS * n;
        next.push(existing.get(id) || makeCompanion(id, kind, (this.width * (kind + START_SPOTS[n])) / KINDS));
      }
    }
    this.companions = next;
    if (this.grip && !next.includes(this.grip.companion)) this.grip = null;
    if (!next.length) {
      this.shots = [];
      this.effects = [];
    }
    if (this.config.showSleigh === false) this.parcels = [];
  }

  resize(width, height) {
    if (!(width > 0) || !(height > 0)) return;
    const ratio = width / this.width;
    for (const c of this.companions) {
      c.x *= ratio;
      if (c.mode === 'walk' && !c.ledge) c.y = null; // back on the bank at the next step
    }
    for (const p of this.parcels) p.x *= ratio;
    this.width = width;
    this.height = height;
  }

  // Parcels, shots and effects go with the snow; the companions stay.
  clear() {
    this.parcels = [];
    this.shots = [];
    this.effects = [];
  }

  // --- floors ------------------------------------------------------------------

  ledgeOf(key) {
    if (!key || !this.world) return null;
    return this.world.ledges.find((l) => l.key === key) || null;
  }

  floorY(c) {
    const ledge = this.ledgeOf(c.ledge);
    return ledge ? ledge.roofAt(c.x) : this.world.groundAt(c.x);
  }

  // The highest roof (or the ground) passed on the way down from y0 to y1.
  landing(x, y0, y1) {
    let best = null;
    for (const ledge of this.world.ledges) {
      if (ledge.y < 42 || x < ledge.x1 || x > ledge.x2) continue;
      const roof = ledge.roofAt(x);
      if (y0 <= roof && y1 >= roof && (!best || roof < best.y)) best = { y: roof, key: ledge.key };
    }
    if (best) return best;
    const ground = this.world.groundAt(x);
    return y1 >= ground ? { y: ground, key: null } : null;
  }

  // --- movement ------------------------------------------------------------------

  jump(c, vx, vy) {
    c.mode = 'air';
    c.ledge = null;
    c.vx = vx;
    c.vy = vy;
    c.canopy = false;
    c.wait = 0;
  }

  walk(c, dt) {
    const s = this.scale;
    const ledge = this.ledgeOf(c.ledge);
    if (c.ledge && !ledge) {
      this.jump(c, 42 * c.dir, -52);
      return;
    }
    if (c.wait > 0) {
      c.wait -= dt;
    } else {
      if (this.random() < 0.23 * dt) {
        c.wait = between(this.random, 0.5, 2.5);
        if (this.random() < 0.5) c.dir = -c.dir;
      } else {
        c.x += c.dir * c.pace * dt;
        c.stride += c.pace * dt;
      }
      const lo = ledge ? ledge.x1 + 18 * s : 18 * s;
      const hi = ledge ? ledge.x2 - 18 * s : this.width - 18 * s;
      if ((c.dir < 0 && c.x <= lo) || (c.dir > 0 && c.x >= hi)) {
        c.x = lo <= hi ? clamp(c.x, lo, hi) : (lo + hi) / 2;
        c.dir = -c.dir;
        if (ledge && this.random() < 0.55) {
          this.jump(c, -115 * c.dir, -160);
          return;
        }
        c.wait = 0.6;
      }
    }
    c.y = this.floorY(c);
  }

  fly(c, dt) {
    const s = this.scale;
    const y0 = c.y;
    c.vy += GRAVITY * dt;
    if (!c.canopy && !c.spinning && c.vy > 85 && this.world.groundAt(c.x) - c.y > 115 * s) c.canopy = true;
    if (c.canopy) {
      c.vy = Math.min(c.vy, 88);
      c.vx *= Math.exp(-2 * dt);
    }
    c.x += c.vx * dt;
    c.y += c.vy * dt;
    if (c.spinning) c.spin += 11 * dt;
    if (c.y < 48 * s && c.vy < 0) {
      c.y = 48 * s;
      c.vy = -c.vy * 0.2;
    }
    const side = 17 * s;
    if (c.x < side) {
      c.x = side;
      c.vx *= -0.52;
    }
    if (c.x > this.width - side) {
      c.x = this.width - side;
      c.vx *= -0.52;
    }
    if (c.vy <= 0) return;
    const floor = this.landing(c.x, y0, c.y);
    if (!floor) return;
    c.y = floor.y;
    c.ledge = floor.key;
    c.mode = 'walk';
    c.vx = 0;
    c.vy = 0;
    c.canopy = false;
    c.spinning = false;
    c.spin = 0;
    c.wait = 0.45;
    c.wobble = 1;
  }

  climbWall(c, dt) {
    const side = c.wallSide;
    if (!c.ledge) {
      // The screen's edge: a short climb, then a leap back in.
      c.climbTime += dt;
      c.y -= CLIMB_SPEED * dt;
      if (c.climbTime >= 2.4 || c.y <= 60) this.jump(c, 170 * side, -85);
      return;
    }
    const ledge = this.ledgeOf(c.ledge);
    if (!ledge) {
      this.jump(c, 60 * side, 0);
      return;
    }
    c.y -= CLIMB_SPEED * dt;
    const end = side < 0 ? ledge.leftEnd : ledge.rightEnd;
    if (c.y > end) {
      this.jump(c, 60 * side, 0);
      return;
    }
    if (c.y <= ledge.y) {
      c.x = side < 0 ? ledge.x1 + 15 : ledge.x2 - 15;
      c.mode = 'walk';
      c.dir = -side;
      c.y = ledge.roofAt(c.x);
      c.wait = 0.3;
    }
  }

  climbLadder(c, dt) {
    const ledge = this.ledgeOf(c.ledge);
    if (!ledge) {
      this.jump(c, 0, 0);
      return;
    }
    c.y -= c.climbSpeed * dt;
    const roof = ledge.roofAt(c.x);
    if (c.y <= roof) {
      c.y = roof;
      c.mode = 'walk';
      c.wait = 0.4;
    }
  }

  playStep(c, dt) {
    const ledge = this.ledgeOf(c.ledge);
    if (c.ledge && !ledge) {
      this.jump(c, 42 * c.dir, -52);
      return;
    }
    c.dir = c.x < this.width / 2 ? 1 : -1;
    c.play -= dt;
    if (!c.thrown && c.play <= 2.2 - 0.9) {
      c.thrown = true;
      this.throwFrom(c);
    }
    c.y = this.floorY(c);
    if (c.play <= 0) {
      c.mode = 'walk';
      c.wait = 0.2;
    }
  }

  // Walkers on one floor that come too close turn away from each other.
  keepApart() {
    const s = this.scale;
    const walkers = this.companions.filter((c) => c.mode === 'walk');
    for (let i = 0; i < walkers.length; i += 1) {
      for (let j = i + 1; j < walkers.length; j += 1) {
        const a = walkers[i];
        const b = walkers[j];
        if (a.ledge !== b.ledge || Math.abs(a.x - b.x) >= 36 * s) continue;
        const [left, right] = a.x <= b.x ? [a, b] : [b, a];
        left.dir = -1;
        right.dir = 1;
      }
    }
  }

  // Every 5..9 s one walker does a trick: every other time one standing
  // well below a window climbs a ladder up to it, else the next in turn
  // stops to throw a snowball.
  trick(dt) {
    this.trickWait -= dt;
    if (this.trickWait > 0) return;
    this.trickWait = between(this.random, 5, 9);
    const walkers = this.companions.filter((c) => c.mode === 'walk' && !(this.grip && this.grip.companion === c));
    if (!walkers.length) return;
    this.tricks += 1;
    if (this.tricks % 2 === 0) {
      for (const c of walkers) {
        for (const ledge of this.world.ledges) {
          if (ledge.y < 55 || c.ledge === ledge.key) continue;
          if (c.x < ledge.x1 + 16 || c.x > ledge.x2 - 16 || c.y - ledge.y <= 62) continue;
          const roof = ledge.roofAt(c.x);
          c.mode = 'ladder';
          c.ledge = ledge.key;
          c.climbFrom = c.y;
          c.climbSpeed = Math.max(85, (c.y - roof) / 4);
          return;
        }
      }
    }
    const c = walkers[this.turn % walkers.length];
    this.turn += 1;
    c.mode = 'play';
    c.play = 2.2;
    c.thrown = false;
  }

  // --- snowballs ---------------------------------------------------------------------

  targetFor(c) {
    const far = (x, y) => Math.hypot(x - c.x, y - c.y) > 70;
    const s = this.scale;
    let best = null;
    for (const o of this.companions) {
      if (o === c || o.mode !== 'walk' || o.y === null) continue;
      const y = o.y - 14 * s;
      if (!far(o.x, y)) continue;
      const d = Math.hypot(o.x - c.x, y - c.y);
      if (!best || d < best.d) best = { x: o.x, y, d };
    }
    if (best) return best;
    for (const f of this.world.snowmen || []) {
      const y = f.baseY - 1.2 * f.radius;
      if (far(f.x, y)) return { x: f.x, y };
    }
    const tree = this.world.tree;
    if (tree) return { x: tree.x, y: tree.foot - 90 * tree.scale };
    const x = this.width - c.x;
    return { x, y: this.world.groundAt(x) - 6 };
  }

  throwFrom(c) {
    if (this.shots.length >= MAX_SHOTS || !this.world) return null;
    const s = this.scale;
    const x = c.x + c.dir * 39 * s;
    const y = c.y - 21 * s;
    const target = this.targetFor(c);
    const time = clamp(Math.hypot(target.x - x, target.y - y) / 450, 0.48, 1.55);
    const shot = {
      x,
      y,
      vx: (target.x - x) / time,
      vy: (target.y - y) / time - 0.5 * SHOT_GRAVITY * time,
      age: 0,
      time,
      tx: target.x,
      ty: target.y,
    };
    this.shots.push(shot);
    return shot;
  }

  stepShots(dt) {
    const kept = [];
    const s = this.scale;
    for (const shot of this.shots) {
      shot.vy += SHOT_GRAVITY * dt;
      shot.x += shot.vx * dt;
      shot.y += shot.vy * dt;
      shot.age += dt;
      if (shot.age < shot.time) {
        kept.push(shot);
        continue;
      }
      if (this.world.burst) this.world.burst(shot.tx, shot.ty, 9, shot.vx, 0.5);
      for (const c of this.companions) {
        if (c.mode !== 'walk' && c.mode !== 'play') continue;
        if (this.grip && this.grip.companion === c) continue;
        if (Math.hypot(c.x - shot.tx, c.y - 14 * s - shot.ty) <= 42) this.jump(c, 0, -150);
      }
    }
    this.shots = kept;
  }

  // --- stars and hearts ---------------------------------------------------------------

  sparkle(x, y, count) {
    for (let i = 0; i < count; i += 1) {
      if (this.effects.length >= MAX_EFFECTS) this.effects.shift();
      const angle = 2.4 * i;
      const speed = between(this.random, 38, 114);
      this.effects.push({
        x,
        y,
        vx: Math.cos(angle) * speed,
        vy: Math.sin(angle) * speed - 85,
        heart: i % 3 === 2,
        life: EFFECT_LIFE,
        maxLife: EFFECT_LIFE,
        spin: angle,
      });
    }
  }

  stepEffects(dt) {
    const kept = [];
    for (const e of this.effects) {
      e.life -= dt;
      if (e.life <= 0) continue;
      e.vy += 190 * dt;
      e.x += e.vx * dt;
      e.y += e.vy * dt;
      kept.push(e);
    }
    this.effects = kept;
  }

  // --- parcels --------------------------------------------------------------------------

  // From 14 % to 91 % of its way the sleigh drops two parcels at every
  // further 23 % of the screen.
  dropParcels() {
    const sleigh = this.world.sleigh;
    if (sleigh !== this.sleighSeen) {
      this.sleighSeen = sleigh;
      this.drops = 0;
    }
    if (!sleigh || this.config.showSleigh === false) return;
    const share = sleigh.dir > 0 ? sleigh.x / this.width : 1 - sleigh.x / this.width;
    while (this.drops < 4 && share >= 0.14 + 0.23 * this.drops && 0.14 + 0.23 * this.drops <= 0.91) {
      this.drops += 1;
      for (const side of [-1, 1]) {
        if (this.parcels.length >= MAX_PARCELS) break;
        this.parcels.push({
          id: (this.serial += 1),
          x: sleigh.x,
          y: sleigh.y + 18 * sleigh.scale,
          vx: side * between(this.random, 30, 74),
          vy: between(this.random, 32, 86),
          wrap: Math.floor(this.random() * 4) % 4,
          ledge: null,
          landed: false,
          rest: 0,
          spin: this.random() * 6.28,
        });
      }
    }
  }

  stepParcels(dt) {
    const kept = [];
    for (const p of this.parcels) {
      if (p.landed) {
        const ledge = this.ledgeOf(p.ledge);
        if (p.ledge && !ledge) {
          p.landed = false;
          p.ledge = null;
          p.vx = 0;
          p.vy = 0;
        } else {
          p.y = ledge ? ledge.roofAt(p.x) : this.world.groundAt(p.x);
          p.rest += dt;
          if (p.rest >= PARCEL_REST) {
            this.sparkle(p.x, p.y - 8, 7);
            continue;
          }
          kept.push(p);
          continue;
        }
      }
      const y0 = p.y;
      p.vy += PARCEL_GRAVITY * dt;
      p.x = clamp(p.x + p.vx * dt, 8, this.width - 8);
      p.y += p.vy * dt;
      p.spin += 3 * dt;
      const floor = p.vy > 0 ? this.landing(p.x, y0, p.y) : null;
      if (floor) {
        p.y = floor.y;
        p.ledge = floor.key;
        p.landed = true;
        p.rest = 0;
        p.vx = 0;
        p.vy = 0;
      }
      kept.push(p);
    }
    this.parcels = kept;
  }

  // --- the pointer -------------------------------------------------------------------------

  // A press grips a companion (or one just tapped) or unwraps a parcel.
  press(x, y) {
    const s = this.scale;
    const t = this.now();
    for (let i = this.companions.length - 1; i >= 0; i -= 1) {
      const c = this.companions[i];
      if (c.y === null) continue;
      const body = bodyCentre(c, s);
      const [hw, hh] = c.mode === 'wall' ? [26 * s, 20 * s] : [20 * s, 26 * s];
      const onBody = Math.abs(x - body.x) <= hw && Math.abs(y - body.y) <= hh;
      const again = c.lastTap && t - c.lastTap.t <= REGRIP_MS && Math.hypot(x - c.lastTap.x, y - c.lastTap.y) <= 10;
      if (!onBody && !again) continue;
      this.grip = {
        companion: c,
        x,
        y,
        t,
        lifted: false,
        ox: c.x - x,
        oy: c.y - y,
        vx: 0,
        vy: 0,
        moved: t,
      };
      return true;
    }
    for (const p of this.parcels) {
      if (Math.abs(x - p.x) <= 15 && Math.abs(y - (p.y - 9)) <= 17) {
        this.parcels = this.parcels.filter((q) => q !== p);
        this.sparkle(p.x, p.y - 8, 7);
        return true;
      }
    }
    return false;
  }

  // The gripped companion is lifted once the pointer has moved 5 px, then
  // follows it.
  move(x, y) {
    const g = this.grip;
    if (!g) return false;
    const c = g.companion;
    const t = this.now();
    if (!g.lifted) {
      if (Math.hypot(x - g.x, y - g.y) < 5) return true;
      g.lifted = true;
      c.mode = 'held';
      c.ledge = null;
      c.canopy = false;
      c.spinning = false;
      c.spin = 0;
      g.moved = t;
    }
    const s = this.scale;
    const nx = clamp(x + g.ox, 17 * s, this.width - 17 * s);
    const ny = clamp(y + g.oy, 36 * s, this.height);
    const seconds = (t - g.moved) / 1000;
    if (seconds > 0) {
      g.vx = clamp(0.4 * g.vx + 0.6 * ((nx - c.x) / seconds), -1050, 1050);
      g.vy = clamp(0.4 * g.vy + 0.6 * ((ny - c.y) / seconds), -1050, 1050);
    }
    c.x = nx;
    c.y = ny;
    g.moved = t;
    return true;
  }

  // Lets go: a lifted companion is thrown (or clings to a window's side or
  // the screen's edge); one that was not lifted was tapped. `cancel` drops
  // the grip without a throw.
  release(cancel = false) {
    const g = this.grip;
    if (!g) return false;
    this.grip = null;
    const c = g.companion;
    if (cancel) {
      if (g.lifted) this.jump(c, 0, 0);
      return true;
    }
    if (g.lifted) {
      const since = (this.now() - g.moved) / 1000;
      const keep = 0.73 * Math.exp(-14 * Math.max(0, since - 0.04));
      this.jump(c, g.vx * keep, g.vy * keep);
      this.cling(c);
      return true;
    }
    this.tap(c, g.x, g.y);
    return true;
  }

  cling(c) {
    if (!this.world) return;
    const s = this.scale;
    if (this.world.groundAt(c.x) - c.y >= 32) {
      for (const ledge of this.world.ledges) {
        if (ledge.y < 48) continue;
        for (const side of [-1, 1]) {
          const end = side < 0 ? ledge.x1 : ledge.x2;
          const bottom = side < 0 ? ledge.leftEnd : ledge.rightEnd;
          if (end < 48 || end > this.width - 48 || Math.abs(c.x - end) > 24) continue;
          if (c.y < ledge.y + 15 || c.y > bottom) continue;
          Object.assign(c, {
            mode: 'wall',
            ledge: ledge.key,
            wallSide: side,
            x: end + side,
            vx: 0,
            vy: 0,
            climbTime: 0,
          });
          return;
        }
      }
    }
    if (c.x < 28 || c.x > this.width - 28) {
      const side = c.x < 28 ? 1 : -1;
      Object.assign(c, {
        mode: 'wall',
        ledge: null,
        wallSide: side,
        x: side > 0 ? 0 : this.width,
        vx: 0,
        vy: 0,
        climbTime: 0,
      });
    }
  }

  tap(c, x, y) {
    const t = this.now();
    if (!c.lastTap || t - c.lastTap.t > TAP_MEMORY_MS) c.taps = 0;
    c.taps += 1;
    c.lastTap = { t, x, y };
    if (c.taps === 1) {
      this.jump(c, 0, -225);
      c.spinning = true;
    } else if (c.taps === 2) {
      this.jump(c, 0, -172);
      this.throwFrom(c);
    } else {
      c.taps = 0;
      const s = this.scale;
      for (const o of this.companions) {
        if (o.y === null) continue;
        if (o !== c) this.sparkle(o.x, o.y - 20 * s, 3);
        this.jump(o, 0, -248);
      }
      this.sparkle(c.x, c.y - 20 * s, 18);
    }
  }

  // --- the step ---------------------------------------------------------------------------------

  step(dt, world) {
    this.world = world;
    if (world.width !== this.width || world.height !== this.height) this.resize(world.width, world.height);
    for (const c of this.companions) {
      if (c.y === null) {
        c.y = world.groundAt(c.x);
        c.ledge = null;
      }
      c.wobble *= Math.exp(-6 * dt);
      if (this.grip && this.grip.companion === c && this.grip.lifted) continue;
      if (c.mode === 'walk') this.walk(c, dt);
      else if (c.mode === 'air') this.fly(c, dt);
      else if (c.mode === 'wall') this.climbWall(c, dt);
      else if (c.mode === 'ladder') this.climbLadder(c, dt);
      else if (c.mode === 'play') this.playStep(c, dt);
      else if (c.mode === 'held') this.jump(c, 0, 0); // a hold that ended elsewhere
    }
    this.keepApart();
    if (this.companions.length) this.trick(dt);
    this.stepShots(dt);
    this.stepEffects(dt);
    this.dropParcels();
    this.stepParcels(dt);
  }
}
