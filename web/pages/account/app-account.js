// The account pages of the main window: the sidebar account panel, the code
// login dialog, the e-mail login, the prompt to bind an e-mail, the e-mail
// settings and the dialog that binds an e-mail or resets a password.
// Classic script sharing the page shell's globals; the rules without the DOM
// live in pages/account/account-model.js.
/* eslint-disable no-unused-vars */
'use strict';

var authBusy = false;
var logoutBusy = false;
var autoLoginShown = false;
var accountModel = null;
var accountModelReady = import('/pages/account/account-model.js').then((module) => {
  accountModel = module;
  renderAccount();
  return module;
});

function accountSession() {
  return state && state.session && typeof state.session === 'object' ? state.session : null;
}

// --- small builders -------------------------------------------------------------------

function authErrorLine() {
  const line = el('p', 'auth-error');
  line.setAttribute('role', 'alert');
  line.hidden = true;
  return {
    node: line,
    show(text) {
      line.textContent = text || '';
      line.hidden = !text;
    },
    clear() {
      line.textContent = '';
      line.hidden = true;
    },
  };
}

function authTabs(active) {
  const tabs = el('div', 'auth-tabs');
  tabs.setAttribute('role', 'tablist');
  const code = button('公众号验证码登录', `auth-tab${active === 'code' ? ' active' : ''}`, () => {
    if (active !== 'code' && !authBusy) showLoginModal();
  });
  const email = button('邮箱密码登录', `auth-tab${active === 'email' ? ' active' : ''}`, () => {
    if (active !== 'email' && !authBusy) showEmailLoginModal();
  });
  code.setAttribute('role', 'tab');
  email.setAttribute('role', 'tab');
  code.setAttribute('aria-selected', String(active === 'code'));
  email.setAttribute('aria-selected', String(active === 'email'));
  tabs.append(code, email);
  return tabs;
}

function authField(labelText, input, extra) {
  const field = el('label', 'auth-field');
  field.append(el('span', 'auth-field-label', labelText));
  if (extra) {
    const row = el('div', 'auth-field-row');
    row.append(input, extra);
    field.append(row);
  } else {
    field.append(input);
  }
  return field;
}

function authInput(type, { maxLength, value = '', placeholder = '', autocomplete = 'off' } = {}) {
  const input = el('input', 'auth-input');
  input.type = type;
  if (maxLength) input.maxLength = maxLength;
  input.value = value;
  input.placeholder = placeholder;
  input.autocomplete = autocomplete;
  input.spellcheck = false;
  return input;
}

// A password input inside a wrapper with its show/hide toggle.
function passwordInput(placeholder) {
  const input = authInput('password', {
    maxLength: accountModel.PASSWORD_MAX_LENGTH,
    placeholder,
    autocomplete: 'new-password',
  });
  const wrap = el('div', 'auth-password');
  const toggle = button('', 'auth-password-toggle');
  const sync = () => {
    const shown = input.type === 'text';
    const label = shown ? '隐藏密码' : '显示密码';
    toggle.title = label;
    toggle.setAttribute('aria-label', label);
    toggle.classList.toggle('is-shown', shown);
  };
  toggle.addEventListener('click', () => {
    input.type = input.type === 'password' ? 'text' : 'password';
    sync();
    input.focus();
  });
  sync();
  wrap.append(input, toggle);
  return { input, wrap };
}

function onEnter(inputs, action) {
  for (const input of inputs) {
    input.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' && !event.isComposing) {
        event.preventDefault();
        action();
      }
    });
  }
}

// Shows a success or failure only when the dialog that caused it is still the one open.
function stillOpen(controller) {
  return modal === controller;
}

async function rereadState() {
  state = await api.getState();
  syncSelection();
}

// A login into an account empties the store's catalogue; the store reloads
// it for the new account rather than showing an empty shelf.
function reloadStoreForAccount() {
  if (typeof window.ensureStoreLoaded !== 'function') return;
  Promise.resolve()
    .then(() => window.ensureStoreLoaded())
    .catch(() => {});
}

// --- code login ---------------------------------------------------------------------------

// The code boxes of the login dialog: a digit moves on to the next box,
// Backspace in an empty box goes back, a paste fills the boxes, Enter
// confirms.
function loginCodeBoxes(model, error, confirm) {
  const boxes = Array.from({ length: model.CODE_LENGTH }, (_, index) => {
    const box = authInput('text', { autocomplete: 'one-time-code' });
    box.className = 'auth-code-box';
    box.inputMode = 'numeric';
    box.setAttribute('aria-label', `验证码第 ${index + 1} 位`);
    return box;
  });
  const focusBox = (index) => {
    const box = boxes[index];
    if (box) {
      box.focus();
      box.select();
    }
  };
  boxes.forEach((box, index) => {
    box.addEventListener('input', () => {
      const typed = model.typedCodeDigit(box.value);
      box.value = typed.value;
      error.clear();
      if (typed.advance && index < boxes.length - 1) focusBox(index + 1);
    });
    box.addEventListener('keydown', (event) => {
      if (event.key === 'Backspace' && box.value === '' && index > 0) {
        event.preventDefault();
        boxes[index - 1].value = '';
        focusBox(index - 1);
        error.clear();
      } else if (event.key === 'Enter' && !event.isComposing) {
        event.preventDefault();
        confirm();
      }
    });
    box.addEventListener('paste', (event) => {
      event.preventDefault();
      const text = event.clipboardData ? event.clipboardData.getData('text') : '';
      const pasted = model.pastedCode(text);
      error.clear();
      if (!pasted) return;
      pasted.values.forEach((value, i) => {
        boxes[i].value = value;
      });
      focusBox(pasted.focus);
    });
  });
  const codeRow = el('div', 'auth-code-boxes');
  codeRow.append(...boxes);
  return { boxes, focusBox, codeRow };
}

// `focus` false (the prompt shown by itself at start) leaves the boxes
// unfocused, since a blinking caret keeps the whole window repainting; the
// first digit typed or a paste then lands in the first box.
async function showLoginModal({ focus = true, notice = '' } = {}) {
  if (!state || authBusy) return;
  if (accountSession()) {
    showEmailSettings();
    return;
  }
  const model = accountModel || (await accountModelReady);
  if (!state || authBusy || accountSession()) return;
  const texts = model.loginDialogTexts(mkt);

  const error = authErrorLine();
  const { boxes, focusBox, codeRow } = loginCodeBoxes(model, error, () => confirm());

  const card = el('div', 'auth-card');
  const hero = el('div', 'auth-hero', texts.heroText);
  const label = el('div', 'auth-code-label', texts.codeLabel);
  card.append(
    authTabs('code'),
    el('p', 'auth-subtitle', texts.subtitle),
    hero,
    label,
    codeRow,
    el('p', 'auth-tips', texts.tips),
    error.node,
  );
  if (notice) error.show(notice);

  const cancelButton = button(texts.cancelText, 'ghost-button', () => controller.requestClose());
  const confirmButton = button(texts.confirmText, 'primary-button auth-confirm', () => confirm());
  const setBusy = (busy) => {
    authBusy = busy;
    confirmButton.disabled = busy;
    cancelButton.disabled = busy;
    for (const box of boxes) box.disabled = busy;
    renderAccount();
  };

  async function confirm() {
    if (authBusy) return;
    const check = model.checkLoginCode(boxes.map((b) => b.value));
    if (check.error) {
      error.show(check.error);
      return;
    }
    error.clear();
    setBusy(true);
    try {
      await api.login(check.code);
      await rereadState();
      setBusy(false);
      controller.close();
      renderAll();
      reloadStoreForAccount();
      const session = accountSession() || {};
      setStatus(
        mkt('status_text', 'loginSuccess', '登录成功，欢迎回来 {displayName}。', {
          displayName: session.displayName || '',
        }),
      );
      showToast(mkt('message_box', 'loginSuccessMessage', '已完成登录授权。'), 'success');
      setTimeout(() => {
        if (modal) return;
        if (model.afterLoginStep(state) === 'bind') showEmailBindingPrompt();
        else if (typeof window.maybeShowAnnouncement === 'function') window.maybeShowAnnouncement();
      }, 0);
    } catch (failure) {
      setBusy(false);
      if (stillOpen(controller)) error.show(errorMessage(failure));
      else showToast(errorMessage(failure), 'error');
    }
  }

  const unfocused = () => !codeRow.contains(document.activeElement);
  const onKey = (event) => {
    if (!unfocused() || event.ctrlKey || event.altKey || event.metaKey) return;
    if (/^[0-9]$/.test(event.key)) {
      event.preventDefault();
      focusBox(0);
      boxes[0].value = event.key;
      boxes[0].dispatchEvent(new Event('input'));
    }
  };
  const onPaste = (event) => {
    if (!unfocused() || event.target !== document.body) return;
    event.preventDefault();
    const pasted = model.pastedCode(event.clipboardData ? event.clipboardData.getData('text') : '');
    if (!pasted) return;
    pasted.values.forEach((value, i) => {
      boxes[i].value = value;
    });
    focusBox(pasted.focus);
  };
  const controller = openModal({
    title: '登录授权',
    size: 'narrow auth-modal',
    body: card,
    footer: [el('span', 'spacer'), cancelButton, confirmButton],
    closeGuard: () => !authBusy,
    onClose: () => {
      document.removeEventListener('keydown', onKey);
      document.removeEventListener('paste', onPaste);
    },
  });
  document.addEventListener('keydown', onKey);
  document.addEventListener('paste', onPaste);
  if (focus) focusBox(0);
}

// --- e-mail login --------------------------------------------------------------------------

async function showEmailLoginModal(defaultEmail = '') {
  if (authBusy || accountSession()) return;
  const model = accountModel || (await accountModelReady);
  if (authBusy || accountSession()) return;

  const error = authErrorLine();
  const email = authInput('email', {
    maxLength: model.EMAIL_MAX_LENGTH,
    value: defaultEmail || '',
    placeholder: '请输入邮箱',
    autocomplete: 'email',
  });
  const password = passwordInput('请输入密码');
  password.input.autocomplete = 'current-password';
  const forgot = button('忘记密码？', 'link-button auth-forgot', () => {
    if (!busy) showEmailPasswordModal(false, email.value.trim());
  });
  for (const input of [email, password.input]) input.addEventListener('input', () => error.clear());

  const card = el('div', 'auth-card');
  card.append(
    authTabs('email'),
    el('p', 'auth-subtitle', '使用已绑定的邮箱和密码登录。首次使用请先通过公众号登录并绑定邮箱。'),
    authField('邮箱', email),
    authField('密码', password.wrap),
    forgot,
    error.node,
  );

  let busy = false;
  const submitButton = button('登录', 'primary-button auth-confirm', () => submit());
  async function submit() {
    if (busy) return;
    const check = model.checkEmailLogin({ email: email.value, password: password.input.value });
    if (check.error) {
      error.show(check.error);
      return;
    }
    error.clear();
    busy = true;
    submitButton.disabled = true;
    try {
      await api.loginWithEmail(check.email, check.password);
      password.input.value = '';
      await rereadState();
      controller.close();
      renderAll();
      reloadStoreForAccount();
      showToast('登录成功。', 'success');
      setTimeout(() => {
        if (!modal && typeof window.maybeShowAnnouncement === 'function') window.maybeShowAnnouncement();
      }, 0);
    } catch (failure) {
      if (stillOpen(controller)) error.show(errorMessage(failure));
      else showToast(errorMessage(failure), 'error');
    } finally {
      busy = false;
      submitButton.disabled = false;
    }
  }
  onEnter([email, password.input], submit);

  const controller = openModal({
    title: '登录账号',
    size: 'narrow auth-modal',
    body: card,
    footer: [el('span', 'spacer'), submitButton],
    onClose: () => {
      password.input.value = '';
    },
  });
  (email.value ? password.input : email).focus();
}

// --- prompt to bind an e-mail ------------------------------------------------------------

async function showEmailBindingPrompt() {
  const model = accountModel || (await accountModelReady);
  const session = accountSession();
  if (!session || !session.needBindEmail || !model.bindPromptEnabled(state)) return;
  const texts = model.bindPromptTexts(mkt);
  const content = el('div', 'auth-prompt-content');
  if (typeof window.sanitizeAnnouncementHtml === 'function')
    content.innerHTML = window.sanitizeAnnouncementHtml(texts.content);
  else content.textContent = texts.content;
  content.addEventListener('click', (event) => {
    const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!link) return;
    event.preventDefault();
    openExternalUrl(link.getAttribute('href'));
  });
  const later = button(texts.cancelText, 'ghost-button', () => controller.requestClose());
  const go = button(texts.confirmText, 'primary-button', () => showEmailPasswordModal(true));
  const controller = openModal({
    title: texts.title,
    size: 'narrow auth-modal',
    body: content,
    footer: [el('span', 'spacer'), later, go],
  });
}

// --- e-mail settings ------------------------------------------------------------------------

function showEmailSettings() {
  const session = accountSession();
  if (!session) return;
  if (!session.emailBound) {
    showEmailPasswordModal(true);
    return;
  }
  const address = typeof session.email === 'string' ? session.email : '';
  const body = el('div', 'auth-card');
  const line = el('p', 'auth-email-line', '已绑定邮箱：');
  line.append(el('strong', 'auth-email', address));
  body.append(line, el('p', 'auth-tips', '可使用该邮箱和密码登录。重置密码后将自动更新登录状态，无需重新登录。'));
  const controller = openModal({
    title: '邮箱设置',
    size: 'narrow auth-modal',
    body,
    footer: [
      el('span', 'spacer'),
      button('关闭', 'ghost-button', () => controller.requestClose()),
      button('重置密码', 'primary-button', () => showEmailPasswordModal(false, address)),
    ],
  });
}

// --- binding an e-mail, resetting a password ----------------------------------------------

async function showEmailPasswordModal(binding, defaultEmail = '') {
  if (authBusy) return;
  const model = accountModel || (await accountModelReady);
  if (authBusy) return;
  const texts = model.emailPasswordTexts(binding);
  const field = model.emailFieldState(state, binding, defaultEmail);

  const error = authErrorLine();
  const notice = el('p', 'auth-notice');
  notice.hidden = true;
  const email = authInput('email', {
    maxLength: model.EMAIL_MAX_LENGTH,
    value: field.value,
    placeholder: '请输入邮箱',
    autocomplete: 'email',
  });
  email.readOnly = field.readOnly;
  // No length limit on the element itself: a pasted "123-456" must keep all
  // six digits; the cleaning below keeps at most six.
  const code = authInput('text', { placeholder: '6位数字验证码', autocomplete: 'one-time-code' });
  code.inputMode = 'numeric';
  code.addEventListener('input', () => {
    const cleaned = model.cleanEmailCode(code.value);
    if (cleaned !== code.value) code.value = cleaned;
  });
  const password = passwordInput('8至64个字符');
  const confirmField = passwordInput('再次输入密码');
  for (const input of [email, code, password.input, confirmField.input])
    input.addEventListener('input', () => error.clear());

  let sending = false;
  let submitting = false;
  const sendButton = button('发送验证码', 'ghost-button auth-send-code', () => sendCode());
  const cooldown = model.createCooldown({
    setInterval: (fn, ms) => window.setInterval(fn, ms),
    clearInterval: (handle) => window.clearInterval(handle),
    onChange: () => syncButtons(),
  });
  const submitButton = button(texts.submitText, 'primary-button auth-confirm', () => submit());
  const secondaryButton = button(texts.secondaryText, 'ghost-button', () => {
    if (submitting) return;
    if (binding) {
      controller.requestClose();
      return;
    }
    if (accountSession()) showEmailSettings();
    else showEmailLoginModal(email.value.trim());
  });
  function syncButtons() {
    sendButton.textContent = model.sendCodeLabel(cooldown.remaining);
    sendButton.disabled = cooldown.running || sending || submitting;
    submitButton.disabled = submitting;
    secondaryButton.disabled = submitting;
  }

  async function sendCode() {
    if (sending || submitting || cooldown.running) return;
    const address = email.value.trim();
    if (!model.isValidEmail(address)) {
      error.show(model.MESSAGES.emailInvalid);
      return;
    }
    error.clear();
    notice.hidden = true;
    sending = true;
    cooldown.start();
    try {
      await api.sendEmailCode(address, binding);
      notice.textContent = texts.codeSent;
      notice.hidden = false;
    } catch (failure) {
      cooldown.stop();
      error.show(errorMessage(failure));
    } finally {
      sending = false;
      syncButtons();
    }
  }

  async function submit() {
    if (submitting) return;
    const check = model.checkEmailPasswordForm({
      email: email.value,
      code: code.value,
      password: password.input.value,
      confirm: confirmField.input.value,
    });
    if (check.error) {
      error.show(check.error);
      return;
    }
    error.clear();
    const hadSession = Boolean(accountSession());
    submitting = true;
    syncButtons();
    try {
      if (binding) await api.bindEmail(check.data);
      else await api.resetEmailPassword(check.data);
      await rereadState();
      submitting = false;
      controller.close();
      renderAll();
      if (hadSession) reloadStoreForAccount();
      showToast(model.emailPasswordDoneText(binding, hadSession), 'success');
      if (!binding && !hadSession) showEmailLoginModal(check.data.email);
    } catch (failure) {
      submitting = false;
      syncButtons();
      if (stillOpen(controller)) error.show(errorMessage(failure));
      else showToast(errorMessage(failure), 'error');
    }
  }
  onEnter([email, code, password.input, confirmField.input], submit);

  const card = el('div', 'auth-card');
  card.append(
    el('p', 'auth-subtitle', texts.subtitle),
    authField('邮箱', email),
    authField('邮箱验证码', code, sendButton),
    authField(texts.passwordLabel, password.wrap),
    authField('确认密码', confirmField.wrap),
    el('p', 'auth-tips', '密码为8至64个字符。'),
    notice,
    error.node,
  );

  const controller = openModal({
    title: texts.title,
    size: 'narrow auth-modal',
    body: card,
    footer: [el('span', 'spacer'), secondaryButton, submitButton],
    closeGuard: () => !submitting,
    onClose: () => {
      cooldown.stop();
      code.value = '';
      password.input.value = '';
      confirmField.input.value = '';
    },
  });
  syncButtons();
  (email.readOnly || email.value ? code : email).focus();
}

// --- logout and the automatic login prompt ------------------------------------------------------

async function logoutAccount() {
  const logout = $('logout-button');
  if (!logout || logout.hidden || logout.disabled) return;
  logoutBusy = true;
  renderAccount();
  try {
    await api.logout();
    await refreshState();
    showToast('已退出登录。', 'success');
  } catch (failure) {
    showToast(errorMessage(failure), 'error');
  } finally {
    logoutBusy = false;
    renderAccount();
  }
}

// The server refused the session (it expired, or the server forgot it) and
// the native side has ended it; the "state" event before this one already
// shows the signed-out panels. Offer the login with the server's words,
// unless a login runs or a dialog that cannot be left is open.
async function showSessionExpired(payload) {
  const model = accountModel || (await accountModelReady);
  const notice = model.sessionExpiredNotice(payload);
  setStatus(notice);
  if (authBusy || accountSession() || (modal && !modal.closable)) return;
  await showLoginModal({ notice });
}

function maybeAutoLogin() {
  if (autoLoginShown || !state || accountSession()) return;
  autoLoginShown = true;
  showLoginModal({ focus: false });
}

// --- sidebar account panel --------------------------------------------------------------------

function renderAccount() {
  if (accountModel) {
    const view = accountModel.accountView(state, { authBusy, logoutBusy }, mkt);
    for (const node of $$('.js-auth-status')) {
      node.textContent = view.status;
      node.title = view.tooltip;
    }
    for (const node of $$('.js-points')) {
      node.textContent = view.points;
      node.title = view.tooltip;
    }
    for (const node of $$('.js-login-button')) {
      node.textContent = view.login.label;
      node.disabled = view.login.disabled;
    }
    const logout = $('logout-button');
    if (logout) {
      logout.hidden = view.logout.hidden;
      logout.disabled = view.logout.disabled;
      logout.textContent = view.logout.label;
    }
  }
  callIfDefined('renderVersionLabel');
  callIfDefined('renderCursorSize');
}

document.addEventListener('click', (event) => {
  const target = event.target instanceof Element ? event.target : null;
  if (!target) return;
  if (target.closest('.js-login-button')) showLoginModal();
  else if (target.closest('#logout-button')) logoutAccount();
});
