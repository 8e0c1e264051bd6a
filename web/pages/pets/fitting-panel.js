// The settings page's side of the fitting editor, opened by "调属性": one
// "当前配件属性" panel per page, moved into the settings section that owns
// the accessory (its wardrobe row, or the rug's section). Edits show at once
// on the preview cat and on the desktop cat, and are saved through a queue
// that writes a burst of edits once, in order, with the last value.
//
// openFittingPanel(root, {category, style, code, name, productId}, {api, getPet}) → the editor
// closeFittingPanel(root), resetFittingPanel(root) (another account)

import { createAccessoryEditor } from './accessory-editor.js';
import { previewAccessoryConfig } from './accessory-model.js';
import { createSaveQueue } from './accessory-save-queue.js';

const hosts = new WeakMap();

// The API environment of the application state the main page holds.
export function apiEnvKey(view) {
  const state = view?.state;
  return state && state.authConfig && typeof state.authConfig.apiEnvKey === 'string'
    ? state.authConfig.apiEnvKey
    : null;
}

function hostFor(root, { api, getPet }) {
  let host = hosts.get(root);
  if (host) return host;
  const doc = root.ownerDocument;
  const panel = doc.createElement('section');
  panel.className = 'pet-fitting-editor';
  panel.setAttribute('aria-label', '当前配件属性');
  const saves = createSaveQueue({
    write: async (code, config, options) => {
      const bridge = api();
      if (!bridge || typeof bridge.saveAccessoryConfig !== 'function') throw new Error('配件资源服务尚未就绪');
      return bridge.saveAccessoryConfig(code, config, options);
    },
  });
  // The export shows only against the local API: the application state's
  // environment key, as the page shell keeps it.
  const view = doc.defaultView;
  const editor = createAccessoryEditor(panel, {
    canExport: () => apiEnvKey(view) === 'local',
    preview: (config) => {
      previewAccessoryConfig(config);
      const pet = getPet?.();
      try {
        pet?.applyAccessoryPreview?.(config);
      } catch (error) {
        console.error(error);
      }
      // the desktop cat follows at once; the save comes after the edits pause
      api()
        ?.previewAccessoryFitting?.(config)
        ?.catch?.((error) => console.error(error));
    },
    onChange: (item, config, options = {}) =>
      options.reset
        ? saves.now(item.id, item.id, { id: item.id }, { reset: true })
        : saves.save(item.id, item.id, config, { reset: false }),
  });
  const close = doc.createElement('button');
  close.type = 'button';
  close.className = 'ghost-button pet-editor-close';
  close.textContent = '收起';
  close.addEventListener('click', () => editor.clear());
  panel.querySelector('.pet-editor-tools')?.append(close);
  host = { editor, saves };
  hosts.set(root, host);
  return host;
}

// The section of the settings page an accessory belongs to.
function ownerOf(root, category) {
  if (category === 'rug') return root.querySelector('[data-field="rugProperties"]')?.closest('details') ?? null;
  return root.querySelector(`.pet-wardrobe-row[data-category="${category}"]`);
}

// The category whose settings section shows the open editor, or null.
export function openFittingCategory(root) {
  const host = hosts.get(root);
  const panel = host?.editor.panel;
  if (!panel || panel.hidden || !panel.isConnected) return null;
  const row = panel.closest('.pet-wardrobe-row');
  if (row) return row.dataset.category;
  return panel.closest('details')?.querySelector('[data-field="rugProperties"]') ? 'rug' : null;
}

export function closeFittingPanel(root) {
  hosts.get(root)?.editor.clear();
}

// Another account: the open editor closes, and the edits of the previous
// account's accessory that were still waiting to be saved are not written
// under the new session.
export function resetFittingPanel(root) {
  const host = hosts.get(root);
  if (!host) return;
  host.editor.clear();
  host.saves.drop(new Error('账号已切换'));
}

export function openFittingPanel(root, item, deps = {}) {
  const host = hostFor(root, { api: deps.api ?? (() => globalThis.quorvaneApi), getPet: deps.getPet });
  const owner = ownerOf(root, item.category) ?? root;
  if (host.editor.panel.parentNode !== owner) owner.append(host.editor.panel);
  host.editor.select({
    id: item.code,
    name: item.name,
    category: item.category,
    style: item.style,
    productId: item.productId,
  });
  host.editor.panel.scrollIntoView?.({ block: 'nearest' });
  return host.editor;
}
