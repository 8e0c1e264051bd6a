// Breathing and lean of the seated torso.

export function updateBody(frame) {
  const breath = this.reduceMotion ? 0 : Math.sin(frame.now / 1000 * (frame.sleepy > 0.5 ? 1.6 : 2.6));
  this.phase = breath;
  this.deformTorsoSurface(this.dragBlend, 0, 0, breath * 0.5, 0, 0);
  const scale = this.activeSkin?.bodyScale ?? [1, 1, 1];
  const s = 1 + breath * 0.008;
  this.upper.matrix.makeScale(scale[0] * s, scale[1], scale[2] * s);
  this.upper.matrixWorldNeedsUpdate = true;
  frame.breath = breath;
}
