import test from 'node:test';
import assert from 'node:assert/strict';

import {
  LEFT_PAW,
  RIGHT_PAW,
  createPawLanes,
  pressKey,
  releaseKey,
  setButton,
  moveMouse,
  pawTarget,
  mouseBlend,
  packetCode,
  pawForKey,
  clearLanes,
} from '../../../../web/pages/pets/keyboard/paw-lanes.js';
import { normalizePetSelection } from '../../../../web/pages/pets/shared/pet-selection.js';
import { displayKeyCode } from '../../../../web/pages/pets/keyboard/keyboard-config.js';
import { cameraDistance, tapBob } from '../../../../web/pages/pets/dog/runtime/mount-dog.js';

test('a stored "dog" of any breed is the beagle; anything else the cat', () => {
  const cases = [
    [
      { petType: 'dog', breed: 'poodle' },
      { petType: 'dog', breed: 'beagle' },
    ],
    [{ petType: 'dog' }, { petType: 'dog', breed: 'beagle' }],
    ['dog', { petType: 'dog', breed: 'beagle' }],
    [{ petType: 'Dog' }, { petType: 'cat', breed: 'cat' }],
    [
      { petType: 'cat', breed: 'beagle' },
      { petType: 'cat', breed: 'cat' },
    ],
    [null, { petType: 'cat', breed: 'cat' }],
    [[], { petType: 'cat', breed: 'cat' }],
  ];
  for (const [given, expected] of cases)
    assert.deepEqual(normalizePetSelection(given), expected, JSON.stringify(given));
});

test('keys go to the paw of their side; Space to the left paw; with a button down every key to the left', () => {
  const cases = [
    ['KeyA', LEFT_PAW],
    ['KeyQ', LEFT_PAW],
    ['F5', LEFT_PAW],
    ['Space', LEFT_PAW],
    ['ShiftLeft', LEFT_PAW],
    ['KeyL', RIGHT_PAW],
    ['KeyY', RIGHT_PAW],
    ['Enter', RIGHT_PAW],
    ['Numpad7', RIGHT_PAW],
  ];
  for (const [code, paw] of cases) assert.equal(pawForKey(code), paw, code);
  const s = createPawLanes();
  setButton(s, 1, true);
  assert.equal(pressKey(s, 'KeyL', 0).paw, LEFT_PAW, 'the right paw holds the mouse');
});

test('holding A then pressing L plays both paws; releasing L lets the right paw rest while A stays under the left', () => {
  const s = createPawLanes();
  pressKey(s, 'KeyA', 0);
  pressKey(s, 'KeyL', 20);
  assert.equal(pressKey(s, 'KeyL', 30), null, 'a held key opens no second lane');
  const left = pawTarget(s, LEFT_PAW, 150);
  const right = pawTarget(s, RIGHT_PAW, 150);
  assert.equal(left.lane.code, 'KeyA');
  assert.equal(right.lane.code, 'KeyL');
  assert.equal(left.weight, 1);
  assert.equal(right.weight, 1);
  // A release ends the lane at least 110 ms after its start.
  const lane = releaseKey(s, 'KeyL', 40);
  assert.equal(lane.end, 130);
  assert.ok(pawTarget(s, RIGHT_PAW, 200).weight < 1, 'returning');
  assert.deepEqual(pawTarget(s, RIGHT_PAW, 400), { lane: null, weight: 0, arc: 0 });
  assert.equal(pawTarget(s, LEFT_PAW, 400).lane.code, 'KeyA');
  assert.equal(pawTarget(s, LEFT_PAW, 400).weight, 1);
});

test('a paw rises over 90 ms on an arc, returns over 160 ms, then resumes the newest key still held on its side', () => {
  const s = createPawLanes();
  pressKey(s, 'KeyS', 0);
  pressKey(s, 'KeyD', 200);
  const mid = pawTarget(s, LEFT_PAW, 245);
  assert.equal(mid.lane.code, 'KeyD');
  assert.ok(Math.abs(mid.weight - 0.5) < 1e-9);
  assert.ok(Math.abs(mid.arc - 0.3) < 1e-9, 'the arc peaks half way up');
  releaseKey(s, 'KeyD', 400);
  assert.equal(pawTarget(s, LEFT_PAW, 480).weight, 0.5, 'half way back');
  const resumed = pawTarget(s, LEFT_PAW, 560);
  assert.equal(resumed.lane.code, 'KeyS');
  assert.equal(resumed.weight, 0, 'it rises again from rest');
  assert.equal(pawTarget(s, LEFT_PAW, 650).weight, 1);
});

test('with reduced motion keys show at once and without arcs', () => {
  const s = createPawLanes();
  pressKey(s, 'KeyJ', 0);
  assert.deepEqual(pawTarget(s, RIGHT_PAW, 1, true), { lane: s.paws[RIGHT_PAW], weight: 1, arc: 0 });
  setButton(s, 1, true);
  assert.deepEqual(mouseBlend(s, 2, 0.016, true), { blend: 1, arc: 0 });
});

test('the right paw blends onto the mouse while a button is down or the mouse moved and it has no key', () => {
  const s = createPawLanes();
  moveMouse(s, 2, -0.5, 0);
  assert.deepEqual([s.mouse.x, s.mouse.z], [0.08, -0.06], 'offsets are capped at 0.08 and 0.12');
  let blend = 0;
  for (let t = 0; t < 500; t += 16) blend = mouseBlend(s, t, 0.016).blend;
  assert.ok(blend > 0.95, `blend ${blend}`);
  for (let t = 1000; t < 1500; t += 16) blend = mouseBlend(s, t, 0.016).blend;
  assert.ok(blend < 0.05, 'idle after 900 ms');
  pressKey(s, 'KeyK', 2000);
  moveMouse(s, 0, 0, 2000);
  assert.equal(mouseBlend(s, 2010, 0.5).blend < 0.01, true, 'a paw on a key stays there');
  clearLanes(s);
  assert.equal(s.held.size, 0);
});

test('packets name their key by code, by the switch table scan code, or by the keypad scans; compact keypads strike the main block', () => {
  const cases = [
    [{ code: 'KeyQ' }, 'KeyQ'],
    [{ scan: 30 }, 'KeyA'],
    [{ scan: 71 }, 'Numpad7'],
    [{ scan: 3612 }, 'NumpadEnter'],
    [{ scan: 3637 }, 'NumpadDivide'],
    [{ scan: 55 }, 'NumpadMultiply'],
    [{ scan: 999 }, null],
  ];
  for (const [packet, code] of cases) assert.equal(packetCode(packet), code, JSON.stringify(packet));
  assert.equal(displayKeyCode('Numpad7', false), 'Digit7');
  assert.equal(displayKeyCode('NumLock', false), 'Backspace');
  assert.equal(displayKeyCode('Numpad7', true), 'Numpad7');
});

test('the camera distance and the tap bob', () => {
  assert.equal(cameraDistance(1.4, 1, 1), 7.3);
  assert.ok(Math.abs(cameraDistance(0.5, 1, 1) - 11.6) < 1e-9, 'narrow windows step back');
  assert.ok(Math.abs(cameraDistance(1.4, 2, 1.5) - 7.3 / 3) < 1e-9);
  assert.equal(tapBob(0, -Infinity), 0);
  assert.equal(tapBob(130, 0), 1);
  assert.ok(tapBob(260, 0) < 1e-9);
});
