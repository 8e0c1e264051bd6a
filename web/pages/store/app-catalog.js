// The cursor store ("产品商店" with "光标皮肤"): search, category and sort
// filters, the product cards, the summary of the selected product, and the
// buy and install flow that ends in "我的产品". Uses the page shell's globals.
import {
  categoryOptions,
  filteredStoreProducts,
  keptCategory,
  installedLocalName,
  purchaseConfirm,
  refreshedStatus,
  storeCardModel,
  storeGridModel,
  storeProducts,
  storeSelectedStatus,
  storeSummaryModel,
  visibleSelection,
  ALL_CATEGORIES,
  SORT_OPTIONS,
} from './catalog.js';
import { ensureGridHead, showLocalProduct } from '../cursor/app-products.js';

const filters = { search: '', category: ALL_CATEGORIES, sort: SORT_OPTIONS[0] };
let filterNodes = null;
let categoryList = [];
let storeLoading = null;
let summary = null;

const signedIn = () => Boolean(state && state.session && typeof state.session === 'object');

// The catalogue loads of the current session: whether one succeeded and the
// last one's failure. Another session (a login, a logout, a session the
// server ended) starts afresh.
const sessionKey = () => (signedIn() ? String(state.session.token || '') : '');
let storeLoad = { key: '', fetched: false, failure: null };
function currentLoad() {
  if (storeLoad.key !== sessionKey()) storeLoad = { key: sessionKey(), fetched: false, failure: null };
  return storeLoad;
}

function buildFilters(section) {
  section.textContent = '';
  const search = el('input', 'store-search');
  search.type = 'search';
  search.placeholder = '搜索鼠标主题';
  search.setAttribute('aria-label', '搜索商品');
  search.id = 'store-search';
  search.addEventListener('input', () => {
    filters.search = search.value;
    renderGrid();
    renderSide();
  });
  const category = el('select', 'store-select');
  category.id = 'store-category';
  category.setAttribute('aria-label', '分类');
  category.addEventListener('change', () => {
    filters.category = category.value;
    renderGrid();
    renderSide();
  });
  const sort = el('select', 'store-select');
  sort.id = 'store-sort';
  sort.setAttribute('aria-label', '排序');
  for (const option of SORT_OPTIONS) sort.append(new Option(option, option));
  sort.addEventListener('change', () => {
    filters.sort = sort.value;
    renderGrid();
    renderSide();
  });
  const refresh = button('刷新', 'ghost-button', refreshCatalog);
  refresh.id = 'store-refresh';
  section.append(search, category, sort, el('span', 'spacer'), refresh);
  if (typeof window.enhanceSelect === 'function') {
    window.enhanceSelect(category);
    window.enhanceSelect(sort);
  }
  filterNodes = { section, search, category, sort };
  categoryList = [];
}

function refreshCategoryOptions(products) {
  const options = categoryOptions(products);
  if (options.join('\n') === categoryList.join('\n')) return;
  categoryList = options;
  const select = filterNodes.category;
  filters.category = keptCategory(options, filters.category);
  select.replaceChildren(...options.map((option) => new Option(option, option)));
  select.value = filters.category;
}

export function renderStoreFilters() {
  const section = $('store-filters');
  if (!section) return;
  if (!filterNodes || filterNodes.section !== section || !section.contains(filterNodes.search)) buildFilters(section);
  refreshCategoryOptions(storeProducts(state));
}

export function visibleStoreProducts() {
  return filteredStoreProducts(storeProducts(state), filters);
}

function coverBox(url) {
  const box = el('div', 'card-cover store-cover');
  if (url) {
    const img = el('img');
    img.alt = '';
    img.src = url;
    img.addEventListener('error', () => {
      img.remove();
      box.prepend(el('span', 'cover-empty', '暂无大图'));
    });
    box.append(img);
  } else {
    box.append(el('span', 'cover-empty', '暂无大图'));
  }
  box.append(el('span', 'cover-hint', '点击查看大图'));
  return box;
}

function selectStore(product) {
  selectedStoreId = product.productId;
  renderGrid();
  renderSide();
}

function createStoreCard(product) {
  const card = storeCardModel(product, selectedStoreId);
  const node = el('article', 'product-card store-card');
  node.dataset.id = card.id;
  node.tabIndex = 0;
  node.classList.toggle('active', card.selected);
  const cover = coverBox(card.coverUrl);
  if (card.owned) cover.append(el('span', 'cover-badge', '已拥有'));
  cover.addEventListener('click', (event) => {
    event.stopPropagation();
    selectStore(product);
    if (typeof window.openStorePreview === 'function') window.openStorePreview(product);
  });
  const body = el('div', 'card-body');
  const head = el('div', 'card-title-row');
  head.append(el('strong', 'card-title', card.name));
  if (card.category) head.append(el('span', 'pill', card.category));
  const price = el('div', 'card-price');
  price.append(el('strong', 'price', card.priceText));
  if (card.originalPriceText) price.append(el('s', 'price-before', card.originalPriceText));
  const action = button(card.action.text, card.action.kind === 'buy' ? 'primary-button' : 'ghost-button', (event) => {
    event.stopPropagation();
    selectedStoreId = product.productId;
    handleStoreAction(product);
  });
  action.classList.add('store-action');
  const foot = el('div', 'card-foot');
  foot.append(price, action);
  body.append(
    head,
    el('p', 'card-subtitle', card.subtitle),
    el('p', 'card-meta', card.ratingText),
    el('span', 'pill pill-muted', card.includedText),
    foot,
  );
  node.append(cover, body);
  const choose = () => {
    selectStore(product);
    setStatus(storeSelectedStatus(product));
  };
  node.addEventListener('click', choose);
  node.addEventListener('keydown', (event) => {
    if (event.target !== node) return;
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      choose();
    }
  });
  return node;
}

function retryButton(label) {
  const retry = button(label, 'ghost-button', refreshCatalog);
  retry.classList.add('store-retry');
  return retry;
}

export function renderStoreGrid(grid) {
  const visible = visibleStoreProducts();
  selectedStoreId = visibleSelection(visible, selectedStoreId);
  const load = currentLoad();
  const model = storeGridModel({
    signedIn: signedIn(),
    products: storeProducts(state).length,
    visible,
    loading: Boolean(storeLoading),
    fetched: load.fetched,
    failure: load.failure,
  });
  grid.className = 'product-grid store-grid';
  grid.textContent = '';
  const count = ensureGridHead().querySelector('.grid-count');
  count.textContent = model.count;
  count.hidden = !model.count;
  if (model.notice) {
    const notice = el('div', 'store-load-notice');
    notice.setAttribute('role', 'alert');
    notice.append(el('span', '', model.notice.text), retryButton(model.notice.retry));
    grid.append(notice);
  }
  if (model.block) {
    const block = el('div', 'empty-block');
    block.append(el('strong', '', model.block.title));
    if (model.block.text) block.append(el('p', '', model.block.text));
    if (model.block.retry) block.append(retryButton(model.block.retry));
    grid.append(block);
    return;
  }
  for (const product of visible) grid.append(createStoreCard(product));
}

// --- the summary of the selected product ----------------------------------------------

function buildSummary() {
  const body = document.querySelector('#workspace .content-body');
  const node = el('aside', 'store-side');
  node.id = 'store-side';
  const badge = el('span', 'pill');
  const name = el('strong', 'side-title');
  const lines = el('div', 'side-lines');
  const price = el('strong', 'side-price');
  const cover = el('div', 'side-cover');
  const preview = button('看大图', 'ghost-button', () => {
    const product = selectedStoreProduct();
    if (product && typeof window.openStorePreview === 'function') window.openStorePreview(product);
  });
  const buy = button('立即购买', 'primary-button', () => {
    const product = selectedStoreProduct();
    if (product) handleStoreAction(product);
  });
  buy.id = 'store-buy';
  const card = el('section', 'side-card');
  card.append(badge, name, lines, price, cover, preview, buy);
  node.append(card);
  if (body) body.append(node);
  summary = { node, badge, name, lines, price, cover, preview, buy, coverUrl: null };
}

export function renderStoreSummary(visibleMode) {
  if (!summary || !summary.node.isConnected) buildSummary();
  summary.node.hidden = !visibleMode;
  if (!visibleMode) return;
  const visible = visibleStoreProducts();
  const product = visible.find((p) => p.productId === selectedStoreId) || null;
  const model = storeSummaryModel(product);
  summary.badge.textContent = model.badge.text;
  summary.badge.className = `pill${model.badge.tone ? ` pill-${model.badge.tone}` : ''}`;
  summary.name.textContent = model.name;
  summary.lines.replaceChildren(...model.lines.map((line) => el('p', '', line)));
  summary.price.textContent = model.price;
  if (summary.coverUrl !== model.coverUrl || !summary.cover.firstChild) {
    summary.coverUrl = model.coverUrl;
    summary.cover.textContent = '';
    const placeholder = el('span', 'cover-empty', model.coverText);
    summary.cover.append(placeholder);
    if (model.coverUrl) {
      const img = el('img');
      img.alt = '';
      img.addEventListener('load', () => placeholder.remove());
      img.addEventListener('error', () => {
        img.remove();
        placeholder.textContent = '暂无图';
      });
      img.src = model.coverUrl;
      summary.cover.append(img);
    }
  }
  summary.preview.disabled = model.previewDisabled;
  summary.buy.textContent = model.buy.text;
  summary.buy.disabled = model.buy.disabled;
}

// --- catalogue and actions ---------------------------------------------------------------

function takeState(next) {
  if (next && typeof next === 'object') state = next;
  syncSelection();
  renderAll();
}

// One catalogue load at a time. It answers the state with the fresh list;
// a failure is kept for the session it ran in, and the list that was shown
// stays (the server's reply changes nothing on failure).
function loadCatalog() {
  if (storeLoading) return storeLoading;
  const load = currentLoad();
  storeLoading = (async () => {
    try {
      const next = await api.refreshStore();
      load.fetched = true;
      load.failure = null;
      return next;
    } catch (error) {
      load.failure = errorMessage(error);
      throw error;
    } finally {
      storeLoading = null;
    }
  })();
  renderAll();
  return storeLoading;
}

async function ensureStoreLoaded() {
  if (!signedIn() || storeProducts(state).length > 0) return;
  try {
    takeState(await loadCatalog());
  } catch (error) {
    showToast(errorMessage(error), 'error');
    await refreshState().catch(() => {});
  }
}
window.ensureStoreLoaded = ensureStoreLoaded;

async function refreshCatalog() {
  try {
    takeState(await loadCatalog());
    setStatus(refreshedStatus(storeProducts(state).length));
  } catch (error) {
    showToast(errorMessage(error), 'error');
    renderAll();
  }
}

async function handleStoreAction(product) {
  const id = product.productId;
  try {
    if (product.owned === true && product.installed === true) {
      const name = installedLocalName(state, product.installedDir);
      showLocalProduct(name);
      setStatus(`已安装商品：${product.name}。`);
      return;
    }
    if (product.owned === true) {
      const answer = await api.installStore(id);
      await refreshState();
      showLocalProduct(installedLocalName(state, answer && answer.installedDir));
      const text = (answer && answer.message) || '安装完成。';
      setStatus(text);
      showToast(text, 'success');
      return;
    }
    const points = state && state.session ? state.session.points : 0;
    if (!(await confirmDialog(purchaseConfirm(product, points)))) return;
    const answer = await api.purchaseStore(id);
    await refreshState();
    if (answer && answer.installedDir) showLocalProduct(installedLocalName(state, answer.installedDir));
    const text = (answer && answer.message) || '购买完成。';
    setStatus(text);
    showToast(text, answer && answer.installError ? 'error' : 'success');
  } catch (error) {
    showToast(errorMessage(error), 'error');
  }
}
