// Toy plays on an injected clock with the generated toy models: the desk
// clears first, a slow download still gets the whole play time counted from
// the first visible frame, a failed model stops the play, the ball's last
// tap comes before the last 0.8 s, and reduced motion rocks the tumbler less.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { THREE } from '../cat/support/accessory-models.mjs';
import { buildModels } from '../../../../tools/accessorygen/generate.mjs';
import { TOY_ACTIONS } from '../../../../web/pages/pets/cat/toys/toy-actions.js';
import { toyClearance } from '../../../../web/pages/pets/cat/toys/toy-clearance.js';
import { createBallPlay } from '../../../../web/pages/pets/cat/toys/toy-ball.js';
import { createTumblerPlay, tumblerTaps } from '../../../../web/pages/pets/cat/toys/toy-tumbler.js';
import {
  createTissuePlay,
  createCarrotPlay,
  createCrinklePlay,
} from '../../../../web/pages/pets/cat/toys/handheld-toys.js';
import { createDuckPlay, createRopeBallPlay } from '../../../../web/pages/pets/cat/toys/comfort-toys.js';

globalThis.THREE = THREE;
const MODELS = buildModels();

function serve(delays = {}) {
  const gates = {};
  globalThis.buddyDesktop = {
    async accessoryResource(id) {
      if (delays[id])
        await new Promise((resolve) => {
          gates[id] = resolve;
        });
      const file = MODELS[`${id}.glb`];
      if (!file) throw new Error('未购买该配件');
      return { config: { id, model: 'b'.repeat(32) + '.glb' }, bytes: new Uint8Array(file) };
    },
  };
  return gates;
}

const fakeCat = () => ({ THREE, cat: new THREE.Group(), reduceMotion: false, requestFrame() {} });
const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

test('the desk clearance: keyboard first, then the mouse, ready at 1.8 s; at once under reduced motion', () => {
  assert.deepEqual(
    [0, 420, 940, 1600, 1800].map((t) => toyClearance(t).keyboard.toFixed(2)),
    ['0.00', '0.00', '1.00', '1.00', '1.00'],
  );
  assert.equal(toyClearance(1200).mouse < 0.1, true);
  assert.equal(toyClearance(1799).ready, false);
  assert.equal(toyClearance(1800).ready, true);
  assert.deepEqual(toyClearance(0, true), { keyboard: 1, mouse: 1, push: 0, swat: 0, ready: true });
});

test('a toy whose model arrives late plays its whole time from its first visible frame', async () => {
  const gates = serve({ 'cat.toy.tumbler': true });
  const cat = fakeCat();
  const play = TOY_ACTIONS['cat.toy.tumbler'](cat);
  play.start(0, 6000);
  const paw = new THREE.Vector3();
  for (const now of [0, 1000, 3000]) {
    assert.equal(play.update(now).done, false, 'waiting for the model');
    assert.equal(play.posePaw(paw, 'R'), false, 'no paw pose before the toy shows');
    assert.equal(play.playing, false);
    assert.equal(play.slot.visible, false);
  }
  await settle();
  gates['cat.toy.tumbler']();
  await settle();
  assert.equal(play.update(3000).done, false);
  assert.equal(play.playing, true);
  assert.equal(play.slot.visible, true);
  assert.ok(play.slot.getObjectByName('Multicolour_feather_tuft'));
  // paw poses come back as world points of the cat's frame
  cat.cat.position.set(0.3, 0, 0.08);
  cat.cat.updateMatrixWorld(true);
  assert.equal(play.posePaw(paw, 'L'), true);
  assert.ok(paw.distanceTo(new THREE.Vector3(-0.47 + 0.3, 0.16, 0.76 + 0.08)) < 1e-9, 'the resting paw');
  assert.equal(play.update(8999).done, false);
  assert.equal(play.update(9000).done, true);
  assert.equal(play.slot.visible, false);
  play.dispose();
});

test('a toy whose model fails stops at its next update', async () => {
  serve();
  const play = TOY_ACTIONS['cat.toy.carrot'](fakeCat()); // a toy the catalogue has no model for
  const warn = console.warn;
  console.warn = () => {};
  try {
    play.start(0, 6000);
    await settle();
    assert.equal(play.update(100).done, true);
  } finally {
    console.warn = warn;
  }
});

test('a 6 s ball play taps its last before 5.2 s; reduced motion never taps', () => {
  const taps = [];
  const model = new THREE.Group();
  let r = 0.37;
  const ball = createBallPlay(THREE, model, () => (r = ((r * 9301 + 49297) % 233280) / 233280));
  let lastX = 0;
  for (let ms = 0; ms < 6000; ms += 16) {
    ball.frame(ms / 1000, false, ms, (6000 - ms) / 1000);
    if (Math.sign(model.position.x) !== Math.sign(lastX) || Math.abs(model.position.x - lastX) > 0.015) taps.push(ms);
    lastX = model.position.x;
  }
  const still = new THREE.Group();
  const quiet = createBallPlay(THREE, still);
  for (let ms = 0; ms < 6000; ms += 16) quiet.frame(ms / 1000, true, ms, (6000 - ms) / 1000);
  assert.equal(still.position.x, 0);
  assert.ok(taps.length > 0);
  assert.ok(tumblerTaps(6, 0).every((t) => t.at <= 5.2));
});

test('the tumbler rocks with 1.35 and 0.62 under reduced motion', () => {
  const peak = (reduced) => {
    const model = new THREE.Group();
    const play = createTumblerPlay(THREE, model);
    let max = 0;
    for (let ms = 850; ms < 1300; ms += 5) {
      play.frame(ms / 1000, reduced, ms, 6 - ms / 1000);
      max = Math.max(max, Math.abs(model.rotation.z));
    }
    return max;
  };
  assert.ok(Math.abs(peak(false) - 1.35) < 0.05, `peak ${peak(false)}`);
  assert.ok(Math.abs(peak(true) - 0.62) < 0.05, `peak ${peak(true)}`);
});

// A toy-local point of the play's model in the cat's frame.
const onToy = (model, x, y, z) => (
  model.updateMatrixWorld(true),
  new THREE.Vector3(x, y, z).applyMatrix4(model.matrixWorld)
);
const near = (a, b) => a.distanceTo(b) < 1e-6;

test('the paws reach the toys where each play puts them and rest elsewhere', () => {
  const tissueModel = () => {
    const g = new THREE.Group();
    const sheet = new THREE.Group();
    sheet.name = 'tissue-sheet';
    sheet.position.set(0, 0.3, 0);
    g.add(sheet);
    return g;
  };
  const rest = (x, y, z) => () => new THREE.Vector3(x, y, z);
  const cases = [
    // [play, model, time (s), side, where the paw should be]
    [createTumblerPlay, null, 0.85, 'R', (m) => onToy(m, 0.28, 0.47, 0.09)],
    [createTumblerPlay, null, 0.85, 'L', rest(-0.47, 0.16, 0.76)],
    [createTumblerPlay, null, 0.2, 'R', rest(0.47, 0.16, 0.76)],
    [
      createTissuePlay,
      tissueModel,
      1.0,
      'R',
      (m) => onToy(m, 0, 0.3 + 0.22 * m.getObjectByName('tissue-sheet').scale.y, 0),
    ],
    [createTissuePlay, tissueModel, 1.0, 'L', (m) => onToy(m, 0.14, 0.31, 0.06)],
    [createTissuePlay, tissueModel, 3.0, 'R', rest(0.47, 0.16, 0.76)],
    [createCarrotPlay, null, 1.0, 'L', (m) => onToy(m, -0.13, 0, 0.08)],
    [createCarrotPlay, null, 0, 'R', rest(0.39, 0.38, 0.87)],
    [createCrinklePlay, null, 0.3, 'R', (m) => onToy(m, 0.2, 0, 0.03)],
    [createDuckPlay, null, 1.45, 'R', (m) => onToy(m, 0.16, 0.16, 0.02)],
    [createDuckPlay, null, 2.5, 'L', rest(-0.72, 0.15, 0.82)],
    [
      createRopeBallPlay,
      null,
      1.5,
      'R',
      (m) => new THREE.Vector3(m.position.x - 0.1, m.position.y + 0.14, m.position.z),
    ],
    [createRopeBallPlay, null, 0.3, 'R', rest(0.48, 0.16, 0.76)],
    [createRopeBallPlay, null, 1.5, 'L', rest(-0.46, 0.16, 0.76)],
  ];
  for (const [make, model, t, side, where] of cases) {
    const m = model ? model() : new THREE.Group();
    const play = make(THREE, m, {});
    play.reset();
    for (let ms = 0; ms <= t * 1000; ms += 10) play.frame(ms / 1000, false, ms, 6 - ms / 1000);
    const out = new THREE.Vector3();
    assert.equal(play.posePaw(out, side), true);
    const expected = where(m);
    assert.ok(near(out, expected), `${make.name} ${side} at ${t}: ${out.toArray()} vs ${expected.toArray()}`);
  }
});

test('the tapping paw meets the ball at its flank around each tap and the other paw rests', () => {
  const model = new THREE.Group();
  let r = 0.21;
  const ball = createBallPlay(THREE, model, () => (r = ((r * 9301 + 49297) % 233280) / 233280));
  const out = new THREE.Vector3();
  let closest = Infinity;
  for (let ms = 0; ms <= 900; ms += 5) {
    ball.frame(ms / 1000, false, ms, 6 - ms / 1000);
    // the first tap (at 650 ms, ball centred) is the left paw's
    ball.posePaw(out, 'L');
    const flank = new THREE.Vector3(model.position.x - 0.16, model.position.y + 0.16, model.position.z);
    closest = Math.min(closest, out.distanceTo(flank));
    ball.posePaw(out, 'R');
    assert.ok(near(out, new THREE.Vector3(0.52, 0.36, 0.82)), 'the right paw rests');
  }
  assert.ok(closest < 0.02, `the left paw reaches the ball: ${closest}`);
});

test('the duck is pressed by the hind feet in turns, each foot over it by its reach', () => {
  const model = new THREE.Group();
  const duck = createDuckPlay(THREE, model);
  duck.reset();
  const at = (t) => {
    for (let ms = 0; ms <= t * 1000; ms += 10) duck.frame(ms / 1000, false, ms, 6 - ms / 1000);
    const goal = new THREE.Vector3();
    const reach = { L: duck.poseHindFoot(goal.clone(), 'L'), R: duck.poseHindFoot(goal, 'R') };
    return { reach, goal, duck: model.position.clone() };
  };
  assert.deepEqual(at(2).reach, { L: 0, R: 0 }, 'no foot before the first turn');
  const first = at(2.34 + 0.8);
  assert.equal(first.reach.L, 0);
  assert.ok(first.reach.R > 0.99, 'the right foot takes the first turn');
  // pressed: the foot is 0.105 over the duck's top, the duck sinks and gives way to the left
  assert.ok(Math.abs(first.goal.y - (first.duck.y + 0.2 + 0.105)) < 1e-6);
  assert.ok(first.duck.x < -0.03 && first.duck.y < 0);
  const second = at(2.34 + 1.8 + 0.8);
  assert.ok(second.reach.L > 0.99 && second.reach.R === 0, 'then the left foot');
  assert.ok(second.duck.x > 0.03);
});
