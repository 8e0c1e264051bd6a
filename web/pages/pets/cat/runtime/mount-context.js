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

// The nearest hit at canvas point (u, v) among visible meshes. Without
// `only`, the ray is tested against the shown meshes that can answer only:
// hidden ones and the back-facing outline shells (about a third of the
// triangles) would be discarded after their triangle tests anyway.
export function nearestVisibleHit(r, u, v, only = null) {
  const THREE = r.THREE;
  r.scene.updateMatrixWorld(true);
  r.raycaster.setFromCamera(new THREE.Vector2(u * 2 - 1, 1 - v * 2), r.camera);
  const answers = (o) => o.isMesh && o.material?.side !== THREE.BackSide;
  if (!only) {
    const meshes = (r.hitScratch ??= []);
    meshes.length = 0;
    r.scene.traverseVisible((o) => {
      if (answers(o)) meshes.push(o);
    });
    const hit = r.raycaster.intersectObjects(meshes, false)[0] ?? null;
    meshes.length = 0;
    return hit;
  }
  const hits = r.raycaster.intersectObjects(only, false);
  return hits.find((h) => answers(h.object) && isShown(h.object)) ?? null;
}

// Adds the members of `part` to `api`, getters as getters.
export function addMembers(api, ...parts) {
  for (const part of parts) Object.defineProperties(api, Object.getOwnPropertyDescriptors(part));
  return api;
}

// Drops the particles of the given kinds (all when none are given): the
// controller's pending ones and those shown over the cat, whose elements
// leave the page.
export function dropParticles(r, controller, kinds = null) {
  const dropped = (p) => !kinds || kinds.includes(p.kind);
  controller.pendingParticles = controller.pendingParticles.filter((p) => !dropped(p));
  const kept = [];
  for (const p of r.particles ?? []) {
    if (dropped(p)) p.el?.remove?.();
    else kept.push(p);
  }
  r.particles = kept;
}
