// The main window's updater over a fake native host: the check at start-up,
// the version badge, the update dialog with its download progress and the
// hand-over to the installer, failures with 重试, forced and automatic
// updates, manual checks and the automatic-update switch.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startSession } from '../support/browser.mjs';
import { mainHost, SIGNED_OUT } from '../support/main-host.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((a, b) => {
    resolve = a;
    reject = b;
  });
  return { promise, resolve, reject };
}

const FOUND = {
  update: true,
  supported: true,
  currentVersion: '0.0.28',
  autoUpdate: false,
  version: '0.0.30',
  force: false,
  updateText: '修复了若干问题\n新增冬季皮肤',
};
const CURRENT = { update: false, supported: true, currentVersion: '0.0.28', autoUpdate: false };

// The native side: `update` answers come from the test's queues (a function
// per call, or a fixed answer), settings "app" from a small in-memory section.
function host({ check = [FOUND], download = [], install = [], app = {}, patchError = null } = {}) {
  const queues = { check, download, install };
  const section = { ...app };
  const { calls, handler } = mainHost({
    snapshot: { ...SIGNED_OUT, version: '0.0.28' },
    commands: {
      settings: (args) => {
        if (args.section !== 'app') return {};
        if (args.patch) {
          if (patchError) throw new Error(patchError);
          Object.assign(section, args.patch);
        }
        return { ...section };
      },
      update: (args) => {
        const queue = queues[args.action];
        const next = queue.length > 1 ? queue.shift() : queue[0];
        if (typeof next === 'function') return next();
        if (next instanceof Error) throw next;
        return next === undefined ? null : next;
      },
    },
  });
  const count = (action) => calls.filter(([n, a]) => n === 'update' && a.action === action).length;
  return { calls, handler, count };
}

// The account pages' prompts stand in for the real ones from the first
// script on: they record the order in which the updater calls them.
const PROMPT_STUBS = {
  '/pages/account/app-account.js': `window.__prompts = [];
function maybeAutoLogin() { window.__prompts.push('login'); }`,
  '/pages/marketing/app-marketing.js': `function maybeShowAnnouncement() { window.__prompts.push('announcement'); }`,
};

async function openMain(h) {
  const view = await session.openPage('/', {
    label: 'main',
    handler: h.handler,
    replace: PROMPT_STUBS,
  });
  await view.page.waitForFunction(() => typeof checkSoftwareUpdate === 'function');
  return view;
}

const text = (page, selector) => page.evaluate((s) => document.querySelector(s)?.textContent ?? null, selector);
const dialogCount = (page) => page.evaluate(() => document.querySelectorAll('.update-modal').length);
const waitFor = (page, fn, arg) => page.waitForFunction(fn, arg, { timeout: 20000 });

async function until(condition, what = 'the condition') {
  const started = Date.now();
  while (!condition()) {
    if (Date.now() - started > 15000) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

const waitListening = (view) => until(() => view.listening().has('update-progress'), 'the progress listener');

test('an update found at start-up: the dialog, the badge, the download with its progress, then the installer', async () => {
  const boot = deferred();
  const download = deferred();
  const install = deferred();
  const h = host({ check: [() => boot.promise], download: [() => download.promise], install: [() => install.promise] });
  const view = await openMain(h);
  const { page } = view;
  try {
    boot.resolve(FOUND);
    await page.waitForSelector('.update-modal');
    assert.equal(await text(page, '.update-modal .modal-head h2'), '发现新版本');
    assert.equal(await text(page, '.update-notes'), '修复了若干问题\n新增冬季皮肤');
    assert.equal(await text(page, '.update-versions'), '当前版本 0.0.28 · 最新版本 0.0.30');
    assert.equal(await page.isHidden('.update-progress'), true);
    assert.equal(await text(page, '#account-version'), 'v0.0.30');
    assert.equal(await page.getAttribute('#account-version', 'title'), '当前 v0.0.28 · 最新 v0.0.30，点击更新');
    assert.equal(
      await page.evaluate(() => document.getElementById('account-version').classList.contains('has-update')),
      true,
    );
    assert.equal(h.count('download'), 0, 'nothing starts without the user');

    await page.click('.update-start');
    await waitListening(view);
    assert.equal(h.count('download'), 1);
    assert.equal(await text(page, '.update-start'), '正在下载…');
    assert.equal(await page.isDisabled('.update-start'), true);
    assert.equal(await page.isDisabled('.update-later'), true);

    const fill = () => page.evaluate(() => document.querySelector('.update-progress-fill').style.width);
    await view.emit('update-progress', {
      status: 'downloading',
      delta: true,
      received: 2048,
      total: 4096,
      percent: 50,
    });
    assert.equal(await text(page, '.update-progress-text'), '正在下载增量补丁 50%（2.0 KB / 4.0 KB）');
    assert.equal(await fill(), '50%');
    await view.emit('update-progress', { status: 'restoring' });
    assert.equal(await text(page, '.update-progress-text'), '正在合并增量补丁并验证安装包签名…');
    await view.emit('update-progress', { status: 'fallback' });
    assert.equal(await text(page, '.update-progress-text'), '增量更新不可用，正在切换到完整安装包…');
    assert.equal(await fill(), '0%');
    await view.emit('update-progress', { status: 'downloading', received: 3 * 1048576, total: null, percent: null });
    assert.equal(await text(page, '.update-progress-text'), '正在下载 3.0 MB');
    assert.equal(await fill(), '0%');

    await page.keyboard.press('Escape');
    assert.equal(await dialogCount(page), 1, 'a running update keeps its dialog');

    download.resolve(null);
    await waitFor(page, () => document.querySelector('.update-start').textContent === '正在安装…');
    assert.equal(await text(page, '.update-progress-text'), '下载完成，正在安装…');
    assert.equal(await fill(), '100%');
    assert.equal(h.count('install'), 1);
    assert.deepEqual(await page.evaluate(() => window.__prompts), [], 'the prompts wait for the dialog');
    assert.deepEqual(view.errors, []);
  } finally {
    install.resolve(null);
    await view.close();
  }
});

test('a failed download shows the reason and offers 重试; 稍后 closes, then the login prompt and the announcement', async () => {
  const h = host({ download: [new Error('补丁校验失败'), new Error('请重新检查更新')] });
  const view = await openMain(h);
  const { page } = view;
  try {
    await page.waitForSelector('.update-modal');
    await page.click('.update-start');
    await waitFor(page, () => document.querySelector('.update-start').textContent === '重试');
    assert.equal(await text(page, '.update-progress-text'), '更新失败：补丁校验失败');
    assert.equal(await page.isDisabled('.update-later'), false);
    assert.equal(await page.isDisabled('.update-start'), false);
    assert.equal(await page.evaluate(() => document.querySelector('.update-progress-fill').style.width), '0%');
    assert.equal(view.listening().has('update-progress'), false, 'the progress listener is gone');

    await page.click('.update-start');
    await waitFor(
      page,
      () => document.querySelector('.update-progress-text').textContent === '更新失败：请重新检查更新',
    );
    assert.equal(h.count('download'), 2, '重试 downloads again');
    assert.equal(h.count('install'), 0);

    await page.click('.update-later');
    await waitFor(page, () => window.__prompts.length === 2);
    assert.equal(await dialogCount(page), 0);
    assert.deepEqual(await page.evaluate(() => window.__prompts), ['login', 'announcement']);
  } finally {
    await view.close();
  }
});

test('forced and automatic updates start by themselves and cannot be dismissed while they must run', async () => {
  const cases = [
    {
      name: 'forced',
      found: { ...FOUND, force: true },
      title: '需要更新后才能继续',
      later: false,
      closableAfterFailure: false,
    },
    {
      name: 'automatic',
      found: { ...FOUND, autoUpdate: true },
      title: '发现新版本',
      later: true,
      closableAfterFailure: true,
    },
  ];
  for (const c of cases) {
    const download = deferred();
    const h = host({ check: [c.found], download: [() => download.promise] });
    const view = await openMain(h);
    const { page } = view;
    try {
      await page.waitForSelector('.update-modal');
      await waitListening(view);
      assert.equal(h.count('download'), 1, `${c.name}: starts without a click`);
      assert.equal(await text(page, '.update-modal .modal-head h2'), c.title);
      assert.equal(await page.$('.update-modal .modal-close'), null, `${c.name}: no close control`);
      assert.equal(Boolean(await page.$('.update-later')), c.later, `${c.name}: 稍后`);
      await page.keyboard.press('Escape');
      await page.mouse.click(5, 5);
      if (c.later) await page.click('.update-later', { force: true });
      assert.equal(await dialogCount(page), 1, `${c.name}: stays while running`);

      download.reject(new Error('网络错误'));
      await waitFor(page, () => document.querySelector('.update-start').textContent === '重试');
      assert.equal(await text(page, '.update-progress-text'), '更新失败：网络错误');
      await page.keyboard.press('Escape');
      if (c.closableAfterFailure) await waitFor(page, () => document.querySelectorAll('.update-modal').length === 0);
      else await page.waitForTimeout(100);
      assert.equal(await dialogCount(page), c.closableAfterFailure ? 0 : 1, `${c.name}: after a failure`);
      // the start's prompts follow the closed dialog one after the other
      if (c.closableAfterFailure) {
        await waitFor(page, () => window.__prompts.length >= 2);
        assert.deepEqual(await page.evaluate(() => window.__prompts), ['login', 'announcement']);
      } else assert.deepEqual(await page.evaluate(() => window.__prompts), []);
    } finally {
      await view.close();
    }
  }
});

test('up to date at start-up: the badge, the prompts, and manual checks with their toasts', async () => {
  const boot = deferred();
  const held = deferred();
  const h = host({ check: [() => boot.promise, () => held.promise, CURRENT, new Error('网络错误'), FOUND] });
  const view = await openMain(h);
  const { page } = view;
  try {
    boot.resolve(CURRENT);
    await waitFor(page, () => window.__prompts.length === 2);
    assert.deepEqual(await page.evaluate(() => window.__prompts), ['login', 'announcement']);
    assert.equal(await text(page, '#account-version'), 'v0.0.28');
    assert.equal(await page.getAttribute('#account-version', 'title'), '点击检查更新');
    assert.equal(await dialogCount(page), 0);

    await page.click('#check-update');
    await waitFor(page, () => document.getElementById('check-update').textContent === '检查中…');
    assert.equal(await page.isDisabled('#check-update'), true);
    assert.equal(await page.isDisabled('#account-version'), true);
    await page.evaluate(() => {
      checkSoftwareUpdate();
      document.getElementById('account-version').click();
    });
    held.resolve(CURRENT);
    await waitFor(page, () => document.getElementById('check-update').textContent === '软件更新');
    assert.equal(h.count('check'), 2, 'a check while one runs is ignored');
    assert.equal(await text(page, '#toast'), '当前已是最新版本（v0.0.28）');
    assert.equal(await page.isDisabled('#account-version'), false);

    await page.click('#account-version');
    await waitFor(
      page,
      () =>
        document.getElementById('toast').textContent === '当前已是最新版本（v0.0.28）' &&
        document.getElementById('check-update').textContent === '软件更新',
    );
    await page.click('#check-update');
    await waitFor(page, () => document.getElementById('toast').textContent.startsWith('检查更新失败'));
    assert.equal(await text(page, '#toast'), '检查更新失败：网络错误');
    assert.equal(await page.getAttribute('#toast', 'class'), 'toast error');
    assert.equal(await text(page, '#check-update'), '软件更新');

    await page.click('#account-version');
    await page.waitForSelector('.update-modal');
    assert.equal(await text(page, '#account-version'), 'v0.0.30');
    assert.equal(h.count('check'), 5);
  } finally {
    await view.close();
  }
});

test('the automatic-update switch shows the stored setting, saves changes and flips back on a failure', async () => {
  const h = host({ check: [CURRENT], app: { autoUpdate: true, mcpEnabled: true } });
  const view = await openMain(h);
  const { page } = view;
  try {
    await waitFor(page, () => document.getElementById('auto-update').checked === true);
    await page.click('#auto-update');
    await waitFor(page, () => document.getElementById('auto-update').checked === false);
    const patches = h.calls.filter(([n, a]) => n === 'settings' && a.patch).map(([, a]) => a);
    assert.deepEqual(patches, [{ section: 'app', patch: { autoUpdate: false } }]);
  } finally {
    await view.close();
  }

  const failing = host({
    check: [CURRENT],
    app: { autoUpdate: false },
    patchError: '配置文件损坏：/data/config/vossel-preview.json',
  });
  const second = await openMain(failing);
  try {
    await until(() => failing.count('check') === 1 && failing.calls.some(([n, a]) => n === 'settings' && !a.patch));
    await second.page.click('#auto-update');
    await waitFor(second.page, () => document.getElementById('toast').textContent.startsWith('自动更新设置失败'));
    assert.equal(await text(second.page, '#toast'), '自动更新设置失败：配置文件损坏：/data/config/vossel-preview.json');
    assert.equal(await second.page.isChecked('#auto-update'), false, 'the switch goes back');
  } finally {
    await second.close();
  }
});
