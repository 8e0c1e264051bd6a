// The beagle's procedural shapes: parametric surfaces for the head and the
// ears, tubes along points, and the body's tan, saddle and bib colouring.

import { smooth } from '../../../../utils/values.js';

export const COLORS = Object.freeze({
  tan: '#ae733d',
  saddle: '#49403a',
  cream: '#eee6d5',
  ear: '#7b4a26',
  outline: '#2b211c',
  nose: '#1f1a18',
  eyeWhite: '#fffaf3',
  pupil: '#141012',
  highlight: '#ffffff',
  tailTip: '#f7f2e8',
});
export const HEAD_RADII = Object.freeze({ x: 1.06, y: 0.85, z: 0.67 });
export const OUTLINE = 0.032;

// A surface of f(u, v) → [x, y, z] as an indexed geometry.
export function surface(THREE, f, segU, segV) {
  const positions = [];
  const indices = [];
  for (let j = 0; j <= segV; j += 1) {
    for (let i = 0; i <= segU; i += 1) positions.push(...f(i / segU, j / segV));
  }
  const row = segU + 1;
  for (let j = 0; j < segV; j += 1) {
    for (let i = 0; i < segU; i += 1) {
      const a = j * row + i;
      indices.push(a, a + row, a + 1, a + row, a + row + 1, a + 1);
    }
  }
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.Float32BufferAttribute(positions, 3));
  geometry.setIndex(indices);
  geometry.computeVertexNormals();
  return geometry;
}

// The head: a broad, gently flattened sphere, a little wider below its middle.
export function headPoint(u, v, grow = 0) {
  const a = u * Math.PI * 2;
  const b = v * Math.PI;
  const sy = Math.cos(b);
  const ring = Math.sin(b);
  const wide = 1 + 0.07 * smooth(0.1, -0.7, sy);
  return [
    (HEAD_RADII.x + grow) * wide * ring * Math.sin(a),
    (HEAD_RADII.y + grow) * sy,
    (HEAD_RADII.z + grow) * ring * Math.cos(a),
  ];
}

// Where a face point (x, y) lies on the head's front, with its normal.
export function facePoint(x, y, lift = 0) {
  const r = HEAD_RADII;
  const q = 1 - (x / r.x) ** 2 - (y / r.y) ** 2;
  const z = r.z * Math.sqrt(Math.max(0, q));
  const n = [x / (r.x * r.x), y / (r.y * r.y), z / (r.z * r.z)];
  const len = Math.hypot(...n) || 1;
  const normal = n.map((c) => c / len);
  return { x: x + normal[0] * lift, y: y + normal[1] * lift, z: z + normal[2] * lift, normal };
}

// A long floppy ear hanging from the side of the head (side ±1): u along
// its length, v across; thin, widest past its middle, curling outwards.
export function earPoint(side, u, v, grow = 0) {
  const length = 1.4;
  const width = (0.22 + 0.2 * Math.sin(Math.PI * Math.min(1, u * 1.1))) * (1 - 0.3 * u * u) + grow;
  const across = (v - 0.5) * 2;
  // The flap faces half forward, so it reads as a wide ear from the front.
  const ax = side * 0.55;
  const az = 0.84;
  const out = 0.1 + 0.22 * Math.sin(Math.PI * 0.5 * u);
  const thick = (0.05 + grow) * Math.cos(across * Math.PI * 0.5);
  return [
    side * (0.82 + out) + across * width * ax + side * thick * 0.84,
    0.4 - length * u,
    -0.08 + across * width * az - thick * 0.55 + 0.14 * u,
  ];
}

export function tubeAlong(THREE, points, radius, radial = 10, segments = 20) {
  const curve = new THREE.CatmullRomCurve3(points.map((p) => new THREE.Vector3(...p)));
  return new THREE.TubeGeometry(curve, segments, radius, radial, false);
}

// The seated body coloured tan, with the dark saddle over the back and the
// cream bib on the chest.
export function colourBody(THREE, geometry) {
  const position = geometry.getAttribute('position');
  const colours = new Float32Array(position.count * 3);
  const tan = new THREE.Color(COLORS.tan).convertSRGBToLinear();
  const saddle = new THREE.Color(COLORS.saddle).convertSRGBToLinear();
  const cream = new THREE.Color(COLORS.cream).convertSRGBToLinear();
  const c = new THREE.Color();
  for (let i = 0; i < position.count; i += 1) {
    const x = position.getX(i);
    const y = position.getY(i);
    const z = position.getZ(i);
    c.copy(tan);
    const back = smooth(-0.2, -0.75, z) * smooth(0.45, 0.9, y) * (1 - smooth(1.75, 2.15, y));
    c.lerp(saddle, Math.min(1, back * 1.1));
    const bib =
      smooth(0.1, 0.42, z) * (1 - smooth(0.22, 0.5, Math.abs(x))) * smooth(0.5, 1.0, y) * (1 - smooth(1.9, 2.3, y));
    c.lerp(cream, Math.min(1, bib * 1.2));
    colours.set([c.r, c.g, c.b], i * 3);
  }
  geometry.setAttribute('color', new THREE.BufferAttribute(colours, 3));
}
