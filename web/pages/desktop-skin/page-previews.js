// The desktop skin page's previews: one canvas and scene per application,
// made on its first opening and kept across re-renders; a scene runs only
// while its editor is open, the page is shown and its preview is not paused.
import { runningApp } from './editor-model.js';
import { button } from './page-controls.js';
import { errorText as messageOf } from '../../utils/values.js';
import { elementBuilder } from '../../utils/dom.js';

const el = elementBuilder();

export function previewOf(page, id) {
  const { previews } = page;
  if (!previews[id]) previews[id] = { canvas: null, scene: null, paused: false, loading: null };
  return previews[id];
}

// The winter preview follows the pointer; a press the scene takes keeps the
// pointer while it leaves the canvas.
function bindSnowPointer(canvas, scene) {
  const point = (event) => {
    const rect = canvas.getBoundingClientRect();
    return { x: event.clientX - rect.left, y: event.clientY - rect.top };
  };
  let pressed = false;
  canvas.addEventListener('pointermove', (event) => scene.setPointer(point(event), pressed));
  canvas.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    pressed = true;
    // Only a press the scene took keeps the pointer while it leaves the canvas.
    if (scene.setPointer(point(event), true)) {
      try {
        canvas.setPointerCapture(event.pointerId);
      } catch {
        /* pointer already gone */
      }
    }
  });
  canvas.addEventListener('pointerup', (event) => {
    if (event.button !== 0) return;
    pressed = false;
    scene.setPointer(point(event), false);
  });
  const clear = () => {
    pressed = false;
    scene.setPointer(null, false);
  };
  canvas.addEventListener('pointerleave', clear);
  canvas.addEventListener('pointercancel', clear);
}

// The scene module of an application, loaded on first use.
function makeScene(page, id, canvas) {
  if (id === 'stickers')
    return import('./stickers/scene.js').then(
      ({ SkinScene }) => new SkinScene(canvas, { onSelect: (sticker) => selectSticker(page, sticker) }),
    );
  return import('./christmas-snow/scene.js').then(({ ChristmasSnowScene }) => {
    const scene = new ChristmasSnowScene(canvas, { preview: true });
    bindSnowPointer(canvas, scene);
    return scene;
  });
}

export function ensurePreview(page, id) {
  const p = previewOf(page, id);
  if (!p.loading) {
    p.canvas = page.doc.createElement('canvas');
    p.canvas.className = 'skin-preview-canvas';
    p.canvas.id = id === 'stickers' ? 'skin-preview-canvas' : 'snow-preview-canvas';
    p.canvas.tabIndex = 0;
    p.loading = makeScene(page, id, p.canvas).then((scene) => {
      p.scene = scene;
      configurePreview(page, id);
      syncPreviews(page);
      return scene;
    });
    p.loading.catch((error) => {
      p.loading = null;
      page.setStatus(messageOf(error), 'error');
    });
  }
  return p.loading;
}

export function configurePreview(page, id) {
  const { state } = page;
  const p = page.previews[id];
  if (!p || !p.scene || !state.options) return;
  const copy = JSON.parse(JSON.stringify(state.options));
  if (id === 'stickers') {
    p.scene.setConfig(copy);
    p.scene.setSelection(state.selected);
  } else {
    p.scene.setConfig({ ...copy, desktopSkinActive: runningApp(state.options) === 'christmas-snow' });
  }
}

export function syncPreviews(page) {
  const { state } = page;
  for (const [id, p] of Object.entries(page.previews)) {
    if (!p.scene) continue;
    const run = state.visible && state.open === id && !p.paused;
    p.scene.setRunning(run);
    if (run && typeof p.scene.measure === 'function') p.scene.measure();
  }
}

export function selectSticker(page, id) {
  const { state } = page;
  state.selected = id;
  if (id) state.tab = 'sticker';
  const p = page.previews.stickers;
  if (p && p.scene) p.scene.setSelection(id);
  page.render();
}

// The preview's stage with its pause button and the editor's own controls.
export function previewFrame(page, id, controls, overlay) {
  const p = previewOf(page, id);
  ensurePreview(page, id);
  return el('div', { className: 'skin-preview' }, [
    el('div', { className: 'skin-preview-stage' }, [p.canvas, overlay]),
    el('div', { className: 'skin-row skin-preview-tools' }, [
      button(
        p.paused ? '继续' : '暂停',
        () => {
          p.paused = !p.paused;
          syncPreviews(page);
          page.render();
        },
        { id: `${id}-pause` },
      ),
      ...controls,
    ]),
  ]);
}
