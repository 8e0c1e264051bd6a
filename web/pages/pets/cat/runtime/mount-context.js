// What the parts of a mounted cat share: the clock, the window phases the
// pet page accepts and hit testing on the canvas.

import { isShown } from '../../shared/scene-visibility.js';

export const WINDOW_PHASES = new Set([
  'off',
  'approach',
  'crouch',
  'jump',
  'catch',
  'climb',
  'pullUp',
  'land',
  'sit',
  'walk',
  'wash',
  'doze',
]);
export { now } from '../core/clock.js';

// The nearest hit at canvas point (u, v) among visible meshes.
export function nearestVisibleHit(r, u, v, only = null) {
  const THREE = r.THREE;
  r.scene.updateMatrixWorld(true);
  r.raycaster.setFromCamera(new THREE.Vector2(u * 2 - 1, 1 - v * 2), r.camera);
  const hits = r.raycaster.intersectObjects(only ?? r.scene.children, !only);
  return hits.find((h) => h.object.isMesh && isShown(h.object) && h.object.material?.side !== THREE.BackSide) ?? null;
}

// Adds the members of `part` to `api`, getters as getters.
export function addMembers(api, ...parts) {
  for (const part of parts) Object.defineProperties(api, Object.getOwnPropertyDescriptors(part));
  return api;
}
