// Whether a scene object is on screen: it and every parent up to the scene
// are visible. Ray casts see hidden meshes too, so hit tests ask this.

export function isShown(object) {
  for (let n = object; n; n = n.parent) if (!n.visible) return false;
  return true;
}
