import test from 'node:test';
import assert from 'node:assert/strict';

import { clickAction, saveOptions } from '../../../../web/pages/pets/wardrobe-view.js';
import { VIEW_ORDER, visibleViews } from '../../../../web/pages/pets/plus-view-switch.js';

test('a wardrobe click: the headwear row and the row the editor shows open the fitting of a catalogue item', () => {
  const cases = [
    // category, default item, editor shows, expected
    ['headwear', false, null, 'fit'],
    ['headwear', true, null, 'wear'],
    ['headwear', true, 'headwear', 'wear-close'],
    ['keyboard', false, null, 'wear'],
    ['keyboard', false, 'keyboard', 'fit'],
    ['keyboard', false, 'neckwear', 'wear'],
    ['neckwear', true, 'neckwear', 'wear-close'],
    ['neckwear', true, 'headwear', 'wear'],
  ];
  for (const [category, isDefault, editor, expected] of cases)
    assert.equal(clickAction(category, isDefault, editor), expected, `${category} ${isDefault} ${editor}`);
});

test('a wardrobe save names the model to ready and the neckwear to wait for', () => {
  const scarf = { id: 'cat.neckwear.scarf', accessoryCode: 'cat.neckwear.scarf', productId: 302 };
  assert.deepEqual(saveOptions('neckwear', 'scarf', scarf), {
    wardrobe: true,
    item: { id: 'cat.neckwear.scarf', productId: 302, style: 'scarf' },
    neckwear: 'scarf',
  });
  assert.deepEqual(saveOptions('neckwear', 'none', null), { wardrobe: true, neckwear: 'none' });
  assert.deepEqual(saveOptions('keyboard', 'base', null), { wardrobe: true });
});

test('the views shown: every registered one in order, without the cat-only ones for the beagle', () => {
  const all = new Map(VIEW_ORDER.map((id) => [id, { catOnly: id === 'workshop' || id === 'collection' }]));
  assert.deepEqual(visibleViews(all, false), ['settings', 'shop', 'workshop', 'collection']);
  assert.deepEqual(visibleViews(all, true), ['settings', 'shop']);
  const partial = new Map([
    ['collection', { catOnly: true }],
    ['settings', { catOnly: false }],
  ]);
  assert.deepEqual(visibleViews(partial, false), ['settings', 'collection']);
});
