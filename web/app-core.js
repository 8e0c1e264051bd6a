// The main page's shared globals and helpers: the element table, the
// application state, toasts, the single modal, the confirmation dialog, error
// text cleaning, the view router and the boot overlay. Classic script: the
// feature scripts loaded after it share these globals.
/* eslint-disable no-unused-vars */
'use strict';

var api = window.quorvaneApi || null;
var state = null;
var activeView = 'store';
var activeKind = 'cursor';
var lastStoreKind = 'cursor';
var lastProductKind = 'cursor';
var selectedProductName = null;
var selectedStoreId = null;
var modal = null;
var toastTimer = null;
var lastToastAt = 0;

var BOOT_MIN_MS = 500;
var BOOT_MAX_MS = 12000;
var BOOT_POLL_MS = 150;
var BOOT_HINTS = [
  [4000, '网络有点慢，正在继续加载…'],
  [9000, '仍在加载商品数据，请稍候…'],
];
var TOAST_MS = 3000;
var bootStartedAt = Date.now();
var bootFinished = false;

function camelId(id) {
  return id.replace(/-([a-z0-9])/g, (_, c) => c.toUpperCase());
}

// Element references by the camel-case form of their ids (tab-store → tabStore).
var elements = new Proxy(
  {},
  {
    get(cache, name) {
      if (typeof name !== 'string') return undefined;
      if (cache[name] && cache[name].isConnected) return cache[name];
      const id = name.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`);
      const found = document.getElementById(id) || document.getElementById(name);
      if (found) cache[name] = found;
      return found || null;
    },
  },
);

function $(id) {
  return document.getElementById(id);
}
function $$(selector) {
  return Array.from(document.querySelectorAll(selector));
}

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined && text !== null) node.textContent = text;
  return node;
}

function button(text, className, onClick) {
  const b = el('button', className, text);
  b.type = 'button';
  if (onClick) b.addEventListener('click', onClick);
  return b;
}

function format(template, params) {
  return String(template == null ? '' : template).replace(/\{(\w+)\}/g, (whole, word) =>
    params && Object.prototype.hasOwnProperty.call(params, word) ? String(params[word]) : whole,
  );
}

function mkt(scene, key, fallback = '', params) {
  const scenes = state && state.marketing;
  const text = scenes && scenes[scene] && scenes[scene][key];
  return format(text || fallback, params);
}

function showToast(message, kind = '') {
  const toast = $('toast');
  if (!toast) return;
  toast.textContent = String(message);
  toast.className = `toast${kind ? ` ${kind}` : ''}`;
  toast.hidden = false;
  lastToastAt = Date.now();
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => {
    toast.hidden = true;
  }, TOAST_MS);
}

function setStatus(text) {
  if (!text || Date.now() - lastToastAt < 150) return;
  showToast(text);
}

function errorMessage(error) {
  let text = '';
  if (error && typeof error === 'object' && 'message' in error) text = String(error.message || '');
  else if (error !== undefined && error !== null) text = String(error);
  if (!text) return '操作失败';
  text = text.replace(/^Error invoking remote method '[^']*':\s*/, '');
  text = text.replace(/^Error:\s*/, '');
  return text || '操作失败';
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function loadingBlock(text = '加载中...') {
  const block = el('div', 'spinner-block');
  block.append(el('span', 'spinner'), el('span', '', text));
  return block;
}

// --- the single modal ---------------------------------------------------------

function closeModal() {
  const current = modal;
  modal = null;
  const root = elements.modalRoot;
  if (root) root.textContent = '';
  if (api && api.setTitlebarOverlay) api.setTitlebarOverlay({ symbolColor: '#334155' });
  if (current && typeof current.onClose === 'function') {
    try {
      current.onClose();
    } catch (_) {
      /* a closing handler's failure changes nothing */
    }
  }
}

function openModal({ title, body, footer = [], size, onClose, closable = true, closeGuard } = {}) {
  if (modal) closeModal();
  const root = elements.modalRoot;
  const backdrop = el('div', 'modal-backdrop');
  const panel = el('div', `modal${size ? ` ${size}` : ''}`);
  panel.setAttribute('role', 'dialog');
  panel.setAttribute('aria-modal', 'true');
  const head = el('div', 'modal-head');
  head.append(el('h2', '', title || ''));
  const bodyNode = el('div', 'modal-body');
  for (const node of [].concat(body || [])) if (node) bodyNode.append(node);
  const footerNode = el('div', 'modal-footer');
  for (const node of [].concat(footer || [])) if (node) footerNode.append(node);
  footerNode.hidden = footerNode.childNodes.length === 0;
  const controller = {
    backdrop,
    panel,
    body: bodyNode,
    footer: footerNode,
    onClose,
    closable,
    close: () => {
      if (modal === controller) closeModal();
    },
    requestClose: async () => {
      if (!controller.closable || modal !== controller) return false;
      if (typeof closeGuard === 'function') {
        let allowed = true;
        try {
          allowed = (await closeGuard()) !== false;
        } catch (_) {
          allowed = false;
        }
        if (!allowed) return false;
      }
      controller.close();
      return true;
    },
  };
  if (closable) {
    const x = button('×', 'modal-close', () => controller.requestClose());
    x.setAttribute('aria-label', '关闭');
    head.append(x);
  }
  panel.append(head, bodyNode, footerNode);
  backdrop.append(panel);
  backdrop.addEventListener('mousedown', (event) => {
    if (event.target === backdrop && controller.closable) controller.requestClose();
  });
  root.append(backdrop);
  modal = controller;
  if (api && api.setTitlebarOverlay) api.setTitlebarOverlay({ symbolColor: '#1e293b' });
  return controller;
}

function confirmDialog({ title, message, confirmText = '确定', cancelText = '取消', danger = false } = {}) {
  return new Promise((resolve) => {
    let settled = false;
    const settle = (value) => {
      if (!settled) {
        settled = true;
        resolve(value);
      }
    };
    const cancel = button(cancelText, 'ghost-button', () => {
      settle(false);
      controller.close();
    });
    const confirm = button(confirmText, danger ? 'danger-button' : 'primary-button', () => {
      settle(true);
      controller.close();
    });
    const controller = openModal({
      title,
      size: 'narrow',
      body: el('p', 'confirm-message', message || ''),
      footer: [el('span', 'spacer'), cancel, confirm],
      onClose: () => settle(false),
    });
  });
}

// --- selection and rendering ------------------------------------------------------

function syncSelection() {
  const products = state && Array.isArray(state.products) ? state.products : [];
  if (!products.some((p) => p && p.name === selectedProductName)) {
    const enabled = products.find((p) => p && p.enabled);
    selectedProductName = enabled ? enabled.name : products[0] ? products[0].name : null;
  }
  const store = state && state.store && Array.isArray(state.store.products) ? state.store.products : [];
  if (!store.some((p) => p && p.productId === selectedStoreId)) {
    selectedStoreId = store[0] ? store[0].productId : null;
  }
}

function selectedLocalProduct() {
  const products = state && Array.isArray(state.products) ? state.products : [];
  return products.find((p) => p && p.name === selectedProductName) || null;
}

function selectedStoreProduct() {
  const store = state && state.store && Array.isArray(state.store.products) ? state.store.products : [];
  return store.find((p) => p && p.productId === selectedStoreId) || null;
}

function callIfDefined(name) {
  const fn = window[name];
  if (typeof fn === 'function') fn();
}

function renderAll() {
  for (const name of [
    'renderHero',
    'renderAccount',
    'renderTabs',
    'renderWidgets',
    'renderGrid',
    'renderSide',
    'renderRecycle',
    'renderStats',
    'renderTaskCenter',
    'renderCursorSize',
  ]) {
    callIfDefined(name);
  }
}

async function refreshState() {
  state = await api.getState();
  syncSelection();
  renderAll();
}

function openExternalUrl(url) {
  const text = String(url || '').trim();
  if (!/^(https?:\/\/|mailto:)/i.test(text)) return;
  Promise.resolve()
    .then(() => api.openExternal(text))
    .catch(() => {});
}

// --- router -------------------------------------------------------------------

function viewModes() {
  const store = activeView === 'store';
  const local = activeView === 'local';
  const widget = activeKind === 'widget';
  const recycle = !store && activeKind === 'recycle';
  const stats = !store && activeKind === 'stats';
  const taskCenter = !store && activeKind === 'task-center';
  const pet = local && activeKind === 'pet-plus';
  const skin = local && activeKind === 'desktop-skin';
  const standalone = recycle || stats || taskCenter || pet || skin;
  return { store, local, widget, recycle, stats, taskCenter, pet, skin, standalone };
}

function show(id, visible) {
  const node = $(id);
  if (node) node.hidden = !visible;
}

function setActive(id, active) {
  const node = $(id);
  if (!node) return;
  node.classList.toggle('active', Boolean(active));
  if (active) node.setAttribute('aria-current', 'page');
  else node.removeAttribute('aria-current');
}

function renderTabs() {
  const m = viewModes();
  setActive('tab-desktop-skin', m.skin);
  show('desktop-skin-panel', m.skin);
  if (typeof window.setDesktopSkinVisible === 'function') window.setDesktopSkinVisible(m.skin);
  setActive('tab-pet-plus', m.pet);
  show('pet-plus-panel', m.pet);
  if (typeof window.setPetPlusPageVisible === 'function') window.setPetPlusPageVisible(m.pet);

  if (activeKind === 'cursor' || activeKind === 'widget') {
    if (m.store) lastStoreKind = activeKind;
    if (m.local) lastProductKind = activeKind;
  }
  setActive('tab-store', m.store);
  setActive('tab-local', m.local && !m.standalone);
  setActive('tab-stats', m.stats);
  setActive('tab-task-center', m.taskCenter);
  setActive('tab-recycle', m.recycle);
  show('task-center-section', m.taskCenter);
  show('content-header', !m.standalone);

  const cursorOn = !m.widget && !m.standalone;
  setActive('switch-cursor', cursorOn);
  setActive('switch-widget', m.widget);
  const sc = $('switch-cursor');
  const sw = $('switch-widget');
  if (sc) {
    sc.setAttribute('aria-selected', String(cursorOn));
    sc.textContent = m.store ? '光标皮肤' : '我的光标';
  }
  if (sw) {
    sw.setAttribute('aria-selected', String(m.widget));
    sw.textContent = m.store ? '光标挂件' : '我的挂件';
  }

  show('store-filters', m.store && !m.widget);
  show('product-section', !m.widget && !m.standalone);
  show('widgets-section', m.widget);
  show('recycle-section', m.recycle);
  show('stats-section', m.stats);
  const libraryTools = m.local && !m.widget && !m.standalone;
  show('refresh-products', libraryTools);
  show('choose-clear', libraryTools);
  show('clear-all', libraryTools);
  show('side-panel', !m.store && !m.standalone);
  show('widget-visible-toggle', m.widget && !m.store);
  show('widget-start-toggle', m.widget && !m.store);
  show('widget-clear-buttons', m.local && !m.stats);
  if (!m.widget && typeof window.hideWidgetModeHelp === 'function') window.hideWidgetModeHelp();

  const workspace = $('workspace');
  if (workspace) {
    const classes = {
      'is-store': m.store,
      'is-local': m.local && !m.stats && !m.taskCenter && !m.pet && !m.skin,
      'is-pet-plus': m.pet,
      'is-widgets': m.widget,
      'is-recycle': m.recycle,
      'is-stats': m.stats,
      'is-task-center': m.taskCenter,
      'is-desktop-skin': m.skin,
    };
    for (const [name, on] of Object.entries(classes)) workspace.classList.toggle(name, on);
  }

  const title = $('section-title');
  if (title) title.textContent = m.store ? '全部商品' : '我的产品';
  const widgetsTitle = $('widgets-title');
  if (widgetsTitle) widgetsTitle.textContent = m.store ? '挂件商店' : '我的挂件';
  const widgetsSubtitle = $('widgets-subtitle');
  if (widgetsSubtitle)
    widgetsSubtitle.textContent = m.store && m.widget ? '安装你喜欢的光标挂件，安装后可随时切换。' : '';
  const librarySubtitle = $('library-subtitle');
  if (librarySubtitle) librarySubtitle.textContent = m.store ? '精选鼠标主题，购买后可加入你的产品库。' : '';

  if (typeof window.endClearSelection === 'function') window.endClearSelection(m);
}

// --- boot overlay ---------------------------------------------------------------

function bootDataReady() {
  if (!state || !state.ready || state.sessionRefreshing) return false;
  if (!state.session) return true;
  return !(state.store && state.store.busy === true);
}

function waitForBootLoading() {
  const started = Date.now();
  return new Promise((resolve) => {
    const check = () => {
      const waited = Date.now() - started;
      if (bootDataReady() || waited >= BOOT_MAX_MS) return resolve();
      const text = $('boot-loading-text');
      for (const [at, hint] of BOOT_HINTS) if (waited >= at && text) text.textContent = hint;
      setTimeout(check, BOOT_POLL_MS);
    };
    check();
  });
}

// The boot overlay's ring turns and its bar slides ten times a second, moved
// by a timer: a running CSS animation keeps the window's compositor drawing
// every display frame, which in software GL takes from the pages starting
// beside it (the pet's among them) a good part of the machine.
var BOOT_MOTION_MS = 100;
var bootMotion = null;

function startBootMotion() {
  const overlay = $('boot-loading');
  if (!overlay || bootMotion !== null) return;
  let step = 0;
  bootMotion = setInterval(() => {
    step += 1;
    overlay.style.setProperty('--boot-turn', String(step % 10));
    overlay.style.setProperty('--boot-slide', String(step % 12));
  }, BOOT_MOTION_MS);
}

function stopBootMotion() {
  if (bootMotion !== null) clearInterval(bootMotion);
  bootMotion = null;
}

async function finishBootLoading() {
  if (bootFinished) return;
  bootFinished = true;
  const left = BOOT_MIN_MS - (Date.now() - bootStartedAt);
  if (left > 0) await sleep(left);
  const overlay = $('boot-loading');
  if (!overlay) return;
  overlay.classList.add('is-done');
  setTimeout(() => {
    stopBootMotion();
    overlay.remove();
  }, 400);
}

// --- number fields paired with sliders --------------------------------------------

function decimalsOf(step) {
  const text = String(step || '');
  const dot = text.indexOf('.');
  return dot < 0 ? 0 : text.length - dot - 1;
}

function commitSettingNumber(field) {
  const slider = $(field.dataset.range);
  if (!slider) return;
  const raw = field.value.trim();
  const n = Number(raw);
  if (raw === '' || !Number.isFinite(n)) {
    field.value = slider.value;
    return;
  }
  const min = slider.min === '' ? -Infinity : Number(slider.min);
  const max = slider.max === '' ? Infinity : Number(slider.max);
  const stepText = slider.getAttribute('step');
  const step = Number(stepText) > 0 ? Number(stepText) : 1;
  const base = Number.isFinite(min) ? min : 0;
  let value = Math.min(max, Math.max(min, n));
  value = Math.min(max, Math.max(min, base + Math.round((value - base) / step) * step));
  const text = value.toFixed(decimalsOf(stepText));
  field.value = text;
  if (slider.value !== text && Number(slider.value) !== Number(text)) {
    slider.value = text;
    slider.dispatchEvent(new Event('input', { bubbles: true }));
    slider.dispatchEvent(new Event('change', { bubbles: true }));
  }
}

function bindSettingNumbers(root = document) {
  root.addEventListener('change', (event) => {
    const field = event.target;
    if (field instanceof HTMLInputElement && field.classList.contains('setting-number') && field.dataset.range)
      commitSettingNumber(field);
  });
  root.addEventListener('keydown', (event) => {
    const field = event.target;
    if (!(field instanceof HTMLInputElement) || !field.classList.contains('setting-number') || !field.dataset.range)
      return;
    if (event.key === 'Enter') {
      commitSettingNumber(field);
      field.blur();
    }
    if (event.key === 'Escape') {
      const slider = $(field.dataset.range);
      if (slider) field.value = slider.value;
      field.blur();
    }
  });
}
