// The accessory shop view of the pet settings page ("配件商店" and "我的配件"):
// the category sidebar, the list filters, the paged masonry list with its
// holiday event sections, cards that buy, wear or try an accessory, the
// model download progress on a card, and the one-second countdown ticker.
//
// createAccessoryShop(doc, {api, persist, getCfg, getPet, shell})
//   → {root, open(), close(), reload(), state}

import { createStorePager, observeStorePager } from './store-pager.js';
import { installStoreMasonry } from './store-masonry.js';
import {
  accessoryBadge,
  availablePlans,
  buyable,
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
  upcoming,
} from './store-sale.js';
import {
  coverOf,
  eventSection,
  itemName,
  needsLogin,
  nodeMaker,
  progressNode,
  saleCountdownNode,
  saleDetails,
  tickCountdowns,
} from './store-cards.js';
import { openPurchase, purchaseRunning } from './store-purchase.js';
import { openStoreExperience } from './store-experience.js';

export const SHOP_CATEGORIES = Object.freeze([
  { id: 'all', label: '全部配件', icon: 'M4 5h16v14H4z M4 10h16 M10 10v9' },
  { id: 'headwear', label: '头饰', icon: 'M4 16h16 M6 16c0-5 3-9 6-9s6 4 6 9' },
  { id: 'neckwear', label: '围饰', icon: 'M5 8c4 4 10 4 14 0 M12 12v7 M9 19h6' },
  { id: 'keyboard', label: '键鼠套装', icon: 'M3 8h18v9H3z M7 12h1 M11 12h1 M15 12h1' },
  { id: 'toy', label: '玩具', icon: 'M12 20a7 7 0 1 0 0-14 7 7 0 0 0 0 14z M6 10c4 2 8 2 12 0' },
  { id: 'rug', label: '地毯', icon: 'M4 8h16v8H4z M4 8l-1-2 M20 8l1-2 M4 16l-1 2 M20 16l1 2' },
  { id: 'purchased', label: '我的配件', icon: 'M5 8h14l-1 11H6z M9 8a3 3 0 0 1 6 0' },
]);
export const LIST_FILTERS = Object.freeze([
  ['all', '全部'],
  ['temporary', '限时拥有'],
  ['permanent', '永久拥有'],
  ['unowned', '未拥有'],
  ['free', '免费'],
  ['limited', '限时'],
]);
export const MY_CATEGORIES = Object.freeze([
  ['all', '全部'],
  ['headwear', '头饰'],
  ['neckwear', '围饰'],
  ['keyboard', '键鼠套装'],
  ['toy', '玩具'],
  ['rug', '地毯'],
]);
export const NOTE_BEFORE = '购买后可预览 3D 模型；小猫配件的属性请在装扮与设置中调整。';
export const NOTE_LOADED =
  '点击“预览体验”可试穿小猫配件或查看三维模型，未购买也能体验；购买后可使用并调整属性。小狗配件暂不支持穿戴。';

const categoryLabel = (id) =>
  (SHOP_CATEGORIES.find((c) => c.id === id && id !== 'all' && id !== 'purchased') || {}).label || '其他配件';
const isCatItem = (item) => (item.petType || String(item.id).split('.')[0]) === 'cat';

// The filters of the list, applied again on the loaded items.
export function listedAccessory(item, { mine, filter, category, myCategory }, now) {
  const holiday = isHoliday(item);
  const owned = isOwned(item) || item.purchased === true;
  if (!(owned || holiday || displayedPlans(item).length)) return false;
  const shown =
    mine ||
    filter === 'temporary' ||
    filter === 'permanent' ||
    ((onSale(item) || (holiday && holidayPhase(item, now) !== 'offline')) && productVisible(item, now));
  if (!shown) return false;
  const rule =
    {
      all: true,
      temporary: isOwned(item) && !isPermanent(item),
      permanent: isOwned(item) && isPermanent(item),
      unowned: !isOwned(item),
      free: availablePlans(item, now).some((p) => (Number(p.pricePoints) || 0) === 0),
      limited: holiday || productSaleWindow(item, now) !== null,
    }[filter] ?? true;
  if (!rule) return false;
  if (mine) return owned && (myCategory === 'all' || item.category === myCategory);
  return category === 'all' || item.category === category;
}

// The setter that wears an owned cat accessory, and whether it is worn.
export function equipCall(item, cfg) {
  const style = item.style;
  switch (item.category) {
    case 'headwear':
      return ['setBuddyV2ShowSantaHat', [style]];
    case 'neckwear':
      return ['setBuddyV2NeckwearStyle', [style]];
    case 'keyboard':
      return ['setBuddyV2KeyboardStyle', [style]];
    case 'rug':
      return ['setBuddyV2Rug', [true, style, cfg ? cfg.rugLayout : undefined]];
    default:
      return null;
  }
}

// The try-on's main button: an owned cat accessory is put on ("使用配件");
// anything else offers its plans, which cannot be opened when the item is
// not buyable now or is already owned for good.
export function tryOnAction(item, now, { use, viewPlans }) {
  if (isCatItem(item) && isOwned(item)) return { label: '使用配件', disabled: false, run: use };
  return {
    label: '查看套餐',
    disabled: !buyable(item, now) || (isOwned(item) && isPermanent(item)),
    run: viewPlans,
  };
}

export function isEquipped(item, cfg) {
  if (!cfg) return false;
  switch (item.category) {
    case 'headwear':
      return cfg.showSantaHat === true && cfg.hatStyle === item.style;
    case 'neckwear':
      return cfg.neckwearStyle === item.style;
    case 'keyboard':
      return cfg.keyboardStyle === item.style;
    case 'rug':
      return cfg.showRug === true && cfg.rugStyle === item.style;
    default:
      return false;
  }
}

const toyDemo = (style) => (style === 'ball' ? 'ballToy' : style);

function icon(doc, d) {
  const NS = 'http://www.w3.org/2000/svg';
  const svg = doc.createElementNS(NS, 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('aria-hidden', 'true');
  const path = doc.createElementNS(NS, 'path');
  path.setAttribute('d', d);
  for (const [k, v] of Object.entries({
    fill: 'none',
    stroke: 'currentColor',
    'stroke-width': 1.8,
    'stroke-linecap': 'round',
    'stroke-linejoin': 'round',
  }))
    path.setAttribute(k, String(v));
  svg.append(path);
  return svg;
}

export function createAccessoryShop(doc, { api, persist, getCfg, getPet = () => null, shell }) {
  const node = nodeMaker(doc);
  const root = node('section', 'pet-accessory-shop');
  root.setAttribute('aria-label', '配件商店');
  root.hidden = true;

  const sidebar = node('nav', 'pet-shop-sidebar');
  const categories = node('div', 'pet-shop-categories');
  categories.setAttribute('role', 'tablist');
  categories.setAttribute('aria-orientation', 'vertical');
  categories.setAttribute('aria-label', '配件分类');
  sidebar.append(categories);
  const main = node('div', 'pet-shop-main');
  const head = node('header', 'pet-shop-head');
  const title = node('h3', 'pet-shop-title', '配件商店');
  const refresh = node('button', 'ghost-button pet-shop-refresh', '刷新');
  refresh.type = 'button';
  const titles = node('div', 'pet-shop-titles');
  const note = node('p', 'pet-shop-note', NOTE_BEFORE);
  titles.append(title, note);
  head.append(titles, refresh);
  const filterRow = node('div', 'pet-shop-filter-row');
  filterRow.setAttribute('role', 'group');
  filterRow.setAttribute('aria-label', '权益筛选');
  const myRow = node('div', 'pet-shop-filter-row pet-shop-my-categories');
  myRow.setAttribute('role', 'group');
  myRow.setAttribute('aria-label', '我的配件');
  const status = node('p', 'pet-shop-status');
  status.setAttribute('role', 'status');
  const list = node('div', 'pet-shop-list');
  const events = node('div', 'pet-shop-events');
  const grid = node('div', 'pet-store-grid pet-shop-grid');
  const empty = node('div', 'pet-shop-empty');
  const more = node('div');
  list.append(empty, events, grid, more);
  main.append(head, filterRow, myRow, status, list);
  root.append(sidebar, main);

  let open = false;
  let category = 'all';
  let filter = 'all';
  let myCategory = 'all';
  let catalogue = [];
  let loadCount = 0;
  let loadError = null;
  let loginNeeded = false;
  let loadedOnce = false;
  let lastScope = null;
  let equipping = false;
  let signature = '';
  let ticker = null;
  let offProgress = null;
  const collapsed = new Set();
  const downloads = new Map(); // product id -> last progress event
  const mine = () => category === 'purchased';

  const pager = createStorePager({ request: (q) => api().pageAccessories(q), onChange: () => render() });
  const repaintMore = observeStorePager(more, pager, () => open && !root.hidden);
  const disposeMasonry = installStoreMasonry(list);

  const tabs = new Map();
  for (const c of SHOP_CATEGORIES) {
    const b = node('button', 'pet-shop-category');
    b.type = 'button';
    b.dataset.category = c.id;
    b.setAttribute('role', 'tab');
    b.append(icon(doc, c.icon), node('span', '', c.label));
    categories.append(b);
    tabs.set(c.id, b);
  }
  const filterButtons = LIST_FILTERS.map(([id, label]) => {
    const b = node('button', 'pet-shop-chip', label);
    b.type = 'button';
    b.dataset.filter = id;
    filterRow.append(b);
    return b;
  });
  const myButtons = MY_CATEGORIES.map(([id, label]) => {
    const b = node('button', 'pet-shop-chip', label);
    b.type = 'button';
    b.dataset.myCategory = id;
    myRow.append(b);
    return b;
  });

  categories.addEventListener('click', (event) => {
    const b = event.target.closest('[data-category]');
    if (b && b.dataset.category !== category) selectCategory(b.dataset.category);
  });
  categories.addEventListener('keydown', (event) => {
    const ids = SHOP_CATEGORIES.map((c) => c.id);
    const i = ids.indexOf(category);
    const next = {
      ArrowDown: ids[(i + 1) % ids.length],
      ArrowUp: ids[(i + ids.length - 1) % ids.length],
      Home: ids[0],
      End: ids[ids.length - 1],
    }[event.key];
    if (!next) return;
    event.preventDefault();
    selectCategory(next);
    tabs.get(next).focus();
  });
  filterRow.addEventListener('click', (event) => {
    const b = event.target.closest('[data-filter]');
    if (!b || b.dataset.filter === filter) return;
    filter = b.dataset.filter;
    resetList();
  });
  myRow.addEventListener('click', (event) => {
    const b = event.target.closest('[data-my-category]');
    if (!b || b.dataset.myCategory === myCategory) return;
    myCategory = b.dataset.myCategory;
    resetList();
  });
  refresh.addEventListener('click', () => reload());

  function selectCategory(id) {
    category = id;
    resetList();
  }

  const query = () => ({
    petType: getCfg()?.petType === 'dog' ? 'dog' : 'cat',
    category: mine() ? myCategory : category,
    rights: filter,
    ownedOnly: mine(),
  });

  function resetList() {
    render();
    if (!shell.loggedIn()) return;
    pager.reset(query());
  }

  async function reload() {
    const mineLoad = ++loadCount;
    loadError = null;
    loginNeeded = false;
    if (!shell.loggedIn()) {
      catalogue = [];
      pager.clear();
      loginNeeded = true;
      render();
      return;
    }
    render();
    try {
      const answer = await api().listAccessories(null, query().petType);
      if (mineLoad !== loadCount) return;
      catalogue = answer && Array.isArray(answer.items) ? answer.items : [];
      note.textContent = NOTE_LOADED;
      loadedOnce = true;
      await pager.reset(query());
    } catch (error) {
      if (mineLoad !== loadCount) return;
      catalogue = [];
      pager.clear();
      const message = shell.errorText(error);
      if (needsLogin(message, shell.loggedIn())) loginNeeded = true;
      else loadError = '配件暂时没加载出来';
      render();
    }
  }

  function onProgress(event) {
    if (!event || typeof event !== 'object') return;
    if (String(event.scope ?? 0) !== String(shell.scope() ?? 0)) return;
    const id = String(event.productId);
    if (event.phase === 'finished') downloads.delete(id);
    else downloads.set(id, event);
    paintProgress(id);
  }

  function paintProgress(id) {
    for (const card of root.querySelectorAll('.pet-store-card')) {
      if (card.dataset.productId !== id) continue;
      card.querySelector('.pet-store-progress')?.remove();
      const event = downloads.get(id);
      if (event) card.querySelector('.pet-store-info').after(progressNode(doc, card.dataset.name, event));
    }
  }

  // --- try-on ----------------------------------------------------------------------------

  let tryOn = null;
  function tryOnItem(item) {
    const scope = shell.scope();
    const [, , ...rest] = String(item.id).split('.');
    const style = item.style ?? rest.join('.');
    const cat = isCatItem(item);
    try {
      tryOn = openStoreExperience({
        title: itemName(item),
        isCurrent: () => open && shell.scope() === scope,
        load: async () => ({
          item: { id: item.id, category: item.category, style },
          resource: await api().previewAccessory(item.id),
          ...(cat ? { appearance: getCfg()?.appearance ?? null } : {}),
        }),
        action: tryOnAction(item, shell.now(), {
          use: () => onMain(item),
          viewPlans: () =>
            openPurchase({ item, kind: 'accessory', api, shell, onBought: () => reload(), onChanged: () => reload() }),
        }),
        fitting: cat
          ? {
              kind: 'cat',
              items: async () => {
                const answer = await api().pageCats({ source: 'official', pageNum: 1, pageSize: 24 });
                const now = shell.now();
                return (answer && Array.isArray(answer.items) ? answer.items : [])
                  .filter(
                    (c) =>
                      c &&
                      (isOwned(c) || (onSale(c) && displayedPlans(c).length > 0)) &&
                      productVisible(c, now) &&
                      holidayPhase(c, now) !== 'offline',
                  )
                  .map((c) => ({ id: String(c.id), name: itemName(c), coverUrl: c.coverUrl }));
              },
              load: (c) => api().previewCat(c.id),
            }
          : null,
        onClose: (c) => {
          if (tryOn === c) tryOn = null;
        },
      });
    } catch (error) {
      shell.toast(shell.errorText(error), 'error');
    }
  }

  // --- cards -----------------------------------------------------------------------------

  async function onMain(item) {
    const now = shell.now();
    if (equipping || purchaseRunning()) {
      shell.toast('正在处理购买请求', 'error');
      return;
    }
    if (isOwned(item)) {
      if (!isCatItem(item)) {
        shell.toast('小狗配件暂不支持穿戴。');
        return;
      }
      if (item.category === 'toy') {
        getPet()?.demo?.(toyDemo(item.style));
        return;
      }
      const cfg = getCfg();
      if (!cfg || isEquipped(item, cfg)) return;
      const call = equipCall(item, cfg);
      if (!call) return;
      equipping = true;
      render();
      try {
        await persist(() => api()[call[0]](...call[1]), {
          item: { id: item.id, productId: item.productId, style: item.style },
        });
      } finally {
        equipping = false;
        render();
      }
      return;
    }
    if (buyable(item, now)) {
      openPurchase({ item, kind: 'accessory', api, shell, onBought: () => reload(), onChanged: () => reload() });
    }
  }

  function card(item, now) {
    const cfg = getCfg();
    const owned = isOwned(item);
    const canBuy = buyable(item, now);
    const equipped = owned && isEquipped(item, cfg);
    const article = node('article', 'pet-store-card pet-accessory-card');
    article.dataset.productId = String(item.productId ?? '');
    article.dataset.code = String(item.id);
    article.dataset.name = itemName(item);
    const main = node('button', 'pet-store-cover');
    main.type = 'button';
    main.append(coverOf(doc, item));
    const badge = node('span', `pet-store-badge${owned ? ' is-owned' : ''}`, accessoryBadge(item, now));
    main.append(badge);
    let hint;
    if (owned) hint = equipped ? '使用中' : isCatItem(item) ? '点击使用' : '调整属性';
    else hint = canBuy ? '点击购买' : unavailableLabel(item, now);
    main.append(node('span', 'pet-store-hint', hint));
    if (mine()) main.append(node('span', 'pet-store-chip', categoryLabel(item.category)));
    main.setAttribute('aria-label', `${itemName(item)}，${hint}`);
    main.disabled = equipping || purchaseRunning() || (owned && !cfg) || (!owned && !canBuy);
    if (equipped) {
      main.setAttribute('aria-pressed', 'true');
      article.classList.add('is-equipped');
    }
    main.addEventListener('click', () => onMain(item));

    const info = node('div', 'pet-store-info');
    info.append(node('strong', 'pet-store-name', itemName(item)));
    if (item.description) {
      const p = node('p', 'pet-store-description', item.description);
      p.title = String(item.description);
      info.append(p);
    }
    const w = productSaleWindow(item, now);
    if (!owned && item.purchased !== true && w) info.append(saleCountdownNode(doc, w, now));
    else if (owned && isPermanent(item)) info.append(node('span', 'pet-store-meta', '永久有效'));
    else if (!owned && item.purchased !== true && !item.description)
      info.append(node('span', 'pet-store-meta', isCatItem(item) ? '小猫配件' : '小狗配件'));
    const rating =
      Number.isFinite(Number(item.rating)) && item.rating !== null ? Math.min(5, Math.max(0, Number(item.rating))) : 5;
    const stats = node('p', 'pet-store-stats');
    stats.append(
      node('span', '', `★${rating.toFixed(1)} 分`),
      node('span', '', `销量 ${Math.round(Number(item.salesCount) || 0).toLocaleString('zh-CN')}`),
    );
    info.append(stats);
    article.append(main, info);
    const event = downloads.get(article.dataset.productId);
    if (event) article.append(progressNode(doc, itemName(item), event));

    const actions = node('div', 'pet-store-card-actions');
    const details = saleDetails(doc, item, now);
    if (details) actions.append(details);
    if (!owned && !canBuy) {
      const state = node('button', 'pet-store-state', unavailableLabel(item, now));
      state.type = 'button';
      state.disabled = true;
      if (upcoming(item, now) && holidayPhase(item, now) !== 'ended') state.classList.add('is-upcoming');
      actions.append(state);
    }
    if (!owned && item.purchased !== true && item.style !== 'none') {
      const look = node('button', 'ghost-button pet-store-try', '预览体验');
      look.type = 'button';
      look.addEventListener('click', () => tryOnItem(item));
      actions.append(look);
    }
    if (owned && isCatItem(item) && item.category === 'toy') {
      const play = node('button', 'ghost-button', '试玩');
      play.type = 'button';
      play.addEventListener('click', () => getPet()?.demo?.(toyDemo(item.style)));
      actions.append(play);
    }
    if (actions.childNodes.length) article.append(actions);
    return article;
  }

  // --- render ----------------------------------------------------------------------------

  function emptyState(heading, text, actionLabel, action) {
    const box = node('div', 'pet-store-empty');
    box.append(node('strong', '', heading), node('p', '', text));
    if (actionLabel) {
      const b = node('button', 'primary-button', actionLabel);
      b.type = 'button';
      b.addEventListener('click', action);
      box.append(b);
    }
    return box;
  }

  function render() {
    if (!open) return;
    const now = shell.now();
    title.textContent = mine() ? '我的配件' : '配件商店';
    for (const [id, b] of tabs) {
      const on = id === category;
      b.classList.toggle('active', on);
      b.setAttribute('aria-selected', String(on));
      b.tabIndex = on ? 0 : -1;
    }
    for (const b of filterButtons) b.classList.toggle('active', b.dataset.filter === filter);
    for (const b of myButtons) b.classList.toggle('active', b.dataset.myCategory === myCategory);
    myRow.hidden = !mine();

    const s = pager.snapshot();
    list.inert = s.loading && s.page === 0;
    list.setAttribute('aria-busy', String(s.loading));
    const view = { mine: mine(), filter, category, myCategory };
    const shown = s.items.filter((item) => listedAccessory(item, view, now));
    signature = phaseSignature(s.items, now);
    status.textContent = '';
    events.replaceChildren();
    grid.replaceChildren();
    empty.replaceChildren();
    if (loginNeeded) {
      empty.append(emptyState('登录后查看配件', '登录后，为你的小猫挑选喜欢的配件吧。', '去登录', () => shell.login()));
    } else if (loadError) {
      empty.append(emptyState(loadError, '请检查网络连接，稍后再试。', '重新加载', () => reload()));
    } else if (!loadedOnce && (s.loading || !s.page)) {
      empty.append(node('p', 'pet-store-loading', '正在加载配件…'));
    } else if (!shown.length && !s.loading && !s.hasMore) {
      empty.append(emptyState('暂无符合条件的配件', '试试更换分类或权益筛选。'));
    }
    const holiday = mine() ? [] : shown.filter(isHoliday);
    const regular = mine() ? shown : shown.filter((item) => !isHoliday(item));
    for (const group of eventGroups(holiday)) {
      const { section, grid: eventGrid } = eventSection(doc, group, {
        now,
        noun: '款限定配件',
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

  function tick() {
    if (!open) return;
    const now = shell.now();
    const s = pager.snapshot();
    if (phaseSignature(s.items, now) !== signature) {
      render();
      return;
    }
    if (tickCountdowns(root, now)) render();
  }

  return {
    root,
    open() {
      if (open) return;
      open = true;
      root.hidden = false;
      if (!offProgress && typeof api().onAccessoryDownloadProgress === 'function') {
        offProgress = api().onAccessoryDownloadProgress(onProgress);
      }
      const scope = shell.scope();
      if (scope !== lastScope) {
        lastScope = scope;
        collapsed.clear();
        downloads.clear();
        reload();
      } else {
        render();
      }
      ticker = setInterval(tick, 1000);
    },
    close() {
      open = false;
      root.hidden = true;
      if (ticker) clearInterval(ticker);
      ticker = null;
    },
    // The account changed: a new scope starts again.
    accountChanged() {
      tryOn?.requestClose();
      lastScope = null;
      loadedOnce = false;
      catalogue = [];
      pager.clear();
      if (open) {
        lastScope = shell.scope();
        collapsed.clear();
        downloads.clear();
        reload();
      }
    },
    reload,
    // The page closes: lists and downloads are dropped.
    clear() {
      loadCount += 1;
      pager.clear();
      catalogue = [];
      downloads.clear();
      lastScope = null;
      loadedOnce = false;
    },
    dispose() {
      tryOn?.requestClose();
      this.close();
      disposeMasonry();
      if (offProgress) offProgress();
    },
    state: {
      get items() {
        return pager.snapshot().items;
      },
      get catalogue() {
        return catalogue;
      },
      get category() {
        return category;
      },
      get filter() {
        return filter;
      },
      get downloads() {
        return new Map(downloads);
      },
    },
  };
}
