// What the main window says about software updates: the version badge, the
// outcome of a check, the update dialog's texts and its download-and-install
// run with the progress bar. No DOM here: the page script renders the views
// these functions answer, and the native calls are handed in, so every rule
// runs under Node.

import { messageOf } from '../../utils/values.js';

export const DEFAULT_UPDATE_TEXT = '检测到新版本，建议更新后再继续使用。';

const KB = 1024;
const MB = 1024 * 1024;

// 1023 → "1023 B", 2048 → "2.0 KB", 5 MiB → "5.0 MB".
export function formatBytes(value) {
  const n = Number(value);
  const bytes = Number.isFinite(n) && n > 0 ? n : 0;
  if (bytes < KB) return `${bytes} B`;
  if (bytes < MB) return `${(bytes / KB).toFixed(1)} KB`;
  return `${(bytes / MB).toFixed(1)} MB`;
}

function versionText(value) {
  return typeof value === 'string' && value.trim() ? value.trim() : '';
}

// The running version: the last check's, else the application state's.
export function currentVersionOf(info, appState) {
  return versionText(info && info.currentVersion) || versionText(appState && appState.version);
}

export function hasUpdate(info) {
  return Boolean(info && info.update === true);
}

// The sidebar's version badge.
export function versionBadge(info, appState) {
  const current = currentVersionOf(info, appState);
  if (hasUpdate(info)) {
    const latest = versionText(info.version);
    return {
      text: `v${latest}`,
      hasUpdate: true,
      title: `当前 v${current || '--'} · 最新 v${latest}，点击更新`,
    };
  }
  return { text: `v${current || '--'}`, hasUpdate: false, title: '点击检查更新' };
}

// What a manual check shows: the dialog when an update exists, else a toast.
export function checkOutcome(info, appState) {
  if (hasUpdate(info)) return { dialog: true };
  const current = currentVersionOf(info, appState);
  return { dialog: false, toast: current ? `当前已是最新版本（v${current}）` : '当前已是最新版本' };
}

// The texts and rules of the update dialog for one check result.
export function dialogModel(info) {
  const force = Boolean(info && info.force === true);
  const auto = Boolean(info && info.autoUpdate === true);
  const notes =
    info && typeof info.updateText === 'string' && info.updateText.trim() ? info.updateText : DEFAULT_UPDATE_TEXT;
  return {
    force,
    auto,
    title: force ? '需要更新后才能继续' : '发现新版本',
    text: notes,
    versions: `当前版本 ${versionText(info && info.currentVersion) || '--'} · 最新版本 ${versionText(info && info.version) || '--'}`,
    showLater: !force,
    closable: !force && !auto,
    startAtOnce: force || auto,
  };
}

// One "update-progress" payload → {percent, text}; `percent` is absent when
// the bar keeps its width. Unknown payloads answer null.
export function progressView(payload) {
  if (!payload || typeof payload !== 'object') return null;
  switch (payload.status) {
    case 'downloading': {
      const percent =
        Number.isFinite(Number(payload.percent)) && payload.percent !== null
          ? Math.max(0, Math.min(100, Number(payload.percent)))
          : 0;
      const total = Number(payload.total);
      if (payload.total !== null && payload.total !== undefined && Number.isFinite(total) && total > 0) {
        const what = payload.delta === true ? '增量补丁' : '完整安装包';
        return {
          percent,
          text: `正在下载${what} ${percent}%（${formatBytes(payload.received)} / ${formatBytes(total)}）`,
        };
      }
      return { percent, text: `正在下载 ${formatBytes(payload.received)}` };
    }
    case 'restoring':
      return { text: '正在合并增量补丁并验证安装包签名…' };
    case 'fallback':
      return { percent: 0, text: '增量更新不可用，正在切换到完整安装包…' };
    default:
      return null;
  }
}

// The dialog's run: download, then install, with the progress events shown
// while it runs. `render(view)` receives every change of the view:
//   {running, laterDisabled, startDisabled, startLabel, progressVisible, percent, text}
// Options: {force, auto, download(), install(), onProgress(callback) → stop,
// errorText(error) → text, render(view)}.
export function createUpdateRun({ force = false, auto = false, download, install, onProgress, errorText, render }) {
  const view = {
    running: false,
    laterDisabled: false,
    startDisabled: false,
    startLabel: '立即更新',
    progressVisible: false,
    percent: 0,
    text: '',
  };
  let stopListening = null;
  let failed = false;
  let attempt = 0;
  const show = (patch) => {
    Object.assign(view, patch);
    if (typeof render === 'function') render({ ...view });
  };
  const describe = typeof errorText === 'function' ? errorText : (error) => messageOf(error);

  function unlisten() {
    const stop = stopListening;
    stopListening = null;
    if (typeof stop === 'function') {
      try {
        stop();
      } catch (_) {
        /* the listener is gone either way */
      }
    }
  }

  function listen(current) {
    unlisten();
    if (typeof onProgress !== 'function') return;
    stopListening = onProgress((payload) => {
      if (!view.running || current !== attempt) return;
      const next = progressView(payload);
      if (next) show(next);
    });
  }

  async function begin() {
    if (view.running) return false;
    attempt += 1;
    const current = attempt;
    show({
      running: true,
      laterDisabled: true,
      startDisabled: true,
      startLabel: '正在下载…',
      progressVisible: true,
      percent: 0,
      text: '',
    });
    listen(current);
    try {
      await download();
      if (current !== attempt) return false;
      show({ percent: 100, text: '下载完成，正在安装…', startLabel: '正在安装…' });
      await install();
      return true;
    } catch (error) {
      if (current !== attempt) return false;
      failed = true;
      unlisten();
      show({
        running: false,
        laterDisabled: false,
        startDisabled: false,
        startLabel: '重试',
        percent: 0,
        text: `更新失败：${describe(error)}`,
      });
      return false;
    }
  }

  return {
    begin,
    get view() {
      return { ...view };
    },
    get running() {
      return view.running;
    },
    get failed() {
      return failed;
    },
    // The user may dismiss the dialog when it is not forced and nothing runs;
    // an automatic dialog only once its own attempt has failed.
    canClose() {
      return !force && !view.running && (!auto || failed);
    },
    // The dialog is gone: stop listening to the progress events. A running
    // download still goes on to the installer.
    dispose() {
      unlisten();
    },
  };
}
