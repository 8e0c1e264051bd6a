import test from 'node:test';
import assert from 'node:assert/strict';

import { createHistory } from '../../../../web/pages/pets/cat/workshop/history.js';

test('identical JSON is pushed once and copies are independent', () => {
  const history = createHistory({ colors: { fur: '#111111' } });
  const value = { colors: { fur: '#222222' } };
  assert.equal(history.push(value), true);
  assert.equal(history.push({ colors: { fur: '#222222' } }), false);
  value.colors.fur = '#333333';
  assert.deepEqual(history.value, { colors: { fur: '#222222' } });
  history.value.colors.fur = '#444444';
  assert.deepEqual(history.value, { colors: { fur: '#222222' } });
  assert.deepEqual(history.undo(), { colors: { fur: '#111111' } });
  assert.equal(history.canUndo, false);
  assert.equal(history.undo(), undefined);
});

test('61 edits keep the last 60 undo steps', () => {
  const history = createHistory({ n: 0 });
  for (let n = 1; n <= 61; n += 1) history.push({ n });
  let steps = 0;
  while (history.undo() !== undefined) steps += 1;
  assert.equal(steps, 60);
  assert.deepEqual(history.value, { n: 1 });
  // redo walks all the way back
  let redone = 0;
  while (history.redo() !== undefined) redone += 1;
  assert.equal(redone, 60);
  assert.deepEqual(history.value, { n: 61 });
});

test('a new step after undo clears the future', () => {
  const history = createHistory('a');
  history.push('b');
  history.push('c');
  assert.equal(history.undo(), 'b');
  assert.equal(history.canRedo, true);
  history.push('d');
  assert.equal(history.canRedo, false);
  assert.equal(history.redo(), undefined);
  assert.equal(history.undo(), 'b');
  assert.equal(history.undo(), 'a');
});

test('a custom limit', () => {
  const history = createHistory(0, 2);
  [1, 2, 3, 4].forEach((n) => history.push(n));
  assert.equal(history.undo(), 3);
  assert.equal(history.undo(), 2);
  assert.equal(history.undo(), undefined);
});
