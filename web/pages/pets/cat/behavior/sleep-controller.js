// Falling asleep after a quiet spell, waking, and sleep on request.

import { NEVER } from './state-config.js';
import { resetAnger, clearInputs, wake, WAKE_MOTION_MS } from './cat-resets.js';

export { wake, WAKE_MOTION_MS };

export function toggleSleep(c, now) {
  if (c.mode === 'sleepy') {
    wake(c, now);
    return;
  }
  c.pet = false;
  c.petStartAt = 0;
  c.happyUntil = 0;
  c.act = null;
  c.bellyRubUntil = 0;
  resetAnger(c);
  c.mode = 'sleepy';
  c.lastKey = NEVER;
  c.lastMouse = NEVER;
  clearInputs(c, now);
}

export function updateSleep(c, now) {
  if (c.mode !== 'awake' || c.pet || c.dragging) return;
  const timeout = Number.isFinite(c.config.sleepTimeoutSec) ? c.config.sleepTimeoutSec : 120;
  if (now - c.lastInput <= timeout * 1000) return;
  if (typeof c.keepAwake === 'function' && c.keepAwake() === true) return;
  c.mode = 'sleepy';
}
