// A session the server no longer knows, in the real app against the local
// server double: a server error and an unreachable server keep the user
// logged in (the store shows the failure with a retry, or keeps its list);
// once the double is restarted under a logged-in FernWick (its tokens
// forgotten, as when a token expires) the next requests end the session
// once, every panel shows the signed-out state, the login is offered, and a
// new login brings the store back. The store never lists "0 款商品" for a
// failed request.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { startApp, makeProfile, pagePoll } from './harness.mjs';
import { enterLoginCode } from './support/login.mjs';
import { startServerDouble } from './support/server_double.mjs';

let api;
let app;
let profile;

before(async () => {
  api = await startServerDouble();
  profile = makeProfile();
  app = await startApp({ args: ['--api-env', 'local'], profile });
});

after(async () => {
  if (app) await app.stop();
  if (api) await api.stop();
  if (profile) profile.remove();
});

const main = (expression) => app.evaluate('main', expression);
const until = (expression, what, timeout = 45000) => main(pagePoll(expression, what, timeout));
const status = () => main('document.querySelector(".js-auth-status").textContent');
const STORE = '/fern-wick/store/products';

const enterCode = (code) => enterLoginCode(main, code);

async function closeDialog() {
  await main(`document.querySelector('.modal .modal-close')?.click(), true`);
  await until('!document.querySelector(".modal")', 'the dialog closed');
}

test('a server error keeps the session; a session the server forgot ends once and offers the login', async () => {
  await until(
    'Boolean(document.querySelector(".auth-code-box")) && !document.getElementById("boot-loading")',
    'the login prompt',
  );
  // Everything the store grid and its count ever show from here on, and every
  // "session-expired" the main window is told.
  await main(`(() => {
    window.__storeSeen = [];
    window.__expired = 0;
    __FERNWICK__.listen('session-expired')(() => { window.__expired += 1; });
    const note = () => {
      const count = document.querySelector('#product-grid-head .grid-count');
      const block = document.querySelector('.store-grid .empty-block strong');
      if (activeView !== 'store') return;
      window.__storeSeen.push([count && !count.hidden ? count.textContent : '', block ? block.textContent : '']);
    };
    new MutationObserver(note).observe(document.getElementById('product-section'), { subtree: true, childList: true, characterData: true, attributes: true });
    return true;
  })()`);

  // The first catalogue load after the login meets a server error.
  await api.fault(STORE, 'httpError', { status: 500 });
  await enterCode('1234');
  await until('document.querySelector(".js-auth-status").textContent === "小蕨 · 会员用户"', 'the session');
  await until('document.querySelector(".announcement-modal")', 'the announcement');
  await closeDialog();
  await main('document.getElementById("tab-store").click()');
  await until('document.querySelector(".store-grid .empty-block .store-retry")', 'the failed load with a retry');
  assert.equal(await main('document.querySelector(".store-grid .empty-block strong").textContent'), '商品加载失败');
  assert.match(await main('document.querySelector(".store-grid .empty-block p").textContent'), /500/);
  assert.equal(await status(), '小蕨 · 会员用户', 'a server error does not log out');
  await app.screenshot('main', 'session-store-failure');

  await api.fault(STORE, 'none');
  await main('document.querySelector(".store-grid .store-retry").click()');
  await until('document.querySelectorAll(".store-card").length > 0', 'the catalogue after the retry');
  const listed = await main('document.querySelectorAll(".store-card").length');

  // An unreachable server: the list stays, with the failure above it.
  await api.stop();
  api = null;
  await main('document.getElementById("store-refresh").click()');
  await until('document.querySelector(".store-load-notice")', 'the failed refresh');
  assert.equal(await main('document.querySelectorAll(".store-card").length'), listed, 'the last good list stays');
  assert.equal(await status(), '小蕨 · 会员用户', 'a network failure does not log out');
  await app.screenshot('main', 'session-store-refresh-failed');

  // The double comes back without the tokens it handed out. Two requests
  // meet the refusal together: the store's refresh and the task center.
  api = await startServerDouble();
  await main('document.getElementById("tab-task-center").click()');
  await main(`(() => {
    document.getElementById('tab-store').click();
    document.getElementById('store-refresh').click();
    api.getTaskCenter().catch(() => {});
    return true;
  })()`);
  await until('document.querySelector(".js-auth-status").textContent === "未登录，点击登录"', 'the signed-out panel');
  await until('Boolean(document.querySelector(".auth-code-box"))', 'the login offered');
  const offered = await main(`({
    title: document.querySelector('.modal-head h2').textContent,
    notice: document.querySelector('.modal .auth-error').textContent,
    points: document.querySelector('.js-points').textContent,
    logoutHidden: document.getElementById('logout-button').hidden,
  })`);
  assert.deepEqual(offered, {
    title: '登录授权',
    notice: '登录已失效，请重新登录',
    points: '0积分',
    logoutHidden: true,
  });
  await app.screenshot('main', 'session-expired-login');
  const sessionFile = path.join(app.profile.data, 'config', 'vossel-auth-local.json');
  assert.deepEqual(JSON.parse(fs.readFileSync(sessionFile, 'utf8')), {}, 'the dead token is forgotten');

  await closeDialog();
  assert.equal(
    await main('document.querySelector(".store-grid .empty-block strong").textContent'),
    '登录后查看产品商店',
  );
  await app.screenshot('main', 'session-expired-store');
  await main('document.getElementById("tab-task-center").click()');
  await until('document.querySelector(".task-center-notice .task-login")', 'the task center signed out');
  assert.equal(await main('document.querySelector(".task-notice-title").textContent'), '登录后开始做任务');
  assert.equal(await main('window.__expired'), 1, 'requests refused together end the session once');

  // A new login brings the account and its store back.
  await main('document.getElementById("tab-store").click()');
  await main('document.querySelector(".js-login-button").click()');
  await until('Boolean(document.querySelector(".auth-code-box"))', 'the login dialog');
  await enterCode('1234');
  await until('document.querySelector(".js-auth-status").textContent === "小蕨 · 会员用户"', 'the new session');
  await until('document.querySelectorAll(".store-card").length > 0', 'the store of the new session');

  const seen = await main('window.__storeSeen');
  assert.ok(seen.length > 0, 'the store grid was watched');
  const empty = seen.filter(([count, block]) => count === '0 款商品' || block === '没有匹配的商品');
  assert.deepEqual(empty, [], 'the store never showed an empty catalogue for a failed request');
});

// The next start of the program with the session of the last test stored:
// the server restarted meanwhile, so the restore at start is refused.
test('a stored session the server no longer knows ends at start and the login is offered', async () => {
  await app.stop();
  app = null;
  await api.stop();
  api = await startServerDouble();
  app = await startApp({ args: ['--api-env', 'local'], profile });
  await until(
    '!document.getElementById("boot-loading") && Boolean(document.querySelector(".auth-code-box"))',
    'the login',
  );
  await until('document.querySelector(".js-auth-status").textContent === "未登录，点击登录"', 'the signed-out panel');
  await until('document.querySelector(".modal .auth-error")?.textContent === "登录已失效，请重新登录"', 'the notice');
  assert.equal(await main('document.querySelector(".js-points").textContent'), '0积分');
  const sessionFile = path.join(profile.data, 'config', 'vossel-auth-local.json');
  assert.deepEqual(JSON.parse(fs.readFileSync(sessionFile, 'utf8')), {});
  await app.screenshot('main', 'session-expired-at-start');
});
