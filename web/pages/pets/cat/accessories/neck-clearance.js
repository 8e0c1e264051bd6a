// The chin as seen from the torso: the head's ellipsoid in the body mesh's
// space, and the collar line a neck garment stays under. A low hat brim
// lowers the collar so the two do not meet, but never more than 0.16 below
// the chin.
//
// createChinClearance(T) -> {revision, collar, update(head, body, radii, walk),
//   fit(position), project(position), drape(position, direction)}
// head: the head node; body: the body mesh; radii: {x, y, z} of the head
// ellipsoid. Positions are {x, y, z} in the body mesh's local space and are
// moved in place; each operation returns whether it moved the point.

const SEATED_PAD = 0.045;
const WALKING_PAD = 0.1;
const COLLAR_DROP = 0.16;
const HEM_GAP = 0.035;
const MAX_SAMPLES = 1024;
const MOVED = 0.001;

// The collar height for a chin height and the lowest hat hem (or none).
export function collarHeight(chin, hem) {
  if (!Number.isFinite(hem)) return chin;
  return Math.max(chin - COLLAR_DROP, Math.min(chin, hem - HEM_GAP));
}

// Soft compression below the collar line: the part of y above the knee of
// the curve is squeezed into `width` (returns the new y).
export function compressBelowCollar(y, z, collar) {
  const front = Math.min(1, Math.max(0, (z + 0.22) / 0.8));
  const limit = collar + 0.25 - 0.28 * front;
  const width = 0.24;
  const e = y - (limit - width);
  return e > 0 ? limit - width + (width * e) / (width + e) : y;
}

// Roots of |q + s d| = 1 ({near, far} or null).
function sphereRoots(q, d) {
  const a = d.x * d.x + d.y * d.y + d.z * d.z;
  if (a < 1e-12) return null;
  const b = 2 * (q.x * d.x + q.y * d.y + q.z * d.z);
  const c = q.x * q.x + q.y * q.y + q.z * q.z - 1;
  const disc = b * b - 4 * a * c;
  if (disc < 0) return null;
  const root = Math.sqrt(disc);
  return { near: (-b - root) / (2 * a), far: (-b + root) / (2 * a), inside: c < 0 };
}

export function createChinClearance(T) {
  const relative = new T.Matrix4(); // head space -> torso space
  const last = new T.Matrix4();
  const unit = new T.Matrix4(); // unit-sphere space -> torso space
  const toUnit = new T.Matrix4();
  const inverse = new T.Matrix4();
  const m = new T.Matrix4();
  const q = new T.Vector3();
  const v = new T.Vector3();
  let walking = null;
  let ready = false;

  const state = {
    revision: 0,
    collar: 0,
    chin: 0,
    update(head, body, radii, walk = false) {
      head.updateWorldMatrix(true, false);
      body.updateWorldMatrix(true, false);
      inverse.copy(body.matrixWorld).invert();
      relative.multiplyMatrices(inverse, head.matrixWorld);
      const flag = Boolean(walk);
      const moved =
        !ready || flag !== walking || relative.elements.some((e, i) => Math.abs(e - last.elements[i]) > MOVED);
      if (moved) {
        state.revision += 1;
        last.copy(relative);
      }
      walking = flag;
      ready = true;
      const e = relative.elements; // column-major: row 1 of column i is e[4 i + 1]
      const half = Math.hypot(e[1] * radii.x, e[5] * radii.y, e[9] * radii.z);
      state.chin = e[13] - half;
      state.collar = flag ? state.chin : collarHeight(state.chin, hatHem(head, radii));
      const pad = flag ? WALKING_PAD : SEATED_PAD;
      unit.multiplyMatrices(relative, m.makeScale(radii.x + pad, radii.y + pad, radii.z + pad));
      toUnit.copy(unit).invert();
    },
    fit(position) {
      if (!ready || walking) return false;
      const y = compressBelowCollar(position.y, position.z, state.collar);
      if (y === position.y) return false;
      position.y = y;
      return true;
    },
    project(position) {
      if (!ready) return false;
      q.set(position.x, position.y, position.z).applyMatrix4(toUnit);
      const n = q.length();
      if (walking) {
        if (n >= 1) return false;
        if (n > 1e-9) {
          q.multiplyScalar(1 / n).applyMatrix4(unit);
          position.x = q.x;
          position.y = q.y;
          position.z = q.z;
          return true;
        }
      }
      // straight down the torso's vertical to the ellipsoid's underside
      v.set(position.x, position.y + 1, position.z)
        .applyMatrix4(toUnit)
        .sub(q);
      const roots = sphereRoots(q, v);
      if (!roots || roots.near >= 0) return false;
      position.y += roots.near;
      return true;
    },
    drape(position, direction) {
      if (!ready) return false;
      const len = Math.hypot(direction.x, direction.y, direction.z);
      if (len < 1e-9) return false;
      q.set(position.x, position.y, position.z).applyMatrix4(toUnit);
      v.set(position.x + direction.x, position.y + direction.y, position.z + direction.z)
        .applyMatrix4(toUnit)
        .sub(q);
      const roots = sphereRoots(q, v);
      if (!roots || !roots.inside) return false;
      const s = roots.far + 0.01 / len;
      position.x += direction.x * s;
      position.y += direction.y * s;
      position.z += direction.z * s;
      return true;
    },
  };

  // The lowest torso-space height of the visible headwear in the lower face
  // shell (none without headwear there).
  function hatHem(head, radii) {
    let hem = Infinity;
    const p = new T.Vector3();
    const local = new T.Matrix4();
    const headInverse = new T.Matrix4().copy(head.matrixWorld).invert();
    const visit = (node, worn) => {
      if (!node.visible) return;
      const wearing = worn || node.userData?.wearable?.category === 'headwear';
      const position = wearing && node.isMesh ? node.geometry?.getAttribute?.('position') : null;
      if (position) {
        local.multiplyMatrices(headInverse, node.matrixWorld);
        const step = Math.max(1, Math.ceil(position.count / MAX_SAMPLES));
        for (let i = 0; i < position.count; i += step) {
          p.fromBufferAttribute(position, i).applyMatrix4(local);
          if (p.y < -0.85 || p.y > -0.43 || p.z < 0.05) continue;
          if (Math.hypot(p.x / radii.x, p.y / radii.y, p.z / radii.z) > 1.4) continue;
          p.applyMatrix4(relative);
          if (p.y < hem) hem = p.y;
        }
      }
      for (const child of node.children) visit(child, wearing);
    };
    for (const child of head.children) visit(child, false);
    return hem;
  }

  return state;
}
