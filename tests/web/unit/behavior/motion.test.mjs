import test from 'node:test';
import assert from 'node:assert/strict';

import {
  createRandomRun,
  sampleDesktopAdventure,
  sampleBuryPaw,
} from '../../../../web/pages/pets/cat/behavior/desktop-adventures.js';
import { walkGait, runBounce } from '../../../../web/pages/pets/cat/behavior/walk-gait.js';
import { wakeMotion } from '../../../../web/pages/pets/cat/behavior/wake-motion.js';
import { angryWarning } from '../../../../web/pages/pets/cat/behavior/angry-motion.js';
import { SleepPose } from '../../../../web/pages/pets/cat/behavior/sleep-pose.js';
import { seatedBodyPoint } from '../../../../web/pages/pets/shared/seated-body.js';

const screen = { x: 300, y: 200, width: 1200, height: 700 };

test('the same seed and screen give the same run; the run stays on the screen and never jumps', () => {
  const a = createRandomRun(0.4321, screen, 1);
  const b = createRandomRun(0.4321, screen, 1);
  let prev = null;
  for (let t = 0; t <= 60_000; t += 16) {
    const sa = a(t);
    assert.deepEqual(sa, b(t));
    assert.ok(sa.travelX >= 0 && sa.travelX <= 1200 && sa.travelY >= 0 && sa.travelY <= 700, `inside at ${t}`);
    if (prev)
      assert.ok(
        Math.hypot(sa.travelX - prev.travelX, sa.travelY - prev.travelY) <= 0.24 * 16 + 1e-6,
        `no jump at ${t}`,
      );
    prev = sa;
  }
  assert.notDeepEqual(createRandomRun(0.9, screen)(5000), a(5000));
});

test('asking a run for an earlier time returns the later position', () => {
  const run = createRandomRun(0.25, screen);
  const late = run(8000);
  assert.deepEqual(run(3000), late);
  assert.equal(run(3000).elapsed, 8000);
});

test('a sharp turn pivots on the spot at speed 0', () => {
  let pivots = 0;
  const run = createRandomRun(0.77, null, 1);
  for (let t = 0; t < 120_000; t += 16) {
    const s = run(t);
    if (s.pivot) {
      pivots += 1;
      assert.equal(s.speed, 0);
    }
  }
  assert.ok(pivots > 0, 'a long run on the small virtual screen turns sharply at some corner');
});

test('gait, bounce, wake and the angry warning', () => {
  assert.equal(walkGait(0.21, 'LF').grounded, true);
  const rf = walkGait(0.21, 'RF');
  assert.equal(rf.grounded, false);
  assert.ok(Math.abs(rf.phase - 0.71) < 1e-9);
  assert.deepEqual(walkGait(0.6, 'RF', true), {
    phase: walkGait(0.6, 'RF').phase,
    grounded: true,
    reach: 0,
    lift: 0,
    fold: 0,
  });
  assert.equal(runBounce(0.3, true), 0);
  assert.equal(wakeMotion(1300).active, false);
  assert.equal(wakeMotion(600).active, true);
  assert.equal(angryWarning(300, true), 0);
  assert.ok(angryWarning(1900 + 480) > 0.9);
});

test('the poop adventure buries with the left paw on even strokes from 11 s', () => {
  const s = sampleDesktopAdventure('desktopPoop', 12_000);
  assert.ok(s.poopBury > 0.9);
  const stroke = Math.floor((12_000 - 11_000) / 420);
  assert.equal(stroke % 2, 0);
  assert.equal(sampleBuryPaw(12_000, 0).active, true);
  assert.equal(sampleBuryPaw(12_000, 1).active, false);
  assert.equal(sampleDesktopAdventure('desktopRoll', 9000).done, true);
  assert.ok(Math.abs(sampleDesktopAdventure('desktopApproach', 8000).depth) < 1e-9);
});

test('the sleep pose changes only through upright and blends at its rate', () => {
  const pose = new SleepPose();
  pose.update(true, 'side', 0.1);
  assert.equal(pose.pose, 'side');
  for (let i = 0; i < 30; i += 1) pose.update(true, 'side', 0.1);
  assert.ok(pose.amount > 0.99);
  pose.update(true, 'back', 0.1);
  assert.equal(pose.pose, 'side', 'no switch while the side pose is held');
  pose.update(false, 'upright', 0, true);
  assert.equal(pose.amount, 0);
});

test('the seated body surface is closed at the bottom and finite everywhere', () => {
  for (let j = 0; j <= 10; j += 1) {
    for (let i = 0; i <= 10; i += 1) {
      const p = seatedBodyPoint(i / 10, j / 10);
      assert.ok([p.x, p.y, p.z].every(Number.isFinite));
    }
  }
  const bottom = seatedBodyPoint(0.25, 0);
  assert.ok(Math.abs(bottom.x) < 0.4);
});

test('social acts ease in and out; a sustained act holds its middle pose at its natural speed', async () => {
  const { socialMotion, washFaceMotion } = await import('../../../../web/pages/pets/cat/behavior/social-motion.js');
  assert.equal(socialMotion('yawn', 0, 3000).weight, 0);
  assert.ok(socialMotion('yawn', 1500, 3000).weight > 0.99);
  const held = socialMotion('knead', 10_000, 20_000, false, true);
  assert.equal(held.p, 0.5);
  assert.equal(held.clock, 10_000 / 4000);
  assert.equal(socialMotion('knead', 1234, 4000, true).value, 0);
  assert.equal(washFaceMotion(0.3, true).lick, 0);
});

test('window poses by phase; unknown phases are inactive', async () => {
  const { windowMotion } = await import('../../../../web/pages/pets/cat/behavior/window-motion.js');
  const crouch = windowMotion({ phase: 'crouch', p: 1, side: 1 });
  assert.equal(crouch.crouch, 1);
  assert.ok(Math.abs(crouch.turn + 0.52) < 1e-12);
  assert.equal(windowMotion({ phase: 'catch', p: 0.5 }).grip, 1);
  assert.equal(windowMotion({ phase: 'nap' }).active, false);
  const walk = windowMotion({ phase: 'walk', p: 0.25, facing: 1, speed: 1, progress: 0.3 });
  assert.equal(walk.walk, 1);
  assert.ok(walk.paws.LF && walk.paws.RH);
  // Washing and dozing on a window top are seated (their social motion
  // plays), even when the packet still says the cat stood side-on.
  for (const phase of ['wash', 'doze']) {
    const settled = windowMotion({ phase, sideStand: true, facing: 1, speed: 0 });
    assert.deepEqual([settled.active, settled.walk], [false, 0], phase);
  }
  assert.equal(windowMotion({ phase: 'sit', sideStand: true, facing: 1 }).walk, 1);
});

test('desktop attention glances only on the trips that look at the viewer', async () => {
  const { desktopAttention } = await import('../../../../web/pages/pets/cat/behavior/desktop-attention.js');
  assert.equal(desktopAttention({ adventure: 'desktopRoll', elapsed: 1500, speed: 1 }).look, 0);
  assert.ok(desktopAttention({ adventure: 'desktopWander', elapsed: 2200, speed: 1, yaw: 0.5 }).look > 0.9);
  assert.equal(
    desktopAttention({ adventure: 'desktopWander', elapsed: 2200, speed: 1, viewerInteraction: false }).look,
    0,
  );
});
