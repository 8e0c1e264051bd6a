// Which paw owns a key, paw strikes and landings, and each paw's mode per frame.

import { FERNWICK_TIMING as T } from '../core/interaction-config.js';
import { LEFT_HAND_KEYS } from '../../keyboard/keyboard-config.js';

const LEFT_HAND = new Set(LEFT_HAND_KEYS);

export function createPaw(side, now) {
  return {
    side,
    mode: 'rest',
    tapAt: -1_000_000_000,
    strikeSeq: 0,
    startedFromUp: false,
    landed: true,
    landedAt: now,
    pending: null,
    target: null,
    held: 0,
  };
}

// The cat faces the user: the user's left-hand keys are the cat's right paw.
export function pawFor(code) {
  return LEFT_HAND.has(code) ? 'R' : 'L';
}

export function land(c, paw, now) {
  const pending = paw.pending;
  paw.landed = true;
  paw.landedAt = now;
  paw.pending = null;
  c.thump = 1;
  c.thumpSide = paw.side === 'L' ? -1 : 1;
  c.joltAt = now;
  if (pending) {
    c.pendingLandEvents.push({
      code: pending.code,
      label: pending.label,
      side: paw.side,
      at: now,
      stillHeld: c.down.has(pending.code),
    });
  }
}

export function strike(c, side, target, now, pending) {
  const paw = c.paws[side];
  if (!paw.landed) land(c, paw, now);
  paw.startedFromUp = paw.mode === 'up';
  paw.tapAt = paw.startedFromUp ? now - T.RISE_MS : now;
  paw.strikeSeq += 1;
  paw.landed = false;
  paw.pending = pending ?? null;
  paw.target = target ?? null;
  paw.mode = 'key';
  c.lastKey = now;
  c.lastSide = side;
  c.rate = Math.min(12, c.rate + 1);
}

function lickedPaw(act) {
  if (act === 'lickL') return 'L';
  if (act === 'lickR' || act === 'lick') return 'R';
  return null;
}

export function updatePaws(c, flags, now) {
  const licked = lickedPaw(c.act);
  for (const side of ['L', 'R']) {
    const paw = c.paws[side];
    const since = now - paw.tapAt;
    if (!paw.landed && since >= T.STRIKE_MS) land(c, paw, now);
    if (since < T.STRIKE_MS || paw.held || since <= T.STRIKE_MS + T.DWELL_MS) paw.mode = 'key';
    else if (side === c.mousePaw && flags.mouseOn) paw.mode = 'mouse';
    else if (licked === side) paw.mode = 'lick';
    else if (flags.hover) paw.mode = 'up';
    else paw.mode = 'rest';
  }
}
