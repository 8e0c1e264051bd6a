// "我的产品" with cursors: the grid of installed cursor products, the clear
// mode, the side panel (switch on/off, pointer size, actions, restore), the
// import and custom product dialogs. Uses the page shell's globals (state,
// api, el, button, showToast, setStatus, openModal, confirmDialog, ...).
import {
  clearBarModel,
  clearConfirm,
  clearedStatus,
  createCursorSizeDraft,
  cursorSizeStatus,
  cursorSizeView,
  customProductName,
  enableTexts,
  importStatus,
  localGridModel,
  localProducts,
  productStatusText,
  sidePanelModel,
  toggleClearName,
  CURSOR_SIZE_DEFAULT,
  CURSOR_SIZE_MAX,
  CURSOR_SIZE_MIN,
} from './library.js';

let clearMode = false;
let clearSelection = new Set();
let enableAction = null;

const sizeDraft = createCursorSizeDraft({
  send: (level) => api.setCursorSize(level),
  currentLevel: () => (state && state.cursorSize ? state.cursorSize.level : undefined),
  onApplied(size, latest) {
    if (state && size && typeof size === 'object') {
      state.cursorSize = size;
      state.cursorBaseSize = size.baseSize;
    }
    if (latest) setStatus(cursorSizeStatus(size));
    renderCursorSize();
  },
  onError(error) {
    showToast(errorMessage(error), 'error');
    renderCursorSize();
  },
});

export const clearModeActive = () => clearMode;

function isLocalCursorView() {
  return activeView === 'local' && activeKind === 'cursor';
}

// --- the grid -------------------------------------------------------------------

function previewBox(url, className) {
  const box = el('div', className);
  if (url) {
    const img = el('img');
    img.alt = '';
    img.src = url;
    img.addEventListener('error', () => {
      box.textContent = '暂无大图';
      box.classList.add('is-empty');
    });
    box.append(img);
  } else {
    box.textContent = '暂无大图';
    box.classList.add('is-empty');
  }
  return box;
}

function emptyBlock(title, text, action) {
  const block = el('div', 'empty-block');
  block.append(el('strong', '', title), el('p', '', text));
  if (action) block.append(action);
  return block;
}

export function renderLocalGrid(grid) {
  const model = localGridModel(state, { selectedName: selectedProductName, clearMode, clearSelection });
  grid.className = 'product-grid local-grid';
  grid.textContent = '';
  setCount(model.countText);
  if (model.empty) {
    grid.append(
      emptyBlock(
        '还没有鼠标包',
        '前往产品商店，挑选并下载你喜欢的鼠标主题。',
        button('前往产品商店', 'primary-button', () => $('tab-store') && $('tab-store').click()),
      ),
    );
    return;
  }
  for (const card of model.cards) grid.append(createLocalCard(card));
}

function createLocalCard(card) {
  const node = el('article', 'product-card local-card');
  node.dataset.name = card.name;
  node.tabIndex = 0;
  node.classList.toggle('is-enabled', card.enabled);
  node.classList.toggle('active', card.active);
  node.classList.toggle('is-checked', card.checked);
  node.append(previewBox(card.previewUrl, 'card-cover'));
  const body = el('div', 'card-body');
  const head = el('div', 'card-title-row');
  head.append(
    el('strong', 'card-title', card.title),
    el('span', `pill ${card.enabled ? 'pill-green' : 'pill-muted'}`, card.pill),
  );
  const meta = el('div', 'card-meta');
  meta.append(el('span', '', card.stateCountText));
  if (card.custom) meta.append(el('span', 'tag', '自定义'));
  body.append(head, meta);
  if (clearMode) {
    const check = el('span', 'card-check', card.checked ? '✓' : '');
    check.setAttribute('aria-hidden', 'true');
    node.append(check);
  }
  node.append(body);
  node.addEventListener('click', () => {
    if (clearMode) {
      clearSelection = toggleClearName(clearSelection, card.name);
      renderGrid();
      return;
    }
    selectedProductName = card.name;
    renderGrid();
    renderSide();
    const product = localProducts(state).find((p) => p.name === card.name);
    if (product) setStatus(productStatusText(product));
  });
  node.addEventListener('dblclick', () => {
    if (clearMode) return;
    if (typeof window.openProductDetail === 'function') window.openProductDetail(card.name);
  });
  node.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      node.click();
    }
  });
  return node;
}

function setCount(text) {
  const badge = ensureGridHead().querySelector('.grid-count');
  badge.textContent = text;
  badge.hidden = false; // the store hides it while it has nothing to count
}

export function ensureGridHead() {
  let head = $('product-grid-head');
  if (!head) {
    head = el('div', 'grid-head');
    head.id = 'product-grid-head';
    head.append(el('span', 'grid-count pill'));
    const section = $('product-section');
    section.insertBefore(head, section.firstChild);
  }
  return head;
}

// --- clear mode -------------------------------------------------------------------

export function renderClearBar() {
  const section = $('product-section');
  if (!section) return;
  let bar = $('clear-bar');
  if (!bar) {
    bar = el('div', 'clear-bar');
    bar.id = 'clear-bar';
    const grid = $('product-grid');
    section.insertBefore(bar, grid);
  }
  const on = clearMode && isLocalCursorView();
  bar.hidden = !on;
  const choose = $('choose-clear');
  if (choose) choose.textContent = on ? '退出选择' : '选择清空';
  if (!on) {
    bar.textContent = '';
    return;
  }
  const model = clearBarModel(clearSelection.size);
  bar.textContent = '';
  const names = localProducts(state).map((p) => p.name);
  const clearButton = button('清空所选', 'danger-button', clearSelected);
  clearButton.disabled = model.clearDisabled;
  bar.append(
    el('span', 'clear-count', model.text),
    button('全选', 'ghost-button', () => {
      clearSelection = new Set(names);
      renderGrid();
    }),
    button('取消全选', 'ghost-button', () => {
      clearSelection = new Set();
      renderGrid();
    }),
    el('span', 'spacer'),
    clearButton,
  );
}

function toggleClearMode() {
  if (clearMode) {
    clearMode = false;
    clearSelection = new Set();
  } else {
    if (localProducts(state).length === 0) {
      showToast('当前没有可清空的产品。');
      return;
    }
    clearMode = true;
    clearSelection = new Set();
  }
  renderGrid();
}

async function moveToRecycle(names, all) {
  const ok = await confirmDialog(clearConfirm(names.length, all));
  if (!ok) return;
  try {
    const answer = await api.deleteProducts(names);
    clearMode = false;
    clearSelection = new Set();
    await refreshState();
    setStatus(clearedStatus(answer));
  } catch (error) {
    showToast(errorMessage(error), 'error');
    renderGrid();
  }
}

function clearSelected() {
  const names = localProducts(state)
    .map((p) => p.name)
    .filter((name) => clearSelection.has(name));
  if (names.length) moveToRecycle(names, false);
}

function clearAll() {
  const names = localProducts(state).map((p) => p.name);
  if (!names.length) {
    showToast('当前没有可清空的产品。');
    return;
  }
  moveToRecycle(names, true);
}

// Called by the router: leaving the local cursor view ends the clear mode.
window.endClearSelection = (m) => {
  if (m.store || m.widget || m.standalone) {
    clearMode = false;
    clearSelection = new Set();
  }
  renderClearBar();
};

// --- side panel -----------------------------------------------------------------------

let side = null;

function buildSide(panel) {
  panel.textContent = '';
  const summary = el('section', 'side-card side-summary');
  const title = el('strong', 'side-title');
  const badge = el('span', 'pill');
  const cover = el('div', 'side-cover');
  const enable = button('启用当前配置', 'primary-button side-enable', toggleEnabled);
  enable.id = 'cursor-enable';
  const summaryHead = el('div', 'side-head');
  summaryHead.append(el('span', 'side-eyebrow', '当前产品'), badge);
  summary.append(summaryHead, title, cover, enable);

  const size = el('section', 'side-card side-size');
  size.id = 'cursor-size-panel';
  const sizeHead = el('div', 'side-head');
  const sizeValue = el('span', 'size-value', '--');
  sizeValue.id = 'cursor-size-value';
  sizeHead.append(el('span', 'side-eyebrow', '鼠标大小'), sizeValue);
  const slider = el('input', 'size-slider');
  Object.assign(slider, {
    type: 'range',
    min: String(CURSOR_SIZE_MIN),
    max: String(CURSOR_SIZE_MAX),
    step: '1',
    id: 'cursor-size',
  });
  slider.setAttribute('aria-label', '鼠标大小');
  slider.dataset.uiNative = '';
  slider.addEventListener('input', () => applyCursorSize(slider.value));
  const reset = button('默认', 'ghost-button', () => applyCursorSize(CURSOR_SIZE_DEFAULT));
  reset.id = 'cursor-size-default';
  const sizeRow = el('div', 'size-row');
  sizeRow.append(slider, reset);
  size.append(sizeHead, sizeRow);

  const actions = el('section', 'side-card side-actions');
  const detail = button('查看产品详情', 'ghost-button', () => {
    const product = selectedLocalProduct();
    if (!product) {
      showToast('请先选择一个产品。');
      return;
    }
    if (typeof window.openProductDetail === 'function') window.openProductDetail(product.name);
  });
  const folder = button('打开当前产品文件夹', 'ghost-button', openProductFolder);
  actions.append(
    el('span', 'side-eyebrow', '操作'),
    detail,
    button('创建自定义产品', 'ghost-button', openCustomProductDialog),
    button('导入鼠标包', 'ghost-button', openImportDialog),
    folder,
  );

  const danger = el('section', 'side-card side-danger');
  danger.append(
    el('span', 'side-eyebrow', '系统恢复 · 一键恢复全部默认光标'),
    button('恢复默认光标', 'danger-button', restoreDefaultCursors),
  );

  panel.append(summary, size, actions, danger);
  side = { panel, title, badge, cover, enable, slider, sizeValue, size, detail, folder, coverUrl: null };
}

export function renderLocalSide(panel) {
  if (!side || side.panel !== panel || !panel.contains(side.title)) buildSide(panel);
  const model = sidePanelModel(selectedLocalProduct(), enableAction);
  side.title.textContent = model.title;
  side.badge.textContent = model.badge;
  side.badge.className = `pill pill-${model.badgeTone}`;
  if (side.coverUrl !== model.previewUrl || !side.cover.firstChild) {
    side.coverUrl = model.previewUrl;
    side.cover.replaceChildren(previewBox(model.previewUrl, 'side-cover-box'));
  }
  side.enable.textContent = model.enable.text;
  side.enable.disabled = model.enable.disabled || !model.hasSelection;
  side.detail.disabled = !model.hasSelection;
  side.folder.disabled = !model.hasSelection;
  renderCursorSize();
}

async function toggleEnabled() {
  if (enableAction !== null) return;
  const product = selectedLocalProduct();
  if (!product) {
    showToast('请先选择一个产品。');
    return;
  }
  const on = product.enabled !== true;
  const texts = enableTexts(product, on);
  enableAction = on ? 'enable' : 'disable';
  renderSide();
  setStatus(texts.pending);
  try {
    await api.setProductEnabled(product.name, on);
    await refreshState();
    setStatus(texts.done);
  } catch (error) {
    showToast(errorMessage(error), 'error');
  } finally {
    enableAction = null;
    renderSide();
  }
}

function openProductFolder() {
  const product = selectedLocalProduct();
  const path = product ? product.productDir : state && state.paths && state.paths.productsDir;
  if (!path) return;
  Promise.resolve()
    .then(() => api.openFolder(path))
    .catch((error) => showToast(errorMessage(error), 'error'));
}

async function restoreDefaultCursors() {
  try {
    await api.restoreDefault();
    await refreshState();
    setStatus('已恢复 Windows 默认光标。');
  } catch (error) {
    showToast(errorMessage(error), 'error');
  }
}

// --- pointer size -----------------------------------------------------------------------

function applyCursorSize(value) {
  sizeDraft.apply(value);
  renderCursorSize();
}

function renderCursorSize() {
  if (!side) return;
  const view = cursorSizeView(state, sizeDraft.draft);
  side.size.classList.toggle('is-disabled', !view.available);
  side.sizeValue.textContent = view.text;
  if (document.activeElement !== side.slider || sizeDraft.draft === null) side.slider.value = String(view.level);
  side.slider.style.setProperty('--range-fill', `${view.fill * 100}%`);
}
window.renderCursorSize = renderCursorSize;

// --- import and custom products -------------------------------------------------------

export function showLocalProduct(name) {
  activeView = 'local';
  activeKind = 'cursor';
  if (name && localProducts(state).some((p) => p.name === name)) selectedProductName = name;
  renderAll();
}

async function runImport(mode) {
  try {
    const result = await api.importDialog(mode);
    if (result === null || result === undefined) return;
    await refreshState();
    showLocalProduct(result.selectedName);
    setStatus(importStatus(result));
  } catch (error) {
    const text = errorMessage(error);
    showToast(text, 'error');
    setStatus(`导入失败：${text}`);
  }
}

function openImportDialog() {
  const message = el('p', 'confirm-message', '要导入 zip 压缩包吗？\n选择“否”可以导入文件夹。');
  const controller = openModal({
    title: '导入鼠标包',
    size: 'narrow',
    body: message,
    footer: [
      el('span', 'spacer'),
      button('取消', 'ghost-button', () => controller.close()),
      button('导入文件夹', 'ghost-button', () => {
        controller.close();
        runImport('folder');
      }),
      button('导入 zip', 'primary-button', () => {
        controller.close();
        runImport('zip');
      }),
    ],
  });
}

function openCustomProductDialog() {
  const field = el('input', 'text-field');
  field.type = 'text';
  field.value = '自定义产品';
  field.setAttribute('aria-label', '产品名称');
  let busy = false;
  const create = async () => {
    if (busy) return;
    const checked = customProductName(field.value);
    if (checked.error) {
      showToast(checked.error, 'error');
      return;
    }
    busy = true;
    try {
      const answer = await api.createCustom(checked.name);
      controller.close();
      await refreshState();
      showLocalProduct(answer && answer.productName ? answer.productName : checked.name);
      setStatus(`已创建自定义产品：${checked.name}。`);
    } catch (error) {
      showToast(errorMessage(error), 'error');
    } finally {
      busy = false;
    }
  };
  field.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') create();
  });
  const controller = openModal({
    title: '创建自定义产品',
    size: 'narrow',
    body: [el('p', 'modal-hint', '产品默认使用 Windows 自带光标，可在产品详情中逐项替换。'), field],
    footer: [
      el('span', 'spacer'),
      button('取消', 'ghost-button', () => controller.close()),
      button('创建', 'primary-button', create),
    ],
  });
  field.focus();
  field.select();
}

// --- toolbar and the content switch ---------------------------------------------------

function ensureSystemCursorButton() {
  let node = $('system-cursors');
  if (!node) {
    const actions = document.querySelector('#content-header .header-actions');
    if (!actions) return null;
    node = button('系统光标设置', 'ghost-button', () => {
      if (typeof window.openSystemCursorModal === 'function') window.openSystemCursorModal();
    });
    node.id = 'system-cursors';
    actions.insertBefore(node, actions.firstChild);
  }
  return node;
}

export function renderLocalToolbar() {
  const system = ensureSystemCursorButton();
  const refresh = $('refresh-products');
  const local = activeView === 'local' && activeKind === 'cursor';
  if (system) system.hidden = !local;
  if (refresh) refresh.textContent = '刷新产品列表';
  const all = $('clear-all');
  if (all) all.textContent = '一键清空';
  renderClearBar();
}

// The cursor kind was chosen again: reload what the view shows.
async function refreshCursorSkinStatus() {
  const signedIn = Boolean(state && state.session);
  try {
    if (activeView === 'store' && signedIn && api.refreshStore) {
      const next = await api.refreshStore();
      if (next && typeof next === 'object') state = next;
      syncSelection();
      renderAll();
    } else {
      await refreshState();
    }
  } catch (_) {
    try {
      await refreshState();
    } catch (__) {
      /* the view stays as it is */
    }
  }
}
window.refreshCursorSkinStatus = refreshCursorSkinStatus;
window.refreshCursorStatus = refreshCursorSkinStatus;

let bound = false;
export function bindLocalToolbar() {
  if (bound) return;
  bound = true;
  const on = (id, handler) => {
    const node = $(id);
    if (node) node.addEventListener('click', handler);
  };
  on('refresh-products', async () => {
    try {
      await refreshState();
      setStatus('产品列表已刷新。');
    } catch (error) {
      showToast(errorMessage(error), 'error');
    }
  });
  on('choose-clear', toggleClearMode);
  on('clear-all', clearAll);
}
