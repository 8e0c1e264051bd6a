// The main window's bridge object, quorvaneApi: the shell members (state,
// start-up switch, folders and links, quit, title bar), the updater members,
// the members that forward to the main-window controller (bridge/controls,
// loaded lazily), and the workshop connector. Loaded right after the bridge
// script, before the page's own scripts.
//
// A classic script: the block keeps its helpers out of the global scope
// (strict code scopes functions declared in a block); it adds members to the
// bridge's `quorvaneApi` and publishes nothing else.
'use strict';
{
  // The helpers handed to the controller.
  function mainHelpers(fw) {
    const { invoke, listen } = fw;
    return {
      get: (section) => invoke('settings', { section }),
      save: (section, patch) => invoke('settings', { section, patch }),
      invoke,
      listen: (name, callback) => listen(name)(callback),
      request: (action, data = null) => invoke('network', { action, data }),
      files: (action, data = null) => invoke('files', { action, data }),
      accessoryResource: fw.accessoryResource,
    };
  }

  // The shop client (bridge/store), merged into the controller; it follows
  // the account through "account-changed" and starts in the stored session's scope.
  async function shopClient(api, h) {
    const [{ createStore }, state] = await Promise.all([
      import('/bridge/store.js'),
      h.invoke('snapshot').catch(() => null),
    ]);
    const session = state && state.session;
    return createStore({
      request: h.request,
      accessoryResource: h.accessoryResource,
      invoke: h.invoke,
      listen: h.listen,
      applyAppearance: (appearance) => api.setBuddyV2Appearance(appearance),
      scope: session && session.subAccountId ? session.subAccountId : 0,
    });
  }

  // The controller is created once, on first need; a failed load is tried
  // again at the next need.
  function controllerLoader(api, helpers) {
    let controller = null;
    const create = ([controls, skin, widgets]) =>
      controls.createControls(helpers, api, {
        createSkin: skin.createSkin,
        createShop: (h) => shopClient(api, h),
        // A widget catalogue that cannot be read leaves the widget members
        // unavailable, not the pet and the rest of the controller.
        createWidgets: (h, a) =>
          widgets.createWidgets(h, a).catch((error) => {
            console.error('[fernwick] cursor widgets unavailable:', error && error.message ? error.message : error);
            return null;
          }),
      });
    return function loadController() {
      if (!controller) {
        controller = Promise.all([
          import('/bridge/controls.js'),
          import('/bridge/skin.js'),
          import('/bridge/widgets.js'),
        ]).then(create);
        controller.catch(() => {
          controller = null;
        });
      }
      return controller;
    };
  }

  function windowEvent(global, name, callback) {
    const handler = (event) => callback(event.detail);
    global.addEventListener(name, handler);
    return () => global.removeEventListener(name, handler);
  }

  function shellMembers(global, fw, helpers) {
    const { invoke } = fw;
    const on = helpers.listen;
    return {
      reportError: (message) => invoke('report', { message: String(message) }),
      getState: () => invoke('snapshot'),
      refreshProducts: () => invoke('snapshot'),
      onState: (callback) => on('state', callback),
      onSessionExpired: (callback) => on('session-expired', callback),
      onStartupChange: (callback) => on('startup', callback),
      getStartup: () => invoke('startup', {}),
      setStartup: (enabled) => invoke('startup', { enabled: Boolean(enabled) }),
      openProductsDir: () => helpers.files('products'),
      openDataDir: () => helpers.files('root'),
      openExternal: (url) => helpers.files('url', url),
      openFolder: (path) => helpers.files('folder', path),
      quit: () => invoke('quit'),
      refreshStore: () => helpers.request('store'),
      getBuddyV2Playback: () => invoke('playback'),
      // The updater: the "app" section holds the automatic-update switch.
      getUpdatePrefs: () => helpers.get('app'),
      setAutoUpdate: (autoUpdate) => helpers.save('app', { autoUpdate: Boolean(autoUpdate) }),
      getUpdateInfo: () => invoke('update', { action: 'check' }),
      downloadUpdate: () => invoke('update', { action: 'download' }),
      installUpdate: () => invoke('update', { action: 'install' }),
      onUpdateProgress: (callback) => on('update-progress', callback),
      // Account actions of the network command.
      login: (captcha) => helpers.request('login', { captcha }),
      loginWithEmail: (email, password) => helpers.request('emailLogin', { email, password }),
      sendEmailCode: (email, binding) => helpers.request(binding ? 'bindCode' : 'resetCode', { email }),
      bindEmail: (data) => helpers.request('bindEmail', data),
      resetEmailPassword: (data) => helpers.request('resetPassword', data),
      logout: () => helpers.request('logout'),
      restoreSession: () => helpers.request('restore'),
      getLatestAnnouncement: () => helpers.request('announcement'),
      // The shop's plain catalogue reads and the accessory resources.
      listCats: () => helpers.request('cats'),
      listPublishedCats: ({ scope = 'public', pageNum = 1, includeMine = true, ...filters } = {}) =>
        helpers.request('works', { ...filters, scope, pageNum, pageSize: 12, includeMine }),
      accessoryResource: fw.accessoryResource,
      onAccessoryDownloadProgress: (callback) => on('resource-progress', callback),
      // Page-internal events of the main window (their detail reaches the callback).
      onBuddyV2: (callback) => windowEvent(global, 'buddy', callback),
      onCatsChanged: (callback) => windowEvent(global, 'cats', callback),
    };
  }

  // The task center's network actions and helpers.
  async function copyText(global, text) {
    const clipboard = global.navigator && global.navigator.clipboard;
    if (clipboard && clipboard.writeText) {
      try {
        await clipboard.writeText(text);
        return true;
      } catch (_) {
        /* fall back to a selection copy */
      }
    }
    const doc = global.document;
    const area = doc.createElement('textarea');
    area.value = text;
    area.setAttribute('readonly', '');
    area.style.cssText = 'position:fixed;left:-9999px;top:0;opacity:0';
    doc.body.append(area);
    area.select();
    let copied = false;
    try {
      copied = doc.execCommand('copy');
    } catch (_) {
      copied = false;
    }
    area.remove();
    if (!copied) throw new Error('复制失败，请手动复制');
    return true;
  }

  function taskMembers(global, helpers) {
    return {
      getTaskCenter: () => helpers.request('tasks'),
      signInTaskCenter: () => helpers.request('signIn', {}),
      claimTaskReward: (taskCode) => helpers.request('claim', { taskCode }),
      submitTaskSubmission: (data) => helpers.request('submit', data),
      listTaskSubmissions: (taskCode) => helpers.request('submissions', { taskCode }),
      cancelTaskSubmission: (id) => helpers.request('cancel', id),
      resolveTaskFiles: (ids) => helpers.request('resolve', ids),
      // The page's own file objects are what the upload takes.
      getPathForFile: (file) => (file instanceof global.Blob ? file : null),
      copyTaskText: (text) => copyText(global, String(text == null ? '' : text)),
    };
  }

  const FORWARDED = [
    'getWidgets',
    'installWidget',
    'removeWidget',
    'useWidget',
    'resetWidgets',
    'updateWidgets',
    'tuneWidgets',
    'kickWidget',
    'copyWidgetConfig',
    'getBuddyV2',
    'getCatWorkshop',
    'saveCatWorkshop',
    'showBuddyV2',
    'prepareBuddyV2',
    'runBuddyV2State',
    'listRecycle',
    'restoreRecycle',
    'purgeRecycle',
    'getBuddyV2Focus',
    'controlBuddyV2Focus',
    'exportCatConfig',
    'importCatConfig',
    'exportWidgetConfig',
    'getBuddyV2Life',
    'configureBuddyV2Life',
    'controlBuddyV2Life',
    'getBuddyV2Stats',
    'getStats',
    'getStatsDay',
    'resetStats',
    'getInputInsights',
    'setStatsRecording',
    'getDesktopSkin',
    'saveDesktopSkin',
    'importDesktopSkin',
    'importDesktopSkinWallpaper',
    'getDesktopSkinOriginal',
    'saveDesktopSkinCutout',
    'enableDesktopSkin',
    'importDialog',
    'deleteProducts',
    'createCustom',
    'setProductEnabled',
    'restoreDefault',
    'productDetail',
    'applyProductCursor',
    'replaceProductCursor',
    'cursorPreview',
    'getSystemCursors',
    'chooseSystemCursor',
    'restoreSystemCursor',
    'getCursorSize',
    'setCursorSize',
    'purchaseStore',
    'installStore',
    'purchaseCat',
    'purchaseAccessory',
    'previewCat',
    'getCatResource',
    'applyCat',
    'previewAccessory',
    'saveAccessoryConfig',
    'previewAccessoryFitting',
    'listAccessories',
    'pageAccessories',
    'pageCats',
    'publishCatWork',
    'getPublishedCat',
    'setCatWorkPublished',
    'acquireCatWork',
    'uploadTaskFile',
    ...[
      'Pet',
      'Space',
      'KeyboardOffset',
      'MouseOffset',
      'AutoStart',
      'ShowPreview',
      'MaskDigits',
      'ShowKeyChips',
      'ShowWhiskers',
      'ShowSantaHat',
      'KeyboardLayout',
      'KeyboardStyle',
      'NeckwearStyle',
      'Eye',
      'Mouth',
      'Appearance',
      'Mat',
      'Rug',
      'Size',
      'DesktopBackground',
      'TailShape',
      'Behavior',
    ].map((s) => `setBuddyV2${s}`),
  ];

  // Members the controller answers wait for it to load.
  function forwardToController(api, loadController) {
    for (const name of FORWARDED) {
      if (api[name]) continue;
      api[name] = async (...args) => {
        const target = await loadController();
        if (!target || typeof target[name] !== 'function') throw new Error(`${name} 暂不可用`);
        return target[name](...args);
      };
    }
    api.loadController = loadController;
  }

  // The title bar: the main window has no system decorations anywhere, so the
  // page always draws its own.
  function installTitlebar(global, api) {
    const root = global.document.documentElement;
    root.classList.add('window-titlebar-overlay');
    api.setTitlebarOverlay = ({ symbolColor } = {}) => {
      if (symbolColor) root.style.setProperty('--titlebar-symbol', symbolColor);
    };
  }

  async function syncMaximized(invoke, maximize) {
    if (!maximize) return;
    let maximized = false;
    try {
      maximized = Boolean(await invoke('window.is_maximized'));
    } catch (_) {
      /* keep the default */
    }
    maximize.textContent = maximized ? '\uE923' : '\uE922';
    maximize.dataset.state = maximized ? 'restore' : 'maximize';
    maximize.title = maximized ? '还原' : '最大化';
    maximize.setAttribute('aria-label', maximize.title);
  }

  function wireTitlebar(global, invoke) {
    const $ = (id) => global.document.getElementById(id);
    const minimize = $('window-minimize');
    const maximize = $('window-maximize');
    const close = $('window-close');
    const bar = $('titlebar');
    const sync = () => syncMaximized(invoke, maximize);
    if (minimize) minimize.addEventListener('click', () => invoke('window.minimize').catch(() => {}));
    if (maximize) maximize.addEventListener('click', () => invoke('window.toggle_maximize').then(sync, () => {}));
    if (close) close.addEventListener('click', () => invoke('window.close').catch(() => {}));
    if (bar) {
      bar.addEventListener('mousedown', (event) => {
        if (event.button !== 0 || event.target.closest('button')) return;
        if (event.detail === 2) invoke('window.toggle_maximize').then(sync, () => {});
        else invoke('window.start_dragging').catch(() => {});
      });
    }
    global.addEventListener('resize', sync);
    sync();
  }

  const errorMessage = (error) => (error && error.message ? error.message : String(error));

  // The workshop connector (MCP tools) attaches its own members once loaded;
  // until then these wait, as its own do, for the module and the server's
  // restore (a read before it would answer the state before the restore).
  function attachConnector(api, fw, on) {
    const { invoke } = fw;
    const ready = import('/bridge/mcp.js').then((module) => module.attachWorkshopConnector(api, fw));
    ready.catch((error) => api.reportError(errorMessage(error)));
    const settled = () => ready.catch(() => null);
    api.getCatMcp = async () => {
      await settled();
      return invoke('mcp', {});
    };
    api.setCatMcpEnabled = async (enabled) => {
      await settled();
      return invoke('mcp', { enabled: Boolean(enabled) });
    };
    api.onCatMcpWorkshop = (callback) => on('workshop', callback);
  }

  // Once the page is parsed: the title bar, the stored session, the
  // marketing fetch and the controller's start-up restore.
  async function startUp(api, invoke, loadController) {
    try {
      const state = await api.getState();
      if (state && state.session && typeof api.restoreSession === 'function') {
        await api.restoreSession().catch((error) => api.reportError(error && error.message ? error.message : error));
      }
    } catch (_) {
      /* the page's boot shows its own failure */
    }
    invoke('network', { action: 'marketing', data: null }).catch(() => {});
    try {
      const target = await loadController();
      if (target && typeof target.restore === 'function') await target.restore();
    } catch (error) {
      api.reportError(errorMessage(error));
    }
  }

  function installMainApi(global) {
    const fw = global.__FERNWICK__;
    const api = global.quorvaneApi;
    if (!fw || !api || fw.label !== 'main') return;
    const { invoke } = fw;
    const helpers = mainHelpers(fw);
    const on = helpers.listen;
    const loadController = controllerLoader(api, helpers);

    Object.assign(api, shellMembers(global, fw, helpers));
    for (const [name, member] of Object.entries(taskMembers(global, helpers))) if (!api[name]) api[name] = member;
    forwardToController(api, loadController);
    installTitlebar(global, api);
    attachConnector(api, fw, on);
    on('overlay-error', (payload) => {
      const message = payload && typeof payload === 'object' ? payload.message || payload.error : payload;
      if (typeof global.showToast === 'function') global.showToast(String(message || '桌宠窗口出错'), 'error');
    });
    loadController().catch(() => {});

    const afterParse = () => {
      wireTitlebar(global, invoke);
      startUp(api, invoke, loadController);
    };
    if (global.document.readyState === 'loading')
      global.document.addEventListener('DOMContentLoaded', afterParse, { once: true });
    else afterParse();
  }

  installMainApi(window);
}
