// The main window's desktop skin page: the list of the two desktop
// applications and, for the open one, its editor. Every change is kept in
// the page's copy of the skin options and saved a moment later through the
// skin controller of the bridge; "应用到桌面" turns the chosen skin on or off.
//
// The page's parts share one page object: the state, the bridge, the
// previews and the few steps every part calls (render, change, setStatus).
// The editors live in page-stickers and page-snow, the previews in
// page-previews, the actions that wait for the native side in page-actions.
import {
  APPS,
  TEXT,
  STICKER_SAVE_DELAY_MS,
  SNOW_SAVE_DELAY_MS,
  appById,
  cardState,
  applyLabel,
  canApply,
  configOf,
  createSaveScheduler,
} from './editor-model.js';
import { button } from './page-controls.js';
import { configurePreview, syncPreviews } from './page-previews.js';
import { apply, readCutoutAfterUpload } from './page-actions.js';
import { renderStickers } from './page-stickers.js';
import { renderSnow } from './page-snow.js';
import { errorText as messageOf } from '../../utils/values.js';
import { elementBuilder } from '../../utils/dom.js';

// The winter card's pictures, drawn beside the scene's wallpapers.
const snowArt = (key) => `/pages/desktop-skin/christmas-snow/art/${key}.svg`;

const el = elementBuilder();

function localStorageOf(global) {
  try {
    return global.localStorage;
  } catch {
    return null;
  }
}

// The page object without its steps.
function pageObject(global) {
  const storage = localStorageOf(global);
  return {
    global,
    api: global.quorvaneApi,
    doc: global.document,
    container: global.document.getElementById('desktop-skin-panel'),
    storage,
    state: {
      options: null,
      open: null,
      visible: false,
      busy: false,
      selected: null,
      hexError: '',
      outlineError: '',
      tab: 'materials',
      cutoutAfterUpload: readCutoutAfterUpload(storage),
    },
    previews: {},
    rendering: false,
  };
}

// The status line, the saved note and the two save schedulers.
function installSaving(page) {
  const { api } = page;
  page.status = el('p', { id: 'skin-status', className: 'skin-status', role: 'status', 'aria-live': 'polite' });
  page.savedNote = el('span', { id: 'skin-saved', className: 'skin-saved', hidden: true });
  page.setStatus = (text, kind = '') => {
    page.status.textContent = text;
    page.status.classList.toggle('is-error', kind === 'error');
  };
  const onResult = (error) => {
    if (error) page.setStatus(TEXT.saveFailed + messageOf(error), 'error');
    else page.savedNote.textContent = TEXT.saved;
  };
  const save = (c) => api.saveDesktopSkin(c);
  page.savers = {
    stickers: createSaveScheduler({ delay: STICKER_SAVE_DELAY_MS, save, onResult }),
    'christmas-snow': createSaveScheduler({ delay: SNOW_SAVE_DELAY_MS, save, onResult }),
  };
  page.idle = () => Promise.all(Object.values(page.savers).map((s) => s.idle()));
  page.saveNow = async () => {
    await Promise.all(Object.values(page.savers).map((s) => s.flush()));
  };
}

// A change of the configuration: shown at once, saved a moment later.
function installChanges(page) {
  const { state } = page;
  page.change = (mutate) => {
    const config = configOf(state.options);
    mutate(config);
    const items = state.options.items || [];
    const sources = new Map(items.map((item) => [item.id, item.source]));
    const next = configOf(config);
    state.options = {
      ...next,
      items: next.items.map((item) => ({ ...item, source: sources.get(item.id) || '' })),
      enabled: state.options.enabled,
      customWallpaperSource: state.options.customWallpaperSource,
    };
    page.savers[state.open || 'stickers'].schedule(next);
    configurePreview(page, state.open || 'stickers');
    page.render();
  };
  page.changeItem = (id, patch) =>
    page.change((config) => {
      config.items = config.items.map((item) => (item.id === id ? { ...item, ...patch } : item));
    });
  page.changeGame = (patch) =>
    page.change((config) => {
      Object.assign(config.game, patch);
    });
  page.changeSnow = (patch) =>
    page.change((config) => {
      Object.assign(config.christmasSnow, patch);
    });
}

function appCard(page, app, openApp) {
  const { state } = page;
  const art = app.art.map((entry) =>
    el('img', { src: app.id === 'stickers' ? entry : snowArt(entry), alt: '', className: 'skin-card-art-item' }),
  );
  return el(
    'button',
    { type: 'button', className: 'skin-card', 'data-app': app.id, role: 'listitem', onClick: () => openApp(app.id) },
    [
      el('div', { className: 'skin-card-art' }, art),
      el('div', { className: 'skin-card-body' }, [
        el('span', { className: 'skin-card-category', text: app.category }),
        el('strong', { className: 'skin-card-name', text: app.name }),
        el('p', { className: 'skin-card-text', text: app.description }),
        el(
          'ul',
          { className: 'skin-card-features' },
          app.features.map((f) => el('li', { text: f })),
        ),
        el('span', {
          className: 'skin-card-state',
          text: state.options ? cardState(state.options, app.id) : TEXT.enter,
        }),
      ]),
    ],
  );
}

function renderEditor(page, showList) {
  const { state } = page;
  const app = appById(state.open);
  const o = state.options;
  const applyButton = button(applyLabel(o, app.id), () => apply(page, app.id), {
    id: 'skin-apply',
    className: 'skin-button skin-apply',
    disabled: state.busy || !canApply(o, app.id),
  });
  return el('div', { className: 'skin-editor', 'data-app': app.id }, [
    el('div', { className: 'skin-editor-head' }, [
      button('← 返回应用列表', showList, { id: 'skin-back', className: 'skin-button skin-back' }),
      el('h3', { className: 'skin-editor-title', text: app.name }),
      applyButton,
    ]),
    app.id === 'stickers' ? renderStickers(page) : renderSnow(page),
  ]);
}

// Paints the list or the open editor; the focused control keeps the focus
// across the repaint.
function paint(page, { openApp, showList }) {
  const { doc, container, state } = page;
  const focusedId = doc.activeElement && container.contains(doc.activeElement) ? doc.activeElement.id : '';
  const body =
    state.open && state.options
      ? renderEditor(page, showList)
      : el(
          'div',
          { className: 'skin-list', role: 'list' },
          APPS.map((app) => appCard(page, app, openApp)),
        );
  container.replaceChildren(
    el('div', { className: 'skin-page' }, [
      el('header', { className: 'skin-page-head' }, [el('h2', { text: '桌面皮肤' }), page.status, page.savedNote]),
      body,
    ]),
  );
  if (focusedId) {
    const node = doc.getElementById(focusedId);
    if (node) node.focus();
  }
}

export function createDesktopSkinPage(global) {
  const page = pageObject(global);
  const { state, api } = page;

  let loading = null;
  function load() {
    if (!loading) {
      loading = api.getDesktopSkin().then((options) => {
        state.options = options;
        return options;
      });
      loading.catch(() => {
        loading = null;
      });
    }
    return loading;
  }

  async function openApp(id) {
    state.open = id;
    page.setStatus('');
    try {
      await load();
    } catch (error) {
      state.open = null;
      page.setStatus(messageOf(error), 'error');
    }
    page.render();
    syncPreviews(page);
  }

  function showList() {
    state.open = null;
    syncPreviews(page);
    page.render();
  }

  async function setVisible(flag) {
    state.visible = flag;
    syncPreviews(page);
    if (!flag) return;
    try {
      await load();
    } catch (error) {
      page.setStatus(messageOf(error), 'error');
    }
    page.render();
    syncPreviews(page);
  }

  page.render = () => {
    if (!page.container || page.rendering) return;
    page.rendering = true;
    try {
      paint(page, { openApp, showList });
    } finally {
      page.rendering = false;
    }
  };
  installSaving(page);
  installChanges(page);

  return {
    state,
    previews: page.previews,
    setVisible,
    showList,
    openApp,
    apply: (appId) => apply(page, appId),
    saveNow: page.saveNow,
  };
}
