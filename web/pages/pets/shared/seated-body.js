// The seated body outline shared by the cat and the beagle: a parametric
// surface with profiles of half width, front depth and back depth along the height.

const HEIGHT = 2.5;
const SEGMENTS_AROUND = 56;
const SEGMENTS_UP = 44;

function smooth(a, b, v) {
  const t = Math.min(1, Math.max(0, (v - a) / (b - a)));
  return t * t * (3 - 2 * t);
}

function profile(keys, h) {
  if (h <= keys[0][0]) return keys[0][1];
  for (let i = 1; i < keys.length; i += 1) {
    if (h <= keys[i][0]) {
      const [a, va] = keys[i - 1];
      const [b, vb] = keys[i];
      const t = smooth(a, b, h);
      return va + (vb - va) * t;
    }
  }
  return keys[keys.length - 1][1];
}

const HALF_WIDTH = [[0, 0.86], [0.62, 1.03], [1.4, 0.86], [2.0, 0.6], [HEIGHT, 0.37]];
const FRONT = [[0, 0.4], [1.2, 0.54], [2.0, 0.5], [HEIGHT, 0.42]];
const BACK = [[0, -0.64], [0.8, -0.94], [1.6, -0.86], [HEIGHT, -0.66]];

// A point of the surface for u (around, 0..1) and v (up, 0..1).
export function seatedBodyPoint(u, v) {
  const h = v * HEIGHT;
  const chest = 1 + 0.24 * smooth(1.15, 1.95, h);
  const belly = 1 + 0.12 * smooth(0.55, 0.9, h) * (1 - smooth(1.9, 2.25, h));
  const shoulders = 1 + 0.34 * smooth(1.72, 2.2, h);
  const bottom = smooth(0, 0.12, h);
  const backBottom = smooth(0, 0.25, h);
  const top = 1 - smooth(2.17, 2.46, h) ** 2;
  const angle = u * Math.PI * 2;
  const c = Math.cos(angle);
  const s = Math.sin(angle);
  const width = profile(HALF_WIDTH, h) * shoulders * top * (0.35 + 0.65 * bottom);
  const depth = s >= 0
    ? profile(FRONT, h) * chest * belly * top * (0.35 + 0.65 * bottom)
    : profile(BACK, h) * top * (0.35 + 0.65 * backBottom);
  return { x: c * width, y: h, z: Math.abs(s) * depth };
}

export function createSeatedBodyGeometry(THREE) {
  const positions = [];
  const uvs = [];
  const indices = [];
  for (let j = 0; j <= SEGMENTS_UP; j += 1) {
    for (let i = 0; i <= SEGMENTS_AROUND; i += 1) {
      const u = i / SEGMENTS_AROUND;
      const v = j / SEGMENTS_UP;
      const p = seatedBodyPoint(u, v);
      positions.push(p.x, p.y, p.z);
      uvs.push(u, v);
    }
  }
  const row = SEGMENTS_AROUND + 1;
  for (let j = 0; j < SEGMENTS_UP; j += 1) {
    for (let i = 0; i < SEGMENTS_AROUND; i += 1) {
      const a = j * row + i;
      const b = a + row;
      indices.push(a, b, a + 1, b, b + 1, a + 1);
    }
  }
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.Float32BufferAttribute(positions, 3));
  geometry.setAttribute('uv', new THREE.Float32BufferAttribute(uvs, 2));
  geometry.setIndex(indices);
  geometry.computeVertexNormals();
  return geometry;
}
