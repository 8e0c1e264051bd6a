// Hand-overs between queued actions on the rig's injected clock: a new
// queue token blends the body from the pose on screen over 650 ms (220 ms
// for routed travel), while the new action's own clock keeps running, so
// the pose at the end is the one the action would have had without a blend.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';

import { makeRig, desktopWalkPose } from './support/rig.mjs';
import { transitionWeight } from '../../../../web/pages/pets/cat/rendering/animation/queue-transition.js';

// A seeded random source, so two rigs pose alike.
function seeded(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

function walkPacket(rig, progress, extra = {}) {
  return desktopWalkPose({ progress, receivedAt: rig.now(), startedAt: 20000, ...extra });
}

const height = (r) => {
  r.bodyMesh.geometry.computeBoundingBox();
  const box = r.bodyMesh.geometry.boundingBox;
  return box.max.y - box.min.y;
};

// Seated for a while, then `frames` frames of a walk; the body height after each.
function run(extra, frames, { withBlend = true } = {}) {
  const rig = makeRig({ random: seeded(3) });
  const { r } = rig;
  const paint = () => {
    rig.step(16);
    if (withBlend) r.applyQueueTransition(rig.now());
  };
  for (let i = 0; i < 30; i += 1) paint();
  const seated = height(r);
  const heights = [];
  for (let i = 0; i < frames; i += 1) {
    r.windowPose = walkPacket(rig, i * 0.016, extra);
    paint();
    heights.push(height(r));
  }
  return { rig, r, seated, heights };
}

test('the blend weight falls from 1 to 0 with a smoothstep over the duration', () => {
  const t = { start: 1000, duration: 650 };
  for (const [now, w] of [
    [1000, 1],
    [1325, 0.5],
    [1650, 0],
    [2000, 0],
    [1000 + 650 * 0.25, 1 - 0.15625],
  ])
    assert.ok(Math.abs(transitionWeight(t, now) - w) < 1e-9, `${now}: ${transitionWeight(t, now)}`);
});

test('a new queue token blends the body from the seated pose over 650 ms while the walk runs on', () => {
  const frames = 60; // 960 ms
  const queued = run({ queueToken: 'desktop:1' }, frames);
  const plain = run({}, frames, { withBlend: false });
  const { seated, heights } = queued;
  // The first frame of the walk still shows the seated body; the plain rig already walks.
  assert.ok(Math.abs(heights[0] - seated) < 0.05, `first ${heights[0]} seated ${seated}`);
  assert.ok(plain.heights[0] < seated - 0.5, `unblended first ${plain.heights[0]}`);
  // Halfway the body is between the two.
  const mid = heights[Math.round(325 / 16)];
  const midPlain = plain.heights[Math.round(325 / 16)];
  assert.ok(mid < seated - 0.1 && mid > midPlain + 0.1, `mid ${mid}: ${midPlain}..${seated}`);
  // After 650 ms: exactly the pose of the unblended walk (its clock ran on).
  const a = queued.r.bodyMesh.geometry.getAttribute('position').array;
  const b = plain.r.bodyMesh.geometry.getAttribute('position').array;
  let worst = 0;
  for (let i = 0; i < a.length; i += 1) worst = Math.max(worst, Math.abs(a[i] - b[i]));
  assert.ok(worst < 1e-5, `largest difference ${worst}`);
  assert.equal(queued.r.poseTransition, null, 'the transition ended');
});

test('routed travel hands over in 220 ms; the same token again starts nothing', () => {
  const routed = run({ queueToken: 'desktop:2', routeSeed: 7 }, 20);
  const plain = run({ routeSeed: 7 }, 20, { withBlend: false });
  const at = Math.round(240 / 16);
  assert.ok(Math.abs(routed.heights[at] - plain.heights[at]) < 1e-5, `${routed.heights[at]} ${plain.heights[at]}`);
  assert.ok(routed.heights[2] > plain.heights[2] + 0.1, 'blending at the start');
  // Same token, later packets: no new capture.
  const { rig, r } = routed;
  r.windowPose = walkPacket(rig, 1, { queueToken: 'desktop:2', routeSeed: 7 });
  rig.step(16);
  r.applyQueueTransition(rig.now());
  assert.equal(r.poseTransition, null);
});

test('a drag cancels the hand-over', () => {
  const { rig, r } = run({ queueToken: 'desktop:3' }, 3);
  assert.ok(r.poseTransition);
  r.sm.dragging = true;
  r.windowPose = walkPacket(rig, 0.1, { queueToken: 'desktop:3' });
  r.prepareDesktopAdventure(rig.now() + 16);
  assert.equal(r.poseTransition, null);
  assert.equal(r.startPoseTransition(rig.now() + 32), false, 'no manual transition while dragged');
  void THREE;
});
