// The props of the desktop actions on the posed cat, on the rig's injected
// clock: the bird flying ahead of the chasing cat, the impact ring and the
// stars circling the dizzy head, and the litter pellets dropping behind the
// rump one after another onto the floor.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';

import { makeRig, allFinite } from './support/rig.mjs';
import { sampleDesktopAdventure } from '../../../../web/pages/pets/cat/behavior/adventure-motion.js';
import {
  POOP_PIECES,
  pelletDrop,
  pelletPoint,
  restHeight,
} from '../../../../web/pages/pets/cat/rendering/animation/poop-props.js';

// The action's packet at `elapsed` ms, as the page receives it.
function play(rig, id, elapsed, extra = {}) {
  rig.r.windowPose = {
    ...sampleDesktopAdventure(id, elapsed),
    receivedAt: rig.now(),
    startedAt: 5000,
    ...extra,
  };
  return rig.step(16);
}

test('the bird flies ahead of the chasing cat along its heading, flapping', () => {
  const rig = makeRig();
  const { r } = rig;
  const seen = [];
  for (let e = 0; e < 3000; e += 100) {
    play(rig, 'desktopBird', e);
    const bird = r.scene.getObjectByName('desktop-bird');
    assert.ok(bird && bird.visible, `bird at ${e}`);
    const yaw = r.windowPose.renderYaw;
    const ahead = Math.sin(yaw) * bird.position.x + Math.cos(yaw) * bird.position.z;
    assert.ok(ahead > 1.5 && ahead < 2.6, `ahead ${ahead} at ${e}`);
    assert.ok(bird.position.y > 1.6 && bird.position.y < 2.4, `height ${bird.position.y}`);
    seen.push(bird.children.find((c) => c.isGroup).rotation.x);
  }
  assert.ok(Math.max(...seen) - Math.min(...seen) > 0.5, 'the wings beat');
  // Another action puts the bird away.
  play(rig, 'desktopWander', 1000);
  assert.equal(r.scene.getObjectByName('desktop-bird').visible, false);
  assert.deepEqual(allFinite(r), []);
});

test('bumping into the screen: a ring flashes in front of the face, then three stars circle the dizzy head', () => {
  const rig = makeRig();
  const { r } = rig;
  const d = 8000;
  let burst = 0;
  let starFrames = 0;
  for (let e = 0.6 * d; e < 0.99 * d; e += 16) {
    play(rig, 'desktopApproach', e);
    const ring = r.scene.getObjectByName('impact-burst');
    const stars = [0, 1, 2].map((i) => r.scene.getObjectByName(`impact-star-${i}`));
    if (ring?.visible) {
      burst += 1;
      const head = r.head.getWorldPosition(new THREE.Vector3());
      const toCamera = r.camera.position.clone().sub(head).normalize();
      assert.ok(ring.position.clone().sub(head).dot(toCamera) > 0.9, 'in front of the face');
    }
    if (stars[0]?.visible) {
      starFrames += 1;
      const head = r.head.getWorldPosition(new THREE.Vector3());
      for (const star of stars) {
        assert.ok(star.visible);
        const up = star.position.y - head.y;
        assert.ok(up > 0.8 && up < 1.1, `star ${up} above the head`);
        assert.ok(star.material.opacity > 0 && star.material.opacity <= 1);
      }
      // Three stars spread around the head, not stacked.
      assert.ok(stars[0].position.distanceTo(stars[1].position) > 0.3);
    }
  }
  assert.ok(burst > 0, 'the impact ring showed');
  assert.ok(starFrames > 10, `stars on ${starFrames} frames`);
  play(rig, 'desktopApproach', 0.1 * d);
  assert.equal(r.scene.getObjectByName('impact-star-0').visible, false, 'no stars before the bump');
  assert.equal(r.scene.getObjectByName('impact-burst').visible, false);
});

test('pellet drops: one a second from 2.2 s, falling over 480 ms, never rising again', () => {
  for (const [i, elapsed, last, reduced, fall, visible] of [
    [0, 2100, -Infinity, false, 0, false],
    [0, 2200, -Infinity, false, 0, true],
    [0, 2440, -Infinity, false, 0.5, true],
    [1, 3200, -Infinity, false, 0, true],
    [3, 5680, -Infinity, false, 1, true],
    [0, 2300, 400, false, 400 / 480, true], // the clock went back: the pellet stays where it fell
    [2, 4300, -Infinity, true, 1, true],
  ]) {
    const d = pelletDrop(i, elapsed, last, reduced);
    assert.ok(Math.abs(d.fall - fall) < 1e-9 && d.visible === visible, `${i}@${elapsed}: ${JSON.stringify(d)}`);
  }
  // The long pieces are flat underneath and grooved; every point is finite.
  for (let i = 0; i < 4; i += 1) {
    const bottom = pelletPoint(i, 0, -1, 0);
    assert.ok(bottom[1] >= -0.83 - 1e-12, `piece ${i} underside ${bottom[1]}`);
  }
  const plain = pelletPoint(0, 1, 0, -0.1);
  const groove = pelletPoint(0, 1, 0, -0.36);
  assert.ok(groove[0] < plain[0] * 0.95, 'a groove narrows the long piece');
});

test('the litter pellets drop behind the rump onto the floor; a clock correction keeps them, a new run starts afresh', () => {
  const rig = makeRig();
  const { r } = rig;
  const counts = [];
  for (let e = 0; e <= 6000; e += 50) {
    play(rig, 'desktopPoop', e, { poopRunId: 1 });
    const group = r.scene.getObjectByName('litter-pellets');
    counts.push(group?.visible ? group.children.filter((c) => c.visible && c.name).length : 0);
  }
  assert.equal(counts[Math.round(2000 / 50)], 0, 'nothing before 2.2 s');
  assert.equal(counts[Math.round(2400 / 50)], 1);
  assert.equal(counts[Math.round(4400 / 50)], 3);
  assert.equal(counts[counts.length - 1], 4);
  // Landed: each piece rests on the floor at its rest height, behind the cat, its shadow on the floor.
  const rear = new THREE.Vector3(0, 0, -1).transformDirection(r.cat.matrixWorld);
  const hip = r.cat.localToWorld(new THREE.Vector3(0, 0.78, 0));
  POOP_PIECES.forEach(([, ry], i) => {
    const piece = r.scene.getObjectByName(`litter-pellet-${i}`);
    assert.ok(Math.abs(piece.position.y - restHeight(ry)) < 1e-9, `piece ${i} at ${piece.position.y}`);
    assert.ok(piece.position.clone().sub(hip).dot(rear) > 1, `piece ${i} behind the rump`);
  });
  const first = r.scene.getObjectByName('litter-pellet-0').position.clone();
  // The same run with its clock set back a little: the pile stays.
  play(rig, 'desktopPoop', 5000, { poopRunId: 1 });
  assert.ok(r.scene.getObjectByName('litter-pellet-3').visible, 'a corrected clock keeps the dropped pellets');
  assert.ok(r.scene.getObjectByName('litter-pellet-0').position.distanceTo(first) < 1e-9);
  // A new run: a fresh pile.
  play(rig, 'desktopPoop', 2500, { poopRunId: 2 });
  assert.equal(r.scene.getObjectByName('litter-pellet-1').visible, false, 'a new run starts a fresh pile');
  // Fading out with the packet's opacity, then gone with another action.
  play(rig, 'desktopPoop', 15200, { poopRunId: 2 });
  const material = r.scene.getObjectByName('litter-pellet-0').material;
  assert.ok(material.uniforms.opacity.value > 0 && material.uniforms.opacity.value < 1);
  play(rig, 'desktopWander', 1000);
  assert.equal(r.scene.getObjectByName('litter-pellets').visible, false);
  assert.deepEqual(allFinite(r), []);
});

// The lowest world height of the visible vertices under `node`.
function lowest(node) {
  let low = Infinity;
  const v = new THREE.Vector3();
  node.traverseVisible((child) => {
    const position = child.isMesh ? child.geometry.getAttribute('position') : null;
    if (!position) return;
    for (let i = 0; i < position.count; i += 1)
      low = Math.min(low, v.fromBufferAttribute(position, i).applyMatrix4(child.matrixWorld).y);
  });
  return low;
}

test('a rolling cat rests on the floor: its lowest body or paw point at 0.055, its head at least 0.075 up', () => {
  const rig = makeRig();
  const { r } = rig;
  let frames = 0;
  for (let e = 0; e < 9000; e += 150) {
    play(rig, 'desktopRoll', e);
    r.scene.updateMatrixWorld(true);
    let low = lowest(r.bodyMesh);
    for (const foot of r.hindFeet) low = Math.min(low, lowest(foot.group));
    for (const paw of Object.values(r.vPaws)) low = Math.min(low, lowest(paw.foot));
    assert.ok(Math.abs(low - 0.055) < 1e-6, `lowest ${low} at ${e}`);
    const curl = Number(r.windowPose.rollCurl) || 0;
    assert.ok(lowest(r.headMesh) >= 0.075 + 0.035 * curl - 1e-6, `head ${lowest(r.headMesh)} at ${e}`);
    frames += 1;
  }
  assert.ok(frames > 50);
  assert.deepEqual(allFinite(r), []);
});

test('a desktop action played in a preview samples its own packets, and ends with the action or a drag', () => {
  const rig = makeRig();
  const { r } = rig;
  r.config = { ...r.config, behavior: { stateControls: { birdSpeed: 2, footprints: true } } };
  r.desktopDemo = { id: 'desktopBird', startedAt: rig.now() };
  rig.step(16);
  assert.equal(r.windowPose?.adventure, 'desktopBird');
  assert.equal(r.windowPose.nativeTravel, undefined, 'the preview moves the cat itself');
  assert.equal(r.windowPose.footprints, false, 'no prints for a bird chase');
  const start = r.windowPose.start;
  for (let i = 0; i < 20; i += 1) rig.step(100);
  assert.ok(Math.abs(r.windowPose.elapsed - 2 * (rig.now() - start)) < 1e-6, 'at the chosen speed');
  assert.ok(r.scene.getObjectByName('desktop-bird').visible);
  // The 15 s chase at double speed ends after 7.5 s.
  for (let i = 0; i < 60 && r.desktopDemo; i += 1) rig.step(100);
  assert.equal(r.desktopDemo, null);
  assert.equal(r.windowPose, null);
  assert.ok(rig.now() - start >= 7400 && rig.now() - start <= 7700, `ended after ${rig.now() - start} ms`);

  // A wander with prints on asks for them; the litter action stays when done.
  r.desktopDemo = { id: 'desktopWander', start: rig.now() };
  rig.step(16);
  assert.equal(r.windowPose.footprints, true);
  assert.equal(r.windowPose.footprintToken, r.desktopDemo.start);
  r.sm.dragging = true;
  rig.step(16);
  assert.equal(r.desktopDemo, null, 'a drag ends the demo');
  r.sm.dragging = false;
  r.desktopDemo = { id: 'desktopPoop', start: rig.now() - 30000 };
  rig.step(16);
  assert.equal(r.windowPose?.adventure, 'desktopPoop', 'the finished litter action stays');
});

test('preview prints: a demo wander with prints on leaves marks stamped with the wall clock; they go with the demo', async () => {
  const { createPreviewFootprints } =
    await import('../../../../web/pages/pets/cat/rendering/animation/preview-footprints.js');
  const { createFootprintContacts } =
    await import('../../../../web/pages/pets/cat/rendering/animation/footprint-contacts.js');
  const rig = makeRig();
  const { r } = rig;
  r.canvas = { getBoundingClientRect: () => ({ width: 420, height: 360 }) };
  r.config = { ...r.config, behavior: { stateControls: { footprints: true } } };
  let wall = 50000;
  const prints = createPreviewFootprints(
    r,
    createFootprintContacts(r, () => wall),
    () => wall,
  );
  let painted = 0;
  const paint = () => {
    painted += 1;
  };
  r.desktopDemo = { id: 'desktopWander', start: rig.now() };
  for (let i = 0; i < 150; i += 1) {
    rig.step(33);
    wall += 33;
    prints.draw(paint);
    prints.sample();
  }
  assert.equal(painted, 150, 'the cat is painted on every frame');
  assert.ok(prints.size > 4, `prints ${prints.size}`);
  for (const p of prints.prints) {
    assert.ok(wall - p.mark.at <= 3000, 'every print younger than 3 s');
    assert.ok(p.mark.x >= 0 && p.mark.x <= 420 && p.mark.y >= 0 && p.mark.y <= 360, JSON.stringify(p.mark));
  }
  // The demo stops: the prints go at the next paint.
  r.desktopDemo = null;
  r.windowPose = null;
  rig.step(33);
  prints.draw(paint);
  assert.equal(prints.size, 0);
  // Prints off: nothing is sampled.
  r.config = { ...r.config, behavior: { stateControls: { footprints: false } } };
  r.desktopDemo = { id: 'desktopWander', start: rig.now() };
  for (let i = 0; i < 60; i += 1) {
    rig.step(33);
    prints.draw(paint);
    prints.sample();
  }
  assert.equal(prints.size, 0);
  prints.dispose();
});

test('from the meal to the litter spot: the head starts where it ate and leaves that pose over 900 ms', () => {
  const rig = makeRig();
  const { r } = rig;
  for (let e = 5000; e < 6000; e += 50) play(rig, 'desktopFeed', e, { eating: 1, eatTime: 2, mealSource: 'desktop' });
  const eating = r.head.position.clone();
  play(rig, 'desktopPoop', 0, { poopRunId: 9 });
  assert.ok(r.head.position.distanceTo(eating) < 0.02, 'the first litter frame keeps the eating head');
  assert.ok(r.mealRecovery && r.mealRecovery.eating === 1);
  const steps = [];
  for (let i = 0; i < 70; i += 1) {
    play(rig, 'desktopPoop', 16 * (i + 1), { poopRunId: 9 });
    steps.push(r.head.position.distanceTo(eating));
  }
  assert.equal(r.mealRecovery, null, 'the snapshot is gone after 900 ms');
  const settled = steps[steps.length - 1];
  assert.ok(settled > 0.2, `the head moved away: ${settled}`);
  assert.ok(steps[25] > 0.02 && steps[25] < settled - 0.02, `halfway ${steps[25]} of ${settled}`);
  // A litter packet after another action starts without a snapshot.
  play(rig, 'desktopWander', 1000);
  play(rig, 'desktopPoop', 0, { poopRunId: 10 });
  assert.equal(r.mealRecovery, null);
});
