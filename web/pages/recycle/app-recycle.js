// The recycle bin page ("回收站"): removed cursor products and cursor
// widgets, with restore and delete for good. Uses the page shell's globals.
import {
  purgeConfirm,
  recycleCardModel,
  recycleCountText,
  restoredStatus,
  shownRecycleItems,
  widgetPictures,
  RECYCLE_EMPTY,
  RECYCLE_FILTERS,
} from './recycle.js';

let recycleItems = [];
let recyclePictures = {};
let recycleType = 'all';
let recycleLoading = false;
let loadRevision = 0;

function inRecycle() {
  return activeView === 'local' && activeKind === 'recycle';
}

async function loadRecycleItems() {
  const revision = ++loadRevision;
  recycleLoading = true;
  renderRecycle();
  try {
    // the widgets' pictures are a nicety: the list is shown without them
    const [items, widgets] = await Promise.all([
      api.listRecycle(),
      Promise.resolve()
        .then(() => api.getWidgets())
        .catch(() => null),
    ]);
    if (revision === loadRevision) {
      recycleItems = Array.isArray(items) ? items : [];
      recyclePictures = widgetPictures(widgets);
    }
  } catch (error) {
    if (revision === loadRevision) recycleItems = [];
    showToast(errorMessage(error), 'error');
  } finally {
    if (revision === loadRevision) {
      recycleLoading = false;
      renderRecycle();
    }
  }
}

function renderRecycle() {
  const section = $('recycle-section');
  if (!section || !inRecycle()) return;
  section.textContent = '';
  const shown = shownRecycleItems(recycleItems, recycleType);
  const head = el('header', 'recycle-head');
  const title = el('div', 'recycle-title');
  title.append(el('h1', '', '回收站'), el('span', 'pill recycle-count', recycleCountText(shown.length)));
  const tabs = el('div', 'kind-switch recycle-filters');
  tabs.setAttribute('role', 'tablist');
  for (const [type, label] of RECYCLE_FILTERS) {
    const tab = button(label, `switch-item${type === recycleType ? ' active' : ''}`, () => {
      recycleType = type;
      renderRecycle();
    });
    tab.dataset.type = type;
    tab.setAttribute('role', 'tab');
    tab.setAttribute('aria-selected', String(type === recycleType));
    tabs.append(tab);
  }
  head.append(title, tabs);
  const grid = el('div', 'recycle-grid');
  if (recycleLoading) {
    grid.append(loadingBlock('正在读取回收站...'));
  } else if (!shown.length) {
    const block = el('div', 'empty-block');
    block.append(el('strong', '', RECYCLE_EMPTY.title), el('p', '', RECYCLE_EMPTY.text));
    grid.append(block);
  } else {
    for (const item of shown) grid.append(recycleCard(item));
  }
  section.append(head, grid);
}

function recycleCard(item) {
  const card = recycleCardModel(item, undefined, recyclePictures);
  const node = el('article', 'recycle-card');
  node.dataset.id = card.id;
  const info = el('div', 'recycle-info');
  info.append(el('strong', 'recycle-name', card.name), el('span', 'recycle-type', card.typeText));
  if (card.deletedText) info.append(el('span', 'recycle-time', card.deletedText));
  const restore = button('恢复', 'primary-button', () => restoreItem(item));
  restore.disabled = !card.restorable;
  const purge = button('彻底删除', 'danger-button', () => purgeItem(item));
  const actions = el('div', 'recycle-actions');
  actions.append(restore, purge);
  node.append(recycleThumb(card, item.type === 'widget' ? 'widget' : 'cursor'), info, actions);
  return node;
}

function recycleThumb(card, kind) {
  const thumb = el('div', `recycle-thumb is-${kind}`);
  if (!card.picture) {
    thumb.textContent = card.thumb;
    return thumb;
  }
  const img = el('img');
  img.src = card.picture;
  img.alt = card.thumb;
  img.addEventListener('error', () => {
    thumb.textContent = card.thumb;
    thumb.classList.remove('has-picture');
  });
  thumb.classList.add('has-picture');
  thumb.append(img);
  return thumb;
}

async function restoreItem(item) {
  try {
    await api.restoreRecycle(item.id);
    if (item.type === 'widget') {
      if (typeof window.refreshWidgets === 'function') await window.refreshWidgets();
    } else {
      await refreshState();
    }
    await loadRecycleItems();
    renderAll();
    setStatus(restoredStatus(item.type));
  } catch (error) {
    showToast(errorMessage(error), 'error');
  }
}

async function purgeItem(item) {
  if (!(await confirmDialog(purgeConfirm(String(item.name ?? ''))))) return;
  try {
    await api.purgeRecycle(item.id);
    await loadRecycleItems();
    setStatus('已彻底删除回收站项目。');
  } catch (error) {
    showToast(errorMessage(error), 'error');
  }
}

window.renderRecycle = renderRecycle;
window.loadRecycle = loadRecycleItems;
window.loadRecycleItems = loadRecycleItems;
if (inRecycle()) loadRecycleItems();
