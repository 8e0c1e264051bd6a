// The resets the behaviour controllers share: calming the cat, letting go of
// every held key and button, and waking up. A leaf: the controllers import
// these, never the other way round.

import { NEVER } from './state-config.js';

export const WAKE_MOTION_MS = 1300;

// Anger level, flag, source, hold and the angry tail combo; the tail stroke
// the anger drove keeps playing.
export function clearAngerLevel(c) {
  c.anger = 0;
  c.isAngry = false;
  c.angerSource = null;
  c.angryUntil = 0;
  c.angryTailIndex = 0;
  c.nextAngryTailAt = 0;
}

// Level, flag, source, hold, combo and the tail stroke it drives.
export function resetAnger(c) {
  clearAngerLevel(c);
  c.angryTailKey = null;
  c.tailAct = null;
  c.tailTapKey = null;
  c.tailTapFired = false;
  c.keyboardShock = 0;
}

export function keyUp(c, code, now) {
  if (!c.down.has(code)) return false;
  const side = c.down.get(code);
  c.down.delete(code);
  c.downAt.delete(code);
  c.paws[side].held = [...c.down.values()].includes(side) ? 1 : 0;
  c.pendingChipReleases.push({ code, at: now });
  return true;
}

export function clearMouse(c) {
  c.buttonsDown = 0;
  c.buttonsAt = 0;
  c.mouseDown = false;
  c.mouseLeftDown = false;
  c.mouseRightDown = false;
}

export function clearInputs(c, now) {
  c.typingPressTimes = [];
  for (const code of [...c.down.keys()]) keyUp(c, code, now);
  for (const side of ['L', 'R']) {
    const paw = c.paws[side];
    paw.landed = true;
    paw.pending = null;
    paw.held = 0;
  }
  c.shownKeys = new Set();
  c.shownButtons = new Set();
  c.downAt.clear();
  clearMouse(c);
}

export function wake(c, now) {
  if (c.mode === 'sleepy') {
    c.mode = 'awake';
    c.sleepPose = 'upright';
    c.blinkUntil = now + 350;
    c.blinkAt = now + WAKE_MOTION_MS + 1200;
    c.wokeAt = now;
    c.bounceAt = NEVER;
    c.nextAct = Math.max(c.nextAct, now + WAKE_MOTION_MS);
    c.nextTailAct = Math.max(c.nextTailAct, now + WAKE_MOTION_MS);
  }
  c.lastInput = now;
}
