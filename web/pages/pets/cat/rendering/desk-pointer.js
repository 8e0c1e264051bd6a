// Pointer input on the renderer's own canvas: a left-button press on a desk
// key presses that key (unless the host owns key pointers), and the grab
// cursor (unless the host owns the cursor); the petting rub belongs to the
// petting surface. The canvas cursor has this one owner, so a drag can never leave
// it stuck.

import { installGrabCursor } from '../interaction/grab-cursor.js';
import { keyLabel } from '../behavior/state-config.js';
import { now } from '../core/clock.js';

// The nearest visible key cap under the canvas point (u, v in 0..1), or null.
export function hitTestKey(u, v) {
  if (this.disposed || !this.keyboardGroup?.visible || this.bellyBlend > 0.25) return null;
  const meshes = this.config.showNumpad ? [...this.keyMeshes, ...this.numpadKeyMeshes] : this.keyMeshes;
  this.scene.updateMatrixWorld(true);
  this.raycaster.setFromCamera(new this.THREE.Vector2(u * 2 - 1, 1 - v * 2), this.camera);
  const hit = this.raycaster.intersectObjects(meshes, false)[0];
  if (!hit) return null;
  return this.uniqueKeys.find((k) => k.mesh === hit.object) ?? null;
}

export function bindDeskPointerInput() {
  const canvas = this.canvas;
  if (!canvas?.addEventListener || this.unbindDeskPointerInput) return;
  const view = canvas.ownerDocument?.defaultView ?? globalThis;
  const point = (e) => {
    const rect = canvas.getBoundingClientRect();
    return rect.width > 0 && rect.height > 0
      ? { u: (e.clientX - rect.left) / rect.width, v: (e.clientY - rect.top) / rect.height }
      : null;
  };
  const release = (e) => {
    const code = this.pointerPressedKeys.get(e.pointerId);
    if (!code) return;
    this.pointerPressedKeys.delete(e.pointerId);
    if (![...this.pointerPressedKeys.values()].includes(code)) this.sm.keyUp(code, now());
  };
  const down = (e) => {
    if (this.handlers.externalKeyPointer || e.button !== 0) return;
    const at = point(e);
    const key = at ? hitTestKey.call(this, at.u, at.v) : null;
    if (!key) return;
    this.pointerPressedKeys.set(e.pointerId, key.code);
    this.sm.keyDown(key.code, keyLabel(key.code), now());
    canvas.setPointerCapture?.(e.pointerId);
  };
  const listeners = [
    ['pointerdown', down],
    ['pointerup', release],
    ['pointercancel', release],
  ];
  for (const [type, fn] of listeners) canvas.addEventListener(type, fn);
  const removeCursor = this.handlers.externalCursor ? null : installGrabCursor(canvas, view);
  this.unbindDeskPointerInput = () => {
    for (const [type, fn] of listeners) canvas.removeEventListener(type, fn);
    removeCursor?.();
    this.unbindDeskPointerInput = null;
  };
}
