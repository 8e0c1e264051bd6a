// Which operations of the main window's API need an account in the workshop,
// and the wrapper that asks for the login before them.

export const LOGIN_OPS = Object.freeze([
  'saveCatWorkshop',
  'importCatConfig',
  'exportCatConfig',
  'setCatMcpEnabled',
  'publishCatWork',
  'acquireCatWork',
  'setCatWorkPublished',
  'getCatResource',
  'getPublishedCat',
]);
const LOGIN_SET = new Set(LOGIN_OPS);

// Asks for the login ("请先登录", the login dialog opens) unless the user is
// logged in.
export async function ensureLoggedIn(a) {
  if (typeof a.isLoggedIn === 'function' && !(await a.isLoggedIn())) {
    if (typeof a.requestLogin === 'function') a.requestLogin();
    throw new Error('请先登录');
  }
}

// The main window's API with the operations that need an account asking for
// the login first. The draft's own saves (after an edit, on hiding, before the
// AI tab starts) keep it on this computer and need no account: they call the
// plain API; saving a work from the save panel asks for the login.
export function loginGuarded(api) {
  return () => {
    const a = api();
    const wrap =
      (name) =>
      async (...args) => {
        await ensureLoggedIn(a);
        return a[name](...args);
      };
    return new Proxy(a, {
      get: (t, name) => (typeof t[name] === 'function' && LOGIN_SET.has(name) ? wrap(name) : t[name]),
    });
  };
}
