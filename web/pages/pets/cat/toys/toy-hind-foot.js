// A hind foot posed for a toy (the duck pressed by the hind feet): the toy
// gives a world goal and a reach; the foot (in the cat's space) moves to the
// goal by the reach, turns a little and shows its thigh from the hip.
// Mixed into the renderer as `_poseToyHindFoot` (foot, index, toy) -> bool.

export function poseToyHindFoot(foot, index, toy) {
  const T = this.THREE;
  const scratch = (this.toyFootScratch ??= { goal: new T.Vector3(), hip: new T.Vector3(), z: new T.Vector3(0, 0, 1) });
  const side = foot.side < 0 ? 'L' : 'R';
  const reach = Math.min(1, Math.max(0, Number(toy?.poseHindFoot?.(scratch.goal, side, index)) || 0));
  if (reach <= 0) return false;
  this.cat.updateMatrixWorld(true);
  this.cat.worldToLocal(scratch.goal);
  const g = foot.group;
  g.position.lerp(scratch.goal, reach);
  g.rotation.set(0.1 * reach, -0.11 * foot.side * reach, 0);
  const thigh = foot.thigh;
  thigh.visible = reach > 0.035;
  if (thigh.visible) {
    // from the hip to the foot, in the foot's frame
    const offset = scratch.hip.set(0.48 * foot.side, 0.37, 0.14).sub(g.position);
    offset.divide(g.scale);
    const length = offset.length();
    thigh.position.copy(offset).multiplyScalar(0.48);
    if (length > 1e-6) thigh.quaternion.setFromUnitVectors(scratch.z, offset.clone().divideScalar(length));
    thigh.scale.set(0.23 * reach, 0.17 * reach, 0.57 * length + 0.05);
  }
  return true;
}
