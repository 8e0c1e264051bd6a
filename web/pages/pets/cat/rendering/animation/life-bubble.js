// The speech bubble of the cat's life: eating, drinking, straining, on
// strike, drowsy. Created on first need in the chip layer.

import { clamp, smooth } from '../motion-curves.js';

export const LIFE_BUBBLE_TEXTS = Object.freeze({
  meal: '吧唧~',
  drink: '咕噜~',
  bury: '呕~',
  effort: '嗯——！',
  strikeHungry: '饿了，罢工中…',
  strikeThirsty: '渴了，罢工中…',
  strikeTired: '很累，罢工了…',
  drowsy: '好困…',
});

// The bubble kind of this moment, the first matching row (drink, meal,
// bury, effort, strike, drowsy), or null.
export function lifeBubbleKind(s) {
  if (s.feeding && s.eatTime >= 1.15 && s.eatTime < 4.85 && s.eating > 0.1) return s.water ? 'drink' : 'meal';
  if (s.litter && s.bury > 0.05) return 'bury';
  if (s.litter && s.effort > 0.15) return 'effort';
  const life = s.life ?? {};
  if (life.strike && !s.windowPose) {
    const recentKey = s.now - s.strikeKeyAt < 2800;
    const cycle = ((s.now % 14000) + 14000) % 14000 < 3200;
    if (recentKey || cycle)
      return life.strikeReason === 'hungry'
        ? 'strikeHungry'
        : life.strikeReason === 'thirsty'
          ? 'strikeThirsty'
          : 'strikeTired';
  }
  if (life.drowsy && !s.windowPose && !s.asleep && ((s.now % 12000) + 12000) % 12000 < 3200) return 'drowsy';
  return null;
}

export function updateLifeBubble(frame) {
  const now = frame.now;
  const wp = this.windowPose;
  const kind = lifeBubbleKind({
    now,
    life: this.lifeState,
    windowPose: wp,
    asleep: frame.asleep,
    strikeKeyAt: this.lifeStrikeKeyAt ?? -Infinity,
    feeding: wp?.adventure === 'desktopFeed',
    water: wp?.mealKind === 'water',
    eatTime: Number(wp?.eatTime) || 0,
    eating: Number(wp?.eating) || 0,
    litter: wp?.adventure === 'desktopPoop',
    bury: Number(wp?.poopBury) || 0,
    effort: Number(wp?.poopEffort) || 0,
  });
  let b = this.lifeBubbleState;
  if (!kind && !b) return;
  if (!b) {
    const el = this.chipLayer.ownerDocument.createElement('div');
    el.className = 'cat-life-bubble';
    el.setAttribute('aria-hidden', 'true');
    this.chipLayer.appendChild(el);
    this.lifeBubble = el;
    b = this.lifeBubbleState = { el, kind: null, start: 0, activeAt: -Infinity };
  }
  const el = b.el;
  if (kind) {
    if (kind !== b.kind) {
      b.kind = kind;
      b.start = now;
      el.textContent = LIFE_BUBBLE_TEXTS[kind];
    }
    b.activeAt = now;
  }
  const fade = kind ? 1 : 1 - clamp((now - b.activeAt) / 180, 0, 1);
  if (fade <= 0) {
    el.hidden = true;
    b.kind = null;
    return;
  }
  el.hidden = false;
  const age = now - b.start;
  const rm = this.reduceMotion;
  const cycle = (age % 1500) / 1500;
  const opacity = rm ? fade : fade * smooth(0, 0.12, cycle) * (1 - smooth(0.78, 1, cycle));
  const pop = 0.94 + 0.06 * clamp(age / 180, 0, 1);
  const zoom = this.camera.zoom || 1;
  const width = el.offsetWidth || 100;
  const height = el.offsetHeight || 30;
  const scale = Math.min(frame.w / (width + 12), (frame.w / 296) * zoom);
  const p = (this.bubbleScratch ??= new this.THREE.Vector3());
  this.head.getWorldPosition(p);
  p.y += 0.78;
  p.project(this.camera);
  const half = (width * scale) / 2;
  const x = clamp(((p.x + 1) / 2) * frame.w, half + 4, Math.max(half + 4, frame.w - half - 4));
  const rise = rm ? 0 : 7 * scale * cycle;
  const y = clamp(((1 - p.y) / 2) * frame.h, height * scale + 8, frame.h - 8) - rise;
  el.style.opacity = String(opacity);
  el.style.transform = `translate(${x}px, ${y}px) translate(-50%, -100%) scale(${scale * pop})`;
}

export function disposeLifeBubble() {
  this.lifeBubbleState?.el.remove();
  this.lifeBubbleState = null;
  this.lifeBubble = null;
}
