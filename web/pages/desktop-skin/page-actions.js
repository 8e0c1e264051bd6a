// The desktop skin page's actions that wait for the native side: applying a
// skin, uploading stickers and wallpapers and the cut-out dialog. One runs
// at a time; the page shows itself busy meanwhile.
import { TEXT, CUTOUT_AFTER_UPLOAD_KEY, applyPlan } from './editor-model.js';
import { BUILTIN_PREFIX } from './model.js';
import { previewOf, configurePreview, syncPreviews } from './page-previews.js';
import { errorText as messageOf } from '../../utils/values.js';

async function busyStep(page, step) {
  const { state } = page;
  if (state.busy) return;
  state.busy = true;
  page.render();
  try {
    await step();
  } catch (error) {
    page.setStatus(messageOf(error), 'error');
  } finally {
    state.busy = false;
    page.render();
  }
}

export function apply(page, appId) {
  const { state, api } = page;
  return busyStep(page, async () => {
    const plan = applyPlan(state.options, appId);
    page.setStatus(TEXT.applying);
    for (const saver of Object.values(page.savers)) saver.cancel();
    await page.idle();
    if (plan.saveFirst) await api.saveDesktopSkin(plan.config);
    await api.enableDesktopSkin(plan.on, plan.config);
    state.options = await api.getDesktopSkin();
    for (const id of Object.keys(page.previews)) configurePreview(page, id);
    page.setStatus(plan.done);
  });
}

// The page's choice of "上传后选择抠图": read once when the page starts,
// written on every change; storage that is off or full only loses it.
export function readCutoutAfterUpload(storage) {
  try {
    return Boolean(storage) && storage.getItem(CUTOUT_AFTER_UPLOAD_KEY) === 'true';
  } catch {
    return false;
  }
}

export function setCutoutAfterUpload(page, on) {
  page.state.cutoutAfterUpload = on === true;
  try {
    if (page.storage) page.storage.setItem(CUTOUT_AFTER_UPLOAD_KEY, String(on === true));
  } catch {
    /* storage full or off */
  }
}

export function upload(page) {
  const { state, api } = page;
  let added = [];
  return busyStep(page, async () => {
    await page.saveNow();
    const before = new Set((state.options.items || []).map((item) => item.id));
    state.options = await api.importDesktopSkin();
    added = (state.options.items || []).filter((item) => !before.has(item.id));
    if (added.length) {
      state.selected = added[added.length - 1].id;
      configurePreview(page, 'stickers');
      page.setStatus('贴纸已上传，可选中图片进行抠图或调整白边。');
    }
  }).then(async () => {
    if (!state.cutoutAfterUpload) return;
    for (const item of added) await cutout(page, item.id);
  });
}

// The cut-out dialog over the sticker's original; the original stays
// stored beside the cut-out. The preview rests while the dialog is open.
export function cutout(page, id) {
  const { state, api } = page;
  return busyStep(page, async () => {
    const item = (state.options.items || []).find((entry) => entry.id === id);
    if (!item || item.id.startsWith(BUILTIN_PREFIX) || (state.options.game && state.options.game.enabled)) return;
    await page.saveNow();
    const p = previewOf(page, 'stickers');
    const wasPaused = p.paused;
    p.paused = true;
    syncPreviews(page);
    try {
      const originalSource = await api.getDesktopSkinOriginal(id);
      const { openCutoutEditor } = await import('./stickers/cutout-editor.js');
      const saved = await openCutoutEditor(
        {
          name: item.name,
          originalSource,
          currentSource: item.cutout ? item.source : null,
          onSave: (picture) => api.saveDesktopSkinCutout(id, picture),
        },
        { document: page.doc },
      );
      if (saved) {
        state.options = saved;
        configurePreview(page, 'stickers');
        page.setStatus('抠图已应用，原图已保留，可随时恢复。');
      }
    } finally {
      p.paused = wasPaused;
      syncPreviews(page);
    }
  });
}

// "点击预览开始玩": the preview runs and takes the keys.
export function playPreview(page) {
  const p = previewOf(page, 'stickers');
  p.paused = false;
  syncPreviews(page);
  page.render();
  if (p.canvas) p.canvas.focus();
}

export function uploadWallpaper(page) {
  const { state, api } = page;
  return busyStep(page, async () => {
    await page.saveNow();
    const result = await api.importDesktopSkinWallpaper();
    if (result && result.canceled) return;
    state.options = result;
    configurePreview(page, 'christmas-snow');
    page.setStatus('自定义圣诞壁纸已上传并应用。');
  });
}
