// Which part of the cat is under a client point.

import { isShown } from '../../shared/scene-visibility.js';

// -> "head", "leftEar", "rightEar", "leftHand", "rightHand", "belly", "crotch", "tail" or null.
export function hitTestInteractionPart(renderer, x, y) {
  const THREE = globalThis.THREE;
  const canvas = renderer?.renderer?.domElement ?? renderer?.canvas;
  if (!THREE || !renderer?.camera || !canvas || !Number.isFinite(x) || !Number.isFinite(y)) return null;
  const rect = canvas.getBoundingClientRect();
  if (rect.width <= 0 || rect.height <= 0 || x < rect.left || y < rect.top || x > rect.right || y > rect.bottom)
    return null;
  const ndc = new THREE.Vector2(((x - rect.left) / rect.width) * 2 - 1, -(((y - rect.top) / rect.height) * 2 - 1));
  const ray = renderer.raycaster ?? new THREE.Raycaster();
  ray.setFromCamera(ndc, renderer.camera);
  const candidates = [];
  // An ear is a record of its meshes; its group holds them all.
  (renderer.ears ?? []).forEach((ear, i) =>
    candidates.push([ear?.isObject3D ? ear : ear?.group, i === 0 ? 'leftEar' : 'rightEar']),
  );
  for (const [side, part] of [
    ['L', 'leftHand'],
    ['R', 'rightHand'],
  ]) {
    const paw = renderer.vPaws?.[side];
    for (const key of ['foot', 'core', 'root']) if (paw?.[key]) candidates.push([paw[key], part]);
  }
  if (renderer.headMesh) candidates.push([renderer.headMesh, 'head']);
  if (renderer.bodyMesh) candidates.push([renderer.bodyMesh, 'belly']);
  if (renderer.tailMesh) candidates.push([renderer.tailMesh, 'tail']);
  let best = null;
  for (const [object, part] of candidates) {
    if (!object?.isObject3D || !isShown(object)) continue;
    const hits = ray.intersectObject(object, true).filter((h) => isShown(h.object));
    if (hits.length && (!best || hits[0].distance < best.hit.distance)) best = { hit: hits[0], part, object };
  }
  if (!best) return null;
  if (best.part === 'belly') {
    const mesh = best.object;
    mesh.geometry?.computeBoundingBox?.();
    const box = mesh.geometry?.boundingBox;
    if (box) {
      const local = mesh.worldToLocal(best.hit.point.clone());
      const height = box.max.y - box.min.y;
      const width = box.max.x - box.min.x;
      const centre = (box.max.x + box.min.x) / 2;
      if (local.y < box.min.y + 0.3 * height && Math.abs(local.x - centre) <= 0.28 * width) return 'crotch';
    }
  }
  return best.part;
}
