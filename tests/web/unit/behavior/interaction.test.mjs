import test from 'node:test';
import assert from 'node:assert/strict';

import { makeController } from './support.mjs';
import { originalInput } from '../../../../web/pages/pets/cat/interaction/original-input.js';
import { installSpaceAction } from '../../../../web/pages/pets/cat/interaction/cat-space.js';
import { resolvePointerLook } from '../../../../web/pages/pets/cat/interaction/cat-gaze.js';
import { createDesktopPetCancel } from '../../../../web/pages/pets/cat/interaction/desktop-pet-cancel.js';

const host = { getBoundingClientRect: () => ({ left: 10, top: 20, width: 400, height: 300 }) };

test('the input normaliser keeps held sets, maps scan codes and ignores repeats', () => {
  const { c } = makeController();
  const input = originalInput(c, host);
  input({ type: 'key', scan: 30, down: true }, 100);
  input({ type: 'key', scan: 30, down: true }, 110);
  input({ type: 'key', scan: 59, down: true }, 120);
  assert.deepEqual([...c.down.keys()], ['KeyA']);
  assert.equal(c.todayKeystrokes, 1);
  input({ type: 'button', button: 2, down: true }, 130);
  assert.equal(c.mouseRightDown, true);
  input({ type: 'move', x: 0, y: 1 }, 140);
  assert.deepEqual(c.pointerClient, { x: 210, y: 320 });
  assert.deepEqual(c.pointerNorm, { x: 0.5, y: 1 });
  input({ type: 'clear' }, 150);
  assert.equal(c.down.size, 0);
  assert.equal(c.pointerClient, null);
});

test('in foot mode Space never reaches the controller; a mode change blocks a held Space', () => {
  const { c } = makeController();
  const space = installSpaceAction({}, c, originalInput(c, host));
  space.setOptions({ spaceAction: 'foot', spaceSide: 'left' }, 0);
  space.activity({ type: 'key', code: 'Space', down: true }, 100);
  assert.equal(c.down.size, 0);
  assert.equal(c.todayKeystrokes, 0);
  assert.equal(c.lastKey, 100, 'the strike still counts as typing for the pose');
  assert.equal(space.sample(200).hit, false);
  assert.equal(space.sample(380).hit, true, 'the bar lights only at t = 1');
  space.setOptions({ spaceAction: 'tail' }, 400);
  space.activity({ type: 'key', code: 'Space', down: false }, 420);
  space.activity({ type: 'key', code: 'Space', down: true }, 500);
  assert.equal(space.sample(620).mode, 'tail');

  space.setOptions({ spaceAction: 'hand', spaceSide: 'left' }, 700);
  space.activity({ type: 'key', code: 'Space', down: false }, 710);
  space.activity({ type: 'key', code: 'Space', down: true }, 720);
  assert.equal(c.down.get('Space'), 'L');
  assert.equal(space.setOptions({ spaceAction: 'wings' }, 730), false);
});

test('pointer gaze toward the pointer, and invalid input', () => {
  const look = resolvePointerLook({ x: 400, y: 100 }, { left: 0, top: 0, width: 400, height: 400 }, 0, 0);
  assert.equal(look.valid, true);
  assert.deepEqual([look.vecX, look.vecY], [200, -100]);
  assert.ok(Math.abs(look.dirX - 200 / Math.hypot(200, 100, 352)) < 1e-12);
  assert.equal(resolvePointerLook({ x: NaN, y: 0 }, { left: 0, top: 0, width: 10, height: 10 }, 0, 0).valid, false);
  assert.equal(resolvePointerLook({ x: 1, y: 0 }, { left: 0, top: 0, width: 0, height: 10 }, 0, 0).valid, false);
});

test('desktop petting ends beyond the 2-pixel dead zone or when the happy hover is left', () => {
  const pet = {
    pettingActive: true,
    hoveringHappy: false,
    pressing: false,
    stops: 0,
    stopPetting() {
      this.stops += 1;
      return true;
    },
  };
  const cancel = createDesktopPetCancel(pet, () => ({ width: 200, height: 100 }));
  cancel.started({ u: 0.5, v: 0.5 });
  assert.equal(cancel.moved({ u: 0.5 + 1 / 200, v: 0.5 }), false);
  assert.equal(cancel.moved({ u: 0.5 + 3 / 200, v: 0.5 }), true);
  pet.hoveringHappy = true;
  cancel.started({ u: 0.2, v: 0.2 });
  assert.equal(cancel.moved({ u: 0.6, v: 0.6 }), false, 'a happy hover re-anchors');
  pet.hoveringHappy = false;
  assert.equal(cancel.moved({ u: 0.6, v: 0.6 }), true);
  assert.equal(pet.stops, 2);
});

test('the input normaliser holds what the controller holds: a swept or cleared key can be pressed again', () => {
  const { c } = makeController();
  const input = originalInput(c, host);
  input({ type: 'key', code: 'KeyJ', down: true }, 100);
  input({ type: 'button', button: 1, down: true }, 110);
  // a strike or a drag clears the controller's input behind the normaliser's back
  c.clearInputs(200);
  input({ type: 'key', code: 'KeyJ', down: true }, 300);
  input({ type: 'button', button: 1, down: true }, 310);
  assert.deepEqual([...c.down.keys()], ['KeyJ']);
  assert.equal(c.todayKeystrokes, 2);
  assert.equal(c.mouseLeftDown, true);
  assert.equal(c.todayClicks, 2);
  input({ type: 'button', button: 1, down: false }, 320);
  input({ type: 'button', button: 1, down: false }, 330);
  assert.equal(c.mouseLeftDown, false);
  // while the cat is dragged, keys and buttons are left alone; the pointer still moves
  c.dragging = true;
  input({ type: 'key', code: 'KeyK', down: true }, 400);
  input({ type: 'move', x: -1, y: -1 }, 410);
  assert.deepEqual([...c.down.keys()], ['KeyJ']);
  assert.deepEqual(c.pointerClient, { x: 10, y: 20 });
});
