import test from 'node:test';
import assert from 'node:assert/strict';

import {
  formatBytes,
  versionBadge,
  checkOutcome,
  dialogModel,
  progressView,
  createUpdateRun,
  DEFAULT_UPDATE_TEXT,
} from '../../../../web/pages/update/update-model.js';

test('formatBytes: bytes below 1 KiB, one decimal in KB below 1 MiB, else MB', () => {
  const cases = [
    [0, '0 B'],
    [1, '1 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [2048, '2.0 KB'],
    [1048575, '1024.0 KB'],
    [1048576, '1.0 MB'],
    [5 * 1048576 + 104858, '5.1 MB'],
    [268435456, '256.0 MB'],
    [null, '0 B'],
    [undefined, '0 B'],
    [-5, '0 B'],
    ['2048', '2.0 KB'],
  ];
  for (const [input, expected] of cases) assert.equal(formatBytes(input), expected, String(input));
});

test('progress texts of the download, the patch merge and the fallback', () => {
  const cases = [
    [
      { status: 'downloading', delta: true, received: 2048, total: 4096, percent: 50 },
      { percent: 50, text: '正在下载增量补丁 50%（2.0 KB / 4.0 KB）' },
    ],
    [
      { status: 'downloading', received: 3 * 1048576, total: 12 * 1048576, percent: 25 },
      { percent: 25, text: '正在下载完整安装包 25%（3.0 MB / 12.0 MB）' },
    ],
    [
      { status: 'downloading', received: 700, total: null, percent: null },
      { percent: 0, text: '正在下载 700 B' },
    ],
    [
      { status: 'downloading', received: 5000 },
      { percent: 0, text: '正在下载 4.9 KB' },
    ],
    [{ status: 'restoring' }, { text: '正在合并增量补丁并验证安装包签名…' }],
    [{ status: 'fallback' }, { percent: 0, text: '增量更新不可用，正在切换到完整安装包…' }],
    [{ status: 'something-else' }, null],
    [null, null],
    ['downloading', null],
  ];
  for (const [payload, expected] of cases) assert.deepEqual(progressView(payload), expected, JSON.stringify(payload));
});

test('version badge: the new version with its dot when an update exists, else the current one', () => {
  const cases = [
    [
      { update: true, version: '0.0.30', currentVersion: '0.0.28' },
      { version: '0.0.27' },
      { text: 'v0.0.30', hasUpdate: true, title: '当前 v0.0.28 · 最新 v0.0.30，点击更新' },
    ],
    [
      { update: false, currentVersion: '0.0.28' },
      { version: '0.0.27' },
      { text: 'v0.0.28', hasUpdate: false, title: '点击检查更新' },
    ],
    [null, { version: '0.0.27' }, { text: 'v0.0.27', hasUpdate: false, title: '点击检查更新' }],
    [null, null, { text: 'v--', hasUpdate: false, title: '点击检查更新' }],
    [
      { update: true, version: '1.0.0' },
      { version: '0.0.28' },
      { text: 'v1.0.0', hasUpdate: true, title: '当前 v0.0.28 · 最新 v1.0.0，点击更新' },
    ],
  ];
  for (const [info, appState, expected] of cases) assert.deepEqual(versionBadge(info, appState), expected);
});

test('a manual check opens the dialog for an update, else says the version is current', () => {
  assert.deepEqual(checkOutcome({ update: true, version: '0.0.30' }, null), { dialog: true });
  assert.deepEqual(checkOutcome({ update: false, currentVersion: '0.0.28' }, null), {
    dialog: false,
    toast: '当前已是最新版本（v0.0.28）',
  });
  assert.deepEqual(checkOutcome({ update: false }, { version: '0.0.27' }), {
    dialog: false,
    toast: '当前已是最新版本（v0.0.27）',
  });
  assert.deepEqual(checkOutcome({ update: false }, {}), { dialog: false, toast: '当前已是最新版本' });
});

test('dialog: forced and automatic updates start at once and cannot be dismissed', () => {
  const base = { update: true, version: '0.0.30', currentVersion: '0.0.28' };
  const cases = [
    [{}, { force: false, auto: false, title: '发现新版本', showLater: true, closable: true, startAtOnce: false }],
    [
      { force: true },
      { force: true, auto: false, title: '需要更新后才能继续', showLater: false, closable: false, startAtOnce: true },
    ],
    [
      { autoUpdate: true },
      { force: false, auto: true, title: '发现新版本', showLater: true, closable: false, startAtOnce: true },
    ],
    [
      { force: 'true', autoUpdate: 1 },
      { force: false, auto: false, title: '发现新版本', showLater: true, closable: true, startAtOnce: false },
    ],
  ];
  for (const [extra, expected] of cases) {
    const model = dialogModel({ ...base, ...extra });
    for (const [key, value] of Object.entries(expected))
      assert.equal(model[key], value, `${JSON.stringify(extra)} ${key}`);
    assert.equal(model.versions, '当前版本 0.0.28 · 最新版本 0.0.30');
  }
  assert.equal(dialogModel(base).text, DEFAULT_UPDATE_TEXT);
  assert.equal(dialogModel({ ...base, updateText: null }).text, '检测到新版本，建议更新后再继续使用。');
  assert.equal(
    dialogModel({ ...base, updateText: '修复了若干问题\n新增冬季皮肤' }).text,
    '修复了若干问题\n新增冬季皮肤',
  );
});

// A run over hand-driven native calls: each call answers when the test says.
function harness(options = {}) {
  const views = [];
  const listeners = new Set();
  const calls = [];
  const pending = [];
  const call = (name) => () => {
    calls.push(name);
    return new Promise((resolve, reject) => pending.push({ name, resolve, reject }));
  };
  const run = createUpdateRun({
    force: options.force,
    auto: options.auto,
    download: call('download'),
    install: call('install'),
    onProgress: (callback) => {
      listeners.add(callback);
      return () => listeners.delete(callback);
    },
    errorText: (error) => `<${error.message}>`,
    render: (view) => views.push(view),
  });
  const settle = async (name, error) => {
    const next = pending.shift();
    assert.equal(next && next.name, name);
    if (error) next.reject(new Error(error));
    else next.resolve(null);
    await new Promise((resolve) => setImmediate(resolve));
  };
  const emit = (payload) => {
    for (const fn of [...listeners]) fn(payload);
  };
  return { run, views, calls, listeners, settle, emit, last: () => views[views.length - 1] };
}

test('a run downloads with progress, then installs', async () => {
  const h = harness();
  const done = h.run.begin();
  assert.deepEqual(h.last(), {
    running: true,
    laterDisabled: true,
    startDisabled: true,
    startLabel: '正在下载…',
    progressVisible: true,
    percent: 0,
    text: '',
  });
  assert.equal(h.listeners.size, 1);
  assert.equal(await h.run.begin(), false, 'a second start while running is ignored');
  assert.deepEqual(h.calls, ['download']);

  h.emit({ status: 'downloading', delta: true, received: 1024, total: 4096, percent: 25 });
  assert.equal(h.last().percent, 25);
  assert.equal(h.last().text, '正在下载增量补丁 25%（1.0 KB / 4.0 KB）');
  h.emit({ status: 'restoring' });
  assert.equal(h.last().percent, 25, 'the merge keeps the bar');
  assert.equal(h.last().text, '正在合并增量补丁并验证安装包签名…');
  h.emit({ status: 'fallback' });
  assert.equal(h.last().percent, 0);
  h.emit({ status: 'downloading', received: 10, total: null, percent: null });
  assert.equal(h.last().text, '正在下载 10 B');
  assert.equal(h.run.canClose(), false, 'nothing closes the dialog while it runs');

  await h.settle('download');
  assert.deepEqual(h.calls, ['download', 'install']);
  assert.equal(h.last().percent, 100);
  assert.equal(h.last().text, '下载完成，正在安装…');
  assert.equal(h.last().startLabel, '正在安装…');
  assert.equal(h.last().startDisabled, true);
  await h.settle('install');
  assert.equal(await done, true);
});

test('a failed download or install offers 重试, which starts again from the download', async () => {
  for (const failing of ['download', 'install']) {
    const h = harness();
    h.run.begin();
    h.emit({ status: 'downloading', received: 100, total: 200, percent: 50 });
    if (failing === 'install') await h.settle('download');
    await h.settle(failing, '补丁校验失败');
    assert.deepEqual(
      h.last(),
      {
        running: false,
        laterDisabled: false,
        startDisabled: false,
        startLabel: '重试',
        progressVisible: true,
        percent: 0,
        text: '更新失败：<补丁校验失败>',
      },
      failing,
    );
    assert.equal(h.listeners.size, 0, 'the progress listener is removed');
    const views = h.views.length;
    h.emit({ status: 'downloading', received: 150, total: 200, percent: 75 });
    assert.equal(h.views.length, views, 'late progress after the failure changes nothing');
    assert.equal(h.run.canClose(), true);

    h.run.begin();
    assert.equal(h.calls.filter((c) => c === 'download').length, 2, 'the retry downloads again');
    assert.equal(h.listeners.size, 1);
    assert.equal(h.last().startLabel, '正在下载…');
  }
});

test('who may close: never a forced dialog; an automatic one only after its attempt failed', async () => {
  const forced = harness({ force: true });
  assert.equal(forced.run.canClose(), false);
  forced.run.begin();
  await forced.settle('download', '网络错误');
  assert.equal(forced.run.canClose(), false, 'a forced update only offers 重试');
  assert.equal(forced.last().startLabel, '重试');

  const auto = harness({ auto: true });
  assert.equal(auto.run.canClose(), false);
  auto.run.begin();
  await auto.settle('download', '网络错误');
  assert.equal(auto.run.canClose(), true);

  const plain = harness();
  assert.equal(plain.run.canClose(), true);
  plain.run.begin();
  plain.run.dispose();
  assert.equal(plain.listeners.size, 0, 'closing the dialog stops listening');
  await plain.settle('download');
  assert.deepEqual(plain.calls, ['download', 'install'], 'a running download still hands over to the installer');
});
