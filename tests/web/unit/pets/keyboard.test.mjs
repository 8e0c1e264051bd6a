import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';

import {
  switches,
  codeForScan,
  eventKeyCode,
  createInput,
  SWITCH_CODES,
} from '../../../../web/pages/pets/keyboard/input.js';
import {
  keyboardLegend,
  keyboardRole,
  PHYSICAL_KEY_ROWS,
  CAT_FACING_KEY_ROWS,
  displayKeyCode,
  NUMPAD_TOTAL_U,
  LEFT_HAND_KEYS,
} from '../../../../web/pages/pets/keyboard/keyboard-config.js';
import { buildDeskAssembly, createRoundedDeskMesh } from '../../../../web/pages/pets/keyboard/keyboard-model.js';

test('scan codes map to key codes; unknown scans are ignored', async (t) => {
  const cases = [
    [57, 'Space'],
    [3675, 'MetaLeft'],
    [3640, 'AltRight'],
    [3613, 'ControlRight'],
    [3676, 'MetaRight'],
    [1, 'Escape'],
    [43, 'Backslash'],
    [58, 'CapsLock'],
    [28, 'Enter'],
    [54, 'ShiftRight'],
    [59, null],
    [0, null],
    [-1, null],
  ];
  for (const [scan, code] of cases) await t.test(`${scan} -> ${code}`, () => assert.equal(codeForScan(scan), code));
  assert.equal(eventKeyCode({ type: 'key', scan: 59 }), null);
  assert.equal(eventKeyCode({ type: 'key', code: 'KeyQ', scan: 57 }), 'KeyQ', 'the code wins over the scan');
  assert.equal(eventKeyCode({ type: 'key', code: 'F1', scan: 57 }), 'Space', 'an unknown code falls back to the scan');
});

test('switch positions in the keyboard plane', () => {
  const at = (code) => switches.find((s) => s.code === code);
  assert.equal(at('KeyA').x, 63);
  assert.equal(at('KeyA').y, 0);
  assert.equal(at('Space').x, 0);
  assert.equal(at('Space').y, 24);
  assert.equal(at('Escape').y, -24);
  assert.ok(Math.abs(at('Space').width - (7 * 12 - 2.1)) < 1e-9);
  assert.equal(new Set(switches.map((s) => s.scan)).size, switches.length);
  assert.deepEqual(
    [...switches.map((s) => s.code)].sort(),
    [...SWITCH_CODES].sort(),
    'every physical key has a switch',
  );
});

test('legends, roles and the cat-facing rows', () => {
  assert.equal(keyboardLegend('KeyA'), 'A');
  assert.equal(keyboardLegend('Digit7'), '7');
  assert.equal(keyboardLegend('Numpad5'), '5');
  assert.equal(keyboardLegend('ShiftRight'), '⇧');
  assert.equal(keyboardLegend('Backslash'), '\\');
  assert.equal(keyboardRole('Space', 7.5), 'plain');
  assert.equal(keyboardRole('Tab', 1.5), 'mod');
  assert.equal(keyboardRole('AltLeft', 1), 'mod');
  assert.equal(keyboardRole('Escape', 1), 'accent');
  assert.equal(keyboardRole('NumpadEnter', 1), 'accent');
  assert.equal(keyboardRole('NumpadAdd', 1), 'mod');
  assert.equal(keyboardRole('Numpad0', 2), 'plain');
  assert.equal(keyboardRole('NumpadDecimal', 1), 'plain');
  for (const r of PHYSICAL_KEY_ROWS)
    assert.equal(
      r.reduce((s, k) => s + k.w, 0),
      15,
    );
  assert.equal(CAT_FACING_KEY_ROWS[0][0].code, 'ControlRight');
  assert.equal(CAT_FACING_KEY_ROWS[4][0].code, 'Backspace');
  assert.equal(CAT_FACING_KEY_ROWS[4].at(-1).tone, 'accent');
  assert.equal(CAT_FACING_KEY_ROWS[2][2].tone, 'main');
  assert.ok(LEFT_HAND_KEYS.has('KeyG') && !LEFT_HAND_KEYS.has('KeyH'));
  assert.equal(NUMPAD_TOTAL_U, 19.3);
});

test('with the keypad hidden keypad keys light the main block', () => {
  assert.equal(displayKeyCode('Numpad5', false), 'Digit5');
  assert.equal(displayKeyCode('NumpadMultiply', false), 'Digit8');
  assert.equal(displayKeyCode('NumLock', false), 'Backspace');
  assert.equal(displayKeyCode('Numpad5', true), 'Numpad5');
  assert.equal(displayKeyCode('KeyA', false), 'KeyA');
});

test('portrait strike model: lanes, release, temper and grip', () => {
  const input = createInput();
  assert.equal(input.input({ type: 'key', scan: 59, down: true }, 0), false);
  assert.equal(input.input({ type: 'key', code: 'KeyA', down: true }, 0), true);
  let s = input.sample(36);
  assert.equal(s.right.code, 'KeyA', "keys on the user's left (x >= 0) go to the right lane");
  assert.ok(s.right.t > 0 && s.right.t < 1 && !s.right.hit);
  s = input.sample(72);
  assert.equal(s.right.t, 1);
  assert.equal(s.right.hit, true);
  input.input({ type: 'key', code: 'KeyL', down: true }, 80);
  assert.equal(input.sample(80).left.code, 'KeyL');
  // A quick release still holds the paw until 105 ms after the press.
  input.input({ type: 'key', code: 'KeyA', down: false }, 90);
  assert.equal(input.sample(100).right.returning, false);
  assert.equal(input.sample(150).right.returning, true);
  assert.equal(input.sample(105 + 161).right, null, 'the lane disappears 160 ms after its end');
  // Space with an explicit side takes that side.
  input.input({ type: 'key', code: 'Space', down: true, spaceSide: 'left' }, 300);
  assert.equal(input.sample(300).left.code, 'Space');
  input.input({ type: 'key', code: 'KeyJ', down: true }, 350);
  // A held button makes the next key a right-paw key even on the right half.
  input.input({ type: 'button', button: 1, down: true }, 400);
  input.input({ type: 'key', code: 'KeyK', down: true }, 401);
  const g = input.sample(402);
  assert.equal(g.right.code, 'KeyK');
  assert.equal(g.grip, true);
  assert.equal(g.buttons[1], true);
  // Six strikes within 800 ms make the cat hot.
  assert.equal(g.temper, 1);
  input.input({ type: 'clear' }, 500);
  const c = input.sample(500);
  assert.equal(c.left, null);
  assert.equal(c.right, null);
  assert.equal(c.temper, 0);
  assert.equal(c.grip, false);
  assert.equal(input.input({ type: 'move', x: 3, y: -0.5 }, 600), true);
  assert.equal(input.sample(600).x, 1);
  assert.equal(input.sample(921).grip, false);
});

test('desk assembly builds every key with unlit materials', () => {
  const renderer = {
    THREE,
    KB: { unit: 0.2, z0: -0.5 },
    DESK_DX: 0.1,
    MOUSE_AT: { x: 2, y: 0, z: 0.3 },
    scene: new THREE.Scene(),
  };
  buildDeskAssembly.call(renderer);
  const keyA = renderer.keyMap.get('KeyA');
  assert.ok(Math.abs(keyA.x - (0.1 + (7.5 - 1.75 - 0.5) * 0.2)) < 1e-9);
  assert.ok(Math.abs(keyA.z - (-0.5 + (5 - 2 - 0.5) * 0.2)) < 1e-9);
  assert.equal(renderer.keyMap.get('Backquote'), renderer.keyMap.get('Escape'));
  assert.equal(renderer.keyMeshes.length, 60);
  assert.equal(renderer.numpadKeyMeshes.length, 17);
  assert.equal(renderer.uniqueKeys.length, 77, 'the Escape key is listed once although Backquote lights it too');
  assert.equal(renderer.numpadGroup.visible, false);
  assert.equal(renderer.boardBase98.visible, false);
  assert.equal(renderer.boardBase.visible, true);
  assert.equal(renderer.mouseGroup.position.x, 2);
  assert.equal(keyA.mesh.material.color.getHexString(), 'e7edf5');
  assert.equal(renderer.keyMap.get('Escape').role, 'accent');
  renderer.scene.traverse((o) => {
    if (o.isMesh) assert.equal(o.material.type, 'MeshBasicMaterial');
  });
  const slab = createRoundedDeskMesh.call(renderer, 1, 0.5, 0.9, 0.1);
  slab.geometry.computeBoundingBox();
  const box = slab.geometry.boundingBox;
  assert.ok(Math.abs(box.max.x - box.min.x - 1) < 1e-6);
  assert.ok(Math.abs(box.max.z - box.min.z - 0.5) < 1e-6);
  assert.ok(Math.abs(box.max.y - box.min.y - 0.1) < 1e-6);
});
