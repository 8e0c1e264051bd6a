// Account pages of the main window without the DOM: what the sidebar account
// panel shows for a state, the checks of the login, e-mail and password
// forms, the four code boxes, and the resend cooldown of e-mail codes.
//
// Texts that the operator may replace are read through `text`, the page's
// marketing lookup (scene, key, fallback, parameters) → text.

// The messaging account whose chat hands out login codes.
export const OFFICIAL_ACCOUNT_NAME = '蕨芯小屋';

export const CODE_LENGTH = 4;
export const EMAIL_CODE_LENGTH = 6;
export const EMAIL_MAX_LENGTH = 254;
export const PASSWORD_MAX_LENGTH = 64;
export const PASSWORD_MIN_LENGTH = 8;
export const PASSWORD_MAX_BYTES = 72;
export const RESEND_SECONDS = 60;

export const MESSAGES = Object.freeze({
  codeIncomplete: '请输入完整的 4 位验证码。',
  emailInvalid: '请输入有效的邮箱地址。',
  passwordMissing: '请输入密码。',
  emailCodeInvalid: '请输入6位邮箱验证码。',
  passwordInvalid: '密码需为8至64个字符，中文等多字节字符最多72字节。',
  passwordMismatch: '两次输入的密码不一致。',
});

const plainText = (scene, key, fallback, params) =>
  String(fallback || '').replace(/\{(\w+)\}/g, (whole, word) =>
    params && Object.prototype.hasOwnProperty.call(params, word) ? String(params[word]) : whole,
  );

// The words of the login offered after the server ended the session: its
// own message ("session-expired" {message}), else this line.
const SESSION_EXPIRED_FALLBACK = '登录已失效，请重新登录';

export function sessionExpiredNotice(payload) {
  const message = payload && typeof payload.message === 'string' ? payload.message.trim() : '';
  return message || SESSION_EXPIRED_FALLBACK;
}

export function hasSession(state) {
  const session = state && state.session;
  return Boolean(session && typeof session === 'object');
}

// --- sidebar account panel ----------------------------------------------------

export const AUTH_STATUS_FALLBACK = Object.freeze({
  pending: '正在校验登录状态，请稍候。',
  loggedIn: '当前账号：{displayName}\n{roleLabel} · {summaryText}',
  loggedOut: `未登录\n关注公众号「${OFFICIAL_ACCOUNT_NAME}」并发送“验证码”，输入收到的 4 位验证码即可登录。`,
});

function textOf(value) {
  return value === undefined || value === null ? '' : String(value);
}

// → { status, points, tooltip, login: {label, disabled}, logout: {label, hidden, disabled} }
export function accountView(state, flags = {}, text = plainText) {
  const authBusy = Boolean(flags.authBusy);
  const logoutBusy = Boolean(flags.logoutBusy);
  const session = hasSession(state) ? state.session : null;
  const names = session
    ? {
        displayName: textOf(session.displayName),
        roleLabel: textOf(session.roleLabel),
        summaryText: textOf(session.summaryText),
      }
    : {};

  let tooltip;
  if (authBusy) tooltip = text('auth_status', 'pending', AUTH_STATUS_FALLBACK.pending);
  else if (session) tooltip = text('auth_status', 'loggedIn', AUTH_STATUS_FALLBACK.loggedIn, names);
  else tooltip = text('auth_status', 'loggedOut', AUTH_STATUS_FALLBACK.loggedOut);

  let status = '未登录，点击登录';
  if (authBusy) status = '正在校验登录状态...';
  else if (session) status = `${names.displayName} · ${names.roleLabel}`;

  let loginLabel = '立即登录';
  if (authBusy) loginLabel = '登录中...';
  else if (session) loginLabel = session.needBindEmail ? '绑定邮箱和密码' : '邮箱设置';

  const points = session && session.points !== undefined && session.points !== null ? session.points : 0;
  return {
    status,
    points: authBusy ? '--' : `${points}积分`,
    tooltip,
    login: { label: loginLabel, disabled: authBusy },
    logout: {
      label: logoutBusy ? '正在退出…' : '退出登录',
      hidden: !session,
      disabled: logoutBusy || authBusy || Boolean(state && state.sessionRefreshing),
    },
  };
}

// --- code login -----------------------------------------------------------------

export function loginDialogTexts(text = plainText) {
  const scene = 'auth_login_dialog';
  return {
    subtitle: text(scene, 'subtitle', '请使用公众号验证码完成登录，登录成功后即可解锁蕨芯小屋的全部功能。'),
    heroText: text(
      scene,
      'heroText',
      `微信搜索公众号「${OFFICIAL_ACCOUNT_NAME}」，关注后发送“验证码”，即可收到 4 位登录验证码。`,
    ),
    codeLabel: text(scene, 'codeLabel', '请输入 4 位验证码'),
    tips: text(scene, 'tips', '若验证码提示失效，请重新到公众号获取最新验证码。'),
    confirmText: text(scene, 'confirmText', '确认登录'),
    cancelText: text(scene, 'cancelText', '取消'),
  };
}

// What a code box holds after typing: only the last digit typed (or nothing).
// → { value, advance }: advance when a digit is in the box.
export function typedCodeDigit(raw) {
  const digits = String(raw == null ? '' : raw).replace(/\D/g, '');
  const value = digits ? digits[digits.length - 1] : '';
  return { value, advance: value !== '' };
}

// A paste into the code boxes: the first four digits of the text fill the
// boxes from the first; the box after the last filled one takes the focus
// (the last box at most). Null when the text holds no digit.
export function pastedCode(raw, length = CODE_LENGTH) {
  const digits = String(raw == null ? '' : raw)
    .replace(/\D/g, '')
    .slice(0, length);
  if (!digits) return null;
  const values = Array.from({ length }, (_, i) => digits[i] || '');
  return { values, focus: Math.min(digits.length, length - 1) };
}

// → { code } or { error }
export function checkLoginCode(values, length = CODE_LENGTH) {
  const code = (Array.isArray(values) ? values : []).map((v) => String(v == null ? '' : v)).join('');
  if (!new RegExp(`^\\d{${length}}$`).test(code)) return { error: MESSAGES.codeIncomplete };
  return { code };
}

// Where the flow goes once a code login has succeeded: the prompt to bind an
// e-mail when the account has none and the operator has not switched the
// prompt off, else the announcement.
export function afterLoginStep(state) {
  const session = hasSession(state) ? state.session : null;
  return session && session.needBindEmail && bindPromptEnabled(state) ? 'bind' : 'announcement';
}

export function bindPromptEnabled(state) {
  const scenes = state && state.marketing;
  const scene = scenes && typeof scenes === 'object' ? scenes.email_bind_prompt : null;
  if (!scene || typeof scene !== 'object') return true;
  const flag = scene.enabled;
  return !(flag === false || (typeof flag === 'string' && flag.trim().toLowerCase() === 'false'));
}

export function bindPromptTexts(text = plainText) {
  const scene = 'email_bind_prompt';
  return {
    title: text(scene, 'title', '设置邮箱和登录密码'),
    content: text(
      scene,
      'content',
      '登录成功！当前账号尚未完成邮箱和密码设置。绑定后可使用邮箱密码登录，也可以通过邮箱找回密码。',
    ),
    cancelText: text(scene, 'cancelText', '稍后设置'),
    confirmText: text(scene, 'confirmText', '前往绑定'),
  };
}

// --- e-mail and password forms -------------------------------------------------------

// A plain address: something before one "@", a domain with a dot after it,
// no blanks, within the length an address may have.
export function isValidEmail(raw) {
  const email = String(raw == null ? '' : raw).trim();
  if (!email || email.length > EMAIL_MAX_LENGTH) return false;
  return /^[^\s@]+@[^\s@.]+(\.[^\s@.]+)+$/.test(email);
}

export function utf8Length(text) {
  return new TextEncoder().encode(String(text)).length;
}

// Null when the password may be set, else the message.
export function passwordProblem(password) {
  const text = String(password == null ? '' : password);
  const chars = Array.from(text).length;
  if (
    chars < PASSWORD_MIN_LENGTH ||
    chars > PASSWORD_MAX_LENGTH ||
    utf8Length(text) > PASSWORD_MAX_BYTES ||
    !text.trim()
  ) {
    return MESSAGES.passwordInvalid;
  }
  return null;
}

// → { email, password } or { error }
export function checkEmailLogin({ email, password } = {}) {
  const address = String(email == null ? '' : email).trim();
  if (!isValidEmail(address)) return { error: MESSAGES.emailInvalid };
  const secret = String(password == null ? '' : password);
  if (!secret) return { error: MESSAGES.passwordMissing };
  return { email: address, password: secret };
}

// The e-mail code field keeps digits only, at most six.
export function cleanEmailCode(raw) {
  return String(raw == null ? '' : raw)
    .replace(/\D/g, '')
    .slice(0, EMAIL_CODE_LENGTH);
}

// The binding and reset form, checked in the order the user reads it.
// → { data: {email, captcha, password} } or { error }
export function checkEmailPasswordForm({ email, code, password, confirm } = {}) {
  const address = String(email == null ? '' : email).trim();
  if (!isValidEmail(address)) return { error: MESSAGES.emailInvalid };
  const captcha = String(code == null ? '' : code).trim();
  if (!/^\d{6}$/.test(captcha)) return { error: MESSAGES.emailCodeInvalid };
  const problem = passwordProblem(password);
  if (problem) return { error: problem };
  if (String(password) !== String(confirm == null ? '' : confirm)) return { error: MESSAGES.passwordMismatch };
  return { data: { email: address, captcha, password: String(password) } };
}

// The e-mail field of the binding and reset dialog.
export function emailFieldState(state, binding, defaultEmail) {
  const session = hasSession(state) ? state.session : null;
  const own = session && typeof session.email === 'string' && session.email ? session.email : '';
  return {
    value: own || (defaultEmail ? String(defaultEmail) : ''),
    readOnly: Boolean(session) && (!binding || Boolean(own)),
  };
}

export function emailPasswordTexts(binding) {
  return binding
    ? {
        title: '绑定邮箱和密码',
        subtitle: '验证邮箱并设置登录密码，绑定到当前账号。',
        passwordLabel: '设置登录密码',
        submitText: '绑定邮箱并设置密码',
        secondaryText: '稍后设置',
        codeSent: '验证码已发送，生成后5分钟内有效；60秒后可重新发送，重新发送后请使用最新验证码。',
      }
    : {
        title: '忘记密码',
        subtitle: '输入已绑定的邮箱，验证后设置新密码。',
        passwordLabel: '新密码',
        submitText: '重置密码',
        secondaryText: '返回',
        codeSent:
          '如果该邮箱已绑定账号，将收到验证码。验证码生成后5分钟内有效，请查收邮件（含垃圾邮件）；重新发送后请使用最新验证码。',
      };
}

// The toast after a successful binding or reset; `hadSession` is whether the
// user was logged in when the form was sent.
export function emailPasswordDoneText(binding, hadSession) {
  if (binding) return '邮箱绑定成功，下次可使用邮箱密码登录。';
  return hadSession ? '密码已重置，已自动更新登录状态。' : '密码已重置，请使用新密码登录。';
}

// --- resend cooldown ------------------------------------------------------------------

export function sendCodeLabel(remaining) {
  return remaining > 0 ? `${remaining}秒后重发` : '发送验证码';
}

// A countdown of whole seconds on an injected interval timer.
// onChange(remaining) runs at start, on every tick and when it ends.
export function createCooldown({
  seconds = RESEND_SECONDS,
  setInterval: every,
  clearInterval: stopEvery,
  onChange = () => {},
}) {
  let remaining = 0;
  let handle = null;
  const halt = () => {
    if (handle !== null) stopEvery(handle);
    handle = null;
  };
  const cooldown = {
    get remaining() {
      return remaining;
    },
    get running() {
      return remaining > 0;
    },
    start() {
      halt();
      remaining = seconds;
      handle = every(() => {
        remaining = Math.max(0, remaining - 1);
        if (remaining === 0) halt();
        onChange(remaining);
      }, 1000);
      onChange(remaining);
    },
    stop() {
      const was = remaining;
      halt();
      remaining = 0;
      if (was !== 0) onChange(0);
    },
  };
  return cooldown;
}
