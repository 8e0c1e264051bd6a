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
import { MSG, acceptable, ownOrigin } from './store-experience-protocol.js';

export const FRAME_PAGE = '/pages/pets/store-experience.html';
export const POPUP_FEATURES = 'popup,width=1100,height=860';
export const OPEN_FAILED = '悬浮预览未能打开，请重新打开设置后重试';
export const READY_TIMEOUT_MS = 150000;
const PAGE_POLL_MS = 50;
const PAGE_LIMIT_MS = 15000;
const CATEGORIES = [
  ['headwear', '头饰'],
  ['neckwear', '围饰'],
  ['keyboard', '键鼠套装'],
  ['toy', '玩具'],
  ['rug', '地毯'],
];

const messageOf = (error) => (error instanceof Error ? error.message : String(error));
const open = new Map(); // fitting kind -> controller (one try-on of a kind at a time)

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
  let popup = null;
  try {
    popup = win.open(DETACHED_PAGE, `fernwick-store-preview-${win.crypto.randomUUID()}`, POPUP_FEATURES);
  } catch {
    popup = null;
  }
  if (!popup) throw new Error(OPEN_FAILED);

  const focusBack = win.document.activeElement;
  let closed = false;
  let ready = false;
  let busy = false;
  let sequence = 0;
  let frame = null;
  let body = null;
  let footer = null;
  let statusLine = null;
  let timer = null;
  let poll = null;
  let initialAppearance = null;
  let category = 'headwear';
  const selection = new Map(); // slot -> selected id (null: none)
  const cache = new Map(); // "kind:id" -> payload promise
  const delivered = new Set(); // accessory ids the frame holds
  const listeners = new AbortController();

  const controller = {
    requestClose: () => close(true),
    get window() {
      return popup;
    },
    requestId,
  };
  open.set(kind, controller);

  const setStatus = (text) => {
    if (statusLine) {
      statusLine.textContent = text;
      statusLine.hidden = !text;
    }
  };
  const stopFrame = () => {
    try {
      frame?.contentWindow?.disposeStorePreview?.();
    } catch {
      /* gone */
    }
  };
  const post = (message) => frame?.contentWindow?.postMessage({ ...message, requestId }, ownOrigin(win));
  const current = () => {
    if (closed) return false;
    if (!isCurrent()) {
      close(true);
      return false;
    }
    return true;
  };

  function close(closeWindow) {
    if (closed) return;
    closed = true;
    if (open.get(kind) === controller) open.delete(kind);
    clearTimeout(timer);
    clearInterval(poll);
    sequence += 1;
    cache.clear();
    delivered.clear();
    selection.clear();
    initialAppearance = null;
    listeners.abort();
    stopFrame();
    frame?.remove();
    frame = null;
    body?.replaceChildren();
    body?.remove();
    footer?.remove();
    try {
      onClose?.(controller);
    } catch (error) {
      console.error(error);
    }
    if (closeWindow) {
      try {
        popup.close();
      } catch {
        /* already gone */
      }
    }
    try {
      focusBack?.focus?.();
    } catch {
      /* detached */
    }
  }

  // --- fitting choices ---------------------------------------------------------------------

  let choicesBox = null;
  let candidates = [];
  const slotOf = () => (fitting.kind === 'cat' ? 'cat' : category);

  function paintChoices() {
    if (!choicesBox) return;
    const slot = slotOf();
    const list = fitting.kind === 'cat' ? candidates : candidates.filter((c) => c.category === category);
    const first = fitting.kind === 'cat' ? '初始小猫' : category === 'keyboard' ? '默认键鼠' : '不使用';
    const doc = popup.document;
    const grid = doc.createElement('div');
    grid.className = 'store-try-choices';
    const chosen = selection.has(slot) ? selection.get(slot) : null;
    const button = (label, id, cover) => {
      const b = doc.createElement('button');
      b.type = 'button';
      b.className = 'store-try-choice';
      b.dataset.choice = id ?? '';
      b.disabled = !ready || busy;
      b.setAttribute('aria-pressed', String(chosen === id));
      const pic = doc.createElement('span');
      pic.className = 'store-try-cover';
      if (cover) {
        const img = doc.createElement('img');
        img.alt = '';
        img.src = cover;
        pic.append(img);
      } else pic.textContent = id === null ? '—' : '猫';
      const name = doc.createElement('span');
      name.textContent = label;
      b.append(pic, name);
      b.addEventListener('click', () => choose(id === null ? null : list.find((c) => c.id === id)));
      return b;
    };
    grid.append(button(first, null, null));
    for (const c of list) grid.append(button(c.name || c.id, c.id, c.coverUrl || c.cover || null));
    if (!list.length) {
      const none = doc.createElement('p');
      none.className = 'store-try-empty';
      none.textContent = `暂无可预览的${fitting.kind === 'cat' ? '小猫' : '配件'}`;
      grid.append(none);
    }
    choicesBox.querySelector('.store-try-choices')?.remove();
    choicesBox.append(grid);
  }

  async function choose(candidate) {
    if (closed || !ready || busy) return;
    if (!current()) return;
    const mine = ++sequence;
    busy = true;
    setStatus('');
    paintChoices();
    const slot = slotOf();
    const id = candidate ? candidate.id : null;
    try {
      let payload;
      if (candidate) {
        const key = `${fitting.kind}:${id}`;
        if (!cache.has(key)) {
          const p = Promise.resolve().then(() => fitting.load(candidate));
          cache.set(key, p);
          p.catch(() => {
            if (cache.get(key) === p) cache.delete(key);
          });
        }
        payload = await cache.get(key);
        if (fitting.kind === 'accessory' && delivered.has(id)) payload = { item: payload.item };
      } else {
        payload = fitting.kind === 'cat' ? { appearance: initialAppearance } : { category: slot };
      }
      if (mine !== sequence || !current()) return;
      post({ type: MSG.fit, sequence: mine, kind: fitting.kind, slot, selectedId: id, ...payload });
    } catch (error) {
      if (mine !== sequence) return;
      busy = false;
      setStatus(`搭配加载失败：${messageOf(error)}`);
      paintChoices();
    }
  }

  // --- messages ----------------------------------------------------------------------------

  function onMessage(event) {
    if (!frame || !acceptable(event, win, [frame.contentWindow])) return;
    const data = event.data;
    if (data.requestId !== requestId) return;
    if (!current()) return;
    switch (data.type) {
      case MSG.close:
        close(true);
        break;
      case MSG.ready:
        clearTimeout(timer);
        ready = true;
        setStatus(typeof data.message === 'string' ? data.message : '');
        paintChoices();
        break;
      case MSG.fitted:
        if (data.sequence !== sequence) return;
        busy = false;
        selection.set(data.slot, data.selectedId ?? null);
        if (fitting?.kind === 'accessory' && data.selectedId) {
          delivered.add(data.selectedId);
          const key = `accessory:${data.selectedId}`;
          const p = cache.get(key);
          if (p)
            cache.set(
              key,
              p.then((payload) => ({ item: payload.item })),
            );
        }
        paintChoices();
        break;
      case MSG.fitError:
        if (data.sequence !== sequence) return;
        busy = false;
        if (data.selectedId) {
          cache.delete(`${fitting?.kind}:${data.selectedId}`);
          delivered.delete(data.selectedId);
        }
        setStatus(`搭配加载失败：${data.message ?? ''}`);
        paintChoices();
        break;
      case MSG.error:
        setStatus(`预览加载失败：${data.message ?? ''}`);
        break;
      default:
    }
  }

  // --- the pop-up --------------------------------------------------------------------------

  function build() {
    const doc = popup.document;
    const root = doc.getElementById('detached-preview-root');
    if (!root) throw new Error('悬浮预览窗口加载失败');
    doc.title = `${title} · 预览体验`;
    const heading = doc.getElementById('detached-preview-title');
    if (heading) heading.textContent = `${title} · 预览体验`;
    body = doc.createElement('div');
    body.className = 'store-try-body';
    if (fitting) {
      choicesBox = doc.createElement('aside');
      choicesBox.className = 'store-try-fitting';
      const h = doc.createElement('h2');
      h.textContent = fitting.kind === 'cat' ? '预览小猫' : '试穿配件';
      choicesBox.append(h);
      if (fitting.kind === 'accessory') {
        const tabs = doc.createElement('div');
        tabs.className = 'store-try-categories';
        for (const [id, label] of CATEGORIES) {
          const b = doc.createElement('button');
          b.type = 'button';
          b.dataset.category = id;
          b.textContent = label;
          b.addEventListener('click', () => {
            category = id;
            for (const t of tabs.children) t.classList.toggle('active', t === b);
            paintChoices();
          });
          if (id === category) b.classList.add('active');
          tabs.append(b);
        }
        choicesBox.append(tabs);
      }
      body.append(choicesBox);
    }
    const stageBox = doc.createElement('div');
    stageBox.className = 'store-try-stage';
    statusLine = doc.createElement('p');
    statusLine.className = 'store-try-status';
    statusLine.setAttribute('role', 'status');
    frame = doc.createElement('iframe');
    frame.className = 'store-try-frame';
    frame.title = `${title}预览体验`;
    stageBox.append(statusLine, frame);
    body.append(stageBox);
    footer = doc.createElement('footer');
    footer.className = 'store-try-footer';
    const closeButton = doc.createElement('button');
    closeButton.type = 'button';
    closeButton.className = 'ghost-button';
    closeButton.textContent = '关闭预览';
    closeButton.addEventListener('click', () => close(true));
    footer.append(closeButton);
    if (action) {
      const run = doc.createElement('button');
      run.type = 'button';
      run.className = 'primary-button';
      run.textContent = action.label;
      run.disabled = Boolean(action.disabled);
      run.addEventListener('click', async () => {
        if (!current()) return;
        try {
          await action.run?.();
        } catch (error) {
          setStatus(messageOf(error));
          return;
        }
        close(true);
      });
      footer.append(run);
    }
    root.replaceChildren(body, footer);
    root.classList.add('store-try-root');
    setStatus('正在加载预览资源…');
    const opts = { signal: listeners.signal };
    popup.addEventListener('message', onMessage, opts);
    popup.addEventListener('pagehide', () => close(false), opts);
    popup.addEventListener('beforeunload', () => close(false), opts);
    popup.addEventListener(
      'keydown',
      (event) => {
        if (event.key === 'Escape') close(true);
      },
      opts,
    );
    win.addEventListener('pagehide', () => close(true), opts);
    const frameLoaded = new Promise((resolve, reject) => {
      frame.addEventListener('load', resolve, { once: true });
      frame.addEventListener('error', () => reject(new Error('预览窗口加载失败')), { once: true });
    });
    frame.src = FRAME_PAGE;
    popup.focus?.();
    closeButton.focus();
    if (fitting) {
      Promise.resolve()
        .then(() => fitting.items())
        .then(
          (list) => {
            if (closed) return;
            candidates = Array.isArray(list) ? list : [];
            paintChoices();
          },
          (error) => console.error(error),
        );
    }
    Promise.all([Promise.resolve().then(() => load()), frameLoaded]).then(
      ([payload]) => {
        if (!current()) return;
        initialAppearance = payload?.appearance ?? null;
        post({ type: MSG.render, ...payload });
      },
      (error) => {
        if (closed) return;
        setStatus(`预览加载失败：${messageOf(error)}`);
        stopFrame();
      },
    );
  }

  timer = setTimeout(() => {
    if (closed || ready) return;
    setStatus('预览加载超时，请关闭后重试');
    stopFrame();
  }, READY_TIMEOUT_MS);

  const started = Date.now();
  poll = setInterval(() => {
    let loaded = false;
    try {
      loaded = popup.closed || (popup.document.readyState === 'complete' && popup.location.pathname === DETACHED_PAGE);
    } catch {
      loaded = false;
    }
    if (!loaded && Date.now() - started < PAGE_LIMIT_MS) return;
    clearInterval(poll);
    poll = null;
    if (closed) return;
    if (popup.closed) {
      close(false);
      return;
    }
    try {
      build();
    } catch (error) {
      setStatus(messageOf(error));
      try {
        const root = popup.document.body;
        const p = popup.document.createElement('p');
        p.className = 'store-try-status';
        p.textContent = messageOf(error);
        root.append(p);
      } catch {
        /* nothing to show it in */
      }
    }
  }, PAGE_POLL_MS);

  return controller;
}
