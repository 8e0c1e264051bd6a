import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';

import {
  writeTube,
  tubeIndex,
  ringFrame,
  sampleRadiusProfile,
  TUBE_RINGS,
  TUBE_SIDES,
  createFlexibleTube,
  createTubeDeformer,
} from '../../../../web/pages/pets/cat/rendering/cat-geometry.js';
import { deformTorsoSurface, buildBody } from '../../../../web/pages/pets/cat/rendering/cat-body.js';
import {
  rasterizeCoatPatch,
  createPatchGeometry,
  PATCH_RINGS,
  PATCH_SECTORS,
} from '../../../../web/pages/pets/cat/rendering/cat-face.js';
import { HEAD_R, headFront, headMetric } from '../../../../web/pages/pets/cat/rendering/head-surface.js';
import { tailRadius, TAIL_RAISED } from '../../../../web/pages/pets/cat/rendering/cat-tail.js';
import { contactShadowPixels } from '../../../../web/pages/pets/cat/rendering/cat-limbs.js';
import { seeded } from '../../../../tools/catsounds/generate.mjs';

const line = (a, b) => ({
  point: (t) => [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t],
  tangent: () => [b[0] - a[0], b[1] - a[1], b[2] - a[2]],
});

test('the tube has 54 rings of 14 sides and its index wraps around', () => {
  assert.equal(TUBE_RINGS, 54);
  assert.equal(TUBE_SIDES, 14);
  const index = tubeIndex();
  assert.equal(index.length, (TUBE_RINGS - 1) * TUBE_SIDES * 6);
  assert.ok(Math.max(...index) === TUBE_RINGS * TUBE_SIDES - 1);
  const mesh = createFlexibleTube(THREE, new THREE.MeshBasicMaterial(), 3);
  assert.equal(mesh.geometry.getAttribute('position').count, 54 * 14);
  assert.equal(mesh.frustumCulled, false);
  assert.equal(mesh.renderOrder, 3);
});

test('a tube along its reference direction has no NaN vertex', () => {
  const positions = new Float32Array(TUBE_RINGS * TUBE_SIDES * 3);
  for (const ref of [
    [0, 0, 1],
    [0, 0, -1],
    [0, 0, 0],
  ]) {
    writeTube(positions, line([0, 0, 0], [0, 0, 2]), () => 0.1, ref);
    assert.ok(positions.every(Number.isFinite), `ref ${ref}`);
  }
  const f = ringFrame([0, 1, 0], [0, 1, 0]);
  assert.ok(Math.abs(f.normal[0] * 0 + f.normal[1]) < 1e-9);
});

test('random poses never produce NaN and the cap closes at the end', () => {
  const rnd = seeded(11);
  const positions = new Float32Array(TUBE_RINGS * TUBE_SIDES * 3);
  const v = () => rnd() * 4 - 2;
  for (let i = 0; i < 300; i += 1) {
    const pts = Array.from({ length: 7 }, () => new THREE.Vector3(v(), v(), v()));
    if (i % 10 === 0) pts.forEach((p, k) => p.set(0, 0, k * 0.3)); // along the reference
    const curve = new THREE.CatmullRomCurve3(pts, false, 'catmullrom', 0.5);
    const path = { point: (t) => curve.getPoint(t), tangent: (t) => curve.getTangent(t) };
    const tipZero = i % 2 === 0;
    writeTube(positions, path, (t) => (tipZero ? 0.2 * (1 - t) : tailRadius(t, 0.8, rnd(), rnd())), [0, 0, 1]);
    assert.ok(positions.every(Number.isFinite));
    const last = (TUBE_RINGS - 1) * TUBE_SIDES * 3;
    for (let k = 1; k < TUBE_SIDES; k += 1) {
      for (let c = 0; c < 3; c += 1) assert.ok(Math.abs(positions[last + k * 3 + c] - positions[last + c]) < 1e-5);
    }
    if (tipZero) {
      const end = curve.getPoint(1);
      assert.ok(Math.abs(positions[last] - end.x) < 1e-5 && Math.abs(positions[last + 2] - end.z) < 1e-5);
    }
  }
});

test('the deformer writes the tube through the mesh and marks it changed', () => {
  const mesh = createFlexibleTube(THREE, new THREE.MeshBasicMaterial(), 0);
  const deform = createTubeDeformer();
  const pts = TAIL_RAISED.map((p) => new THREE.Vector3(...p));
  const curve = new THREE.CatmullRomCurve3(pts);
  deform(
    mesh,
    { point: (t) => curve.getPoint(t), tangent: (t) => curve.getTangent(t) },
    (t) => tailRadius(t),
    [0, 0, 1],
  );
  const attr = mesh.geometry.getAttribute('position');
  assert.ok(attr.version > 0);
  assert.ok(attr.array.every(Number.isFinite));
  assert.ok(Math.abs(attr.array[2]) > 0.1);
});

test('the radius profile passes through its points and clamps at both ends', () => {
  const f = sampleRadiusProfile([
    [0, 0.86],
    [0.3, 1],
    [0.95, 0.93],
    [2.5, 0.37],
  ]);
  assert.equal(f(-1), f(0));
  assert.ok(Math.abs(f(0) - 0.86) < 1e-9);
  assert.ok(Math.abs(f(2.5) - 0.37) < 1e-9);
  assert.equal(f(9), f(2.5));
  assert.ok(Math.abs(f(0.3) - 1) < 0.01);
});

test('the torso bends without NaN and skips unchanged inputs', () => {
  const r = {
    THREE,
    M: { body: new THREE.MeshBasicMaterial(), line: new THREE.MeshBasicMaterial() },
    scene: new THREE.Scene(),
  };
  buildBody.call(r);
  const rnd = seeded(3);
  for (let i = 0; i < 60; i += 1) {
    deformTorsoSurface.call(
      r,
      rnd() * 2 - 0.5,
      rnd() * 3 - 1.5,
      rnd() * 1.5,
      rnd() * 2 - 1,
      rnd() * 1.2,
      rnd() * 3 - 1,
    );
    assert.ok(r.bodyMesh.geometry.getAttribute('position').array.every(Number.isFinite));
  }
  deformTorsoSurface.call(r, 0.5, 0, 0, 0, 0, 0);
  assert.equal(deformTorsoSurface.call(r, 0.5004, 0, 0, 0, 0, 0), false);
  assert.equal(deformTorsoSurface.call(r, 0.6, 0, 0, 0, 0, 0), true);
  deformTorsoSurface.call(r, 0, 0, 0, 0, 0, 0.01);
  deformTorsoSurface.call(r, 0, 0, 0, 0, 0, 0);
  const rest = r.bodyMesh.userData.rest;
  const now = r.bodyMesh.geometry.getAttribute('position').array;
  assert.ok(now.every((v, i) => Math.abs(v - rest[i]) < 1e-6));
});

test('a face patch outside the face is clamped and lies on the head surface', () => {
  for (const power of [2, 3.5]) {
    const self = { headPower: power };
    const mesh = new THREE.Mesh(createPatchGeometry(THREE));
    rasterizeCoatPatch.call(self, mesh, 1.4, -0.9, 0.1, 0.08, 0.3, 0);
    assert.equal(mesh.userData.patch.cx, 0.78);
    assert.equal(mesh.userData.patch.cy, -0.58);
    const p = mesh.geometry.getAttribute('position').array;
    assert.equal(p.length, (1 + PATCH_RINGS * PATCH_SECTORS) * 3);
    for (let i = 0; i < p.length; i += 3) {
      const m = headMetric(p[i] / HEAD_R.x, p[i + 1] / HEAD_R.y, power) + (p[i + 2] / HEAD_R.z) ** 2;
      assert.ok(Math.abs(m - 1) < 1e-4, `vertex ${i / 3} metric ${m}`);
    }
    assert.ok(headFront(HEAD_R, 0, 0, power) === HEAD_R.z * Math.sqrt(1));
  }
});

test('the contact shadow fades from the centre to nothing at the edge', () => {
  const px = contactShadowPixels(96);
  const alpha = (x, y) => px[(y * 96 + x) * 4 + 3];
  assert.ok(alpha(48, 48) >= 71);
  assert.equal(alpha(0, 0), 0);
  assert.deepEqual([px[0], px[1], px[2]], [30, 37, 49]);
});

test('tube faces point outward', () => {
  const positions = new Float32Array(TUBE_RINGS * TUBE_SIDES * 3);
  writeTube(positions, line([0, 0, 0], [0, 2, 0]), () => 0.3, [0, 0, 1]);
  const index = tubeIndex();
  const p = (i) => [positions[i * 3], positions[i * 3 + 1], positions[i * 3 + 2]];
  for (let f = 0; f < TUBE_SIDES * 6 * 10; f += 3) {
    const [a, b, c] = [p(index[f]), p(index[f + 1]), p(index[f + 2])];
    const e1 = [b[0] - a[0], b[1] - a[1], b[2] - a[2]];
    const e2 = [c[0] - a[0], c[1] - a[1], c[2] - a[2]];
    const n = [e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]];
    const centre = [(a[0] + b[0] + c[0]) / 3, 0, (a[2] + b[2] + c[2]) / 3];
    assert.ok(n[0] * centre[0] + n[2] * centre[2] > 0, `face ${f / 3}`);
  }
});
