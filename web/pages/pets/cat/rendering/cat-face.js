// The head, its ears and muzzle, and the face decals that are projected onto
// the head surface.

import { addEllipsoid } from './model-parts.js';
import { HEAD_R, headFront, headMetric, headNormal } from './head-surface.js';
import { createOuterEarGeometry, createInnerEarGeometry } from './ear-shape.js';
import { profileRadius } from '../core/hand-drawing.js';

export const PATCH_RINGS = 6;
export const PATCH_SECTORS = 32;

const STRIPES = [
  [0.12, 0.47, 0.025, 0.12, -0.13],
  [0.29, 0.41, 0.03, 0.09, -0.42],
  [0.62, 0.02, 0.09, 0.022, 0.22],
  [0.6, -0.08, 0.07, 0.018, 0.32],
];

export function buildHead() {
  const THREE = this.THREE;
  const headFix = new THREE.Group();
  headFix.matrixAutoUpdate = false;
  this.upper.add(headFix);
  const head = new THREE.Group();
  head.position.set(0, 2.28, 0.1);
  headFix.add(head);
  const headMesh = addEllipsoid(THREE, head, this.M.head, [HEAD_R.x, HEAD_R.y, HEAD_R.z], [0, 0, 0], 40);
  // 40 x 28 segments for the head.
  headMesh.geometry.dispose();
  headMesh.geometry = new THREE.SphereGeometry(1, 40, 28);
  headMesh.renderOrder = 1;
  const headLine = new THREE.Mesh(headMesh.geometry, this.M.line);
  headLine.scale.set(HEAD_R.x * 1.03, HEAD_R.y * 1.04, HEAD_R.z * 1.03);
  head.add(headLine);

  const muzzle = new THREE.Group();
  muzzle.visible = false;
  for (const s of [-1, 1]) addEllipsoid(THREE, muzzle, this.M.muzzle, [0.16, 0.11, 0.1], [s * 0.105, -0.185, 0.61]);
  addEllipsoid(THREE, muzzle, this.M.muzzle, [0.12, 0.085, 0.095], [0, -0.245, 0.59]);
  head.add(muzzle);
  const tongue = addEllipsoid(THREE, head, this.M.tongue, [0.06, 0.085, 0.04], [0, -0.36, 0.63]);
  tongue.visible = false;

  const outerGeometry = createOuterEarGeometry(THREE);
  const innerGeometry = createInnerEarGeometry(THREE);
  const ears = [];
  for (const s of [-1, 1]) {
    const group = new THREE.Group();
    group.position.set(s * 0.44, 0.28, -0.04);
    group.rotation.z = -s * this.earBaseRotation.z;
    group.rotation.x = this.earBaseRotation.x;
    const outer = new THREE.Mesh(outerGeometry, this.M.ear);
    const rim = new THREE.Mesh(outerGeometry, this.M.line);
    rim.scale.setScalar(1.06);
    const inner = new THREE.Mesh(innerGeometry, this.M.earInner);
    inner.renderOrder = 3;
    group.add(rim, outer, inner);
    head.add(group);
    ears.push({ side: s, group, outer, inner, rim, builtinOuter: outerGeometry, builtinInner: innerGeometry });
  }
  Object.assign(this, { headFix, head, headMesh, headLine, muzzle, tongue, ears });
  return head;
}

// One decal disc: 6 rings x 32 sectors plus a centre vertex, fan-triangulated.
export function createPatchGeometry(THREE) {
  const count = 1 + PATCH_RINGS * PATCH_SECTORS;
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(new Float32Array(count * 3), 3));
  const index = [];
  for (let k = 0; k < PATCH_SECTORS; k += 1) index.push(0, 1 + k, 1 + ((k + 1) % PATCH_SECTORS));
  for (let r = 1; r < PATCH_RINGS; r += 1) {
    for (let k = 0; k < PATCH_SECTORS; k += 1) {
      const a = 1 + (r - 1) * PATCH_SECTORS + k;
      const b = 1 + (r - 1) * PATCH_SECTORS + ((k + 1) % PATCH_SECTORS);
      index.push(a, a + PATCH_SECTORS, b, b, a + PATCH_SECTORS, b + PATCH_SECTORS);
    }
  }
  geometry.setIndex(index);
  return geometry;
}

// The unit outline point of a patch at `angle`: a circle, a triangle, a
// diamond, or a drawn radial profile (radii at evenly spaced angles).
function outline(shape, angle, profile = null) {
  const c = Math.cos(angle);
  const s = Math.sin(angle);
  if (shape === 'profile' && Array.isArray(profile) && profile.length >= 3) {
    const r = profileRadius(profile, angle);
    return [c * r, s * r];
  }
  if (shape === 'triangle' || shape === 'diamond') {
    const pts =
      shape === 'triangle'
        ? [
            [-1, 0.7],
            [0, -1],
            [1, 0.7],
          ]
        : [
            [0, 1],
            [-1, 0],
            [0, -1],
            [1, 0],
          ];
    // The polygon's boundary point along the ray at `angle`.
    let best = 1;
    for (let i = 0; i < pts.length; i += 1) {
      const [ax, ay] = pts[i];
      const [bx, by] = pts[(i + 1) % pts.length];
      const ex = bx - ax;
      const ey = by - ay;
      const den = c * ey - s * ex;
      if (Math.abs(den) < 1e-9) continue;
      const t = (ax * ey - ay * ex) / den;
      const u = (ax * s - ay * c) / den;
      if (t > 0 && u >= -1e-9 && u <= 1 + 1e-9) best = t;
    }
    return [c * best, s * best];
  }
  return [c, s];
}

// Rewrites a face patch on the current head surface.
export function rasterizeCoatPatch(mesh, cx, cy, rx, ry, turn = 0, lift = 0.004) {
  const R = HEAD_R;
  const power = this.headPower ?? 2;
  const x0 = Math.max(-0.78, Math.min(0.78, cx));
  const y0 = Math.max(-0.58, Math.min(0.58, cy));
  const z0 = headFront(R, x0, y0, power);
  const n = headNormal(R, x0, y0, z0, power);
  const nz = Math.max(0.05, n[2]);
  const ax = normalize([1, 0, -n[0] / nz]);
  const ay = normalize([0, 1, -n[1] / nz]);
  const shape = mesh.userData.patchShape ?? 'circle';
  const profile = mesh.userData.patchProfile ?? null;
  const out = mesh.geometry.getAttribute('position').array;
  const ct = Math.cos(turn);
  const st = Math.sin(turn);
  const put = (i, px, py, pz) => {
    const m = Math.sqrt(headMetric(px / R.x, py / R.y, power) + (pz / R.z) ** 2) || 1;
    let x = px / m;
    let y = py / m;
    let z = pz / m;
    const nn = headNormal(R, x, y, Math.max(0.001, z), power);
    x += nn[0] * lift;
    y += nn[1] * lift;
    z += nn[2] * lift;
    out[i * 3] = x;
    out[i * 3 + 1] = y;
    out[i * 3 + 2] = z;
  };
  put(0, x0, y0, z0);
  for (let r = 1; r <= PATCH_RINGS; r += 1) {
    for (let k = 0; k < PATCH_SECTORS; k += 1) {
      const [ux, uy] = outline(shape, (2 * Math.PI * k) / PATCH_SECTORS, profile);
      const lx = (ux * rx * r) / PATCH_RINGS;
      const ly = (uy * ry * r) / PATCH_RINGS;
      const tx = lx * ct - ly * st;
      const ty = lx * st + ly * ct;
      put(
        1 + (r - 1) * PATCH_SECTORS + k,
        x0 + ax[0] * tx + ay[0] * ty,
        y0 + ax[1] * tx + ay[1] * ty,
        z0 + ax[2] * tx + ay[2] * ty,
      );
    }
  }
  mesh.geometry.getAttribute('position').needsUpdate = true;
  mesh.geometry.computeBoundingSphere();
  mesh.userData.patch = { cx: x0, cy: y0, rx, ry, turn, lift };
  return mesh;
}

// The nose patch's outline for a coat: the drawn nose profile when the nose
// is drawn, else a diamond, a round nose or the default triangle.
export function noseShapeOf(skin) {
  if (Array.isArray(skin?.noseProfile) && skin.noseProfile.length >= 3) return 'profile';
  if (skin?.noseStyle === 'diamond') return 'diamond';
  if (skin?.noseStyle === 'round') return 'circle';
  return 'triangle';
}

export function applyNoseStyle(cat, skin) {
  if (!cat.nose) return;
  const shape = noseShapeOf(skin);
  cat.nose.userData.patchShape = shape;
  cat.nose.userData.patchProfile = shape === 'profile' ? skin.noseProfile : null;
}

function normalize(v) {
  const l = Math.hypot(v[0], v[1], v[2]) || 1;
  return [v[0] / l, v[1] / l, v[2] / l];
}

export function buildFace() {
  const THREE = this.THREE;
  const patch = (material, order, shape) => {
    const mesh = new THREE.Mesh(createPatchGeometry(THREE), material);
    mesh.renderOrder = order;
    mesh.frustumCulled = false;
    mesh.userData.patchShape = shape;
    this.head.add(mesh);
    return mesh;
  };
  const eyes = [];
  for (const s of [-1, 1]) {
    const iris = this.M.eyeRing.clone();
    const eye = {
      side: s,
      iris,
      ring: patch(iris, 3),
      hole: patch(this.M.eyeHole, 4),
      sparks: [patch(this.M.eyeSpark, 5), patch(this.M.eyeSpark, 5)],
      lid: patch(this.M.lid, 6),
      angryLid: patch(this.M.lid, 6),
      blush: patch(this.M.blush, 4),
      cx: s * 0.36,
      cy: 0.06,
    };
    eye.lid.visible = false;
    eye.angryLid.visible = false;
    eye.blush.visible = false;
    eyes.push(eye);
  }
  const nose = patch(this.M.nose, 5, 'triangle');
  const stripes = [];
  for (const [x, y, w, h, a] of STRIPES) {
    for (const s of [-1, 1]) {
      const m = patch(this.M.stripe, 2);
      this.rasterizeCoatPatch(m, s * x, y, w, h, s * a, 0.006);
      m.visible = false;
      stripes.push(m);
    }
  }
  Object.assign(this, { eyes, nose, stripes });
  this.layoutFace(0);
}

// Places the eyes and nose for an eye opening `lid` (0 open .. 1 shut).
export function layoutFace(lid = 0) {
  const open = 1 - Math.max(0, Math.min(1, lid));
  for (const eye of this.eyes ?? []) {
    const ry = 0.15 * Math.max(0.08, open);
    this.rasterizeCoatPatch(eye.ring, eye.cx, eye.cy, 0.14, ry, 0, 0.004);
    this.rasterizeCoatPatch(eye.hole, eye.cx, eye.cy, 0.085, ry * 0.6, 0, 0.006);
    this.rasterizeCoatPatch(
      eye.sparks[0],
      eye.cx + 0.04,
      eye.cy + ry * 0.35,
      0.03,
      0.03 * Math.max(0.2, open),
      0,
      0.009,
    );
    this.rasterizeCoatPatch(
      eye.sparks[1],
      eye.cx - 0.035,
      eye.cy - ry * 0.3,
      0.014,
      0.014 * Math.max(0.2, open),
      0,
      0.009,
    );
    for (const m of [eye.hole, ...eye.sparks]) m.visible = open > 0.2;
  }
  if (this.nose) {
    const size = this.activeSkin?.noseScale ?? [0.036, 0.034];
    this.rasterizeCoatPatch(this.nose, 0, -0.12, size[0] * 1.6, size[1] * 1.6, 0, 0.008);
  }
}
