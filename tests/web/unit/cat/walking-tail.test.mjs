// The travelling cat's tail on an injected clock: a chain of six segments
// from the rump that streams behind the cat with the stride, not the seated
// curl turned sideways.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';

import { makeRig, allFinite, wander } from './support/rig.mjs';
import { seeded } from '../../../../tools/catsounds/generate.mjs';
import {
  createTailDynamics,
  walkTailChain,
  WALK_TAIL_LENGTH,
} from '../../../../web/pages/pets/cat/rendering/cat-tail.js';

const chain = () => Array.from({ length: 7 }, () => [0, 0, 0]);
const walkDyn = (fields) => Object.assign(createTailDynamics(), { walk: 1, walkSpeed: 0.55, ...fields });

test('the chain starts on the rump and is made of six segments of 1.22 / 6', () => {
  const rnd = seeded(5);
  for (let k = 0; k < 50; k += 1) {
    const d = walkDyn({
      walkTime: rnd() * 100,
      walkPhase: rnd() * 40,
      walkSpeed: rnd(),
      tailTurn: rnd() * 2 - 1,
      rollCurl: rnd(),
      rollRub: rnd() * 2 - 1,
      rollCrouch: rnd(),
      litterSit: rnd() < 0.3 ? rnd() : 0,
      effort: rnd(),
    });
    const pts = walkTailChain(d, chain());
    assert.ok(Math.abs(pts[0][1] - (0.96 - 0.24 * d.rollCrouch)) < 1e-12 && pts[0][2] === -0.84);
    for (let i = 1; i < 7; i += 1) {
      const len = Math.hypot(pts[i][0] - pts[i - 1][0], pts[i][1] - pts[i - 1][1], pts[i][2] - pts[i - 1][2]);
      assert.ok(Math.abs(len - WALK_TAIL_LENGTH / 6) < 1e-9, `segment ${i}: ${len}`);
      assert.ok(pts[i].every(Number.isFinite));
    }
  }
  // sitting to eat moves the root down and forward
  const sat = walkTailChain(walkDyn({ sitting: 1 }), chain());
  assert.deepEqual(sat[0], [0, 0.4, -0.56]);
});

test('walking, the tail streams behind the cat; on the litter spot it rises', () => {
  const flat = walkTailChain(walkDyn({ reduced: true, walkTime: 3 }), chain());
  // straight behind (no yaw without waves or a turn), every point further back
  for (let i = 1; i < 7; i += 1) {
    assert.ok(flat[i][2] < flat[i - 1][2], `point ${i} behind ${i - 1}`);
    assert.ok(Math.abs(flat[i][0]) < 1e-12);
  }
  assert.ok(flat[6][2] < -1.7, `tip ${flat[6]}`);
  // reduced motion: the waves are gone, so time changes nothing
  const later = walkTailChain(walkDyn({ reduced: true, walkTime: 9, walkPhase: 5 }), chain());
  assert.deepEqual(later, flat);
  // with the waves the tail swings from side to side over time
  const xs = [0, 0.4, 0.8, 1.2].map((t) => walkTailChain(walkDyn({ walkTime: t, walkPhase: 6 * t }), chain())[6][0]);
  assert.ok(Math.max(...xs) - Math.min(...xs) > 0.1, `tip x ${xs}`);
  // the tail turn swings the whole chain to one side
  const turned = walkTailChain(walkDyn({ reduced: true, tailTurn: 1 }), chain());
  assert.ok(turned[6][0] > 0.25, `turned tip ${turned[6]}`);
  // on the litter spot the tail is held up in a seated curve
  const sit = walkTailChain(walkDyn({ reduced: true, litterSit: 1 }), chain());
  assert.ok(sit[6][1] > flat[6][1] + 0.3, `${sit[6]} vs ${flat[6]}`);
});

test('a wandering cat draws its tail as the chain behind its rump', () => {
  const rig = makeRig();
  const { r, step } = rig;
  wander(rig, 0);
  let frame;
  for (let i = 0; i < 90; i += 1) frame = step(16.7);
  assert.equal(frame.tailDyn.walk, 1);
  // the speed follower has converged on the packet speed
  assert.ok(Math.abs(r.walkTailSpeed - 0.55) < 0.01, String(r.walkTailSpeed));
  // the tail's control points, in the cat's frame, are the chain
  r.scene.updateMatrixWorld(true);
  const v = new THREE.Vector3();
  const expected = walkTailChain(frame.tailDyn, chain());
  for (let i = 0; i < 7; i += 1) {
    v.copy(r.tailPoints[i]).applyMatrix4(r.tailGroup.matrix);
    assert.ok(v.distanceTo(new THREE.Vector3(...expected[i])) < 1e-6, `point ${i}`);
  }
  // and every tail vertex is behind the middle of the body
  const pos = r.tailMesh.geometry.getAttribute('position');
  const inv = new THREE.Matrix4().copy(r.cat.matrixWorld).invert();
  for (let i = 0; i < pos.count; i += 7) {
    v.fromBufferAttribute(pos, i).applyMatrix4(r.tailMesh.matrixWorld).applyMatrix4(inv);
    assert.ok(v.z < -0.55, `tail vertex ${i} at ${v.z}`);
  }
  assert.deepEqual(allFinite(r), []);
  // home again: the seated tail group
  r.windowPose = null;
  frame = step(16.7);
  assert.equal(frame.tailDyn.walk, 0);
  assert.equal(r.tailGroup.rotation.y, 0);
});
