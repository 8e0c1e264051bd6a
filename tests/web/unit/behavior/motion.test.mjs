import test from 'node:test';
import assert from 'node:assert/strict';

import { createRandomRun, sampleDesktopAdventure, sampleBuryPaw } from '../../../../web/pages/pets/cat/behavior/desktop-adventures.js';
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
    if (prev) assert.ok(Math.hypot(sa.travelX - prev.travelX, sa.travelY - prev.travelY) <= 0.24 * 16 + 1e-6, `no jump at ${t}`);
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
  assert.deepEqual(walkGait(0.6, 'RF', true), { phase: walkGait(0.6, 'RF').phase, grounded: true, reach: 0, lift: 0, fold: 0 });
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
