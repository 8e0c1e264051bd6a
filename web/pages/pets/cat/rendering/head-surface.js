// The head's front surface: a superellipsoid in x, y whose power follows the
// coat's head style (or a drawn head profile).

export const HEAD_R = Object.freeze({ x: 0.88, y: 0.68, z: 0.72 });

export function headPower(style, drawnProfile) {
  if (Array.isArray(drawnProfile) && drawnProfile.length >= 3) return drawnProfile;
  return style === 'square' ? 3.5 : 2;
}

// A drawn profile is a list of radii at evenly spaced angles from +x.
function profileRadius(profile, angle) {
  const n = profile.length;
  const a = ((angle % (2 * Math.PI)) + 2 * Math.PI) % (2 * Math.PI);
  const u = (a / (2 * Math.PI)) * n;
  const i = Math.floor(u) % n;
  const t = u - Math.floor(u);
  const r = profile[i] * (1 - t) + profile[(i + 1) % n] * t;
  return Math.max(0.05, Number(r) || 1);
}

export function headMetric(x, y, power) {
  if (typeof power === 'number') return (Math.abs(x) ** power + Math.abs(y) ** power) ** (2 / power);
  return (Math.hypot(x, y) / profileRadius(power, Math.atan2(y, x))) ** 2;
}

export function headFront(radii, x, y, power) {
  return radii.z * Math.sqrt(Math.max(0.001, 1 - headMetric(x / radii.x, y / radii.y, power)));
}

export function headNormal(radii, x, y, z, power) {
  const nx0 = x / radii.x;
  const ny0 = y / radii.y;
  let gx;
  let gy;
  if (typeof power === 'number') {
    const p = power;
    const s = Math.abs(nx0) ** p + Math.abs(ny0) ** p;
    const k = s > 0 ? (2 / p) * s ** (2 / p - 1) * p : 0;
    gx = (k * Math.sign(nx0) * Math.abs(nx0) ** (p - 1)) / radii.x;
    gy = (k * Math.sign(ny0) * Math.abs(ny0) ** (p - 1)) / radii.y;
  } else {
    const h = 0.0001;
    gx = (headMetric(nx0 + h, ny0, power) - headMetric(nx0 - h, ny0, power)) / (2 * h) / radii.x;
    gy = (headMetric(nx0, ny0 + h, power) - headMetric(nx0, ny0 - h, power)) / (2 * h) / radii.y;
  }
  const gz = (2 * z) / (radii.z * radii.z);
  const l = Math.hypot(gx, gy, gz) || 1;
  return [gx / l, gy / l, gz / l];
}

// Re-shapes the head mesh from its stored base vertices so that its
// cross-section becomes the chosen superellipse.
export function applyHeadShape(cat, power) {
  const mesh = cat.headMesh;
  if (!mesh) return;
  const attr = mesh.geometry.getAttribute('position');
  if (!mesh.userData.baseHead) mesh.userData.baseHead = Float32Array.from(attr.array);
  const base = mesh.userData.baseHead;
  const out = attr.array;
  for (let i = 0; i < base.length; i += 3) {
    const x = base[i];
    const y = base[i + 1];
    const r = Math.hypot(x, y);
    const m = Math.sqrt(headMetric(x, y, power));
    const f = r > 1e-6 && m > 1e-6 ? r / m : 1;
    out[i] = x * f;
    out[i + 1] = y * f;
    out[i + 2] = base[i + 2];
  }
  attr.needsUpdate = true;
  mesh.geometry.computeVertexNormals();
  mesh.geometry.computeBoundingSphere();
  mesh.geometry.computeBoundingBox();
  cat.headPower = power;
}
