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
import { node } from '../../utils/dom.js';

export function createPetPlusPage(win) {
  const window = win;
  const document = win.document;

  const api = () => window.quorvaneApi;
  const log = (...args) => console.error(...args);

  const epochs = model.createEpochs();
  let cfg = null;
  let pet = null;
  let mountedType = null;
  let desktopPlayback = null;
  let mountRequest = 0;
  let dom = null;
  let layout = null;
  let preview = null;
  let lockModule = null;
  let shopView = null;
  let workshopView = null;

  function switchRow(label, field, extraClass = '') {
    const row = node('label', `switch-row pet-switch ${extraClass}`.trim());
    const input = node('input', 'switch');
    input.type = 'checkbox';
    input.dataset.field = field;
    row.append(node('span', '', label), input);
    return row;
  }

  // --- markup -----------------------------------------------------------------------

  function build(panel) {
    panel.replaceChildren();
    const head = node('header', 'pet-plus-head');
    const views = node('div', 'pet-plus-views');
    views.setAttribute('role', 'tablist');
    views.setAttribute('aria-label', '页面');
    const settingsTab = node('button', 'pet-plus-view active', '键盘蕨友');
    settingsTab.type = 'button';
    settingsTab.setAttribute('role', 'tab');
    settingsTab.setAttribute('aria-selected', 'true');
    views.append(settingsTab);
    const switches = node('div', 'pet-plus-switches');
    switches.append(
      switchRow('显示预览', 'showPreview'),
      switchRow('在桌面显示', 'enabled'),
      switchRow('开机自启显示宠物', 'autoStart'),
    );
    head.append(views, switches);

    const body = node('div', 'pet-plus-body');
    const column = node('section', 'pet-preview-column');
    column.setAttribute('aria-label', '预览');
    const previewHead = node('header', 'pet-preview-head');
    const title = node('h3', 'pet-preview-title', '小猫预览');
    const toolbar = node('div', 'pet-preview-toolbar');
    previewHead.append(title, toolbar);
    const stage = node('div', 'pet-preview-stage');
    const host = node('div', 'pet-preview-host');
    host.id = 'pet-preview-host';
    stage.append(host);
    const status = node('p', 'pet-preview-status');
    status.setAttribute('role', 'status');
    const tools = node('div', 'pet-preview-tools');
    column.append(previewHead, stage, status, tools);

    const editor = node('section', 'pet-settings-editor');
    editor.setAttribute('aria-label', '宠物设置');
    const feedback = node('p', 'pet-plus-feedback');
    feedback.setAttribute('role', 'status');
    feedback.hidden = true;
    body.append(column, editor);
    panel.append(head, feedback, body);

    const field = (name) => panel.querySelector(`[data-field="${name}"]`);
    return {
      panel,
      head,
      column,
      title,
      toolbar,
      stage,
      host,
      status,
      tools,
      editor,
      feedback,
      showPreview: field('showPreview'),
      enabled: field('enabled'),
      autoStart: field('autoStart'),
    };
  }

  // --- helpers loaded on demand ----------------------------------------------------

  async function loadLock() {
    if (!lockModule)
      lockModule = import('./settings-save.js').catch((error) => {
        lockModule = null;
        throw error;
      });
    return lockModule;
  }

  // --- preview pet ---------------------------------------------------------------------

  function setStatus(text, kind = '') {
    if (!dom) return;
    dom.status.textContent = text;
    dom.status.hidden = !text;
    dom.status.dataset.kind = kind;
  }

  function disposePet() {
    preview?.unbind?.();
    if (pet) {
      try {
        pet.dispose();
      } catch (error) {
        log(error);
      }
    }
    pet = null;
    mountedType = null;
    if (dom) dom.host.replaceChildren();
  }

  async function loadSource(type) {
    if (type === 'dog') return (await import('./dog/entry.js')).loadDogSource();
    return (await import('./cat/entry.js')).loadCatSource();
  }

  async function mountPet(token) {
    const type = model.previewType(cfg);
    const request = ++mountRequest;
    setStatus(model.loadingText(type));
    const mount = await loadSource(type);
    if (!epochs.isCurrent(token) || request !== mountRequest) return false;
    disposePet();
    pet = mount(dom.host, () => setStatus('显卡资源已释放。', 'error'), null, model.previewOptions(cfg));
    mountedType = type;
    await bindPreview(token);
    apply();
    setStatus('');
    paint();
    return true;
  }

  async function bindPreview(token) {
    try {
      if (!preview) {
        const module = await import('./buddy-preview.js');
        if (!epochs.isCurrent(token)) return;
        preview =
          preview ||
          module.createBuddyPreview(dom.column, {
            toolbar: dom.toolbar,
            tools: dom.tools,
            stage: dom.stage,
            getPet: () => pet,
            getOptions: () => model.previewOptions(cfg),
          });
      }
      preview.bind(pet);
    } catch (error) {
      log('预览控制不可用：', error);
    }
  }

  function apply() {
    if (!pet || !cfg) return;
    try {
      // The preview's switches decorate the options (accessories, interaction).
      if (preview) preview.sync();
      else pet.setOptions(model.previewOptions(cfg));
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

  function paint() {
    if (!dom) return;
    const view = model.controlState(cfg, { busy: saver.busy, hasPet: Boolean(pet) });
    setSwitch(dom.showPreview, view.head.showPreview);
    setSwitch(dom.enabled, view.head.enabled);
    setSwitch(dom.autoStart, view.head.autoStart);
    dom.title.textContent = view.title;
    const wasVisible = !dom.column.hidden;
    dom.column.hidden = !view.previewVisible;
    dom.panel.classList.toggle('is-dog', view.dog);
    dom.panel.classList.toggle('has-preview', view.previewVisible);
    if (preview?.setVisible) preview.setVisible(view.previewVisible);
    else if (wasVisible && !view.previewVisible) pet?.activity?.({ type: 'clear' });
    layout?.paint?.(cfg, view);
  }

  function showFeedback(message) {
    if (!dom) return;
    dom.feedback.textContent = message;
    dom.feedback.hidden = !message;
  }

  // --- saving ------------------------------------------------------------------------------

  const saver = model.createSaver({
    epochs,
    getCfg: () => cfg,
    setCfg: (next) => {
      cfg = next;
    },
    read: () => api().getBuddyV2(),
    lock: () => {
      if (!dom) return null;
      const lock = lockModule && lockModule.lockSettings ? lockModule.lockSettings : null;
      return lock ? lock(dom.panel) : fallbackLock(dom.panel);
    },
    ensureResource: (item) => api().accessoryResource(item.id),
    afterSave: async (prev, next) => {
      if (!pet && !mountedType) return;
      if (model.previewType(next) !== mountedType) await mountPet(epochs.token());
    },
    waitNeckwear: (style) => (pet && pet.waitForNeckwear ? pet.waitForNeckwear(style) : null),
    refresh: () => {
      apply();
      paint();
    },
    report: (message, toast) => {
      log(message);
      showFeedback(message);
      if (toast && typeof window.showToast === 'function') window.showToast(message, 'error');
    },
    onBusy: () => paint(),
  });

  // Until the lock module has loaded: the same inert lock, without focus care.
  function fallbackLock(root) {
    const was = root.inert;
    root.inert = true;
    root.setAttribute('aria-busy', 'true');
    return () => {
      root.inert = was;
      root.removeAttribute('aria-busy');
    };
  }

  // A control's change: the setter its field names, saved through persist.
  function saveField(field, value, ui = {}) {
    if (!cfg) return Promise.resolve({ refused: true });
    let call;
    try {
      call = model.saveCall(field, value, cfg, ui);
    } catch (error) {
      log(error);
      return Promise.resolve({ refused: true });
    }
    const [member, args] = call;
    showFeedback('');
    return saver.persist(() => {
      const fn = api()[member];
      if (typeof fn !== 'function') throw new Error(`${member} 暂不可用`);
      return fn.apply(api(), args);
    });
  }

  function onHeadChange(event) {
    const input = event.target;
    if (!(input instanceof HTMLInputElement) || !input.dataset.field) return;
    const field = input.dataset.field;
    const value = input.checked;
    // The switch shows the stored value until the save answers.
    input.checked = !value;
    saveField(field, value);
  }

  // --- playback --------------------------------------------------------------------------

  const poller = model.createPlaybackPoller({
    fetch: () => api().getBuddyV2Playback(),
    epochs,
    onResult: (answer) => {
      desktopPlayback = answer && typeof answer === 'object' ? answer : null;
      layout?.playback?.(desktopPlayback);
    },
    onError: () => {
      desktopPlayback = null;
    },
  });

  // --- mount and unmount -------------------------------------------------------------

  async function mount() {
    const panel = document.getElementById('pet-plus-panel');
    if (!panel) return;
    const token = epochs.mount();
    if (!dom || dom.panel !== panel) {
      dom = build(panel);
      dom.head.addEventListener('change', onHeadChange);
      installLayout(token);
      installShop(panel);
      installWorkshop(panel);
      import('./settings-help.js')
        .then((m) => {
          if (dom && dom.panel === panel) m.installPetHelp(panel);
        })
        .catch((error) => log(error));
    }
    loadLock().catch((error) => log(error));
    shopView?.mount();
    workshopView?.mount();
    showFeedback('');
    setStatus(model.loadingText('cat'));
    paint();
    try {
      Promise.resolve(api().prepareBuddyV2(true)).catch((error) => log(error));
      const next = await api().getBuddyV2();
      if (!epochs.isCurrent(token)) return;
      cfg = next;
      paint();
      poller.start();
      await mountPet(token);
    } catch (error) {
      if (!epochs.isCurrent(token)) return;
      disposePet();
      const text = `宠物预览加载失败：${model.errorText(error)}`;
      setStatus(text, 'error');
      // Without a configuration the preview column stays hidden: say it above the settings too.
      if (!cfg) showFeedback(text);
      paint();
    }
  }

  // The accessory shop view (its own module, loaded with the page).
  function installShop(panel) {
    import('./plus-shop-view.js')
      .then((module) => {
        if (!dom || dom.panel !== panel || shopView) return;
        shopView = module.installShopView(panel, {
          api,
          win: window,
          getCfg: () => cfg,
          getPet: () => pet,
          persist: (request, options) => saver.persist(request, options),
        });
        if (epochs.open) shopView.mount();
      })
      .catch((error) => log('配件商店加载失败：', error));
  }

  // The cat workshop and the collection (their own modules, loaded with the page).
  function installWorkshop(panel) {
    import('./plus-workshop-view.js')
      .then((module) => {
        if (!dom || dom.panel !== panel || workshopView) return;
        workshopView = module.installWorkshopView(panel, {
          api,
          getOptions: () => (cfg ? model.previewOptions(cfg) : {}),
          persist: (request, options) => saver.persist(request, options),
        });
      })
      .catch((error) => log('创意工坊加载失败：', error));
  }

  function unmount() {
    shopView?.unmount();
    workshopView?.unmount();
    Promise.resolve()
      .then(() => api().prepareBuddyV2(false))
      .catch((error) => log(error));
    preview?.dock?.();
    desktopPlayback = null;
    mountRequest += 1;
    poller.stop();
    saver.release();
    epochs.unmount();
    layout?.setVisible?.(false);
    disposePet();
    cfg = null;
    if (dom) {
      dom.enabled.disabled = true;
      dom.enabled.checked = false;
    }
  }

  async function installLayout(token) {
    try {
      const module = await import('./plus-editor.js');
      if (!dom || layout) return;
      layout = module.installPlusEditor(dom.editor, {
        save: saveField,
        persist: (request, options) => saver.persist(request, options),
        api,
        getPet: () => pet,
        getCfg: () => cfg,
      });
      if (epochs.isCurrent(token) || epochs.open) {
        layout.setVisible?.(true);
        paint();
      }
    } catch (error) {
      log(error);
      dom.editor.replaceChildren(node('p', 'pet-module-missing', `设置面板暂不可用：${model.errorText(error)}`));
    }
  }

  function render(visible) {
    if (visible) {
      if (!epochs.open) {
        mount();
        layout?.setVisible?.(true);
      }
    } else if (epochs.open) {
      unmount();
    }
  }

  // The brain tells the page when the pet changed on its own (a failed pet
  // window, the long-idle status).
  function onBuddy(detail) {
    if (!epochs.open || saver.busy || !detail || typeof detail !== 'object') return;
    if (detail.runtimeOnly) {
      if (cfg) cfg = { ...cfg, longIdlePlayback: detail.longIdlePlayback };
      layout?.paint?.(cfg, model.controlState(cfg, { busy: saver.busy, hasPet: Boolean(pet) }));
      return;
    }
    cfg = detail;
    apply();
    paint();
  }

  return {
    render,
    onBuddy,
    state: {
      get cfg() {
        return cfg;
      },
      get epoch() {
        return epochs.epoch;
      },
      get open() {
        return epochs.open;
      },
      get busy() {
        return saver.busy;
      },
      get playback() {
        return desktopPlayback;
      },
      get pet() {
        return pet;
      },
      get workshop() {
        return workshopView;
      },
    },
  };
}
