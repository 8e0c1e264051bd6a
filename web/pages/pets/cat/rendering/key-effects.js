// Key effects of the desk: which desk key a code lights, the floating key
// chips over struck keys, the small floating pictures (fish, steam, the
// click "哒") and the tail's key taps. Mixed into the renderer.

import { FERNWICK_TIMING as T } from '../core/interaction-config.js';
import { displayKeyCode } from '../../keyboard/keyboard-config.js';
import { interactionEffectSvg } from './effect-pictures.js';
import { now as nowMs } from '../core/clock.js';

export function findDeskKey(code) {
  if (!code) return null;
  return this.keyMap.get(displayKeyCode(code, Boolean(this.config.showNumpad))) ?? null;
}

// True when a code the state machine holds resolves to this desk key.
export function isDeskKeyPressed(key) {
  if (this.config.privacyMode || !key) return false;
  const down = this.sm?.down;
  if (!(down instanceof Map)) return false;
  for (const code of down.keys()) if (this.findDeskKey(code) === key) return true;
  return false;
}

export function releasePointerKeys() {
  const codes = [...new Set(this.pointerPressedKeys.values())];
  this.pointerPressedKeys.clear();
  return codes;
}

function removeChip(chip) {
  if (chip.tapTimer) globalThis.clearTimeout(chip.tapTimer);
  chip.tapTimer = null;
  chip.el?.remove?.();
}

export function clearChipsOnly() {
  for (const chip of this.chips) removeChip(chip);
  this.chips = [];
}

export function clearVisualKeysAndChips() {
  this.clearChipsOnly();
  this.tailTapFlash?.clear();
  for (const key of this.uniqueKeys ?? []) {
    key.down = false;
    key.glow = 0;
    key.mesh.position.y = 0.145;
    key.mesh.material.color.set(key.accessoryColor ?? key.baseColor);
  }
}

function retire(chip, at) {
  if (!chip.gone) chip.gone = at;
}

// A held code still mapping to the chip's desk key.
function stillHeld(r, chip) {
  return r.isDeskKeyPressed(chip.k);
}

export function spawnKeyChip(code, label, now = nowMs()) {
  if (this.config.privacyMode || this.config.showKeyChips === false) return null;
  const key = this.findDeskKey(code);
  if (!key || !this.chipLayer) return null;
  for (const chip of this.chips) if (!chip.gone && chip.code === code) retire(chip, now);
  const sameKey = this.chips.filter((c) => !c.gone && c.k === key).length;
  const el = this.chipLayer.ownerDocument.createElement('div');
  el.className = 'floating-key-chip';
  el.textContent = String(label ?? '');
  el.style.opacity = '0';
  const chip = { el, k: key, code, born: now, gone: 0, stackOffset: Math.min(2, sameKey) * 26, tapTimer: null };
  this.chipLayer.appendChild(el);
  this.chips.push(chip);
  if (!stillHeld(this, chip)) {
    chip.tapTimer = globalThis.setTimeout(() => {
      chip.tapTimer = null;
      retire(chip, nowMs());
    }, T.CHIP_MIN_TAP_MS);
  }
  return chip;
}

// A release of `code` retires its chips, never before a short tap was readable.
export function releaseKeyChips(code, at) {
  for (const chip of this.chips) {
    if (chip.gone || chip.code !== code) continue;
    if (at - chip.born >= T.CHIP_MIN_TAP_MS) retire(chip, at);
    else if (!chip.tapTimer) {
      chip.tapTimer = globalThis.setTimeout(
        () => {
          chip.tapTimer = null;
          retire(chip, nowMs());
        },
        Math.max(16, chip.born + T.CHIP_MIN_TAP_MS - at),
      );
    }
  }
}

const PARTICLES = Object.freeze({
  mouseClick: { className: 'floating-key-chip', life: 0.7, spread: 0 },
  fish: { className: 'cat-fish-float', life: 1.25, spread: 8 },
  anger: { className: 'cat-steam-float', life: 1.15, spread: 4 },
});

export function spawnParticle(kind) {
  const spec = PARTICLES[kind];
  if (!spec || !this.chipLayer) return null;
  const doc = this.chipLayer.ownerDocument;
  const el = doc.createElement('div');
  el.className = spec.className;
  if (kind === 'mouseClick') {
    if (this.config.privacyMode || this.config.showKeyChips === false || this.mouseGroup?.visible === false)
      return null;
    el.textContent = '哒';
  } else {
    const svg = interactionEffectSvg(this.config, kind);
    if (!svg) return null;
    el.innerHTML = svg;
  }
  el.style.opacity = '0';
  this.chipLayer.appendChild(el);
  const p = { el, kind, ox: (Math.random() - 0.5) * spec.spread, age: 0, life: spec.life, origin: null };
  this.particles.push(p);
  return p;
}

export function triggerTailKeyTapVisual(code, now = nowMs()) {
  const key = code ? this.keyMap.get(code) : null;
  if (!key) return;
  key.glow = 1;
  key.down = true;
  this.tailTapFlash.set(code, now + 260);
}
