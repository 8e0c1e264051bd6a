// Head turn and nod toward the desk activity.

export function updateHead(frame) {
  const f = frame.flags ?? {};
  const targetTurn = f.mousing ? -0.25 * this.DESK_DIR : f.typing ? 0.06 : 0;
  const targetNod = f.asleep ? 0.35 : f.typing ? 0.12 : 0;
  this.turn += (targetTurn - this.turn) * frame.ease(5);
  this.nod += (targetNod - this.nod) * frame.ease(5);
  const headScale = this.activeSkin?.headScale ?? [1, 1, 1];
  this.head.scale.set(headScale[0], headScale[1], headScale[2]);
  this.head.rotation.set(this.nod, this.turn, this.tilt);
  this.headFix.matrix.identity();
  this.headFix.matrixWorldNeedsUpdate = true;
  for (const ear of this.ears) ear.group.rotation.z = -ear.side * (this.earBaseRotation.z + 0.1 * this.angryBlend);
}
