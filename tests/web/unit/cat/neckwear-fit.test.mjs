// Neckwear fitted to the posed cat on the rig, with the generator's own
// models: the Santa bib's cord lies on its line round the neck and its panel
// on the chest; the houndstooth scarf keeps clear of the forelegs through a
// walk cycle and its ends hang from the front hem and follow the walk; seated,
// its ends are carried over the typing legs, and a paw lifted over it
// reaches in front of it.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';

import { makeRig, wander } from './support/rig.mjs';
import { wearNeckwear } from './support/accessory-models.mjs';
import { MODELS } from '../../../../tools/accessorygen/generate.mjs';
import { segmentDistance } from '../../../../web/pages/pets/cat/accessories/neck-contact.js';
import { BIBS, cordShift } from '../../../../web/pages/pets/cat/accessories/bib-fit.js';

// Every vertex of the named meshes in world space.
function worldVertices(root, match) {
  const out = [];
  root.updateMatrixWorld(true);
  root.traverse((node) => {
    if (!node.isMesh || !match(node.name)) return;
    const pos = node.geometry.getAttribute('position');
    for (let i = 0; i < pos.count; i += 1)
      out.push(new THREE.Vector3().fromBufferAttribute(pos, i).applyMatrix4(node.matrixWorld));
  });
  return out;
}

// One painted frame with the garments fitted where the renderer fits them
// (after the pose passes, or on a desktop action after the travel
// transform); `look` (frame) sees the finished pose, before the next frame
// undoes the travel transform.
const frameAt = (rig, look = null, ms = 16) => {
  const frame = rig.step(ms, (f) => {
    if (!rig.r.windowPose?.desktop) rig.r._updateHeadwearDrape(f);
  });
  rig.r.scene.updateMatrixWorld(true);
  look?.(frame);
  return frame;
};

// How deep a world point lies in the capsules (0 outside).
const legDepth = (segments, v) =>
  segments.reduce((worst, s) => Math.max(worst, s.radius - segmentDistance(v, s.a, s.b).distance), 0);
const toBody = (r, v) => r.bodyMesh.worldToLocal(v.clone());
const isEnd = (name) => name.includes('-end-');
const isBand = (name) => name.includes('-band-');

test('the Santa bib: the cord lies on its line round the neck and the panel on the chest', () => {
  const rig = makeRig();
  const { r } = rig;
  const root = wearNeckwear(r, 'santaBib');
  for (let i = 0; i < 4; i += 1) frameAt(rig);
  const torso = r.torsoClearance;
  const bib = BIBS.santaBib;
  // the panel: outside the torso, on it at the neckline and standing off by at most its flare below
  const panel = worldVertices(root, (n) => n === 'bib-panel').map((v) => toBody(r, v));
  assert.ok(panel.length > 100);
  let top = Infinity;
  let worst = 0;
  for (const p of panel) {
    assert.equal(torso.project(p.clone(), false), false, `panel stitch inside the chest at ${p.toArray()}`);
    const onSkin = p.clone();
    torso.project(onSkin, true);
    const gap = onSkin.distanceTo(p);
    worst = Math.max(worst, gap);
    if (p.y > 1.62) top = Math.min(top, gap);
  }
  assert.ok(top < 0.06, `the neckline lies on the chest (${top})`);
  assert.ok(worst < bib.gap + bib.flare(1.35) + 0.08, `the panel lies on the chest (${worst})`);
  // the cord: lowered onto its line (the bib sits 0.12 higher than modelled)
  const model = [];
  for (const node of MODELS['cat.neckwear.santaBib']()[0].children)
    if (node.name === 'bib-cord') {
      const pos = node.mesh.geometry.getAttribute('position');
      for (let i = 0; i < pos.count; i += 1) model.push(new THREE.Vector3().fromBufferAttribute(pos, i));
    }
  const cord = worldVertices(root, (n) => n === 'bib-cord').map((v) => toBody(r, v));
  for (const [i, p] of cord.entries()) {
    const authored = model[i];
    if (authored.z > bib.seam - 0.2) continue;
    const expected = authored.y + 0.12 + cordShift(bib, authored.z);
    assert.ok(Math.abs(p.y - expected) < 0.06, `cord at z ${authored.z.toFixed(2)}: ${p.y} vs ${expected}`);
  }
  const back = cord.filter((_, i) => model[i].z < -0.6);
  const lowered = back.reduce((sum, p) => sum + p.y, 0) / back.length;
  assert.ok(lowered < 1.88 + 0.12 - 0.08, `the back of the cord is lowered (${lowered})`);
});

test('the houndstooth scarf keeps clear of the forelegs through a walk cycle; its ends hang from the hem and follow the walk', () => {
  const rig = makeRig();
  const { r } = rig;
  const root = wearNeckwear(r, 'houndstooth');
  let worst = 0;
  const ends = [];
  for (let i = 0; i < 70; i += 1) {
    wander(rig, i * 0.02);
    frameAt(rig, () => {
      if (!r.walking) return;
      const segments = r.neckContact.segments;
      assert.ok(segments.length > 0);
      // the band clear of the legs and palms; the ends clear of the legs (their tips
      // brush the palms, which the lattice resolves at its nodes only)
      for (const v of worldVertices(root, isBand)) worst = Math.max(worst, legDepth(segments, v));
      const legs = segments.filter((seg) => seg.a.distanceTo(seg.b) > 1e-9);
      for (const v of worldVertices(root, isEnd)) worst = Math.max(worst, legDepth(legs, v));
      const end = worldVertices(root, isEnd).map((v) => toBody(r, v));
      const low = end.reduce((a, b) => (a.y < b.y ? a : b));
      ends.push(low);
    });
  }
  assert.ok(ends.length > 50, 'the cat walked');
  assert.ok(worst < 0.01, `a stitch ${worst} deep in a foreleg`);
  // hanging along the body's down direction, well below the neck
  const band = worldVertices(root, isBand).map((v) => toBody(r, v));
  const hemY = Math.min(...band.map((p) => p.y));
  for (const low of ends.slice(-10)) assert.ok(low.y < hemY - 0.15, `the end's tip ${low.y} below the hem ${hemY}`);
  // they move with the walk
  const ys = ends.map((p) => p.y);
  assert.ok(
    Math.max(...ys) - Math.min(...ys) > 0.01,
    `the ends follow the walk (${Math.min(...ys)}..${Math.max(...ys)})`,
  );
});

test('seated, the houndstooth ends are carried over the typing legs, and a paw lifted over the scarf reaches in front of it', () => {
  const rig = makeRig();
  const { r } = rig;
  const root = wearNeckwear(r, 'houndstooth');
  let depth = 0;
  let bare = 0;
  for (let i = 0; i < 6; i += 1)
    frameAt(rig, () => {
      assert.ok(r.garmentArmFit && r.torsoClearance.pawContact, 'the legs fitted round the scarf');
      const segments = r.neckContact.segments;
      assert.ok(segments.length >= 24, 'both typing legs');
      for (const v of worldVertices(root, isEnd)) depth = Math.max(depth, legDepth(segments, v));
    });
  // the same garment without the arm fit
  const plain = makeRig();
  const other = wearNeckwear(plain.r, 'houndstooth');
  for (let i = 0; i < 6; i += 1)
    frameAt(plain, () => {
      plain.r.torsoClearance.pawContact = null;
      plain.r.neckSlots
        .get('houndstooth')
        .userData.updateNeckDrape(plain.r.torsoClearance, plain.r.chinClearance, null);
      plain.r.scene.updateMatrixWorld(true);
      for (const v of worldVertices(other, isEnd)) bare = Math.max(bare, legDepth(r.neckContact.segments, v));
    });
  assert.ok(bare > 0.05, `without the fit the ends cross the legs (${bare})`);
  assert.ok(depth < bare / 2, `the ends keep clear of the legs: ${depth} vs ${bare}`);

  // a paw lifted in front of the chest reaches in front of the scarf
  const paw = r.vPaws.R;
  const shoulder = [0.26, 1.5, 0.2];
  const lifted = new THREE.Vector3(0.3, 0.85, 0.7);
  r.bodyMesh.localToWorld(lifted);
  paw.pos = lifted.toArray();
  r.poseFrontPawRig(paw, shoulder, 0);
  const local = toBody(r, new THREE.Vector3(...paw.pos));
  assert.ok(paw.overScarf, 'over the scarf');
  assert.ok(local.z > 1.0, `pushed forward (${local.z})`);
  assert.ok(paw.scarfCurve.c1 && paw.scarfCurve.c2, 'the leg bends round the knot');
  r.garmentArmFit = false;
  paw.pos = lifted.toArray();
  r.poseFrontPawRig(paw, shoulder, 0);
  assert.ok(!paw.overScarf && !paw.typingCurve.c1 && paw.scarfCurve === null);
  assert.ok(new THREE.Vector3(...paw.pos).distanceTo(lifted) < 1e-9, 'without the scarf the paw stays');
});
