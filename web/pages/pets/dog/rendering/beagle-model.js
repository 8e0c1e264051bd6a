// The beagle: a procedural, softly lit dog seated at the desk. The seated
// body is shared with the cat; the head, the long floppy ears, the blaze,
// the eyes and the legs are built here. `update` animates breathing, sway,
// gaze and the tap bob; `posePaws` reaches the front paws for the desk's
// paw targets.

import { createSeatedBodyGeometry } from '../../shared/seated-body.js';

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
export const HEAD_HEIGHT = 2.06;
export const HEAD_SCALE = 0.94;
export const HEAD_RADII = Object.freeze({ x: 1.06, y: 0.85, z: 0.67 });
export const OUTLINE = 0.032;
const BODY_SCALE = [0.9, 0.82, 0.94];
const SHOULDER = Object.freeze({ x: 0.42, y: 1.38, z: 0.3 });
const PAW_REST = Object.freeze({ x: 0.47, y: 0.1, z: 0.86 });
const LEG_RADIUS = 0.13;

const smooth = (a, b, v) => {
  const t = Math.min(1, Math.max(0, (v - a) / (b - a)));
  return t * t * (3 - 2 * t);
};

// A surface of f(u, v) → [x, y, z] as an indexed geometry.
function surface(THREE, f, segU, segV) {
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
function headPoint(u, v, grow = 0) {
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
function earPoint(side, u, v, grow = 0) {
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

function tubeAlong(THREE, points, radius, radial = 10, segments = 20) {
  const curve = new THREE.CatmullRomCurve3(points.map((p) => new THREE.Vector3(...p)));
  return new THREE.TubeGeometry(curve, segments, radius, radial, false);
}

// The seated body coloured tan, with the dark saddle over the back and the
// cream bib on the chest.
function colourBody(THREE, geometry) {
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

export function createBeagle(THREE) {
  const disposables = [];
  const keep = (thing) => {
    disposables.push(thing);
    return thing;
  };
  // Colours are given in sRGB; the renderer works in linear light.
  const srgb = (color) => new THREE.Color(color).convertSRGBToLinear();
  const lit = (color, extra = {}) => keep(new THREE.MeshLambertMaterial({ color: srgb(color), ...extra }));
  const flat = (color, extra = {}) => keep(new THREE.MeshBasicMaterial({ color: srgb(color), ...extra }));
  const outlineMaterial = keep(new THREE.MeshBasicMaterial({ color: srgb(COLORS.outline), side: THREE.BackSide }));
  const sphere = keep(new THREE.SphereGeometry(1, 28, 20));
  const mesh = (geometry, material, name) => {
    const m = new THREE.Mesh(geometry, material);
    if (name) m.name = name;
    return m;
  };
  const ellipsoid = (radii, position, material, name) => {
    const m = mesh(sphere, material, name);
    m.scale.set(...radii);
    m.position.set(...position);
    return m;
  };

  const group = new THREE.Group();
  group.name = 'anime-beagle';

  // --- body, haunches and tail ----------------------------------------------------
  const bodyGeometry = keep(createSeatedBodyGeometry(THREE));
  colourBody(THREE, bodyGeometry);
  const body = mesh(bodyGeometry, lit('#ffffff', { vertexColors: true }), 'beagle-body');
  body.scale.set(...BODY_SCALE);
  group.add(body);
  const cream = lit(COLORS.cream);
  const tan = lit(COLORS.tan);
  for (const side of [-1, 1])
    group.add(ellipsoid([0.26, 0.13, 0.34], [side * 0.55, 0.1, 0.38], cream, 'beagle-hind-paw'));

  const tail = new THREE.Group();
  tail.name = 'beagle-tail';
  tail.position.set(0, 0.32, -0.72);
  const tailPoints = [
    [0, 0, 0],
    [0.18, 0.08, -0.3],
    [0.42, 0.38, -0.42],
    [0.55, 0.85, -0.36],
    [0.52, 1.18, -0.22],
  ];
  tail.add(mesh(keep(tubeAlong(THREE, tailPoints.slice(0, 4), 0.085)), tan, 'beagle-tail-tube'));
  tail.add(mesh(keep(tubeAlong(THREE, tailPoints.slice(3), 0.08, 10, 6)), lit(COLORS.tailTip), 'beagle-tail-tip'));
  tail.add(ellipsoid([0.1, 0.1, 0.1], tailPoints[4], lit(COLORS.tailTip), 'beagle-tail-end'));
  group.add(tail);

  // --- head ---------------------------------------------------------------------
  const head = new THREE.Group();
  head.name = 'beagle-head';
  head.position.set(0, HEAD_HEIGHT, 0.12);
  head.scale.setScalar(HEAD_SCALE);
  const skull = keep(surface(THREE, (u, v) => headPoint(u, v), 40, 28));
  head.add(mesh(skull, tan, 'beagle-skull'));
  head.add(mesh(keep(surface(THREE, (u, v) => headPoint(u, v, OUTLINE), 40, 28)), outlineMaterial, 'beagle-outline'));
  const white = lit(COLORS.cream);
  // The blaze: a white band on the head's own surface, narrow between the
  // eyes and widening into the muzzle.
  const blazeGeometry = keep(
    surface(
      THREE,
      (u, v) => {
        const half = 0.018 + 0.03 * v * v;
        return headPoint((u - 0.5) * 2 * half, 0.2 + 0.42 * v, 0.012);
      },
      8,
      16,
    ),
  );
  head.add(mesh(blazeGeometry, white, 'beagle-blaze'));
  const muzzle = ellipsoid([0.44, 0.3, 0.3], [0, -0.3, 0.5], white, 'beagle-muzzle');
  head.add(muzzle);
  const nose = ellipsoid([0.15, 0.1, 0.09], [0, -0.16, 0.8], flat(COLORS.nose), 'beagle-nose');
  head.add(nose);
  const mouth = ellipsoid([0.1, 0.022, 0.03], [0, -0.44, 0.76], flat(COLORS.outline), 'beagle-mouth');
  head.add(mouth);

  // Eyes laid on the face: outline, white, pupil, a big highlight and a flick.
  const disc = keep(new THREE.CircleGeometry(1, 28));
  const eyes = [];
  for (const side of [-1, 1]) {
    const at = facePoint(side * 0.38, 0.1, 0.01);
    const eye = new THREE.Group();
    eye.name = 'beagle-eye';
    eye.position.set(at.x, at.y, at.z);
    eye.lookAt(at.x + at.normal[0], at.y + at.normal[1], at.z + at.normal[2]);
    const layer = (radius, color, x, y, z) => {
      const m = mesh(disc, flat(color, { side: THREE.DoubleSide }));
      m.scale.set(radius, radius * 1.06, 1);
      m.position.set(x, y, z);
      eye.add(m);
      return m;
    };
    layer(0.2, COLORS.outline, 0, 0, 0);
    layer(0.17, COLORS.eyeWhite, 0, 0, 0.004);
    const pupil = layer(0.125, COLORS.pupil, side * 0.01, -0.01, 0.008);
    layer(0.055, COLORS.highlight, side * -0.045, 0.05, 0.012);
    layer(0.022, COLORS.highlight, side * 0.07, -0.055, 0.012);
    head.add(eye);
    eyes.push({ eye, pupil, side });
  }

  const ears = [];
  for (const side of [-1, 1]) {
    const ear = new THREE.Group();
    ear.name = 'beagle-ear';
    ear.position.set(0, 0, 0);
    ear.add(
      mesh(
        keep(surface(THREE, (u, v) => earPoint(side, u, v), 12, 10)),
        lit(COLORS.ear, { side: THREE.DoubleSide }),
        'beagle-ear-flap',
      ),
    );
    ear.add(
      mesh(
        keep(surface(THREE, (u, v) => earPoint(side, u, v, OUTLINE), 12, 10)),
        outlineMaterial,
        'beagle-ear-outline',
      ),
    );
    head.add(ear);
    ears.push({ ear, side });
  }
  group.add(head);

  // --- front legs -----------------------------------------------------------------
  const legs = [];
  for (const paw of [0, 1]) {
    const side = paw === 1 ? 1 : -1; // the left paw is on the dog's left, +x
    const leg = mesh(new THREE.BufferGeometry(), tan, 'beagle-foreleg');
    const pawGroup = new THREE.Group();
    pawGroup.name = 'beagle-front-paw';
    pawGroup.add(ellipsoid([0.17, 0.11, 0.22], [0, 0, 0], cream, 'beagle-paw'));
    for (const dx of [-0.05, 0.05]) {
      const seam = ellipsoid([0.008, 0.03, 0.1], [dx, 0.07, 0.07], tan, 'beagle-toe-seam');
      pawGroup.add(seam);
    }
    group.add(leg, pawGroup);
    legs.push({ paw, side, leg, pawGroup, key: '' });
  }

  function poseLeg(entry, target) {
    const { side } = entry;
    const rest = { x: side * PAW_REST.x, y: PAW_REST.y, z: PAW_REST.z };
    let tip = rest;
    if (target && target.point && target.weight > 0) {
      const w = target.weight;
      tip = {
        x: rest.x + (target.point.x - rest.x) * w,
        y: rest.y + (target.point.y - rest.y) * w + target.arc,
        z: rest.z + (target.point.z - rest.z) * w,
      };
    }
    const shoulder = { x: side * SHOULDER.x, y: SHOULDER.y, z: SHOULDER.z };
    const reach = Math.hypot(tip.x - shoulder.x, tip.y - shoulder.y, tip.z - shoulder.z);
    const near = 1 - Math.min(1, Math.max(0, (reach - 1.0) / 0.8));
    const elbow = [
      (shoulder.x + tip.x) / 2 + side * (0.08 + 0.16 * near),
      (shoulder.y + tip.y) / 2 + 0.05,
      (shoulder.z + tip.z) / 2 - 0.05,
    ];
    const key = [tip.x, tip.y, tip.z].map((n) => n.toFixed(3)).join(',');
    if (key !== entry.key) {
      entry.key = key;
      if (entry.leg.geometry) entry.leg.geometry.dispose();
      entry.leg.geometry = tubeAlong(
        THREE,
        [[shoulder.x, shoulder.y, shoulder.z], elbow, [tip.x, tip.y + 0.06, tip.z]],
        LEG_RADIUS,
        10,
        16,
      );
    }
    entry.pawGroup.position.set(tip.x, tip.y, tip.z);
    entry.pawGroup.rotation.set(-0.25 * Math.min(1, reach - 1.1), side * 0.12, 0);
  }

  // t in seconds (held at 0 with motion off); gaze in -1..1; bob 0..1.
  function update(t, gaze = { x: 0, y: 0 }, bob = 0) {
    body.scale.set(
      BODY_SCALE[0] * (1 + 0.008 * Math.sin(1.8 * t)),
      BODY_SCALE[1] * (1 + 0.008 * Math.sin(1.8 * t)),
      BODY_SCALE[2],
    );
    head.position.y = HEAD_HEIGHT + 0.012 * Math.sin(1.8 * t) + 0.055 * bob;
    head.rotation.set(-0.08 * gaze.y, 0.16 * gaze.x, -0.14 + 0.018 * Math.sin(0.8 * t));
    ears.forEach(({ ear }, i) => {
      ear.rotation.z = 0.025 * Math.sin(1.3 * t + 0.5 * i);
      ear.rotation.x = 0.02 * Math.sin(1.1 * t);
    });
    tail.rotation.y = 0.13 * Math.sin(2.4 * t) + 0.3 * bob;
    for (const { pupil, side } of eyes) pupil.position.x = side * 0.01 + 0.03 * gaze.x;
  }

  function posePaws(targets) {
    for (const entry of legs) poseLeg(entry, targets ? targets[entry.paw] : null);
  }
  posePaws(null);
  update(0);

  function dispose() {
    for (const thing of disposables) thing.dispose();
    for (const { leg } of legs) if (leg.geometry) leg.geometry.dispose();
  }

  return { group, head, tail, ears, legs, update, posePaws, dispose };
}
