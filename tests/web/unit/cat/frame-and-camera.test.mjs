import test from 'node:test';
import assert from 'node:assert/strict';

import { createFrameClock } from '../../../../web/pages/pets/cat/rendering/frame-clock.js';
import { frameInterval } from '../../../../web/pages/pets/cat/rendering/frame-rate.js';
import {
  cameraPose,
  orbitAngles,
  viewportSize,
  clampPan,
  CAMERA_PITCH_MIN,
  CAMERA_PITCH_MAX,
} from '../../../../web/pages/pets/cat/rendering/cat-scene.js';
import { seeded } from '../../../../tools/catsounds/generate.mjs';

// Animation-frame stamps of a 60 Hz display, some a fraction short of 1/60 s.
function stamps(from, seconds) {
  const out = [];
  for (let i = 0; i < seconds * 60; i += 1) out.push(from + i * (1000 / 60) - (i % 3 === 0 ? 0.2 : 0));
  return out;
}

function paintedPerSecond(cat) {
  const clock = createFrameClock(0);
  let painted = 0;
  for (const t of stamps(3000, 1)) {
    clock.advance(t);
    if (clock.due(t, frameInterval(cat, {}, t))) {
      clock.draw(t);
      painted += 1;
    }
  }
  return painted;
}

test('after 3 s without input a 60 Hz display paints 30 frames a second, not 20', () => {
  const idle = { sm: { lastKey: -1e9, lastMouse: -1e9, wokeAt: 0 } };
  assert.equal(paintedPerSecond(idle), 30);
});

test('recent input or anything animating keeps the full rate', () => {
  const cases = [
    { sm: { lastKey: 2900, lastMouse: -1e9, wokeAt: 0 } },
    { sm: { lastKey: -1e9, lastMouse: -1e9, wokeAt: 0, tailAct: 'swish' } },
    { sm: { lastKey: -1e9, lastMouse: -1e9, wokeAt: 0 }, activeToy: {} },
    { sm: { lastKey: -1e9, lastMouse: -1e9, wokeAt: 0 }, happyBlend: 0.01 },
    { sm: { lastKey: -1e9, lastMouse: -1e9, wokeAt: 0 }, chips: [{}] },
  ];
  for (const cat of cases) assert.equal(paintedPerSecond(cat), 60, JSON.stringify(cat));
});

test('the logic step and the pose step are clamped after long gaps', () => {
  const clock = createFrameClock(0);
  assert.equal(clock.advance(10_000), 0.05);
  assert.equal(clock.advance(10_000), 0.001);
  const first = clock.draw(10_000);
  const later = clock.draw(15_000);
  assert.ok(first.dt > 0);
  assert.equal(later.realDt, 1);
  assert.equal(later.dt, 0.08);
  assert.ok(Math.abs(later.ease(10) - (1 - Math.exp(-0.8))) < 1e-12);
});

test('orbit pitch is clamped to 0.4 rad and the camera pitch stays in range', () => {
  assert.equal(orbitAngles(0, 90).pitch, 0.4);
  assert.equal(orbitAngles(0, -90).pitch, -0.22);
  assert.ok(Math.abs(orbitAngles(720, 0).yaw - 4 * Math.PI) < 1e-12);
  const rnd = seeded(5);
  for (let i = 0; i < 500; i += 1) {
    const { yaw, pitch } = orbitAngles(rnd() * 720 - 360, rnd() * 180 - 90);
    const pose = cameraPose({ orbitYaw: yaw, orbitPitch: pitch, sideView: rnd(), approach: rnd(), adventure: rnd() });
    assert.ok(pose.pitch >= CAMERA_PITCH_MIN && pose.pitch <= CAMERA_PITCH_MAX);
    const d = Math.hypot(
      pose.position.x - pose.target.x,
      pose.position.y - pose.target.y,
      pose.position.z - pose.target.z,
    );
    assert.ok(Math.abs(d - pose.radius) < 1e-9);
  }
});

test('the base camera sits at its framing position and looks at the cat', () => {
  const pose = cameraPose({});
  assert.ok(Math.abs(pose.position.x) < 1e-12);
  assert.ok(Math.abs(pose.position.y - 5.46) < 1e-9);
  assert.ok(Math.abs(pose.position.z - 10.2) < 1e-9);
});

test('viewport sizes have a floor and pan is limited to two views', () => {
  assert.deepEqual(viewportSize(100, 72), { width: 120, height: 90 });
  assert.deepEqual(viewportSize(480.4, 346.6), { width: 480, height: 347 });
  assert.deepEqual(clampPan(3, -5), { x: 2, y: -2 });
  assert.deepEqual(clampPan(NaN, 0.5), { x: 0, y: 0.5 });
});
