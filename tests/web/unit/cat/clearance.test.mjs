// The cat's clearance envelopes: the torso rings, the chin and collar line,
// the head ellipsoid the paws keep out of, and the foreleg capsules and the
// floor a neck garment is pushed off, on the real posed model where it
// matters (driven on the rig's injected clock).
import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';

import { makeRig, wander } from './support/rig.mjs';
import {
  createTorsoClearance,
  projectOnRings,
  torsoRings,
} from '../../../../web/pages/pets/cat/accessories/accessory-drape.js';
import { collarHeight, createChinClearance } from '../../../../web/pages/pets/cat/accessories/neck-clearance.js';
import { createHeadClearance, hoodScale } from '../../../../web/pages/pets/cat/accessories/head-clearance.js';
import {
  capsuleExit,
  createNeckContact,
  createNeckSurface,
  segmentDistance,
} from '../../../../web/pages/pets/cat/accessories/neck-contact.js';

const close = (a, b, eps = 1e-6) => Math.abs(a - b) < eps;

// A body of elliptical rows (half width 0.5, radial half depth 0.3 around
// z = 0.1) up the y axis from 0 to 2, as the body mesh's position array.
function ellipticRows({ rows = 5, around = 16 } = {}) {
  const out = [];
  for (let j = 0; j < rows; j += 1)
    for (let i = 0; i <= around; i += 1) {
      const a = (i / around) * Math.PI * 2;
      out.push(0.5 * Math.cos(a), (2 * j) / (rows - 1), 0.1 + 0.3 * Math.sin(a));
    }
  return { array: Float32Array.from(out), rowLength: around + 1 };
}

const ringDistance = (ring, p) => Math.hypot((p.x - ring.x) / ring.rx, (p.z - ring.r) / ring.rr);

test('torso rings: inside points go onto the padded ellipse, outside points only when snug, the axis goes to the radial extent', () => {
  const { array, rowLength } = ellipticRows();
  const rings = torsoRings(array, rowLength, false);
  assert.equal(rings.length, 5);
  const ring = rings[2];
  assert.ok(
    close(ring.along, 1, 1e-5) && close(ring.rx, 0.545, 1e-5) && close(ring.rr, 0.345, 1e-5),
    JSON.stringify(ring),
  );
  for (const [point, snug, moved] of [
    [{ x: 0.1, y: 1.2, z: 0.15 }, false, true],
    [{ x: 0.9, y: 1.2, z: 0.1 }, false, false],
    [{ x: 0.9, y: 1.2, z: 0.1 }, true, true],
    [{ x: 0.1, y: 2.5, z: 0.1 }, true, false], // past the rings' axis range
    [{ x: 0.1, y: -0.1, z: 0.1 }, false, false],
  ]) {
    const p = { ...point };
    assert.equal(projectOnRings(rings, false, p, snug), moved, JSON.stringify(point));
    if (moved) assert.ok(close(ringDistance(ring, p), 1, 1e-4), `${JSON.stringify(point)} → ${JSON.stringify(p)}`);
    else assert.deepEqual(p, point);
    assert.equal(p.y, point.y, 'the axis coordinate stays');
  }
  const centre = { x: ring.x, y: 1, z: ring.r };
  assert.ok(projectOnRings(rings, false, centre, true));
  assert.ok(close(centre.x, ring.x) && close(centre.z, ring.r + ring.rr, 1e-6), JSON.stringify(centre));
  // The walking body's rings run along z with y radial.
  const walking = torsoRings(
    array.map((v, i) => (i % 3 === 1 ? array[i + 1] : i % 3 === 2 ? array[i - 1] : v)),
    rowLength,
    true,
  );
  const wr = walking[2];
  const w = { x: wr.x, y: wr.r, z: wr.along };
  assert.ok(projectOnRings(walking, true, w, true));
  assert.ok(close(w.y, wr.r + wr.rr, 1e-6) && w.z === wr.along && close(wr.rr, 0.345, 1e-5), JSON.stringify(w));
});

test('torso clearance on the cat: rebuilt only when the body changes, and every stitch inside the torso ends on its surface', () => {
  const rig = makeRig();
  const { r, step } = rig;
  step();
  const torso = createTorsoClearance(THREE);
  torso.update(r.bodyMesh, false);
  const first = torso.rings;
  assert.equal(first.length, 45, 'one ring per row of the seated body');
  torso.update(r.bodyMesh, false);
  assert.equal(torso.rings, first, 'unchanged vertices keep the rings');
  r.bodyMesh.geometry.getAttribute('position').needsUpdate = true; // a new version
  torso.update(r.bodyMesh, false);
  assert.notEqual(torso.rings, first);
  // Points inside the torso at three heights move out and are then outside.
  for (const y of [0.4, 1.2, 2.0]) {
    const p = new THREE.Vector3(0.05, y, 0.0);
    assert.ok(torso.project(p), `y ${y}`);
    const again = p.clone();
    assert.equal(torso.project(again), false, `y ${y}: ${p.toArray()} is outside`);
  }
});

test('collar line: a low hat brim lowers it, never more than 0.16 below the chin', () => {
  for (const [chin, hem, collar] of [
    [1.5, undefined, 1.5],
    [1.5, 2.0, 1.5],
    [1.5, 1.5, 1.465],
    [1.5, 1.4, 1.365],
    [1.5, 1.2, 1.34],
    [1.5, 0.2, 1.34],
  ])
    assert.ok(close(collarHeight(chin, hem), collar), `${chin}/${hem}: ${collarHeight(chin, hem)}`);
});

// A body mesh at the origin and a head node above it, in one scene.
function headOnBody() {
  const scene = new THREE.Scene();
  const body = new THREE.Mesh(new THREE.BufferGeometry(), new THREE.MeshBasicMaterial());
  scene.add(body);
  const head = new THREE.Group();
  head.position.set(0, 2.4, 0.3);
  scene.add(head);
  scene.updateMatrixWorld(true);
  return { scene, body, head };
}

test('chin clearance: the chin height, a hat brim, points dropped below the chin seated and pushed out walking', () => {
  const { body, head } = headOnBody();
  const radii = { x: 0.88, y: 0.68, z: 0.72 };
  const chin = createChinClearance(THREE);
  chin.update(head, body, radii, false);
  assert.ok(close(chin.chin, 2.4 - 0.68), String(chin.chin));
  assert.ok(close(chin.collar, chin.chin));
  const rev = chin.revision;
  chin.update(head, body, radii, false);
  assert.equal(chin.revision, rev, 'a still head keeps the revision');
  head.position.y += 0.01;
  head.updateMatrixWorld(true);
  chin.update(head, body, radii, false);
  assert.equal(chin.revision, rev + 1, 'a moved head changes it');
  head.position.y -= 0.01;
  head.updateMatrixWorld(true);

  // Seated: a point inside the head drops straight down to its padded underside.
  chin.update(head, body, radii, false);
  const p = { x: 0.2, y: 2.3, z: 0.4 };
  assert.ok(chin.project(p));
  const under = (0.68 + 0.045) * Math.sqrt(1 - (0.2 / 0.925) ** 2 - (0.1 / 0.765) ** 2);
  assert.ok(close(p.y, 2.4 - under, 1e-5) && p.x === 0.2 && p.z === 0.4, JSON.stringify(p));
  assert.equal(chin.project({ x: 0.2, y: 1.0, z: 0.4 }), false, 'below the chin stays');
  assert.equal(chin.project({ x: 2, y: 2.3, z: 0.4 }), false, 'beside the head stays');

  // fit: soft compression below the collar.
  const high = { x: 0, y: chin.collar + 0.3, z: 0.2 };
  assert.ok(chin.fit(high));
  assert.ok(high.y < chin.collar + 0.25 - 0.28 * 0.525, String(high.y));
  assert.equal(chin.fit({ x: 0, y: chin.collar - 0.5, z: 0 }), false);

  // Walking: pushed radially onto the ellipsoid padded by 0.10.
  chin.update(head, body, radii, true);
  const w = { x: 0, y: 2.4, z: 0.3 + 0.5 };
  assert.ok(chin.project(w));
  assert.ok(close(w.z, 0.3 + 0.72 + 0.1, 1e-5), JSON.stringify(w));
  assert.equal(chin.fit({ x: 0, y: 5, z: 0 }), false, 'no collar compression while walking');

  // drape: carried along the direction to the far side plus 0.01.
  const d = { x: 0, y: 2.4, z: 0.3 };
  assert.ok(chin.drape(d, { x: 1, y: 0, z: 0 }));
  assert.ok(close(d.x, 0.88 + 0.1 + 0.01, 1e-5), JSON.stringify(d));

  // A hat whose brim hangs low in front of the face lowers the collar.
  chin.update(head, body, radii, false);
  const hat = new THREE.Group();
  hat.userData.wearable = { category: 'headwear', style: 'test' };
  const brim = new THREE.Mesh(
    new THREE.BufferGeometry().setAttribute(
      'position',
      new THREE.Float32BufferAttribute([0, -0.8, 0.3, 0.1, -0.75, 0.3], 3),
    ),
    new THREE.MeshBasicMaterial(),
  );
  hat.add(brim);
  head.add(hat);
  head.updateMatrixWorld(true);
  chin.update(head, body, radii, false);
  assert.ok(close(chin.collar, 2.4 - 0.8 - 0.035, 1e-5), `collar ${chin.collar}`);
  hat.visible = false;
  chin.update(head, body, radii, false);
  assert.ok(close(chin.collar, chin.chin), 'a hidden hat does not count');
});

test('head clearance: a paw inside the face goes below the chin, or in front of it when it reaches the face', () => {
  const head = new THREE.Group();
  head.position.set(0.5, 2.4, 0.3);
  head.scale.setScalar(2);
  head.updateMatrixWorld(true);
  const radii = { x: 0.88, y: 0.68, z: 0.72 };
  const clear = createHeadClearance(THREE);
  clear.update(head, radii);
  const inFace = () => head.localToWorld(new THREE.Vector3(0.1, 0.1, 0.3));
  const below = head.worldToLocal(clear.project(inFace()));
  assert.ok(below.y < -0.6 && close(below.x, 0.1, 1e-5) && close(below.z, 0.3, 1e-5), below.toArray().join());
  const front = head.worldToLocal(clear.project(inFace(), 0, true));
  assert.ok(front.z > 0.7 && close(front.y, 0.1, 1e-5), front.toArray().join());
  const outside = head.localToWorld(new THREE.Vector3(0, -1, 0));
  assert.deepEqual(clear.project(outside.clone()).toArray(), outside.toArray());
  // A padded paw (radius 0.1 in world units, 0.05 in the head's scale) is caught further out.
  const near = () => head.localToWorld(new THREE.Vector3(0, -0.72, 0.1));
  assert.deepEqual(clear.project(near()).toArray(), near().toArray());
  assert.ok(head.worldToLocal(clear.project(near(), 0.1)).y < -0.75);

  // Hoods enlarge the envelope; a tall crown does not.
  assert.equal(hoodScale([[0, 1.4, 0]], radii), 1, 'a crown above the face');
  assert.ok(close(hoodScale([[0, 0, 0.72 * 1.2]], radii), 1.2), 'a hood in front');
  assert.equal(hoodScale([[0, 0, 0.72 * 1.6]], radii), 1, 'a loose cord far away');
});

test('leg contact: a stitch inside a foreleg always leaves it towards the chest front; the floor holds it at 0.06', () => {
  for (const [a, b] of [
    [
      { x: 0, y: 0, z: 0 },
      { x: 0, y: 1, z: 0 },
    ],
    [
      { x: 0, y: 0, z: 0 },
      { x: 0, y: 0, z: 1 },
    ], // along the way: leaves through the end sphere
    [
      { x: 0, y: 0, z: 0 },
      { x: 0, y: 0, z: 0 },
    ], // a palm sphere
  ])
    for (const p of [
      { x: 0.05, y: 0.5, z: -0.1 },
      { x: -0.05, y: 0.5, z: 0.1 },
      { x: 0.1, y: 0.01, z: 0 },
    ]) {
      const r = 0.2;
      if (segmentDistance(p, a, b).distance >= r) continue;
      const s = capsuleExit(p, { x: 0, y: 0, z: 1 }, a, b, r);
      const out = { x: p.x, y: p.y, z: p.z + s };
      assert.ok(close(segmentDistance(out, a, b).distance, r, 1e-6), `${JSON.stringify(p)} on ${JSON.stringify(b)}`);
    }

  const contact = createNeckContact(THREE);
  const leg = { a: { x: 0.3, y: 0.2, z: 0.8 }, b: { x: 0.3, y: 1.0, z: 0.7 }, radius: 0.15 };
  contact.set(new THREE.Matrix4(), 0.06, [leg], { x: 0, y: 0, z: 1 });
  for (const side of [-1, 1]) {
    const p = { x: 0.3 + 0.08 * side, y: 0.6, z: 0.74 };
    assert.ok(contact.project(p));
    assert.ok(p.z > 0.74 && close(p.x, 0.3 + 0.08 * side) && close(p.y, 0.6), JSON.stringify(p));
    assert.ok(segmentDistance(p, leg.a, leg.b).distance > leg.radius, 'outside the leg');
  }
  const low = { x: 1, y: 0.01, z: 0 };
  assert.ok(contact.project(low));
  assert.equal(low.y, 0.06);
  assert.equal(contact.project({ x: 1, y: 0.01, z: 0 }, 0, false), false, 'without the floor');
  // Near the floor a downward direction runs along it; elsewhere it stays.
  assert.deepEqual(
    { ...contact.floorTangent({ x: 1, y: 0.07, z: 0 }, { x: 0.5, y: -0.5, z: 0 }) },
    { x: 0.5, y: 0, z: 0 },
  );
  assert.deepEqual(contact.floorTangent({ x: 1, y: 0.07, z: 0 }, { x: 0, y: -1, z: 0 }), { x: 0, y: 0, z: 1 });
  assert.deepEqual(contact.floorTangent({ x: 1, y: 0.5, z: 0 }, { x: 0, y: -1, z: 0 }), { x: 0, y: -1, z: 0 });
  // The soft drape: a stitch deep in a palm goes to its front, one just
  // inside its back blends in and moves only a little.
  contact.set(new THREE.Matrix4(), null, [{ a: { x: 0, y: 0.5, z: 0 }, b: { x: 0, y: 0.5, z: 0 }, radius: 0.1 }]);
  const shallow = { x: 0, y: 0.5, z: -0.19 };
  const deep = { x: 0, y: 0.5, z: -0.05 };
  assert.ok(contact.drape(shallow) && contact.drape(deep));
  assert.ok(close(deep.z, 0.22, 1e-6), String(deep.z));
  assert.ok(shallow.z + 0.19 > 0 && shallow.z + 0.19 < 0.1, String(shallow.z));
  assert.equal(contact.drape({ x: 0.3, y: 0.5, z: 0 }), false, 'beside the palm');
});

test('leg contact on the walking cat: twelve capsules per foreleg and a palm, on the floor of the desktop', () => {
  const rig = makeRig();
  const { r, step } = rig;
  for (let i = 0; i < 40; i += 1) {
    wander(rig, i * 0.03);
    step(16);
  }
  const contact = createNeckContact(THREE);
  contact.update(r);
  assert.equal(contact.floor, 0.06);
  assert.equal(contact.segments.length, 2 * 13);
  // The capsules follow the drawn foreleg: its shoulder end is the leg's root.
  for (const paw of Object.values(r.vPaws)) {
    const shoulder = new THREE.Vector3().setFromMatrixPosition(paw.root.matrixWorld);
    assert.ok(
      contact.segments.some((s) => s.a.distanceTo(shoulder) < 1e-4),
      'a capsule starts at the shoulder',
    );
  }
  // The forward direction is the cat's heading (+x on screen for this yaw).
  assert.ok(contact.forward.x > 0.99, contact.forward.toArray().join());
  // A stitch inside a foreleg leaves it forwards.
  const seg = contact.segments[3];
  const inside = seg.a.clone().lerp(seg.b, 0.5);
  const local = r.bodyMesh.worldToLocal(inside.clone());
  assert.ok(contact.project(local, 0, false));
  const world = r.bodyMesh.localToWorld(new THREE.Vector3(local.x, local.y, local.z));
  assert.ok(world.x > inside.x + 0.05 && close(world.y, inside.y, 1e-4), world.toArray().join());
});

test('neck surface: a stitch inside the union of torso, chin and legs is moved out along one ray', () => {
  const { array, rowLength } = ellipticRows({ rows: 9 });
  const rings = torsoRings(array, rowLength, false);
  const torso = { project: (p, snug) => projectOnRings(rings, false, p, snug) };
  const { body, head } = headOnBody();
  const chin = createChinClearance(THREE);
  chin.update(head, body, { x: 0.88, y: 0.68, z: 0.72 }, true);
  const contact = createNeckContact(THREE);
  contact.set(new THREE.Matrix4(), null, [
    { a: { x: 0.3, y: 0.2, z: 0.5 }, b: { x: 0.3, y: 0.9, z: 0.45 }, radius: 0.12 },
  ]);
  const resolve = createNeckSurface(THREE);
  const centre = { x: 0, y: 1.7, z: 0.1 };
  const axis = { x: 0, y: 1, z: 0 };
  for (const start of [
    { x: 0.2, y: 1.7, z: 0.15 },
    { x: -0.1, y: 1.8, z: 0.3 },
    { x: 0.0, y: 1.5, z: -0.1 },
  ]) {
    const p = { ...start };
    assert.ok(torso.project({ ...p }) || chin.project({ ...p }), `${JSON.stringify(start)} starts inside`);
    resolve(p, torso, chin, contact, centre, axis, null);
    assert.equal(torso.project({ ...p }), false, `${JSON.stringify(p)} outside the torso`);
    assert.equal(chin.project({ ...p }), false, `${JSON.stringify(p)} outside the head`);
    assert.ok(close(p.y, start.y, 1e-6), 'moved across the neck axis only');
  }
  const outside = { x: 2, y: 1.7, z: 0 };
  assert.equal(resolve(outside, torso, chin, contact, centre, axis, null), false);
});
