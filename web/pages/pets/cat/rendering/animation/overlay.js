// Elements over the canvas that follow the painted scene: the reminder
// strip or sign, and the sleep "Z".

import { updateTaskOverlay } from './task-overlay.js';

export function updateOverlay(frame) {
  updateTaskOverlay.call(this, frame);
  const asleep = Boolean(frame.flags?.asleep);
  const el = this.zzzEl;
  if (!el) return;
  el.hidden = !asleep;
  if (!asleep) return;
  const p = new this.THREE.Vector3(0.6, 0.55, 0);
  this.head.localToWorld(p);
  p.project(this.camera);
  el.style.fontSize = `${Math.round(0.055 * frame.w)}px`;
  el.style.left = `${((p.x + 1) / 2) * frame.w}px`;
  el.style.top = `${((1 - p.y) / 2) * frame.h}px`;
  el.classList.toggle('cat-zzz-still', this.reduceMotion);
}
