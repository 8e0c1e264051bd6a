// The account pages in the real app against the local server double: the
// login prompt at start, a refused code with the server's text, a code login
// that stores a sealed session and is followed by the announcement, logout,
// and an e-mail login.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { startApp, until } from './harness.mjs';
import { enterLoginCode } from './support/login.mjs';
import { startServerDouble } from './support/server_double.mjs';

let api;
let app;

before(async () => {
  api = await startServerDouble();
  app = await startApp({ args: ['--api-env', 'local'] });
});

after(async () => {
  if (app) await app.stop();
  if (api) await api.stop();
});

const main = (expression) => app.evaluate('main', expression);
const status = () => main('document.querySelector(".js-auth-status").textContent');
const errorLine = () =>
  main(
    '(() => { const l = document.querySelector(".modal .auth-error"); return l && !l.hidden ? l.textContent : null; })()',
  );

// The code goes in as a paste into the first box, as a user's would.
const enterCode = (code) => enterLoginCode(main, code);

test('code login with a refused and a valid code, logout, then an e-mail login', async () => {
  await until(
    'the login prompt',
    () => main('Boolean(document.querySelector(".auth-code-box")) && !document.getElementById("boot-loading")'),
    30000,
  );
  assert.equal(await status(), '未登录，点击登录');

  await enterCode('0000');
  assert.equal(await until('the refusal', errorLine), '验证码错误或已过期');

  await enterCode('1234');
  await until('the session', async () => (await status()) === '小蕨 · 会员用户');
  assert.equal(await main('document.querySelector(".js-points").textContent'), '120积分');
  await until('the store of the new account', () =>
    main('Boolean(state.store && state.store.products && state.store.products.length > 0)'),
  );
  // The server's latest announcement follows the login.
  await until('the announcement', () =>
    main('document.querySelector(".announcement-modal .modal-head h2")?.textContent === "欢迎使用蕨芯小屋"'),
  );
  assert.equal(await main('document.querySelector(".announcement-content").textContent'), '本地测试服务器的公告。');
  const sessionFile = path.join(app.profile.data, 'config', 'vossel-auth-local.json');
  const stored = fs.readFileSync(sessionFile, 'utf8');
  const token = (await api.requests())
    .find((r) => r.route === '/account/info')
    .headers.authorization.replace(/^Bearer /, '');
  assert.ok(token.length > 0);
  assert.ok(!stored.includes(token), 'the session file keeps the token sealed');
  assert.ok(!JSON.stringify(await main('state')).includes(token), 'the page never sees the token');

  await main('document.getElementById("logout-button").click()');
  await until('the logout', async () => (await status()) === '未登录，点击登录');
  assert.deepEqual(JSON.parse(fs.readFileSync(sessionFile, 'utf8')), {});

  await main('document.querySelector(".js-login-button").click()');
  await until('the login dialog', () => main('Boolean(document.querySelector(".auth-tab"))'));
  await main('[...document.querySelectorAll(".auth-tab")].find((t) => t.textContent === "邮箱密码登录").click()');
  await until('the e-mail login', () => main('document.querySelector(".modal-head h2").textContent === "登录账号"'));
  await main(`(() => {
    const set = (input, value) => { input.value = value; input.dispatchEvent(new Event('input', { bubbles: true })); };
    set(document.querySelector('.modal input[type=email]'), 'xin@example.com');
    set(document.querySelector('.modal .auth-password input'), 'xin-pass');
    document.querySelector('.modal .auth-confirm').click();
  })()`);
  await until('the e-mail session', async () => (await status()) === '阿芯 · 普通用户');
  const logins = (await api.requests()).filter((r) => r.route === '/account/emailLogin');
  assert.equal(logins.length, 1);
  assert.deepEqual(JSON.parse(logins[0].body), {
    email: 'xin@example.com',
    password: 'xin-pass',
    loginPlatform: 'fernWick',
  });
});

// An answer that is no JSON at all (a proxy's error page) is told to the user
// as a failed request, never with the JSON parser's own message.
test('an answer that is not JSON shows the request failed, not the parser text', async () => {
  await main('document.getElementById("logout-button").click()');
  await until('the logout', async () => (await status()) === '未登录，点击登录');
  await api.fault('/account/officialAccountLogin', 'notJson');
  try {
    await main('document.querySelector(".js-login-button").click()');
    await until('the login dialog', () => main('Boolean(document.querySelector(".auth-code-box"))'));
    await enterCode('1234');
    assert.equal(await until('the failure', errorLine), '接口请求失败');
    await app.screenshot('main', 'account-login-not-json');
    assert.equal(await status(), '未登录，点击登录');
  } finally {
    await api.fault('/account/officialAccountLogin', 'none');
  }
});
