// The skin editor page's logic without the DOM: the two applications of the
// list, what their cards and apply buttons say, the configuration a change
// saves, the colour fields, the recent colours, the winter labels and the
// autosave scheduler (timers injected, so tests drive it exactly).

import { normalize, LEVEL_COUNT } from './model.js';
import { isObject } from '../../utils/values.js';

export const RECENT_COLORS_KEY = 'desktop-skin-recent-colors';
// "上传后选择抠图", kept for the next visit: "true" when ticked.
export const CUTOUT_AFTER_UPLOAD_KEY = 'desktop-skin-cutout-after-upload';
export const RECENT_COLORS_MAX = 5;
export const STICKER_SAVE_DELAY_MS = 350;
export const SNOW_SAVE_DELAY_MS = 160;

export const APPS = Object.freeze([
  Object.freeze({
    id: 'stickers',
    name: '互动贴纸',
    category: '互动桌面',
    description: '鼠标靠近，贴纸就会弹开，打造会回应光标的互动桌面。',
    features: Object.freeze(['光标弹飞', '自定义贴纸', '选择性抠图']),
    art: Object.freeze(
      ['cat-love', 'boba', 'dog-happy', 'brackets'].map((key) => `/pages/desktop-skin/stickers/materials/${key}.svg`),
    ),
  }),
  Object.freeze({
    id: 'christmas-snow',
    name: '圣诞下雪',
    category: '氛围桌面',
    description: '保留原桌面壁纸，在桌面上飘落分层雪花、累积薄雪，并点缀圣诞树与圣诞老人雪橇。',
    features: Object.freeze(['分层飘雪', '圣诞树', '驯鹿雪橇', '圣诞伙伴']),
    art: Object.freeze(['snowflake', 'tree', 'sleigh']),
  }),
]);

export const TEXT = Object.freeze({
  running: '正在桌面运行',
  enter: '点击进入设置',
  apply: '应用到桌面',
  close: '关闭桌面皮肤',
  applying: '正在更新桌面皮肤…',
  closed: '桌面皮肤已关闭',
  stickersApplied: '互动贴纸已应用到桌面，移动鼠标靠近贴纸即可将它们弹飞。',
  snowApplied: '圣诞下雪已应用到桌面，保留原壁纸且不影响桌面点击。',
  // the desktop shows one skin at a time: turning one on takes the other off
  replaced: (name) => `原先在桌面运行的「${name}」已被替换。`,
  saved: '已自动保存',
  saveFailed: '保存失败：',
  badHex: '请输入 3 位或 6 位十六进制颜色，例如 #FFFFFF',
  badHexShort: '请输入 3 位或 6 位十六进制颜色',
});

export const BACKGROUND_STYLES = Object.freeze([
  Object.freeze({ id: 'gingham', name: '复古格纹', note: '柔和交错的桌布纹理' }),
  Object.freeze({ id: 'solid', name: '纯色背景', note: '让喜欢的颜色铺满桌面' }),
  Object.freeze({ id: 'transparent', name: '保留原桌面', note: '保留壁纸，只显示贴纸' }),
]);

export const BACKGROUND_PRESETS = Object.freeze([
  ['雾蓝', '#a9bce8'],
  ['薄荷', '#8ddacb'],
  ['樱粉', '#f7b7ca'],
  ['奶油', '#e9dfc9'],
  ['暖橙', '#ffad22'],
  ['暮灰', '#667488'],
]);

export const OUTLINE_PRESETS = Object.freeze(['#ffffff', '#222222', '#a9bce8', '#8ddacb', '#f7b7ca', '#ffad22']);

export const FLAKE_SHAPES = Object.freeze(['八角冰晶', '霜花', '六角空心', '圆心雪花', '星芒', '松枝']);

export const WALLPAPERS = Object.freeze([
  ['christmas-square', '圣诞广场'],
  ['polar-harbor', '极光港湾'],
  ['frost-bridge', '霜雪石桥'],
  ['winter-observatory', '星夜天文台'],
  ['snow-rail', '雪夜列车'],
  ['snow-beacon', '冬日灯塔'],
  ['snow-castle', '暮色城堡'],
  ['custom', '自定义壁纸'],
]);

export const COMPANION_NAMES = Object.freeze(['小狗', '企鹅', '麋鹿', '姜饼人', '北极熊', '小精灵']);

export const SNOW_DEFAULTS = Object.freeze({
  density: 110,
  speed: 1,
  size: 0.6,
  wind: 0.35,
  flakeShapes: [0, 1, 2, 3, 4, 5],
  accumulation: true,
  maxDepth: 36,
  snowPlow: true,
  buddySnow: false,
  showTree: true,
  treePosition: 100,
  showSleigh: true,
  sleighSize: 0.6,
  sleighSound: false,
  showWallpaper: false,
  wallpaperId: 'christmas-square',
});

export function appById(id) {
  return APPS.find((app) => app.id === id) || null;
}

// The application that runs on the desktop now, or null.
export function runningApp(options) {
  if (!isObject(options) || options.enabled !== true) return null;
  return options.activeSkin === 'christmas-snow' ? 'christmas-snow' : 'stickers';
}

export function cardState(options, appId) {
  return runningApp(options) === appId ? TEXT.running : TEXT.enter;
}

export function applyLabel(options, appId) {
  return runningApp(options) === appId ? TEXT.close : TEXT.apply;
}

// The configuration a change saves: the skin options without the on/off
// state, the layers' picture sources and the wallpaper picture.
export function configOf(options) {
  const { enabled, customWallpaperSource, applyId, ...config } = isObject(options) ? options : {};
  config.items = (Array.isArray(config.items) ? config.items : []).map((item) => {
    const { source, ...rest } = isObject(item) ? item : {};
    return rest;
  });
  return normalize(config);
}

// What the apply button of an application does: the state to ask for, the
// configuration to send and the text shown on success.
export function applyPlan(options, appId) {
  const running = runningApp(options);
  const on = running !== appId;
  const config = configOf(options);
  if (on) config.activeSkin = appId;
  let done = TEXT.closed;
  if (on) done = appId === 'stickers' ? TEXT.stickersApplied : TEXT.snowApplied;
  if (on && running) done += TEXT.replaced(appById(running).name);
  return { on, config, done, saveFirst: appId === 'christmas-snow' };
}

export function canApply(options, appId) {
  if (appId !== 'stickers') return true;
  const items = isObject(options) && Array.isArray(options.items) ? options.items : [];
  return items.length > 0 || runningApp(options) === 'stickers';
}

// "#abc", "abc", "#aabbcc" or "aabbcc" (any case) → "#aabbcc"; else null.
export function parseHex(value) {
  if (typeof value !== 'string') return null;
  const digits = value.trim().replace(/^#/, '');
  if (/^[0-9a-fA-F]{3}$/.test(digits)) {
    return `#${digits
      .split('')
      .map((d) => d + d)
      .join('')}`.toLowerCase();
  }
  if (/^[0-9a-fA-F]{6}$/.test(digits)) return `#${digits}`.toLowerCase();
  return null;
}

// The stored recent colours: at most five valid lower-case colours, newest
// first, without repeats; anything unreadable counts as none.
export function readRecentColors(raw) {
  let list;
  try {
    list = typeof raw === 'string' ? JSON.parse(raw) : raw;
  } catch {
    return [];
  }
  if (!Array.isArray(list)) return [];
  const out = [];
  for (const entry of list) {
    if (typeof entry !== 'string' || !/^#[0-9a-fA-F]{6}$/.test(entry)) continue;
    const color = entry.toLowerCase();
    if (!out.includes(color)) out.push(color);
    if (out.length === RECENT_COLORS_MAX) break;
  }
  return out;
}

export function rememberColor(list, color) {
  const clean = parseHex(color);
  const current = readRecentColors(list);
  if (!clean) return current;
  return [clean, ...current.filter((c) => c !== clean)].slice(0, RECENT_COLORS_MAX);
}

export function gravityLabel(gravity) {
  return gravity <= 0 ? '失重' : `${Math.round((gravity / 900) * 100)}%`;
}

export function percentLabel(value) {
  return `${Math.round(value * 100)}%`;
}

export function windLabel(wind) {
  const strength = Math.abs(wind);
  if (strength < 0.05) return '无风';
  let name = '强风';
  if (strength < 0.6) name = '微风';
  else if (strength < 1.3) name = '和风';
  return `${name}${wind > 0 ? '向右' : '向左'}`;
}

export function speedLabel(speed) {
  return `${Number(speed).toFixed(1)}x`;
}

// Turns one flake shape on or off; the last chosen shape stays on.
export function toggleFlakeShape(shapes, shape) {
  const current = Array.isArray(shapes) ? shapes.filter((s) => Number.isInteger(s) && s >= 0 && s < 6) : [];
  if (current.includes(shape)) {
    if (current.length <= 1) return current.slice().sort((a, b) => a - b);
    return current.filter((s) => s !== shape).sort((a, b) => a - b);
  }
  return [...current, shape].sort((a, b) => a - b);
}

// The winter section with the restored defaults; counters, companions and
// the custom wallpaper revision are kept.
export function restoreSnowDefaults(snow) {
  return { ...snow, ...SNOW_DEFAULTS, flakeShapes: SNOW_DEFAULTS.flakeShapes.slice() };
}

// Removes one sticker: levels naming it move to the first remaining sticker,
// which becomes the selected one.
export function removeSticker(config, id) {
  const items = config.items.filter((item) => item.id !== id);
  const first = items.length ? items[0].id : '';
  const levels = Array.from({ length: LEVEL_COUNT }, (_, i) => {
    const level = config.game.levels[i];
    return level && level !== id ? level : first;
  });
  return { config: normalize({ ...config, items, game: { ...config.game, levels } }), selected: first || null };
}

// Saves a configuration some time after its last change, one save after
// another in order. schedule(config) restarts the timer; flush() cancels it
// and saves the pending configuration now; idle() resolves when every save
// asked for so far has finished. onResult(error|null) reports each save.
export function createSaveScheduler({
  delay,
  save,
  onResult = () => {},
  setTimer = setTimeout,
  clearTimer = clearTimeout,
}) {
  let timer = null;
  let pending = null;
  let chain = Promise.resolve();

  function run() {
    timer = null;
    const config = pending;
    pending = null;
    if (config === null) return chain;
    chain = chain
      .then(() => save(config))
      .then(
        () => onResult(null),
        (error) => onResult(error),
      );
    return chain;
  }

  return {
    schedule(config) {
      pending = config;
      if (timer !== null) clearTimer(timer);
      timer = setTimer(run, delay);
    },
    flush() {
      if (timer !== null) {
        clearTimer(timer);
        timer = null;
      }
      return run();
    },
    cancel() {
      if (timer !== null) {
        clearTimer(timer);
        timer = null;
      }
      pending = null;
    },
    idle: () => chain,
    pending: () => pending !== null,
  };
}

// The sticker editor's settings tabs; while the game is on only 游戏 is open.
export const STICKER_TABS = Object.freeze([
  ['materials', '素材'],
  ['mood', '氛围'],
  ['interaction', '互动'],
  ['sticker', '贴纸'],
  ['game', '游戏'],
]);

export function enabledTabs(gameOn) {
  return STICKER_TABS.map(([id]) => id).filter((id) => !gameOn || id === 'game');
}

// The tab shown: the wanted one when it is open, else the first open one.
export function shownTab(wanted, gameOn) {
  const open = enabledTabs(gameOn);
  return open.includes(wanted) ? wanted : open[0];
}

// Arrow keys, Home and End move between the open tabs (wrapping round).
export function tabAfterKey(current, key, gameOn) {
  const open = enabledTabs(gameOn);
  const at = Math.max(0, open.indexOf(current));
  if (key === 'Home') return open[0];
  if (key === 'End') return open[open.length - 1];
  if (key === 'ArrowRight' || key === 'ArrowDown') return open[(at + 1) % open.length];
  if (key === 'ArrowLeft' || key === 'ArrowUp') return open[(at - 1 + open.length) % open.length];
  return null;
}

// The help tips beside the labelled controls.
export const TIPS = Object.freeze({
  重力: '控制贴纸下落的加速度。数值越大，下落越快；设为 0 时不再受重力加速，仍会保留已有运动和碰撞。',
  弹力: '控制贴纸碰撞后保留的弹跳力度。调高更活泼、反弹更明显；调低更容易停下来。',
  光标靠近弹飞: '开启后，鼠标靠近贴纸就会把它推开，无需点击。关闭后仍保留重力与碰撞，预览中仍可点击选中贴纸编辑。',
  贴纸大小: '调整当前选中贴纸的整体大小，其他贴纸不受影响。预览和桌面效果会同步更新。',
  去除外围白底: '去除从图片边缘连通的白色背景，保留贴纸内部被包围的白色细节。透明背景的贴纸通常无需开启。',
  白色识别阈值: '仅在开启去白底时生效。调低会去除更多浅色区域；调高只去除更接近纯白的区域。',
  收缩残留白边: '向内收缩图片边缘的透明蒙版，清理残留细边。数值过大可能削掉主体细节，建议从较小值开始。',
  描边宽度: '在当前贴纸外缘添加描边，数值越大越厚；设为 0 可关闭描边。下方可单独设置描边颜色。',
  贴纸与白边: '去白底只处理与图片外围连通的白色区域。调低阈值可去除更多浅色；描边可设为 0。',
  背景样式: '复古格纹为颜色叠加桌布纹理；纯色背景只使用所选颜色；保留原桌面则保留壁纸，仅显示贴纸。',
  游戏模式:
    '开启后使用固定等级大小、重力与弹力。相同等级碰撞合成下一级，6 级不再合成。堆积超过顶部警戒线 2 秒后结束，可按 R 重开。',
  显示辅助线: '控制落点竖线和顶部警戒线，切换不会重新开局。全屏游戏区域下始终隐藏辅助线。',
  游戏区域:
    '开启后使用整个画面的宽度与底边，并隐藏区域底板、边框和辅助线。关闭后可调整区域宽度、高度。修改范围会重新开局。',
  与键盘蕨友互动: '开启后，雪会积在小猫的帽子、耳朵、背部、尾巴和键盘上。小猫甩尾或敲键时，积雪会抖落。',
});
