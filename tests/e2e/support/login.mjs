// The login code as a user enters it in the real app: a paste into the first
// box of the login dialog, then "确认登录". `main` evaluates in the main window.
export function enterLoginCode(main, code) {
  return main(`(() => {
  const data = new DataTransfer();
  data.setData('text/plain', ${JSON.stringify(code)});
  document.querySelector('.auth-code-box').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  document.querySelector('.modal .auth-confirm').click();
})()`);
}
