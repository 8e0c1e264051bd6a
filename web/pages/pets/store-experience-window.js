// The try-on's pop-up once its page has loaded: the fitting column, the
// stage with the status line and the frame, the footer buttons, the
// listeners of both windows, and the first render sent to the frame.

import { MSG, acceptable } from './store-experience-protocol.js';
import { closeTryOn, current, post, setStatus, stopFrame } from './store-experience-session.js';
import { fitFailed, fitted, paintChoices } from './store-experience-fitting.js';
import { errorText as messageOf } from '../../utils/values.js';

export const FRAME_PAGE = '/pages/pets/store-experience.html';
const CATEGORIES = [
  ['headwear', '头饰'],
  ['neckwear', '围饰'],
  ['keyboard', '键鼠套装'],
  ['toy', '玩具'],
  ['rug', '地毯'],
];

function onMessage(t, event) {
  if (!t.frame || !acceptable(event, t.win, [t.frame.contentWindow])) return;
  const data = event.data;
  if (data.requestId !== t.requestId) return;
  if (!current(t)) return;
  switch (data.type) {
    case MSG.close:
      closeTryOn(t, true);
      break;
    case MSG.ready:
      clearTimeout(t.timer);
      t.ready = true;
      setStatus(t, typeof data.message === 'string' ? data.message : '');
      paintChoices(t);
      break;
    case MSG.fitted:
      fitted(t, data);
      break;
    case MSG.fitError:
      fitFailed(t, data);
      break;
    case MSG.error:
      setStatus(t, `预览加载失败：${data.message ?? ''}`);
      break;
    default:
  }
}

// The accessory try-on's slot tabs.
function categoryTabs(t, doc) {
  const tabs = doc.createElement('div');
  tabs.className = 'store-try-categories';
  for (const [id, label] of CATEGORIES) {
    const b = doc.createElement('button');
    b.type = 'button';
    b.dataset.category = id;
    b.textContent = label;
    b.addEventListener('click', () => {
      t.category = id;
      for (const tab of tabs.children) tab.classList.toggle('active', tab === b);
      paintChoices(t);
    });
    if (id === t.category) b.classList.add('active');
    tabs.append(b);
  }
  return tabs;
}

function fittingBox(t, doc) {
  const box = doc.createElement('aside');
  box.className = 'store-try-fitting';
  const h = doc.createElement('h2');
  h.textContent = t.fitting.kind === 'cat' ? '预览小猫' : '试穿配件';
  box.append(h);
  if (t.fitting.kind === 'accessory') box.append(categoryTabs(t, doc));
  return box;
}

function actionButton(t, doc, action) {
  const run = doc.createElement('button');
  run.type = 'button';
  run.className = 'primary-button';
  run.textContent = action.label;
  run.disabled = Boolean(action.disabled);
  run.addEventListener('click', async () => {
    if (!current(t)) return;
    try {
      await action.run?.();
    } catch (error) {
      setStatus(t, messageOf(error));
      return;
    }
    closeTryOn(t, true);
  });
  return run;
}

// The footer; answers its close button, which takes the focus.
function footerOf(t, doc) {
  t.footer = doc.createElement('footer');
  t.footer.className = 'store-try-footer';
  const closeButton = doc.createElement('button');
  closeButton.type = 'button';
  closeButton.className = 'ghost-button';
  closeButton.textContent = '关闭预览';
  closeButton.addEventListener('click', () => closeTryOn(t, true));
  t.footer.append(closeButton);
  if (t.action) t.footer.append(actionButton(t, doc, t.action));
  return closeButton;
}

function listen(t) {
  const { popup } = t;
  const opts = { signal: t.listeners.signal };
  popup.addEventListener('message', (event) => onMessage(t, event), opts);
  popup.addEventListener('pagehide', () => closeTryOn(t, false), opts);
  popup.addEventListener('beforeunload', () => closeTryOn(t, false), opts);
  popup.addEventListener(
    'keydown',
    (event) => {
      if (event.key === 'Escape') closeTryOn(t, true);
    },
    opts,
  );
  t.win.addEventListener('pagehide', () => closeTryOn(t, true), opts);
}

// The fitting candidates, then the payload once the frame has loaded.
function startLoading(t, frameLoaded) {
  if (t.fitting) {
    Promise.resolve()
      .then(() => t.fitting.items())
      .then(
        (list) => {
          if (t.closed) return;
          t.candidates = Array.isArray(list) ? list : [];
          paintChoices(t);
        },
        (error) => console.error(error),
      );
  }
  Promise.all([Promise.resolve().then(() => t.load()), frameLoaded]).then(
    ([payload]) => {
      if (!current(t)) return;
      t.initialAppearance = payload?.appearance ?? null;
      post(t, { type: MSG.render, ...payload });
    },
    (error) => {
      if (t.closed) return;
      setStatus(t, `预览加载失败：${messageOf(error)}`);
      stopFrame(t);
    },
  );
}

export function buildTryOn(t) {
  const { title } = t;
  const doc = t.popup.document;
  const root = doc.getElementById('detached-preview-root');
  if (!root) throw new Error('悬浮预览窗口加载失败');
  doc.title = `${title} · 预览体验`;
  const heading = doc.getElementById('detached-preview-title');
  if (heading) heading.textContent = `${title} · 预览体验`;
  t.body = doc.createElement('div');
  t.body.className = 'store-try-body';
  if (t.fitting) {
    t.choicesBox = fittingBox(t, doc);
    t.body.append(t.choicesBox);
  }
  const stageBox = doc.createElement('div');
  stageBox.className = 'store-try-stage';
  t.statusLine = doc.createElement('p');
  t.statusLine.className = 'store-try-status';
  t.statusLine.setAttribute('role', 'status');
  t.frame = doc.createElement('iframe');
  t.frame.className = 'store-try-frame';
  t.frame.title = `${title}预览体验`;
  stageBox.append(t.statusLine, t.frame);
  t.body.append(stageBox);
  const closeButton = footerOf(t, doc);
  root.replaceChildren(t.body, t.footer);
  root.classList.add('store-try-root');
  setStatus(t, '正在加载预览资源…');
  listen(t);
  const frameLoaded = new Promise((resolve, reject) => {
    t.frame.addEventListener('load', resolve, { once: true });
    t.frame.addEventListener('error', () => reject(new Error('预览窗口加载失败')), { once: true });
  });
  t.frame.src = FRAME_PAGE;
  t.popup.focus?.();
  closeButton.focus();
  startLoading(t, frameLoaded);
}
