// One try-on's state and the steps every part of it takes: the status line,
// posting to the frame, stopping the frame's cat, and closing the try-on.
// The session object is made by openStoreExperience (store-experience.js).

import { ownOrigin } from './store-experience-protocol.js';
import {} from '../../utils/values.js';

export function setStatus(t, text) {
  if (t.statusLine) {
    t.statusLine.textContent = text;
    t.statusLine.hidden = !text;
  }
}

export function stopFrame(t) {
  try {
    t.frame?.contentWindow?.disposeStorePreview?.();
  } catch {
    /* gone */
  }
}

export const post = (t, message) =>
  t.frame?.contentWindow?.postMessage({ ...message, requestId: t.requestId }, ownOrigin(t.win));

// Whether the try-on still belongs to the page; one that no longer does closes.
export function current(t) {
  if (t.closed) return false;
  if (!t.isCurrent()) {
    closeTryOn(t, true);
    return false;
  }
  return true;
}

// Everything the try-on holds is dropped; the pop-up closes too unless it is
// already going, and the focus goes back where it was.
export function closeTryOn(t, closeWindow) {
  if (t.closed) return;
  t.closed = true;
  t.unregister();
  clearTimeout(t.timer);
  clearInterval(t.poll);
  t.sequence += 1;
  t.cache.clear();
  t.delivered.clear();
  t.selection.clear();
  t.initialAppearance = null;
  t.listeners.abort();
  stopFrame(t);
  t.frame?.remove();
  t.frame = null;
  t.body?.replaceChildren();
  t.body?.remove();
  t.footer?.remove();
  try {
    t.onClose?.(t.controller);
  } catch (error) {
    console.error(error);
  }
  if (closeWindow) {
    try {
      t.popup.close();
    } catch {
      /* already gone */
    }
  }
  try {
    t.focusBack?.focus?.();
  } catch {
    /* detached */
  }
}
