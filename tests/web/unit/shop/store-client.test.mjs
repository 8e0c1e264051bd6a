// The shop client of the main window: page queries, purchase quotes, one
// purchase per product with a stable request id for retries, the account
// generation, and the checks of downloaded cat designs and works.
import test from 'node:test';
import assert from 'node:assert/strict';

import { pageFields, pageQuery } from '../../../../web/utils/store-page.js';
import { createStore } from '../../../../web/bridge/store.js';
import { checkQuote, publishPayload } from '../../../../web/bridge/shop-checks.js';

const design = (templateId, extra = {}) =>
  JSON.stringify({
    format: 'fernwick-cat',
    version: 1,
    name: '花花',
    templateId,
    skin: {
      id: templateId,
      species: 'cat',
      fur: '#c98a4b',
      headScale: [1, 1, 1],
      bodyScale: [1, 1, 1],
      noseScale: [1, 1],
    },
    appearance: { version: 1, baseModel: 'cat-v1', template: templateId },
    ...extra,
  });

// A network double: answers by action, records calls, and can hold answers back.
function network(answers = {}) {
  const calls = [];
  const held = [];
  const request = (action, data = null) => {
    calls.push({ action, data });
    const answer = answers[action];
    if (answer === 'hold') return new Promise((resolve, reject) => held.push({ resolve, reject }));
    if (answer instanceof Error) return Promise.reject(answer);
    return Promise.resolve(typeof answer === 'function' ? answer(data) : (answer ?? null));
  };
  return { calls, held, request };
}

class Target extends EventTarget {}
const counter = () => {
  let n = 0;
  return () => `id-${++n}`;
};

test('pageQuery: defaults, order and refusals', () => {
  assert.equal(
    pageQuery({}),
    'petType=cat&category=all&rights=all&source=all&event=all&ownedOnly=false&pageNum=1&pageSize=24',
  );
  assert.deepEqual(
    pageFields({
      petType: 'dog',
      category: 'rug',
      ownedOnly: true,
      pageNum: 3,
      pageSize: 60,
      event: '1234567890123456789',
      rights: null,
    }),
    {
      petType: 'dog',
      category: 'rug',
      rights: 'all',
      source: 'all',
      event: '1234567890123456789',
      ownedOnly: 'true',
      pageNum: '3',
      pageSize: '60',
    },
  );
  assert.equal(pageFields({ ownedOnly: 'true' }).ownedOnly, 'false', 'only the boolean true sets ownedOnly');
  const refused = [
    [{ pageSize: 61 }, '无效的分页参数'],
    [{ pageSize: 0 }, '无效的分页参数'],
    [{ pageNum: 100001 }, '无效的分页参数'],
    [{ pageNum: 1.5 }, '无效的分页参数'],
    [{ event: '12345678901234567890' }, '无效的限定活动'],
    [{ event: 'holiday' }, '无效的限定活动'],
    [{ category: 'hat' }, '无效的商店筛选条件'],
    [{ petType: 'bird' }, '无效的商店筛选条件'],
    [{ rights: 'owned' }, '无效的商店筛选条件'],
    [{ source: 1 }, '无效的商店筛选条件'],
  ];
  for (const [input, message] of refused) assert.throws(() => pageQuery(input), { message }, JSON.stringify(input));
});

test('purchase quotes: plan keys and prices', () => {
  for (const [plan, price] of [
    ['permanent', 0],
    ['days-9999', 12345678],
    ['days-1', '30'],
  ]) {
    assert.doesNotThrow(() => checkQuote(plan, price), `${plan} ${price}`);
  }
  for (const [plan, price] of [
    ['days-0', 1],
    ['days-01', 1],
    ['days-10000', 1],
    ['forever', 1],
    ['permanent', 123456789],
    ['permanent', -1],
    ['permanent', '1e3'],
    ['permanent', ''],
  ]) {
    assert.throws(() => checkQuote(plan, price), { message: '套餐或价格无效' }, `${plan} ${price}`);
  }
});

test('an invalid plan is refused before any request', async () => {
  const net = network();
  const store = createStore({ request: net.request, target: null, uuid: counter() });
  await assert.rejects(store.purchaseAccessory('301', 'days-0', 10), { message: '套餐或价格无效' });
  await assert.rejects(store.pageAccessories({ pageSize: 61 }), { message: '无效的分页参数' });
  assert.deepEqual(net.calls, []);
});

test('one purchase per product; a failed quote keeps its request id, a success forgets it', async () => {
  const net = network({ buyAccessory: 'hold' });
  const store = createStore({ request: net.request, target: null, uuid: counter() });
  const first = store.purchaseAccessory('301', 'permanent', 30);
  await assert.rejects(
    store.purchaseAccessory('301', 'days-7', 10),
    { message: '正在处理购买请求' },
    'another plan of the same product',
  );
  const other = store.purchaseAccessory('302', 'permanent', 30);
  assert.equal(net.calls.length, 2);
  net.held[0].reject(new Error('网络错误'));
  await assert.rejects(first, { message: '网络错误' });
  net.held[1].resolve({ id: '302' });
  await other;

  const retry = store.purchaseAccessory('301', 'permanent', 30);
  net.held[2].resolve({ id: '301', expiresAt: null });
  await retry;
  const again = store.purchaseAccessory('301', 'permanent', 30);
  net.held[3].resolve({});
  await again;
  const changed = store.purchaseAccessory('301', 'days-7', 10);
  net.held[4].resolve({});
  await changed;
  const ids = net.calls.map((c) => [c.data.id, c.data.body.requestId]);
  assert.deepEqual(ids, [
    ['301', 'id-1'],
    ['302', 'id-2'],
    ['301', 'id-1'],
    ['301', 'id-3'],
    ['301', 'id-4'],
  ]);
  assert.deepEqual(net.calls[0].data.body, { pricePoints: 30, planKey: 'permanent', requestId: 'id-1' });
});

test('a cat purchase reloads the owned cats and dispatches them', async () => {
  const owned = { items: [{ id: '201', productId: '201', owned: true }], scope: 42 };
  const net = network({ buyCat: { id: '201', expiresAt: 1 }, cats: owned });
  const target = new Target();
  const seen = [];
  target.addEventListener('cats', (event) => seen.push(event.detail));
  const store = createStore({ request: net.request, target, uuid: counter() });
  assert.deepEqual(await store.purchaseCat('201', 'days-30', '40'), { id: '201', expiresAt: 1 });
  assert.deepEqual(
    net.calls.map((c) => c.action),
    ['buyCat', 'cats'],
  );
  assert.deepEqual(seen, [owned]);
});

test('an account change: the owned cats of the old account are dropped, answers of the old generation fail', async () => {
  const net = network({ cats: 'hold' });
  const target = new Target();
  const seen = [];
  target.addEventListener('cats', (event) => seen.push(event.detail));
  const store = createStore({ request: net.request, target, uuid: counter() });
  const pending = store.cats();
  store.accountChanged(7);
  assert.deepEqual(seen, [{ scope: 7, items: [] }]);
  assert.equal(store.scope, 7);
  net.held[0].resolve({ items: [{ id: 'old' }] });
  await assert.rejects(pending, { message: '账号已切换' });
  net.held[1].resolve({ items: [], scope: 7 });
  await new Promise((r) => setTimeout(r, 0));
  assert.deepEqual(seen.at(-1), { items: [], scope: 7 });
});

test('accessory previews use the product id from the loaded pages', async () => {
  const calls = [];
  const net = network({ accessoryPage: { items: [{ id: 'cat.headwear.beret', productId: '301' }] } });
  const store = createStore({
    request: net.request,
    target: null,
    accessoryResource: async (code, options) => {
      calls.push([code, options]);
      return {};
    },
  });
  await store.pageAccessories({ category: 'headwear' });
  assert.deepEqual(net.calls[0].data.category, 'headwear');
  await store.previewAccessory('cat.headwear.beret');
  assert.deepEqual(calls, [['cat.headwear.beret', { preview: true, id: '301' }]]);
});

test('saving a fitting refits the worn model in the pet window', async () => {
  const invoked = [];
  const store = createStore({
    request: async () => null,
    target: null,
    accessoryResource: async (code, options) => ({ config: { id: code, saved: options.save } }),
    invoke: async (command, args) => {
      invoked.push([command, args]);
    },
  });
  const saved = await store.saveAccessoryConfig('cat.rug.mat', { id: 'cat.rug.mat' }, { reset: 1 });
  assert.deepEqual(saved, { id: 'cat.rug.mat', saved: { id: 'cat.rug.mat' } });
  assert.deepEqual(invoked, [['preview', { config: saved }]]);
});

test('cat designs: matching id and template, size limit', async () => {
  const ok = { id: '201', templateId: 'tpl_a', configJson: design('tpl_a') };
  const cases = [
    [ok, null],
    [{ ...ok, id: '202' }, '无效的小猫配置'],
    [{ ...ok, configJson: '' }, '无效的小猫配置'],
    [{ ...ok, configJson: 'x'.repeat(2097153) }, '无效的小猫配置'],
    [{ ...ok, templateId: 'tpl_b' }, '商品与小猫配置不匹配'],
  ];
  for (const [reply, message] of cases) {
    const store = createStore({ request: async () => reply, target: null });
    if (message) await assert.rejects(store.previewCat('201'), { message }, JSON.stringify(reply).slice(0, 60));
    else assert.equal((await store.previewCat('201')).appearance.productId, '201');
  }
  const applied = [];
  const store = createStore({
    request: async () => ok,
    target: null,
    applyAppearance: async (a) => {
      applied.push(a);
      return 'cfg';
    },
  });
  assert.equal(await store.applyCat('201'), 'cfg');
  assert.equal(applied[0].baseSkin.id, 'tpl_a');
});

test('works: price rule, configuration check, publishing payload', async () => {
  const net = network({ acquire: { work: { id: 9, configJson: design('user_x') } }, cats: { items: [] } });
  const store = createStore({ request: net.request, target: null });
  await assert.rejects(store.acquireCatWork(9, 1000001), { message: '积分价格无效' });
  await assert.rejects(store.acquireCatWork(9, '12345678'), { message: '积分价格无效' });
  const got = await store.acquireCatWork(9, 50);
  assert.deepEqual(net.calls[0], { action: 'acquire', data: { id: '9', body: { pricePoints: 50 } } });
  assert.equal(JSON.parse(got.work.appearanceJson).productId, '9');
  assert.throws(
    () =>
      publishPayload(
        { appearance: null, sourceId: 's', coverData: 'data:image/jpeg;base64,AA', pricePoints: 1 },
        counter(),
      ),
    { message: '作品信息无效' },
  );
  const payload = publishPayload(
    {
      appearance: null,
      sourceId: 'w1',
      coverData: 'data:image/png;base64,QUJD',
      pricePoints: 10,
      name: '雪团',
      description: 'd'.repeat(600),
    },
    () => '12345678-aaaa-bbbb-cccc-1234567890ab',
  );
  assert.equal(payload.config.templateId, 'user_12345678aaaabbbbcccc1234567890ab');
  assert.equal(payload.config.skin.id, payload.config.templateId);
  assert.equal(payload.config.appearance.baseSkin.id, payload.config.templateId);
  assert.equal(payload.pricePoints, '10');
  assert.equal(payload.bytes, 'QUJD');
  assert.equal(payload.description.length, 500);
});
