// The pet settings editor's vertical tabs: one pane per entry, cat-only
// entries hidden for the beagle, keyboard moves between the visible tabs,
// and the data, reminder and life views made visible (which starts their
// polling) only while the page is shown, their tab is selected and the pet is
// a cat. Views whose module is missing show a short note instead.
//
// installBuddyLayout(root, {panes, getStats, getFocus, controlFocus, getLife, configureLife, controlLife, api})
//   → {sync(isDog), setVisible(flag), select(id), selected, pane(id)}

import { strokeIcon } from '../../utils/dom.js';

export const LAYOUT_ENTRIES = Object.freeze([
  { id: 'coat', tab: '外观', title: '外观', catOnly: true },
  { id: 'wardrobe', tab: '装扮', title: '装扮', catOnly: true },
  { id: 'input', tab: '常规', title: '常规设置', catOnly: false },
  { id: 'interaction', tab: '行为', title: '行为设置', catOnly: false },
  { id: 'desk', tab: '布置', title: '桌面布置', catOnly: false },
  { id: 'state', tab: '状态', title: '状态控制', catOnly: true },
  { id: 'data', tab: '数据', title: '', catOnly: true },
  { id: 'focus', tab: '提醒', title: '', catOnly: true },
  { id: 'life', tab: '生活', title: '', catOnly: true },
]);

export const DEFAULT_TAB = 'input';
export const UNAVAILABLE_NOTE = '此功能暂不可用。';

// The tab after `current` when moving by `key` among the visible ids.
export function nextTab(visible, current, key) {
  if (!visible.length) return current;
  const i = Math.max(0, visible.indexOf(current));
  if (key === 'Home') return visible[0];
  if (key === 'End') return visible[visible.length - 1];
  if (key === 'ArrowDown') return visible[(i + 1) % visible.length];
  if (key === 'ArrowUp') return visible[(i - 1 + visible.length) % visible.length];
  return current;
}

export const visibleTabs = (isDog) => LAYOUT_ENTRIES.filter((e) => !(isDog && e.catOnly)).map((e) => e.id);

// A tab's line icon: a few strokes on a 24 × 24 view box.
const ICONS = {
  coat: 'M6 8l3-4 3 3 3-3 3 4v10a2 2 0 0 1-2 2H8a2 2 0 0 1-2-2z',
  wardrobe: 'M12 4a2 2 0 0 1 2 2l7 6H3l7-6 M3 12v2h18v-2',
  input: 'M3 7h18v10H3z M7 11h1 M11 11h1 M15 11h1 M7 14h10',
  interaction: 'M12 20s-7-4.5-7-10a4 4 0 0 1 7-2.5A4 4 0 0 1 19 10c0 5.5-7 10-7 10z',
  desk: 'M3 10h18 M5 10v9 M19 10v9 M8 6h8v4H8z',
  state: 'M5 4v16 M5 5h11l-2 4 2 4H5',
  data: 'M4 20V10 M10 20V4 M16 20v-7 M22 20H2',
  focus: 'M12 7v5l3 2 M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18z',
  life: 'M4 14h16l-2 6H6z M8 14a4 4 0 0 1 8 0',
};

const icon = (doc, id) => strokeIcon(ICONS[id] || ICONS.input, { width: 2 }, doc);

export function unavailable(doc, text = UNAVAILABLE_NOTE) {
  const note = doc.createElement('p');
  note.className = 'pet-module-missing';
  note.textContent = text;
  return note;
}

// The views of the data, reminder and life tabs: module, how to create it.
const VIEWS = {
  data: {
    module: './activity-stats-view.js',
    create: (m, o) =>
      m.createActivityStatsView(
        o.getStats,
        {
          onOpenInputStats: () => o.root.ownerDocument.getElementById('tab-stats')?.click(),
          onOpenTab: o.openTab,
        },
        { document: o.root.ownerDocument },
      ),
  },
  focus: {
    module: './focus-view.js',
    create: (m, o, pane) =>
      m.mountFocusView
        ? m.mountFocusView(pane, o.api?.())
        : m.createFocusView({ getFocus: o.getFocus, controlFocus: o.controlFocus }),
  },
  life: {
    module: './life-view.js',
    create: (m, o) =>
      m.createLifeView(
        { getLife: o.getLife, configureLife: o.configureLife, controlLife: o.controlLife },
        { document: o.root.ownerDocument },
      ),
  },
};

export function installBuddyLayout(root, options = {}) {
  const doc = root.ownerDocument;
  const tabs = doc.createElement('nav');
  tabs.className = 'pet-settings-tabs';
  tabs.setAttribute('role', 'tablist');
  tabs.setAttribute('aria-orientation', 'vertical');
  tabs.setAttribute('aria-label', '设置分类');
  const body = doc.createElement('div');
  body.className = 'pet-settings-body';
  const buttons = new Map();
  const panes = new Map();
  const views = new Map();
  let selected = DEFAULT_TAB;
  let isDog = false;
  let shown = false;

  for (const entry of LAYOUT_ENTRIES) {
    const button = doc.createElement('button');
    button.type = 'button';
    button.className = 'pet-settings-tab';
    button.id = `pet-tab-${entry.id}`;
    button.dataset.tab = entry.id;
    button.setAttribute('role', 'tab');
    button.append(icon(doc, entry.id), doc.createTextNode(entry.tab));
    tabs.append(button);
    buttons.set(entry.id, button);

    const pane = doc.createElement('section');
    pane.className = 'pet-settings-pane';
    pane.id = `pet-pane-${entry.id}`;
    pane.dataset.pane = entry.id;
    pane.setAttribute('role', 'tabpanel');
    pane.setAttribute('aria-labelledby', button.id);
    if (entry.title) {
      const h = doc.createElement('h3');
      h.textContent = entry.title;
      pane.append(h);
    }
    const content = options.panes?.[entry.id];
    if (content) pane.append(content);
    else if (!VIEWS[entry.id]) pane.append(unavailable(doc));
    body.append(pane);
    panes.set(entry.id, pane);
  }
  root.replaceChildren(tabs, body);

  function loadView(id) {
    if (views.has(id) || !VIEWS[id]) return views.get(id);
    const spec = VIEWS[id];
    const pane = panes.get(id);
    const pending = import(spec.module)
      .then((m) => {
        const view = spec.create(m, { ...options, openTab: select, root }, pane);
        if (view && view.root && !view.root.isConnected) pane.append(view.root);
        views.set(id, view);
        syncViews();
        return view;
      })
      .catch((error) => {
        console.error(error);
        pane.append(unavailable(doc));
        views.set(id, null);
        return null;
      });
    views.set(id, pending);
    return pending;
  }

  function syncViews() {
    for (const [id, view] of views) {
      if (!view || typeof view.setVisible !== 'function') continue;
      view.setVisible(shown && !isDog && selected === id);
    }
  }

  function paintTabs() {
    const visible = visibleTabs(isDog);
    for (const [id, button] of buttons) {
      const on = id === selected;
      button.hidden = !visible.includes(id);
      button.classList.toggle('active', on);
      button.setAttribute('aria-selected', String(on));
      button.tabIndex = on ? 0 : -1;
      panes.get(id).hidden = !on;
    }
  }

  function select(id) {
    if (!buttons.has(id) || !visibleTabs(isDog).includes(id)) return;
    const changed = id !== selected;
    selected = id;
    if (changed) panes.get(id).scrollTop = 0;
    if (VIEWS[id] && shown) loadView(id);
    paintTabs();
    syncViews();
  }

  tabs.addEventListener('click', (event) => {
    const button = event.target.closest('.pet-settings-tab');
    if (button) select(button.dataset.tab);
  });
  tabs.addEventListener('keydown', (event) => {
    if (!['ArrowUp', 'ArrowDown', 'Home', 'End'].includes(event.key)) return;
    event.preventDefault();
    select(nextTab(visibleTabs(isDog), selected, event.key));
    buttons.get(selected).focus();
  });

  paintTabs();
  return {
    sync(dog) {
      isDog = Boolean(dog);
      if (!visibleTabs(isDog).includes(selected)) {
        selected = DEFAULT_TAB;
        panes.get(selected).scrollTop = 0;
      }
      paintTabs();
      syncViews();
    },
    setVisible(flag) {
      shown = Boolean(flag);
      if (shown && VIEWS[selected]) loadView(selected);
      syncViews();
    },
    select,
    get selected() {
      return selected;
    },
    pane: (id) => panes.get(id),
  };
}
