// Moves a live preview into a small always-on-top pop-up of its own and back.
// The preview keeps running in this page's script context: the pop-up only
// holds the element, and its key presses, pointer releases and blur are
// forwarded to this window, where the preview controls listen.
//
// installDetachedPreview({preview, host, toolbar, title, layout}) → {dock, open, detached}
//   preview  the element that moves (the stage with the canvas)
//   host     the element whose id names the pop-up window
//   layout   the element marked "is-detached" while the preview is away

export const DETACHED_PAGE = '/pages/pets/detached-preview.html';
export const DETACHED_FEATURES = 'popup,width=760,height=720';
export const DETACH_TITLE = '在置顶窗口中查看和操作预览';
export const OPEN_FAILED_TITLE = '悬浮窗口未能打开，请重新打开设置后重试';
const READY_POLL_MS = 50;
const READY_LIMIT_MS = 15000;

export const popupName = (host) => `fernwick-preview-${host && host.id ? host.id : 'workshop'}`;

const isFormField = (target) =>
  Boolean(
    target &&
    target.closest &&
    target.closest('input, textarea, select, [contenteditable=""], [contenteditable="true"]'),
  );

// The pop-up's keys (outside its form fields), pointer releases and blur
// reach `win` as copies; the pop-up closing docks the preview.
function forwardEvents(win, popupWindow, signal, dock) {
  const opts = { signal };
  const keys = (event) => {
    if (isFormField(event.target)) return;
    const copy = new win.KeyboardEvent(event.type, {
      key: event.key,
      code: event.code,
      repeat: event.repeat,
      location: event.location,
      ctrlKey: event.ctrlKey,
      shiftKey: event.shiftKey,
      altKey: event.altKey,
      metaKey: event.metaKey,
      bubbles: true,
      cancelable: true,
    });
    if (!win.dispatchEvent(copy)) event.preventDefault();
  };
  popupWindow.addEventListener('keydown', keys, opts);
  popupWindow.addEventListener('keyup', keys, opts);
  popupWindow.addEventListener(
    'pointerup',
    (event) => {
      win.dispatchEvent(
        new win.PointerEvent('pointerup', {
          button: event.button,
          buttons: event.buttons,
          clientX: event.clientX,
          clientY: event.clientY,
          pointerId: event.pointerId,
          pointerType: event.pointerType,
          bubbles: true,
        }),
      );
    },
    opts,
  );
  popupWindow.addEventListener('blur', () => win.dispatchEvent(new win.Event('blur')), opts);
  popupWindow.addEventListener('beforeunload', () => dock(), opts);
  popupWindow.addEventListener('pagehide', () => dock(), opts);
}

export function installDetachedPreview({ preview, host, toolbar, title = '预览', layout = null }) {
  const doc = preview.ownerDocument;
  const win = doc.defaultView;
  const button = doc.createElement('button');
  button.type = 'button';
  button.className = 'ghost-button pet-preview-detach';
  button.textContent = '脱离预览';
  button.title = DETACH_TITLE;
  toolbar?.append(button);

  let popup = null;
  let placeholder = null;
  let note = null;
  let forwarding = null;
  let waiting = null;

  function forward(popupWindow) {
    forwarding?.abort();
    forwarding = new AbortController();
    forwardEvents(win, popupWindow, forwarding.signal, () => dock());
  }

  function attach(popupWindow) {
    const popupDoc = popupWindow.document;
    const root = popupDoc.getElementById('detached-preview-root');
    if (!root || popup !== popupWindow) return;
    popupDoc.title = `${title} · 悬浮预览`;
    const heading = popupDoc.getElementById('detached-preview-title');
    if (heading) heading.textContent = title;
    placeholder = doc.createComment('detached preview');
    preview.before(placeholder);
    note = doc.createElement('div');
    note.className = 'pet-preview-placeholder';
    note.textContent = '预览已在悬浮窗口中显示';
    placeholder.after(note);
    root.append(preview);
    layout?.classList.add('is-detached');
    button.textContent = '收回预览';
    forward(popupWindow);
  }

  function waitForPage(popupWindow) {
    clearInterval(waiting);
    const started = Date.now();
    waiting = setInterval(() => {
      let ready = false;
      try {
        ready =
          popupWindow.closed ||
          (popupWindow.document.readyState === 'complete' &&
            Boolean(popupWindow.document.getElementById('detached-preview-root')));
      } catch {
        ready = false;
      }
      if (ready || Date.now() - started > READY_LIMIT_MS) {
        clearInterval(waiting);
        waiting = null;
        if (!popupWindow.closed && ready) attach(popupWindow);
        else if (popup === popupWindow && !placeholder) popup = null;
      }
    }, READY_POLL_MS);
  }

  function open() {
    if (popup && !popup.closed) return popup;
    let opened = null;
    try {
      opened = win.open(DETACHED_PAGE, popupName(host), DETACHED_FEATURES);
    } catch {
      opened = null;
    }
    if (!opened) {
      button.title = OPEN_FAILED_TITLE;
      return null;
    }
    button.title = DETACH_TITLE;
    popup = opened;
    waitForPage(opened);
    return opened;
  }

  function dock() {
    clearInterval(waiting);
    waiting = null;
    forwarding?.abort();
    forwarding = null;
    const wasOpen = popup;
    popup = null;
    if (placeholder) {
      placeholder.replaceWith(preview);
      note?.remove();
      placeholder = null;
      note = null;
      layout?.classList.remove('is-detached');
      button.textContent = '脱离预览';
      win.dispatchEvent(new win.Event('blur'));
    }
    if (wasOpen && !wasOpen.closed) {
      try {
        wasOpen.close();
      } catch {
        /* already gone */
      }
    }
  }

  button.addEventListener('click', () => {
    if (popup && !popup.closed) dock();
    else open();
  });
  win.addEventListener('pagehide', () => dock());

  return {
    dock,
    open,
    button,
    get detached() {
      return Boolean(placeholder);
    },
  };
}
