// The accessory shop view of the pet settings page ("配件商店" and "我的配件"):
// the category sidebar, the list filters, the paged masonry list with its
// holiday event sections, cards that buy, wear or try an accessory, the
// model download progress on a card, and the one-second countdown ticker.
//
// createAccessoryShop(doc, {api, persist, getCfg, getPet, shell, onPurchased})
//   → {root, open(), close(), reload(), state}

import { createStorePager, observeStorePager } from './store-pager.js';
import { installStoreMasonry } from './store-masonry.js';
import { nodeMaker } from './store-cards.js';
import { buildShopView, wireShopControls } from './accessory-shop-view.js';
import { reloadShop, renderShop, resetShopList, showDownloadProgress, tickShop } from './accessory-shop-list.js';
import { openFittingPanel, closeFittingPanel, resetFittingPanel } from './fitting-panel.js';

export {
  SHOP_CATEGORIES,
  LIST_FILTERS,
  MY_CATEGORIES,
  NOTE_BEFORE,
  NOTE_LOADED,
  listedAccessory,
  equipCall,
  tryOnAction,
  isEquipped,
} from './accessory-shop-rules.js';

// A new account scope (or the first open): the list starts again.
function restart(shop) {
  shop.lastScope = shop.shell.scope();
  shop.collapsed.clear();
  shop.downloads.clear();
  shop.reload();
}

export function createAccessoryShop(doc, { api, persist, getCfg, getPet = () => null, shell, onPurchased = () => {} }) {
  const view = buildShopView(doc);
  const { root } = view;
  const shop = {
    doc,
    node: nodeMaker(doc),
    api,
    persist,
    getCfg,
    getPet,
    shell,
    onPurchased,
    view,
    open: false,
    category: 'all',
    filter: 'all',
    myCategory: 'all',
    catalogue: [],
    loadCount: 0,
    loadError: null,
    loginNeeded: false,
    loadedOnce: false,
    lastScope: null,
    equipping: false,
    signature: '',
    ticker: null,
    offProgress: null,
    tryOn: null,
    collapsed: new Set(),
    downloads: new Map(), // product id -> last progress event
    mine: () => shop.category === 'purchased',
    // The fitting editor of an owned accessory that is not worn from the
    // wardrobe (another pet's), shown in the shop under its head.
    openProperties: (item) =>
      openFittingPanel(
        view.fitting,
        {
          category: item.category,
          style: item.style,
          code: String(item.id),
          name: item.name || String(item.id),
          productId: item.productId,
        },
        { api, getPet },
      ),
    render: () => renderShop(shop),
    reload: () => reloadShop(shop),
  };
  shop.pager = createStorePager({ request: (q) => api().pageAccessories(q), onChange: () => shop.render() });
  shop.repaintMore = observeStorePager(view.more, shop.pager, () => shop.open && !root.hidden);
  const disposeMasonry = installStoreMasonry(view.list);

  const choose = (key) => (value) => {
    shop[key] = value;
    resetShopList(shop);
  };
  wireShopControls(view, shop, {
    selectCategory: choose('category'),
    selectFilter: choose('filter'),
    selectMyCategory: choose('myCategory'),
    reload: () => shop.reload(),
  });

  return {
    root,
    open() {
      if (shop.open) return;
      shop.open = true;
      root.hidden = false;
      if (!shop.offProgress && typeof api().onAccessoryDownloadProgress === 'function') {
        shop.offProgress = api().onAccessoryDownloadProgress((event) => showDownloadProgress(shop, event));
      }
      if (shell.scope() !== shop.lastScope) restart(shop);
      else shop.render();
      shop.ticker = setInterval(() => tickShop(shop), 1000);
    },
    close() {
      shop.open = false;
      root.hidden = true;
      if (shop.ticker) clearInterval(shop.ticker);
      shop.ticker = null;
    },
    // The account changed: a new scope starts again.
    accountChanged() {
      shop.tryOn?.requestClose();
      resetFittingPanel(view.fitting);
      shop.downloads.clear();
      shop.lastScope = null;
      shop.loadedOnce = false;
      shop.catalogue = [];
      shop.pager.clear();
      if (shop.open) restart(shop);
    },
    reload: shop.reload,
    // The page closes: lists and downloads are dropped.
    clear() {
      closeFittingPanel(view.fitting);
      shop.loadCount += 1;
      shop.pager.clear();
      shop.catalogue = [];
      shop.downloads.clear();
      shop.lastScope = null;
      shop.loadedOnce = false;
    },
    dispose() {
      shop.tryOn?.requestClose();
      this.close();
      disposeMasonry();
      if (shop.offProgress) shop.offProgress();
    },
    state: {
      get items() {
        return shop.pager.snapshot().items;
      },
      get catalogue() {
        return shop.catalogue;
      },
      get category() {
        return shop.category;
      },
      get filter() {
        return shop.filter;
      },
      get downloads() {
        return new Map(shop.downloads);
      },
    },
  };
}
