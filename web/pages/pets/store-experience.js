// The shop's try-on: a pop-up (the detached preview page) holding an
// isolated frame that runs its own cat with only the previewed models. This
// side owns the window, the loading state, the fitting choices and the
// clean-up; the frame renders and answers through window messages.
//
// openStoreExperience({title, load, isCurrent, action, onClose, fitting, win}) → {requestClose()}
//   load()        the render payload ({item, resource, appearance})
//   isCurrent()   false once the page closed or the account changed
//   action        {label, disabled, run} for the main button
//   fitting       {kind "cat" | "accessory", items(), load(item)}

import { DETACHED_PAGE } from './detached-preview.js';
import { closeTryOn, setStatus, stopFrame } from './store-experience-session.js';
import { buildTryOn } from './store-experience-window.js';
import { errorText as messageOf } from '../../utils/values.js';

export { FRAME_PAGE } from './store-experience-window.js';
export const POPUP_FEATURES = 'popup,width=1100,height=860';
export const OPEN_FAILED = '悬浮预览未能打开，请重新打开设置后重试';
export const READY_TIMEOUT_MS = 150000;
const PAGE_POLL_MS = 50;
const PAGE_LIMIT_MS = 15000;

const open = new Map(); // fitting kind -> controller (one try-on of a kind at a time)

function openPopup(win) {
  let popup = null;
  try {
    popup = win.open(DETACHED_PAGE, `fernwick-store-preview-${win.crypto.randomUUID()}`, POPUP_FEATURES);
  } catch {
    popup = null;
  }
  if (!popup) throw new Error(OPEN_FAILED);
  return popup;
}

// The pop-up could not be filled: the reason, in the pop-up if it can show it.
function showBuildFailure(t, error) {
  setStatus(t, messageOf(error));
  try {
    const root = t.popup.document.body;
    const p = t.popup.document.createElement('p');
    p.className = 'store-try-status';
    p.textContent = messageOf(error);
    root.append(p);
  } catch {
    /* nothing to show it in */
  }
}

// Waits for the pop-up's page (or gives up waiting), then fills it.
function waitForPage(t) {
  const { popup } = t;
  const started = Date.now();
  t.poll = setInterval(() => {
    let loaded = false;
    try {
      loaded = popup.closed || (popup.document.readyState === 'complete' && popup.location.pathname === DETACHED_PAGE);
    } catch {
      loaded = false;
    }
    if (!loaded && Date.now() - started < PAGE_LIMIT_MS) return;
    clearInterval(t.poll);
    t.poll = null;
    if (t.closed) return;
    if (popup.closed) {
      closeTryOn(t, false);
      return;
    }
    try {
      buildTryOn(t);
    } catch (error) {
      showBuildFailure(t, error);
    }
  }, PAGE_POLL_MS);
}

export function openStoreExperience({
  title,
  load,
  isCurrent = () => true,
  action = null,
  onClose = null,
  fitting = null,
  win = window,
}) {
  const kind = fitting?.kind ?? 'plain';
  open.get(kind)?.requestClose();
  const requestId = win.crypto.randomUUID();
  const popup = openPopup(win);
  const t = {
    win,
    popup,
    title,
    load,
    isCurrent,
    action,
    onClose,
    fitting,
    requestId,
    focusBack: win.document.activeElement,
    closed: false,
    ready: false,
    busy: false,
    sequence: 0,
    frame: null,
    body: null,
    footer: null,
    statusLine: null,
    choicesBox: null,
    candidates: [],
    timer: null,
    poll: null,
    initialAppearance: null,
    category: 'headwear',
    selection: new Map(), // slot -> selected id (null: none)
    cache: new Map(), // "kind:id" -> payload promise
    delivered: new Set(), // accessory ids the frame holds
    listeners: new AbortController(),
    unregister: () => {
      if (open.get(kind) === t.controller) open.delete(kind);
    },
  };
  t.controller = {
    requestClose: () => closeTryOn(t, true),
    get window() {
      return popup;
    },
    requestId,
  };
  open.set(kind, t.controller);

  t.timer = setTimeout(() => {
    if (t.closed || t.ready) return;
    setStatus(t, '预览加载超时，请关闭后重试');
    stopFrame(t);
  }, READY_TIMEOUT_MS);
  waitForPage(t);
  return t.controller;
}
