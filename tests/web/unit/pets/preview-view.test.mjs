// The preview's view math and the settings tabs' keyboard moves.
import test from 'node:test';
import assert from 'node:assert/strict';

import {
  orbitFromDrag,
  wheelPixels,
  wheelZoom,
  zoomAbout,
  clampPan,
  decorateOptions,
  zoomKey,
  backgroundColor,
} from '../../../../web/pages/pets/preview-controls.js';
import { nextTab, visibleTabs } from '../../../../web/pages/pets/buddy-layout.js';
import { tabAfterKey } from '../../../../web/utils/tab-keys.js';

const close = (a, b) => Math.abs(a - b) < 1e-9;

test('orbit dragging wraps past 180°; the wheel zooms about the pointer', () => {
  for (const [start, degrees, want] of [
    [0, 0, 0],
    [170, 20, -170],
    [-180, 0, -180],
    [90, -100, -10],
    [-170, -20, 170],
  ]) {
    assert.ok(
      close(orbitFromDrag(start, degrees / 0.55), want),
      `${start} + ${degrees}° → ${orbitFromDrag(start, degrees / 0.55)}`,
    );
  }
  assert.deepEqual(
    [wheelPixels(100, 0, 400), wheelPixels(3, 1, 400), wheelPixels(1, 2, 400), wheelPixels(-2000, 0, 400)],
    [100, 48, 300, -300],
  );
  assert.ok(Math.abs(wheelZoom(1, 100) - 0.8187307530779818) < 1e-12);

  // The point under the pointer stays where it is: pan + zoom × c is unchanged.
  const pan = { x: 0.1, y: -0.2 };
  const point = { x: 0.3, y: 0.25 };
  const next = zoomAbout(pan, 2, 3, point.x, point.y);
  const content = { x: (point.x - pan.x) / 2, y: (point.y - pan.y) / 2 };
  assert.ok(close(next.x + 3 * content.x, point.x) && close(next.y + 3 * content.y, point.y));
  assert.deepEqual([clampPan(5), clampPan(-5), clampPan(NaN)], [2, -2, 0]);
});

test('the switches decorate the pet options; zoom keys; backgrounds', () => {
  const options = {
    santaHat: true,
    hatStyle: 'tree',
    neckwearStyle: 'bow',
    showRug: true,
    behavior: { idle: { enabled: true }, x: 1 },
  };
  assert.deepEqual(decorateOptions(options, { hideAccessories: true, interaction: true }), {
    santaHat: false,
    hatStyle: 'none',
    neckwearStyle: 'none',
    showRug: false,
    behavior: { idle: { enabled: true }, x: 1 },
  });
  assert.equal(
    decorateOptions(options, { interaction: false }).behavior.idle.enabled,
    false,
    'idle waits for interaction',
  );
  assert.equal(
    decorateOptions({ behavior: { idle: { enabled: false } } }, { interaction: true }).behavior.idle.enabled,
    false,
  );
  assert.equal(decorateOptions(options, {}).santaHat, true);

  const cases = [
    [{ ctrlKey: true, key: '=' }, 'in'],
    [{ metaKey: true, key: '+' }, 'in'],
    [{ ctrlKey: true, code: 'NumpadSubtract', key: '-' }, 'out'],
    [{ ctrlKey: true, key: '0' }, 'reset'],
    [{ ctrlKey: true, altKey: true, key: '0' }, null],
    [{ key: '0' }, null],
  ];
  for (const [event, want] of cases) assert.equal(zoomKey(event), want, JSON.stringify(event));
  assert.deepEqual(
    ['default', 'transparent', 'gray', 'white', 'custom'].map((b) => backgroundColor(b, '#123456')),
    [null, null, '#e5e7eb', '#ffffff', '#123456'],
  );
});

test('settings tabs: Up and Down wrap among the visible tabs; the beagle keeps three', () => {
  assert.deepEqual(visibleTabs(true), ['input', 'interaction', 'desk']);
  const cat = visibleTabs(false);
  assert.equal(cat.length, 9);
  const cases = [
    [cat, 'life', 'ArrowDown', 'coat'],
    [cat, 'coat', 'ArrowUp', 'life'],
    [cat, 'input', 'Home', 'coat'],
    [cat, 'input', 'End', 'life'],
    [visibleTabs(true), 'desk', 'ArrowDown', 'input'],
    [cat, 'desk', 'x', 'desk'],
  ];
  for (const [list, from, key, want] of cases) assert.equal(nextTab(list, from, key), want, `${from} ${key}`);
});

test('tab lists move along their orientation only; other keys leave the selection alone', () => {
  const ids = ['a', 'b', 'c'];
  const cases = [
    ['c', 'ArrowRight', 'horizontal', 'a'],
    ['a', 'ArrowLeft', 'horizontal', 'c'],
    ['a', 'ArrowDown', 'horizontal', null],
    ['c', 'ArrowDown', 'vertical', 'a'],
    ['a', 'ArrowUp', 'vertical', 'c'],
    ['b', 'ArrowRight', 'vertical', null],
    ['b', 'Home', 'vertical', 'a'],
    ['b', 'End', 'horizontal', 'c'],
    ['b', 'Enter', 'horizontal', null],
  ];
  for (const [from, key, orientation, want] of cases)
    assert.equal(tabAfterKey(ids, from, key, orientation), want, `${from} ${key} ${orientation}`);
  assert.equal(tabAfterKey([], 'a', 'Home'), null);
});
