// The accessory shop's elements: the category sidebar, the head with the
// title, note and refresh button, the two chip rows and the list frame;
// the control listeners, and painting which tab and chips are active.

import { strokeIcon } from '../../utils/dom.js';
import { tabAfterKey } from '../../utils/tab-keys.js';
import { nodeMaker } from './store-cards.js';
import { chipButtons, chipRow, storeList } from './store-list.js';
import { LIST_FILTERS, MY_CATEGORIES, NOTE_BEFORE, SHOP_CATEGORIES } from './accessory-shop-rules.js';

function categoryTabs(doc, node, categories) {
  const tabs = new Map();
  for (const c of SHOP_CATEGORIES) {
    const b = node('button', 'pet-shop-category');
    b.type = 'button';
    b.dataset.category = c.id;
    b.setAttribute('role', 'tab');
    b.append(strokeIcon(c.icon, { width: 1.8 }, doc), node('span', '', c.label));
    categories.append(b);
    tabs.set(c.id, b);
  }
  return tabs;
}

export function buildShopView(doc) {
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
  const filterRow = chipRow(doc, 'pet-shop-filter-row', '权益筛选');
  const myRow = chipRow(doc, 'pet-shop-filter-row pet-shop-my-categories', '我的配件');
  const status = node('p', 'pet-shop-status');
  status.setAttribute('role', 'status');
  const { list, empty, events, grid, more } = storeList(doc, 'pet-shop-list', 'pet-shop-grid');
  const fitting = node('div', 'pet-shop-fitting');
  main.append(head, fitting, filterRow, myRow, status, list);
  root.append(sidebar, main);

  const tabs = categoryTabs(doc, node, categories);
  const filterButtons = chipButtons(doc, filterRow, LIST_FILTERS, 'filter');
  const myButtons = chipButtons(doc, myRow, MY_CATEGORIES, 'myCategory');
  return {
    root,
    categories,
    fitting,
    title,
    refresh,
    note,
    filterRow,
    myRow,
    status,
    list,
    events,
    grid,
    empty,
    more,
    tabs,
    filterButtons,
    myButtons,
  };
}

// The sidebar (click, and the arrow, Home and End keys), the chip rows and
// the refresh button, reported as choices of `shop`.
export function wireShopControls(view, shop, { selectCategory, selectFilter, selectMyCategory, reload }) {
  view.categories.addEventListener('click', (event) => {
    const b = event.target.closest('[data-category]');
    if (b && b.dataset.category !== shop.category) selectCategory(b.dataset.category);
  });
  view.categories.addEventListener('keydown', (event) => {
    const ids = SHOP_CATEGORIES.map((c) => c.id);
    const next = tabAfterKey(ids, shop.category, event.key, 'vertical');
    if (!next) return;
    event.preventDefault();
    selectCategory(next);
    view.tabs.get(next).focus();
  });
  view.filterRow.addEventListener('click', (event) => {
    const b = event.target.closest('[data-filter]');
    if (!b || b.dataset.filter === shop.filter) return;
    selectFilter(b.dataset.filter);
  });
  view.myRow.addEventListener('click', (event) => {
    const b = event.target.closest('[data-my-category]');
    if (!b || b.dataset.myCategory === shop.myCategory) return;
    selectMyCategory(b.dataset.myCategory);
  });
  view.refresh.addEventListener('click', () => reload());
}

// The title, the selected tab and the active chips.
export function paintShopControls(view, { category, filter, myCategory, mine }) {
  view.title.textContent = mine ? '我的配件' : '配件商店';
  for (const [id, b] of view.tabs) {
    const on = id === category;
    b.classList.toggle('active', on);
    b.setAttribute('aria-selected', String(on));
    b.tabIndex = on ? 0 : -1;
  }
  for (const b of view.filterButtons) b.classList.toggle('active', b.dataset.filter === filter);
  for (const b of view.myButtons) b.classList.toggle('active', b.dataset.myCategory === myCategory);
  view.myRow.hidden = !mine;
}
