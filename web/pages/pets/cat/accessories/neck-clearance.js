// The chin envelope garments are kept under: the head as a padded ellipsoid
// in the body's space, and the collar line below the chin.
//
// createChinClearance(T) -> {revision, walking, collarHeight, hatHem, update(head, body, radii, walk, headwear),
//   fit(position) -> bool, project(position) -> bool, drape(position, direction) -> bool}
// Positions are in the body mesh's local space.

const SEATED_PAD = 0.045;
const WALKING_PAD = 0.1;
const clamp = (v, a, b) => Math.min(b, Math.max(a, v));
const shown = (node) => {
  for (let n = node; n; n = n.parent) if (n.visible === false) return false;
  return true;
};

export function createChinClearance(T) {
  const toUnit = new T.Matrix4();
  const fromUnit = new T.Matrix4();
  const headInBody = new T.Matrix4();
  const last = new T.Matrix4();
  const bodyInverse = new T.Matrix4();
  const q = new T.Vector3();
  const v = new T.Vector3();
  const axis = new T.Vector3();
  let lastWalk = null;
  let ready = false;

  const toUnitLinear = new T.Matrix3();
  // The roots s of |p + s direction| = 1 in the unit space, or null.
  const roots = (p, direction) => {
    q.copy(p).applyMatrix4(toUnit);
    v.copy(direction).applyMatrix3(toUnitLinear);
    const a = v.dot(v);
    const b = 2 * q.dot(v);
    const c = q.dot(q) - 1;
    const disc = b * b - 4 * a * c;
    if (a < 1e-12 || disc <= 0) return null;
    const root = Math.sqrt(disc);
    return [(-b - root) / (2 * a), (-b + root) / (2 * a)];
  };

  const headInverse = new T.Matrix4();
  const toHead = new T.Matrix4();
  const toBody = new T.Matrix4();
  const sample = new T.Vector3();
  const local = new T.Vector3();
  // The lowest body-space height of a visible hat vertex in the lower face shell.
  function lowestHem(head, roots, r) {
    let hem = Infinity;
    headInverse.copy(head.matrixWorld).invert();
    for (const root of roots ?? []) {
      root.traverse((mesh) => {
        const pos = mesh.isMesh && mesh.geometry?.getAttribute('position');
        if (!pos || !shown(mesh)) return;
        toHead.multiplyMatrices(headInverse, mesh.matrixWorld);
        toBody.multiplyMatrices(bodyInverse, mesh.matrixWorld);
        const step = Math.max(1, Math.ceil(pos.count / 1024));
        for (let i = 0; i < pos.count; i += step) {
          sample.fromBufferAttribute(pos, i);
          local.copy(sample).applyMatrix4(toHead);
          if (local.y < -0.85 || local.y > -0.43 || local.z < 0.05) continue;
          const d = (local.x / r[0]) ** 2 + (local.y / r[1]) ** 2 + (local.z / r[2]) ** 2;
          if (d > 1.96) continue;
          hem = Math.min(hem, sample.applyMatrix4(toBody).y);
        }
      });
    }
    return hem;
  }

  const self = {
    revision: 0,
    walking: false,
    chinHeight: 0,
    collarHeight: 0,
    // headwear: the worn hats' roots; a brim low over the face lowers the collar line
    update(head, body, radii = [1, 1, 1], walk = false, headwear = []) {
      head.updateWorldMatrix(true, true);
      body.updateWorldMatrix(true, false);
      bodyInverse.copy(body.matrixWorld).invert();
      headInBody.multiplyMatrices(bodyInverse, head.matrixWorld);
      const r = Array.isArray(radii) ? radii : [radii.x, radii.y, radii.z];
      const e = headInBody.elements;
      axis.set(e[4], e[5], e[6]).multiplyScalar(r[1]);
      self.chinHeight = e[13] - axis.length();
      const hatHem = walk ? Infinity : lowestHem(head, headwear, r);
      self.hatHem = hatHem;
      self.collarHeight = walk
        ? self.chinHeight
        : Math.max(self.chinHeight - 0.16, Math.min(self.chinHeight, hatHem - 0.035));
      const pad = walk ? WALKING_PAD : SEATED_PAD;
      fromUnit.copy(headInBody).multiply(new T.Matrix4().makeScale(r[0] + pad, r[1] + pad, r[2] + pad));
      toUnit.copy(fromUnit).invert();
      toUnitLinear.setFromMatrix4(toUnit);
      let changed = !ready || walk !== lastWalk;
      if (!changed)
        for (let i = 0; i < 16; i += 1)
          if (Math.abs(e[i] - last.elements[i]) > 0.001) {
            changed = true;
            break;
          }
      if (changed) {
        last.copy(headInBody);
        self.revision += 1;
      }
      ready = true;
      lastWalk = walk;
      self.walking = walk;
    },
    // Soft compression under the chin and the hat brim (seated).
    fit(p) {
      if (!ready || self.walking) return false;
      const front = clamp((p.z + 0.22) / 0.8, 0, 1);
      const limit = self.collarHeight + 0.25 - 0.28 * front;
      const width = 0.24;
      const over = p.y - (limit - width);
      if (over <= 0) return false;
      p.y = limit - width + (width * over) / (width + over);
      return true;
    },
    project(p) {
      if (!ready) return false;
      if (self.walking) {
        q.copy(p).applyMatrix4(toUnit);
        const d = q.length();
        if (d >= 1) return false;
        if (d < 1e-9) {
          // the centre goes straight down
          const s = roots(p, axis.set(0, -1, 0));
          if (!s) return false;
          p.y -= s[1];
          return true;
        }
        q.divideScalar(d).applyMatrix4(fromUnit);
        p.copy(q);
        return true;
      }
      const s = roots(p, axis.set(0, 1, 0));
      if (!s || s[0] >= 0) return false;
      p.y += s[0];
      return true;
    },
    // Carries the point along the direction to the far side of the head.
    drape(p, direction) {
      if (!ready) return false;
      const dir = direction.clone().normalize();
      const s = roots(p, dir);
      if (!s || s[1] <= 0 || s[0] >= 0) return false;
      p.addScaledVector(dir, s[1] + 0.01);
      return true;
    },
  };
  return self;
}
