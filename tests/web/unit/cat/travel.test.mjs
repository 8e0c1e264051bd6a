// A travelling cat on an injected clock: packets extrapolated between
// arrivals (never more than 100 ms, never drifting), the heading, and the
// walking body whose legs cycle on the gait and face the direction of
// travel while the keyboard is put away.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';

import { makeRig, allFinite, desktopWalkPose } from './support/rig.mjs';
import {
  extrapolatePacket,
  nextHeading,
  packetLead,
  travelPlacement,
} from '../../../../web/pages/pets/cat/rendering/animation/travel-math.js';
import { walkBodyPoint, walkBodyOptions } from '../../../../web/pages/pets/cat/rendering/animation/walk-anatomy.js';
import { sampleDesktopAdventure } from '../../../../web/pages/pets/cat/behavior/adventure-motion.js';

test('a packet is taken at most 100 ms past its arrival', () => {
  for (const [receivedAt, now, lead] of [
    [1000, 1000, 0],
    [1000, 1040, 40],
    [1000, 1250, 100],
    [1000, 900, 0],
    [undefined, 5, 0],
  ]) {
    assert.equal(packetLead(receivedAt, now), lead, `${receivedAt} → ${now}`);
  }
});

test('follow and feed packets run their gait on at the packet rate without drifting', () => {
  for (const adventure of ['desktopFollow', 'desktopFeed']) {
    const packet = { adventure, desktop: true, progress: 2, progressRate: 3, receivedAt: 1000 };
    extrapolatePacket(packet, 1050);
    assert.ok(Math.abs(packet.progress - 2.15) < 1e-9, `${adventure}: ${packet.progress}`);
    // Later frames start again from the arrival values.
    extrapolatePacket(packet, 1050);
    assert.ok(Math.abs(packet.progress - 2.15) < 1e-9);
    extrapolatePacket(packet, 1400); // 250 ms late: only 100 ms ahead
    assert.ok(Math.abs(packet.progress - 2.3) < 1e-9);
  }
});

test('a native-travel packet is re-sampled at its extrapolated time; a finished one stays', () => {
  const arrived = sampleDesktopAdventure('desktopApproach', 4000);
  const packet = { ...arrived, nativeTravel: true, playbackSpeed: 2, receivedAt: 500 };
  extrapolatePacket(packet, 560);
  const expected = sampleDesktopAdventure('desktopApproach', 4120);
  assert.equal(packet.elapsed, 4120);
  for (const key of ['progress', 'depth', 'pounce', 'impact', 'dizzy']) assert.equal(packet[key], expected[key], key);
  const done = { ...arrived, nativeTravel: true, done: true, receivedAt: 500 };
  extrapolatePacket(done, 600);
  assert.equal(done.elapsed, 4000);
});

test('routed travel takes the packet yaw; other actions turn the shorter way', () => {
  assert.equal(nextHeading(0.3, { adventure: 'desktopWander', yaw: 2 }, 0.016), 2);
  assert.equal(nextHeading(1, { adventure: 'desktopApproach', yaw: 2 }, 0.016), 0);
  // From 3 rad to -3 rad the short way crosses pi, not zero.
  const h = nextHeading(3, { adventure: 'desktopFeed', yaw: -3 }, 0.05);
  assert.ok(h > 3 || h < -3, String(h));
  let k = 0;
  for (let i = 0; i < 200; i += 1) k = nextHeading(k, { adventure: 'desktopFeed', yaw: 1 }, 1 / 60);
  assert.ok(Math.abs(k - 1) < 1e-3);
  const place = travelPlacement({ adventure: 'desktopWander', nativeTravel: true, travelX: 1, yaw: 0 });
  assert.deepEqual([place.x, place.y, place.z], [0, 0.9, 0]);
});

test('the walking body runs from rump to neck along +z, its neck higher than its rump', () => {
  const o = walkBodyOptions({ speed: 0.5, progress: 0 }, 0, false);
  const rump = walkBodyPoint(0.05, 0, o, [0, 0, 0]);
  const neck = walkBodyPoint(1, Math.PI / 2, o, [0, 0, 0]);
  assert.ok(neck[2] - rump[2] > 1.8, `${rump} ${neck}`);
  const top = walkBodyPoint(0.5, -Math.PI / 2, o, [0, 0, 0]);
  const bottom = walkBodyPoint(0.5, Math.PI / 2, o, [0, 0, 0]);
  assert.ok(top[1] > 1.3 && bottom[1] < 0.6, `${top} ${bottom}`);
});

function wander(rig, yaw, progress, received) {
  rig.r.windowPose = desktopWalkPose({
    progress,
    routeSeed: 7,
    yaw,
    travelX: 0,
    travelY: 0,
    receivedAt: received,
    startedAt: received,
  });
}

test('walking on an injected clock: the front legs alternate through lift and stance, the cat faces its way and the keyboard is away', () => {
  const rig = makeRig();
  const { r, step, now } = rig;
  const yaw = Math.PI / 2; // travelling to the right
  const lifts = { L: [], R: [] };
  const floor = { L: Infinity, R: Infinity };
  for (let i = 0; i < 120; i += 1) {
    wander(rig, yaw, i * 0.0175, now() + 16);
    step(16);
    for (const side of ['L', 'R']) {
      const y = r.vPaws[side].foot.getWorldPosition(new THREE.Vector3()).y;
      lifts[side].push(y);
      floor[side] = Math.min(floor[side], y);
    }
  }
  assert.deepEqual(allFinite(r), []);
  assert.equal(r.keyboardGroup.visible, false, 'the keyboard is put away');
  for (const side of ['L', 'R']) {
    const high = Math.max(...lifts[side]);
    assert.ok(high - floor[side] > 0.05, `${side} paw lifts: ${floor[side]}..${high}`);
  }
  // Trot: while one front paw is up, the other is planted.
  const upL = lifts.L.map((y) => y > floor.L + 0.04);
  const upR = lifts.R.map((y) => y > floor.R + 0.04);
  assert.ok(upL.some((u, i) => u && !upR[i]) && upR.some((u, i) => u && !upL[i]), 'the front paws alternate');
  // The head leads the body in the direction of travel (+x on screen).
  r.scene.updateMatrixWorld(true);
  const head = r.head.getWorldPosition(new THREE.Vector3());
  r.bodyMesh.geometry.computeBoundingBox();
  const box = new THREE.Box3().setFromObject(r.bodyMesh);
  const centre = box.getCenter(new THREE.Vector3());
  assert.ok(head.x - centre.x > 0.8, `head ${head.x} body ${centre.x}`);
  assert.ok(box.max.x - box.min.x > box.max.y - box.min.y, 'the body lies along the way');

  // Back at the desk: the seated body returns, the walking legs hide.
  r.windowPose = null;
  for (let i = 0; i < 30; i += 1) step(16);
  r.scene.updateMatrixWorld(true);
  r.bodyMesh.geometry.computeBoundingBox();
  const seated = new THREE.Box3().setFromObject(r.bodyMesh);
  assert.ok(seated.max.y - seated.min.y > 2, 'the seated body stands up again');
  assert.ok(r.hindFeet.every((f) => !f.walkLeg.visible));
  assert.deepEqual(allFinite(r), []);
});

test('footprints: a paw planted when prints are switched on waits for its next stance; each new stance stamps once', async () => {
  const { newStances, createFootprintContacts } =
    await import('../../../../web/pages/pets/cat/rendering/animation/footprint-contacts.js');
  const memory = {};
  const packet = (progress, speed = 0.55) => ({ adventure: 'desktopWander', speed, progress });
  assert.deepEqual(newStances(packet(0.1), memory), [], 'the first sighting only seeds the memory');
  const stamped = [];
  for (let i = 1; i <= 200; i += 1) stamped.push(...newStances(packet(0.1 + i * 0.02), memory));
  // Four strides: each leg plants four times (once per stride).
  for (const leg of ['LF', 'RF', 'LH', 'RH']) {
    const n = stamped.filter((l) => l === leg).length;
    assert.ok(n >= 3 && n <= 5, `${leg}: ${n}`);
  }
  const still = {};
  newStances(packet(0, 0.005), still);
  let none = [];
  for (let i = 1; i < 100; i += 1) none = none.concat(newStances(packet(i * 0.02, 0.005), still));
  assert.deepEqual(none, [], 'no prints below walking speed');

  // On the cat: marks carry the wall-clock time they were stamped with and
  // the window's origin on the props layer.
  const rig = makeRig();
  const { r, step, now } = rig;
  r.canvas = { getBoundingClientRect: () => ({ width: 420, height: 360 }) };
  const take = createFootprintContacts(r, () => 1234567);
  const results = [];
  for (let i = 0; i < 150; i += 1) {
    wander(rig, Math.PI / 2, i * 0.02, now() + 16);
    Object.assign(r.windowPose, { footprints: true, footprintToken: 3, footprintOrigin: { x: 50, y: 60 } });
    step(16);
    const got = take();
    if (got) results.push(got);
  }
  // Three strides of a trot: two diagonal pairs plant per stride.
  assert.ok(results.length >= 4, String(results.length));
  assert.ok(
    results.some((g) => g.marks.length === 2),
    'a diagonal pair plants together',
  );
  for (const got of results) {
    assert.equal(got.token, 3);
    assert.deepEqual([got.x, got.y], [50, 60]);
    for (const mark of got.marks) {
      assert.equal(mark.at, 1234567);
      for (const key of ['x', 'y', 'xx', 'xy', 'yx', 'yy']) assert.ok(Number.isFinite(mark[key]), key);
      assert.ok(mark.x >= 0 && mark.x <= 420 && mark.y >= 0 && mark.y <= 360, JSON.stringify(mark));
    }
  }
  r.windowPose.footprints = false;
  step(16);
  assert.equal(take(), null);
});
