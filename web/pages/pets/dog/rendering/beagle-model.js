// The beagle: a procedural, softly lit dog seated at the desk. The seated
// body is shared with the cat; the head, the long floppy ears, the blaze,
// the eyes and the legs are built here. `update` animates breathing, sway,
// gaze and the tap bob; `posePaws` reaches the front paws for the desk's
// paw targets.

import { createSeatedBodyGeometry } from '../../shared/seated-body.js';
import { COLORS, OUTLINE, surface, headPoint, facePoint, earPoint, tubeAlong, colourBody } from './beagle-shapes.js';

export { COLORS, HEAD_RADII, OUTLINE, facePoint } from './beagle-shapes.js';
export const HEAD_HEIGHT = 2.06;
export const HEAD_SCALE = 0.94;
const BODY_SCALE = [0.9, 0.82, 0.94];
const SHOULDER = Object.freeze({ x: 0.42, y: 1.38, z: 0.3 });
const PAW_REST = Object.freeze({ x: 0.47, y: 0.1, z: 0.86 });
const LEG_RADIUS = 0.13;

// The shared pieces of one model: the disposal list, materials from sRGB
// colours (the renderer works in linear light), the outline shell's
// material and the unit sphere.
function createKit(THREE) {
  const disposables = [];
  const keep = (thing) => {
    disposables.push(thing);
    return thing;
  };
  const srgb = (color) => new THREE.Color(color).convertSRGBToLinear();
  const mesh = (geometry, material, name) => {
    const m = new THREE.Mesh(geometry, material);
    if (name) m.name = name;
    return m;
  };
  const kit = {
    disposables,
    keep,
    mesh,
    lit: (color, extra = {}) => keep(new THREE.MeshLambertMaterial({ color: srgb(color), ...extra })),
    flat: (color, extra = {}) => keep(new THREE.MeshBasicMaterial({ color: srgb(color), ...extra })),
    outlineMaterial: keep(new THREE.MeshBasicMaterial({ color: srgb(COLORS.outline), side: THREE.BackSide })),
    sphere: keep(new THREE.SphereGeometry(1, 28, 20)),
  };
  kit.ellipsoid = (radii, position, material, name) => {
    const m = mesh(kit.sphere, material, name);
    m.scale.set(...radii);
    m.position.set(...position);
    return m;
  };
  return kit;
}

// The seated body and the hind paws; the tan and cream shared by the legs.
function buildBody(THREE, kit, group) {
  const bodyGeometry = kit.keep(createSeatedBodyGeometry(THREE));
  colourBody(THREE, bodyGeometry);
  const body = kit.mesh(bodyGeometry, kit.lit('#ffffff', { vertexColors: true }), 'beagle-body');
  body.scale.set(...BODY_SCALE);
  group.add(body);
  const cream = kit.lit(COLORS.cream);
  const tan = kit.lit(COLORS.tan);
  for (const side of [-1, 1])
    group.add(kit.ellipsoid([0.26, 0.13, 0.34], [side * 0.55, 0.1, 0.38], cream, 'beagle-hind-paw'));
  return { body, cream, tan };
}

function buildTail(THREE, kit, group, tan) {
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
  tail.add(kit.mesh(kit.keep(tubeAlong(THREE, tailPoints.slice(0, 4), 0.085)), tan, 'beagle-tail-tube'));
  tail.add(
    kit.mesh(kit.keep(tubeAlong(THREE, tailPoints.slice(3), 0.08, 10, 6)), kit.lit(COLORS.tailTip), 'beagle-tail-tip'),
  );
  tail.add(kit.ellipsoid([0.1, 0.1, 0.1], tailPoints[4], kit.lit(COLORS.tailTip), 'beagle-tail-end'));
  group.add(tail);
  return tail;
}

// The blaze (a white band on the head's own surface, narrow between the eyes
// and widening into the muzzle), the muzzle, the nose and the mouth.
function buildMuzzle(THREE, kit, head) {
  const white = kit.lit(COLORS.cream);
  const blazeGeometry = kit.keep(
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
  head.add(kit.mesh(blazeGeometry, white, 'beagle-blaze'));
  head.add(kit.ellipsoid([0.44, 0.3, 0.3], [0, -0.3, 0.5], white, 'beagle-muzzle'));
  head.add(kit.ellipsoid([0.15, 0.1, 0.09], [0, -0.16, 0.8], kit.flat(COLORS.nose), 'beagle-nose'));
  head.add(kit.ellipsoid([0.1, 0.022, 0.03], [0, -0.44, 0.76], kit.flat(COLORS.outline), 'beagle-mouth'));
}

// Eyes laid on the face: outline, white, pupil, a big highlight and a flick.
function buildEyes(THREE, kit, head) {
  const disc = kit.keep(new THREE.CircleGeometry(1, 28));
  const eyes = [];
  for (const side of [-1, 1]) {
    const at = facePoint(side * 0.38, 0.1, 0.01);
    const eye = new THREE.Group();
    eye.name = 'beagle-eye';
    eye.position.set(at.x, at.y, at.z);
    eye.lookAt(at.x + at.normal[0], at.y + at.normal[1], at.z + at.normal[2]);
    const layer = (radius, color, x, y, z) => {
      const m = kit.mesh(disc, kit.flat(color, { side: THREE.DoubleSide }));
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
  return eyes;
}

function buildEars(THREE, kit, head) {
  const ears = [];
  for (const side of [-1, 1]) {
    const ear = new THREE.Group();
    ear.name = 'beagle-ear';
    ear.position.set(0, 0, 0);
    const flap = kit.keep(surface(THREE, (u, v) => earPoint(side, u, v), 12, 10));
    ear.add(kit.mesh(flap, kit.lit(COLORS.ear, { side: THREE.DoubleSide }), 'beagle-ear-flap'));
    const outline = kit.keep(surface(THREE, (u, v) => earPoint(side, u, v, OUTLINE), 12, 10));
    ear.add(kit.mesh(outline, kit.outlineMaterial, 'beagle-ear-outline'));
    head.add(ear);
    ears.push({ ear, side });
  }
  return ears;
}

function buildHead(THREE, kit, group, tan) {
  const head = new THREE.Group();
  head.name = 'beagle-head';
  head.position.set(0, HEAD_HEIGHT, 0.12);
  head.scale.setScalar(HEAD_SCALE);
  const skull = kit.keep(surface(THREE, (u, v) => headPoint(u, v), 40, 28));
  head.add(kit.mesh(skull, tan, 'beagle-skull'));
  const outline = kit.keep(surface(THREE, (u, v) => headPoint(u, v, OUTLINE), 40, 28));
  head.add(kit.mesh(outline, kit.outlineMaterial, 'beagle-outline'));
  buildMuzzle(THREE, kit, head);
  const eyes = buildEyes(THREE, kit, head);
  const ears = buildEars(THREE, kit, head);
  group.add(head);
  return { head, eyes, ears };
}

// The forelegs: a tube rebuilt on each pose and a cream paw with two seams.
function buildLegs(THREE, kit, group, tan, cream) {
  const legs = [];
  for (const paw of [0, 1]) {
    const side = paw === 1 ? 1 : -1; // the left paw is on the dog's left, +x
    const leg = kit.mesh(new THREE.BufferGeometry(), tan, 'beagle-foreleg');
    const pawGroup = new THREE.Group();
    pawGroup.name = 'beagle-front-paw';
    pawGroup.add(kit.ellipsoid([0.17, 0.11, 0.22], [0, 0, 0], cream, 'beagle-paw'));
    for (const dx of [-0.05, 0.05]) {
      const seam = kit.ellipsoid([0.008, 0.03, 0.1], [dx, 0.07, 0.07], tan, 'beagle-toe-seam');
      pawGroup.add(seam);
    }
    group.add(leg, pawGroup);
    legs.push({ paw, side, leg, pawGroup, key: '' });
  }
  return legs;
}

// A front paw moves from its rest point towards its target by the target's
// weight and lifts by its arc; the leg's tube is rebuilt when the tip moved.
function poseLeg(THREE, entry, target) {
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

// Breathing, sway, gaze and the tap bob. t in seconds (held at 0 with motion
// off); gaze in -1..1; bob 0..1.
function animate({ body, head, ears, tail, eyes }, t, gaze, bob) {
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

export function createBeagle(THREE) {
  const kit = createKit(THREE);
  const group = new THREE.Group();
  group.name = 'anime-beagle';
  const { body, cream, tan } = buildBody(THREE, kit, group);
  const tail = buildTail(THREE, kit, group, tan);
  const { head, eyes, ears } = buildHead(THREE, kit, group, tan);
  const legs = buildLegs(THREE, kit, group, tan, cream);
  const parts = { body, head, ears, tail, eyes };

  const update = (t, gaze = { x: 0, y: 0 }, bob = 0) => animate(parts, t, gaze, bob);
  function posePaws(targets) {
    for (const entry of legs) poseLeg(THREE, entry, targets ? targets[entry.paw] : null);
  }
  posePaws(null);
  update(0);

  function dispose() {
    for (const thing of kit.disposables) thing.dispose();
    for (const { leg } of legs) if (leg.geometry) leg.geometry.dispose();
  }

  return { group, head, tail, ears, legs, update, posePaws, dispose };
}
