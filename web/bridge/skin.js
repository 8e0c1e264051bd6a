// The main window's desktop skin controller: keeps the skin document
// (settings section "skin", read once and replaced whole on every change),
// turns it into the options that the skin and snow layers are shown with
// through `display`, and confirms a sticker apply by waiting for the skin
// layer's "rendered" answer.
//
// createSkin(helpers, api, env): helpers are the main bridge's
// ({get, save, invoke, listen}); env may carry pickFile (the picture chooser:
// resolves {name, dataUrl} or null when cancelled), randomUUID, setTimeout,
// clearTimeout, log and documentLimit (bytes), so that tests drive it exactly.

import { normalize, builtinOriginal, MAX_ITEMS } from '../pages/desktop-skin/model.js';
import { isObject } from '../utils/values.js';

export const APPLY_TIMEOUT_MS = 10000;
export const MAX_PICTURE_BYTES = 10 * 1024 * 1024;
// The skin document's file limit (the native side refuses to write more),
// less a margin for how the native writer spells the same JSON.
const DOCUMENT_LIMIT_BYTES = 256 * 1024 * 1024 - 1024 * 1024;
export const PICTURE_TYPES = Object.freeze(['image/png', 'image/jpeg', 'image/webp']);

export const ERRORS = Object.freeze({
  noItems: '请先添加贴纸',
  notRendered: '桌面贴纸未完成绘制，请重新应用',
  tooMany: '最多支持 24 张贴纸',
  badPicture: '请选择 10 MB 内的 PNG、JPG 或 WebP 图片',
  removed: '贴纸已删除',
  noOriginal: '找不到贴纸原图',
  full: '桌面皮肤的图片已占满存储空间，请删除几张贴纸或选择更小的图片',
});

const text = (v) => (typeof v === 'string' && v !== '' ? v : null);

// The stored pictures, one {original, cutout} per sticker id that still has
// an item; empty or malformed entries are left out.
export function cleanImages(images, items) {
  const out = {};
  if (!isObject(images)) return out;
  for (const item of items) {
    const entry = images[item.id];
    if (!isObject(entry)) continue;
    const original = text(entry.original);
    const cutout = text(entry.cutout);
    if (!original && !cutout) continue;
    out[item.id] = {};
    if (original) out[item.id].original = original;
    if (cutout) out[item.id].cutout = cutout;
  }
  return out;
}

// The document as it is read: a normalised configuration and what belongs to it.
export function readDocument(value) {
  const doc = isObject(value) ? value : {};
  const config = normalize(doc.config);
  return {
    config,
    images: cleanImages(doc.images, config.items),
    enabled: doc.enabled === true,
    wallpaper: text(doc.wallpaper),
  };
}

export function originalOf(images, id) {
  const entry = images[id];
  return (entry && entry.original) || builtinOriginal(id);
}

// What `display` and both layers receive.
export function skinOptions(doc, enabled) {
  return {
    ...doc.config,
    items: doc.config.items.map((item) => {
      const entry = doc.images[item.id] || {};
      return { ...item, source: entry.cutout || originalOf(doc.images, item.id) || '' };
    }),
    enabled,
    customWallpaperSource: doc.wallpaper,
  };
}

export function documentToSave(doc, enabled) {
  const out = { config: doc.config, images: cleanImages(doc.images, doc.config.items), enabled };
  if (doc.wallpaper) out.wallpaper = doc.wallpaper;
  return out;
}

// Bytes of the document as saved (UTF-8 of its JSON text).
function documentBytes(value) {
  const json = JSON.stringify(value);
  let bytes = json.length;
  for (let i = 0; i < json.length; i += 1) {
    const c = json.charCodeAt(i);
    // two bytes below U+0800, four for a surrogate pair, else three
    if (c >= 0x80) bytes += c >= 0x800 && (c < 0xd800 || c > 0xdfff) ? 2 : 1;
  }
  return bytes;
}

function defaultUUID() {
  return globalThis.crypto.randomUUID();
}

// The browser's picture chooser: one file of the accepted types, read as a
// data URL; null when the user closes the chooser without a file.
export function browserPickFile() {
  return new Promise((resolve, reject) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = PICTURE_TYPES.join(',');
    let settled = false;
    const finish = (fn, value) => {
      if (settled) return;
      settled = true;
      window.removeEventListener('focus', onFocus);
      fn(value);
    };
    // Older engines have no "cancel" event: the window regains the focus
    // when the chooser closes, and a chosen file's "change" follows soon.
    const onFocus = () =>
      setTimeout(() => {
        if (!input.files || !input.files.length) finish(resolve, null);
      }, 800);
    input.addEventListener('cancel', () => finish(resolve, null));
    input.addEventListener('change', () => {
      const file = input.files && input.files[0];
      if (!file) {
        finish(resolve, null);
        return;
      }
      readPicture(file).then(
        (picture) => finish(resolve, picture),
        (error) => finish(reject, error),
      );
    });
    window.addEventListener('focus', onFocus);
    input.click();
  });
}

export function checkPicture(file) {
  if (!file || !PICTURE_TYPES.includes(file.type) || !(file.size <= MAX_PICTURE_BYTES)) {
    throw new Error(ERRORS.badPicture);
  }
}

function readPicture(file) {
  try {
    checkPicture(file);
  } catch (error) {
    return Promise.reject(error);
  }
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve({ name: file.name, dataUrl: String(reader.result) });
    reader.onerror = () => reject(new Error(ERRORS.badPicture));
    reader.readAsDataURL(file);
  });
}

// Shows the layer and waits for its "rendered" answer to this apply, or
// fails after APPLY_TIMEOUT_MS.
function waitRendered({ listen, display, setTimer, clearTimer }, applyId, options, on) {
  return new Promise((resolve, reject) => {
    let done = false;
    let stop = null;
    const timer = setTimer(() => finish(new Error(ERRORS.notRendered)), APPLY_TIMEOUT_MS);
    function finish(error) {
      if (done) return;
      done = true;
      clearTimer(timer);
      if (typeof stop === 'function') stop();
      if (error) reject(error);
      else resolve();
    }
    stop = listen('stickers-rendered', (payload) => {
      if (!isObject(payload) || payload.applyId !== applyId) return;
      if (payload.error) finish(new Error(String(payload.error)));
      else finish(null);
    });
    display(on, options).catch((error) => finish(error));
  });
}

export async function createSkin(helpers, api = {}, env = {}) {
  const { get, save, invoke, listen } = helpers;
  const log = env.log || ((...args) => console.error(...args));
  const setTimer = env.setTimeout || ((fn, ms) => setTimeout(fn, ms));
  const clearTimer = env.clearTimeout || ((handle) => clearTimeout(handle));
  const randomUUID = env.randomUUID || defaultUUID;
  const pickFile = env.pickFile || browserPickFile;
  const documentLimit = env.documentLimit || DOCUMENT_LIMIT_BYTES;

  const stored = await get('skin').catch((error) => {
    log(error);
    return {};
  });
  let doc = readDocument(stored);
  let enabled = doc.enabled;
  let queue = Promise.resolve();

  // Changes run one at a time, in the order they were asked for.
  function enqueue(step) {
    const run = queue.then(step);
    queue = run.catch(() => {});
    return run;
  }

  const display = (on, options) => invoke('display', { kind: 'skin', enabled: on, options });

  // The document as last stored: what memory goes back to when a change fails.
  let savedDoc = doc;

  async function store(on) {
    doc = { ...doc, images: cleanImages(doc.images, doc.config.items) };
    await save('skin', documentToSave(doc, on));
    savedDoc = doc;
    enabled = on;
  }

  // A sticker apply is saved once the layer has drawn it; anything else is
  // saved first and shown after, so the desktop never shows what the
  // document does not hold.
  async function commit(on = enabled, confirm = false) {
    const options = skinOptions(doc, on);
    if (confirm) {
      if (!doc.config.items.length) throw new Error(ERRORS.noItems);
      const applyId = randomUUID();
      await waitRendered({ listen, display, setTimer, clearTimer }, applyId, { ...options, applyId }, on);
      await store(on);
    } else {
      const shown = on || enabled;
      await store(on);
      if (shown) await display(on, options);
    }
    return options;
  }

  // A change of the configuration that is undone when its commit fails: the
  // stored document is shown again.
  async function change(config, on, confirm) {
    doc = { ...doc, config };
    try {
      return await commit(on, confirm);
    } catch (error) {
      doc = savedDoc;
      display(enabled, skinOptions(doc, enabled)).catch((failure) => log(failure));
      throw error;
    }
  }

  // A new picture must leave the document within its file limit.
  function checkRoom(changes) {
    const next = { ...doc, ...changes };
    if (documentBytes(documentToSave(next, enabled)) > documentLimit) throw new Error(ERRORS.full);
  }

  const members = {
    getDesktopSkin: async () => skinOptions(doc, enabled),

    enableDesktopSkin: (on, configuration) =>
      enqueue(() => {
        const next = Boolean(on);
        if (configuration === undefined || configuration === null) return commit(next);
        const config = normalize(configuration);
        return change(config, next, next && config.activeSkin === 'stickers');
      }),

    saveDesktopSkin: (configuration) => enqueue(() => update({ config: normalize(configuration) })),

    importDesktopSkin: () =>
      enqueue(async () => {
        if (doc.config.items.length >= MAX_ITEMS) throw new Error(ERRORS.tooMany);
        const picture = await pickFile();
        if (!picture) return skinOptions(doc, enabled);
        const id = randomUUID();
        const config = normalize({ ...doc.config, items: [...doc.config.items, { id, name: picture.name }] });
        const changes = { config, images: { ...doc.images, [id]: { original: picture.dataUrl } } };
        checkRoom(changes);
        return update(changes);
      }),

    importDesktopSkinWallpaper: () =>
      enqueue(async () => {
        const picture = await pickFile();
        if (!picture) return { canceled: true };
        const snow = doc.config.christmasSnow;
        const config = normalize({
          ...doc.config,
          christmasSnow: {
            ...snow,
            showWallpaper: true,
            wallpaperId: 'custom',
            customWallpaperRevision: snow.customWallpaperRevision + 1,
          },
        });
        checkRoom({ config, wallpaper: picture.dataUrl });
        return update({ config, wallpaper: picture.dataUrl });
      }),

    saveDesktopSkinCutout: (id, picture) =>
      enqueue(() => {
        const index = doc.config.items.findIndex((item) => item.id === id);
        if (index < 0) throw new Error(ERRORS.removed);
        const cutout = text(picture);
        const entry = {};
        const original = originalOf(doc.images, id);
        if (original) entry.original = original;
        if (cutout) entry.cutout = cutout;
        const items = doc.config.items.slice();
        items[index] = { ...items[index], cutout: Boolean(cutout), cutoutRevision: items[index].cutoutRevision + 1 };
        const changes = { config: normalize({ ...doc.config, items }), images: { ...doc.images, [id]: entry } };
        checkRoom(changes);
        return update(changes);
      }),

    getDesktopSkinOriginal: async (id) => {
      const original = typeof id === 'string' ? originalOf(doc.images, id) : null;
      if (!original) throw new Error(ERRORS.noOriginal);
      return original;
    },

    restoreSkin: () =>
      enqueue(async () => {
        if (!doc.enabled) return skinOptions(doc, enabled);
        return commit(true);
      }),
  };

  // A change saved with the current on/off; memory goes back to the stored
  // document when the commit fails, so it matches what is stored.
  async function update(changes) {
    doc = { ...doc, ...changes };
    try {
      return await commit(enabled);
    } catch (error) {
      doc = savedDoc;
      throw error;
    }
  }

  members.restore = members.restoreSkin;
  return members;
}
