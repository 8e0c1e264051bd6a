// What the workshop draws, on the model: drawn ears extruded from their
// outline with a smaller filled inner ear, the nose outline by nose style or
// drawn profile, the drawn mouth's strokes, and the headphones fitted to the
// head an appearance draws.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';

import {
  applyEarDrawings,
  disposeEarDrawings,
  createOuterEarGeometry,
  createInnerEarGeometry,
  drawnEarOutline,
} from '../../../../web/pages/pets/cat/rendering/ear-shape.js';
import {
  rasterizeCoatPatch,
  createPatchGeometry,
  applyNoseStyle,
  noseShapeOf,
  PATCH_RINGS,
  PATCH_SECTORS,
} from '../../../../web/pages/pets/cat/rendering/cat-face.js';
import { applyHeadShape, HEAD_R, headFront } from '../../../../web/pages/pets/cat/rendering/head-surface.js';
import { trimEyeTop } from '../../../../web/pages/pets/cat/rendering/eye-contour.js';
import { createCatMouth, drawnMouthStrokes } from '../../../../web/pages/pets/cat/rendering/cat-mouth.js';
import { fitAppearanceAccessories, headphoneFit } from '../../../../web/pages/pets/cat/accessories/appearance-fit.js';
import { resolveAppearance } from '../../../../web/pages/pets/cat/core/appearance-config.js';

function earCat() {
  const builtinOuter = createOuterEarGeometry(THREE);
  const builtinInner = createInnerEarGeometry(THREE);
  const ears = [-1, 1].map((side) => ({
    side,
    outer: new THREE.Mesh(builtinOuter),
    inner: new THREE.Mesh(builtinInner),
    rim: new THREE.Mesh(builtinOuter),
    builtinOuter,
    builtinInner,
  }));
  return { THREE, ears };
}

const TRIANGLE = [
  [-1, -1],
  [1, -1],
  [0, 1],
];

function box(geometry) {
  geometry.computeBoundingBox();
  return geometry.boundingBox;
}

test('a drawn ear is its outline extruded 0.12 deep, with the inner ear scaled 0.65 in front of it', () => {
  const cat = earCat();
  const worn = applyEarDrawings(cat, { earStyle: 'custom', earDrawings: { left: TRIANGLE, right: [] } });
  assert.deepEqual(worn, { left: 'drawn', right: 'builtin' });
  const [left, right] = cat.ears;
  assert.notEqual(left.outer.geometry, left.builtinOuter);
  assert.equal(left.rim.geometry, left.outer.geometry, 'the outline shell follows the drawn ear');
  assert.equal(right.outer.geometry, right.builtinOuter);

  const outer = box(left.outer.geometry);
  assert.ok(Math.abs(outer.min.z + 0.06) < 1e-6 && Math.abs(outer.max.z - 0.06) < 1e-6, 'depth 0.12 centred on z');
  // the outline mapped to (x * 0.25, 0.3375 + y * 0.26)
  assert.ok(Math.abs(outer.min.x + 0.25) < 1e-6 && Math.abs(outer.max.x - 0.25) < 1e-6);
  assert.ok(Math.abs(outer.min.y - (0.3375 - 0.26)) < 1e-6 && Math.abs(outer.max.y - (0.3375 + 0.26)) < 1e-6);

  const inner = box(left.inner.geometry);
  const ratio = (inner.max.x - inner.min.x) / (outer.max.x - outer.min.x);
  assert.ok(Math.abs(ratio - 0.65) < 1e-6, `inner scale ${ratio}`);
  assert.ok(Math.abs((inner.max.y - inner.min.y) / (outer.max.y - outer.min.y) - 0.65) < 1e-6);
  assert.ok(Math.abs(inner.min.y - ((0.3375 - 0.26) * 0.65 + 0.118)) < 1e-6, 'moved up by 0.118');
  assert.ok(Math.abs(inner.min.z - 0.065) < 1e-6 && Math.abs(inner.max.z - 0.065) < 1e-6, 'flat at z 0.065');

  // planar UVs span each ear's box
  for (const geometry of [left.outer.geometry, left.inner.geometry]) {
    const uv = geometry.getAttribute('uv');
    let lo = Infinity;
    let hi = -Infinity;
    for (let i = 0; i < uv.count * 2; i += 1) {
      lo = Math.min(lo, uv.array[i]);
      hi = Math.max(hi, uv.array[i]);
    }
    assert.ok(Math.abs(lo) < 1e-6 && Math.abs(hi - 1) < 1e-6, `uv ${lo}..${hi}`);
  }
});

test('drawn ears are cached by their drawing and give way to the built-in ears', () => {
  const cat = earCat();
  const skin = { earStyle: 'custom', earDrawings: { left: TRIANGLE, right: TRIANGLE } };
  applyEarDrawings(cat, skin);
  const first = cat.ears[0].outer.geometry;
  applyEarDrawings(cat, JSON.parse(JSON.stringify(skin)));
  assert.equal(cat.ears[0].outer.geometry, first, 'the same drawing reuses its geometry');

  for (const [name, other] of [
    ['two points', { earStyle: 'custom', earDrawings: { left: TRIANGLE.slice(0, 2), right: [] } }],
    ['another ear style', { earStyle: 'sleek', earDrawings: skin.earDrawings }],
  ]) {
    applyEarDrawings(cat, skin);
    const worn = applyEarDrawings(cat, other);
    assert.deepEqual(worn, { left: 'builtin', right: 'builtin' }, name);
    for (const ear of cat.ears) {
      assert.equal(ear.outer.geometry, ear.builtinOuter, name);
      assert.equal(ear.inner.geometry, ear.builtinInner, name);
    }
  }
  assert.equal(
    drawnEarOutline([
      [0, 0],
      [1, 1],
    ]),
    null,
  );
  applyEarDrawings(cat, skin);
  disposeEarDrawings(cat);
  assert.equal(cat.ears[1].outer.geometry, cat.ears[1].builtinOuter);
});

// The outline offset of a patch's outer ring at sector k, in the tangent plane.
function ringPoint(mesh, k) {
  const pos = mesh.geometry.getAttribute('position');
  const i = 1 + (PATCH_RINGS - 1) * PATCH_SECTORS + k;
  return [pos.getX(i) - pos.getX(0), pos.getY(i) - pos.getY(0)];
}

test('the nose patch takes the nose style: a triangle by default, a diamond, a round nose, or the drawn profile', () => {
  const r = { nose: new THREE.Mesh(createPatchGeometry(THREE)) };
  const up = PATCH_SECTORS / 4; // the sector straight up
  const side = 0; // the sector to the right
  const measure = (skin) => {
    applyNoseStyle(r, skin);
    rasterizeCoatPatch.call(r, r.nose, 0, -0.12, 0.1, 0.1, 0, 0);
    return { up: ringPoint(r.nose, up)[1], side: ringPoint(r.nose, side)[0] };
  };
  const triangle = measure({ noseStyle: 'default' });
  const diamond = measure({ noseStyle: 'diamond' });
  const round = measure({ noseStyle: 'round' });
  // the triangle's top edge is at 0.7; the diamond's tip and the circle reach 1
  assert.ok(Math.abs(triangle.up - 0.07) < 0.004, JSON.stringify(triangle));
  assert.ok(Math.abs(diamond.up - 0.1) < 0.004 && Math.abs(round.up - 0.1) < 0.004);
  // sideways the diamond's corner and the circle reach 1, the triangle's edge less
  assert.ok(Math.abs(diamond.side - 0.1) < 0.004 && Math.abs(round.side - 0.1) < 0.004);
  assert.ok(triangle.side < 0.08, JSON.stringify(triangle));
  // between the axes the diamond is inside the circle
  applyNoseStyle(r, { noseStyle: 'diamond' });
  rasterizeCoatPatch.call(r, r.nose, 0, -0.12, 0.1, 0.1, 0, 0);
  const mid = Math.hypot(...ringPoint(r.nose, PATCH_SECTORS / 8));
  assert.ok(mid < 0.08, `diamond at 45 degrees ${mid}`);

  const profile = Array.from({ length: 96 }, (_, k) => (k < 48 ? 0.5 : 1));
  assert.equal(noseShapeOf({ noseStyle: 'diamond', noseProfile: profile }), 'profile');
  const drawn = measure({ noseStyle: 'default', noseProfile: profile });
  assert.ok(Math.abs(drawn.up - 0.05) < 0.004, `the drawn radius upwards ${drawn.up}`);
});

test('face patches lie on the head shape the coat chose', () => {
  const headMesh = new THREE.Mesh(new THREE.SphereGeometry(1, 40, 28));
  const r = { headMesh, nose: new THREE.Mesh(createPatchGeometry(THREE)) };
  rasterizeCoatPatch.call(r, r.nose, 0.6, 0.4, 0.05, 0.05, 0, 0);
  const round = r.nose.geometry.getAttribute('position').getZ(0);
  applyHeadShape(r, 3.5);
  rasterizeCoatPatch.call(r, r.nose, 0.6, 0.4, 0.05, 0.05, 0, 0);
  const square = r.nose.geometry.getAttribute('position').getZ(0);
  assert.ok(square > round + 0.02, `a square head stands further out at the corner: ${round} -> ${square}`);
});

test('the drawn mouth replaces the mouth style with one tube per stroke', () => {
  const strokes = drawnMouthStrokes([[-1, 0], [0, -1], [1, 0], null, [0, 1], [0.2, 1], null, [0.5, 0.5]]);
  assert.equal(strokes.length, 2, 'a one-point stroke is dropped');
  assert.deepEqual(strokes[0][1], [0, -0.08 - 0.09]);
  assert.deepEqual(strokes[0][2], [0.13, -0.09]);

  const head = new THREE.Group();
  const cat = { THREE, head, config: { mouthStyle: 'smile' }, nose: null };
  const mouth = createCatMouth(cat);
  const visibleTubes = () => mouth.group.children.filter((c) => c.isMesh && c.visible).length;
  assert.equal(visibleTubes(), 1, 'the smile');
  mouth.setDrawing([[-1, 0], [0, -1], [1, 0], null, [-0.5, 0.5], [0.5, 0.5]], true);
  assert.equal(mouth.drawnActive, true);
  assert.equal(visibleTubes(), 0, 'the style tubes hide');
  const drawn = mouth.group.children.find((c) => c.isGroup);
  assert.equal(drawn.children.length, 2);
  assert.ok(drawn.visible);
  mouth.setDrawing([[-1, 0], [0, -1], [1, 0], null, [-0.5, 0.5], [0.5, 0.5]], false);
  assert.equal(visibleTubes(), 1, 'inactive, the style shows again');
  assert.equal(
    mouth.group.children.find((c) => c.isGroup),
    drawn,
    'unchanged points keep their tubes',
  );
  mouth.setDrawing([], true);
  assert.equal(mouth.drawnActive, false, 'nothing drawn: the style shows');
  assert.equal(visibleTubes(), 1);
  mouth.dispose();
});

test('headphones keep their proportions on the head: twice as wide as tall scales them (1, 2, 2)', () => {
  assert.deepEqual(headphoneFit(2, 1), [1, 2, 2]);
  assert.deepEqual(headphoneFit(1, 1), [1, 1, 1]);
  assert.deepEqual(headphoneFit(0.9, 0.95), [1 / 0.9, 1 / 0.95, 1]);
  assert.deepEqual(headphoneFit(undefined, NaN), [1, 1, 1]);
  const cat = { headphonesGroup: new THREE.Group() };
  fitAppearanceAccessories(cat, { shape: { headWidth: 2, headHeight: 1 } });
  assert.deepEqual(cat.headphonesGroup.scale.toArray(), [1, 2, 2]);
  // a resolved coat carries the appearance's shape
  const coat = resolveAppearance({ version: 1, template: 'calico', shape: { headWidth: 1.08, headHeight: 0.92 } });
  fitAppearanceAccessories(cat, coat);
  const [x, y, z] = cat.headphonesGroup.scale.toArray();
  assert.ok(Math.abs(x - 1) < 1e-9 && Math.abs(y - 1.08 / 0.92) < 1e-9 && Math.abs(z - 1.08) < 1e-9);
});

test('an angry lid trims the eye patch down to a slanted line on the head surface', () => {
  const mesh = new THREE.Mesh(createPatchGeometry(THREE));
  rasterizeCoatPatch.call({ headPower: 2 }, mesh, 0.34, 0.14, 0.2, 0.2, 0, 0);
  trimEyeTop(mesh, HEAD_R, 0.34, 0.2, 0.3, 0.01, 2);
  const pos = mesh.geometry.getAttribute('position');
  let trimmed = 0;
  for (let i = 0; i < pos.count; i += 1) {
    const line = 0.2 + (pos.getX(i) - 0.34) * 0.3;
    assert.ok(pos.getY(i) <= line + 1e-6, `vertex ${i} above the line`);
    if (Math.abs(pos.getY(i) - line) < 1e-6) {
      trimmed += 1;
      assert.ok(Math.abs(pos.getZ(i) - (headFront(HEAD_R, pos.getX(i), line, 2) + 0.01)) < 1e-5);
    }
  }
  assert.ok(trimmed > 10, `trimmed ${trimmed}`);
});
