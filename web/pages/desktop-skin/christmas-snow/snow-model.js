// The winter scene's snow as plain state: falling flakes, the powder that is
// shed, the snowbank along the bottom of the screen and the snow on the
// exposed top edges of windows (ledges). No DOM and no drawing; time comes
// in as steps of dt seconds and every random draw goes through `random`, so
// the same seed gives the same snow.

import { normalizeChristmasSnow, normalizeFlakeShapes } from '../model.js';
import {
  createBuddySnow,
  setBuddySurface as takeBuddySurface,
  expireBuddySnow,
  clearBuddySnow,
  catchOnBuddy,
} from './buddy-snow.js';
import { createSleigh, startSleigh, removeSleigh, stepSleigh } from './sleigh.js';
import { createFir, placeFir, catchFlake, addBoughSnow, hitsFir, shakeFir } from './fir.js';

export const MAX_FLAKES = 480;
export const MAX_CHUNKS = 48;
export const DRIFT_POINTS = 64;
export const SETTLE_TIME = 0.19;
export const MAX_LEDGE_DRIFT = 14;
export const MAX_LEDGES = 24;
export const MIN_LEDGE_WIDTH = 40;
export const MIN_SIZE = Object.freeze({ width: 320, height: 180 });
export const START_SIZE = Object.freeze({ width: 1200, height: 675 });

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const between = (random, lo, hi) => lo + random() * (hi - lo);
const fract = (v) => v - Math.floor(v);

// --- snow on a row of samples ------------------------------------------------

// Depth between samples: cubic Hermite with Catmull-Rom tangents, the edge
// samples repeated, never below 0 nor above the larger neighbour.
export function snowDepth(samples, ratio) {
  const n = samples.length;
  if (n === 0) return 0;
  if (n === 1) return Math.max(0, samples[0]);
  const p = clamp(ratio, 0, 1) * (n - 1);
  const i = Math.min(n - 2, Math.floor(p));
  const f = p - i;
  const at = (k) => samples[clamp(k, 0, n - 1)];
  const p0 = at(i - 1);
  const p1 = at(i);
  const p2 = at(i + 1);
  const p3 = at(i + 2);
  const m1 = (p2 - p0) / 2;
  const m2 = (p3 - p1) / 2;
  const f2 = f * f;
  const f3 = f2 * f;
  const h = (2 * f3 - 3 * f2 + 1) * p1 + (f3 - 2 * f2 + f) * m1 + (-2 * f3 + 3 * f2) * p2 + (f3 - f2) * m2;
  return clamp(h, 0, Math.max(p1, p2));
}

// The natural cap of a sample of a bank without capacities of its own.
export function bankCap(limit, i) {
  return (
    limit *
    (0.84 +
      0.09 * Math.sin(0.41 * i + Math.sin(0.28 * i)) +
      0.05 * Math.sin(0.97 * i + 0.4) +
      0.02 * Math.sin(2.08 * i))
  );
}

// Adds `amount` of snow around `ratio` (0..1 along the row), each sample
// rising towards its cap with a bell-shaped weight.
export function pileSnow(samples, ratio, amount, limit, caps = null) {
  const n = samples.length;
  if (n === 0 || !(amount > 0)) return false;
  const c = clamp(ratio, 0, 1) * (n - 1);
  let changed = false;
  for (let i = Math.max(0, Math.floor(c) - 2); i <= Math.min(n - 1, Math.ceil(c) + 2); i += 1) {
    const weight = Math.exp(-0.48 * (i - c) * (i - c));
    const cap = caps ? caps[i] : bankCap(limit, i);
    if (samples[i] < cap) {
      samples[i] = Math.min(cap, samples[i] + amount * weight);
      changed = true;
    }
  }
  return changed;
}

// --- ledges -------------------------------------------------------------------

export function ledgeKey(entry) {
  return [entry.id, Math.round(entry.x1), Math.round(entry.x2), Math.round(entry.y)].join(':');
}

// Per-sample capacities from a fixed noise of the ledge's key: every window
// gets its own sheltered pockets and bare patches.
export function ledgeCapacities(key, count) {
  let seed = 17;
  for (const ch of String(key)) seed = (Math.imul(seed, 31) + ch.codePointAt(0)) >>> 0;
  const base = seed % 997;
  const noise = (i) => fract(48817.1 * Math.sin(base + 72.385 * i));
  const caps = new Float64Array(count);
  for (let i = 0; i < count; i += 1) {
    const sum = noise(i - 2) + 2 * noise(i - 1) + 3 * noise(i) + 2 * noise(i + 1) + noise(i + 2);
    caps[i] = MAX_LEDGE_DRIFT * clamp((sum - 2.65) / 4.6, 0, 1);
  }
  return caps;
}

export function makeLedge(entry, screenHeight) {
  const key = ledgeKey(entry);
  const count = Math.min(360, Math.ceil((entry.x2 - entry.x1) / 12) + 1);
  return {
    key,
    id: entry.id,
    x1: entry.x1,
    x2: entry.x2,
    y: entry.y,
    samples: new Float64Array(count),
    caps: ledgeCapacities(key, count),
    leftEnd: Number.isFinite(entry.leftEnd) ? entry.leftEnd : screenHeight,
    rightEnd: Number.isFinite(entry.rightEnd) ? entry.rightEnd : screenHeight,
  };
}

// Depth of a ledge's snow at x, with a powdery surface, rounded off over the
// last 19 px towards each end.
export function ledgeDepth(ledge, x) {
  const span = ledge.x2 - ledge.x1;
  if (span <= 0) return 0;
  const h = snowDepth(ledge.samples, (x - ledge.x1) / span);
  const powder = 0.32 * Math.sin(0.34 * x + Math.sin(0.12 * x)) + 0.17 * Math.sin(0.81 * x);
  const e = clamp((Math.min(x - ledge.x1, ledge.x2 - x) - 6) / 13, 0, 1);
  return Math.max(0, (h + powder * Math.min(1, h / 3)) * Math.sqrt(e * (2 - e)));
}

// --- the whole snow -------------------------------------------------------------

export function createSnow({
  random = Math.random,
  width = START_SIZE.width,
  height = START_SIZE.height,
  preview = false,
} = {}) {
  return {
    random,
    t: 0,
    width,
    height,
    preview: Boolean(preview),
    buddy: createBuddySnow(),
    config: normalizeChristmasSnow(null),
    configured: false,
    flakes: [],
    particles: [],
    clumps: [],
    bank: new Float64Array(DRIFT_POINTS),
    ledges: new Map(),
    fir: createFir(),
    sleigh: createSleigh(random),
    onSleigh: null, // called when a crossing starts
    pointer: null,
    pressed: false,
    revision: 0, // counts changes of the bank and ledge samples, for drawing
  };
}

function shapeFor(snow, depth) {
  const { random } = snow;
  if (depth > 0.69 && random() < 0.48) {
    const shapes = snow.config.flakeShapes;
    return { shape: shapes[Math.floor(random() * shapes.length) % shapes.length], radius: between(random, 9, 14.5) };
  }
  return { shape: -1, radius: (1.3 + 4.6 * depth * depth) * between(random, 0.8, 1.2) };
}

export function makeFlake(snow, atStart) {
  const { random } = snow;
  const depth = between(random, 0.25, 1);
  const { shape, radius } = shapeFor(snow, depth);
  return {
    x: random() * snow.width,
    y: atStart ? random() * snow.height : -between(random, 24, 52),
    z: -220 + 320 * depth,
    depth,
    radius,
    shape,
    fall: (24 + 56 * depth) * between(random, 0.78, 1.2),
    sway: 5 + 18 * depth,
    frequency: between(random, 0.45, 1.35),
    phase: random() * Math.PI * 2,
    alpha: 0.42 + 0.57 * depth,
    rotation: random() * Math.PI * 2,
    spin: between(random, -0.55, 0.55),
    settle: 0,
    ledge: null,
  };
}

function reborn(snow, flake) {
  Object.assign(flake, makeFlake(snow, false));
}

export function contactDistance(flake, size) {
  return flake.radius * size * (flake.shape >= 0 ? 0.66 : 0.36);
}

export function wind(snow) {
  const t = snow.t;
  return (snow.config.wind + 0.32 * Math.sin(0.38 * t) + 0.14 * Math.sin(0.91 * t)) * 54;
}

export function bankSurface(snow, x) {
  return snow.height - snowDepth(snow.bank, x / snow.width);
}

// Powder and a clump thrown from snow of depth h at (x, y); side 0 falls
// straight down, ±1 throws it sideways. Snow of 1.2 px or less throws a
// clump only when `small` allows one.
export function shedSnow(snow, x, y, h, side = 0, small = false) {
  const { random } = snow;
  const sideways = side !== 0;
  if (snow.clumps.length < MAX_CHUNKS && (h > 1.2 || small)) {
    const size = sideways ? clamp(1 + 0.38 * h, 1.5, 5) : clamp(2.6 + 0.42 * h + random() * 2.2, 2.8, 8.5);
    snow.clumps.push({
      x,
      y,
      size,
      vx: side * between(random, 45, 110) + between(random, -26, 26),
      vy: sideways ? between(random, -55, -17) : between(random, -12, 26),
      a: between(random, 520, 740),
      rotation: random() * Math.PI * 2,
      spin: between(random, -6, 6),
      delay: random() * (sideways ? 0.06 : 0.16),
    });
  }
  const powder = h > 4 ? 3 : 2;
  for (let k = 0; k < powder; k += 1) {
    snow.particles.push({
      x: x + between(random, -3, 3),
      y,
      vx: side * between(random, 20, 60) + between(random, -12, 12),
      vy: between(random, -20, 10),
      a: 280,
      drag: 0.96,
      delay: random() * 0.12,
      life: between(random, 0.6, 1.1),
      maxLife: 1.1,
      radius: between(random, 1, 2.2),
      alpha: 0.85,
      phase: random() * Math.PI * 2,
    });
  }
}

function shedLedge(snow, ledge) {
  const points = Math.min(36, ledge.samples.length);
  const span = ledge.x2 - ledge.x1;
  for (let k = 0; k < points; k += 1) {
    const ratio = points === 1 ? 0.5 : k / (points - 1);
    const x = ledge.x1 + span * ratio;
    const h = ledgeDepth(ledge, x);
    if (h < 0.4) continue;
    // every second point throws a small clump, however thin the snow
    if (k % 2 === 0) shedSnow(snow, x, ledge.y - h / 2, h);
    else shedSnow(snow, x, ledge.y - h / 2, Math.min(h, 1.2), 0, true);
  }
}

// The ledges of this frame (from the layer's poll of the desktop's windows).
export function setLedges(snow, list) {
  const next = new Map();
  for (const entry of Array.isArray(list) ? list : []) {
    if (next.size >= MAX_LEDGES) break;
    if (!entry || ![entry.x1, entry.x2, entry.y].every(Number.isFinite)) continue;
    if (entry.x2 - entry.x1 < MIN_LEDGE_WIDTH) continue;
    if (entry.y < 8 || entry.y > snow.height - 16) continue;
    const key = ledgeKey(entry);
    if (next.has(key)) continue;
    next.set(key, snow.ledges.get(key) || makeLedge(entry, snow.height));
  }
  for (const [key, ledge] of snow.ledges) {
    if (next.has(key)) continue;
    shedLedge(snow, ledge);
    for (const flake of snow.flakes) if (flake.ledge === key) reborn(snow, flake);
  }
  snow.ledges = next;
  snow.revision += 1;
}

export function setSize(snow, width, height) {
  const w = Math.max(MIN_SIZE.width, width);
  const h = Math.max(MIN_SIZE.height, height);
  if (w === snow.width && h === snow.height) return false;
  snow.width = w;
  snow.height = h;
  snow.ledges = new Map();
  clearBuddySnow(snow.buddy);
  snow.buddy.surface = null;
  for (const flake of snow.flakes) if (flake.ledge) reborn(snow, flake);
  snow.revision += 1;
  return true;
}

// Every deposit goes (the pet's unless kept); resting flakes are reborn.
export function clearSnow(snow, keepBuddy = false) {
  if (!keepBuddy) clearBuddySnow(snow.buddy);
  snow.bank.fill(0);
  for (const ledge of snow.ledges.values()) ledge.samples.fill(0);
  snow.fir.snow.fill(0);
  snow.clumps = [];
  snow.particles = [];
  for (const flake of snow.flakes) if (flake.settle > 0) reborn(snow, flake);
  snow.revision += 1;
}

// Takes a new `christmasSnow` block (or skin options holding one).
export function configureSnow(snow, input) {
  const block = input && typeof input === 'object' && input.christmasSnow ? input.christmasSnow : input;
  const previous = snow.config;
  const next = normalizeChristmasSnow({ ...previous, ...(block && typeof block === 'object' ? block : {}) });
  next.maxDepth = Number.isFinite(next.maxDepth) ? clamp(next.maxDepth, 0, 80) : 36;
  snow.config = next;
  const first = !snow.configured;
  snow.configured = true;

  for (let i = 0; i < snow.bank.length; i += 1) snow.bank[i] = Math.min(snow.bank[i], next.maxDepth);
  if (!first && JSON.stringify(normalizeFlakeShapes(previous.flakeShapes)) !== JSON.stringify(next.flakeShapes)) {
    let k = 0;
    for (const flake of snow.flakes) {
      if (flake.shape < 0) continue;
      flake.shape = next.flakeShapes[k % next.flakeShapes.length];
      k += 1;
    }
  }
  if (!next.buddySnow) clearBuddySnow(snow.buddy);
  if (!next.showSleigh) removeSleigh(snow.sleigh);
  else if (!first && previous.sleighNonce !== next.sleighNonce) {
    startSleigh(snow.sleigh, snow.width, snow.height, next.sleighSize, snow.random);
    if (snow.onSleigh) snow.onSleigh();
  }
  if (!first && previous.clearNonce !== next.clearNonce) clearSnow(snow);
  else if (!first && previous.accumulation && !next.accumulation) clearSnow(snow, next.buddySnow);
  const wanted = clamp(Math.round(next.density), 20, 240);
  while (snow.flakes.length < wanted) snow.flakes.push(makeFlake(snow, first));
  if (snow.flakes.length > wanted) snow.flakes.length = wanted;
  snow.revision += 1;
  return next;
}

// The surface a persistent flake lands on this step: the highest ledge snow
// top it has reached from above, else the bank; null when it lands nowhere.
function landing(snow, flake, previousY, contact) {
  let best = null;
  for (const ledge of snow.ledges.values()) {
    if (flake.x < ledge.x1 + 6 || flake.x > ledge.x2 - 6) continue;
    if (previousY > ledge.y) continue;
    const top = ledge.y - ledgeDepth(ledge, flake.x);
    if (flake.y + contact < top) continue;
    if (!best || top < best.top) best = { top, ledge };
  }
  if (best) return best;
  const top = bankSurface(snow, flake.x);
  return flake.y + contact >= top ? { top, ledge: null } : null;
}

function stepParticles(snow, dt) {
  const t = snow.t;
  const kept = [];
  for (const p of snow.particles) {
    if (p.delay > 0) {
      p.delay -= dt;
      kept.push(p);
      continue;
    }
    p.vy = Math.min(380, p.vy + (p.a ?? 280) * dt);
    p.vx = p.vx * Math.pow(p.drag ?? 0.96, 60 * dt) + 16 * Math.sin(2.5 * t + p.phase) * dt;
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    p.life -= dt;
    p.alpha = (0.85 * Math.max(0, p.life)) / p.maxLife;
    if (p.life <= 0) continue;
    if (snow.config.accumulation && p.y >= bankSurface(snow, p.x)) continue;
    if (p.y > snow.height + 24) continue;
    kept.push(p);
  }
  snow.particles = kept;
}

// Three small puffs of powder where a clump lands on the bank, thrown up
// and out a little before they fall back.
function landingPuffs(snow, clump) {
  const { random } = snow;
  for (let k = 0; k < 3 && snow.particles.length < MAX_FLAKES; k += 1) {
    const x = clump.x + (k - 1) * clump.size * 0.45;
    snow.particles.push({
      x,
      y: bankSurface(snow, x) - 1.5,
      vx: (k - 1) * between(random, 14, 34) + clump.vx * 0.15,
      vy: -between(random, 38, 72),
      a: 240,
      drag: 0.92,
      delay: 0,
      life: between(random, 0.32, 0.55),
      maxLife: 0.55,
      radius: between(random, 1.2, 2.4),
      alpha: 0.85,
      phase: random() * Math.PI * 2,
    });
  }
}

function stepClumps(snow, dt) {
  const kept = [];
  for (const c of snow.clumps) {
    if (c.delay > 0) {
      c.delay -= dt;
      kept.push(c);
      continue;
    }
    c.vy += c.a * dt;
    c.vx *= Math.pow(0.985, 60 * dt);
    c.x += c.vx * dt;
    c.y += c.vy * dt;
    c.rotation += c.spin * dt;
    if (snow.random() < 0.22 && snow.particles.length < MAX_FLAKES) {
      snow.particles.push({
        x: c.x,
        y: c.y,
        vx: 0,
        vy: 0,
        a: 120,
        drag: 0.9,
        delay: 0,
        life: 0.4,
        maxLife: 0.4,
        radius: 1.1,
        alpha: 0.85,
        phase: snow.random() * 6.28,
      });
    }
    const ground = snow.config.accumulation ? bankSurface(snow, c.x) : snow.height + 24;
    if (c.y + c.size / 2 < ground) {
      kept.push(c);
      continue;
    }
    if (snow.config.accumulation && snow.config.maxDepth > 0 && c.x >= 0 && c.x <= snow.width) {
      pileSnow(snow.bank, c.x / snow.width, 0.45 * c.size, snow.config.maxDepth);
      snow.revision += 1;
    }
    if (snow.config.accumulation) landingPuffs(snow, c);
  }
  snow.clumps = kept;
}

// The pointer over the scene (screen coordinates) and its button: a press on
// the tree shakes it.
export function setSnowPointer(snow, point, down) {
  snow.pointer = point && Number.isFinite(point.x) && Number.isFinite(point.y) ? { x: point.x, y: point.y } : null;
  const press = Boolean(down) && !snow.pressed;
  snow.pressed = Boolean(down) && snow.pointer !== null;
  if (press && snow.pointer && snow.config.showTree && hitsFir(snow.fir, snow.pointer.x, snow.pointer.y)) {
    return shakeTree(snow);
  }
  return false;
}

// The pet window's surface (relative to this layer); ignored in the preview
// and while the pet's snow is off.
export function setBuddy(snow, surface) {
  if (snow.preview || !snow.config.buddySnow) return;
  takeBuddySurface(snow.buddy, surface, snow.t, (x, y, depth, side) => {
    if (snow.clumps.length >= MAX_CHUNKS) return;
    shedSnow(snow, x, y, Math.max(depth, 1.3), side);
  });
  snow.revision += 1;
}

export function shakeTree(snow) {
  const { random } = snow;
  const scale = snow.fir.scale;
  const shaken = shakeFir(snow.fir, snow.t, (x, y, count, side) => {
    for (let k = 0; k < count; k += 1) {
      snow.particles.push({
        x: x + between(random, -4, 4) * scale,
        y,
        vx: side * between(random, 45, 140) * scale,
        vy: between(random, -60, -10),
        a: 280,
        drag: 0.97,
        delay: random() * 0.08,
        life: between(random, 0.7, 1.3),
        maxLife: 1.3,
        radius: between(random, 1.1, 2.4),
        alpha: 0.85,
        phase: random() * Math.PI * 2,
      });
    }
  });
  if (shaken) snow.revision += 1;
  return shaken;
}

export function stepSnow(snow, dt) {
  snow.t += dt;
  const cfg = snow.config;
  if (expireBuddySnow(snow.buddy, snow.t)) snow.revision += 1;
  if (cfg.showTree) {
    placeFir(snow.fir, snow.width, snow.height, cfg.treePosition, (x) => snowDepth(snow.bank, x / snow.width));
    snow.fir.rockAge += dt;
  }
  const w = wind(snow);
  stepParticles(snow, dt);
  stepClumps(snow, dt);
  for (const flake of snow.flakes) {
    if (flake.settle > 0) {
      flake.settle -= dt;
      if (flake.settle <= 0) reborn(snow, flake);
      continue;
    }
    const wave = snow.t * flake.frequency + flake.phase;
    const previousY = flake.y;
    flake.x += (w * (0.42 + 0.78 * flake.depth) + flake.sway * Math.sin(wave)) * dt;
    flake.y += flake.fall * (1 + 0.1 * Math.cos(2 * wave)) * cfg.speed * dt;
    flake.rotation += flake.spin * dt;
    if (flake.x < -24) flake.x += snow.width + 48;
    else if (flake.x > snow.width + 24) flake.x -= snow.width + 48;
    const contact = contactDistance(flake, cfg.size);
    if (
      cfg.buddySnow &&
      snow.buddy.surface &&
      catchOnBuddy(snow.buddy, flake.x, previousY + contact, flake.y + contact, flake.depth, cfg.size)
    ) {
      reborn(snow, flake);
      snow.revision += 1;
      continue;
    }
    if (!cfg.accumulation) {
      if (flake.y > snow.height + 24) reborn(snow, flake);
      continue;
    }
    if (cfg.showTree) {
      const bough = catchFlake(snow.fir, flake.x, previousY + contact, flake.y + contact, flake.phase);
      if (bough >= 0) {
        addBoughSnow(snow.fir, bough, flake.depth, cfg.size);
        flake.settle = SETTLE_TIME;
        flake.ledge = null;
        snow.revision += 1;
        continue;
      }
    }
    const hit = landing(snow, flake, previousY, contact);
    if (!hit) continue;
    if (hit.ledge) {
      const { ledge } = hit;
      pileSnow(
        ledge.samples,
        (flake.x - ledge.x1) / (ledge.x2 - ledge.x1),
        (0.68 + 0.82 * flake.depth) * cfg.size,
        MAX_LEDGE_DRIFT,
        ledge.caps,
      );
    } else if (cfg.maxDepth > 0 && flake.x >= 0 && flake.x <= snow.width) {
      pileSnow(snow.bank, flake.x / snow.width, (0.45 + 0.78 * flake.depth) * cfg.size, cfg.maxDepth);
    }
    snow.revision += 1;
    flake.y = hit.top - contact;
    flake.settle = SETTLE_TIME;
    flake.ledge = hit.ledge ? hit.ledge.key : null;
  }
  stepSleigh(snow.sleigh, dt, {
    width: snow.width,
    height: snow.height,
    config: cfg,
    random: snow.random,
    onStart: snow.onSleigh,
  });
}
