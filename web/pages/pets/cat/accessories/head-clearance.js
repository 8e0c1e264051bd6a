// The head as an ellipsoid the front paws keep out of. A paw target that
// lands inside it is moved below the chin (paws never cross the face), or,
// for a paw reaching the face (washing, licking), in front of it. Hoods
// worn on the head enlarge the envelope; tall crowns and loose cords do not.
//
// createHeadClearance(T) -> {update(headNode, headRadii), project(worldPoint, radius = 0, forward = false)}
// headRadii: {x, y, z} of the head ellipsoid in the head node's space.
// Points are in world space; `project` moves the given vector and returns it.

const PAD = 0.035;
const SURFACE_GAP = 0.015;
const MAX_SAMPLES = 2048;
const HOOD_LIMIT = 1.45;

// The largest normalised radius of the visible headwear vertices near the
// face, in head space (at least 1).
export function hoodScale(samples, radii) {
  let scale = 1;
  for (const [x, y, z] of samples) {
    if (y < -0.9 || y > 0.35 || Math.abs(x) > 1.15 || Math.abs(z) > 1) continue;
    const n = Math.hypot(x / radii.x, y / radii.y, z / radii.z);
    if (n <= HOOD_LIMIT && n > scale) scale = n;
  }
  return scale;
}

// Head-space point of the headwear meshes under `head`, at most about
// MAX_SAMPLES per mesh, as [x, y, z] lists.
function headwearSamples(T, head, inverse) {
  const out = [];
  const v = new T.Vector3();
  const m = new T.Matrix4();
  const visit = (node, worn) => {
    if (!node.visible) return;
    const wearing = worn || node.userData?.wearable?.category === 'headwear';
    if (wearing && node.isMesh && node.geometry?.getAttribute) {
      const position = node.geometry.getAttribute('position');
      if (position) {
        m.multiplyMatrices(inverse, node.matrixWorld);
        const step = Math.max(1, Math.ceil(position.count / MAX_SAMPLES));
        for (let i = 0; i < position.count; i += step) {
          v.fromBufferAttribute(position, i).applyMatrix4(m);
          out.push([v.x, v.y, v.z]);
        }
      }
    }
    for (const child of node.children) visit(child, wearing);
  };
  for (const child of head.children) visit(child, false);
  return out;
}

export function createHeadClearance(T) {
  const inverse = new T.Matrix4();
  const scale = new T.Vector3();
  const local = new T.Vector3();
  const radii = { x: 1, y: 1, z: 1 };
  let node = null;
  let padFactor = 1;

  return {
    get radii() {
      return { ...radii };
    },
    update(headNode, headRadii) {
      node = headNode ?? null;
      if (!node) return;
      node.updateWorldMatrix(true, true);
      inverse.copy(node.matrixWorld).invert();
      node.getWorldScale(scale);
      const smallest = Math.min(Math.abs(scale.x), Math.abs(scale.y), Math.abs(scale.z));
      padFactor = smallest > 1e-6 ? 1 / smallest : 1;
      const hood = hoodScale(headwearSamples(T, node, inverse), headRadii);
      radii.x = headRadii.x * hood + PAD;
      radii.y = headRadii.y * hood + PAD;
      radii.z = headRadii.z * hood + PAD;
    },
    project(worldPoint, radius = 0, forward = false) {
      if (!node) return worldPoint;
      local.copy(worldPoint).applyMatrix4(inverse);
      const padding = Math.max(0, radius) * padFactor;
      const inflate = 1 + padding / Math.min(radii.x, radii.y, radii.z);
      const rx = radii.x * inflate;
      const ry = radii.y * inflate;
      const rz = radii.z * inflate;
      const qx = (local.x / rx) ** 2;
      const qy = (local.y / ry) ** 2;
      const qz = (local.z / rz) ** 2;
      if (qx + qy + qz >= 1) return worldPoint;
      if (forward) local.z = rz * Math.sqrt(Math.max(0, 1 - qx - qy)) + SURFACE_GAP;
      else local.y = -ry * Math.sqrt(Math.max(0, 1 - qx - qz)) - SURFACE_GAP;
      return worldPoint.copy(local.applyMatrix4(node.matrixWorld));
    },
  };
}

// The cat's head envelope for this frame: refreshed from the posed head the
// first time a paw or leg asks for it in a painted frame, then shared.
export function frameHeadClearance(cat, now, headRadii) {
  const clearance = (cat.headClearance ??= createHeadClearance(cat.THREE));
  if (cat.headClearanceAt !== now) {
    cat.headClearanceAt = now;
    clearance.update(cat.head, headRadii);
  }
  return clearance;
}
