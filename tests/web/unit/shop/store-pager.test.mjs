// The shop's paged loader: pages merged by id, stale answers dropped, the
// shown cards kept until a new query answers, errors kept for a retry.
import test from 'node:test';
import assert from 'node:assert/strict';

import { createStorePager } from '../../../../web/pages/pets/store-pager.js';
import { columnCount } from '../../../../web/pages/pets/store-masonry.js';

function server() {
  const calls = [];
  const request = (query) => new Promise((resolve, reject) => calls.push({ query, resolve, reject }));
  return { calls, request };
}
const ids = (s) => s.items.map((i) => i.id).join(',');
const flush = () => new Promise((r) => setTimeout(r, 0));

test('pages load in turn, merge by id and stop at the total', async () => {
  const net = server();
  const pager = createStorePager({ request: net.request, pageSize: 2 });
  assert.equal(pager.snapshot().hasMore, false, 'disabled before the first reset');
  const first = pager.reset({ category: 'rug' });
  assert.deepEqual(net.calls[0].query, { category: 'rug', pageNum: 1, pageSize: 2 });
  pager.next();
  assert.equal(net.calls.length, 1, 'one page at a time');
  net.calls[0].resolve({ items: [{ id: 'a' }, { id: 'b' }], total: 3 });
  await first;
  const second = pager.next();
  net.calls[1].resolve({ items: [{ id: 'b', v: 2 }, { id: 'c' }], total: 3 });
  await second;
  assert.equal(ids(pager.snapshot()), 'a,b,c');
  assert.equal(pager.snapshot().items[1].v, 2, 'a repeated id replaces the entry in place');
  assert.equal(pager.snapshot().hasMore, false);
  await pager.next();
  assert.equal(net.calls.length, 2);
});

test('a new query drops the late answer of the old one and keeps the cards until it answers', async () => {
  const net = server();
  const pager = createStorePager({ request: net.request });
  const first = pager.reset({ category: 'all' });
  net.calls[0].resolve({ items: [{ id: 'a' }], total: 9 });
  await first;
  const old = pager.next();
  const fresh = pager.reset({ category: 'toy' });
  assert.equal(ids(pager.snapshot()), 'a', 'the shown cards stay while the new page loads');
  assert.equal(pager.snapshot().loading, true);
  net.calls[1].resolve({ items: [{ id: 'late' }], total: 9 });
  await old;
  assert.equal(ids(pager.snapshot()), 'a');
  net.calls[2].resolve({ items: [{ id: 't' }], total: 1 });
  await fresh;
  assert.equal(ids(pager.snapshot()), 't');
  assert.equal(pager.snapshot().loading, false);
});

test('an error is kept for a retry; an empty page ends the list', async () => {
  const net = server();
  const pager = createStorePager({ request: net.request });
  const first = pager.reset({});
  net.calls[0].reject(new Error(''));
  await first;
  assert.equal(pager.snapshot().error, '加载失败');
  const retry = pager.retry();
  net.calls[1].resolve({ items: [{ id: 'a' }], total: 50 });
  await retry;
  const more = pager.next();
  net.calls[2].resolve({ items: [], total: 50 });
  await more;
  assert.equal(pager.snapshot().total, 1);
  assert.equal(pager.snapshot().hasMore, false);
  pager.clear();
  assert.deepEqual(pager.snapshot().items, []);
  await flush();
});

test('masonry columns: at least 140 px each with 9 px gaps', () => {
  for (const [width, columns] of [
    [100, 1],
    [288, 1],
    [289, 2],
    [437, 2],
    [438, 3],
    [880, 5],
  ])
    assert.equal(columnCount(width), columns, String(width));
});
