// Wearables on a renderer-shaped object with the generated models: the
// retro and glasses headphones and their palette, headphones never with a
// hat unless they are the glasses, the knit and bib sets made of a hat and a
// neckwear, and a loaded scarf fitted under the chin of the seated body.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { THREE, serveModels } from '../cat/support/accessory-models.mjs';
import * as equipment from '../../../../web/pages/pets/cat/accessories/equipment-controller.js';
import { headphonePalette } from '../../../../web/pages/pets/cat/accessories/headphone-variants.js';
import { createSeatedBodyGeometry } from '../../../../web/pages/pets/shared/seated-body.js';
import { HEAD_R } from '../../../../web/pages/pets/cat/rendering/head-surface.js';
import { poseWalkBody } from '../../../../web/pages/pets/cat/rendering/animation/walk-anatomy.js';

serveModels('c');

// The parts of the renderer the wearables hang on, with the equipment mixed in.
function renderer() {
  const scene = new THREE.Scene();
  const cat = new THREE.Group();
  const torso = new THREE.Group();
  const bodyMesh = new THREE.Mesh(createSeatedBodyGeometry(THREE), new THREE.MeshBasicMaterial());
  torso.add(bodyMesh);
  const head = new THREE.Group();
  head.position.set(0, 2.28, 0.1);
  const headMesh = new THREE.Mesh(new THREE.SphereGeometry(1, 16, 12), new THREE.MeshBasicMaterial());
  headMesh.scale.set(HEAD_R.x, HEAD_R.y, HEAD_R.z);
  head.add(headMesh);
  torso.add(head);
  cat.add(torso);
  scene.add(cat);
  const ears = [-1, 1].map((side) => ({ side, group: new THREE.Group() }));
  const r = { THREE, scene, cat, torso, head, headMesh, bodyMesh, ears, config: { neckwearStyle: 'none' } };
  for (const [name, fn] of Object.entries(equipment)) if (typeof fn === 'function') r[name] = fn;
  r.buildHat();
  r.buildHeadphones();
  return r;
}

const visibleVariant = (r) =>
  Object.entries(r.headphoneVariants)
    .filter(([, g]) => g.visible)
    .map(([name]) => name);

test('the headphone variants: one shows, the palette follows the colour, a bad colour or style changes nothing', () => {
  const r = renderer();
  r.setHeadphoneConfig('retro', '#336699', 'always');
  assert.deepEqual(visibleVariant(r), ['retro']);
  const colours = (group) => {
    const out = {};
    group.traverse((n) => {
      const role = n.material?.userData?.headphoneRole;
      if (role) out[role] = n.material.color.getHexString();
    });
    return out;
  };
  const p = headphonePalette('#336699', THREE);
  const hsl = p.main.getHSL({});
  const accent = p.accent.getHSL({});
  assert.ok(Math.abs(accent.s - 0.65 * hsl.s) < 1e-6 && Math.abs(accent.l - Math.min(0.92, hsl.l + 0.23)) < 1e-6);
  assert.ok(Math.abs(p.cushion.getHSL({}).l - 0.14) < 1e-6, 'a light colour gets the dark cushion');
  assert.ok(Math.abs(headphonePalette('#101010', THREE).cushion.getHSL({}).l - 0.27) < 1e-6);
  const retro = colours(r.headphoneVariants.retro);
  assert.equal(retro.main, p.main.getHexString());
  assert.equal(retro.rim, p.cushion.getHexString());
  r.setHeadphoneConfig('disco', 'not a colour', 'sometimes');
  assert.deepEqual(visibleVariant(r), ['retro'], 'an unknown style keeps the last one');
  assert.deepEqual(colours(r.headphoneVariants.retro), retro, 'an unparsable colour changes nothing');
  assert.equal(r.headphones.mode, 'always');
  r.setHeadphoneConfig('glasses', '#336699', 'always');
  assert.deepEqual(visibleVariant(r), ['glasses']);
  // both lenses, the bridge and the temples
  assert.ok(r.headphoneVariants.glasses.getObjectByName('glasses-lens-left'));
  assert.ok(r.headphoneVariants.glasses.getObjectByName('glasses-lens-right'));
});

test('headphones never show with a hat unless they are the glasses, nor while asleep or switched off', () => {
  const cases = [
    // [style, hat, asleep, mode, shown]
    ['retro', false, false, 'always', true],
    ['retro', true, false, 'always', false],
    ['classic', true, false, 'always', false],
    ['glasses', true, false, 'always', true],
    ['glasses', false, true, 'always', false],
    ['retro', false, false, 'off', false],
  ];
  for (const [style, hat, asleep, mode, shown] of cases) {
    const r = renderer();
    r.config.showHeadphones = true;
    r.config.santaHat = hat;
    r.setHeadphoneConfig(style, '#6fa382', mode);
    r.syncHeadphones(asleep);
    assert.equal(r.headphonesGroup.visible, shown, JSON.stringify({ style, hat, asleep, mode }));
  }
});

test('the knit and bib sets: either part creates both, each shows only for its own choice', async () => {
  const r = renderer();
  r.setSantaHat(true, 'christmasKnit');
  assert.ok(r.hatSlots.has('christmasKnit') && r.neckSlots.has('christmasKnit'), 'the hat brings its scarf');
  await r.hatSlots.get('christmasKnit').userData.ready;
  assert.equal(r.neckSlots.get('christmasKnit').visible, false, 'the scarf waits for its own choice');
  assert.ok(r.hatSlots.get('christmasKnit').visible);
  assert.deepEqual(
    r.ears.map((e) => e.group.visible),
    [false, false],
    'the beanie covers both ears',
  );
  r.setNeckwearStyle('christmasKnit');
  await r.waitForNeckwear('christmasKnit');
  assert.ok(r.neckSlots.get('christmasKnit').visible);
  assert.ok(
    r.neckSlots.get('christmasKnit').getObjectByName('nordic-drape'),
    'the knit scarf swings by its drape node',
  );

  r.setNeckwearStyle('santaBib');
  const bib = r.neckSlots.get('santaBib');
  assert.ok(r.hatSlots.has('santaBib'), 'the bib brings its cap');
  assert.equal(r.hatSlots.get('santaBib').visible, false);
  assert.equal(bib.position.y, 0.12, 'the bib sits higher');
  await r.waitForNeckwear('santaBib');
  assert.ok(bib.visible && !r.neckSlots.get('christmasKnit').visible);
  r.setSantaHat(true, 'santaBib');
  await r.hatSlots.get('santaBib').userData.ready;
  assert.ok(r.hatSlots.get('santaBib').visible && !r.hatSlots.get('christmasKnit').visible);
  assert.deepEqual(
    r.ears.map((e) => e.group.visible),
    [true, true],
  );
});

test('a worn scarf is fitted under the chin every frame, and the tree hat blinks its fairy lights', async () => {
  const r = renderer();
  r.setNeckwearStyle('classic');
  await r.waitForNeckwear('classic');
  r.setSantaHat(true, 'tree');
  await r.hatSlots.get('tree').userData.ready;
  const ring = r.neckSlots.get('classic').getObjectByName('scarf-ring');
  const authored = Float32Array.from(ring.geometry.getAttribute('position').array);
  r._updateHeadwearDrape({ now: 1000 });
  const fitted = ring.geometry.getAttribute('position').array;
  ring.updateMatrixWorld(true);
  const toBody = new THREE.Matrix4().copy(r.bodyMesh.matrixWorld).invert().multiply(ring.matrixWorld);
  let inside = 0;
  let insideBefore = 0;
  for (let i = 0; i < fitted.length; i += 3) {
    const p = new THREE.Vector3().fromArray(fitted, i).applyMatrix4(toBody);
    const q = p.clone();
    if (r.chinClearance.project(q) && q.distanceTo(p) > 0.01) inside += 1;
    const b = new THREE.Vector3().fromArray(authored, i).applyMatrix4(toBody);
    if (r.chinClearance.project(b.clone())) insideBefore += 1;
  }
  assert.ok(insideBefore > 10, 'the authored scarf cuts into the chin');
  assert.equal(inside, 0, 'the fitted scarf is below it');
  // the lights: halo and core sprites pulse in size and opacity
  const sprites = [];
  r.hatSlots.get('tree').traverse((n) => n.userData?.accessoryLight && sprites.push(n));
  assert.equal(sprites.length, 14, 'seven bulbs, a halo and a core each');
  const sizes = new Set();
  for (const now of [1000, 1100, 1200, 1300]) {
    r._updateHeadwearDrape({ now });
    sizes.add(sprites[0].scale.x.toFixed(3));
    const core = sprites.find((s) => s.userData.accessoryLight.core);
    assert.ok(core.scale.x >= 0.1 - 1e-9 && core.scale.x <= 0.16 + 1e-9);
  }
  assert.ok(sizes.size > 1, 'the bulbs blink');
  // Blended as the GPU blends them over the transparent canvas, a glow stays
  // a valid premultiplied pixel (no colour above its alpha: the compositor
  // shows such pixels as blue and cyan specks), and the hat hides the bulbs
  // behind it.
  const factor = (f, src, dst) =>
    ({
      [THREE.OneFactor]: 1,
      [THREE.ZeroFactor]: 0,
      [THREE.SrcAlphaFactor]: src[3],
      [THREE.OneMinusSrcAlphaFactor]: 1 - src[3],
    })[f];
  for (const sprite of sprites) {
    const m = sprite.material;
    assert.equal(m.depthTest, true, `${sprite.name} is hidden behind the hat`);
    const blend = (src, dst) => {
      if (m.blending === THREE.AdditiveBlending)
        return [0, 1, 2].map((i) => src[i] * src[3] + dst[i]).concat(src[3] * src[3] + dst[3]);
      assert.equal(m.blending, THREE.CustomBlending);
      return [0, 1, 2, 3].map((i) =>
        i < 3
          ? factor(m.blendSrc, src, dst) * src[i] + factor(m.blendDst, src, dst) * dst[i]
          : factor(m.blendSrcAlpha, src, dst) * src[3] + factor(m.blendDstAlpha, src, dst) * dst[3],
      );
    };
    for (const a of [0.05, 0.3, 0.9]) {
      const over = blend([1, 0.8, 0.33, a], [0, 0, 0, 0]);
      assert.ok(
        over.slice(0, 3).every((c) => c <= over[3] + 1e-9),
        `${sprite.name} at alpha ${a}: ${over}`,
      );
    }
  }
});

test('a walking scarf turns with the neck, hangs on it outside the body and goes back when the walk ends', async () => {
  const r = renderer();
  r.setNeckwearStyle('classic');
  await r.waitForNeckwear('classic');
  const slot = r.neckSlots.get('classic');
  r._updateHeadwearDrape({ now: 0 });
  const seated = { q: slot.quaternion.clone(), p: slot.position.clone() };
  // the quadruped body, the head forward at the end of the neck
  r.bodyMesh.userData.rest = Float32Array.from(r.bodyMesh.geometry.getAttribute('position').array);
  poseWalkBody(r, true);
  r.walking = true;
  r.head.position.set(0, 1.62, 1.32);
  for (let now = 16; now <= 800; now += 16) r._updateHeadwearDrape({ now });
  slot.updateMatrix();
  const anchor = new THREE.Vector3(0, 1.85, -0.06).applyMatrix4(slot.matrix);
  const shoulder = new THREE.Vector3(0, 1.02, 0.66);
  const centre = shoulder.clone().lerp(r.head.position, 0.55);
  assert.ok(anchor.distanceTo(centre) < 1e-6, `the neck anchor on the neck centre: ${anchor.toArray()}`);
  const up = new THREE.Vector3(0, 1, 0).applyQuaternion(slot.quaternion);
  const neck = r.head.position.clone().sub(shoulder).normalize();
  assert.ok(up.distanceTo(neck) < 1e-6, 'the garment is turned along the neck');
  assert.equal(r.torsoClearance.walking, true);
  // the ring is pushed out of the walking body and the head
  const ring = slot.getObjectByName('scarf-ring');
  ring.updateMatrixWorld(true);
  const toBody = new THREE.Matrix4().copy(r.bodyMesh.matrixWorld).invert().multiply(ring.matrixWorld);
  const a = ring.geometry.getAttribute('position').array;
  let deepest = 0;
  for (let i = 0; i < a.length; i += 3) {
    const p = new THREE.Vector3().fromArray(a, i).applyMatrix4(toBody);
    for (const envelope of [r.torsoClearance, r.chinClearance]) {
      const q = p.clone();
      if (envelope.project(q)) deepest = Math.max(deepest, q.distanceTo(p));
    }
  }
  assert.ok(deepest < 0.02, `deepest stitch ${deepest}`);
  assert.ok(slot.userData.updateNeckDrape.fields.values().next().value.cloth, 'the walk runs the cloth cage');
  // the walk ends: the seated place comes back
  poseWalkBody(r, false);
  r.walking = false;
  r.head.position.set(0, 2.28, 0.1);
  r._updateHeadwearDrape({ now: 900 });
  assert.ok(slot.quaternion.angleTo(seated.q) < 1e-9 && slot.position.distanceTo(seated.p) < 1e-9);
});

test('a hat pressed into the body is kept out of the torso', async () => {
  const r = renderer();
  r.setSantaHat(true, 'tree');
  await r.hatSlots.get('tree').userData.ready;
  // the head sunk into the chest, as a deep crouch would put it
  r.head.position.set(0, 1.2, 0.1);
  const crown = r.hatSlots.get('tree').getObjectByName('hat-crown');
  const depth = () => {
    crown.updateMatrixWorld(true);
    const toBody = new THREE.Matrix4().copy(r.bodyMesh.matrixWorld).invert().multiply(crown.matrixWorld);
    const a = crown.geometry.getAttribute('position').array;
    let worst = 0;
    for (let i = 0; i < a.length; i += 3) {
      const p = new THREE.Vector3().fromArray(a, i).applyMatrix4(toBody);
      const q = p.clone();
      if (r.torsoClearance.project(q)) worst = Math.max(worst, q.distanceTo(p));
    }
    return worst;
  };
  r._updateHeadwearDrape({ now: 0 });
  assert.ok(depth() < 0.01, `deepest crown stitch ${depth()}`);
  // back on the head's seat, the hat takes its own shape again
  const authored = crown.geometry.getAttribute('position').array.slice();
  r.head.position.set(0, 2.28, 0.1);
  r._updateHeadwearDrape({ now: 16 });
  const rest = crown.geometry.getAttribute('position').array;
  assert.notDeepEqual(Array.from(rest), Array.from(authored));
});
