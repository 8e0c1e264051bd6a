// The toys of the winter desktop, built in code from coloured spheres,
// boxes, tubes and cones merged into one mesh each (vertex colours, one
// material for all): the six companions, their props, the parcels, the
// gift with its helper, and the snowplow. Local units: x to the right, y up
// from the soles, z towards the viewer; a companion stands about 34 units
// tall. three.js comes in as an argument so the shapes can be built anywhere.

export const TOY_KINDS = Object.freeze(['puppy', 'penguin', 'reindeer', 'gingerbread', 'polarBear', 'elf']);
export const WRAPPINGS = Object.freeze([0xd62839, 0x2a9d5c, 0x3a6fd8, 0xf2b632]);

const part = (shape, color, at, size, turn = [0, 0, 0]) => ({ shape, color, at, size, turn });
const ball = (color, at, r, turn) => part('sphere', color, at, Array.isArray(r) ? r : [r, r, r], turn);
const box = (color, at, size, turn) => part('box', color, at, size, turn);
const tube = (color, at, r, length, turn) => part('tube', color, at, [r, length, r], turn);
const cone = (color, at, r, length, turn) => part('cone', color, at, [r, length, r], turn);

const WHITE = 0xf7f7f2;
const BLACK = 0x23262e;
const PINK = 0xf29bb0;

// Each kind's parts, without the feet (drawn apart so they can step).
export const TOY_PARTS = Object.freeze({
  puppy: [
    ball(0xc98a4b, [0, 11, 0], [9, 10, 8]),
    ball(0xf1dcc0, [0, 10, 5], [5.5, 6.5, 4]),
    ball(0xc98a4b, [0, 25, 1], 8),
    ball(0xf1dcc0, [0, 22.5, 6.5], [4.2, 3.2, 3]),
    ball(BLACK, [0, 24, 9.3], 1.4),
    ball(BLACK, [-3, 27, 6.8], 1.1),
    ball(BLACK, [3, 27, 6.8], 1.1),
    ball(0x7a4a25, [-7.5, 24, 0], [2.4, 6.5, 3.4], [0, 0, -0.35]),
    ball(0x7a4a25, [7.5, 24, 0], [2.4, 6.5, 3.4], [0, 0, 0.35]),
    box(0xd62839, [0, 18, 0], [13, 2.2, 10]),
    ball(0xf2b632, [0, 17, 5.5], 1.5),
    ball(0xc98a4b, [0, 8, -8], [1.8, 4, 1.8], [-0.7, 0, 0]),
  ],
  penguin: [
    ball(BLACK, [0, 14, 0], [9, 13, 8]),
    ball(WHITE, [0, 12, 4.5], [6.5, 10, 4.5]),
    ball(BLACK, [0, 27, 0], 7.5),
    ball(WHITE, [0, 26.5, 4.2], [5.2, 4.6, 3.6]),
    cone(0xf39a1d, [0, 25.5, 8.5], 1.8, 4, [Math.PI / 2, 0, 0]),
    ball(BLACK, [-2.3, 28, 7], 1),
    ball(BLACK, [2.3, 28, 7], 1),
    ball(BLACK, [-9, 15, 0], [2, 7, 4], [0, 0, -0.3]),
    ball(BLACK, [9, 15, 0], [2, 7, 4], [0, 0, 0.3]),
    tube(0xd62839, [0, 21.5, 0], 7.6, 2.4),
    box(0xd62839, [4, 17, 6], [2.6, 7, 1.2], [0, 0, 0.15]),
  ],
  reindeer: [
    ball(0x9a6235, [0, 11, 0], [8.5, 10, 8]),
    ball(0xe8d2b0, [0, 10.5, 5.2], [5, 6, 3.5]),
    ball(0x9a6235, [0, 24.5, 0.5], [7, 7.5, 7]),
    ball(0xc49064, [0, 22, 6], [4, 3.2, 3.2]),
    ball(0xe0242c, [0, 23, 9], 1.9),
    ball(BLACK, [-2.7, 26.5, 6], 1),
    ball(BLACK, [2.7, 26.5, 6], 1),
    ball(0x9a6235, [-7, 27, 0], [3, 1.6, 1.6], [0, 0, 0.4]),
    ball(0x9a6235, [7, 27, 0], [3, 1.6, 1.6], [0, 0, -0.4]),
    tube(0x6b4324, [-3.8, 33.5, 0], 0.8, 7, [0, 0, 0.35]),
    tube(0x6b4324, [3.8, 33.5, 0], 0.8, 7, [0, 0, -0.35]),
    tube(0x6b4324, [-6.6, 35.5, 0], 0.7, 3.5, [0, 0, 1.1]),
    tube(0x6b4324, [6.6, 35.5, 0], 0.7, 3.5, [0, 0, -1.1]),
    tube(0x2a9d5c, [0, 18, 0], 6.2, 2),
    ball(0xf2b632, [0, 16.5, 6], 1.7),
  ],
  gingerbread: [
    box(0xb86b32, [0, 11, 0], [13, 15, 5.5]),
    ball(0xb86b32, [0, 25, 0], [7.5, 7.5, 3.2]),
    box(0xb86b32, [-8.5, 14, 0], [6, 4, 4.8], [0, 0, 0.35]),
    box(0xb86b32, [8.5, 14, 0], [6, 4, 4.8], [0, 0, -0.35]),
    ball(WHITE, [-2.6, 26.5, 3], 1.1),
    ball(WHITE, [2.6, 26.5, 3], 1.1),
    tube(WHITE, [0, 22.8, 3], 0.6, 5, [0, 0, Math.PI / 2]),
    ball(0xe0242c, [0, 15, 3], 1.4),
    ball(0x2a9d5c, [0, 10.5, 3], 1.4),
    ball(0xe0242c, [0, 6, 3], 1.4),
    box(WHITE, [-8.5, 14, 2.5], [1.2, 4.2, 0.6], [0, 0, 0.35]),
    box(WHITE, [8.5, 14, 2.5], [1.2, 4.2, 0.6], [0, 0, -0.35]),
    box(0xd62839, [0, 19.2, 0], [9, 1.8, 6]),
  ],
  polarBear: [
    ball(WHITE, [0, 12, 0], [10, 11, 9]),
    ball(WHITE, [0, 26, 0.5], 8),
    ball(0xe9e4da, [0, 23.5, 6.5], [4, 3.2, 3]),
    ball(BLACK, [0, 24.5, 9.2], 1.5),
    ball(BLACK, [-3, 28, 6.6], 1),
    ball(BLACK, [3, 28, 6.6], 1),
    ball(WHITE, [-6, 32.5, 0], 2.6),
    ball(WHITE, [6, 32.5, 0], 2.6),
    ball(PINK, [-6, 32.5, 1.6], 1.3),
    ball(PINK, [6, 32.5, 1.6], 1.3),
    ball(WHITE, [-9.5, 13, 1], [3, 5.5, 3.4], [0, 0, -0.3]),
    ball(WHITE, [9.5, 13, 1], [3, 5.5, 3.4], [0, 0, 0.3]),
    tube(0x3a6fd8, [0, 19.5, 0], 8.2, 2.4),
    box(0x3a6fd8, [-4.5, 15, 7], [2.6, 7, 1.2], [0, 0, -0.15]),
  ],
  elf: [
    cone(0x2a9d5c, [0, 11, 0], 8.5, 17),
    box(0x3b2a1c, [0, 7, 0], [13, 1.8, 11]),
    ball(0xf2b632, [0, 7, 5.8], 1.2),
    ball(0xf7d2b4, [0, 23, 0.5], 6.5),
    ball(0xf7d2b4, [-6.5, 23.5, 0], [1.4, 2.8, 1.2], [0, 0, 0.6]),
    ball(0xf7d2b4, [6.5, 23.5, 0], [1.4, 2.8, 1.2], [0, 0, -0.6]),
    ball(BLACK, [-2.3, 24, 5.6], 0.9),
    ball(BLACK, [2.3, 24, 5.6], 0.9),
    ball(0xf29b8c, [0, 22, 6.4], 1.2),
    cone(0xd62839, [0, 32, 0], 6.3, 12, [0, 0, -0.25]),
    tube(WHITE, [0, 27.5, 0], 6.6, 1.6),
    ball(WHITE, [2.8, 38, 0], 1.8),
    ball(0x2a9d5c, [-7, 13, 0], [2, 5.5, 2.2], [0, 0, -0.4]),
    ball(0x2a9d5c, [7, 13, 0], [2, 5.5, 2.2], [0, 0, 0.4]),
  ],
});

// The colour of each kind's feet.
export const FOOT_COLORS = Object.freeze({
  puppy: 0x7a4a25,
  penguin: 0xf39a1d,
  reindeer: 0x3b2a1c,
  gingerbread: 0xb86b32,
  polarBear: 0xe9e4da,
  elf: 0xd62839,
});

const PROP_PARTS = {
  // A striped canopy that opens above a falling companion.
  canopy: [
    ball(0xd62839, [0, 0, 0], [15, 6, 15]),
    ball(WHITE, [0, 0.3, 0], [10.5, 5.8, 10.5]),
    ball(0xd62839, [0, 0.6, 0], [5, 5.6, 5]),
    tube(0x6b4324, [0, -9, 0], 0.5, 18),
  ],
  // A snowball launcher held while playing.
  launcher: [
    tube(0x3a6fd8, [6, 3, 0], 2.6, 9, [0, 0, -1.1]),
    box(0x6b4324, [0, 0, 0], [6, 3, 4]),
    ball(WHITE, [10, 5, 0], 2.4),
  ],
  parcel: [box(WHITE, [0, 6, 0], [14, 12, 12])],
  ribbon: [
    box(0xf7e7a6, [0, 6, 0], [2.4, 12.4, 12.4]),
    box(0xf7e7a6, [0, 6, 0], [14.4, 12.4, 2.4]),
    ball(0xf7e7a6, [-2.2, 13, 0], [3, 1.8, 1.8], [0, 0, 0.5]),
    ball(0xf7e7a6, [2.2, 13, 0], [3, 1.8, 1.8], [0, 0, -0.5]),
  ],
  snowball: [ball(0xf6faff, [0, 0, 0], 1)],
  rung: [box(0xb07a45, [0, 0, 0], [1, 1, 1])],
  // The helpers' gift: the box and its lid apart, so the lid can open.
  giftBox: [
    box(0xd62839, [0, 8, 0], [20, 16, 18]),
    box(0xf2b632, [0, 8, 0], [3, 16.2, 18.2]),
    box(0xf2b632, [0, 8, 0], [20.2, 16.2, 3]),
  ],
  giftLid: [
    box(0xd62839, [0, 1.5, 0], [22, 3, 20]),
    box(0xf2b632, [0, 1.5, 0], [3, 3.2, 20.2]),
    ball(0xf2b632, [-3, 4.5, 0], [4, 2.2, 2], [0, 0, 0.5]),
    ball(0xf2b632, [3, 4.5, 0], [4, 2.2, 2], [0, 0, -0.5]),
  ],
  // The snowplow: a red cab on wheels with a yellow blade in front (facing +x).
  plow: [
    box(0xd62839, [-2, 9, 0], [20, 10, 12]),
    box(0xd62839, [-6, 17, 0], [10, 8, 11]),
    box(0x9fd3f5, [-1.2, 17.5, 0], [1, 5.5, 9]),
    box(WHITE, [-6, 21.6, 0], [11, 1.2, 11.5]),
    box(0xf2b632, [13, 6, 0], [3, 10, 16], [0, 0, -0.25]),
    tube(BLACK, [-8, 3.5, 5.5], 3.5, 2.5, [Math.PI / 2, 0, 0]),
    tube(BLACK, [5, 3.5, 5.5], 3.5, 2.5, [Math.PI / 2, 0, 0]),
    tube(BLACK, [-8, 3.5, -5.5], 3.5, 2.5, [Math.PI / 2, 0, 0]),
    tube(BLACK, [5, 3.5, -5.5], 3.5, 2.5, [Math.PI / 2, 0, 0]),
    ball(0xf2b632, [-6, 23, 0], 1.6),
  ],
};

// A five-pointed star and a heart, flat with a little thickness.
function starShape(THREE) {
  const shape = new THREE.Shape();
  for (let i = 0; i < 10; i += 1) {
    const r = i % 2 === 0 ? 1 : 0.45;
    const a = Math.PI / 2 + (i * Math.PI) / 5;
    if (i === 0) shape.moveTo(Math.cos(a) * r, Math.sin(a) * r);
    else shape.lineTo(Math.cos(a) * r, Math.sin(a) * r);
  }
  shape.closePath();
  return shape;
}

function heartShape(THREE) {
  const shape = new THREE.Shape();
  shape.moveTo(0, -0.9);
  shape.bezierCurveTo(-0.2, -0.6, -1, -0.2, -1, 0.3);
  shape.bezierCurveTo(-1, 0.85, -0.3, 1, 0, 0.55);
  shape.bezierCurveTo(0.3, 1, 1, 0.85, 1, 0.3);
  shape.bezierCurveTo(1, -0.2, 0.2, -0.6, 0, -0.9);
  return shape;
}

// Merges the parts into one geometry with a colour per vertex.
export function mergeParts(THREE, parts) {
  const bases = {
    sphere: new THREE.SphereGeometry(1, 14, 10),
    box: new THREE.BoxGeometry(1, 1, 1),
    tube: new THREE.CylinderGeometry(1, 1, 1, 14),
    cone: new THREE.ConeGeometry(1, 1, 14),
  };
  const positions = [];
  const normals = [];
  const colors = [];
  const index = [];
  const color = new THREE.Color();
  const matrix = new THREE.Matrix4();
  const rotation = new THREE.Quaternion();
  for (const p of parts) {
    const g = bases[p.shape].clone();
    rotation.setFromEuler(new THREE.Euler(...p.turn));
    matrix.compose(new THREE.Vector3(...p.at), rotation, new THREE.Vector3(...p.size));
    g.applyMatrix4(matrix);
    const offset = positions.length / 3;
    positions.push(...g.attributes.position.array);
    normals.push(...g.attributes.normal.array);
    color.setHex(p.color);
    for (let i = 0; i < g.attributes.position.count; i += 1) colors.push(color.r, color.g, color.b);
    for (const i of g.index.array) index.push(i + offset);
    g.dispose();
  }
  for (const g of Object.values(bases)) g.dispose();
  const merged = new THREE.BufferGeometry();
  merged.setAttribute('position', new THREE.Float32BufferAttribute(positions, 3));
  merged.setAttribute('normal', new THREE.Float32BufferAttribute(normals, 3));
  merged.setAttribute('color', new THREE.Float32BufferAttribute(colors, 3));
  merged.setIndex(index);
  merged.computeBoundingSphere();
  return merged;
}

// Everything the parade and the helpers draw: geometries by name and the
// one glazed material that shows their vertex colours.
export function openToyShop(THREE) {
  const toys = TOY_KINDS.map((kind) => mergeParts(THREE, TOY_PARTS[kind]));
  const props = Object.fromEntries(Object.entries(PROP_PARTS).map(([name, parts]) => [name, mergeParts(THREE, parts)]));
  const foot = new THREE.SphereGeometry(1, 10, 8);
  const flat = { depth: 0.35, bevelEnabled: false };
  props.star = new THREE.ExtrudeGeometry(starShape(THREE), flat);
  props.heart = new THREE.ExtrudeGeometry(heartShape(THREE), flat);
  const glaze = new THREE.MeshPhongMaterial({ vertexColors: true, shininess: 70, specular: 0x3a3a3a });
  const plain = new THREE.MeshPhongMaterial({ color: 0xffffff, shininess: 70, specular: 0x3a3a3a });
  const footMaterials = TOY_KINDS.map(
    (kind) => new THREE.MeshPhongMaterial({ color: FOOT_COLORS[kind], shininess: 50 }),
  );
  return {
    toys,
    props,
    foot,
    glaze,
    plain,
    footMaterials,
    dispose() {
      for (const g of [...toys, ...Object.values(props), foot]) g.dispose();
      for (const m of [glaze, plain, ...footMaterials]) m.dispose();
    },
  };
}
