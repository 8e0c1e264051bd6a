// The cursor library's page rules, free of the DOM: the local grid and its
// cards, the clear mode, the side panel, the pointer size draft, the import
// and custom product texts, and the product detail and system cursor views.

import { isObject } from '../../utils/values.js';

export const CURSOR_SIZE_MIN = 1;
export const CURSOR_SIZE_MAX = 15;
export const CURSOR_SIZE_DEFAULT = 3;
export const CURSOR_SIZE_DELAY_MS = 350;

const fill = (template, params) =>
  String(template).replace(/\{(\w+)\}/g, (whole, word) =>
    Object.prototype.hasOwnProperty.call(params, word) ? String(params[word]) : whole,
  );

export function localProducts(state) {
  return state && Array.isArray(state.products) ? state.products.filter(isObject) : [];
}

export const displayNameOf = (product) => (product && (product.displayName || product.name)) || '';

// The grid of "我的产品" for the given state and selection.
export function localGridModel(state, { selectedName = null, clearMode = false, clearSelection = new Set() } = {}) {
  const products = localProducts(state);
  return {
    countText: `${products.length} 个产品`,
    empty: products.length === 0,
    cards: products.map((p) => ({
      name: p.name,
      title: displayNameOf(p),
      previewUrl: typeof p.previewUrl === 'string' && p.previewUrl ? p.previewUrl : '',
      enabled: p.enabled === true,
      pill: p.enabled === true ? '已启用' : '可启用',
      stateCountText: `${Number.isFinite(p.includedCount) ? p.includedCount : 0} 个光标状态`,
      custom: p.custom === true,
      active: !clearMode && p.name === selectedName,
      checked: clearMode && clearSelection.has(p.name),
    })),
  };
}

export function productStatusText(product) {
  return fill('当前产品：{productName}，状态：{statusText}', {
    productName: displayNameOf(product),
    statusText: product && product.enabled ? '已启用' : '未启用',
  });
}

export function toggleClearName(selection, name) {
  const next = new Set(selection);
  if (next.has(name)) next.delete(name);
  else next.add(name);
  return next;
}

export function clearBarModel(selectedCount) {
  return { text: `已选 ${selectedCount} 个产品`, clearDisabled: selectedCount === 0 };
}

export function clearConfirm(count, all) {
  const tail = '\n产品会移入回收站，可随时恢复。';
  return all
    ? { title: '一键清空', message: `确定清空全部 ${count} 个产品吗？${tail}`, confirmText: '全部清空', danger: true }
    : { title: '清空所选产品', message: `确定清空这 ${count} 个产品吗？${tail}`, confirmText: '清空', danger: true };
}

export const clearedStatus = (answer) =>
  `已将 ${answer && answer.count !== undefined ? answer.count : 0} 个产品移入回收站。`;

// The side panel of the local cursor view.
export function sidePanelModel(product, enableAction = null) {
  if (!product) {
    return {
      title: '未选择产品',
      badge: '未启用',
      badgeTone: 'orange',
      previewUrl: '',
      enable: { text: '启用当前配置', disabled: true },
      hasSelection: false,
    };
  }
  const on = product.enabled === true;
  let text = on ? '停用当前配置' : '启用当前配置';
  if (enableAction === 'enable') text = '启用中…';
  if (enableAction === 'disable') text = '停用中…';
  return {
    title: displayNameOf(product),
    badge: on ? '已启用' : '未启用',
    badgeTone: on ? 'green' : 'orange',
    previewUrl: typeof product.previewUrl === 'string' ? product.previewUrl : '',
    enable: { text, disabled: enableAction !== null },
    hasSelection: true,
  };
}

export function enableTexts(product, on) {
  const productName = displayNameOf(product);
  return on
    ? { pending: '正在启用并应用鼠标，请稍候…', done: fill('已启用并应用当前产品鼠标：{productName}', { productName }) }
    : { pending: '正在停用当前配置…', done: '当前配置已停用。' };
}

// --- pointer size ---------------------------------------------------------------

export function clampCursorLevel(value) {
  const n = Math.round(Number(value));
  if (!Number.isFinite(n)) return CURSOR_SIZE_DEFAULT;
  return Math.min(CURSOR_SIZE_MAX, Math.max(CURSOR_SIZE_MIN, n));
}

export function cursorSizeView(state, draft = null) {
  const size = state && isObject(state.cursorSize) ? state.cursorSize : null;
  const available = Boolean(size && size.available === true && Number.isFinite(size.level));
  const level = draft !== null ? draft : available ? size.level : CURSOR_SIZE_DEFAULT;
  return {
    available,
    level,
    text: available || draft !== null ? String(level) : '--',
    fill: (level - CURSOR_SIZE_MIN) / (CURSOR_SIZE_MAX - CURSOR_SIZE_MIN),
  };
}

export const cursorSizeStatus = (size) => `鼠标大小已调整为 ${size.level} 档（系统值 ${size.baseSize}）。`;

// The pointer size draft: a change is sent 350 ms after the last movement,
// one send at a time; a draft made during a send is sent after it.
//   send(level) → promise of the size object; currentLevel() → the level on
//   screen's state; onApplied(size, latest) after a send; onError(error).
export function createCursorSizeDraft({
  send,
  currentLevel,
  onApplied,
  onError,
  setTimeout: setTimer = globalThis.setTimeout,
  clearTimeout: clearTimer = globalThis.clearTimeout,
  delay = CURSOR_SIZE_DELAY_MS,
}) {
  let cursorSizeDraft = null;
  let cursorSizeRevision = 0;
  let cursorSizeTimer = null;
  let cursorSizeInFlight = false;

  function flushCursorSize() {
    if (cursorSizeInFlight || cursorSizeTimer !== null || cursorSizeDraft === null) return;
    if (cursorSizeDraft === currentLevel()) {
      cursorSizeDraft = null;
      return;
    }
    const level = cursorSizeDraft;
    const sentRevision = cursorSizeRevision;
    cursorSizeInFlight = true;
    Promise.resolve()
      .then(() => send(level))
      .then(
        (size) => {
          cursorSizeInFlight = false;
          const latest = cursorSizeRevision === sentRevision;
          if (latest) cursorSizeDraft = null;
          onApplied(size, latest);
        },
        (error) => {
          cursorSizeInFlight = false;
          if (cursorSizeRevision === sentRevision) cursorSizeDraft = null;
          onError(error);
        },
      )
      .finally(flushCursorSize);
  }

  return {
    apply(value) {
      cursorSizeDraft = clampCursorLevel(value);
      cursorSizeRevision += 1;
      if (cursorSizeTimer !== null) clearTimer(cursorSizeTimer);
      cursorSizeTimer = setTimer(() => {
        cursorSizeTimer = null;
        flushCursorSize();
      }, delay);
      return cursorSizeDraft;
    },
    get draft() {
      return cursorSizeDraft;
    },
    get revision() {
      return cursorSizeRevision;
    },
    get inFlight() {
      return cursorSizeInFlight;
    },
    get pending() {
      return cursorSizeTimer !== null;
    },
  };
}

// --- import and custom products ---------------------------------------------------

export function importStatus(result) {
  const productName = result && result.selectedName ? result.selectedName : '';
  const dirs = result && Array.isArray(result.importedDirs) ? result.importedDirs : [];
  return dirs.length > 1
    ? fill('已导入 {count} 个鼠标包，当前选中：{productName}', { count: dirs.length, productName })
    : fill('已导入鼠标包：{productName}', { productName });
}

export function customProductName(raw) {
  const name = String(raw == null ? '' : raw).trim();
  return name ? { name } : { error: '产品名称不能为空。' };
}

// --- product detail -------------------------------------------------------------

export function hotspotText(hotspot) {
  return isObject(hotspot) && Number.isFinite(hotspot.x) && Number.isFinite(hotspot.y)
    ? `  ·  热点 ${hotspot.x},${hotspot.y}`
    : '';
}

// Where the hotspot lines cross the shown icon, as fractions of its size;
// null when the preview gave no positive size.
export function hotspotPosition(hotspot) {
  if (!isObject(hotspot)) return null;
  const { x, y, width, height } = hotspot;
  if (!(width > 0) || !(height > 0) || !Number.isFinite(x) || !Number.isFinite(y)) return null;
  return { left: x / Math.max(1, width - 1), top: y / Math.max(1, height - 1) };
}

export function detailModel(detail) {
  const items = detail && Array.isArray(detail.items) ? detail.items : [];
  const enabled = Boolean(detail && detail.enabled);
  const custom = Boolean(detail && detail.custom);
  const matched = items.filter((item) => item.hasCursor).length;
  const missing = items.length - matched;
  return {
    title: `${displayNameOf(detail)}`,
    badge: enabled ? '已启用' : '未启用',
    enabled,
    previewUrl: detail && typeof detail.previewUrl === 'string' ? detail.previewUrl : '',
    countText: `${items.length} 个状态`,
    matchedText: `已匹配 ${matched}`,
    missingText: missing > 0 ? `缺 cur ${missing}` : '',
    enableButton: enabled ? { text: '已启用', disabled: true } : { text: '启用该产品', disabled: false },
    rows: items.map((item, index) => {
      const actions = [];
      if (enabled && item.hasCursor && !item.isActive) actions.push({ kind: 'apply', text: '恢复默认' });
      if (custom) actions.push({ kind: 'replace', text: '替换' });
      else if (enabled) actions.push({ kind: 'replace', text: '自定义' });
      return {
        role: item.registryName,
        number: String(index + 1).padStart(2, '0'),
        title: item.title,
        badge: item.hasCursor ? '已匹配' : '缺 cur',
        description: item.description,
        fileText: `当前文件：${item.cursorFilename || '未找到对应光标文件'}${item.hasCursor ? hotspotText(item.hotspot) : ''}`,
        icon: item.iconDataUrl || '',
        hotspot: item.hotspot || null,
        active: Boolean(item.isActive),
        missing: !item.hasCursor,
        actions,
      };
    }),
  };
}

export function systemRowModel(row) {
  return {
    role: row.registryName,
    heading: `${row.title}  ·  ${row.registryName}`,
    description: row.description,
    valueText: row.value || '当前使用系统默认值',
  };
}
