// Snow on the pet: three banks (`top` along the coat's upper outline, `tail`
// and `keyboard`) of 96 columns over the pet window, fed by the flakes that
// cross their outline and thrown off as clumps when the pet moves, types or
// turns its head. Surfaces come from the pet window, relative to the snow
// layer: {x, y, width, height, headX, headY, active, typing, top, tail,
// keyboard}, the column tops as fractions of the height (1 or more: no coat).

export const COLUMNS = 96;
export const BANKS = Object.freeze(['top', 'tail', 'keyboard']);
export const SURFACE_TIMEOUT = 1.2;
const SHED_SPACING = 7;

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);

export function createBuddySnow() {
  const banks = {};
  for (const name of BANKS) {
    banks[name] = {
      outline: new Float64Array(COLUMNS).fill(1),
      depth: new Float64Array(COLUMNS),
      caps: new Float64Array(COLUMNS),
    };
  }
  return { banks, surface: null, seenAt: -Infinity };
}

export function clearBuddySnow(buddy) {
  for (const name of BANKS) buddy.banks[name].depth.fill(0);
}

function columnsOf(value) {
  const out = new Float64Array(COLUMNS).fill(1);
  if (!Array.isArray(value)) return out;
  for (let i = 0; i < COLUMNS; i += 1) out[i] = isNumber(value[i]) ? value[i] : 1;
  return out;
}

const pitchOf = (surface) => surface.width / COLUMNS;

// Capacity of each column: a cap for the bank, less on steep parts of the
// outline, none at the edge of a gap.
export function columnCaps(outline, surface, bank) {
  const base = clamp(0.032 * surface.height, 6, 19) * (bank === 'top' ? 1 : 0.56);
  const pitch = pitchOf(surface);
  const caps = new Float64Array(COLUMNS);
  for (let i = 0; i < COLUMNS; i += 1) {
    if (outline[i] >= 1) continue;
    const left = i > 0 ? outline[i - 1] : 1;
    const right = i < COLUMNS - 1 ? outline[i + 1] : 1;
    if (left >= 1 || right >= 1) continue;
    const slope = ((right - left) * surface.height) / (2 * pitch);
    caps[i] = (base * (0.87 + 0.1 * Math.sin(0.81 * i) + 0.06 * Math.sin(0.39 * i))) / (1 + 0.55 * slope * slope);
  }
  return caps;
}

// Takes a new surface at scene time t; `shed(x, y, depth, side)` throws the
// snow of a column off.
export function setBuddySurface(buddy, input, t, shed) {
  if (!input || ![input.x, input.y, input.width, input.height].every(isNumber) || input.width <= 0 || input.height <= 0)
    return;
  const surface = {
    x: input.x,
    y: input.y,
    width: input.width,
    height: input.height,
    headX: isNumber(input.headX) ? input.headX : 0.5,
    headY: isNumber(input.headY) ? input.headY : 0.3,
    active: input.active === true,
    typing: input.typing === true,
  };
  const previous = buddy.surface;
  const pitch = pitchOf(surface);
  const headPx = surface.x + surface.headX * surface.width;
  const moved = previous && (Math.abs(previous.x - surface.x) > 1 || Math.abs(previous.y - surface.y) > 1);
  const headMoved =
    previous &&
    Math.hypot((surface.headX - previous.headX) * surface.width, (surface.headY - previous.headY) * surface.height) >
      Math.max(2.5, 0.009 * surface.height);
  for (const name of BANKS) {
    const bank = buddy.banks[name];
    const outline = columnsOf(input[name]);
    const all =
      Boolean(moved) || (name === 'keyboard' && surface.typing) || (name === 'top' && (surface.active || headMoved));
    let lastShed = -Infinity;
    for (let i = 0; i < COLUMNS; i += 1) {
      const outlineMoved = Math.abs(outline[i] - bank.outline[i]) * surface.height > Math.max(5, 1.3 * pitch);
      if (!all && !outlineMoved) continue;
      const depth = bank.depth[i];
      if (depth <= 0) continue;
      bank.depth[i] = 0;
      const old = previous || surface;
      const x = old.x + (i + 0.5) * pitchOf(old);
      if (depth > 0.5 && x - lastShed >= SHED_SPACING && typeof shed === 'function') {
        lastShed = x;
        shed(x, old.y + bank.outline[i] * old.height - depth / 2, depth, x < headPx ? -1 : 1);
      }
    }
    bank.outline = outline;
    bank.caps = columnCaps(outline, surface, name);
    for (let i = 0; i < COLUMNS; i += 1) bank.depth[i] = Math.min(bank.depth[i], bank.caps[i]);
  }
  buddy.surface = surface;
  buddy.seenAt = t;
}

// Forgets the pet's snow when its window has not reported for a while.
export function expireBuddySnow(buddy, t) {
  if (buddy.surface && t - buddy.seenAt > SURFACE_TIMEOUT) {
    clearBuddySnow(buddy);
    buddy.surface = null;
    return true;
  }
  return false;
}

// A flake moving from previousBottom to bottom (screen y of its lower edge)
// at x: lands on the first bank whose snow top it crosses, spreading powder
// over the neighbouring columns. True when it landed.
export function catchOnBuddy(buddy, x, previousBottom, bottom, depth, size) {
  const surface = buddy.surface;
  if (!surface) return false;
  const pitch = pitchOf(surface);
  const i = Math.floor((x - surface.x) / pitch);
  if (i < 0 || i >= COLUMNS) return false;
  for (const name of BANKS) {
    const bank = buddy.banks[name];
    if (bank.outline[i] >= 1) continue;
    const top = surface.y + bank.outline[i] * surface.height - bank.depth[i];
    if (previousBottom > top || bottom < top) continue;
    const cap = clamp(0.032 * surface.height, 6, 19) * (name === 'top' ? 1 : 0.56);
    const spread = Math.max(8, 1.25 * cap);
    const amount = (1.9 + 2.2 * depth) * size;
    for (const step of [1, -1]) {
      for (let j = step === 1 ? i : i - 1; j >= 0 && j < COLUMNS; j += step) {
        if (bank.outline[j] >= 1) break;
        const dx = (j - i) * pitch;
        const dy = (bank.outline[j] - bank.outline[i]) * surface.height;
        const d = (dx * dx + dy * dy) / (spread * spread);
        if (d > 5) break;
        bank.depth[j] = Math.min(bank.caps[j], bank.depth[j] + amount * Math.exp(-0.62 * d));
      }
    }
    return true;
  }
  return false;
}
