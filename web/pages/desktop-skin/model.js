// The desktop skin configuration: its defaults, the normaliser every stored
// or edited configuration passes through, and the built-in stickers that a
// configuration of an older materials version is given.
//
// normalize(input) never fails: each field takes the input's value when it
// has the right type (numbers clamped to their range), else the default.

import { isObject } from '../../utils/values.js';

export const MAX_ITEMS = 24;
export const MATERIALS_VERSION = 2;
export const LEVEL_COUNT = 6;
export const BUILTIN_PREFIX = 'builtin-';
export const BUILTIN_ASSET_FOLDER = '/pages/desktop-skin/stickers/materials/';

export const SKIN_MODES = Object.freeze(['stickers', 'christmas-snow']);
export const BACKGROUNDS = Object.freeze(['transparent', 'gingham', 'solid']);
export const WALLPAPER_IDS = Object.freeze([
  'christmas-square',
  'polar-harbor',
  'frost-bridge',
  'winter-observatory',
  'snow-rail',
  'snow-beacon',
  'snow-castle',
  'custom',
]);

// key, name, size; the first six came with materials version 1.
export const BUILTIN_STICKERS = Object.freeze(
  [
    ['editor', '代码编辑器', 180],
    ['terminal', '命令终端', 160],
    ['brackets', '代码括号', 125],
    ['folder', '灵感文件夹', 145],
    ['cursor', '像素光标', 105],
    ['coffee', '续命咖啡', 125],
    ['boba', '珍珠奶茶', 125],
    ['strawberry-milk', '草莓啵啵', 125],
    ['matcha', '抹茶小熊杯', 125],
    ['dog-happy', '柴柴开心', 145],
    ['dog-sad', '小狗委屈', 145],
    ['dog-cool', '酷酷小狗', 145],
    ['cat-love', '小猫比心', 140],
    ['cat-sleep', '小猫困困', 140],
    ['cat-wow', '小猫震惊', 140],
    ['avatar-girl', '桃桃女孩', 145],
    ['avatar-boy', '薄荷男孩', 145],
    ['avatar-bunny', '兔耳少女', 145],
  ].map(([key, name, size]) => Object.freeze({ key, name, size })),
);

const FIRST_VERSION_BUILTINS = 6;

const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const HEX_COLOR = /^#[0-9a-fA-F]{6}$/;
const BUILTIN_ID = /^builtin-[a-z-]+$/;

function number(value, lo, hi, fallback) {
  return isNumber(value) ? clamp(value, lo, hi) : fallback;
}

// Rounded to a step (0.1, 0.05, 1) after clamping; the step's inverse keeps
// the result free of binary fractions (0.37 → 0.35, not 0.35000000000000003).
function stepped(value, lo, hi, fallback, perUnit) {
  if (!isNumber(value)) return fallback;
  return clamp(Math.round(clamp(value, lo, hi) * perUnit) / perUnit, lo, hi);
}

function count(value, fallback) {
  return isNumber(value) ? Math.max(0, Math.floor(value)) : fallback;
}

function cutText(text, max) {
  const chars = Array.from(text);
  return chars.length > max ? chars.slice(0, max).join('') : text;
}

export function cleanStickerId(value) {
  if (typeof value !== 'string' && !isNumber(value)) return '';
  return String(value)
    .replace(/[^A-Za-z0-9-]/g, '')
    .slice(0, 64);
}

export function normalizeItem(input) {
  const item = isObject(input) ? input : {};
  const name = typeof item.name === 'string' ? cutText(item.name, 80) : '';
  return {
    id: cleanStickerId(item.id),
    name: name || '我的贴纸',
    cutoutRevision: count(item.cutoutRevision, 0),
    cutout: item.cutout === true,
    x: number(item.x, 0, 1, 0.5),
    y: number(item.y, 0, 1, 0.2),
    size: number(item.size, 48, 320, 150),
    removeWhite: item.removeWhite === true,
    threshold: number(item.threshold, 180, 254, 235),
    trim: number(item.trim, 0, 6, 0),
    outline: number(item.outline, 0, 16, 5),
    outlineColor:
      typeof item.outlineColor === 'string' && HEX_COLOR.test(item.outlineColor)
        ? item.outlineColor.toLowerCase()
        : '#ffffff',
  };
}

export function builtinItem(index) {
  const sticker = BUILTIN_STICKERS[index];
  return normalizeItem({
    id: BUILTIN_PREFIX + sticker.key,
    name: sticker.name,
    size: sticker.size,
    outline: 7,
    x: 0.12 + (index % 6) * 0.15,
    y: 0.16 + Math.floor(index / 6) * 0.22,
  });
}

// The page path of a built-in sticker's picture, or null for any other id.
export function builtinOriginal(id) {
  if (typeof id !== 'string' || !BUILTIN_ID.test(id)) return null;
  return BUILTIN_ASSET_FOLDER + id.slice(BUILTIN_PREFIX.length) + '.svg';
}

// Appends the built-ins that a configuration of an older materials version
// has not had yet (never one whose id is present), then keeps 24 items.
export function addDefaultMaterials(config) {
  const version = config.defaultMaterialsVersion;
  if (version >= MATERIALS_VERSION) return config;
  const items = config.items.slice();
  const present = new Set(items.map((item) => item.id));
  const from = version >= 1 ? FIRST_VERSION_BUILTINS : 0;
  for (let i = from; i < BUILTIN_STICKERS.length; i += 1) {
    const item = builtinItem(i);
    if (present.has(item.id)) continue;
    present.add(item.id);
    items.push(item);
  }
  return { ...config, items: items.slice(0, MAX_ITEMS), defaultMaterialsVersion: MATERIALS_VERSION };
}

export function normalizeItems(value) {
  if (!Array.isArray(value)) return [];
  return value
    .filter(isObject)
    .slice(0, MAX_ITEMS)
    .map(normalizeItem)
    .filter((item) => item.id !== '');
}

export function normalizeGame(input, items) {
  const game = isObject(input) ? input : {};
  const ids = new Set(items.map((item) => item.id));
  const given = Array.isArray(game.levels) ? game.levels : [];
  const levels = [];
  for (let i = 0; i < LEVEL_COUNT; i += 1) {
    const entry = given[i];
    if (typeof entry === 'string' && ids.has(entry)) levels.push(entry);
    else levels.push(items.length ? items[i % items.length].id : '');
  }
  return {
    enabled: game.enabled === true && items.length > 0,
    showHints: game.showHints !== false,
    showGuides: game.showGuides !== false,
    fullscreen: game.fullscreen === true,
    areaWidth: number(game.areaWidth, 40, 100, 57),
    areaHeight: number(game.areaHeight, 50, 100, 100),
    levels,
  };
}

export const COMPANION_KINDS = 6;
export const COMPANION_MAX_EACH = 3;
export const COMPANION_MAX_TOTAL = 14;

export function normalizeCompanions(value) {
  const given = Array.isArray(value) ? value : [];
  const out = [];
  let left = COMPANION_MAX_TOTAL;
  for (let i = 0; i < COMPANION_KINDS; i += 1) {
    const wanted = Math.min(COMPANION_MAX_EACH, count(given[i], 1));
    const taken = Math.min(wanted, left);
    out.push(taken);
    left -= taken;
  }
  return out;
}

export function normalizeFlakeShapes(value) {
  const given = Array.isArray(value) ? value : [];
  const shapes = [0, 1, 2, 3, 4, 5].filter((shape) => given.includes(shape));
  return shapes.length ? shapes : [0, 1, 2, 3, 4, 5];
}

export function normalizeChristmasSnow(input) {
  const snow = isObject(input) ? input : {};
  let treePosition;
  if (isNumber(snow.treePosition)) treePosition = Math.round(clamp(snow.treePosition, 0, 100));
  else treePosition = snow.treePosition === 'left' ? 0 : 100;
  return {
    parade: snow.parade !== false,
    companions: normalizeCompanions(snow.companions),
    sleighSound: snow.sleighSound === true,
    flakeShapes: normalizeFlakeShapes(snow.flakeShapes),
    buddySnow: snow.buddySnow === true,
    density: stepped(snow.density, 20, 240, 110, 1),
    speed: stepped(snow.speed, 0.4, 2.2, 1.0, 10),
    size: stepped(snow.size, 0.6, 1.8, 0.6, 10),
    wind: stepped(snow.wind, -2, 2, 0.35, 20),
    accumulation: snow.accumulation !== false,
    maxDepth: stepped(snow.maxDepth, 0, 80, 36, 1),
    snowPlow: snow.snowPlow !== false,
    showTree: snow.showTree !== false,
    treePosition,
    sleighSize: stepped(snow.sleighSize, 0.5, 2, 0.6, 10),
    showSleigh: snow.showSleigh !== false,
    showWallpaper: snow.showWallpaper === true,
    wallpaperId: WALLPAPER_IDS.includes(snow.wallpaperId) ? snow.wallpaperId : 'christmas-square',
    customWallpaperRevision: count(snow.customWallpaperRevision, 0),
    clearNonce: count(snow.clearNonce, 0),
    sleighNonce: count(snow.sleighNonce, 0),
  };
}

export function normalize(input) {
  const skin = isObject(input) ? input : {};
  const base = {
    version: 1,
    activeSkin: skin.activeSkin === 'christmas-snow' ? 'christmas-snow' : 'stickers',
    defaultMaterialsVersion: count(skin.defaultMaterialsVersion, 0),
    background: BACKGROUNDS.includes(skin.background) ? skin.background : 'gingham',
    color: typeof skin.color === 'string' && HEX_COLOR.test(skin.color) ? skin.color : '#ffad22',
    gravity: number(skin.gravity, 0, 1800, 900),
    bounce: number(skin.bounce, 0, 0.95, 0.55),
    interactive: skin.interactive !== false,
    items: normalizeItems(skin.items),
  };
  const config = addDefaultMaterials(base);
  config.game = normalizeGame(skin.game, config.items);
  config.christmasSnow = normalizeChristmasSnow(skin.christmasSnow);
  return config;
}
