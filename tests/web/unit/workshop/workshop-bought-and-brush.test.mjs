// The workshop's bought cats (which items count, load errors, a choice that
// arrives after the draft changed) and the brush rules of the preview: the
// cursor colour, grooming beyond the silhouette and the first dabs' direction.
import test from 'node:test';
import assert from 'node:assert/strict';

import {
  boughtCats,
  loadErrorText,
  createPurchasedCats,
  CHANGED_MEANWHILE,
  LOAD_FAILED,
} from '../../../../web/pages/pets/cat/workshop/purchased-cats.js';
import {
  brushCursorColor,
  groomsBeyondSilhouette,
  directFirstDabs,
} from '../../../../web/pages/pets/cat/workshop/workshop-gestures.js';

test('bought cats are the owned or purchased cat items of the store list', () => {
  const items = [
    { id: 201, name: '橘猫', owned: true, petType: 'cat' },
    { id: 202, name: '奶牛猫', owned: false, petType: 'cat' },
    { id: 203, name: '暹罗猫', purchased: true },
    { id: 204, name: '小狗', owned: true, petType: 'dog' },
    null,
    { name: '无编号', owned: true },
  ];
  assert.deepEqual(
    boughtCats(items).map((i) => i.id),
    [201, 203],
  );
  assert.deepEqual(boughtCats({ items }), []);
});

test('load errors: login problems ask for the login, others ask for a refresh', () => {
  for (const [message, expected] of [
    ['登录已失效，请重新登录', '请先登录'],
    ['HTTP 401', '请先登录'],
    ['invalid token', '请先登录'],
    ['Unauthorized', '请先登录'],
    ['网络连接失败', LOAD_FAILED],
    ['', LOAD_FAILED],
  ])
    assert.equal(loadErrorText(message), expected, message);
});

function fakeApi({ loggedIn = true, items = [], resource } = {}) {
  const calls = [];
  return {
    calls,
    api: () => ({
      isLoggedIn: async () => loggedIn,
      listCats: async () => {
        calls.push('listCats');
        if (items instanceof Error) throw items;
        return { scope: 42, items };
      },
      getCatResource: async (id) => {
        calls.push(`getCatResource:${id}`);
        return resource(id);
      },
    }),
  };
}

test('the list loads only when logged in; a failed load shows its text', async () => {
  const out = fakeApi({ loggedIn: false, items: [{ id: 1, owned: true }] });
  const cats = createPurchasedCats({ api: out.api, getDraft: () => ({}) });
  await cats.load();
  assert.equal(cats.state.loggedIn, false);
  assert.deepEqual(out.calls, []);

  const failing = createPurchasedCats({ api: fakeApi({ items: new Error('服务器开小差') }).api, getDraft: () => ({}) });
  await failing.load();
  assert.equal(failing.state.error, LOAD_FAILED);
  assert.equal(failing.state.loading, false);

  const fine = createPurchasedCats({ api: fakeApi({ items: [{ id: 7, owned: true }] }).api, getDraft: () => ({}) });
  await fine.load();
  assert.deepEqual(
    fine.state.items.map((i) => i.id),
    [7],
  );
  assert.equal(fine.state.scope, 42);
});

test('a chosen cat replaces the draft unless the draft or the AI changed it meanwhile', async () => {
  let draft = { template: 'midnight_cat', colors: { fur: '#000000' } };
  let edits = 0;
  let release;
  const gate = new Promise((r) => {
    release = r;
  });
  const chosen = [];
  const messages = [];
  const { api } = fakeApi({
    resource: async (id) => {
      await gate;
      return { appearance: { template: `shop_cat_${id}`, productId: String(id) } };
    },
  });
  const cats = createPurchasedCats({
    api,
    getDraft: () => draft,
    getEdits: () => edits,
    onChoose: (a) => chosen.push(a),
    onMessage: (m) => messages.push(m),
  });
  // The draft changes while the cat loads.
  const first = cats.choose({ id: 201, name: '橘猫' });
  assert.equal(cats.state.choosing, '201');
  draft = { ...draft, colors: { fur: '#ff0000' } };
  release();
  await first;
  assert.deepEqual(chosen, []);
  assert.deepEqual(messages, [CHANGED_MEANWHILE]);
  assert.equal(cats.state.choosing, null);

  // An AI edit meanwhile counts as a change too.
  const second = cats.choose({ id: 201 });
  edits += 1;
  await second;
  assert.deepEqual(chosen, []);
  assert.equal(messages.length, 2);

  // Nothing changed: the cat's appearance is taken.
  await cats.choose({ id: 202 });
  assert.deepEqual(chosen, [{ template: 'shop_cat_202', productId: '202' }]);
});

test('the "cats" event of another account forgets the old list and the pending choice', async () => {
  const cats = createPurchasedCats({ api: fakeApi().api, getDraft: () => ({}) });
  cats.update({ scope: 42, items: [{ id: 1, owned: true }] });
  assert.equal(cats.state.loggedIn, true);
  assert.equal(cats.state.items.length, 1);
  cats.update({ scope: 0, items: [] });
  assert.equal(cats.state.loggedIn, false);
  assert.deepEqual(cats.state.items, []);
});

test('the brush cursor takes the tip colour, the brush colour or the length tool colour', () => {
  const brush = (tool) => ({ tool, color: '#8e7e74', gradient: { rootColor: '#625b55', tipColor: '#e4ded4' } });
  assert.deepEqual(
    ['gradient', 'color', 'grow', 'trim'].map((t) => brushCursorColor(brush(t))),
    ['#e4ded4', '#8e7e74', '#34b7a1', '#eb9a48'],
  );
});

test('beyond the silhouette only the fluffy lock style of long fur with a direction keeps grooming', () => {
  const g = (extra) => ({ tool: 'grow', lockStyle: 'fluffy', direction: [0, 1, 0], groom: { part: 'body' }, ...extra });
  for (const [gesture, style, expected] of [
    [g(), 'long', true],
    [g({ tool: 'gradient' }), 'long', true],
    [g({ lockStyle: 'flat' }), 'long', false],
    [g({ direction: null }), 'long', false],
    [g(), 'short', false],
    [g({ tool: 'trim' }), 'long', false],
    [g({ tool: 'color' }), 'long', false],
  ])
    assert.equal(groomsBeyondSilhouette(gesture, style), expected, JSON.stringify([gesture, style]));
});

test('the first direction of a drag reaches the grow dabs laid before it', () => {
  const fur = {
    groom: [
      { mode: 'grow', u: 0.1 },
      { mode: 'grow', u: 0.2 },
      { mode: 'trim', u: 0.3 },
      { mode: 'grow', u: 0.4, direction: [1, 0, 0] },
    ],
  };
  directFirstDabs(fur, 1, [0, -1, 0]);
  assert.deepEqual(
    fur.groom.map((d) => d.direction ?? null),
    [null, [0, -1, 0], null, [1, 0, 0]],
  );
});
