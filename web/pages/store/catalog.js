// The cursor store's page rules, free of the DOM: categories, search, sort
// and ownership filters, the card and summary texts, the action each product
// offers, and the purchase confirmation.

import { isObject } from '../../utils/values.js';

export const ALL_CATEGORIES = '全部分类';
export const SORT_OPTIONS = Object.freeze(['推荐排序', '价格升序', '销量优先', '只看已拥有']);

const num = (v) => (Number.isFinite(Number(v)) ? Number(v) : 0);
const text = (v) => (v === undefined || v === null ? '' : String(v));

export function storeProducts(state) {
  return state && isObject(state.store) && Array.isArray(state.store.products)
    ? state.store.products.filter(isObject)
    : [];
}

export function categoryOptions(products) {
  const found = new Set();
  for (const p of products) if (typeof p.category === 'string' && p.category) found.add(p.category);
  return [ALL_CATEGORIES, ...[...found].sort()];
}

// The choice kept when the options change: the current one while it exists.
export const keptCategory = (options, current) => (options.includes(current) ? current : ALL_CATEGORIES);

export function filteredStoreProducts(
  products,
  { search = '', category = ALL_CATEGORIES, sort = SORT_OPTIONS[0] } = {},
) {
  const needle = String(search).trim().toLowerCase();
  let list = products.filter((p) => {
    if (needle && ![p.name, p.subtitle, p.category].some((field) => text(field).toLowerCase().includes(needle)))
      return false;
    return category === ALL_CATEGORIES || p.category === category;
  });
  if (sort === '只看已拥有') return list.filter((p) => p.owned === true);
  const byRating = (a, b) => num(b.rating) - num(a.rating);
  list = [...list];
  if (sort === '价格升序') list.sort((a, b) => num(a.pricePoints) - num(b.pricePoints) || byRating(a, b));
  else if (sort === '销量优先') list.sort((a, b) => num(b.salesCount) - num(a.salesCount) || byRating(a, b));
  else
    list.sort(
      (a, b) => (b.owned === true) - (a.owned === true) || byRating(a, b) || num(b.salesCount) - num(a.salesCount),
    );
  return list;
}

// The selection after filtering: kept while visible, else the first visible product.
export function visibleSelection(visible, selectedId) {
  if (visible.some((p) => p.productId === selectedId)) return selectedId;
  return visible[0] ? visible[0].productId : selectedId;
}

export function storeActionState(p) {
  if (p.owned === true && p.installed === true) return { kind: 'open', text: '已安装' };
  if (p.owned === true) return { kind: 'install', text: '安装' };
  return { kind: 'buy', text: '购买' };
}

export function resolveStoreState(p) {
  if (p.owned === true && p.installed === true) return { text: '已安装', tone: 'green' };
  if (p.owned === true) return { text: '待安装', tone: 'blue' };
  return { text: p.statusText || '可购买', tone: 'orange' };
}

const ratingText = (p) => `${num(p.rating).toFixed(1)} 分 · ${num(p.salesCount)} 人买过`;

function storeCountText(count) {
  return `${count} 款商品`;
}

function storeEmptyModel(signedIn) {
  return signedIn
    ? { title: '没有匹配的商品', text: '换个关键词或分类，再看看其他鼠标主题。' }
    : { title: '登录后查看产品商店', text: '点击登录授权，登录后即可浏览、购买和安装鼠标主题。' };
}

const STORE_LOAD_TEXTS = Object.freeze({
  loading: '正在加载商品，请稍候…',
  failed: '商品加载失败',
  refreshFailed: '商品刷新失败：',
  retry: '重新加载',
});

// What the store grid shows: the count badge (empty while there is no
// catalogue to count), the cards, and the block or notice in their place.
// A request that failed, or one still on its way, never reads as an empty
// catalogue: without a list the grid shows the failure with a retry (or the
// loading line); with the last good list it keeps the list and puts the
// failure above it.
//   signedIn; products: how many the catalogue holds; visible: the products
//   after the filters; loading: a load runs; fetched: a load of this session
//   succeeded; failure: the last load's error text, or null
//   → { count, block: {title, text, retry} | null, notice: {text, retry} | null }
export function storeGridModel({
  signedIn,
  products = 0,
  visible = [],
  loading = false,
  fetched = false,
  failure = null,
}) {
  const failed = failure !== null && !loading;
  if (!signedIn) return { count: '', block: { ...storeEmptyModel(false), retry: null }, notice: null };
  if (!products) {
    if (failed)
      return {
        count: '',
        block: { title: STORE_LOAD_TEXTS.failed, text: failure, retry: STORE_LOAD_TEXTS.retry },
        notice: null,
      };
    if (loading || !fetched)
      return { count: '', block: { title: STORE_LOAD_TEXTS.loading, text: '', retry: null }, notice: null };
  }
  return {
    count: storeCountText(visible.length),
    block: visible.length ? null : { ...storeEmptyModel(true), retry: null },
    notice:
      products && failed
        ? { text: `${STORE_LOAD_TEXTS.refreshFailed}${failure}`, retry: STORE_LOAD_TEXTS.retry }
        : null,
  };
}

export function storeCardModel(p, selectedId = null) {
  return {
    id: p.productId,
    name: text(p.name),
    category: text(p.category),
    coverUrl: text(p.coverUrl),
    owned: p.owned === true,
    subtitle: text(p.subtitle || p.description),
    ratingText: ratingText(p),
    includedText: `${num(p.includedCount)} 状态`,
    priceText: text(p.priceText),
    originalPriceText: text(p.originalPriceText),
    action: storeActionState(p),
    selected: p.productId === selectedId,
  };
}

export const storeSelectedStatus = (p) => `已选择商店商品：${text(p.name)}，${text(p.priceText)}。`;

export function storeSummaryModel(p) {
  if (!p) {
    return {
      badge: { text: '未选择', tone: '' },
      name: '未选择商品',
      lines: ['选择一款商品查看购买信息'],
      price: '0积分',
      coverUrl: '',
      coverText: '未选中',
      previewDisabled: true,
      buy: { text: '立即购买', disabled: true },
    };
  }
  const action = storeActionState(p);
  return {
    badge: resolveStoreState(p),
    name: text(p.name),
    lines: [`${text(p.category)} · ${num(p.includedCount)} 个状态`, ratingText(p)],
    price: text(p.priceText),
    coverUrl: text(p.coverUrl),
    coverText: p.coverUrl ? '加载中...' : '暂无图',
    previewDisabled: !p.coverUrl,
    buy: { text: action.kind === 'buy' ? '立即购买' : action.text, disabled: false },
  };
}

export function purchaseConfirm(p, points) {
  return {
    title: '确认购买',
    message: `确认购买 ${text(p.name)} 吗？\n将扣减 ${text(p.priceText)}，当前积分 ${num(points)}。`,
    confirmText: '确认购买',
  };
}

export const previewTitle = (p) => `${text(p.name)} - 查看大图`;
export const previewFooter = (p) => `${text(p.category)} · ${num(p.includedCount)} 状态 · ${text(p.priceText)}`;
export const refreshedStatus = (count) => `产品商店已刷新，共 ${count} 款商品。`;

// The local product a store product's install points at.
export function installedLocalName(state, installedDir) {
  if (!installedDir) return null;
  const products = state && Array.isArray(state.products) ? state.products : [];
  const found = products.find((p) => isObject(p) && p.productDir === installedDir);
  return found ? found.name : null;
}
