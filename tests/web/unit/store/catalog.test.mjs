// The cursor store's rules: filters and sorting, actions and badges, the
// summary, and the purchase flow of the bridge.
import test from 'node:test';
import assert from 'node:assert/strict';

import {
  categoryOptions,
  filteredStoreProducts,
  keptCategory,
  purchaseConfirm,
  resolveStoreState,
  storeActionState,
  storeCardModel,
  storeGridModel,
  storeSummaryModel,
  visibleSelection,
} from '../../../../web/pages/store/catalog.js';
import { createStorePurchases } from '../../../../web/bridge/store.js';

const p = (productId, extra) => ({
  productId,
  name: productId,
  category: '静态光标',
  rating: 5,
  salesCount: 0,
  pricePoints: 100,
  priceText: '100积分',
  ...extra,
});

const catalogue = [
  p('a', { name: 'Aurora', category: 'neon', pricePoints: 300, rating: 4.5, salesCount: 10 }),
  p('b', { name: 'Breeze', pricePoints: 100, rating: 4.0, salesCount: 50, owned: true }),
  p('c', { name: 'Cocoa', subtitle: '暖色', pricePoints: 100, rating: 4.8, salesCount: 5 }),
  p('d', { name: 'Dune', pricePoints: 0, rating: 3.0, salesCount: 50, owned: true }),
];
const ids = (list) => list.map((x) => x.productId).join('');

test('filters and sorts the catalogue', () => {
  const cases = [
    [{}, 'bdca', 'recommended: owned first, then rating, then sales'],
    [{ sort: '价格升序' }, 'dcba', 'price ascending; equal prices by rating, highest first'],
    [{ sort: '销量优先' }, 'bdac', 'sales first; equal sales by rating'],
    [{ sort: '只看已拥有' }, 'bd', 'owned only, in catalogue order'],
    [{ search: '  NEON ' }, 'a', 'upper-case search finds a lower-case category'],
    [{ search: '暖' }, 'c', 'the subtitle is searched'],
    [{ category: '静态光标' }, 'bdc', 'one category'],
    [{ category: '静态光标', sort: '只看已拥有', search: 'dune' }, 'd', 'all filters together'],
  ];
  for (const [filters, expect, what] of cases)
    assert.equal(ids(filteredStoreProducts(catalogue, filters)), expect, what);
});

test('categories: distinct, sorted after 全部分类; the choice kept while it exists', () => {
  const options = categoryOptions([...catalogue, p('e', { category: '' }), p('f', { category: 'anime' })]);
  assert.deepEqual(options, ['全部分类', 'anime', 'neon', '静态光标']);
  assert.equal(keptCategory(options, 'neon'), 'neon');
  assert.equal(keptCategory(['全部分类'], 'neon'), '全部分类');
});

test('selection moves to the first visible product when filtered out', () => {
  const visible = filteredStoreProducts(catalogue, { sort: '只看已拥有' });
  assert.equal(visibleSelection(visible, 'a'), 'b');
  assert.equal(visibleSelection(visible, 'd'), 'd');
  assert.equal(visibleSelection([], 'a'), 'a');
});

test('actions and badges by ownership and install', () => {
  const cases = [
    [{ owned: true, installed: true }, '已安装', '已安装', 'green', '已安装'],
    [{ owned: true, installed: false }, '安装', '待安装', 'blue', '安装'],
    [{ owned: false, statusText: '限时' }, '购买', '限时', 'orange', '立即购买'],
    [{}, '购买', '可购买', 'orange', '立即购买'],
  ];
  for (const [extra, action, badge, tone, buy] of cases) {
    const product = p('x', extra);
    assert.equal(storeActionState(product).text, action);
    assert.deepEqual(resolveStoreState(product), { text: badge, tone });
    assert.equal(storeSummaryModel(product).buy.text, buy);
  }
  const none = storeSummaryModel(null);
  assert.deepEqual(
    [none.badge.text, none.name, none.price, none.coverText, none.buy.disabled, none.previewDisabled],
    ['未选择', '未选择商品', '0积分', '未选中', true, true],
  );
});

test('card and summary texts', () => {
  const card = storeCardModel(
    p('x', { rating: 4, salesCount: 12, includedCount: 17, description: '说明', originalPriceText: '200积分' }),
  );
  assert.deepEqual(
    [card.ratingText, card.includedText, card.subtitle, card.originalPriceText],
    ['4.0 分 · 12 人买过', '17 状态', '说明', '200积分'],
  );
  const summary = storeSummaryModel(
    p('x', { includedCount: 9, rating: 4.25, salesCount: 3, coverUrl: 'http://x/c.png' }),
  );
  assert.deepEqual(summary.lines, ['静态光标 · 9 个状态', '4.3 分 · 3 人买过']);
  assert.equal(summary.coverText, '加载中...');
  assert.equal(
    purchaseConfirm(p('x', { name: '极光' }), 250).message,
    '确认购买 极光 吗？\n将扣减 100积分，当前积分 250。',
  );
});

function network(script) {
  const calls = [];
  const gates = [];
  const request = async (action, data) => {
    calls.push([action, data]);
    if (action === 'buyStore' && script.holdBuy) await new Promise((resolve) => gates.push(resolve));
    const answer = script[action];
    if (answer instanceof Error) throw answer;
    return answer ?? null;
  };
  return { calls, request, open: () => gates.splice(0).forEach((g) => g()) };
}

test('purchase: buy, refresh, install, one purchase per product at a time', async () => {
  const net = network({
    holdBuy: true,
    buyStore: { message: '购买成功', afterPoints: 10 },
    installStore: { installedDir: '/p/A', selectedName: 'A' },
  });
  const { purchaseStore } = createStorePurchases({ request: net.request, log: () => {} });
  const first = purchaseStore('7');
  await assert.rejects(purchaseStore('7'), { message: '正在处理购买请求' });
  const other = purchaseStore('8');
  net.open();
  assert.deepEqual(await first, { message: '购买成功', afterPoints: 10, installedDir: '/p/A', selectedName: 'A' });
  await other;
  assert.deepEqual(
    net.calls
      .filter(([a]) => a === 'installStore')
      .map(([, d]) => d.id)
      .sort(),
    ['7', '8'],
    'another product is bought alongside',
  );
  const again = purchaseStore('7');
  net.open();
  assert.ok(await again, 'free again once settled');
});

test('purchase: a failed install still answers the purchase; a failed refresh is only logged', async () => {
  const logged = [];
  const net = network({
    buyStore: { message: '购买成功' },
    store: new Error('网络错误'),
    installStore: new Error("Error invoking remote method 'network': Error: 下载失败"),
  });
  const { purchaseStore } = createStorePurchases({ request: net.request, log: (e) => logged.push(e.message) });
  assert.deepEqual(await purchaseStore('7'), { message: '购买成功，安装失败：下载失败', installError: true });
  assert.deepEqual(logged, ['网络错误']);
  assert.deepEqual(
    net.calls.map(([a, d]) => [a, d]),
    [
      ['buyStore', { id: '7' }],
      ['store', undefined],
      ['installStore', { id: '7' }],
    ],
  );

  const refused = network({ buyStore: new Error('积分不足') });
  await assert.rejects(createStorePurchases({ request: refused.request }).purchaseStore('7'), { message: '积分不足' });
  assert.equal(refused.calls.length, 1, 'nothing is installed after a refused purchase');
});

// A failed request, or one still on its way, never reads as an empty
// catalogue ("0 款商品" / "没有匹配的商品"): without a list the failure comes
// with a retry, and a list that was shown stays with the failure above it.
test('the store grid tells a failed or pending load apart from an empty catalogue', () => {
  const two = [p('a'), p('b')];
  const cases = [
    ['signed out', { signedIn: false }, { count: '', block: '登录后查看产品商店', notice: null }],
    [
      'signed out with a failure',
      { signedIn: false, failure: '登录已失效，请重新登录' },
      { count: '', block: '登录后查看产品商店', notice: null },
    ],
    [
      'first load on its way',
      { signedIn: true, loading: true },
      { count: '', block: '正在加载商品，请稍候…', notice: null },
    ],
    ['not loaded yet in this session', { signedIn: true }, { count: '', block: '正在加载商品，请稍候…', notice: null }],
    [
      'first load failed',
      { signedIn: true, failure: '服务器开小差了' },
      { count: '', block: '商品加载失败', text: '服务器开小差了', retry: '重新加载', notice: null },
    ],
    [
      'retry of a failed load on its way',
      { signedIn: true, loading: true, failure: 'x' },
      { count: '', block: '正在加载商品，请稍候…', notice: null },
    ],
    [
      'refresh failed over a good list',
      { signedIn: true, products: 2, visible: two, fetched: true, failure: 'HTTP 状态错误 500' },
      { count: '2 款商品', block: null, notice: '商品刷新失败：HTTP 状态错误 500' },
    ],
    [
      'a good list',
      { signedIn: true, products: 2, visible: two, fetched: true },
      { count: '2 款商品', block: null, notice: null },
    ],
    [
      'filters that match nothing',
      { signedIn: true, products: 2, visible: [], fetched: true },
      { count: '0 款商品', block: '没有匹配的商品', notice: null },
    ],
    [
      'the server has no products',
      { signedIn: true, fetched: true },
      { count: '0 款商品', block: '没有匹配的商品', notice: null },
    ],
  ];
  for (const [what, input, want] of cases) {
    const got = storeGridModel(input);
    assert.equal(got.count, want.count, what);
    assert.equal(got.block ? got.block.title : null, want.block, what);
    if (want.text !== undefined) assert.equal(got.block.text, want.text, what);
    if (want.retry !== undefined) assert.equal(got.block.retry, want.retry, what);
    assert.equal(got.notice ? got.notice.text : null, want.notice, what);
    if (got.notice) assert.equal(got.notice.retry, '重新加载', what);
  }
});
