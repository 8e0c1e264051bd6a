// The main page's boot and its page-wide bindings. Loaded last: it starts the boot.
//
// A classic script: the block keeps its steps out of the global scope (strict
// code scopes functions declared in a block); it publishes nothing.
'use strict';
{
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

  const here = (view, kind) => activeView === view && activeKind === kind;
  const call = (name) => {
    if (typeof window[name] === 'function') window[name]();
  };

  // The navigation buttons by id. Every one but the statistics tab stops the
  // statistics polling first.
  const NAVIGATION = {
    'tab-store': () => {
      if (activeView === 'store') return;
      go('store', lastStoreKind);
      call('ensureStoreLoaded');
    },
    'tab-local': () => {
      const kind = lastProductKind;
      if (!here('local', kind)) go('local', kind);
    },
    'tab-stats': () => {
      if (here('local', 'stats')) return;
      go('local', 'stats');
      call('loadStats');
      call('startStatsPolling');
    },
    'tab-task-center': () => {
      go('local', 'task-center');
      call('openTaskCenterPage');
    },
    'tab-pet-plus': () => {
      if (!here('local', 'pet-plus')) go('local', 'pet-plus');
    },
    'tab-desktop-skin': () => {
      call('showDesktopSkinList');
      go('local', 'desktop-skin');
    },
    'tab-recycle': () => {
      if (here('local', 'recycle')) return;
      go('local', 'recycle');
      call('loadRecycle');
    },
    'switch-cursor': () => {
      if (activeKind !== 'cursor') {
        activeKind = 'cursor';
        renderAll();
      }
      call('refreshCursorStatus');
    },
    'switch-widget': () => {
      if (activeKind === 'widget') return;
      activeKind = 'widget';
      renderAll();
    },
  };

  function bindNavigation() {
    for (const [id, handler] of Object.entries(NAVIGATION)) {
      const node = $(id);
      if (!node) continue;
      node.addEventListener('click', () => {
        if (id !== 'tab-stats') stopStatsPolling();
        handler();
      });
    }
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

  function followState() {
    api.onState((next) => {
      if (next) {
        state = next;
        syncSelection();
        renderAll();
      }
    });
    api.onSessionExpired((payload) => {
      if (typeof window.showSessionExpired === 'function') window.showSessionExpired(payload);
    });
    api.onStartupChange((enabled) => {
      const box = $('app-autostart');
      if (box) box.checked = Boolean(enabled);
    });
  }

  async function boot() {
    installErrorReporting();
    if (!api) throw new Error('缺少蕨芯小屋页面接口');
    state = await api.getState();
    syncSelection();
    renderAll();
    followState();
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

  function bootMainPage() {
    bootStartedAt = Date.now();
    startBootMotion();
    boot().catch((error) => {
      console.error('[quorvane boot]', error);
      finishBootLoading();
      showToast(`加载失败：${errorMessage(error)}`, 'error');
    });
  }

  bootMainPage();
}
