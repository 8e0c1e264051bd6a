// One save at a time for the pet settings editors: while a save runs the
// editor is inert and marked busy, without disabling or repainting its fields.

// Locks `root`; the returned function restores its earlier inert and busy
// states and gives the focus back to the element that had it, when that
// element is still in the page, not disabled, and nothing else took the focus.
export function lockSettings(root) {
  const doc = root.ownerDocument;
  const wasInert = root.inert;
  const busy = root.getAttribute('aria-busy');
  const active = doc.activeElement;
  const hadFocus = active && active !== doc.body && active !== doc.documentElement ? active : null;
  root.inert = true;
  root.setAttribute('aria-busy', 'true');
  let done = false;
  return function unlock() {
    if (done) return;
    done = true;
    root.inert = wasInert;
    if (busy === null) root.removeAttribute('aria-busy');
    else root.setAttribute('aria-busy', busy);
    const now = doc.activeElement;
    const free = !now || now === doc.body || now === doc.documentElement || now === hadFocus;
    if (hadFocus && free && hadFocus.isConnected && !hadFocus.disabled && now !== hadFocus) hadFocus.focus();
  };
}
