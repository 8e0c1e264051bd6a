// The pet settings page of the main window (section pet-plus-panel): the
// head row's switches, the live preview pet and the settings editor. Every
// change is saved at once through one setter of the pet brain, one save at a
// time with the page locked meanwhile; the answer becomes the shown
// configuration. Each mount and unmount starts a new epoch, so answers of an
// older mount are dropped.
//
// createPetPlusPage(win) → {render(visible), onBuddy(detail), state}; the
// page script plus-page installs it as window.setPetPlusPageVisible. The
// helpers (preview controls, the settings editor and its views) load on demand.
import * as model from './plus-model.js';
import { buildPlusPage, fallbackLock } from './plus-view-markup.js';
import { createViewSwitch } from './plus-view-switch.js';
import { node } from '../../utils/dom.js';

const log = (...args) => console.error(...args);

// --- helpers loaded on demand ----------------------------------------------------

async function loadLock(p) {
  if (!p.lockModule)
    p.lockModule = import('./settings-save.js').catch((error) => {
      p.lockModule = null;
      throw error;
    });
  return p.lockModule;
}

// --- preview pet ---------------------------------------------------------------------

function setStatus(p, text, kind = '') {
  if (!p.dom) return;
  p.dom.status.textContent = text;
  p.dom.status.hidden = !text;
  p.dom.status.dataset.kind = kind;
}

function disposePet(p) {
  p.preview?.unbind?.();
  if (p.pet) {
    try {
      p.pet.dispose();
    } catch (error) {
      log(error);
    }
  }
  p.pet = null;
  p.mountedType = null;
  if (p.dom) p.dom.host.replaceChildren();
}

async function loadSource(type) {
  if (type === 'dog') return (await import('./dog/entry.js')).loadDogSource();
  return (await import('./cat/entry.js')).loadCatSource();
}

async function mountPet(p, token) {
  const type = model.previewType(p.cfg);
  const request = ++p.mountRequest;
  setStatus(p, model.loadingText(type));
  const mount = await loadSource(type);
  if (!p.epochs.isCurrent(token) || request !== p.mountRequest) return false;
  disposePet(p);
  p.pet = mount(p.dom.host, () => setStatus(p, '显卡资源已释放。', 'error'), null, model.previewOptions(p.cfg));
  p.mountedType = type;
  await bindPreview(p, token);
  apply(p);
  setStatus(p, '');
  paint(p);
  return true;
}

async function bindPreview(p, token) {
  try {
    if (!p.preview) {
      const module = await import('./buddy-preview.js');
      if (!p.epochs.isCurrent(token)) return;
      p.preview =
        p.preview ||
        module.createBuddyPreview(p.dom.column, {
          toolbar: p.dom.toolbar,
          tools: p.dom.tools,
          stage: p.dom.stage,
          getPet: () => p.pet,
          getOptions: () => model.previewOptions(p.cfg),
        });
    }
    p.preview.bind(p.pet);
  } catch (error) {
    log('预览控制不可用：', error);
  }
}

function apply(p) {
  if (!p.pet || !p.cfg) return;
  try {
    // The preview's switches decorate the options (accessories, interaction).
    if (p.preview) p.preview.sync();
    else p.pet.setOptions(model.previewOptions(p.cfg));
  } catch (error) {
    log(error);
  }
}

// --- paint -----------------------------------------------------------------------------

function setSwitch(input, state) {
  if (!input || !state) return;
  input.checked = Boolean(state.checked);
  input.disabled = Boolean(state.disabled);
}

function paint(p) {
  const { dom } = p;
  if (!dom) return;
  const view = model.controlState(p.cfg, { busy: p.saver.busy, hasPet: Boolean(p.pet) });
  setSwitch(dom.showPreview, view.head.showPreview);
  setSwitch(dom.enabled, view.head.enabled);
  setSwitch(dom.autoStart, view.head.autoStart);
  dom.title.textContent = view.title;
  const wasVisible = !dom.column.hidden;
  dom.column.hidden = !view.previewVisible;
  dom.panel.classList.toggle('is-dog', view.dog);
  p.views?.setDog(view.dog);
  p.shopView?.shop.root.classList.toggle('has-preview', view.previewVisible && p.views?.selected === 'shop');
  dom.panel.classList.toggle('has-preview', view.previewVisible);
  if (p.preview?.setVisible) p.preview.setVisible(view.previewVisible);
  else if (wasVisible && !view.previewVisible) p.pet?.activity?.({ type: 'clear' });
  p.layout?.paint?.(p.cfg, view);
}

function showFeedback(p, message) {
  if (!p.dom) return;
  p.dom.feedback.textContent = message;
  p.dom.feedback.hidden = !message;
}

// --- saving ------------------------------------------------------------------------------

function createPageSaver(p) {
  const { api } = p;
  return model.createSaver({
    epochs: p.epochs,
    getCfg: () => p.cfg,
    setCfg: (next) => {
      p.cfg = next;
    },
    read: () => api().getBuddyV2(),
    lock: () => {
      if (!p.dom) return null;
      const lock = p.lockModule && p.lockModule.lockSettings ? p.lockModule.lockSettings : null;
      return lock ? lock(p.dom.panel) : fallbackLock(p.dom.panel);
    },
    ensureResource: (item) => api().accessoryResource(item.id),
    afterSave: async (prev, next) => {
      if (!p.pet && !p.mountedType) return;
      if (model.previewType(next) !== p.mountedType) await mountPet(p, p.epochs.token());
    },
    waitNeckwear: (style) => (p.pet && p.pet.waitForNeckwear ? p.pet.waitForNeckwear(style) : null),
    refresh: () => {
      apply(p);
      paint(p);
    },
    report: (message, toast) => {
      log(message);
      showFeedback(p, message);
      if (toast && typeof p.window.showToast === 'function') p.window.showToast(message, 'error');
    },
    onBusy: () => paint(p),
  });
}

// A control's change: the setter its field names, saved through persist.
function saveField(p, field, value, ui = {}) {
  if (!p.cfg) return Promise.resolve({ refused: true });
  let call;
  try {
    call = model.saveCall(field, value, p.cfg, ui);
  } catch (error) {
    log(error);
    return Promise.resolve({ refused: true });
  }
  const [member, args] = call;
  showFeedback(p, '');
  return p.saver.persist(() => {
    const fn = p.api()[member];
    if (typeof fn !== 'function') throw new Error(`${member} 暂不可用`);
    return fn.apply(p.api(), args);
  });
}

function onHeadChange(p, event) {
  const input = event.target;
  if (!(input instanceof HTMLInputElement) || !input.dataset.field) return;
  const field = input.dataset.field;
  const value = input.checked;
  // The switch shows the stored value until the save answers.
  input.checked = !value;
  saveField(p, field, value);
}

// --- playback --------------------------------------------------------------------------

function createPoller(p) {
  return model.createPlaybackPoller({
    fetch: () => p.api().getBuddyV2Playback(),
    epochs: p.epochs,
    onResult: (answer) => {
      p.desktopPlayback = answer && typeof answer === 'object' ? answer : null;
      p.layout?.playback?.(p.desktopPlayback);
    },
    onError: () => {
      p.desktopPlayback = null;
    },
  });
}

// --- mount and unmount -------------------------------------------------------------

// The page's frame and the modules that load with it, once per panel.
function installFrame(p, panel, token) {
  p.dom = buildPlusPage(panel);
  p.dom.head.addEventListener('change', (event) => onHeadChange(p, event));
  p.views = createViewSwitch(panel);
  p.views.register('settings', {
    tab: p.dom.settingsTab,
    show: (flag) => {
      p.dom.body.hidden = !flag;
    },
  });
  p.views.onChange((view) => placePreview(p, view));
  installLayout(p, token);
  installShop(p, panel);
  installWorkshop(p, panel);
  import('./settings-help.js')
    .then((m) => {
      if (p.dom && p.dom.panel === panel) m.installPetHelp(panel);
    })
    .catch((error) => log(error));
}

async function mount(p) {
  const panel = p.document.getElementById('pet-plus-panel');
  if (!panel) return;
  const token = p.epochs.mount();
  if (!p.dom || p.dom.panel !== panel) installFrame(p, panel, token);
  // every showing of the page opens on the settings view
  p.views.select('settings');
  loadLock(p).catch((error) => log(error));
  p.shopView?.mount();
  p.workshopView?.mount();
  showFeedback(p, '');
  setStatus(p, model.loadingText('cat'));
  paint(p);
  try {
    Promise.resolve(p.api().prepareBuddyV2(true)).catch((error) => log(error));
    const next = await p.api().getBuddyV2();
    if (!p.epochs.isCurrent(token)) return;
    p.cfg = next;
    paint(p);
    p.poller.start();
    await mountPet(p, token);
  } catch (error) {
    if (!p.epochs.isCurrent(token)) return;
    disposePet(p);
    const text = `宠物预览加载失败：${model.errorText(error)}`;
    setStatus(p, text, 'error');
    // Without a configuration the preview column stays hidden: say it above the settings too.
    if (!p.cfg) showFeedback(p, text);
    paint(p);
  }
}

// The preview column sits in the settings body, or beside the shop while the
// shop shows (so that its "试玩" plays where the user looks); a detached
// preview is docked before it moves.
function placePreview(p, view) {
  if (!p.dom) return;
  const target = view === 'shop' && p.shopView ? p.shopView.previewSlot : p.dom.body;
  if (p.preview) p.preview.setContainer(target);
  else if (p.dom.column.parentElement !== target) target.prepend(p.dom.column);
  p.shopView?.shop.root.classList.toggle('has-preview', target !== p.dom.body && !p.dom.column.hidden);
}

// The accessory shop view (its own module, loaded with the page).
function installShop(p, panel) {
  import('./plus-shop-view.js')
    .then((module) => {
      if (!p.dom || p.dom.panel !== panel || p.shopView) return;
      p.shopView = module.installShopView(panel, {
        api: p.api,
        win: p.window,
        getCfg: () => p.cfg,
        getPet: () => p.pet,
        persist: (request, options) => p.saver.persist(request, options),
        views: p.views,
        onPurchased: () => p.layout?.reloadWardrobe?.(),
        onAccountChanged: () => p.layout?.accountChanged(),
      });
      if (p.epochs.open) p.shopView.mount();
      placePreview(p, p.views.selected);
    })
    .catch((error) => log('配件商店加载失败：', error));
}

// The cat workshop and the collection (their own modules, loaded with the page).
function installWorkshop(p, panel) {
  import('./plus-workshop-view.js')
    .then((module) => {
      if (!p.dom || p.dom.panel !== panel || p.workshopView) return;
      p.workshopView = module.installWorkshopView(panel, {
        api: p.api,
        getOptions: () => (p.cfg ? model.previewOptions(p.cfg) : {}),
        persist: (request, options) => p.saver.persist(request, options),
        views: p.views,
      });
    })
    .catch((error) => log('创意工坊加载失败：', error));
}

function unmount(p) {
  p.views?.select('settings');
  p.shopView?.unmount();
  p.workshopView?.unmount();
  Promise.resolve()
    .then(() => p.api().prepareBuddyV2(false))
    .catch((error) => log(error));
  p.preview?.dock?.();
  p.desktopPlayback = null;
  p.mountRequest += 1;
  p.poller.stop();
  p.saver.release();
  p.epochs.unmount();
  p.layout?.setVisible?.(false);
  disposePet(p);
  p.cfg = null;
  if (p.dom) {
    p.dom.enabled.disabled = true;
    p.dom.enabled.checked = false;
  }
}

async function installLayout(p, token) {
  try {
    const module = await import('./plus-editor.js');
    if (!p.dom || p.layout) return;
    p.layout = module.installPlusEditor(p.dom.editor, {
      save: (field, value, ui) => saveField(p, field, value, ui),
      persist: (request, options) => p.saver.persist(request, options),
      api: p.api,
      getPet: () => p.pet,
      getCfg: () => p.cfg,
      scope: () => p.shopView?.scope() ?? 0,
    });
    if (p.epochs.isCurrent(token) || p.epochs.open) {
      p.layout.setVisible?.(true);
      paint(p);
    }
  } catch (error) {
    log(error);
    p.dom.editor.replaceChildren(node('p', 'pet-module-missing', `设置面板暂不可用：${model.errorText(error)}`));
  }
}

// The brain tells the page when the pet changed on its own (a failed pet
// window, the long-idle status).
function onBuddy(p, detail) {
  if (!p.epochs.open || p.saver.busy || !detail || typeof detail !== 'object') return;
  if (detail.runtimeOnly) {
    if (p.cfg) p.cfg = { ...p.cfg, longIdlePlayback: detail.longIdlePlayback };
    p.layout?.paint?.(p.cfg, model.controlState(p.cfg, { busy: p.saver.busy, hasPet: Boolean(p.pet) }));
    return;
  }
  p.cfg = detail;
  apply(p);
  paint(p);
}

// The page's state: the shown configuration, the preview pet, the loaded
// views and the mount epochs.
function pageState(win) {
  const p = {
    window: win,
    document: win.document,
    api: () => win.quorvaneApi,
    epochs: model.createEpochs(),
    cfg: null,
    pet: null,
    mountedType: null,
    desktopPlayback: null,
    mountRequest: 0,
    dom: null,
    layout: null,
    preview: null,
    lockModule: null,
    shopView: null,
    workshopView: null,
    views: null,
  };
  p.saver = createPageSaver(p);
  p.poller = createPoller(p);
  return p;
}

export function createPetPlusPage(win) {
  const p = pageState(win);

  function render(visible) {
    if (visible) {
      if (!p.epochs.open) {
        mount(p);
        p.layout?.setVisible?.(true);
      }
    } else if (p.epochs.open) {
      unmount(p);
    }
  }

  return {
    render,
    onBuddy: (detail) => onBuddy(p, detail),
    state: {
      get cfg() {
        return p.cfg;
      },
      get epoch() {
        return p.epochs.epoch;
      },
      get open() {
        return p.epochs.open;
      },
      get busy() {
        return p.saver.busy;
      },
      get playback() {
        return p.desktopPlayback;
      },
      get pet() {
        return p.pet;
      },
      get workshop() {
        return p.workshopView;
      },
      get shop() {
        return p.shopView;
      },
      get view() {
        return p.views?.selected ?? 'settings';
      },
      get layout() {
        return p.layout;
      },
    },
  };
}
