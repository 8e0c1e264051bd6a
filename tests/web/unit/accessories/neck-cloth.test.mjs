// Neck cloth maths on the cat's real seated body surface and head envelope,
// stepped on an injected clock: the walking cage swings after a stop and
// settles, follows rigidly under reduced motion and snaps after a long gap;
// snug bands sit on the skin; the lattice reproduces affine motion exactly
// and leaves the dense mesh alone when nothing moved; a seated garment ends
// below the chin and outside the torso, and turning the head lowers only a
// snug collar's columns under the chin.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import { createSeatedBodyGeometry } from '../../../../web/pages/pets/shared/seated-body.js';
import { HEAD_R } from '../../../../web/pages/pets/cat/rendering/head-surface.js';
import {
  collarProfile,
  isSnugCollar,
  needsPawFit,
  SNUG_COLLARS,
  profileAngle,
  profileRow,
  profileSurface,
} from '../../../../web/pages/pets/cat/accessories/snug-collars.js';
import { createNeckCloth, CLOTH_COLUMNS } from '../../../../web/pages/pets/cat/accessories/neck-cloth.js';
import { createNeckDeformation } from '../../../../web/pages/pets/cat/accessories/neck-deformation.js';
import {
  createTorsoClearance,
  createAccessoryDrape,
} from '../../../../web/pages/pets/cat/accessories/accessory-drape.js';
import { createChinClearance } from '../../../../web/pages/pets/cat/accessories/neck-clearance.js';
import { createNeckContact } from '../../../../web/pages/pets/cat/accessories/neck-contact.js';

// The seated cat: torso group with the body mesh, the head at its seated place.
function seatedCat() {
  const torso = new THREE.Group();
  const body = new THREE.Mesh(createSeatedBodyGeometry(THREE), new THREE.MeshBasicMaterial());
  torso.add(body);
  const head = new THREE.Group();
  head.position.set(0, 2.28, 0.1);
  torso.add(head);
  torso.updateMatrixWorld(true);
  const clearance = createTorsoClearance(THREE);
  clearance.update(body, false);
  const chin = createChinClearance(THREE);
  const refresh = () => {
    torso.updateMatrixWorld(true);
    clearance.update(body, false);
    chin.update(head, body, HEAD_R, false);
  };
  refresh();
  return { torso, body, head, clearance, chin, refresh };
}

const inside = (envelope, p) => envelope.project(p.clone());
// How far the envelope would push the deepest of the positions.
function depth(envelope, arr) {
  let worst = 0;
  for (let i = 0; i < arr.length; i += 3) {
    const p = new THREE.Vector3().fromArray(arr, i);
    const q = p.clone();
    if (envelope.project(q)) worst = Math.max(worst, q.distanceTo(p));
  }
  return worst;
}

test('collar profiles: the table, the derived ruffles, the snug default and an inferred profile', () => {
  assert.equal(SNUG_COLLARS.length, 15);
  assert.ok(!isSnugCollar('nyWish') && !isSnugCollar('nyCrimson') && isSnugCollar('nyDawn'));
  for (const [style, paw] of [
    ['houndstooth', true],
    ['starLace', true],
    ['hollyBell', false],
    ['classic', false],
  ])
    assert.equal(needsPawFit(style), paw, style);
  const ruffle = collarProfile('luckyRuffle');
  assert.ok(Math.abs(ruffle.drop - 0.159) < 1e-9 && Math.abs(ruffle.spreadZ - 0.2236) < 1e-9);
  assert.deepEqual(collarProfile('houndstooth').anchor, [0, 1.835, -0.07]);
  const star = collarProfile('starLace', new THREE.Group());
  assert.equal(star.top, 1.95);
  assert.ok(star.snugBand);
  assert.ok(Math.abs(star.anchor[1] - (1.95 - 0.075)) < 1e-9, 'snug anchor halfway down the front drop');
  // authored values win for a snug collar
  const authored = new THREE.Group();
  authored.add(new THREE.Object3D());
  authored.children[0].userData.fittedCollar = { top: 2, centerZ: 0, innerX: 0.5, innerZ: 0.4, drop: 0.2 };
  assert.equal(collarProfile('daisyNet', authored).top, 2);
  // a ring of yarn without metadata
  const ring = new THREE.Group();
  ring.add(
    new THREE.Mesh(
      new THREE.TorusGeometry(0.6, 0.08, 12, 48).rotateX(Math.PI / 2).translate(0, 1.8, -0.05),
      new THREE.MeshBasicMaterial(),
    ),
  );
  const inferred = collarProfile('plaidLoop', ring, THREE);
  assert.ok(Math.abs(inferred.top - 1.88) < 0.01, `top ${inferred.top}`);
  assert.ok(inferred.innerX > 0.6 && inferred.innerX < 0.69, `innerX ${inferred.innerX}`);
  assert.ok(Math.abs(inferred.centerZ + 0.05) < 0.02 && inferred.drop === 0.25);
  assert.deepEqual(inferred.anchor, [0, inferred.top - 0.08, inferred.centerZ]);
  // the profile geometry is its own inverse on the upper part of the garment
  for (const [a, t] of [
    [0, 0.2],
    [1.2, 0.7],
    [-2.5, 1.1],
  ]) {
    const [x, y, z] = profileSurface(ruffle, a, t);
    const back = profileAngle(ruffle, x / (1 + (ruffle.spreadX * t) / ruffle.innerX), z);
    assert.ok(Math.abs(profileRow(ruffle, a, y) - t) < 1e-9);
    if (t < 0.3) assert.ok(Math.abs(back - a) < 0.05, `${back} vs ${a}`);
  }
});

// A walking collar frame that moves forward at `speed` until `stopAt` ms.
function walk(cloth, cat, { frames, dtMs = 16, speed = 1.5, stopAt = Infinity, reduced = false, start = 0 }) {
  const collar = new THREE.Matrix4();
  const history = [];
  let z = 0;
  let now = start;
  for (let i = 0; i < frames; i += 1) {
    now += dtMs;
    if (now < stopAt) z += (speed * dtMs) / 1000;
    collar.makeTranslation(0, 0, z);
    cloth.update(collar, cat.clearance, cat.chin, { now, reduced, resolve: () => false });
    history.push({ now, z });
  }
  return { now, z, history };
}

const front = (cloth, r) => cloth.particles[r * CLOTH_COLUMNS];
const lag = (p) => p.position.distanceTo(p.target);

test('a walking scarf swings after a stop and settles; reduced motion follows rigidly; a long gap snaps', () => {
  const cat = seatedCat();
  const profile = collarProfile('counterBib');
  const cloth = createNeckCloth(THREE, profile);
  const moving = walk(cloth, cat, { frames: 60 });
  for (let c = 0; c < CLOTH_COLUMNS; c += 1) assert.ok(lag(cloth.particles[c]) < 1e-9, 'the top row is held');
  assert.ok(lag(front(cloth, 4)) > 0.005, `the hem trails while walking: ${lag(front(cloth, 4))}`);
  // stop: the hem overshoots and keeps moving for a while, then settles
  const swing = [];
  let now = moving.now;
  const collar = new THREE.Matrix4().makeTranslation(0, 0, moving.z);
  for (let i = 0; i < 120; i += 1) {
    now += 16;
    cloth.update(collar, cat.clearance, cat.chin, { now, reduced: false, resolve: () => false });
    swing.push(front(cloth, 4).velocity.length());
  }
  assert.ok(Math.max(...swing.slice(1, 15)) > 0.02, 'the ends still swing just after the stop');
  assert.ok(swing.at(-1) < 1e-3, `settled: ${swing.at(-1)}`);
  const settled = lag(front(cloth, 4));
  assert.ok(settled < 0.02, `rests near its hanging target: ${settled}`);
  // the limit keeps every lower particle near its target
  for (const p of cloth.particles) assert.ok(lag(p) <= 0.025 + (0.12 * p.r) / 4 + 1e-6);

  // reduced motion: rigidly on the targets every frame
  const rigid = createNeckCloth(THREE, profile);
  walk(rigid, cat, { frames: 40, reduced: true });
  for (const p of rigid.particles) assert.ok(lag(p) < 1e-9 && p.velocity.length() === 0);

  // a hidden window: 400 ms without frames snaps to the targets with no burst
  const gap = createNeckCloth(THREE, profile);
  const before = walk(gap, cat, { frames: 40 });
  assert.ok(lag(front(gap, 4)) > 0.005);
  const reset = gap.update(new THREE.Matrix4().makeTranslation(0, 0, before.z + 0.6), cat.clearance, cat.chin, {
    now: before.now + 400,
    reduced: false,
    resolve: () => false,
  });
  assert.equal(reset, true);
  for (const p of gap.particles) assert.ok(lag(p) < 1e-9 && p.velocity.length() === 0);
});

test('cloth offsets are bilinear around the ring and the hem hangs under gravity', () => {
  const cat = seatedCat();
  const cloth = createNeckCloth(THREE, collarProfile('counterBib'));
  walk(cloth, cat, { frames: 30 });
  const a0 = cloth.offset((39 / 40) * 2 * Math.PI, 0.3375);
  const a1 = cloth.offset(0, 0.3375);
  const mid = cloth.offset((39.5 / 40) * 2 * Math.PI, 0.3375);
  // (the rear tie blend is zero at the front)
  assert.ok(mid.distanceTo(a0.clone().add(a1).multiplyScalar(0.5)) < 1e-9, 'wraps between the last and first column');
  // standing still long enough, lower rows point further down than the authored garment
  const flared = { top: 1.9, frontDrop: 0, centerZ: -0.06, innerX: 0.62, innerZ: 0.52, drop: 0.6 };
  const still = createNeckCloth(THREE, { frontLength: 0, spreadX: 0.5, spreadZ: 0.5, ...flared });
  const collar = new THREE.Matrix4();
  for (let now = 16; now < 3000; now += 16)
    still.update(collar, cat.clearance, cat.chin, { now, reduced: false, resolve: () => false });
  const side = Math.round(CLOTH_COLUMNS / 4);
  const top = still.particles[side];
  const hem = still.particles[4 * CLOTH_COLUMNS + side];
  const rest = hem.rest.clone().sub(top.rest).normalize();
  const hung = hem.position.clone().sub(top.position).normalize();
  assert.ok(hung.y < rest.y - 0.01, `bent towards gravity: ${hung.y} vs ${rest.y}`);
});

test('a snug band fits every row onto the torso just outside the skin', () => {
  const cat = seatedCat();
  const profile = collarProfile('starLace', new THREE.Group());
  const cloth = createNeckCloth(THREE, profile);
  cloth.update(new THREE.Matrix4(), cat.clearance, cat.chin, { now: 16, reduced: false, resolve: () => false });
  cloth.update(new THREE.Matrix4(), cat.clearance, cat.chin, { now: 32, reduced: false, resolve: () => false });
  for (const p of cloth.particles) {
    assert.ok(!inside(cat.clearance, p.position), 'outside the torso');
    const onSkin = p.position.clone();
    const centre = new THREE.Vector3(0, p.rest.y, profile.centerZ);
    const dir = onSkin.clone().sub(centre).normalize();
    onSkin.addScaledVector(dir, -0.03);
    assert.ok(inside(cat.clearance, onSkin), 'within 0.03 of the envelope');
  }
});

// A dense sheet of stitches in a mesh placed under a garment root.
function sheet(root, transform) {
  const geometry = new THREE.PlaneGeometry(0.9, 0.6, 18, 12).translate(0.05, 1.7, 0.5);
  const mesh = new THREE.Mesh(geometry, new THREE.MeshBasicMaterial());
  if (transform) transform(mesh);
  root.add(mesh);
  root.updateMatrixWorld(true);
  return { mesh, base: Float32Array.from(geometry.getAttribute('position').array) };
}

test('the lattice reproduces affine motion exactly and skips the dense mesh when nothing moved', () => {
  const root = new THREE.Group();
  root.position.set(0.1, -0.05, 0.02);
  const torso = { inverse: new THREE.Matrix4(), project: () => false };
  const { mesh, base } = sheet(root, (m) => {
    m.position.set(0.03, 0.01, -0.02);
    m.rotation.set(0.3, -0.4, 0.2);
    m.scale.set(1.1, 0.9, 1);
  });
  const lattice = createNeckDeformation(THREE, collarProfile('counterBib'));
  lattice.bind(mesh, base, root);
  assert.ok(lattice.tets.length > 100 && lattice.nodes.length > 100);
  // every node follows one affine map of the body space
  const affine = new THREE.Matrix4().compose(
    new THREE.Vector3(0.02, -0.07, 0.04),
    new THREE.Quaternion().setFromEuler(new THREE.Euler(0.1, 0.05, -0.08)),
    new THREE.Vector3(1.04, 0.97, 1.02),
  );
  assert.equal(
    lattice.update(root, torso, null, null, (p) => p.applyMatrix4(affine)),
    true,
  );
  assert.equal(lattice.canApply(mesh), true);
  assert.equal(lattice.apply(mesh, base, root), true);
  const toWorld = mesh.matrixWorld;
  const fromWorld = toWorld.clone().invert();
  const out = mesh.geometry.getAttribute('position').array;
  let worst = 0;
  for (let i = 0; i < base.length; i += 3) {
    const expected = new THREE.Vector3()
      .fromArray(base, i)
      .applyMatrix4(toWorld)
      .applyMatrix4(affine)
      .applyMatrix4(fromWorld);
    worst = Math.max(worst, expected.distanceTo(new THREE.Vector3().fromArray(out, i)));
  }
  assert.ok(worst < 1e-5, `largest error ${worst}`);
  const box = mesh.geometry.boundingBox;
  for (let i = 0; i < out.length; i += 3) assert.ok(box.containsPoint(new THREE.Vector3().fromArray(out, i)));

  // nothing moved: the field is not committed and the mesh is not rewritten
  out[0] = 99;
  assert.equal(
    lattice.update(root, torso, null, null, (p) => p.applyMatrix4(affine)),
    false,
  );
  assert.equal(lattice.apply(mesh, base, root), false);
  assert.equal(out[0], 99);
  // a sub-threshold motion is not committed, but it accumulates until it is
  let shift = 0;
  let commits = 0;
  for (let i = 0; i < 6; i += 1) {
    shift += 0.0004;
    if (lattice.update(root, torso, null, null, (p) => p.applyMatrix4(affine).setX(p.x + shift))) commits += 1;
  }
  assert.equal(commits, 2, 'committed at 0.0012 and again at 0.0024');
  assert.equal(lattice.apply(mesh, base, root), true);
  // a mesh animated relative to its root takes the direct path
  mesh.rotation.y += 0.2;
  mesh.updateMatrixWorld(true);
  lattice.update(root, torso, null, null, null);
  assert.equal(lattice.canApply(mesh), false);
});

// A knitted ring around the seated neck, as the classic scarf is authored.
function scarfModel() {
  const root = new THREE.Group();
  const ring = new THREE.Mesh(
    new THREE.TorusGeometry(0.74, 0.12, 12, 40)
      .rotateX(Math.PI / 2)
      .scale(1, 1, 0.92)
      .translate(0, 1.8, -0.06),
    new THREE.MeshStandardMaterial(),
  );
  root.add(ring);
  return { root, ring };
}

test('a seated scarf without cloth metadata ends below the chin and outside the torso', () => {
  const cat = seatedCat();
  const { root, ring } = scarfModel();
  cat.torso.add(root);
  cat.refresh();
  const positions = () => ring.geometry.getAttribute('position');
  const before = Float32Array.from(positions().array);
  const insideChin = (arr) => {
    let n = 0;
    for (let i = 0; i < arr.length; i += 3) if (cat.chin.project(new THREE.Vector3().fromArray(arr, i))) n += 1;
    return n;
  };
  assert.ok(insideChin(before) > 20, 'the authored ring cuts into the chin');
  const drape = createAccessoryDrape(THREE, root, { neck: true, style: 'plaidLoop' });
  drape(cat.clearance, cat.chin, null);
  const after = positions().array;
  // between lattice nodes a stitch may dip by a sagitta into the coat's padding, no more
  assert.ok(depth(cat.chin, after) < 0.01, `chin depth ${depth(cat.chin, after)}`);
  assert.ok(depth(cat.clearance, after) < 0.01, `torso depth ${depth(cat.clearance, after)}`);
  // under the chin the ring is lowered more than at the back, and nowhere folded over itself
  const drop = (pick) => {
    let sum = 0;
    let n = 0;
    for (let i = 0; i < after.length; i += 3)
      if (pick(before[i + 2])) {
        sum += before[i + 1] - after[i + 1];
        n += 1;
      }
    return sum / n;
  };
  assert.ok(drop((z) => z > 0.5) > drop((z) => z < -0.6) + 0.05, 'the front drops below the chin');
  const back = [];
  for (let i = 0; i < after.length; i += 3)
    if (Math.abs(before[i]) < 0.05 && before[i + 2] < -0.6) back.push([before[i + 1], after[i + 1]]);
  back.sort((a, b) => a[0] - b[0]);
  for (let i = 1; i < back.length; i += 1) assert.ok(back[i][1] >= back[i - 1][1] - 1e-6, 'order kept');
});

test('turning the head with a snug collar lowers only the columns under the chin', () => {
  const cat = seatedCat();
  const profile = collarProfile('starLace', new THREE.Group());
  // a band along the profile's upper rows
  const root = new THREE.Group();
  const points = [];
  for (let r = 0; r <= 3; r += 1)
    for (let c = 0; c < 48; c += 1) points.push(...profileSurface(profile, (c / 48) * 2 * Math.PI, r * 0.3));
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.Float32BufferAttribute(points, 3));
  const band = new THREE.Points(geometry, new THREE.PointsMaterial());
  band.isMesh = true;
  root.add(band);
  cat.torso.add(root);
  cat.refresh();
  const drape = createAccessoryDrape(THREE, root, { neck: true, style: 'starLace' });
  const heights = () => {
    drape(cat.clearance, cat.chin, null);
    const a = geometry.getAttribute('position').array;
    return { front: a[1], back: a[24 * 3 + 1] };
  };
  const level = heights();
  cat.head.rotation.set(0.35, 0.5, 0);
  cat.refresh();
  const turned = heights();
  assert.ok(turned.front < level.front - 0.03, `the front column drops: ${level.front} -> ${turned.front}`);
  assert.ok(Math.abs(turned.back - level.back) < 0.005, `the back stays: ${level.back} -> ${turned.back}`);
});

// The floor is a world height while the fitted points are in the body's
// space; the walking body bobs, leans and carries the coat's proportions, so
// the two differ. Each case: the body's world matrix, and for the bell below
// the garment root's height and where the bell's centre (authored at 1.34 in
// the root, radius 0.15 in the world) must end up in the world: sunk, it
// rests its radius above the floor; bobbed up 0.1 with the root at -1.09 it
// clears the floor in the world (0.25) though only 0.15 up in the body.
const FLOOR_CASES = [
  { name: 'the body at the world origin', body: new THREE.Matrix4(), rootY: -1.3, centre: 0.21 },
  {
    name: 'the body bobbed down 0.1',
    body: new THREE.Matrix4().makeTranslation(0, -0.1, 0),
    rootY: -1.3,
    centre: 0.21,
  },
  {
    name: 'the body bobbed up 0.1',
    body: new THREE.Matrix4().makeTranslation(0, 0.1, 0),
    rootY: -1.09,
    centre: 0.25,
  },
  {
    name: 'a small coat leaning',
    body: new THREE.Matrix4().compose(
      new THREE.Vector3(0, -0.05, 0),
      new THREE.Quaternion().setFromEuler(new THREE.Euler(0, 0, 0.12)),
      new THREE.Vector3(0.8, 0.8, 0.8),
    ),
    rootY: -1.3,
    centre: 0.21,
  },
];

test('a bell charm on a walking desktop cat keeps its centre at least its radius above the world floor', () => {
  for (const { name, body, rootY, centre: expected } of FLOOR_CASES) {
    const root = new THREE.Group();
    root.position.y = rootY;
    const bell = new THREE.Mesh(
      new THREE.SphereGeometry(0.15, 12, 8).translate(0, 1.34, 1),
      new THREE.MeshBasicMaterial(),
    );
    bell.material.name = 'bell_brass';
    const band = new THREE.Mesh(
      new THREE.TorusGeometry(0.7, 0.05, 8, 32).rotateX(Math.PI / 2).translate(0, 1.9, -0.08),
      new THREE.MeshBasicMaterial(),
    );
    root.add(bell, band);
    root.updateMatrixWorld(true);
    const lattice = createNeckDeformation(THREE, collarProfile('hollyBell'));
    const base = (m) => Float32Array.from(m.geometry.getAttribute('position').array);
    const bellBase = base(bell);
    lattice.bind(bell, bellBase, root);
    lattice.bind(band, base(band), root);
    const torso = { inverse: body.clone().invert(), project: () => false };
    const contact = createNeckContact(THREE);
    contact.set(body, 0.06, []);
    lattice.update(root, torso, null, { now: 16, resolve: () => false, contact });
    lattice.apply(bell, bellBase, root);
    bell.geometry.computeBoundingBox();
    const box = bell.geometry.boundingBox;
    const centre = box.getCenter(new THREE.Vector3()).applyMatrix4(bell.matrixWorld);
    assert.ok(Math.abs(centre.y - expected) < 2e-3, `${name}: bell centre ${centre.y}, not ${expected}`);
    // the bell keeps its shape: it moved as one sphere
    const size = box.getSize(new THREE.Vector3());
    assert.ok(Math.abs(size.y - 0.3) < 1e-3 && Math.abs(size.x - 0.3) < 1e-3, `${name}: ${size.toArray()}`);
  }
  // seated, the same garment is left where it was authored (no floor)
  const root = new THREE.Group();
  root.position.y = -1.3;
  const bell = new THREE.Mesh(
    new THREE.SphereGeometry(0.15, 12, 8).translate(0, 1.34, 1),
    new THREE.MeshBasicMaterial(),
  );
  bell.material.name = 'bell_brass';
  root.add(bell);
  root.updateMatrixWorld(true);
  const bellBase = Float32Array.from(bell.geometry.getAttribute('position').array);
  const seated = createNeckDeformation(THREE, collarProfile('hollyBell'));
  seated.bind(bell, bellBase, root);
  seated.update(root, { inverse: new THREE.Matrix4(), project: () => false }, null, null, (p) => p);
  seated.apply(bell, bellBase, root);
  bell.geometry.computeBoundingBox();
  assert.ok(bell.geometry.boundingBox.getCenter(new THREE.Vector3()).applyMatrix4(bell.matrixWorld).y < 0.06);
});

test('a walking cloth hem lies on the world floor under a bobbing body, not on a body-space height', () => {
  const cat = seatedCat();
  const profile = collarProfile('counterBib');
  // the collar lowered so far that the hem reaches below the floor
  const collar = new THREE.Matrix4().makeTranslation(0, -1.3, 0);
  for (const { name, body } of FLOOR_CASES) {
    const cloth = createNeckCloth(THREE, profile);
    const contact = createNeckContact(THREE);
    contact.set(body, 0.06, []);
    const context = { now: 16, reduced: true, resolve: () => false, contact };
    cloth.update(collar, cat.clearance, cat.chin, context);
    const worldY = (p) => p.clone().applyMatrix4(body).y;
    const lowest = Math.min(...cloth.particles.map((p) => worldY(p.position)));
    assert.ok(Math.abs(lowest - 0.06) < 1e-6, `${name}: the lowest particle at ${lowest}`);
    // what hangs above the floor stays where the cloth put it
    for (const p of cloth.particles)
      if (worldY(p.target) > 0.06 + 1e-6) assert.ok(p.position.distanceTo(p.target) < 1e-9, `${name}: moved`);
  }
});

test('a low hat brim lowers the collar line the neckwear is fitted under, never more than 0.16 below the chin', () => {
  const cat = seatedCat();
  const chinHeight = cat.chin.chin;
  assert.equal(cat.chin.collar, chinHeight, 'no hat: the collar line is the chin');
  const brimAt = (y) => {
    const hat = new THREE.Group();
    hat.userData.wearable = { category: 'headwear', style: 'brim' };
    // a flat brim ring under the face
    const brim = new THREE.Mesh(
      new THREE.TorusGeometry(0.25, 0.03, 6, 24).rotateX(Math.PI / 2),
      new THREE.MeshBasicMaterial(),
    );
    brim.position.set(0, y, 0.3);
    hat.add(brim);
    cat.head.add(hat);
    cat.torso.updateMatrixWorld(true);
    cat.chin.update(cat.head, cat.body, HEAD_R, false);
    const line = cat.chin.collar;
    // a scarf point just under the chin line at the back is squeezed under the lowered line
    const p = new THREE.Vector3(0, chinHeight + 0.2, -0.5);
    cat.chin.fit(p);
    cat.head.remove(hat);
    return { line, squeezed: p.y };
  };
  assert.equal(brimAt(-0.5).line, chinHeight, 'a brim above the chin line leaves it');
  const low = brimAt(-0.7);
  assert.ok(Math.abs(low.line - (2.28 - 0.7 - 0.03 - 0.035)) < 0.005, `lowered to the brim: ${low.line}`);
  assert.ok(low.squeezed < brimAt(-0.5).squeezed, 'the garment goes lower with the line');
  assert.ok(Math.abs(brimAt(-0.82).line - (chinHeight - 0.16)) < 1e-9, 'never more than 0.16');
});

test('a garment with chin anchors is lowered as a whole by what the chin asks of its anchors', () => {
  const cat = seatedCat();
  const { root, ring } = scarfModel();
  // the neckline's front point, inside the chin envelope
  root.userData.drapeChinAnchors = [[0, 1.8, 0.62]];
  cat.torso.add(root);
  cat.refresh();
  const probe = new THREE.Vector3(0, 1.8, 0.62);
  cat.chin.project(probe);
  const drop = probe.y - 1.8;
  assert.ok(drop < -0.02, `the anchor is under the chin by ${drop}`);
  const before = Float32Array.from(ring.geometry.getAttribute('position').array);
  const drape = createAccessoryDrape(THREE, root, { neck: true, style: 'plaidLoop' });
  drape(cat.clearance, cat.chin, null);
  const after = ring.geometry.getAttribute('position').array;
  // the sides, clear of the head and the torso, move down by exactly that drop
  let sides = 0;
  for (let i = 0; i < after.length; i += 3)
    if (Math.abs(before[i]) > 0.8) {
      sides += 1;
      assert.ok(Math.abs(after[i + 1] - before[i + 1] - drop) < 1e-4, `${after[i + 1] - before[i + 1]} vs ${drop}`);
    }
  assert.ok(sides > 10);
  assert.ok(depth(cat.chin, after) < 0.01);
});

test('two copies of one garment sharing their geometry each bend their own stitches', () => {
  const cat = seatedCat();
  const { root } = scarfModel();
  const copy = root.clone();
  cat.torso.add(root, copy);
  copy.position.y = -0.3;
  cat.refresh();
  const first = createAccessoryDrape(THREE, root, { neck: true, style: 'plaidLoop' });
  const second = createAccessoryDrape(THREE, copy, { neck: true, style: 'plaidLoop' });
  const a = root.children[0].geometry;
  const b = copy.children[0].geometry;
  assert.notEqual(a, b);
  first(cat.clearance, cat.chin, null);
  const fitted = Float32Array.from(a.getAttribute('position').array);
  second(cat.clearance, cat.chin, null);
  assert.deepEqual(
    Float32Array.from(a.getAttribute('position').array),
    fitted,
    'the second fit leaves the first alone',
  );
  assert.notDeepEqual(Float32Array.from(b.getAttribute('position').array), fitted);
});
