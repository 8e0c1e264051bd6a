// Where the cat's parts are on screen, for the main window's desktop life:
// the sole it stands on, its mouth and paws during a meal, and its bounds
// while it follows the pointer. Functions of the renderer `r`.

import { WALK_STRIDE } from '../behavior/walk-gait.js';

const MOUTH = [0, -0.43, 0.78];
const MEAL_PAWS = [
  [-0.34, 0.08, 0.86],
  [0.34, 0.08, 0.86],
  [-0.34, 0.08, 0.54],
  [0.34, 0.08, 0.54],
  [-0.34, 0.08, -0.84],
  [0.34, 0.08, -0.84],
];
const FOOT_CENTRE = [0, 0.08, 0];
const SOLE = [0, 0.003, 0.84];

export function createAnchors(r) {
  const THREE = r.THREE;
  const v = new THREE.Vector3();
  const box = new THREE.Box3();
  const rect = () =>
    r.canvas.getBoundingClientRect?.() ?? { width: r.lastSize?.width ?? 0, height: r.lastSize?.height ?? 0 };

  // A point of `node`'s frame (or the world) as 0..1 canvas coordinates.
  const fraction = (point, node) => {
    v.set(point[0], point[1], point[2]);
    if (node) node.localToWorld(v);
    v.project(r.camera);
    return { u: (v.x + 1) / 2, v: (1 - v.y) / 2 };
  };

  return {
    // The walking sole and one stride's length on screen; null during a
    // desktop action (the window then goes where the action takes it).
    footAnchor() {
      if (r.windowPose?.desktop) return null;
      const sole = fraction(SOLE, null);
      const { width } = rect();
      const a = fraction([-WALK_STRIDE / 2, 0.11, 0.08], null);
      const b = fraction([WALK_STRIDE / 2, 0.11, 0.08], null);
      const stridePixels = Math.abs(b.u - a.u) * width;
      if (![sole.u, sole.v, stridePixels].every(Number.isFinite)) return null;
      return { u: sole.u, v: sole.v, stridePixels };
    },

    // During a meal walk: the mouth, six paw points and the foot centre.
    foodAnchor() {
      const wp = r.windowPose;
      if (wp?.adventure !== 'desktopFeed') return null;
      r.cat.updateMatrixWorld(true);
      // the predicted mouth at the food, so the travel aims at it from the start
      const contact = r.feedingContact;
      // (predicted in the untravelled scene; the travel transform carries it)
      const travelled = (p) => {
        p.applyMatrix4(contact.matrix);
        if (r.travelApplied && r.contactMatrix) p.applyMatrix4(r.contactMatrix);
        return p;
      };
      const mouth = contact ? fraction(MOUTH, { localToWorld: travelled }) : fraction(MOUTH, r.head);
      const paws = MEAL_PAWS.map((p) => fraction(p, r.cat));
      const footCenter = fraction(FOOT_CENTRE, r.cat);
      if (![mouth.u, mouth.v, footCenter.u, footCenter.v].every(Number.isFinite)) return null;
      return { u: mouth.u, v: mouth.v, token: wp.foodToken ?? null, paws, footCenter };
    },

    // While following the pointer: the client-pixel bounds of the cat and
    // its front feet.
    followBody() {
      if (r.windowPose?.adventure !== 'desktopFollow') return null;
      const { width, height } = rect();
      let left = Infinity;
      let right = -Infinity;
      let top = Infinity;
      let bottom = -Infinity;
      const meshes = [
        r.bodyMesh,
        r.headMesh,
        r.tailMesh,
        ...Object.values(r.vPaws ?? {}).map((p) => p.foot.children[1] ?? p.foot),
      ];
      r.scene.updateMatrixWorld(true);
      for (const mesh of meshes) {
        if (!mesh?.geometry || !mesh.visible) continue;
        mesh.geometry.computeBoundingBox();
        box.copy(mesh.geometry.boundingBox);
        for (let i = 0; i < 8; i += 1) {
          v.set(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z);
          mesh.localToWorld(v).project(r.camera);
          const x = ((v.x + 1) / 2) * width;
          const y = ((1 - v.y) / 2) * height;
          left = Math.min(left, x);
          right = Math.max(right, x);
          top = Math.min(top, y);
          bottom = Math.max(bottom, y);
        }
      }
      const out = { left, right, top, bottom };
      return Object.values(out).every(Number.isFinite) ? out : null;
    },
  };
}
