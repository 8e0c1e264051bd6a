// What the food and water bowls show, without the DOM or three.js: the bowl
// state merged from the native messages, the fill, the kibble layout of the
// food bowl, the water level, the tooltip, the animation windows after a
// refill, and the drag gesture.

import { isObject } from '../../../../utils/values.js';

export const CAPACITY = 4;
export const KIBBLE_LAYERS = [
  { count: 34, radius: 0.64, height: 0.23 },
  { count: 38, radius: 0.69, height: 0.34 },
  { count: 40, radius: 0.7, height: 0.45 },
  { count: 28, radius: 0.55, height: 0.55 },
];
export const KIBBLE_COUNT = KIBBLE_LAYERS.reduce((sum, layer) => sum + layer.count, 0);
export const POUR_MS = 600;
export const RIPPLE_MS = 750;
export const STREAM_MS = 480;

const GOLDEN_ANGLE = Math.PI * (3 - Math.sqrt(5));
const finite = (v) => typeof v === 'number' && Number.isFinite(v);
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

export function initialBowlState(kind) {
  return {
    kind: kind === 'water' ? 'water' : 'food',
    amount: 0,
    capacity: CAPACITY,
    consumeProgress: 0,
    consuming: false,
    refillAt: 0,
  };
}

// Merges one message (a bowl object, a progress report or the stored bowl)
// into the state; fields that are missing or of the wrong type keep their
// value. Returns a new state.
export function mergeBowlState(state, message) {
  const next = { ...state };
  if (!isObject(message)) return next;
  if (finite(message.capacity) && message.capacity > 0) next.capacity = message.capacity;
  if (finite(message.amount)) next.amount = message.amount;
  next.amount = clamp(next.amount, 0, next.capacity);
  if (finite(message.consumeProgress)) next.consumeProgress = clamp(message.consumeProgress, 0, 1);
  if (typeof message.consuming === 'boolean') next.consuming = message.consuming;
  if (finite(message.refillAt) && message.refillAt >= 0) next.refillAt = message.refillAt;
  return next;
}

export function bowlFill(state) {
  if (!(state.capacity > 0)) return 0;
  return clamp((state.amount - state.consumeProgress) / state.capacity, 0, 1);
}

export function bowlTooltip(state) {
  return state.kind === 'water'
    ? `水碗（${state.amount} / ${state.capacity} 份）· 拖动移动，双击加水`
    : `猫碗（${state.amount} / ${state.capacity} 份）· 拖动移动，双击加猫粮`;
}

// The fixed pseudo-random sequence of the kibble layout: a linear
// congruential generator modulo 2^32, as numbers in [0, 1).
export function createLcg(seed = 4217) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 4294967296;
  };
}

// The 140 kibble pieces, bottom layer first: position, turn, size, shape
// (0 ring, 1 clover, 2 fish, 3 freeze-dried cube) and tone (3 only for
// cubes). The same every time.
export function kibbleLayout() {
  const next = createLcg(4217);
  const pieces = [];
  KIBBLE_LAYERS.forEach((layer, li) => {
    for (let i = 0; i < layer.count; i += 1) {
      const spread = Math.sqrt((i + 0.5) / layer.count);
      const r = layer.radius * spread * (0.9 + 0.1 * next());
      const angle = i * GOLDEN_ANGLE + li * 0.83 + (next() - 0.5) * 0.4;
      // The pile domes slightly towards the middle.
      const y = layer.height + 0.045 * (1 - spread * spread) + (next() - 0.5) * 0.035;
      const roll = next();
      const shape = roll < 0.34 ? 0 : roll < 0.6 ? 1 : roll < 0.86 ? 2 : 3;
      const tone = shape === 3 ? 3 : Math.floor(next() * 3);
      pieces.push({
        x: Math.cos(angle) * r,
        y,
        z: Math.sin(angle) * r,
        rx: (next() - 0.5) * 1.6 - Math.PI / 2,
        ry: next() * Math.PI * 2,
        rz: (next() - 0.5) * 1.2,
        size: 0.15 + 0.035 * next(),
        shape,
        tone,
        layer: li,
      });
    }
  });
  return pieces;
}

// How many pieces a fill shows: `full` whole pieces and, when the fill
// stops inside a piece, that piece scaled by v(2 − v).
export function shownKibble(fill, total = KIBBLE_COUNT) {
  const count = clamp(fill, 0, 1) * total;
  const full = Math.floor(count + 1e-9);
  const v = count - full;
  return { full, partial: v > 1e-6 && full < total ? v * (2 - v) : 0 };
}

// Scale of piece `index` under a fill.
export function kibbleScale(index, fill, total = KIBBLE_COUNT) {
  const { full, partial } = shownKibble(fill, total);
  if (index < full) return 1;
  if (index === full) return partial;
  return 0;
}

// Drop height of a piece during the pour after a refill: the portion just
// added falls in from above, its pieces one after another.
export function pourOffset(index, fill, capacity, sinceRefill, total = KIBBLE_COUNT) {
  if (!(sinceRefill >= 0) || sinceRefill >= POUR_MS) return 0;
  const first = Math.floor(clamp(fill - 1 / Math.max(1, capacity), 0, 1) * total);
  const last = Math.ceil(clamp(fill, 0, 1) * total);
  if (index < first || index >= last) return 0;
  const span = Math.max(1, last - first);
  const delay = ((index - first) / span) * POUR_MS * 0.45;
  const t = clamp((sinceRefill - delay) / (POUR_MS * 0.55), 0, 1);
  return 1.3 * (1 - t) * (1 - t);
}

// The water body for a fill: none below 1 %, else its height and the
// surface's scale against the full surface.
export function waterLevel(fill) {
  if (!(fill > 0.01)) return null;
  return { height: 0.06 + 0.39 * fill, surfaceScale: 0.76 + 0.24 * fill };
}

// Whether the bowl needs frames at `now` (ms since the epoch).
export function bowlAnimating(state, now) {
  const since = state.refillAt > 0 ? now - state.refillAt : Infinity;
  if (state.kind === 'water') return state.consuming || (since >= 0 && since < RIPPLE_MS);
  return since >= 0 && since < POUR_MS;
}

// The drag gesture over the bowl: calls start, move and end of `api` for a
// primary left-button press, its moves and its end (release, cancel, lost
// capture, a move without the button, blur). Returns the handlers.
export function createBowlDrag(api) {
  let dragging = false;
  const end = () => {
    if (!dragging) return false;
    dragging = false;
    api.end();
    return true;
  };
  return {
    get dragging() {
      return dragging;
    },
    press(event) {
      if (dragging || event.button !== 0 || event.isPrimary === false) return false;
      dragging = true;
      api.start();
      return true;
    },
    move(event) {
      if (!dragging) return false;
      if ((event.buttons & 1) === 0) return end();
      api.move();
      return true;
    },
    end,
  };
}
