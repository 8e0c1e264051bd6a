// Tail: rest sway, lowered while asleep.

export function updateTail(frame) {
  const sway = this.reduceMotion ? 0 : Math.sin(frame.now / 1000 * 1.3) * (1 - frame.sleepy);
  this.tailGroup.rotation.y = sway * 0.12;
  this.tailGroup.scale.x = this.DESK_DIR;
  this.updateTailSurface(frame.sleepy, this.tailFluffBlend, 0);
}
