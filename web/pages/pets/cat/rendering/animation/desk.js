// Desk keys follow the held keys; the mouse follows its anchor.

export function updateDesk(frame) {
  const down = this.sm.down instanceof Map ? this.sm.down : new Map();
  for (const key of this.uniqueKeys ?? []) {
    const pressed = down.has(key.code) || this.pointerPressedKeys?.has?.(key.code) || (this.tailTapFlash?.get(key.code) ?? 0) > frame.now;
    key.glow += ((pressed ? 1 : 0) - key.glow) * frame.ease(28);
    key.mesh.position.y = 0.145 - 0.03 * key.glow;
    key.mesh.material.color.set(key.baseColor).lerp(this.keyHitColor, key.glow);
  }
  const visible = this.previewDeskVisible !== false;
  if (this.keyboardGroup) this.keyboardGroup.visible = visible;
  if (this.mouseGroup) this.mouseGroup.visible = visible;
}
