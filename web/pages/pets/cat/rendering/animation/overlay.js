// Elements over the canvas that follow the painted scene: the reminder
// strip or sign, the life bubble, the sleep "Z", the floating pictures and
// the key chips.

import { updateTaskOverlay } from './task-overlay.js';
import { updateLifeBubble } from './life-bubble.js';
import { updateLifeAudio } from './life-audio.js';
import { FERNWICK_TIMING as T } from '../../core/interaction-config.js';

function project(r, v, w, h) {
  v.project(r.camera);
  return { x: ((v.x + 1) / 2) * w, y: ((1 - v.y) / 2) * h };
}

function updateParticles(r, frame) {
  const { w, h } = frame;
  const v = (r.overlayScratch ??= new r.THREE.Vector3());
  const scale = w / 300;
  for (let i = r.particles.length - 1; i >= 0; i -= 1) {
    const p = r.particles[i];
    p.age += frame.dt;
    let fade = 1;
    if (p.fadeOut) {
      p.fadeElapsed = (p.fadeElapsed ?? 0) + frame.dt;
      fade = Math.max(0, 1 - p.fadeElapsed / p.fadeOut);
    }
    if (p.age >= p.life || fade <= 0) {
      p.el?.remove?.();
      r.particles.splice(i, 1);
      continue;
    }
    if (!p.origin) {
      if (p.kind === 'mouseClick' && r.mouseGroup) {
        v.set(0, 0.4, 0);
        r.mouseGroup.localToWorld(v);
      } else {
        v.set(-0.62, 0.36, 0.52);
        r.head.localToWorld(v);
      }
      const at = project(r, v, 1, 1);
      p.origin = at;
    }
    const progress = p.age / p.life;
    const rise = r.reduceMotion ? 0 : p.kind === 'mouseClick' ? 24 : 48;
    const x = p.origin.x * w + p.ox * scale;
    const y = p.origin.y * h - progress * rise * scale;
    const opacity = Math.min(1, progress / 0.1) * (1 - progress ** 1.6) * fade;
    if (p.el) {
      p.el.style.opacity = String(opacity);
      p.el.style.transform = `translate(${x}px, ${y}px) translate(-50%, -100%) scale(${scale})`;
    }
  }
}

function updateChips(r, frame) {
  const { w, h } = frame;
  const now = frame.now;
  const v = (r.overlayScratch ??= new r.THREE.Vector3());
  const zoom = r.camera.zoom || 1;
  for (let i = r.chips.length - 1; i >= 0; i -= 1) {
    const chip = r.chips[i];
    const age = now - chip.born;
    if (!chip.gone && ((!r.isDeskKeyPressed(chip.k) && age >= T.CHIP_MIN_TAP_MS) || age >= T.HOLD_MAX_MS + 300))
      chip.gone = now;
    const out = chip.gone ? (now - chip.gone) / T.CHIP_FADE_OUT_MS : 0;
    if (out >= 1) {
      if (chip.tapTimer) globalThis.clearTimeout(chip.tapTimer);
      chip.el?.remove?.();
      r.chips.splice(i, 1);
      continue;
    }
    v.set(chip.k.x, 0.72, chip.k.z);
    if (r.keyboardGroup) v.applyMatrix4(r.keyboardGroup.matrixWorld);
    const at = project(r, v, w, h);
    const fadeIn = Math.min(1, age / T.CHIP_FADE_IN_MS);
    const lift = (chip.stackOffset + 10 * Math.max(0, out)) * zoom;
    chip.el.style.opacity = String(fadeIn * (1 - Math.max(0, out)));
    chip.el.style.transform = `translate(${at.x}px, ${at.y}px) translate(-50%, calc(-100% - ${lift}px)) scale(${zoom})`;
  }
}

export function updateOverlay(frame) {
  updateTaskOverlay.call(this, frame);
  updateLifeBubble.call(this, frame);
  updateLifeAudio.call(this, frame);
  updateParticles(this, frame);
  updateChips(this, frame);
  const asleep = Boolean(frame.flags?.asleep);
  const el = this.zzzEl;
  if (!el) return;
  el.hidden = !asleep;
  if (!asleep) return;
  const p = (this.zzzScratch ??= new this.THREE.Vector3());
  p.set(0.6, 0.55, 0);
  this.head.localToWorld(p);
  p.project(this.camera);
  el.style.fontSize = `${Math.round(0.055 * frame.w)}px`;
  el.style.left = `${((p.x + 1) / 2) * frame.w}px`;
  el.style.top = `${((1 - p.y) / 2) * frame.h}px`;
  el.classList.toggle('cat-zzz-still', this.reduceMotion);
}
