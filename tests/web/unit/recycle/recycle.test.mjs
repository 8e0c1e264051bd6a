// The recycle bin: the bridge's routing of item ids, and the page's filters
// and card texts.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { createRecycle } from '../../../../web/bridge/recycle.js';
import { createWidgets } from '../../../../web/bridge/widgets.js';
import {
  deletedAtText,
  purgeConfirm,
  recycleCardModel,
  shownRecycleItems,
  widgetPictures,
} from '../../../../web/pages/recycle/recycle.js';

function rig(widgets) {
  const calls = [];
  const invoke = async (command, args) => {
    calls.push([command, args]);
    if (args.action === 'listRecycle')
      return [{ type: 'cursor', id: 'cursor:Blue', name: 'Blue', deletedAt: 1, restorable: false }];
    return null;
  };
  return { calls, recycle: createRecycle({ invoke, widgets }) };
}

test('ids that start with "cursor:" go to the cursor command, others to the widget controller', async () => {
  const widgetCalls = [];
  const widgets = {
    listRecycle: async () => [{ type: 'widget', id: 'w1', name: '小鱼', deletedAt: 2, restorable: true }],
    restoreRecycle: async (id) => {
      widgetCalls.push(['restore', id]);
    },
    purgeRecycle: async (id) => {
      widgetCalls.push(['purge', id]);
    },
  };
  const { calls, recycle } = rig(widgets);
  assert.deepEqual(
    (await recycle.listRecycle()).map((i) => i.id),
    ['w1', 'cursor:Blue'],
    'widgets first, then cursors',
  );
  await recycle.restoreRecycle('cursor:Blue');
  await recycle.purgeRecycle('cursor:cursor:x');
  await recycle.restoreRecycle('w1');
  await recycle.purgeRecycle('w1');
  assert.deepEqual(calls.slice(1), [
    ['cursor', { action: 'restoreRecycle', data: { name: 'Blue' } }],
    ['cursor', { action: 'purgeRecycle', data: { name: 'cursor:x' } }],
  ]);
  assert.deepEqual(widgetCalls, [
    ['restore', 'w1'],
    ['purge', 'w1'],
  ]);
});

test('without a widget controller the list holds the cursor items and widget ids fail', async () => {
  const { recycle } = rig(null);
  assert.deepEqual(
    (await recycle.listRecycle()).map((i) => i.id),
    ['cursor:Blue'],
  );
  await assert.rejects(recycle.restoreRecycle('w1'), /挂件回收站暂不可用/);
});

test('filters, card texts and the deletion time', () => {
  const items = [
    { type: 'cursor', id: 'cursor:A', name: 'A', deletedAt: Date.UTC(2026, 2, 5, 8, 7), restorable: true },
    { type: 'widget', id: 'w', name: 'W', deletedAt: null, restorable: false },
    null,
  ];
  assert.deepEqual(
    shownRecycleItems(items, 'all').map((i) => i.id),
    ['cursor:A', 'w'],
  );
  assert.deepEqual(
    shownRecycleItems(items, 'widget').map((i) => i.id),
    ['w'],
  );
  assert.deepEqual(shownRecycleItems(undefined, 'cursor'), []);
  const a = recycleCardModel(items[0], 'UTC');
  assert.deepEqual([a.thumb, a.typeText, a.restorable], ['光标', '光标产品', true]);
  assert.match(a.deletedText, /^删除于 03\/05 08:07$/);
  const w = recycleCardModel(items[1], 'UTC');
  assert.deepEqual([w.thumb, w.typeText, w.deletedText, w.restorable], ['挂件', '光标挂件', '', false]);
  assert.equal(deletedAtText(Number.NaN), '');
  assert.equal(deletedAtText(8.64e16), '');
  assert.deepEqual(purgeConfirm('Blue'), {
    title: '彻底删除',
    message: '确定彻底删除「Blue」吗？\n此操作无法撤销。',
    confirmText: '彻底删除',
    danger: true,
  });
});

test('a removed widget shows its package picture; the word stays without one', async () => {
  const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../../web');
  let section = { petId: 'honey-bee', enabled: false, installed: ['honey-bee'] };
  const widgets = await createWidgets(
    {
      get: async () => section,
      save: async (name, patch) => {
        section = { ...section, ...patch };
      },
      invoke: async () => null,
    },
    null,
    { fetchJson: async (p) => JSON.parse(await readFile(path.join(web, p), 'utf8')), now: () => 1 },
  );
  const pictures = widgetPictures(await widgets.removeWidget('honey-bee'));
  const [removed] = await widgets.listRecycle();
  const card = recycleCardModel(removed, 'UTC', pictures);
  assert.deepEqual([card.thumb, card.picture], ['挂件', '/packages/honey-bee/assets/active.png']);
  const gone = recycleCardModel({ ...removed, id: 'retired-widget' }, 'UTC', pictures);
  assert.deepEqual([gone.thumb, gone.picture], ['挂件', null]);
  const cursor = recycleCardModel({ type: 'cursor', id: 'honey-bee', name: 'x' }, 'UTC', pictures);
  assert.deepEqual([cursor.thumb, cursor.picture], ['光标', null]);
  assert.deepEqual(widgetPictures(null), {});
});
