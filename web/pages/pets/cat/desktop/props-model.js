// The desktop props layer without the DOM or three.js: the kibble piles it
// draws (by id), the pellets of one pile, how a new pile falls in and how
// eating empties it.

import { isObject } from '../../../../utils/values.js';

export const PILE_PELLETS = 22;
export const PILE_RINGS = [
  { count: 10, radius: 14, height: 4 },
  { count: 7, radius: 8.5, height: 10 },
  { count: 5, radius: 3.5, height: 15.5 },
];
export const FALL_MS = 550;
export const FALL_HEIGHT = 64;
export const SHADOW = { width: 52, height: 22 };

const finite = (v) => typeof v === 'number' && Number.isFinite(v);
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

// The 22 pellets of a pile, bottom ring first, in pile pixels (x right, y up,
// z towards the viewer): position, turn, shape 0..3 and tone 0..3 (the cube
// is always the freeze-dried tone).
export function pilePellets() {
  const pellets = [];
  let n = 0;
  PILE_RINGS.forEach((ring, ri) => {
    for (let i = 0; i < ring.count; i += 1) {
      const a = (i / ring.count) * Math.PI * 2 + ri * 0.55;
      const shape = (n * 3 + ri) % 4;
      pellets.push({
        x: Math.cos(a) * ring.radius,
        y: ring.height + ((n * 7) % 3) * 0.8,
        z: Math.sin(a) * ring.radius,
        rx: ((n * 5) % 7) * 0.45 - 1.2,
        ry: n * 1.7,
        rz: ((n * 3) % 5) * 0.35 - 0.7,
        shape,
        tone: shape === 3 ? 3 : n % 3,
      });
      n += 1;
    }
  });
  return pellets;
}

// Pellets still shown at an eating progress: they go from the last one.
export function pelletsShown(progress) {
  const p = finite(progress) ? clamp(progress, 0, 1) : 0;
  return Math.max(0, Math.ceil(PILE_PELLETS * (1 - p) - 1e-9));
}

// The shadow's scale: down to 35 % as the pellets go.
export function shadowScale(progress) {
  const p = finite(progress) ? clamp(progress, 0, 1) : 0;
  return 1 - 0.65 * p;
}

// Height above its resting place of a pile `elapsed` ms after it appeared:
// it falls in over 550 ms and bounces once, a little.
export function fallHeight(elapsed) {
  if (!(elapsed >= 0)) return FALL_HEIGHT;
  if (elapsed >= FALL_MS) return 0;
  const t = elapsed / FALL_MS;
  const drop = FALL_HEIGHT * (1 - t) * (1 - t);
  const bounce = t > 0.78 ? 4 * Math.sin((Math.PI * (t - 0.78)) / 0.22) : 0;
  return drop + bounce;
}

// The piles by id. A pile's fall starts when this layer first sees it, or at
// its own `at` when that is a recent wall-clock time, so that a pile already
// lying when the layer opens does not fall again.
export function createPileStore(now = () => Date.now()) {
  const piles = new Map();
  return {
    upsert(pile) {
      if (!isObject(pile) || pile.id === undefined || pile.id === null) return null;
      const id = String(pile.id);
      const t = now();
      const prior = piles.get(id);
      let since = prior ? prior.since : t;
      if (!prior && finite(pile.at) && pile.at <= t && t - pile.at < 60000) since = pile.at;
      const entry = {
        id,
        x: finite(pile.x) ? pile.x : 0,
        y: finite(pile.y) ? pile.y : 0,
        scale: finite(pile.scale) && pile.scale > 0 ? pile.scale : 1,
        progress: finite(pile.progress) ? clamp(pile.progress, 0, 1) : 0,
        at: pile.at,
        since,
      };
      piles.set(id, entry);
      return entry;
    },
    remove(id) {
      return piles.delete(String(id));
    },
    get(id) {
      return piles.get(String(id)) || null;
    },
    list() {
      return Array.from(piles.values());
    },
    clear() {
      piles.clear();
    },
    // Whether a pile is still falling at `t`.
    falling(t) {
      for (const pile of piles.values()) if (t - pile.since < FALL_MS) return true;
      return false;
    },
  };
}
