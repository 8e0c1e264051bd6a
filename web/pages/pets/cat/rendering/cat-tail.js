// The tail: seven control points per rest set, a Catmull-Rom curve and a tube.

import { createFlexibleTube, curvePath } from './cat-geometry.js';
import { smooth } from '../core/math.js';

export const TAIL_RAISED = Object.freeze([[0.32, 0.34, -0.68], [0.84, 0.24, -0.58], [1.16, 0.42, -0.45], [1.32, 0.92, -0.34], [1.22, 1.48, -0.28], [0.92, 1.56, -0.26], [0.82, 1.30, -0.25]]);
export const TAIL_LOWERED = Object.freeze([[0.32, 0.34, -0.68], [0.78, 0.15, -0.60], [1.06, 0.12, -0.42], [1.20, 0.12, -0.10], [1.22, 0.12, 0.22], [1.14, 0.12, 0.44], [1.04, 0.12, 0.56]]);
export const TAIL_HANGING = Object.freeze([[0.28, 0.30, -0.66], [0.56, 0.08, -0.72], [0.68, -0.22, -0.68], [0.60, -0.52, -0.60], [0.42, -0.76, -0.50], [0.20, -0.90, -0.40], [0.06, -0.94, -0.32]]);

export function tailRadius(t, scale = 0.8, fluff = 0, squash = 0) {
  const puff = 1 + 0.26 * fluff;
  return 0.145 * scale * (1 + (puff - 1) * smooth(0.15, 0.85, t))
    * (1 + 0.55 * (1 - smooth(0, 0.2, t)) ** 2 + 0.18 * smooth(0.75, 1, t))
    * (1 - squash * smooth(0.55, 1, t));
}

export function buildTail() {
  const THREE = this.THREE;
  const tailGroup = new THREE.Group();
  this.cat.add(tailGroup);
  const tailMesh = createFlexibleTube(THREE, this.M.tail, 1);
  const tailLine = createFlexibleTube(THREE, this.M.line, 0);
  tailGroup.add(tailLine, tailMesh);
  this.tailPoints = TAIL_RAISED.map((p) => new THREE.Vector3(...p));
  this.tailCurve = new THREE.CatmullRomCurve3(this.tailPoints, false, 'catmullrom', 0.5);
  this.tailRaised = TAIL_RAISED.map((p) => [...p]);
  this.tailLowered = TAIL_LOWERED.map((p) => [...p]);
  Object.assign(this, { tailGroup, tailMesh, tailLine, cachedTailDrop: null });
  this.updateTailSurface(0);
}

// Writes the tail tube for a blend toward the lowered (sleep) set.
export function updateTailSurface(down = 0, fluff = 0, squash = 0) {
  const scale = Number.isFinite(this.config?.tailScale) ? this.config.tailScale : 0.8;
  for (let i = 0; i < 7; i += 1) {
    const a = this.tailRaised[i]; const b = this.tailLowered[i];
    this.tailPoints[i].set(a[0] + (b[0] - a[0]) * down, a[1] + (b[1] - a[1]) * down, a[2] + (b[2] - a[2]) * down);
  }
  this.tailCurve.updateArcLengths?.();
  const path = curvePath(this.tailCurve);
  this.updateTubeSurface(this.tailMesh, path, (t) => tailRadius(t, scale, fluff, squash), [0, 0, 1]);
  this.updateTubeSurface(this.tailLine, path, (t) => tailRadius(t, scale, fluff, squash) + 0.022, [0, 0, 1]);
}

export function setTailShape(value) {
  const text = JSON.stringify(value ?? null);
  if (text === this.tailShapeText) return;
  this.tailShapeText = text;
  this.cachedTailDrop = null;
}
