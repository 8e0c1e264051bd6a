// The try-on message check and the fitting editor's field rules.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { acceptable, categoryOptions } from '../../../../web/pages/pets/store-experience-protocol.js';
import { materialFields, readNumber } from '../../../../web/pages/pets/accessory-editor.js';

const win = { location: { origin: 'fernwick://localhost' } };
const frame = {};
const stranger = {};

test('only protocol messages of the page origin from an expected window are read', () => {
  const ok = { origin: 'fernwick://localhost', source: frame, data: { type: 'store-preview:ready', requestId: 'r' } };
  const cases = [
    [ok, true],
    [{ ...ok, origin: 'http://evil.example' }, false],
    [{ ...ok, origin: 'null' }, false],
    [{ ...ok, source: stranger }, false],
    [{ ...ok, data: 'store-preview:ready' }, false],
    [{ ...ok, data: { type: 'other:thing' } }, false],
    [null, false],
  ];
  for (const [event, expected] of cases)
    assert.equal(
      acceptable(event, win, [frame]),
      expected,
      JSON.stringify(event && { ...event, source: event.source === frame ? 'frame' : 'other' }),
    );
  assert.equal(acceptable({ ...ok, source: stranger }, win, [frame, stranger]), true, 'the parent or its opener');
});

test('category options of a worn accessory', () => {
  assert.deepEqual(categoryOptions('headwear', 'crown'), { santaHat: true, hatStyle: 'crown' });
  assert.deepEqual(categoryOptions('headwear', 'headphones'), { santaHat: false, hatStyle: 'headphones' });
  assert.deepEqual(categoryOptions('headwear', null), { santaHat: false, hatStyle: 'none' });
  assert.deepEqual(categoryOptions('neckwear', null), { neckwearStyle: 'none' });
  assert.deepEqual(categoryOptions('keyboard', null), { keyboardStyle: 'base' });
  assert.deepEqual(categoryOptions('rug', 'moon'), { showRug: true, rugStyle: 'moon' });
  assert.deepEqual(categoryOptions('toy', 'ball'), {});
});

test('number fields take only finite values in range; empty input changes nothing', () => {
  for (const [text, value] of [
    ['1000', null],
    ['', null],
    ['  ', null],
    ['abc', null],
    ['Infinity', null],
    ['0.005', null],
    ['2.5', 2.5],
    ['0.01', 0.01],
    ['10', 10],
  ]) {
    assert.equal(readNumber(text, 0.01, 10), value, text);
  }
});

test('three materials of one colour group with different colours make one mixed field; finishes keep their own field', () => {
  const fields = materialFields({
    a: { colorGroup: '帽身', color: '#ff0000' },
    b: { colorGroup: '帽身', color: '#00ff00', roughness: 0.4 },
    c: { colorGroup: '帽身', color: '#ff0000' },
    d: { color: '#123456', label: '绒球' },
  });
  assert.deepEqual(
    fields.map((f) => [f.kind, f.kind === 'group' ? f.label : f.name]),
    [
      ['group', '帽身'],
      ['material', 'b'],
      ['material', 'd'],
    ],
  );
  assert.equal(fields[0].mixed, true);
  assert.deepEqual(fields[0].members, ['a', 'b', 'c']);
  assert.equal(fields[1].color, false, 'the grouped material keeps only its finishes');
  assert.deepEqual(fields[1].finishes, ['roughness']);
});
