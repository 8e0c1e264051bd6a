// The updater in the real app against the local server double: the marketing
// data announces a newer version, the main page opens the update dialog at
// start-up, downloads the full installer with progress, and refuses an
// installer signed by a key that is not the release key.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { buildVersion, startApp, startDisplay, until } from './harness.mjs';
import { startServerDouble } from './support/server_double.mjs';

const VERSION = '0.0.30';
const INSTALLER = `MZ${'FernWick installer stand-in. '.repeat(3000)}`;

let display;
let double;
let app;
let keys;

// A minisign signature of the installer, made with a fresh key of our own
// (so the app must refuse it), carrying the release's signed comment.
function signWithStrangerKey(content) {
  keys = fs.mkdtempSync(path.join(os.tmpdir(), 'fernwick-sign-'));
  const file = path.join(keys, 'setup.exe');
  fs.writeFileSync(file, content);
  execFileSync('minisign', ['-G', '-W', '-p', path.join(keys, 'k.pub'), '-s', path.join(keys, 'k.sec')], {
    stdio: 'ignore',
  });
  execFileSync(
    'minisign',
    [
      '-S',
      '-s',
      path.join(keys, 'k.sec'),
      '-m',
      file,
      '-x',
      path.join(keys, 'setup.sig'),
      '-t',
      `file:FernWick_${VERSION}_x64-setup.exe\tversion:${VERSION}`,
    ],
    { stdio: ['ignore', 'ignore', 'inherit'] },
  );
  return fs.readFileSync(path.join(keys, 'setup.sig'));
}

before(async () => {
  double = await startServerDouble();
  await double.marketing({
    version_update: { payload: { version: VERSION, force: false, updateText: '新增冬季皮肤' } },
  });
  const signature = signWithStrangerKey(INSTALLER).toString('base64');
  await double.releases({
    [`${VERSION}/latest.json`]: JSON.stringify({ version: VERSION, signature }),
    [`${VERSION}/FernWick-Setup-${VERSION}.exe`]: INSTALLER,
  });
  display = await startDisplay();
  app = await startApp({ display: display.display, args: ['--api-env', 'local'] });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
  if (double) await double.stop();
  if (keys) fs.rmSync(keys, { recursive: true, force: true });
});

test('an announced version opens the dialog; the download shows progress and a stranger-signed installer is refused', async () => {
  const dialog = await until('the update dialog', () =>
    app.evaluate(
      'main',
      `(() => {
    const modal = document.querySelector('.update-modal');
    return modal && {
      title: modal.querySelector('.modal-head h2').textContent,
      notes: modal.querySelector('.update-notes').textContent,
      versions: modal.querySelector('.update-versions').textContent,
      buttons: [...modal.querySelectorAll('.modal-footer button')].map((b) => b.textContent),
      badge: document.getElementById('account-version').textContent,
      dot: document.getElementById('account-version').classList.contains('has-update'),
    };
  })()`,
    ),
  );
  assert.deepEqual(dialog, {
    title: '发现新版本',
    notes: '新增冬季皮肤',
    versions: `当前版本 ${buildVersion()} · 最新版本 ${VERSION}`,
    buttons: ['稍后', '立即更新'],
    badge: `v${VERSION}`,
    dot: true,
  });

  await app.evaluate(
    'main',
    `(() => {
    window.__progressTexts = [];
    const line = document.querySelector('.update-progress-text');
    new MutationObserver(() => window.__progressTexts.push(line.textContent))
      .observe(line, { childList: true, characterData: true, subtree: true });
    document.querySelector('.update-start').click();
  })()`,
  );
  const outcome = await until('the failed update', () =>
    app.evaluate(
      'main',
      `(() => {
    const start = document.querySelector('.update-start');
    return start.textContent === '重试' && {
      text: document.querySelector('.update-progress-text').textContent,
      seen: window.__progressTexts,
      laterEnabled: !document.querySelector('.update-later').disabled,
    };
  })()`,
    ),
  );
  // the user reads that the signature failed; the verifier's words are logged
  assert.equal(outcome.text, '更新失败：安装包签名校验失败');
  const logged = /安装包签名校验失败：signature key id [0-9A-F]+ is different from the public key id /;
  await until('the verifier in the log', async () => logged.test(app.proc.stderr));
  assert.equal(outcome.laterEnabled, true);
  const size = Buffer.byteLength(INSTALLER);
  assert.ok(
    outcome.seen.includes(`正在下载完整安装包 100%（${(size / 1024).toFixed(1)} KB / ${(size / 1024).toFixed(1)} KB）`),
    JSON.stringify(outcome.seen),
  );

  const fetched = (await double.requests()).map((r) => r.path);
  assert.ok(fetched.includes(`/server-api/data/${VERSION}/latest.json`), JSON.stringify(fetched));
  assert.ok(fetched.includes(`/server-api/data/${VERSION}/FernWick-Setup-${VERSION}.exe`));
  // the picture shows the dialog, not the boot overlay still fading over it
  await until('the boot overlay gone', () => app.evaluate('main', '!document.getElementById("boot-loading")'));
  await app.screenshot('main', 'update-dialog-refused');

  await app.evaluate('main', `document.querySelector('.update-later').click()`);
  await until('the dialog to close', () => app.evaluate('main', `!document.querySelector('.update-modal')`));
  assert.ok(await until('the app to keep running', async () => app.proc.child.exitCode === null));
});
