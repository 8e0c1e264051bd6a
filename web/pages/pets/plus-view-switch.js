// The head row's view switch of the pet settings page: "键盘蕨友" (the
// settings), "配件商店", "创意工坊" and the collection. One selection for all
// of them: exactly one view shows and one tab is marked; Left and Right move
// between the visible tabs with wrap-around, Home and End go to the ends.
// The workshop and the collection are the cat's: for the beagle their tabs
// hide and a view of theirs falls back to the settings.
//
// createViewSwitch(panel) → {register(id, {tab, show, catOnly}), select(id), setDog(flag), selected, onChange(fn)}

import { tabAfterKey } from '../../utils/tab-keys.js';

export const VIEW_ORDER = Object.freeze(['settings', 'shop', 'workshop', 'collection']);

// The views shown for a pet: every registered view, in order, less the
// cat-only ones for the beagle.
export function visibleViews(registered, dog) {
  return VIEW_ORDER.filter((id) => registered.has(id) && !(dog && registered.get(id).catOnly));
}

export function createViewSwitch(panel) {
  const bar = panel.querySelector('.pet-plus-views');
  const entries = new Map();
  const listeners = [];
  let selected = 'settings';
  let shown = null;
  let dog = false;

  function paint() {
    const visible = visibleViews(entries, dog);
    if (!visible.includes(selected)) selected = 'settings';
    for (const [id, entry] of entries) {
      const on = id === selected;
      entry.tab.hidden = !visible.includes(id);
      entry.tab.classList.toggle('active', on);
      entry.tab.setAttribute('aria-selected', String(on));
      entry.tab.tabIndex = on ? 0 : -1;
    }
    if (shown === selected) return;
    const before = shown;
    shown = selected;
    // the view that leaves steps aside before the next one shows
    if (before && entries.has(before)) entries.get(before).show(false);
    if (entries.has(selected)) entries.get(selected).show(true);
    for (const fn of listeners) fn(selected, before);
  }

  function select(id) {
    selected = entries.has(id) ? id : 'settings';
    paint();
  }

  bar.addEventListener('click', (event) => {
    const tab = event.target.closest('[data-view]');
    if (tab && entries.has(tab.dataset.view)) select(tab.dataset.view);
  });
  bar.addEventListener('keydown', (event) => {
    const next = tabAfterKey(visibleViews(entries, dog), selected, event.key);
    if (!next) return;
    event.preventDefault();
    select(next);
    entries.get(selected).tab.focus();
  });

  return {
    // A view: its tab in the head row and what shows or hides it.
    register(id, { tab, show, catOnly = false }) {
      tab.dataset.view = id;
      entries.set(id, { tab, show, catOnly });
      const order = (t) => VIEW_ORDER.indexOf(t.dataset.view);
      const tabs = [...entries.values()].map((e) => e.tab).sort((a, b) => order(a) - order(b));
      bar.prepend(...tabs);
      if (id === selected) shown = null;
      paint();
    },
    select,
    setDog(flag) {
      dog = Boolean(flag);
      paint();
    },
    onChange(fn) {
      listeners.push(fn);
    },
    get selected() {
      return selected;
    },
  };
}
