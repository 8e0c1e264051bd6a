// The account pages of the main window over a fake native host that keeps a
// session like the network command does: the code login with a refused code,
// the prompt to bind an e-mail, logout, the e-mail code flow of a password
// reset and the e-mail login.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startSession } from '../support/browser.mjs';
import { mainHost } from '../support/main-host.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

const PROFILE = {
  token: 'session-42',
  subAccountId: 42,
  displayName: '小明',
  roleLabel: '普通用户',
  points: 35,
  summaryText: '当前积分：35',
  needBindEmail: true,
  emailBound: false,
};

// A host whose network actions behave like the server's: "1234" is the valid
// code, "right-password" the password of cat@example.com.
function accountHost({ marketing = {}, failCodeFor = null } = {}) {
  const server = { session: null, network: [] };
  const snapshot = () => ({ ready: true, session: server.session, products: [], store: { products: [] }, marketing });
  const network = ({ action, data }) => {
    server.network.push([action, data]);
    switch (action) {
      case 'login':
        if (data.captcha !== '1234') throw new Error('验证码错误或已过期');
        server.session = { ...PROFILE };
        return null;
      case 'emailLogin':
        if (data.email !== 'cat@example.com' || data.password !== 'right-password') throw new Error('邮箱或密码错误');
        server.session = { ...PROFILE, needBindEmail: false, emailBound: true, email: 'cat@example.com' };
        return null;
      case 'bindCode':
      case 'resetCode':
        if (data.email === failCodeFor) throw new Error('发送过于频繁');
        return null;
      case 'resetPassword':
        return server.session ? null : true;
      case 'logout':
        server.session = null;
        return null;
      default:
        return null;
    }
  };
  const { handler } = mainHost({ snapshot, commands: { network } });
  return { server, handler };
}

async function openMain(host) {
  const view = await session.openPage('/', { label: 'main', handler: host.handler });
  await view.page.waitForFunction(
    () => typeof renderAccount === 'function' && !document.getElementById('boot-loading'),
    null,
    { timeout: 20000 },
  );
  return view;
}

const modalTitle = (page) => page.evaluate(() => document.querySelector('.modal-head h2')?.textContent ?? null);
const errorLine = (page) =>
  page.evaluate(() => {
    const line = document.querySelector('.modal .auth-error');
    return line && !line.hidden ? line.textContent : null;
  });

async function paste(page, selector, text) {
  await page.evaluate(
    ([sel, t]) => {
      const data = new DataTransfer();
      data.setData('text/plain', t);
      document
        .querySelector(sel)
        .dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    },
    [selector, text],
  );
}

test('code login: the prompt at start, a refused code shows the server text, then a login and the binding prompt', async () => {
  const host = accountHost();
  const view = await openMain(host);
  const { page } = view;
  try {
    assert.equal(await page.textContent('.js-auth-status'), '未登录，点击登录');
    assert.equal(await page.textContent('.js-points'), '0积分');
    assert.equal(await page.isHidden('#logout-button'), true);
    await page.waitForSelector('.auth-code-box');
    assert.equal(await modalTitle(page), '登录授权', 'the login dialog opens by itself without a session');

    await page.click('.auth-confirm');
    assert.equal(await errorLine(page), '请输入完整的 4 位验证码。');
    assert.equal(
      host.server.network.some(([a]) => a === 'login'),
      false,
      'an incomplete code is not sent',
    );

    await paste(page, '.auth-code-box', 'code: 9 8-7 6 5');
    const boxes = () => page.$$eval('.auth-code-box', (all) => all.map((b) => b.value));
    assert.deepEqual(await boxes(), ['9', '8', '7', '6']);
    assert.equal(
      await page.evaluate(() => [...document.querySelectorAll('.auth-code-box')].indexOf(document.activeElement)),
      3,
    );
    assert.equal(await errorLine(page), null, 'an edit clears the error line');
    await page.click('.auth-confirm');
    await page.waitForFunction(() => !document.querySelector('.modal .auth-error').hidden);
    assert.equal(await errorLine(page), '验证码错误或已过期');
    assert.equal(await page.textContent('.js-login-button'), '立即登录', 'the panel is usable again');

    // Typing: each box keeps its last digit and moves on; Backspace in an empty box goes back.
    await page.click('.auth-code-box >> nth=0');
    await page.keyboard.type('1');
    await page.keyboard.type('2');
    await page.keyboard.type('3');
    await page.keyboard.type('4');
    assert.deepEqual(await boxes(), ['1', '2', '3', '4']);
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    assert.deepEqual(await boxes(), ['1', '2', '', '']);
    await page.keyboard.type('34');
    assert.deepEqual(await boxes(), ['1', '2', '3', '4']);
    await page.keyboard.press('Enter');

    await page.waitForFunction(() => document.querySelector('.modal-head h2')?.textContent === '设置邮箱和登录密码');
    assert.deepEqual(
      host.server.network.filter(([a]) => a === 'login').map(([, d]) => d),
      [{ captcha: '9876' }, { captcha: '1234' }],
    );
    assert.equal(await page.textContent('.js-auth-status'), '小明 · 普通用户');
    assert.equal(await page.textContent('.js-points'), '35积分');
    assert.equal(await page.getAttribute('.js-points', 'title'), '当前账号：小明\n普通用户 · 当前积分：35');
    assert.equal(await page.textContent('.js-login-button'), '绑定邮箱和密码');
    assert.equal(await page.isVisible('#logout-button'), true);
    assert.equal(await page.textContent('#toast'), '已完成登录授权。');
    await page.waitForFunction(() => true);
    assert.ok(
      host.server.network.some(([a]) => a === 'store'),
      'the store loads its catalogue for the new account',
    );

    await page.click('.modal-footer >> text=前往绑定');
    assert.equal(await modalTitle(page), '绑定邮箱和密码');
    assert.equal(
      await page.getAttribute('.modal input[type=email]', 'readonly'),
      null,
      'an account without an e-mail may enter one',
    );
    await page.click('.modal-footer >> text=稍后设置');
    assert.equal(await modalTitle(page), null);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('logout clears the session; the login button then opens the code login again', async () => {
  const host = accountHost({ marketing: { email_bind_prompt: { enabled: false } } });
  host.server.session = { ...PROFILE, needBindEmail: false, emailBound: true, email: 'cat@example.com' };
  const view = await openMain(host);
  const { page } = view;
  try {
    assert.equal(await page.textContent('.js-login-button'), '邮箱设置');
    assert.equal(await modalTitle(page), null, 'no login prompt with a session');
    await page.click('.js-login-button');
    assert.equal(await modalTitle(page), '邮箱设置');
    assert.match(await page.textContent('.modal-body'), /已绑定邮箱：cat@example\.com/);
    await page.click('.modal-footer >> text=关闭');

    await page.click('#logout-button');
    await page.waitForFunction(() => document.querySelector('.js-auth-status').textContent === '未登录，点击登录');
    assert.equal(await page.isHidden('#logout-button'), true);
    assert.equal(await page.textContent('#toast'), '已退出登录。');
    assert.deepEqual(
      host.server.network.filter(([a]) => a === 'logout'),
      [['logout', null]],
    );

    await page.click('.js-login-button');
    assert.equal(await modalTitle(page), '登录授权');
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

// The native side ends a session the server refused and tells the windows
// (account-changed 0, the state, session-expired): every panel shows the
// signed-out state and the login is offered with the server's words.
test('a session the server ended: signed out everywhere and the login offered with its words', async () => {
  const host = accountHost({ marketing: { email_bind_prompt: { enabled: false } } });
  host.server.session = { ...PROFILE, needBindEmail: false, emailBound: true, email: 'cat@example.com' };
  const view = await openMain(host);
  const { page } = view;
  try {
    await page.waitForFunction(() => document.querySelector('.js-auth-status').textContent === '小明 · 普通用户');
    assert.equal(await page.textContent('.js-points'), '35积分');
    await page.click('#tab-task-center');

    host.server.session = null;
    const snapshot = await page.evaluate(() => api.getState());
    assert.equal(await view.emit('account-changed', 0), true);
    assert.equal(await view.emit('state', snapshot), true);
    assert.equal(await view.emit('session-expired', { message: '登录已失效，请重新登录' }), true);

    await page.waitForSelector('.auth-code-box');
    assert.equal(await modalTitle(page), '登录授权');
    assert.equal(await errorLine(page), '登录已失效，请重新登录');
    assert.equal(await page.textContent('.js-auth-status'), '未登录，点击登录');
    assert.equal(await page.textContent('.js-points'), '0积分');
    assert.equal(await page.isHidden('#logout-button'), true);
    assert.match(await page.textContent('#workspace'), /登录后开始做任务/);
    assert.deepEqual(
      host.server.network.filter(([a]) => a === 'logout'),
      [],
      'the native side has ended the session already',
    );

    // a plain message-less ending gets the fallback words; the dialog stays one
    await page.click('.modal-footer >> text=取消');
    await view.emit('session-expired', {});
    await page.waitForSelector('.auth-code-box');
    assert.equal(await errorLine(page), '登录已失效，请重新登录');
    assert.equal(await page.locator('.modal').count(), 1);

    await page.click('.modal-footer >> text=取消');
    await page.click('#tab-store');
    assert.equal(await page.textContent('.store-grid .empty-block strong'), '登录后查看产品商店');
    assert.equal(await page.isHidden('#product-grid-head .grid-count'), true, 'no "0 款商品" without an account');
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('password reset by e-mail code, then an e-mail login with a wrong and the right password', async () => {
  const host = accountHost({ failCodeFor: 'busy@example.com' });
  const view = await openMain(host);
  const { page } = view;
  try {
    await page.waitForSelector('.auth-code-box');
    await page.click('.auth-tab >> text=邮箱密码登录');
    assert.equal(await modalTitle(page), '登录账号');
    await page.fill('.modal input[type=email]', 'busy@example.com');
    await page.click('.auth-forgot');
    assert.equal(await modalTitle(page), '忘记密码');
    const email = '.modal input[type=email]';
    assert.equal(await page.inputValue(email), 'busy@example.com', 'the typed e-mail comes along');

    // A refused send gives the button back at once.
    await page.click('.auth-send-code');
    await page.waitForFunction(() => !document.querySelector('.modal .auth-error').hidden);
    assert.equal(await errorLine(page), '发送过于频繁');
    assert.equal(await page.textContent('.auth-send-code'), '发送验证码');
    assert.equal(await page.isEnabled('.auth-send-code'), true);

    await page.fill(email, 'cat@example.com');
    await page.click('.auth-send-code');
    await page.waitForSelector('.auth-notice:not([hidden])');
    assert.match(await page.textContent('.auth-notice'), /^如果该邮箱已绑定账号，将收到验证码。/);
    assert.equal(await page.textContent('.auth-send-code'), '60秒后重发');
    assert.equal(await page.isDisabled('.auth-send-code'), true);
    assert.deepEqual(
      host.server.network.filter(([a]) => a === 'resetCode').map(([, d]) => d),
      [{ email: 'busy@example.com' }, { email: 'cat@example.com' }],
    );

    const [code, password, confirm] = [
      '.modal input[autocomplete=one-time-code]',
      '.modal .auth-password input >> nth=0',
      '.modal .auth-password input >> nth=1',
    ];
    await page.fill(code, '12a34-567');
    assert.equal(await page.inputValue(code), '123456', 'only digits stay in the code field');
    await page.fill(password, '码'.repeat(25));
    await page.fill(confirm, '码'.repeat(25));
    await page.click('.auth-confirm');
    assert.equal(await errorLine(page), '密码需为8至64个字符，中文等多字节字符最多72字节。');
    await page.fill(password, 'new-password');
    await page.fill(confirm, 'new-passw0rd');
    await page.press(confirm, 'Enter');
    assert.equal(await errorLine(page), '两次输入的密码不一致。');
    assert.equal(
      host.server.network.some(([a]) => a === 'resetPassword'),
      false,
      'nothing is sent while a check fails',
    );
    await page.fill(confirm, 'new-password');
    await page.click('.auth-confirm');

    await page.waitForFunction(() => document.querySelector('.modal-head h2')?.textContent === '登录账号');
    assert.deepEqual(
      host.server.network.filter(([a]) => a === 'resetPassword').map(([, d]) => d),
      [{ email: 'cat@example.com', captcha: '123456', password: 'new-password' }],
    );
    assert.equal(await page.textContent('#toast'), '密码已重置，请使用新密码登录。');
    assert.equal(await page.inputValue('.modal input[type=email]'), 'cat@example.com', 'the e-mail login is prefilled');

    const loginPassword = '.modal .auth-password input';
    await page.press(loginPassword, 'Enter');
    assert.equal(await errorLine(page), '请输入密码。');
    assert.equal(
      host.server.network.some(([a]) => a === 'emailLogin'),
      false,
    );

    await page.fill(loginPassword, 'wrong-password');
    assert.equal(await page.getAttribute(loginPassword, 'type'), 'password');
    await page.click('.auth-password-toggle');
    assert.equal(await page.getAttribute(loginPassword, 'type'), 'text');
    assert.equal(await page.getAttribute('.auth-password-toggle', 'aria-label'), '隐藏密码');
    await page.press(loginPassword, 'Enter');
    await page.waitForFunction(() => !document.querySelector('.modal .auth-error').hidden);
    assert.equal(await errorLine(page), '邮箱或密码错误');

    await page.fill(loginPassword, 'right-password');
    await page.click('.auth-confirm');
    await page.waitForFunction(() => document.querySelector('.js-auth-status').textContent === '小明 · 普通用户');
    assert.equal(await modalTitle(page), null);
    assert.equal(await page.textContent('#toast'), '登录成功。');
    assert.equal(await page.textContent('.js-login-button'), '邮箱设置');
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});
