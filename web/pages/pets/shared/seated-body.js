// The seated body outline shared by the cat and the beagle: a parametric
// surface with profiles of half width, front depth and back depth along the height.

import { sampleRadiusProfile } from '../cat/rendering/cat-geometry.js';
import { smooth } from '../../../utils/values.js';

const HEIGHT = 2.5;
const SEGMENTS_AROUND = 56;
const SEGMENTS_UP = 44;

const HALF_WIDTH = sampleRadiusProfile([
  [0, 0.86],
  [0.07, 0.9],
  [0.3, 1],
  [0.62, 1.03],
  [0.95, 0.93],
  [1.3, 0.75],
  [1.6, 0.58],
  [1.85, 0.47],
  [2.02, 0.41],
  [2.5, 0.37],
]);
const FRONT = sampleRadiusProfile([
  [0, 0.4],
  [0.07, 0.43],
  [0.3, 0.5],
  [0.6, 0.54],
  [0.95, 0.52],
  [1.3, 0.48],
  [1.6, 0.46],
  [1.9, 0.42],
  [2.02, 0.4],
  [2.5, 0.36],
]);
const BACK = sampleRadiusProfile([
  [0, -0.64],
  [0.07, -0.72],
  [0.3, -0.88],
  [0.6, -0.94],
  [0.95, -0.9],
  [1.3, -0.79],
  [1.6, -0.67],
  [1.9, -0.55],
  [2.02, -0.5],
  [2.5, -0.44],
]);

// Rounds the base over the given height.
const closing = (y, over) => Math.sqrt(Math.max(0, 1 - (1 - Math.min(1, y / over)) ** 2));

// A point of the surface for u (around, 0..1) and v (up, 0..1).
export function seatedBodyPoint(u, v) {
  const y = v * HEIGHT;
  const a = u * Math.PI * 2;
  const c = Math.cos(a);
  const s = Math.sin(a);
  const shoulders = 1 + 0.34 * smooth(1.72, 2.2, y);
  const f =
    (1 + 0.24 * smooth(1.15, 1.95, y)) * (1 + 0.12 * smooth(0.55, 1.4, y) * (1 - smooth(1.6, 2.25, y))) * shoulders;
  const g = 1 + 0.3 * (f / shoulders - 1);
  const top = 1 - 0.8 * smooth(2.17, 2.46, y);
  const close = closing(y, 0.12);
  const rearClose = closing(y, 0.25);
  const front = FRONT(y);
  const back = BACK(y);
  const x = c * HALF_WIDTH(y) * f * close * top;
  const z = (front + back) / 2 + 0.1 * (1 - top) + s * ((front - back) / 2) * g * (s < 0 ? rearClose : close) * top;
  return { x, y, z };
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
  geometry.userData.rowLength = row; // vertices around one ring of the surface
  return geometry;
}
