// The pointer over the cat's window and petting.

import { FERNWICK_TIMING as T } from '../core/interaction-config.js';
import { clamp } from '../core/math.js';
import { wake } from './sleep-controller.js';

export function onPointerMove(c, x, y, now, meta) {
  if (!Number.isFinite(x) || !Number.isFinite(y)) return;
  let nx = meta && Number.isFinite(meta.normX) ? meta.normX : null;
  let ny = meta && Number.isFinite(meta.normY) ? meta.normY : null;
  if (nx === null || ny === null) {
    const size = c.viewSize();
    nx = size.width > 0 ? x / size.width : 0;
    ny = size.height > 0 ? y / size.height : 0;
  }
  const norm = { x: clamp(nx, 0, 1), y: clamp(ny, 0, 1) };
  const prev = c.pointerClient;
  if (!prev || c.pet || c.dragging || c.act === 'belly_up') {
    c.lastPointerClient = prev;
    c.pointerClient = { x, y };
    c.pointerNorm = norm;
    return;
  }
  const dx = x - prev.x;
  const dy = y - prev.y;
  // Small drifts keep the previous position, so they add up until they count.
  if (Math.abs(dx) + Math.abs(dy) <= T.MOUSE_DEADZONE_PX) return;
  c.lastPointerClient = prev;
  c.pointerClient = { x, y };
  c.pointerNorm = norm;
  c.lastMouse = now;
  wake(c, now);
  c.wigX = clamp(c.wigX - Math.tanh(dx / 36) * 0.13, -0.16, 0.16);
  c.wigY = clamp(c.wigY - Math.tanh(dy / 36) * 0.13, -0.12, 0.12);
}

export function onPointerLeaveWindow(c) {
  c.pointerClient = null;
  c.pointerNorm = null;
  c.lastPointerClient = null;
}

export function setPetting(c, active, side, now) {
  if (!active) {
    if (!c.pet) return;
    c.pet = false;
    c.petStartAt = 0;
    c.happyUntil = now + T.HAPPY_AFTERGLOW_MS;
    return;
  }
  const fresh = !c.pet;
  const interruptsAnger = c.isAngry || c.anger > 0.1;
  wake(c, now);
  c.pet = true;
  c.petSide = side;
  c.happyUntil = Infinity;
  c.anger = 0;
  c.isAngry = false;
  c.angerSource = null;
  c.angryUntil = 0;
  c.angryTailIndex = 0;
  if (fresh) c.petStartAt = now;
  if (fresh || interruptsAnger) c.pendingParticles.push({ kind: 'fish' });
}
