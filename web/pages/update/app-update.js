// The main window's updater: the sidebar's update rows ("软件更新", the version
// badge, the "自动更新" switch), the check at start-up and the update dialog
// that downloads and installs an update. Classic script sharing the page
// shell's globals; the texts and rules come from pages/update/update-model.
/* eslint-disable no-unused-vars */
'use strict';

var latestUpdateInfo = null;
var updateCheckBusy = false;
// The start-up check while it runs: a click on "软件更新" meanwhile waits for
// it and shows its outcome there, instead of being lost.
var startupCheck = null;
var startupCheckJoined = false;

var updateModel = null;
var updateModelReady = import('/pages/update/update-model.js').then((module) => {
  updateModel = module;
  renderVersionLabel();
  return module;
});

var BOOT_READY_POLL_MS = 150;
var BOOT_READY_MAX_MS = 4500;

function formatBytes(value) {
  if (updateModel) return updateModel.formatBytes(value);
  return `${Number(value) || 0} B`;
}

function renderVersionLabel() {
  const badge = $('account-version');
  if (!badge || !updateModel) return;
  const view = updateModel.versionBadge(latestUpdateInfo, state);
  badge.textContent = view.text;
  badge.title = view.title;
  badge.setAttribute('aria-label', view.title);
  badge.classList.toggle('has-update', view.hasUpdate);
}

function applyUpdateAvailability(info) {
  latestUpdateInfo = info && typeof info === 'object' ? info : null;
  renderVersionLabel();
}

function setUpdateButtonsBusy(busy) {
  const check = $('check-update');
  const badge = $('account-version');
  if (check) {
    check.disabled = busy;
    check.textContent = busy ? '检查中…' : '软件更新';
  }
  if (badge) badge.disabled = busy;
}

// The user asked while the start-up check runs: its answer is theirs.
async function joinStartupCheck() {
  if (startupCheckJoined) return;
  startupCheckJoined = true;
  setUpdateButtonsBusy(true);
  try {
    const { info, error } = await startupCheck;
    if (error) showToast(`检查更新失败：${errorMessage(error)}`, 'error');
    else if (!(info && info.update === true)) showToast(updateModel.checkOutcome(info, state).toast);
    // An update found opens its dialog from the start-up path.
  } finally {
    startupCheckJoined = false;
    setUpdateButtonsBusy(false);
  }
}

async function checkSoftwareUpdate() {
  if (updateCheckBusy && startupCheck) return joinStartupCheck();
  if (updateCheckBusy) return;
  updateCheckBusy = true;
  setUpdateButtonsBusy(true);
  try {
    const model = await updateModelReady;
    const info = await api.getUpdateInfo();
    applyUpdateAvailability(info);
    const outcome = model.checkOutcome(info, state);
    if (outcome.dialog) renderUpdateDialog(info);
    else showToast(outcome.toast);
  } catch (error) {
    showToast(`检查更新失败：${errorMessage(error)}`, 'error');
  } finally {
    updateCheckBusy = false;
    setUpdateButtonsBusy(false);
  }
}

function showAutoLoginPrompt() {
  if (typeof window.maybeAutoLogin === 'function') {
    Promise.resolve()
      .then(() => window.maybeAutoLogin())
      .catch((error) => console.error('[update] login prompt', error));
  }
}

function showAnnouncement() {
  if (typeof window.maybeShowAnnouncement === 'function') {
    Promise.resolve()
      .then(() => window.maybeShowAnnouncement())
      .catch((error) => console.error('[update] announcement', error));
  }
}

function renderUpdateDialog(info) {
  if (!updateModel || !info) return null;
  const model = updateModel.dialogModel(info);

  const fill = el('div', 'update-progress-fill');
  const track = el('div', 'update-progress-track');
  track.append(fill);
  const progressText = el('p', 'update-progress-text');
  const progress = el('div', 'update-progress');
  progress.append(track, progressText);
  progress.hidden = true;

  const later = model.showLater ? button('稍后', 'ghost-button update-later', () => controller.requestClose()) : null;
  const start = button('立即更新', 'primary-button update-start', () => run.begin());

  const run = updateModel.createUpdateRun({
    force: model.force,
    auto: model.auto,
    download: () => api.downloadUpdate(),
    install: () => api.installUpdate(),
    onProgress: (callback) => api.onUpdateProgress(callback),
    errorText: errorMessage,
    render: (view) => {
      progress.hidden = !view.progressVisible;
      fill.style.width = `${view.percent}%`;
      progressText.textContent = view.text;
      start.textContent = view.startLabel;
      start.disabled = view.startDisabled;
      if (later) later.disabled = view.laterDisabled;
      // Once an automatic attempt has failed, the user may leave the dialog.
      controller.closable = run.canClose();
    },
  });

  const controller = openModal({
    title: model.title,
    size: 'narrow',
    closable: model.closable,
    body: [el('p', 'update-notes', model.text), el('p', 'update-versions', model.versions), progress],
    footer: [el('span', 'spacer'), later, start],
    closeGuard: () => run.canClose(),
    onClose: () => {
      run.dispose();
      if (!model.force && !run.running) showAutoLoginPrompt();
      setTimeout(() => {
        if (!modal) showAnnouncement();
      }, 0);
    },
  });
  controller.panel.classList.add('update-modal');

  if (model.startAtOnce) run.begin();
  return controller;
}

async function bootExtras() {
  const started = Date.now();
  while (!(state && state.ready) && Date.now() - started < BOOT_READY_MAX_MS) await sleep(BOOT_READY_POLL_MS);

  try {
    const prefs = await api.getUpdatePrefs();
    const box = $('auto-update');
    if (box) box.checked = Boolean(prefs && prefs.autoUpdate === true);
  } catch (error) {
    console.error('[update] cannot read the update settings', error);
  }

  let info = null;
  if (!updateCheckBusy) {
    updateCheckBusy = true;
    startupCheck = (async () => {
      try {
        await updateModelReady;
        return { info: await api.getUpdateInfo() };
      } catch (error) {
        console.error('[update] update check failed', error);
        return { info: null, error };
      }
    })();
    try {
      ({ info } = await startupCheck);
    } finally {
      updateCheckBusy = false;
      startupCheck = null;
    }
    applyUpdateAvailability(info);
  }

  if (info && info.update === true) {
    renderUpdateDialog(info);
    return;
  }
  showAutoLoginPrompt();
  showAnnouncement();
}

(function bindUpdateRows() {
  const bind = () => {
    const check = $('check-update');
    const badge = $('account-version');
    const box = $('auto-update');
    if (check) check.addEventListener('click', () => checkSoftwareUpdate());
    if (badge) badge.addEventListener('click', () => checkSoftwareUpdate());
    if (box) {
      box.addEventListener('change', async () => {
        const wanted = box.checked;
        try {
          const app = await api.setAutoUpdate(wanted);
          box.checked = Boolean(app && app.autoUpdate === true);
        } catch (error) {
          box.checked = !wanted;
          showToast(`自动更新设置失败：${errorMessage(error)}`, 'error');
        }
      });
    }
    if (api && typeof api.onState === 'function') api.onState(() => renderVersionLabel());
    renderVersionLabel();
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', bind, { once: true });
  else bind();
})();
