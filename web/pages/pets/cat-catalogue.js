// The cat catalogue of the coat panel: the "小猫商店" tab (official,
// user-published and holiday cats, paged with infinite scrolling) and the
// "我购买的产品" tab (the cats the user bought, with its own filters). The
// owned cats come from the shop client's "cats" event and replace the
// owned state of the cards, so a purchase shows at once.
//
// createCatCatalogue(doc, {api, persist, shell}) → {root, show(tab), hide(), reload(), state}

import { createStorePager, observeStorePager } from './store-pager.js';
import { installStoreMasonry } from './store-masonry.js';
import {
  buyable,
  catBadge,
  catHint,
  displayedPlans,
  eventGroups,
  holidayPhase,
  isHoliday,
  isOwned,
  isPermanent,
  onSale,
  phaseSignature,
  productSaleWindow,
  productVisible,
  unavailableLabel,
  PHASE_ORDER,
} from './store-sale.js';
import {
  coverOf,
  eventSection,
  itemName,
  needsLogin,
  nodeMaker,
  saleCountdownNode,
  tickCountdowns,
} from './store-cards.js';
import { openPurchase, purchaseRunning } from './store-purchase.js';

export const SHOP_SOURCES = Object.freeze([
  ['builtin', '内置小猫'],
  ['official', '官方发布'],
  ['user', '用户发布'],
]);
export const SHOP_FILTERS = Object.freeze([
  ['all', '全部'],
  ['temporary', '限时拥有'],
  ['permanent', '永久拥有'],
  ['unowned', '未拥有'],
  ['free', '免费'],
  ['limited', '限时'],
]);
export const OWNED_SOURCES = Object.freeze([
  ['all', '全部'],
  ['official', '官方发布'],
  ['user', '用户发布'],
]);
export const OWNED_RIGHTS = Object.freeze([
  ['all', '全部'],
  ['permanent', '永久拥有'],
  ['temporary', '限时拥有'],
]);

const isUserWork = (item) => item.sourceType === 'user';

// The shop tab's listing rule: what the server sent, filtered again.
export function listedCat(item, now) {
  const holiday = isHoliday(item);
  if (!(isOwned(item) || item.purchased === true || holiday || displayedPlans(item).length)) return false;
  return (onSale(item) || holiday) && productVisible(item, now) && holidayPhase(item, now) !== 'offline';
}

// The bought tab's filters on the loaded items.
export function ownedCatMatches(item, { source, rights, event }) {
  if (!(isOwned(item) || item.purchased === true)) return false;
  if (source === 'user' && !isUserWork(item)) return false;
  if (source === 'official' && isUserWork(item)) return false;
  if (rights === 'permanent' && !isPermanent(item)) return false;
  if (rights === 'temporary' && isPermanent(item)) return false;
  if (event === 'regular' && isHoliday(item)) return false;
  if (event === 'limited' && !isHoliday(item)) return false;
  if (event !== 'all' && event !== 'regular' && event !== 'limited' && String(item.holidayId) !== event) return false;
  return true;
}

export const ownedQuery = ({ source, rights, event }) => ({
  ownedOnly: true,
  source,
  rights: rights === 'temporary' || rights === 'permanent' ? rights : 'all',
  event,
});

export const shopQuery = (source, filter) => (source === 'builtin' ? { event: 'limited' } : { source, rights: filter });

export function createCatCatalogue(doc, { api, persist, shell, getCfg = () => null }) {
  const node = nodeMaker(doc);
  const root = node('div', 'pet-cat-catalogue');
  const toolbar = node('div', 'pet-cat-toolbar');
  const sources = node('div', 'pet-shop-filter-row pet-cat-sources');
  sources.setAttribute('role', 'group');
  sources.setAttribute('aria-label', '小猫来源');
  const filters = node('div', 'pet-shop-filter-row pet-cat-filters');
  filters.setAttribute('role', 'group');
  filters.setAttribute('aria-label', '权益筛选');
  const refresh = node('button', 'ghost-button pet-cat-refresh', '刷新小猫');
  refresh.type = 'button';
  const summary = node('span', 'pet-cat-summary');
  // The event choice is a chip row (the settings page turns selects into picture grids).
  const eventSelect = node('div', 'pet-shop-filter-row pet-cat-events');
  eventSelect.setAttribute('role', 'group');
  eventSelect.setAttribute('aria-label', '活动类型');
  const clear = node('button', 'ghost-button pet-cat-clear', '清除筛选');
  clear.type = 'button';
  toolbar.append(sources, filters, eventSelect, summary, clear, refresh);
  const status = node('p', 'pet-cat-status');
  status.setAttribute('role', 'status');
  const list = node('div', 'pet-cat-list');
  const empty = node('div', 'pet-shop-empty');
  const events = node('div', 'pet-shop-events');
  const grid = node('div', 'pet-store-grid pet-cat-grid');
  const more = node('div');
  list.append(empty, events, grid, more);
  root.append(toolbar, status, list);

  let tab = null; // 'shop' | 'owned' while shown
  let source = 'official';
  let filter = 'all';
  let owned = { source: 'all', rights: 'all', event: 'all' };
  let products = new Map(); // id -> owned cat
  let scope = null;
  let loadCount = 0;
  let failure = null;
  let loginNeeded = false;
  let ticker = null;
  let signature = '';
  const collapsed = new Set();

  const pager = createStorePager({ request: (q) => api().pageCats(q), onChange: () => render() });
  const repaintMore = observeStorePager(more, pager, () => tab !== null && root.isConnected);
  installStoreMasonry(list);

  const chips = (row, entries, attr) =>
    entries.map(([id, label]) => {
      const b = node('button', 'pet-shop-chip', label);
      b.type = 'button';
      b.dataset[attr] = id;
      row.append(b);
      return b;
    });

  sources.addEventListener('click', (event) => {
    const b = event.target.closest('[data-source]');
    if (!b) return;
    if (tab === 'owned') owned = { ...owned, source: b.dataset.source };
    else source = b.dataset.source;
    resetList();
  });
  filters.addEventListener('click', (event) => {
    const b = event.target.closest('[data-filter]');
    if (!b) return;
    if (tab === 'owned') owned = { ...owned, rights: b.dataset.filter };
    else filter = b.dataset.filter;
    resetList();
  });
  eventSelect.addEventListener('click', (event) => {
    const b = event.target.closest('[data-event]');
    if (!b || b.dataset.event === owned.event) return;
    owned = { ...owned, event: b.dataset.event };
    resetList();
  });
  clear.addEventListener('click', () => {
    owned = { source: 'all', rights: 'all', event: 'all' };
    resetList();
  });
  refresh.addEventListener('click', () => reload());

  // The cards show the owned state of the owned-cat list.
  const withOwned = (item) => {
    const own = products.get(String(item.id));
    return own
      ? {
          ...item,
          owned: own.owned !== false,
          permanent: own.permanent === true || (own.permanent === undefined && item.permanent === true),
          expiresAt: own.expiresAt ?? item.expiresAt,
          purchased: true,
        }
      : item;
  };

  function setProducts(answer) {
    const items = answer && Array.isArray(answer.items) ? answer.items : [];
    products = new Map(items.map((item) => [String(item.id), item]));
    const next = answer && answer.scope !== undefined && answer.scope !== null ? answer.scope : shell.scope();
    const changed = scope !== null && String(next) !== String(scope);
    scope = next;
    return changed;
  }

  const query = () => (tab === 'owned' ? ownedQuery(owned) : shopQuery(source, filter));

  function resetList() {
    render();
    if (!tab) return;
    if (!shell.loggedIn()) {
      pager.clear();
      return;
    }
    pager.reset(query());
  }

  async function reload() {
    const mine = ++loadCount;
    failure = null;
    loginNeeded = false;
    if (!shell.loggedIn()) {
      products = new Map();
      pager.clear();
      loginNeeded = true;
      render();
      return;
    }
    render();
    try {
      const answer = await api().listCats();
      if (mine !== loadCount) return;
      if (setProducts(answer)) {
        collapsed.clear();
        owned = { source: 'all', rights: 'all', event: 'all' };
      }
      if (tab) await pager.reset(query());
    } catch (error) {
      if (mine !== loadCount) return;
      const message = shell.errorText(error);
      if (needsLogin(message, shell.loggedIn())) loginNeeded = true;
      failure = `小猫加载失败：${message}`;
      render();
    }
  }

  // The shop client's "cats" event: the new owned cats (and a new scope).
  function onCats(detail) {
    if (!detail || typeof detail !== 'object') return;
    if (detail.scope !== undefined && typeof shell.setScope === 'function') shell.setScope(detail.scope);
    if (!tab) {
      if (detail.scope !== undefined) scope = detail.scope;
      return;
    }
    const changed = setProducts(detail);
    if (changed) {
      collapsed.clear();
      owned = { source: 'all', rights: 'all', event: 'all' };
      reload();
    } else {
      render();
    }
  }
  if (typeof api().onCatsChanged === 'function') api().onCatsChanged(onCats);

  const wornId = () => {
    const appearance = getCfg()?.appearance;
    return appearance && typeof appearance.productId === 'string' ? appearance.productId : null;
  };

  async function onCard(item) {
    if (purchaseRunning()) {
      shell.toast('正在处理购买请求', 'error');
      return;
    }
    if (String(item.productId ?? item.id) === wornId()) return;
    if (isOwned(item)) {
      await persist(() => api().applyCat(item.productId ?? item.id));
      return;
    }
    openPurchase({
      item,
      kind: 'cat',
      api,
      shell,
      onBought: async (bought) => {
        await reload();
        await persist(() => api().applyCat(bought.productId ?? bought.id));
      },
      onChanged: () => reload(),
    });
  }

  function card(raw, now) {
    const item = withOwned(raw);
    const own = isOwned(item);
    const canBuy = buyable(item, now);
    const article = node('article', 'pet-store-card pet-cat-card');
    article.dataset.productId = String(item.productId ?? item.id);
    article.dataset.name = itemName(item);
    const main = node('button', 'pet-store-cover');
    main.type = 'button';
    main.append(coverOf(doc, item));
    main.append(node('span', `pet-store-badge${own ? ' is-owned' : ''}`, catBadge(item, now)));
    const worn = article.dataset.productId === wornId();
    const hint = worn ? '使用中' : catHint(item, now);
    main.append(node('span', 'pet-store-hint', hint));
    main.setAttribute('aria-label', `${itemName(item)}，${hint}`);
    main.disabled = purchaseRunning() || (!own && !canBuy);
    if (worn) {
      article.classList.add('is-equipped');
      main.setAttribute('aria-pressed', 'true');
    }
    main.addEventListener('click', () => onCard(item));
    const info = node('div', 'pet-store-info');
    info.append(node('strong', 'pet-store-name', itemName(item)));
    if (tab === 'owned' && isHoliday(item)) {
      const phase = holidayPhase(item, now);
      const edition = phase === 'offline' ? '活动已下架' : phase === 'ended' ? '已绝版' : '限定收藏';
      info.append(node('span', 'pet-store-chip pet-cat-edition', `${item.holidayName || '限定活动'} · ${edition}`));
    }
    const w = productSaleWindow(item, now);
    if (!own) {
      if (w) info.append(saleCountdownNode(doc, w, now));
      else
        info.append(
          node(
            'span',
            'pet-store-meta',
            isHoliday(item) ? '节假日限定 · 小猫' : isUserWork(item) ? '小猫 · 用户作品' : '小猫 · 官方花色',
          ),
        );
    } else if (isPermanent(item)) {
      info.append(node('span', 'pet-store-meta', '随时陪伴，永久有效'));
    }
    const rating =
      Number.isFinite(Number(item.rating)) && item.rating !== null ? Math.min(5, Math.max(0, Number(item.rating))) : 5;
    const stats = node('p', 'pet-store-stats');
    stats.append(
      node('span', '', `★${rating.toFixed(1)} 分`),
      node('span', '', `销量 ${Math.round(Number(item.salesCount) || 0).toLocaleString('zh-CN')}`),
    );
    info.append(stats);
    article.append(main, info);
    if (!own && !canBuy) {
      const state = node('button', 'pet-store-state', unavailableLabel(item, now));
      state.type = 'button';
      state.disabled = true;
      const actions = node('div', 'pet-store-card-actions');
      actions.append(state);
      article.append(actions);
    }
    return article;
  }

  function emptyState(heading, text, actionLabel, action) {
    const box = node('div', 'pet-store-empty');
    box.append(node('strong', '', heading));
    if (text) box.append(node('p', '', text));
    if (actionLabel) {
      const b = node('button', 'primary-button', actionLabel);
      b.type = 'button';
      b.addEventListener('click', action);
      box.append(b);
    }
    return box;
  }

  function paintToolbar(items) {
    const shop = tab === 'shop';
    sources.replaceChildren();
    filters.replaceChildren();
    const sourceButtons = chips(sources, shop ? SHOP_SOURCES : OWNED_SOURCES, 'source');
    for (const b of sourceButtons) b.classList.toggle('active', b.dataset.source === (shop ? source : owned.source));
    const filterButtons = chips(filters, shop ? SHOP_FILTERS : OWNED_RIGHTS, 'filter');
    for (const b of filterButtons) b.classList.toggle('active', b.dataset.filter === (shop ? filter : owned.rights));
    filters.hidden = shop && source === 'builtin';
    eventSelect.hidden = shop;
    summary.hidden = shop;
    clear.hidden = shop;
    if (shop) return;
    const options = [
      ['all', '全部活动类型'],
      ['regular', '普通商品'],
      ['limited', '全部限定活动'],
    ];
    const seen = new Map();
    for (const [, item] of products)
      if (isHoliday(item)) seen.set(String(item.holidayId), item.holidayName || '限定活动');
    for (const item of items)
      if (isHoliday(item) && (isOwned(item) || item.purchased))
        seen.set(String(item.holidayId), item.holidayName || '限定活动');
    for (const [id, name] of seen) options.push([id, name]);
    if (!options.some(([id]) => id === owned.event)) options.push([owned.event, '当前限定活动']);
    eventSelect.replaceChildren();
    for (const b of chips(eventSelect, options, 'event')) b.classList.toggle('active', b.dataset.event === owned.event);
    const filtered = owned.source !== 'all' || owned.rights !== 'all' || owned.event !== 'all';
    summary.textContent = `${filtered ? '筛选结果 ' : '已购买 '}${items.length} 款`;
    clear.disabled = !filtered;
  }

  function render() {
    if (!tab) return;
    const now = shell.now();
    const s = pager.snapshot();
    list.inert = s.loading && s.page === 0;
    signature = phaseSignature(s.items, now);
    const items = s.items.map(withOwned);
    status.textContent = failure || '';
    status.hidden = !failure;
    events.replaceChildren();
    grid.replaceChildren();
    empty.replaceChildren();
    let shown;
    let holiday = [];
    let regular = [];
    if (tab === 'owned') {
      shown = items.filter((item) => ownedCatMatches(item, owned));
      regular = shown;
    } else {
      shown = items.filter((item) => listedCat(item, now));
      holiday = shown.filter(isHoliday);
      regular =
        source === 'builtin'
          ? []
          : shown.filter(
              (item) =>
                !isHoliday(item) && (source === 'user' ? isUserWork(item) && item.mine !== true : !isUserWork(item)),
            );
    }
    paintToolbar(shown);
    const builtinLoggedOut = tab === 'shop' && source === 'builtin' && !shell.loggedIn();
    if (loginNeeded && !builtinLoggedOut) {
      empty.append(emptyState('登录后查看小猫', '登录后，挑选一只喜欢的小猫陪伴你吧。', '去登录', () => shell.login()));
    } else if (!s.loading && !s.hasMore && !failure && !holiday.length && !regular.length && shell.loggedIn()) {
      if (tab === 'owned') {
        const anyOwned = items.some((item) => isOwned(item) || item.purchased) || products.size > 0;
        const filtered = owned.source !== 'all' || owned.rights !== 'all' || owned.event !== 'all';
        if (anyOwned && filtered)
          empty.append(
            emptyState('暂无符合条件的产品', '', '清除筛选', () => {
              owned = { source: 'all', rights: 'all', event: 'all' };
              resetList();
            }),
          );
        else empty.append(emptyState('还没有购买的产品', '', '逛逛小猫商店', () => switchTo('shop')));
      } else if (source !== 'builtin') {
        empty.append(emptyState(source === 'user' ? '暂无符合条件的用户发布小猫' : '暂无符合条件的官方发布小猫', ''));
      }
    }
    const groups = eventGroups(holiday).sort(
      (a, b) => (PHASE_ORDER[holidayPhase(a.items[0], now)] ?? 9) - (PHASE_ORDER[holidayPhase(b.items[0], now)] ?? 9),
    );
    for (const group of groups) {
      const { section, grid: eventGrid } = eventSection(doc, group, {
        now,
        noun: '款限定小猫',
        collapsed: collapsed.has(group.key),
        onToggle: (key, closed) => {
          if (closed) collapsed.add(key);
          else collapsed.delete(key);
        },
      });
      for (const item of group.items) eventGrid.append(card(item, now));
      events.append(section);
    }
    for (const item of regular) grid.append(card(item, now));
    grid.hidden = !regular.length;
    repaintMore();
  }

  let switchTo = () => {};

  function tick() {
    if (!tab) return;
    const now = shell.now();
    if (phaseSignature(pager.snapshot().items, now) !== signature) {
      render();
      return;
    }
    if (tickCountdowns(root, now)) render();
  }

  return {
    root,
    onSwitch(fn) {
      switchTo = fn;
    },
    show(next) {
      const first = tab === null;
      const changed = tab !== next;
      tab = next;
      if (first) {
        ticker = setInterval(tick, 1000);
        reload();
      } else if (changed) {
        resetList();
      } else {
        render();
      }
    },
    hide() {
      tab = null;
      if (ticker) clearInterval(ticker);
      ticker = null;
    },
    reload,
    state: {
      get items() {
        return pager.snapshot().items;
      },
      get products() {
        return new Map(products);
      },
      get tab() {
        return tab;
      },
    },
  };
}
