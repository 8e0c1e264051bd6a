// The fitting save queue: bursts become one write of the last value, writes
// of one accessory never overlap and land in order, a reset replaces what
// still waits, and a failed write fails only the values it carried.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createSaveQueue } from '../../../../web/pages/pets/accessory-save-queue.js';

function harness() {
  const timers = new Map();
  let next = 1;
  const writes = [];
  const queue = createSaveQueue({
    quietMs: 300,
    setTimer: (fn) => {
      const id = next++;
      timers.set(id, fn);
      return id;
    },
    clearTimer: (id) => timers.delete(id),
    write: (...args) => new Promise((resolve, reject) => writes.push({ args, resolve, reject })),
  });
  const elapse = () => {
    const fns = [...timers.values()];
    timers.clear();
    for (const fn of fns) fn();
  };
  const settle = () => new Promise((r) => setImmediate(r));
  return { queue, writes, elapse, settle, timers };
}

test('a burst of saves becomes one write of the last value, and every caller gets its outcome', async () => {
  const { queue, writes, elapse, settle } = harness();
  const calls = [];
  for (let i = 1; i <= 10; i += 1) calls.push(queue.save('cat.headwear.tree', { scale: i / 10 }));
  await settle();
  assert.equal(writes.length, 0, 'nothing is written while the edits go on');
  elapse();
  await settle();
  assert.equal(writes.length, 1);
  assert.deepEqual(writes[0].args, [{ scale: 1 }]);
  writes[0].resolve('saved');
  assert.deepEqual(await Promise.all(calls), Array(10).fill('saved'));
});

test('an edit made while a write runs waits for it, then wins', async () => {
  const { queue, writes, elapse, settle } = harness();
  const first = queue.save('k', 'a');
  elapse();
  await settle();
  assert.equal(writes.length, 1);
  const second = queue.save('k', 'b');
  const third = queue.save('k', 'c');
  elapse();
  await settle();
  assert.equal(writes.length, 1, 'no second write while the first runs');
  assert.equal(queue.busy('k'), true);
  writes[0].resolve('A');
  await settle();
  assert.equal(writes.length, 2);
  assert.deepEqual(writes[1].args, ['c']);
  writes[1].resolve('C');
  assert.deepEqual(await Promise.all([first, second, third]), ['A', 'C', 'C']);
  await settle();
  assert.equal(queue.busy('k'), false);
});

test('a reset replaces the edits still waiting and is written as soon as the running write ends', async () => {
  const { queue, writes, elapse, settle, timers } = harness();
  queue.save('k', 'a');
  elapse();
  await settle();
  const edit = queue.save('k', 'b');
  const reset = queue.now('k', null, { reset: true });
  assert.equal(timers.size, 0, 'the reset does not wait for a pause');
  writes[0].resolve('A');
  await settle();
  assert.equal(writes.length, 2);
  assert.deepEqual(writes[1].args, [null, { reset: true }]);
  writes[1].resolve('default');
  assert.deepEqual(await Promise.all([edit, reset]), ['default', 'default']);
});

test('keys do not wait for each other; a failed write fails only its own callers', async () => {
  const { queue, writes, elapse, settle } = harness();
  const hat = queue.save('hat', 1);
  const rug = queue.save('rug', 2);
  elapse();
  await settle();
  assert.equal(writes.length, 2);
  writes[0].reject(new Error('保存失败'));
  writes[1].resolve('ok');
  await assert.rejects(hat, /保存失败/);
  assert.equal(await rug, 'ok');
  const again = queue.save('hat', 3);
  elapse();
  await settle();
  writes[2].resolve('ok again');
  assert.equal(await again, 'ok again');
});
