// The cat catalogue of the coat panel: the "小猫商店" tab (official,
// user-published and holiday cats, paged with infinite scrolling) and the
// "我购买的产品" tab (the cats the user bought, with its own filters). The
// owned cats come from the shop client's "cats" event and replace the
// owned state of the cards, so a purchase shows at once.
//
// createCatCatalogue(doc, {api, persist, shell}) → {root, show(tab), hide(), reload(), state}

import { createStorePager, observeStorePager } from './store-pager.js';
import { installStoreMasonry } from './store-masonry.js';
import { nodeMaker } from './store-cards.js';
import { chipRow, storeList } from './store-list.js';
import { ALL_OWNED } from './cat-catalogue-rules.js';
import {
  forgetChoices,
  reloadCatalogue,
  renderCatalogue,
  resetCatalogueList,
  setProducts,
  tickCatalogue,
} from './cat-catalogue-list.js';

export {
  SHOP_SOURCES,
  SHOP_FILTERS,
  OWNED_SOURCES,
  OWNED_RIGHTS,
  listedCat,
  ownedCatMatches,
  ownedQuery,
  shopQuery,
} from './cat-catalogue-rules.js';

// The toolbar (the chip rows are filled when a tab is painted), the status
// line and the list frame.
function buildCatalogueView(doc) {
  const node = nodeMaker(doc);
  const root = node('div', 'pet-cat-catalogue');
  const toolbar = node('div', 'pet-cat-toolbar');
  const sources = chipRow(doc, 'pet-shop-filter-row pet-cat-sources', '小猫来源');
  const filters = chipRow(doc, 'pet-shop-filter-row pet-cat-filters', '权益筛选');
  const refresh = node('button', 'ghost-button pet-cat-refresh', '刷新小猫');
  refresh.type = 'button';
  const summary = node('span', 'pet-cat-summary');
  // The event choice is a chip row (the settings page turns selects into picture grids).
  const eventSelect = chipRow(doc, 'pet-shop-filter-row pet-cat-events', '活动类型');
  const clear = node('button', 'ghost-button pet-cat-clear', '清除筛选');
  clear.type = 'button';
  toolbar.append(sources, filters, eventSelect, summary, clear, refresh);
  const status = node('p', 'pet-cat-status');
  status.setAttribute('role', 'status');
  const { list, empty, events, grid, more } = storeList(doc, 'pet-cat-list', 'pet-cat-grid');
  root.append(toolbar, status, list);
  return { root, sources, filters, refresh, summary, eventSelect, clear, status, list, empty, events, grid, more };
}

// The chip rows change the shown tab's choices; "清除筛选" clears the bought tab's.
function wireToolbar(cat) {
  const { view } = cat;
  const choose = (change) => {
    change();
    resetCatalogueList(cat);
  };
  view.sources.addEventListener('click', (event) => {
    const b = event.target.closest('[data-source]');
    if (!b) return;
    choose(() => {
      if (cat.tab === 'owned') cat.owned = { ...cat.owned, source: b.dataset.source };
      else cat.source = b.dataset.source;
    });
  });
  view.filters.addEventListener('click', (event) => {
    const b = event.target.closest('[data-filter]');
    if (!b) return;
    choose(() => {
      if (cat.tab === 'owned') cat.owned = { ...cat.owned, rights: b.dataset.filter };
      else cat.filter = b.dataset.filter;
    });
  });
  view.eventSelect.addEventListener('click', (event) => {
    const b = event.target.closest('[data-event]');
    if (!b || b.dataset.event === cat.owned.event) return;
    choose(() => (cat.owned = { ...cat.owned, event: b.dataset.event }));
  });
  view.clear.addEventListener('click', () => choose(() => (cat.owned = { ...ALL_OWNED })));
  view.refresh.addEventListener('click', () => cat.reload());
}

// The shop client's "cats" event: the new owned cats (and a new scope).
function onCats(cat, detail) {
  if (!detail || typeof detail !== 'object') return;
  const { shell } = cat;
  if (detail.scope !== undefined && typeof shell.setScope === 'function') shell.setScope(detail.scope);
  if (!cat.tab) {
    if (detail.scope !== undefined) cat.scope = detail.scope;
    return;
  }
  if (setProducts(cat, detail)) {
    // another account: its try-on closes
    cat.tryOn?.requestClose();
    forgetChoices(cat);
    cat.reload();
  } else {
    renderCatalogue(cat);
  }
}

export function createCatCatalogue(doc, { api, persist, shell, getCfg = () => null }) {
  const view = buildCatalogueView(doc);
  const cat = {
    doc,
    node: nodeMaker(doc),
    api,
    persist,
    shell,
    getCfg,
    view,
    tab: null, // 'shop' | 'owned' while shown
    source: 'official',
    filter: 'all',
    owned: { ...ALL_OWNED },
    products: new Map(), // id -> owned cat
    scope: null,
    loadCount: 0,
    failure: null,
    loginNeeded: false,
    ticker: null,
    signature: '',
    collapsed: new Set(),
    switchTo: () => {},
    reload: () => reloadCatalogue(cat),
  };
  cat.pager = createStorePager({ request: (q) => api().pageCats(q), onChange: () => renderCatalogue(cat) });
  cat.repaintMore = observeStorePager(view.more, cat.pager, () => cat.tab !== null && view.root.isConnected);
  installStoreMasonry(view.list);
  wireToolbar(cat);
  if (typeof api().onCatsChanged === 'function') api().onCatsChanged((detail) => onCats(cat, detail));

  return {
    root: view.root,
    onSwitch(fn) {
      cat.switchTo = fn;
    },
    show(next) {
      const first = cat.tab === null;
      const changed = cat.tab !== next;
      cat.tab = next;
      if (first) {
        cat.ticker = setInterval(() => tickCatalogue(cat), 1000);
        cat.reload();
      } else if (changed) {
        resetCatalogueList(cat);
      } else {
        renderCatalogue(cat);
      }
    },
    hide() {
      cat.tab = null;
      if (cat.ticker) clearInterval(cat.ticker);
      cat.ticker = null;
    },
    reload: cat.reload,
    state: {
      get items() {
        return cat.pager.snapshot().items;
      },
      get products() {
        return new Map(cat.products);
      },
      get tab() {
        return cat.tab;
      },
    },
  };
}
