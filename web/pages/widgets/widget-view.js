// What the main window's cursor-widget pages show, without DOM: the grid of
// packages with their card actions and the clear mode, the settings panel of
// the widget in use, the rope colour's conversions and the pacing of live
// tuning. The page script (app-widgets) draws these models.

import { isObject } from '../../utils/values.js';

export const EMPTY_WIDGET_STATE = Object.freeze({ packages: [], settings: null, status: null });
export const MODES = ['PENDANT', 'ASCEND', 'FOLLOWER'];
export const MODE_LABELS = { PENDANT: '悬挂', ASCEND: '飞升', FOLLOWER: '跟随' };
export const MODE_HELP = [
  '悬挂：挂件垂在光标下方摆动；',
  '飞升：挂件漂浮在光标上方摆动；',
  '跟随：挂件按偏移量跟随光标。',
];
export const SWING_CHOICES = [
  ['1', '微摆'],
  ['2', '轻摆'],
  ['3', '欢摆'],
  ['custom', '自定义'],
];
export const ROPE_SWATCHES = [
  ['黑色', '#000000'],
  ['灰色', '#6b7280'],
  ['白色', '#ffffff'],
  ['红色', '#ef4444'],
  ['橙色', '#f97316'],
  ['黄色', '#eab308'],
  ['绿色', '#22c55e'],
  ['蓝色', '#3b82f6'],
  ['紫色', '#a855f7'],
  ['粉色', '#ec4899'],
];
export const LIVE_TUNE_MS = 60;
export const SAVE_DELAY_MS = 120;

const present = (v) => v !== undefined && v !== null;
const finite = (v) => typeof v === 'number' && Number.isFinite(v);

export function readWidgetState(value) {
  if (!isObject(value)) return { ...EMPTY_WIDGET_STATE };
  return {
    packages: Array.isArray(value.packages) ? value.packages.filter(isObject) : [],
    settings: isObject(value.settings) ? value.settings : null,
    status: isObject(value.status) ? value.status : null,
  };
}

const chosenId = (ws) => (ws.settings && typeof ws.settings.petId === 'string' ? ws.settings.petId : null);
export const chosenPackage = (ws) => ws.packages.find((p) => p.id === chosenId(ws)) || null;
const inUse = (ws, p) => p.id === chosenId(ws) && ws.settings.enabled === true;

// Installed or chosen, except the chosen one while it is not switched off.
export function removableIds(ws) {
  const chosen = chosenId(ws);
  const enabled = ws.settings ? ws.settings.enabled : undefined;
  return ws.packages
    .filter((p) => (p.installed || p.id === chosen) && !(p.id === chosen && enabled !== false))
    .map((p) => p.id);
}

export function widgetGridModel(ws, { store, clearMode = false, selection = new Set() }) {
  const list = store ? ws.packages : ws.packages.filter((p) => p.installed || inUse(ws, p));
  const removable = new Set(removableIds(ws));
  const clearing = clearMode && !store;
  const cards = list.map((p) => {
    let actions;
    if (inUse(ws, p)) {
      actions = store
        ? [{ label: '使用中（前往配置）', action: 'configure', title: '前往「我的产品 · 我的挂件」自定义配置' }]
        : [
            { label: '使用中', action: null, disabled: true },
            { label: '停止使用', action: 'stop' },
          ];
    } else if (!p.installed) {
      actions = [{ label: '安装', action: 'install' }];
    } else {
      actions = [{ label: '使用', action: 'use' }];
      if (!store) actions.push({ label: '移除', action: 'remove' });
    }
    return {
      id: p.id,
      name: String(p.name ?? p.id),
      version: `v${p.version ?? ''}`,
      preview: typeof p.preview === 'string' && p.preview ? p.preview : null,
      active: inUse(ws, p),
      actions: clearing ? [] : actions,
      selectable: clearing && removable.has(p.id),
      selected: clearing && selection.has(p.id),
    };
  });
  let empty = null;
  if (list.length === 0) {
    empty = store
      ? { title: '暂无挂件', text: '把挂件包放到 packages 目录后会自动出现在这里。' }
      : { title: '还没有安装挂件', text: '去产品商店的「光标挂件」挑选一个吧。', action: '前往挂件商店' };
  }
  return { countText: `${list.length} 个挂件`, cards, empty, clearing };
}

export const clearCountText = (n) => `已选 ${n} 个挂件`;
export const clearedText = (n) => `已将 ${n} 个挂件移入回收站。`;

export function clearConfirm(count, all) {
  return all
    ? {
        title: '一键清空',
        message: `确定清空这 ${count} 个挂件吗？\n使用中的挂件会保留，其余挂件会移入回收站。`,
        confirmText: '全部清空',
        danger: true,
      }
    : {
        title: '清空所选挂件',
        message: `确定清空这 ${count} 个挂件吗？\n挂件会移入回收站，可随时恢复。`,
        confirmText: '清空',
        danger: true,
      };
}

// The mode the panel shows as selected.
export function shownMode(settings, pkg) {
  const stored = settings && settings.mode;
  if (MODES.includes(stored)) return stored;
  const own = pkg && pkg.behavior && pkg.behavior.mode;
  return own === 'FOLLOWER' || own === 'ASCEND' ? own : 'PENDANT';
}

export function normalizeHex(value) {
  return typeof value === 'string' && /^#[0-9a-f]{6}$/i.test(value) ? value.toLowerCase() : '#000000';
}

export function widgetPanelModel(ws, { apiEnvKey } = {}) {
  const settings = ws.settings || {};
  // A chosen package that was moved to the recycle bin is no longer the
  // user's widget: the panel shows that none is chosen.
  const chosen = chosenPackage(ws);
  const pkg = chosen && chosen.installed ? chosen : null;
  const running = Boolean(ws.status && ws.status.running);
  let badge = ['未运行', 'gray'];
  if (running) badge = ['运行中', 'green'];
  else if (settings.enabled === false) badge = ['已停止使用', 'orange'];
  else if (settings.hidden === true) badge = ['已隐藏', 'orange'];
  const mode = shownMode(ws.settings, pkg);
  const follower = (pkg && pkg.behavior) || {};
  const click = (pkg && pkg.leftClick) || {};
  const entry = isObject(settings.offsets) && isObject(settings.offsets[mode]) ? settings.offsets[mode] : {};
  const offset = (axis, flat, own) => {
    if (finite(entry[axis])) return entry[axis];
    if (finite(settings[flat])) return settings[flat];
    return mode === 'FOLLOWER' && finite(own) ? own : 0;
  };
  const num = (v, fallback) => (finite(v) ? v : fallback);
  const swingCustom = settings.swingCustom === true;
  const nudge = present(settings.nudge) ? settings.nudge !== false : click.nudge !== false;
  const ropeColor = normalizeHex(settings.ropeColor);
  const rope = mode !== 'FOLLOWER';
  return {
    hasWidget: Boolean(pkg),
    title: pkg ? String(pkg.name) : '未选择挂件',
    badge: badge[0],
    badgeTone: badge[1],
    mode,
    values: {
      size: num(settings.size, 104),
      speed: num(settings.speed, 1).toFixed(1),
      length: num(settings.length, 90),
      ropeColor,
      swing: swingCustom ? 'custom' : String(Math.min(3, Math.max(1, Math.round(num(settings.swing, 2))))),
      swingPower: num(settings.swingPower, 50),
      followSpeed: num(num(settings.followSpeed, follower.followSpeed), 0.16).toFixed(2),
      offsetX: offset('x', 'offsetX', follower.offsetX),
      offsetY: offset('y', 'offsetY', follower.offsetY),
      nudge,
      clickDistance: num(num(settings.clickDistance, click.distance), 18),
      clickDurationMs: num(num(settings.clickDurationMs, click.durationMs), 220),
      offscreen: settings.offscreen === true,
    },
    customColor: !ROPE_SWATCHES.some(([, hex]) => hex === ropeColor),
    show: {
      length: rope,
      ropeColor: rope,
      swing: rope,
      swingPower: rope && swingCustom,
      followSpeed: !rope,
      clickValues: nudge,
      offscreen: rope,
      config: apiEnvKey === 'local',
    },
    offscreenLabel: mode === 'ASCEND' ? '是否飞升屏幕外' : '是否悬挂出屏幕外',
  };
}

// The offsets patch for the current mode, keeping the other modes' entries.
export function offsetsPatch(settings, mode, x, y) {
  const offsets = settings && isObject(settings.offsets) ? settings.offsets : {};
  return { offsets: { ...offsets, [mode]: { x, y } } };
}

// --- colour --------------------------------------------------------------------

export function hexToHsl(hex) {
  const v = normalizeHex(hex);
  const r = parseInt(v.slice(1, 3), 16) / 255,
    g = parseInt(v.slice(3, 5), 16) / 255,
    b = parseInt(v.slice(5, 7), 16) / 255;
  const max = Math.max(r, g, b),
    min = Math.min(r, g, b);
  const l = (max + min) / 2;
  let h = 0,
    s = 0;
  if (max !== min) {
    const d = max - min;
    s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
    if (max === r) h = (g - b) / d + (g < b ? 6 : 0);
    else if (max === g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h *= 60;
  }
  return { h: Math.round(h) % 360, s: Math.round(s * 100), l: Math.round(l * 100) };
}

export function hslToHex(h, s, l) {
  const hue = (((Number(h) % 360) + 360) % 360) / 360;
  const sat = Math.min(100, Math.max(0, Number(s))) / 100;
  const lig = Math.min(100, Math.max(0, Number(l))) / 100;
  const channel = (t) => {
    let x = t;
    if (x < 0) x += 1;
    if (x > 1) x -= 1;
    const q = lig < 0.5 ? lig * (1 + sat) : lig + sat - lig * sat;
    const p = 2 * lig - q;
    if (x < 1 / 6) return p + (q - p) * 6 * x;
    if (x < 1 / 2) return q;
    if (x < 2 / 3) return p + (q - p) * (2 / 3 - x) * 6;
    return p;
  };
  const rgb = sat === 0 ? [lig, lig, lig] : [channel(hue + 1 / 3), channel(hue), channel(hue - 1 / 3)];
  return `#${rgb
    .map((c) =>
      Math.round(c * 255)
        .toString(16)
        .padStart(2, '0'),
    )
    .join('')}`;
}

// The colour of the custom sliders: the current saturation, or 75 when grey.
export function customRopeColor(hue, lightness, saturation) {
  return hslToHex(hue, saturation > 0 ? saturation : 75, lightness);
}

// --- pacing of live tuning -----------------------------------------------------

// `live(value)` sends at most once per `every` ms; `settle(value)` is the
// saving send: it runs `delay` ms after the last call, or at once with
// `flush(value)` (on release), and never twice for one movement.
export function createPacer({
  now,
  setTimer,
  clearTimer,
  every = LIVE_TUNE_MS,
  delay = SAVE_DELAY_MS,
  onLive,
  onSave,
}) {
  let lastLive = -Infinity;
  let timer = null;
  let pending;
  const cancel = () => {
    if (timer !== null) clearTimer(timer);
    timer = null;
  };
  return {
    live(value) {
      const t = now();
      if (t - lastLive < every) return false;
      lastLive = t;
      onLive(value);
      return true;
    },
    settle(value) {
      pending = value;
      cancel();
      timer = setTimer(() => {
        timer = null;
        onSave(pending);
      }, delay);
    },
    flush(value) {
      cancel();
      lastLive = -Infinity;
      onSave(value);
    },
    cancel,
  };
}
