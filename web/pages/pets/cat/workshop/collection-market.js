// The collection ("zozar"): the local works list, works published by all
// users (browse, acquire, apply), the user's own published works with their
// listing status, and the publishing dialog of a local work. Everything the
// server sends (names, descriptions, remarks) is inserted as text.
//
// createCollectionMarket({api, onApply, onLocal, localRoot, doc})
//   → {root, publish(work), showLocal(), refresh(), reset(), hide()}

import { nodeBuilder } from '../../../../utils/dom.js';
import { SCOPES, isLoginError } from './market-texts.js';
import { paintList } from './market-cards.js';
import { closeDialog } from './market-dialogs.js';
import { publishDialog } from './market-publish.js';
import { messageOf } from '../../../../utils/values.js';

export { SCOPES, PAGE_SIZE, priceText, reviewLabel, pageCount, publishResult, emptyText } from './market-texts.js';

async function coverOf(appearance) {
  const { createCoatPreviewImages } = await import('../rendering/coat-preview.js');
  const [url] = await createCoatPreviewImages([appearance]);
  if (typeof url !== 'string') throw new Error('封面生成失败，请稍后重试。');
  return url;
}

// The collection's frame: the scope tabs, the head with the hint and
// "刷新", the "显示我发布的小猫" switch, the status line, the local works
// (when given), the grid and the pager.
function marketLayout(node, button, localRoot) {
  const root = node('section', 'cat-market');
  const css = node('link');
  css.rel = 'stylesheet';
  css.href = new URL('./cat-market.css', import.meta.url).href;
  const tabs = node('div', 'cm-scopes');
  tabs.setAttribute('role', 'tablist');
  const content = node('div', 'cm-content');
  const head = node('header', 'cm-head');
  const hint = node('p', 'cm-hint');
  const refreshBtn = button('刷新', 'cw-button');
  head.append(hint, refreshBtn);
  const toolbar = node('label', 'switch-row cm-mine');
  const mine = node('input', 'switch');
  mine.type = 'checkbox';
  mine.checked = true;
  toolbar.append(node('span', '', '显示我发布的小猫'), mine);
  const status = node('p', 'cm-status');
  status.setAttribute('role', 'status');
  const grid = node('div', 'cm-grid');
  const pager = node('div', 'cm-pager');
  content.append(head, toolbar, status, ...(localRoot ? [localRoot] : []), grid, pager);
  root.append(css, tabs, content);
  return { root, tabs, hint, refreshBtn, toolbar, mine, status, grid, pager };
}

// The scope buttons, with arrow keys, Home and End moving between them.
function scopeTabs(m) {
  const scopeButtons = SCOPES.map((sc) => {
    const b = m.button(sc.label, 'cm-scope', () => m.choose(sc.id));
    b.dataset.scope = sc.id;
    b.setAttribute('role', 'tab');
    m.tabs.append(b);
    return b;
  });
  m.tabs.addEventListener('keydown', (e) => {
    const ids = SCOPES.map((x) => x.id);
    const i = ids.indexOf(m.s.scope);
    const next = {
      ArrowDown: ids[(i + 1) % 4],
      ArrowRight: ids[(i + 1) % 4],
      ArrowUp: ids[(i + 3) % 4],
      ArrowLeft: ids[(i + 3) % 4],
      Home: ids[0],
      End: ids[3],
    }[e.key];
    if (!next) return;
    e.preventDefault();
    m.choose(next);
    scopeButtons[ids.indexOf(next)].focus();
  });
  return scopeButtons;
}

function loginState(m) {
  const { node, button } = m;
  m.grid.replaceChildren();
  m.pager.replaceChildren();
  const box = node('div', 'cm-empty');
  box.append(
    node('strong', '', '登录后查看小猫作品'),
    node('p', '', '登录后，发现更多小猫，管理你的发布和收藏。'),
    button('去登录', 'cw-button primary', () => m.api().requestLogin?.()),
  );
  m.grid.append(box);
}

// Loads the current page of the scope; only the newest request paints.
async function load(m) {
  const { s, status, api } = m;
  if (s.scope === 'local') return;
  const request = ++s.request;
  status.textContent = '加载中…';
  try {
    if (typeof api().isLoggedIn === 'function' && !(await api().isLoggedIn())) {
      if (request === s.request) {
        status.textContent = '';
        loginState(m);
      }
      return;
    }
    const answer = await api().listPublishedCats({ scope: s.scope, pageNum: s.page, includeMine: s.includeMine });
    if (request !== s.request) return;
    status.textContent = '';
    paintList(m, answer);
  } catch (error) {
    if (request !== s.request) return;
    const text = m.messageOf(error);
    if (isLoginError(text)) {
      status.textContent = '';
      loginState(m);
      return;
    }
    m.grid.replaceChildren();
    status.textContent = '小猫作品暂时没加载出来，请稍后点击刷新重试。';
  }
}

export function createCollectionMarket({
  api,
  onApply = async () => {},
  onLocal = () => {},
  localRoot = null,
  doc = document,
  renderCover = coverOf,
}) {
  const node = nodeBuilder(doc);
  const button = (text, className, onClick) => {
    const b = node('button', className, text);
    b.type = 'button';
    if (onClick) b.addEventListener('click', onClick);
    return b;
  };
  const layout = marketLayout(node, button, localRoot);
  // The context the list, the dialogs and the publishing share.
  const m = {
    ...layout,
    node,
    button,
    api,
    onApply,
    renderCover,
    s: { scope: 'local', page: 1, includeMine: true, request: 0, dialog: null },
    messageOf,
    load: () => load(m),
    choose,
  };
  const { s } = m;
  layout.refreshBtn.addEventListener('click', () => m.load());
  const scopeButtons = scopeTabs(m);
  layout.mine.addEventListener('change', () => {
    s.includeMine = layout.mine.checked;
    s.page = 1;
    m.load();
  });

  function paintHead() {
    for (const b of scopeButtons) {
      const on = b.dataset.scope === s.scope;
      b.classList.toggle('active', on);
      b.setAttribute('aria-selected', String(on));
      b.tabIndex = on ? 0 : -1;
    }
    layout.hint.textContent = SCOPES.find((x) => x.id === s.scope).hint;
    layout.refreshBtn.hidden = s.scope === 'local';
    layout.toolbar.hidden = s.scope !== 'public';
    if (localRoot) localRoot.hidden = s.scope !== 'local';
  }
  function choose(id) {
    s.scope = id;
    s.page = 1;
    paintHead();
    onLocal(id === 'local');
    if (id === 'local') {
      s.request += 1;
      layout.grid.replaceChildren();
      layout.pager.replaceChildren();
      layout.status.textContent = '';
      return;
    }
    m.load();
  }

  paintHead();
  return {
    root: layout.root,
    publish: (work) => publishDialog(m, work),
    showLocal: () => choose('local'),
    refresh: () => m.load(),
    reset() {
      closeDialog(m);
      s.includeMine = true;
      layout.mine.checked = true;
      choose('local');
    },
    hide() {
      s.request += 1;
      closeDialog(m);
    },
    get scope() {
      return s.scope;
    },
  };
}
