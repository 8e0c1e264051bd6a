// Where the cat looks for a pointer position: a direction toward the pointer
// on a plane in front of the head.

import { clamp } from '../core/math.js';

const INVALID = Object.freeze({ valid: false, dirX: 0, dirY: 0, vecX: 0, vecY: 0 });

export function resolvePointerLook(pointer, stageRect, headX, headY, { depth } = {}) {
  const nums = [
    pointer?.x,
    pointer?.y,
    stageRect?.left,
    stageRect?.top,
    stageRect?.width,
    stageRect?.height,
    headX,
    headY,
  ];
  if (!nums.every(Number.isFinite) || stageRect.width <= 0 || stageRect.height <= 0) return { ...INVALID };
  const vecX = pointer.x - (stageRect.left + (stageRect.width * (headX + 1)) / 2);
  const vecY = pointer.y - (stageRect.top + (stageRect.height * (1 - headY)) / 2);
  const plane = Number.isFinite(depth) ? Math.max(40, depth) : clamp(0.88 * stageRect.width, 280, 520);
  const length = Math.hypot(vecX, vecY, plane);
  return { valid: true, dirX: vecX / length, dirY: vecY / length, vecX, vecY };
}
