// The accessory shop's list as functions of the shop's state (see
// accessory-shop.js): loading the catalogue and the pages, painting the list
// with its holiday sections and empty states, the one-second tick, and the
// model download progress shown on the cards.

import { eventGroups, isHoliday, phaseSignature } from './store-sale.js';
import { needsLogin, progressNode } from './store-cards.js';
import { emptyState, listNeedsRepaint, paintEventSections } from './store-list.js';
import { listedAccessory, NOTE_LOADED } from './accessory-shop-rules.js';
import { paintShopControls } from './accessory-shop-view.js';
import { accessoryCard } from './accessory-shop-card.js';

export const shopQuery = (shop) => ({
  petType: shop.getCfg()?.petType === 'dog' ? 'dog' : 'cat',
  category: shop.mine() ? shop.myCategory : shop.category,
  rights: shop.filter,
  ownedOnly: shop.mine(),
});

export function resetShopList(shop) {
  renderShop(shop);
  if (!shop.shell.loggedIn()) return;
  shop.pager.reset(shopQuery(shop));
}

export async function reloadShop(shop) {
  const { shell, pager } = shop;
  const load = ++shop.loadCount;
  shop.loadError = null;
  shop.loginNeeded = false;
  if (!shell.loggedIn()) {
    shop.catalogue = [];
    pager.clear();
    shop.loginNeeded = true;
    renderShop(shop);
    return;
  }
  renderShop(shop);
  try {
    const answer = await shop.api().listAccessories(null, shopQuery(shop).petType);
    if (load !== shop.loadCount) return;
    shop.catalogue = answer && Array.isArray(answer.items) ? answer.items : [];
    shop.view.note.textContent = NOTE_LOADED;
    shop.loadedOnce = true;
    await pager.reset(shopQuery(shop));
  } catch (error) {
    if (load !== shop.loadCount) return;
    shop.catalogue = [];
    pager.clear();
    const message = shell.errorText(error);
    if (needsLogin(message, shell.loggedIn())) shop.loginNeeded = true;
    else shop.loadError = '配件暂时没加载出来';
    renderShop(shop);
  }
}

// A download progress event of the shop client, for the current account only.
export function showDownloadProgress(shop, event) {
  if (!event || typeof event !== 'object') return;
  if (String(event.scope ?? 0) !== String(shop.shell.scope() ?? 0)) return;
  const id = String(event.productId);
  if (event.phase === 'finished') shop.downloads.delete(id);
  else shop.downloads.set(id, event);
  for (const card of shop.view.root.querySelectorAll('.pet-store-card')) {
    if (card.dataset.productId !== id) continue;
    card.querySelector('.pet-store-progress')?.remove();
    const last = shop.downloads.get(id);
    if (last) card.querySelector('.pet-store-info').after(progressNode(shop.doc, card.dataset.name, last));
  }
}

function paintEmpty(shop, s, shown) {
  const { doc, view, shell } = shop;
  if (shop.loginNeeded) {
    view.empty.append(
      emptyState(doc, '登录后查看配件', '登录后，为你的小猫挑选喜欢的配件吧。', '去登录', () => shell.login()),
    );
  } else if (shop.loadError) {
    view.empty.append(emptyState(doc, shop.loadError, '请检查网络连接，稍后再试。', '重新加载', () => shop.reload()));
  } else if (!shop.loadedOnce && (s.loading || !s.page)) {
    view.empty.append(shop.node('p', 'pet-store-loading', '正在加载配件…'));
  } else if (!shown.length && !s.loading && !s.hasMore) {
    view.empty.append(emptyState(doc, '暂无符合条件的配件', '试试更换分类或权益筛选。'));
  }
}

export function renderShop(shop) {
  if (!shop.open) return;
  const { view } = shop;
  const now = shop.shell.now();
  const mine = shop.mine();
  paintShopControls(view, { category: shop.category, filter: shop.filter, myCategory: shop.myCategory, mine });

  const s = shop.pager.snapshot();
  view.list.inert = s.loading && s.page === 0;
  view.list.setAttribute('aria-busy', String(s.loading));
  const filters = { mine, filter: shop.filter, category: shop.category, myCategory: shop.myCategory };
  const shown = s.items.filter((item) => listedAccessory(item, filters, now));
  shop.signature = phaseSignature(s.items, now);
  view.status.textContent = '';
  view.events.replaceChildren();
  view.grid.replaceChildren();
  view.empty.replaceChildren();
  paintEmpty(shop, s, shown);
  const holiday = mine ? [] : shown.filter(isHoliday);
  const regular = mine ? shown : shown.filter((item) => !isHoliday(item));
  paintEventSections(shop.doc, view.events, eventGroups(holiday), {
    now,
    noun: ' 款限定配件',
    collapsed: shop.collapsed,
    card: (item) => accessoryCard(shop, item, now),
  });
  for (const item of regular) view.grid.append(accessoryCard(shop, item, now));
  view.grid.hidden = !regular.length;
  shop.repaintMore();
}

// The one-second tick: a sale or event phase that changed repaints the list.
export function tickShop(shop) {
  if (!shop.open) return;
  if (listNeedsRepaint(shop.view.root, shop.pager.snapshot().items, shop.signature, shop.shell.now())) renderShop(shop);
}
