// The cat catalogue's list as functions of its state (see cat-catalogue.js):
// the owned cats and their scope, loading the pages, the toolbar of the shown
// tab, the list with its holiday sections and empty states, and the tick.

import { eventGroups, holidayPhase, isHoliday, isOwned, phaseSignature, PHASE_ORDER } from './store-sale.js';
import { needsLogin } from './store-cards.js';
import { chipButtons, emptyState, listNeedsRepaint, paintEventSections } from './store-list.js';
import {
  ALL_OWNED,
  isUserWork,
  listedCat,
  ownedCatMatches,
  ownedQuery,
  OWNED_RIGHTS,
  OWNED_SOURCES,
  SHOP_FILTERS,
  SHOP_SOURCES,
  shopQuery,
} from './cat-catalogue-rules.js';
import { catCard, withOwned } from './cat-catalogue-card.js';

const ownedFiltered = ({ source, rights, event }) => source !== 'all' || rights !== 'all' || event !== 'all';

// The owned cats of a list answer or a "cats" event; answers whether the
// account scope changed with it.
export function setProducts(cat, answer) {
  const items = answer && Array.isArray(answer.items) ? answer.items : [];
  cat.products = new Map(items.map((item) => [String(item.id), item]));
  const next = answer && answer.scope !== undefined && answer.scope !== null ? answer.scope : cat.shell.scope();
  const changed = cat.scope !== null && String(next) !== String(cat.scope);
  cat.scope = next;
  return changed;
}

// A new account: the bought tab's filters and the closed sections are dropped.
export function forgetChoices(cat) {
  cat.collapsed.clear();
  cat.owned = { ...ALL_OWNED };
}

const query = (cat) => (cat.tab === 'owned' ? ownedQuery(cat.owned) : shopQuery(cat.source, cat.filter));

export function resetCatalogueList(cat) {
  renderCatalogue(cat);
  if (!cat.tab) return;
  if (!cat.shell.loggedIn()) {
    cat.pager.clear();
    return;
  }
  cat.pager.reset(query(cat));
}

export async function reloadCatalogue(cat) {
  const { shell, pager } = cat;
  const load = ++cat.loadCount;
  cat.failure = null;
  cat.loginNeeded = false;
  if (!shell.loggedIn()) {
    cat.products = new Map();
    pager.clear();
    cat.loginNeeded = true;
    renderCatalogue(cat);
    return;
  }
  renderCatalogue(cat);
  try {
    const answer = await cat.api().listCats();
    if (load !== cat.loadCount) return;
    if (setProducts(cat, answer)) forgetChoices(cat);
    if (cat.tab) await pager.reset(query(cat));
  } catch (error) {
    if (load !== cat.loadCount) return;
    const message = shell.errorText(error);
    if (needsLogin(message, shell.loggedIn())) cat.loginNeeded = true;
    cat.failure = `小猫加载失败：${message}`;
    renderCatalogue(cat);
  }
}

// The bought tab's event choices: the fixed three, then every holiday of an
// owned cat, then the chosen one if it is none of these.
function eventOptions(cat, items) {
  const options = [
    ['all', '全部活动类型'],
    ['regular', '普通商品'],
    ['limited', '全部限定活动'],
  ];
  const seen = new Map();
  for (const [, item] of cat.products)
    if (isHoliday(item)) seen.set(String(item.holidayId), item.holidayName || '限定活动');
  for (const item of items)
    if (isHoliday(item) && (isOwned(item) || item.purchased))
      seen.set(String(item.holidayId), item.holidayName || '限定活动');
  for (const [id, name] of seen) options.push([id, name]);
  if (!options.some(([id]) => id === cat.owned.event)) options.push([cat.owned.event, '当前限定活动']);
  return options;
}

function paintToolbar(cat, items) {
  const { view, owned, doc } = cat;
  const shop = cat.tab === 'shop';
  view.sources.replaceChildren();
  view.filters.replaceChildren();
  const sourceButtons = chipButtons(doc, view.sources, shop ? SHOP_SOURCES : OWNED_SOURCES, 'source');
  for (const b of sourceButtons) b.classList.toggle('active', b.dataset.source === (shop ? cat.source : owned.source));
  const filterButtons = chipButtons(doc, view.filters, shop ? SHOP_FILTERS : OWNED_RIGHTS, 'filter');
  for (const b of filterButtons) b.classList.toggle('active', b.dataset.filter === (shop ? cat.filter : owned.rights));
  view.filters.hidden = shop && cat.source === 'builtin';
  view.eventSelect.hidden = shop;
  view.summary.hidden = shop;
  view.clear.hidden = shop;
  if (shop) return;
  view.eventSelect.replaceChildren();
  for (const b of chipButtons(doc, view.eventSelect, eventOptions(cat, items), 'event'))
    b.classList.toggle('active', b.dataset.event === owned.event);
  const filtered = ownedFiltered(owned);
  view.summary.textContent = `${filtered ? '筛选结果 ' : '已购买 '}${items.length} 款`;
  view.clear.disabled = !filtered;
}

function paintEmpty(cat, items) {
  const { doc, view } = cat;
  if (cat.tab === 'owned') {
    const anyOwned = items.some((item) => isOwned(item) || item.purchased) || cat.products.size > 0;
    if (anyOwned && ownedFiltered(cat.owned))
      view.empty.append(
        emptyState(doc, '暂无符合条件的产品', '', '清除筛选', () => {
          cat.owned = { ...ALL_OWNED };
          resetCatalogueList(cat);
        }),
      );
    else view.empty.append(emptyState(doc, '还没有购买的产品', '', '逛逛小猫商店', () => cat.switchTo('shop')));
  } else if (cat.source !== 'builtin') {
    const heading = cat.source === 'user' ? '暂无符合条件的用户发布小猫' : '暂无符合条件的官方发布小猫';
    view.empty.append(emptyState(doc, heading, ''));
  }
}

// The shown cats of the tab, split into holiday cats and the rest.
function shownCats(cat, items, now) {
  if (cat.tab === 'owned') {
    const shown = items.filter((item) => ownedCatMatches(item, cat.owned));
    return { shown, holiday: [], regular: shown };
  }
  const shown = items.filter((item) => listedCat(item, now));
  const { source } = cat;
  const regular =
    source === 'builtin'
      ? []
      : shown.filter(
          (item) =>
            !isHoliday(item) && (source === 'user' ? isUserWork(item) && item.mine !== true : !isUserWork(item)),
        );
  return { shown, holiday: shown.filter(isHoliday), regular };
}

export function renderCatalogue(cat) {
  if (!cat.tab) return;
  const { view, shell } = cat;
  const now = shell.now();
  const s = cat.pager.snapshot();
  view.list.inert = s.loading && s.page === 0;
  cat.signature = phaseSignature(s.items, now);
  const items = s.items.map((item) => withOwned(cat, item));
  view.status.textContent = cat.failure || '';
  view.status.hidden = !cat.failure;
  view.events.replaceChildren();
  view.grid.replaceChildren();
  view.empty.replaceChildren();
  const { shown, holiday, regular } = shownCats(cat, items, now);
  paintToolbar(cat, shown);
  const builtinLoggedOut = cat.tab === 'shop' && cat.source === 'builtin' && !shell.loggedIn();
  if (cat.loginNeeded && !builtinLoggedOut) {
    view.empty.append(
      emptyState(cat.doc, '登录后查看小猫', '登录后，挑选一只喜欢的小猫陪伴你吧。', '去登录', () => shell.login()),
    );
  } else if (!s.loading && !s.hasMore && !cat.failure && !holiday.length && !regular.length && shell.loggedIn()) {
    paintEmpty(cat, items);
  }
  const phase = (group) => PHASE_ORDER[holidayPhase(group.items[0], now)] ?? 9;
  paintEventSections(
    cat.doc,
    view.events,
    eventGroups(holiday).sort((a, b) => phase(a) - phase(b)),
    {
      now,
      noun: ' 款限定小猫',
      collapsed: cat.collapsed,
      card: (item) => catCard(cat, item, now),
    },
  );
  for (const item of regular) view.grid.append(catCard(cat, item, now));
  view.grid.hidden = !regular.length;
  cat.repaintMore();
}

export function tickCatalogue(cat) {
  if (!cat.tab) return;
  if (listNeedsRepaint(cat.view.root, cat.pager.snapshot().items, cat.signature, cat.shell.now())) renderCatalogue(cat);
}
