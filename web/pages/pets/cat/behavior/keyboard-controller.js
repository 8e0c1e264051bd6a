// Keys and mouse buttons held by the user, as owned by the cat's paws.

import { FERNWICK_TIMING as T } from '../core/interaction-config.js';
import { keyLabel } from './state-config.js';
import { strike } from './paw-controller.js';
import { registerTypingPressure } from './anger-controller.js';
import { keyUp, clearMouse, clearInputs, wake } from './cat-resets.js';

export { keyUp, clearInputs };

const asSet = (x) => (x instanceof Set ? x : new Set(Array.isArray(x) ? x : []));

function labelFrom(labels, code) {
  if (labels instanceof Map) return labels.get(code) ?? '';
  if (labels && typeof labels === 'object' && Object.hasOwn(labels, code)) return labels[code];
  return '';
}

export function keyDown(c, code, label, now) {
  if (typeof code !== 'string' || c.down.has(code)) return false;
  wake(c, now);
  const side = c.pawFor(code);
  if (code === 'Enter' || code === 'NumpadEnter') c.enterNodAt = now;
  c.burstPeakRate = Math.max(c.burstPeakRate, Math.min(12, c.rate + 1));
  registerTypingPressure(c, now);
  c.down.set(code, side);
  c.downAt.set(code, now);
  c.todayKeystrokes += 1;
  if (c.config.privacyMode) {
    const r = c.random;
    const privX = side === 'L' ? 320 + r() * 175 : 565 + r() * 180;
    const privY = 682 + r() * 60;
    strike(c, side, { code: null, spaceOffsetDir: 0, privX, privY }, now, null);
  } else {
    const shown = c.config.maskDigits && /^Digit[0-9]$/.test(code) ? '*' : label || keyLabel(code);
    const spaceOffsetDir = code === 'Space' ? (side === 'L' ? -1 : 1) : 0;
    strike(c, side, { code, spaceOffsetDir }, now, { code, label: shown, spaceOffsetDir });
  }
  c.paws[side].held = 1;
  return true;
}

export function setInput(c, keySet, buttonSet, labelMap, now) {
  const keys = asSet(keySet);
  for (const code of keys) if (!c.shownKeys.has(code)) keyDown(c, code, labelFrom(labelMap, code), now);
  for (const code of c.shownKeys) if (!keys.has(code)) keyUp(c, code, now);
  c.shownKeys = new Set(keys);

  const buttons = asSet(buttonSet);
  const left = buttons.has('left');
  const right = buttons.has('right');
  const pressed = (left && !c.shownButtons.has('left') ? 1 : 0) + (right && !c.shownButtons.has('right') ? 1 : 0);
  c.shownButtons = new Set([left && 'left', right && 'right'].filter(Boolean));
  for (let i = 0; i < pressed; i += 1) c.pendingParticles.push({ kind: 'mouseClick' });
  const count = (left ? 1 : 0) + (right ? 1 : 0);
  if (count === c.buttonsDown && left === c.mouseLeftDown && right === c.mouseRightDown) return;
  c.mouseDown = count > 0;
  c.buttonsDown = count;
  c.buttonsAt = count > 0 ? now : 0;
  c.mouseLeftDown = left;
  c.mouseRightDown = right;
  const bellyUp = c.act === 'belly_up';
  if (!bellyUp) {
    wake(c, now);
    c.lastMouse = now;
  }
  // A click counts once, when its button goes down; releasing one of two
  // held buttons is not another click.
  if (pressed > 0) {
    c.mouseClickTime = now;
    c.todayClicks += pressed;
    c.clickRate = Math.min(10, c.clickRate + pressed);
    if (!bellyUp) {
      c.thump = Math.max(c.thump, 0.6);
      c.thumpSide = -c.deskDir;
    }
  }
}

// Releases what a lost release from the desktop hook would leave held.
export function sweepHeld(c, now) {
  for (const [code, at] of [...c.downAt]) if (now - at > T.HOLD_MAX_MS) keyUp(c, code, now);
  if (c.mouseDown && now - c.buttonsAt > T.HOLD_MAX_MS) clearMouse(c);
}
