// The main page's boot and its page-wide bindings. Loaded last: it starts the boot.
'use strict';

(function bootMainPage() {
  bootStartedAt = Date.now();

  function installErrorReporting() {
    window.addEventListener('error', (event) => {
      if (!api) return;
      const file = event.filename || '';
      api.reportError(`${event.message} @ ${file}:${event.lineno || 0}`);
    });
    window.addEventListener('unhandledrejection', (event) => {
      if (!api) return;
      const reason = event.reason && event.reason.message ? event.reason.message : String(event.reason);
      api.reportError(`Unhandled rejection: ${reason}`);
    });
  }

  function stopStatsPolling() {
    if (typeof window.stopStatsPolling === 'function') window.stopStatsPolling();
  }

  function go(view, kind) {
    activeView = view;
    activeKind = kind;
    renderAll();
  }

  function bindNavigation() {
    const on = (id, handler) => {
      const node = $(id);
      if (node) node.addEventListener('click', handler);
    };
    on('tab-store', () => {
      stopStatsPolling();
      if (activeView === 'store') return;
      go('store', lastStoreKind);
      if (typeof window.ensureStoreLoaded === 'function') window.ensureStoreLoaded();
    });
    on('tab-local', () => {
      stopStatsPolling();
      const kind = lastProductKind;
      if (activeView === 'local' && activeKind === kind) return;
      go('local', kind);
    });
    on('tab-stats', () => {
      if (activeView === 'local' && activeKind === 'stats') return;
      go('local', 'stats');
      if (typeof window.loadStats === 'function') window.loadStats();
      if (typeof window.startStatsPolling === 'function') window.startStatsPolling();
    });
    on('tab-task-center', () => {
      stopStatsPolling();
      go('local', 'task-center');
      if (typeof window.openTaskCenterPage === 'function') window.openTaskCenterPage();
    });
    on('tab-pet-plus', () => {
      stopStatsPolling();
      if (activeView === 'local' && activeKind === 'pet-plus') return;
      go('local', 'pet-plus');
    });
    on('tab-desktop-skin', () => {
      stopStatsPolling();
      if (typeof window.showDesktopSkinList === 'function') window.showDesktopSkinList();
      go('local', 'desktop-skin');
    });
    on('tab-recycle', () => {
      stopStatsPolling();
      if (activeView === 'local' && activeKind === 'recycle') return;
      go('local', 'recycle');
      if (typeof window.loadRecycle === 'function') window.loadRecycle();
    });
    on('switch-cursor', () => {
      stopStatsPolling();
      if (activeKind !== 'cursor') {
        activeKind = 'cursor';
        renderAll();
      }
      if (typeof window.refreshCursorStatus === 'function') window.refreshCursorStatus();
    });
    on('switch-widget', () => {
      stopStatsPolling();
      if (activeKind === 'widget') return;
      activeKind = 'widget';
      renderAll();
    });
  }

  function bindAutostart() {
    const box = $('app-autostart');
    if (!box) return;
    box.addEventListener('change', async () => {
      const wanted = box.checked;
      try {
        box.checked = Boolean(await api.setStartup(wanted));
      } catch (error) {
        box.checked = !wanted;
        showToast(`开机自启设置失败：${errorMessage(error)}`, 'error');
      }
    });
  }

  function bindGuards() {
    document.addEventListener('keydown', (event) => {
      if (event.key === 'Escape' && modal && modal.closable) {
        event.preventDefault();
        modal.requestClose();
        return;
      }
      // The main page is the pet's brain and holds unsaved state: no reload.
      const key = event.key.toLowerCase();
      if (event.key === 'F5' || ((event.ctrlKey || event.metaKey) && key === 'r')) event.preventDefault();
    });
    document.addEventListener('dragover', (event) => {
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = 'none';
    });
    document.addEventListener('drop', (event) => event.preventDefault());
    document.addEventListener('click', (event) => {
      const link = event.target instanceof Element ? event.target.closest('#marketing-panel a[href]') : null;
      if (!link) return;
      event.preventDefault();
      openExternalUrl(link.getAttribute('href'));
    });
  }

  async function loadStartupState() {
    try {
      const enabled = await api.getStartup();
      const box = $('app-autostart');
      if (box) box.checked = Boolean(enabled);
    } catch (_) {
      /* the switch keeps its state */
    }
  }

  async function boot() {
    installErrorReporting();
    if (!api) throw new Error('缺少蕨芯小屋页面接口');
    state = await api.getState();
    syncSelection();
    renderAll();
    api.onState((next) => {
      if (next) {
        state = next;
        syncSelection();
        renderAll();
      }
    });
    api.onStartupChange((enabled) => {
      const box = $('app-autostart');
      if (box) box.checked = Boolean(enabled);
    });
    bindNavigation();
    bindAutostart();
    bindGuards();
    bindSettingNumbers();
    await loadStartupState();
    for (const name of ['refreshWidgets', 'ensureStoreLoaded', 'bootExtras']) {
      if (typeof window[name] === 'function')
        Promise.resolve()
          .then(() => window[name]())
          .catch(() => {});
    }
    await waitForBootLoading();
    await finishBootLoading();
  }

  boot().catch((error) => {
    console.error('[quorvane boot]', error);
    finishBootLoading();
    showToast(`加载失败：${errorMessage(error)}`, 'error');
  });
})();
