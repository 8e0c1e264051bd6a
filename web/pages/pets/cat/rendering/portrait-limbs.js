// The portrait cat's bending parts: the foreleg coat, the sleeves that join a
// shoulder or hip to a pad, and the tail that slaps the space bar.

import { THREE } from './portrait-three.js';
import { COLORS } from './portrait-colors.js';

// Where a foreleg's pad rests (side -1 or 1) and where a hind pad sits.
export const restPoint = (s) => new THREE.Vector3(16 + 11.6 * s, 47, 19);
export const hindPadPoint = (s) => new THREE.Vector3(16 + s * 24, 45, 0);

// The foreleg coat: ink with two chalk-grey stripes that taper towards the
// toes.
export function legCoat() {
  const size = 128;
  const data = new Uint8Array(size * size * 4);
  const ink = [20, 20, 20];
  const band = (v, from, to) => Math.min(1, Math.max(0, (v - from) / 0.17), Math.max(0, (to - v) / 0.08));
  for (let j = 0; j < size; j += 1) {
    const v = j / (size - 1);
    for (let i = 0; i < size; i += 1) {
      const u = i / (size - 1);
      let k = 0;
      if (v >= 0.24 && v <= 0.97 && Math.abs(u - (0.105 + 0.036 * Math.sin(Math.PI * v))) < 0.049)
        k = band(v, 0.24, 0.97);
      if (v >= 0.34 && v <= 0.93 && Math.abs(u - (0.915 - 0.024 * v)) < 0.036)
        k = Math.max(k, 0.69 * band(v, 0.34, 0.93));
      const o = (j * size + i) * 4;
      for (let c = 0; c < 3; c += 1) data[o + c] = Math.round(ink[c] + (COLORS.chalk[c] - ink[c]) * k);
      data[o + 3] = 255;
    }
  }
  const texture = new THREE.DataTexture(data, size, size);
  texture.colorSpace = THREE.SRGBColorSpace;
  texture.needsUpdate = true;
  return texture;
}

// A sleeve from a to b (world points): a quadratic bend whose cross-section
// lies in the screen plane, thicker in the middle, buried at both ends.
function sleevePositions(a, b, side, rear, out = 0) {
  const steps = 18;
  const sides = 12;
  const mid = new THREE.Vector3().addVectors(a, b).multiplyScalar(0.5);
  const control = new THREE.Vector2(mid.x + 6 * side + out, rear ? Math.max(a.y, b.y) + 4 : mid.y - 5);
  const positions = [];
  const uvs = [];
  for (let i = 0; i <= steps; i += 1) {
    const t = i / steps;
    const q = 1 - t;
    const px = q * q * a.x + 2 * q * t * control.x + t * t * b.x;
    const py = q * q * a.y + 2 * q * t * control.y + t * t * b.y;
    const dx = 2 * q * (control.x - a.x) + 2 * t * (b.x - control.x);
    const dy = 2 * q * (control.y - a.y) + 2 * t * (b.y - control.y);
    const len = Math.hypot(dx, dy) || 1;
    const nx = -dy / len;
    const ny = dx / len;
    const radius = (rear ? 4.8 : 6.2) + (rear ? 2.6 : 3.7) * Math.sin(Math.PI * t) ** 0.85 + 1.4 * (1 - t);
    const depth = a.z + (b.z - a.z) * t;
    for (let k = 0; k <= sides; k += 1) {
      const phi = (k / sides) * Math.PI * 2;
      positions.push(
        px + nx * radius * Math.cos(phi),
        py + ny * radius * Math.cos(phi),
        depth + radius * Math.sin(phi),
      );
      uvs.push(k / sides, t);
    }
  }
  return { positions, uvs, steps, sides };
}

export function sleeveGeometry() {
  const geometry = new THREE.BufferGeometry();
  const { positions, uvs, steps, sides } = sleevePositions(new THREE.Vector3(), new THREE.Vector3(0, -10, 0), 1, false);
  const index = [];
  for (let i = 0; i < steps; i += 1) {
    for (let k = 0; k < sides; k += 1) {
      const a = i * (sides + 1) + k;
      const b = a + sides + 1;
      index.push(a, b, a + 1, b, b + 1, a + 1);
    }
  }
  geometry.setIndex(index);
  geometry.setAttribute('position', new THREE.Float32BufferAttribute(positions, 3));
  geometry.setAttribute('uv', new THREE.Float32BufferAttribute(uvs, 2));
  return geometry;
}

export function bendSleeve(mesh, a, b, side, rear, out) {
  const { positions } = sleevePositions(a, b, side, rear, out);
  const attribute = mesh.geometry.getAttribute('position');
  attribute.array.set(positions);
  attribute.needsUpdate = true;
  mesh.geometry.computeBoundingSphere();
  mesh.geometry.computeBoundingBox();
}

// The tail slaps the space bar: each point moves towards the bar's contact
// (in the tail's own space) by a share growing along the tail, on an arc.
export function bendTail(model, contact, t) {
  const key = contact && t > 0 ? `${t.toFixed(3)}` : 'rest';
  if (key === model.tailKey) return;
  model.tailKey = key;
  const points = model.tailPoints.map((p, i) => {
    if (key === 'rest') return p.clone();
    const f = i / 6;
    return new THREE.Vector3(
      p.x + (contact.x - p.x) * f ** 1.3 * t + 30 * Math.sin(Math.PI * f) * t,
      p.y + (contact.y - p.y) * f ** 1.2 * t + 25 * Math.sin(Math.PI * f) * t,
      p.z + (contact.z - p.z) * f * t,
    );
  });
  model.tailTube.geometry.dispose();
  model.tailTube.geometry = new THREE.TubeGeometry(new THREE.CatmullRomCurve3(points), 40, 7.4, 10);
  model.tailCap.position.copy(points[6]);
}
