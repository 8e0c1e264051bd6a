import test from 'node:test';
import assert from 'node:assert/strict';

import {
  accountView,
  sessionExpiredNotice,
  pastedCode,
  typedCodeDigit,
  checkLoginCode,
  checkEmailLogin,
  checkEmailPasswordForm,
  passwordProblem,
  isValidEmail,
  cleanEmailCode,
  emailFieldState,
  afterLoginStep,
  createCooldown,
  sendCodeLabel,
  emailPasswordDoneText,
  loginDialogTexts,
  MESSAGES,
} from '../../../../web/pages/account/account-model.js';

// The page's marketing lookup over a fixed set of scenes.
function lookup(scenes = {}) {
  return (scene, key, fallback, params) => {
    const text = (scenes[scene] && scenes[scene][key]) || fallback || '';
    return text.replace(/\{(\w+)\}/g, (whole, w) => (params && Object.hasOwn(params, w) ? String(params[w]) : whole));
  };
}

const member = {
  token: 'session-42',
  displayName: '小明',
  roleLabel: '会员用户',
  summaryText: '当前积分：120',
  points: 120,
};

test('account panel: each state shows its texts and button states', () => {
  const cases = [
    [
      'logged out',
      { ready: true, session: null },
      {},
      {
        status: '未登录，点击登录',
        points: '0积分',
        login: { label: '立即登录', disabled: false },
        logout: { label: '退出登录', hidden: true, disabled: false },
      },
    ],
    [
      'logged in',
      { session: member },
      {},
      {
        status: '小明 · 会员用户',
        points: '120积分',
        login: { label: '邮箱设置', disabled: false },
        logout: { label: '退出登录', hidden: false, disabled: false },
      },
    ],
    [
      'needs an e-mail',
      { session: { ...member, needBindEmail: true } },
      {},
      {
        status: '小明 · 会员用户',
        points: '120积分',
        login: { label: '绑定邮箱和密码', disabled: false },
        logout: { label: '退出登录', hidden: false, disabled: false },
      },
    ],
    [
      'code login running',
      { session: null },
      { authBusy: true },
      {
        status: '正在校验登录状态...',
        points: '--',
        login: { label: '登录中...', disabled: true },
        logout: { label: '退出登录', hidden: true, disabled: true },
      },
    ],
    [
      'logging out',
      { session: member },
      { logoutBusy: true },
      {
        status: '小明 · 会员用户',
        points: '120积分',
        login: { label: '邮箱设置', disabled: false },
        logout: { label: '正在退出…', hidden: false, disabled: true },
      },
    ],
    [
      'session being refreshed',
      { session: member, sessionRefreshing: true },
      {},
      {
        status: '小明 · 会员用户',
        points: '120积分',
        login: { label: '邮箱设置', disabled: false },
        logout: { label: '退出登录', hidden: false, disabled: true },
      },
    ],
  ];
  for (const [name, state, flags, want] of cases) {
    const view = accountView(state, flags, lookup());
    const { tooltip, ...rest } = view;
    assert.deepEqual(rest, want, name);
    assert.equal(typeof tooltip, 'string', name);
  }
});

test('account panel tooltip: operator texts with the session filled in, built-in texts without scenes', () => {
  const scenes = { auth_status: { loggedIn: '{displayName}（{roleLabel}）{unknown}', pending: '' } };
  assert.equal(accountView({ session: member }, {}, lookup(scenes)).tooltip, '小明（会员用户）{unknown}');
  assert.equal(accountView({ session: member }, {}, lookup()).tooltip, '当前账号：小明\n会员用户 · 当前积分：120');
  assert.equal(
    accountView({ session: null }, { authBusy: true }, lookup(scenes)).tooltip,
    '正在校验登录状态，请稍候。',
    'an empty scene text falls back',
  );
  assert.match(accountView({ session: null }, {}, lookup()).tooltip, /^未登录\n.*验证码.*4 位/);
});

test('code boxes: typing keeps the last digit, pasting fills from the first box', () => {
  for (const [raw, want] of [
    ['7', { value: '7', advance: true }],
    ['37', { value: '7', advance: true }],
    ['a', { value: '', advance: false }],
    ['', { value: '', advance: false }],
    ['5x', { value: '5', advance: true }],
  ]) {
    assert.deepEqual(typedCodeDigit(raw), want, raw);
  }
  for (const [raw, want] of [
    ['码: 1-2 3a4 5', { values: ['1', '2', '3', '4'], focus: 3 }],
    ['12', { values: ['1', '2', '', ''], focus: 2 }],
    ['9', { values: ['9', '', '', ''], focus: 1 }],
    ['no digits', null],
  ]) {
    assert.deepEqual(pastedCode(raw), want, raw);
  }
  assert.deepEqual(checkLoginCode(['1', '2', '3', '4']), { code: '1234' });
  for (const values of [['1', '2', '3', ''], ['1', '2', '3', 'x'], [], null]) {
    assert.deepEqual(checkLoginCode(values), { error: '请输入完整的 4 位验证码。' });
  }
});

test('e-mail login form: a trimmed valid address and a password, in that order', () => {
  const cases = [
    [
      { email: ' cat@example.com ', password: 'secret' },
      { email: 'cat@example.com', password: 'secret' },
    ],
    [{ email: 'cat@example.com', password: '' }, { error: '请输入密码。' }],
    [{ email: 'not-an-address', password: '' }, { error: '请输入有效的邮箱地址。' }],
    [{ email: '', password: 'x' }, { error: '请输入有效的邮箱地址。' }],
  ];
  for (const [input, want] of cases) assert.deepEqual(checkEmailLogin(input), want, JSON.stringify(input));
  for (const [address, ok] of [
    ['a@b.co', true],
    ['a.b+c@mail.example.cn', true],
    ['a@b', false],
    ['a b@c.de', false],
    ['@b.co', false],
    ['a@@b.co', false],
    ['a@b..co', false],
    [`${'a'.repeat(250)}@b.co`, false],
  ]) {
    assert.equal(isValidEmail(address), ok, address);
  }
});

test('new passwords: 8 to 64 characters, at most 72 UTF-8 bytes, not only blanks', () => {
  const cases = [
    ['12345678', null],
    ['1234567', MESSAGES.passwordInvalid],
    ['码'.repeat(22), null], // 66 bytes
    ['码'.repeat(25), MESSAGES.passwordInvalid], // 75 bytes although 25 characters
    ['a'.repeat(64), null],
    ['a'.repeat(65), MESSAGES.passwordInvalid],
    [' '.repeat(10), MESSAGES.passwordInvalid],
    ['😀'.repeat(8), null], // 8 characters, 32 bytes
  ];
  for (const [password, want] of cases) assert.equal(passwordProblem(password), want, password);
});

test('binding and reset form: the checks come in reading order and the data has the server names', () => {
  const good = { email: ' cat@example.com', code: '123456', password: 'abcdefgh', confirm: 'abcdefgh' };
  assert.deepEqual(checkEmailPasswordForm(good), {
    data: { email: 'cat@example.com', captcha: '123456', password: 'abcdefgh' },
  });
  const cases = [
    [{ ...good, email: 'x', code: '' }, '请输入有效的邮箱地址。'],
    [{ ...good, code: '12345', password: '' }, '请输入6位邮箱验证码。'],
    [{ ...good, code: '12345a' }, '请输入6位邮箱验证码。'],
    [{ ...good, password: 'short', confirm: 'other' }, MESSAGES.passwordInvalid],
    [{ ...good, confirm: 'abcdefgi' }, '两次输入的密码不一致。'],
  ];
  for (const [input, want] of cases) assert.deepEqual(checkEmailPasswordForm(input), { error: want }, want);
  assert.equal(cleanEmailCode('12a3-45 678'), '123456');
});

test('e-mail field: prefilled from the session or the default, locked where the account decides it', () => {
  const cases = [
    [
      'reset, logged out',
      { session: null },
      false,
      'typed@example.com',
      { value: 'typed@example.com', readOnly: false },
    ],
    [
      'reset, logged in',
      { session: { email: 'own@example.com' } },
      false,
      'x@example.com',
      { value: 'own@example.com', readOnly: true },
    ],
    ['bind, no e-mail yet', { session: { needBindEmail: true } }, true, '', { value: '', readOnly: false }],
    [
      'bind, e-mail present',
      { session: { email: 'own@example.com' } },
      true,
      '',
      { value: 'own@example.com', readOnly: true },
    ],
  ];
  for (const [name, state, binding, fallback, want] of cases)
    assert.deepEqual(emailFieldState(state, binding, fallback), want, name);
});

test('after a code login: the binding prompt unless the operator switched it off', () => {
  const needs = { session: { needBindEmail: true } };
  assert.equal(afterLoginStep(needs), 'bind');
  assert.equal(afterLoginStep({ ...needs, marketing: { email_bind_prompt: { enabled: false } } }), 'announcement');
  assert.equal(afterLoginStep({ ...needs, marketing: { email_bind_prompt: { enabled: 'false' } } }), 'announcement');
  assert.equal(afterLoginStep({ ...needs, marketing: { email_bind_prompt: { title: '设置' } } }), 'bind');
  assert.equal(afterLoginStep({ session: { needBindEmail: false } }), 'announcement');
  assert.equal(afterLoginStep({ session: null }), 'announcement');
});

test('resend cooldown counts 60 seconds down and can end at once', () => {
  const timers = [];
  const seen = [];
  const cooldown = createCooldown({
    setInterval: (fn) => {
      const t = { fn, live: true };
      timers.push(t);
      return t;
    },
    clearInterval: (t) => {
      t.live = false;
    },
    onChange: (left) => seen.push(sendCodeLabel(left)),
  });
  cooldown.start();
  assert.equal(cooldown.running, true);
  assert.equal(seen.at(-1), '60秒后重发');
  for (let i = 0; i < 59; i += 1) timers[0].fn();
  assert.equal(seen.at(-1), '1秒后重发');
  timers[0].fn();
  assert.equal(seen.at(-1), '发送验证码');
  assert.equal(cooldown.running, false);
  assert.equal(timers[0].live, false, 'the timer stops at 0');

  cooldown.start();
  timers[1].fn();
  assert.equal(cooldown.remaining, 59);
  cooldown.stop();
  assert.deepEqual([cooldown.remaining, timers[1].live, seen.at(-1)], [0, false, '发送验证码']);
  const count = seen.length;
  cooldown.stop();
  assert.equal(seen.length, count, 'stopping an idle cooldown changes nothing');
});

test('texts: success messages by outcome, operator texts of the login dialog', () => {
  assert.equal(emailPasswordDoneText(true, true), '邮箱绑定成功，下次可使用邮箱密码登录。');
  assert.equal(emailPasswordDoneText(false, true), '密码已重置，已自动更新登录状态。');
  assert.equal(emailPasswordDoneText(false, false), '密码已重置，请使用新密码登录。');
  const texts = loginDialogTexts(lookup({ auth_login_dialog: { confirmText: '登录', tips: '' } }));
  assert.equal(texts.confirmText, '登录');
  assert.equal(texts.tips, '若验证码提示失效，请重新到公众号获取最新验证码。');
  assert.equal(texts.cancelText, '取消');
});

test('the login offered after the server ended the session uses its words, else the fallback', () => {
  assert.equal(sessionExpiredNotice({ message: '令牌已过期' }), '令牌已过期');
  for (const payload of [{ message: '' }, { message: '  ' }, { message: 7 }, {}, null, undefined])
    assert.equal(sessionExpiredNotice(payload), '登录已失效，请重新登录', JSON.stringify(payload));
});
