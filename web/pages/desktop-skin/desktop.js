// The layer page of the skin windows: the bottom layer `skin` (behind the
// desktop icons: stickers, or the winter wallpaper) and the top layer `snow`
// (click-through, above the desktop: the falling snow). Both take the skin
// options from "init" and every `skin-change`, and the pointer from
// `skin-pointer`.

import { visibleLedges } from './ledges.js';
import { isObject, errorText as message } from '../../utils/values.js';

export const SURFACE_POLL_MS = 150;
export const EMPTY_CANVAS_ERROR = '桌面画布为空或贴纸未加载';
const WALLPAPER_FOLDER = './christmas-snow/art/';

export function layerMode(options) {
  return isObject(options) && options.activeSkin === 'christmas-snow' ? 'christmas-snow' : 'stickers';
}

// The picture behind the canvas: only the bottom layer of a winter skin with
// its wallpaper on; null otherwise.
export function wallpaperFor(options, layer) {
  if (layer !== 'skin' || layerMode(options) !== 'christmas-snow') return null;
  const snow = isObject(options.christmasSnow) ? options.christmasSnow : {};
  if (snow.showWallpaper !== true) return null;
  const custom =
    typeof options.customWallpaperSource === 'string' && options.customWallpaperSource
      ? options.customWallpaperSource
      : null;
  if (snow.wallpaperId === 'custom' && custom) return custom;
  const id =
    typeof snow.wallpaperId === 'string' && snow.wallpaperId !== 'custom' ? snow.wallpaperId : 'christmas-square';
  return `${WALLPAPER_FOLDER}${id}.jpg`;
}

// What the layer does with the scene: whether it draws at all, and whether
// it polls the desktop's windows for ledges.
export function layerPlan(options, layer) {
  const mode = layerMode(options);
  const scene = !(layer === 'skin' && mode === 'christmas-snow');
  const snow = isObject(options) && isObject(options.christmasSnow) ? options.christmasSnow : {};
  return { mode, scene, pollLedges: scene && mode === 'christmas-snow' && snow.accumulation !== false };
}

// A `skin-pointer` payload as a call on the scene: [method, ...arguments] or null.
export function pointerCall(mode, payload, size, view) {
  if (!isObject(payload)) return null;
  if (mode === 'christmas-snow') {
    if (payload.type === 'hover') {
      return ['setPointer', { x: payload.x * size.width, y: payload.y * size.height }, Boolean(payload.down)];
    }
    if (payload.type === 'leave') return ['setPointer', null, false];
    if (payload.type === 'buddy') {
      // The pet window reports its place in CSS pixels, as this window's own.
      return ['setBuddySurface', { ...payload, x: payload.x - view.left, y: payload.y - view.top }];
    }
    return null;
  }
  if (payload.type === 'game') return ['gameInput', payload];
  if (payload.type === 'hover') return ['setCursor', { x: payload.x * 1200, y: payload.y * size.height }];
  return ['setCursor', null];
}

// The scene makers: the factories given, else the layer's own scenes.
function sceneFactories(factories) {
  return {
    makeStickers:
      factories.stickers ||
      (async (canvas) => {
        const { SkinScene } = await import('./stickers/scene.js');
        return new SkinScene(canvas, { nativeInput: true });
      }),
    makeSnow:
      factories.snow ||
      (async (canvas) => {
        const { ChristmasSnowScene } = await import('./christmas-snow/scene.js');
        return new ChristmasSnowScene(canvas, { preview: false });
      }),
  };
}

// The layer's wallpaper picture, or none.
function showWallpaper(wallpaper, picture) {
  if (picture) {
    if (wallpaper.getAttribute('src') !== picture) wallpaper.src = picture;
    wallpaper.hidden = false;
  } else {
    wallpaper.hidden = true;
    wallpaper.removeAttribute('src');
  }
}

// Runs the layer in `win` with its bridge object; factories make the scenes
// (tests and the editor may give their own).
export function startLayer(win, api, factories = {}) {
  const doc = win.document;
  const layer = api.layer === 'snow' ? 'snow' : 'skin';
  const log = (error) => {
    console.error(error);
    if (typeof api.reportError === 'function') api.reportError(message(error)).catch(() => {});
  };
  const { makeStickers, makeSnow } = sceneFactories(factories);

  let canvas = doc.getElementById('skin-canvas');
  const wallpaper = doc.getElementById('skin-wallpaper');
  // A picture that cannot be shown leaves the desktop's own wallpaper visible.
  wallpaper.addEventListener('error', () => {
    wallpaper.hidden = true;
    log(new Error(`桌面壁纸无法显示：${String(wallpaper.getAttribute('src') || '').slice(0, 80)}`));
  });
  let scene = null;
  let sceneMode = null;
  let poll = null;
  let queue = Promise.resolve();

  const view = () => ({
    left: win.screenX || 0,
    top: win.screenY || 0,
    width: win.innerWidth,
    height: win.innerHeight,
    scale: win.devicePixelRatio || 1,
  });

  function disposeScene() {
    if (scene) {
      try {
        scene.dispose();
      } catch (error) {
        log(error);
      }
    }
    scene = null;
    sceneMode = null;
  }

  function freshCanvas() {
    const next = doc.createElement('canvas');
    next.id = 'skin-canvas';
    canvas.replaceWith(next);
    canvas = next;
  }

  function stopPoll() {
    if (poll !== null) win.clearInterval(poll);
    poll = null;
  }

  function startPoll() {
    let busy = false;
    poll = win.setInterval(async () => {
      if (busy) return;
      busy = true;
      const current = scene;
      let ledges = [];
      try {
        const v = view();
        ledges = visibleLedges(await api.surfaces(), v, v.scale);
      } catch (_) {
        ledges = [];
      }
      busy = false;
      if (current && current === scene && typeof current.setLedges === 'function') current.setLedges(ledges);
    }, SURFACE_POLL_MS);
  }

  async function apply(options) {
    const plan = layerPlan(options, layer);
    showWallpaper(wallpaper, wallpaperFor(options, layer));
    stopPoll();
    const applyId = isObject(options) && typeof options.applyId === 'string' ? options.applyId : null;
    try {
      if (!plan.scene) {
        disposeScene();
        canvas.hidden = true;
        if (applyId) await api.rendered({ applyId });
        return;
      }
      canvas.hidden = false;
      if (plan.pollLedges) startPoll();
      if (!scene || sceneMode !== plan.mode) {
        disposeScene();
        freshCanvas();
        scene = await (plan.mode === 'christmas-snow' ? makeSnow(canvas) : makeStickers(canvas));
        sceneMode = plan.mode;
        await scene.setConfig(options);
        scene.setRunning(true);
      } else {
        await scene.setConfig(options);
      }
      if (applyId) {
        scene.measure();
        const bodies = Array.isArray(scene.bodies) ? scene.bodies : null;
        if (!scene.height || (plan.mode === 'stickers' && (!bodies || bodies.length === 0))) {
          throw new Error(EMPTY_CANVAS_ERROR);
        }
        scene.setRunning(true);
        scene.draw();
        await api.rendered({ applyId });
      }
    } catch (error) {
      if (applyId) await api.rendered({ applyId, error: message(error) }).catch(log);
      else log(error);
    }
  }

  const enqueue = (options) => {
    queue = queue.then(() => apply(options)).catch(log);
    return queue;
  };

  api.onPointer((payload) => {
    if (!scene) return;
    const call = pointerCall(
      sceneMode,
      payload,
      { width: scene.width || win.innerWidth, height: scene.height || 0 },
      view(),
    );
    if (call && typeof scene[call[0]] === 'function') scene[call[0]](...call.slice(1));
  });
  api.onChange((options) => enqueue(options));
  const ready = api.get().then((options) => enqueue(options), log);

  win.addEventListener('pagehide', () => {
    stopPoll();
    disposeScene();
  });
  return { ready, scene: () => scene, mode: () => sceneMode, settled: () => queue };
}

if (typeof window !== 'undefined' && window.desktopSkinApi && window.document && !window.__FERNWICK_SKIN_MANUAL__) {
  window.__fernwickSkinLayer = startLayer(window, window.desktopSkinApi);
}
