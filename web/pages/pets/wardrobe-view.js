// The wardrobe tab ("装扮"): three rows, keyboard sets, headwear and
// neckwear, each the default item followed by the owned catalogue
// accessories of that category, under the category sub-tabs "装扮分类"
// ("全部" shows every row with its label, a named tab only its row). A
// click wears the item (neckwear is always re-applied); "调属性" wears it and
// opens its fitting. In the headwear row, and in a row whose item is open in
// the fitting editor, a click on a catalogue item opens that item's fitting
// instead (wearing it first), and a default item closes the editor once it
// is worn. A model item's download shows its progress on its card.
//
// createWardrobe(doc, {api, getCfg, persist, openProperties, closeProperties, editorCategory, scope})
//   -> {root, paint(cfg), reload(), items(), showProgress(event), clearProgress(), select(tab), selected}

import { progressNode } from './store-cards.js';
import { tabAfterKey } from '../../utils/tab-keys.js';

export const WARDROBE_ROWS = Object.freeze([
  { category: 'keyboard', title: '键鼠套装', none: { code: 'cat.keyboard.base', style: 'base', name: '默认键鼠' } },
  { category: 'headwear', title: '头饰', none: { code: 'cat.headwear.none', style: 'none', name: '不佩戴头饰' } },
  { category: 'neckwear', title: '围饰', none: { code: 'cat.neckwear.none', style: 'none', name: '不佩戴围饰' } },
]);

export const WARDROBE_TABS = Object.freeze([
  { id: 'all', label: '全部' },
  ...WARDROBE_ROWS.map((row) => ({ id: row.category, label: row.title })),
]);

const styleOf = (item) => {
  if (typeof item.style === 'string' && item.style) return item.style;
  const code = typeof item.accessoryCode === 'string' ? item.accessoryCode : '';
  return code.split('.').slice(2).join('.');
};

const codeOf = (item) => (typeof item.accessoryCode === 'string' ? item.accessoryCode : String(item.id));

// The style in use for a row (see the settings page's wardrobe rules).
export function equippedStyle(category, cfg) {
  const c = cfg ?? {};
  if (category === 'headwear') {
    if (c.showSantaHat === true) return typeof c.hatStyle === 'string' && c.hatStyle !== 'none' ? c.hatStyle : 'tree';
    return c.hatStyle === 'none' ? 'none' : 'headphones';
  }
  if (category === 'neckwear') return typeof c.neckwearStyle === 'string' ? c.neckwearStyle : 'classic';
  if (category === 'keyboard') return typeof c.keyboardStyle === 'string' ? c.keyboardStyle : 'classic';
  return typeof c.rugStyle === 'string' ? c.rugStyle : 'base';
}

// The bridge member and arguments that wear `style` in `category`.
export function equipCall(category, style) {
  if (category === 'headwear') return ['setBuddyV2ShowSantaHat', [style]];
  if (category === 'neckwear') return ['setBuddyV2NeckwearStyle', [style]];
  if (category === 'rug') return ['setBuddyV2Rug', [true, style]];
  return ['setBuddyV2KeyboardStyle', [style]];
}

// What a click on a card does: "wear" the item; "fit" wears it when it is
// not worn yet and opens its fitting; "wear-close" wears it and then closes
// the fitting editor that showed this row.
export function clickAction(category, isDefault, editorCategory) {
  const editing = editorCategory === category;
  if (isDefault) return editing ? 'wear-close' : 'wear';
  return category === 'headwear' || editing ? 'fit' : 'wear';
}

// The persist options of a save that wears `style`: the catalogue item whose
// model must be ready first, and the neckwear the preview must put on.
export function saveOptions(category, style, item) {
  const options = { wardrobe: true };
  if (item) options.item = { id: codeOf(item), productId: item.productId ?? item.id, style };
  if (category === 'neckwear') options.neckwear = style;
  return options;
}

export function createWardrobe(
  doc,
  { api, getCfg, persist, openProperties, closeProperties, editorCategory = () => null, scope = () => 0 },
) {
  const root = doc.createElement('div');
  root.className = 'pet-pane-content pet-wardrobe';
  const status = doc.createElement('p');
  status.className = 'pet-wardrobe-status';
  status.hidden = true;
  let owned = [];
  let loading = null;
  let again = false;
  let tab = 'all';
  const downloads = new Map(); // product id -> last progress event

  const el = (tag, cls, text) => {
    const n = doc.createElement(tag);
    if (cls) n.className = cls;
    if (text !== undefined) n.textContent = text;
    return n;
  };

  const bar = el('div', 'pet-subtabs pet-wardrobe-tabs');
  bar.setAttribute('role', 'tablist');
  bar.setAttribute('aria-label', '装扮分类');
  const tabButtons = new Map();
  for (const t of WARDROBE_TABS) {
    const b = el('button', 'switch-item', t.label);
    b.type = 'button';
    b.dataset.wardrobeTab = t.id;
    b.setAttribute('role', 'tab');
    bar.append(b);
    tabButtons.set(t.id, b);
  }
  const rowsBox = el('div', 'pet-wardrobe-rows');

  function select(id) {
    if (!tabButtons.has(id)) return;
    tab = id;
    paintTabs();
  }
  function paintTabs() {
    for (const [id, b] of tabButtons) {
      const on = id === tab;
      b.classList.toggle('active', on);
      b.setAttribute('aria-selected', String(on));
      b.tabIndex = on ? 0 : -1;
    }
    for (const section of rowsBox.querySelectorAll('.pet-wardrobe-row')) {
      section.hidden = tab !== 'all' && section.dataset.category !== tab;
      section.querySelector('h4').hidden = tab !== 'all';
    }
  }
  bar.addEventListener('click', (event) => {
    const b = event.target.closest('[data-wardrobe-tab]');
    if (b) select(b.dataset.wardrobeTab);
  });
  bar.addEventListener('keydown', (event) => {
    const next = tabAfterKey(
      WARDROBE_TABS.map((t) => t.id),
      tab,
      event.key,
    );
    if (!next) return;
    event.preventDefault();
    select(next);
    tabButtons.get(next).focus();
  });

  async function wear(category, style, item, { force = false } = {}) {
    if (!force && category !== 'neckwear' && equippedStyle(category, getCfg()) === style) return { ok: true };
    const [member, args] = equipCall(category, style);
    return persist(
      () => {
        const fn = api()?.[member];
        if (typeof fn !== 'function') throw new Error(`${member} 暂不可用`);
        return fn.apply(api(), args);
      },
      saveOptions(category, style, item),
    );
  }

  const fitting = (row, item, style) => ({
    category: row.category,
    style,
    code: codeOf(item),
    name: item.name || style,
    productId: item.productId ?? item.id,
  });

  async function onCardClick(row, item, isDefault, style) {
    const action = clickAction(row.category, isDefault, editorCategory());
    const result = await wear(row.category, style, isDefault ? null : item);
    if (result?.refused || result?.ok === false) return;
    if (action === 'fit') openProperties?.(fitting(row, item, style));
    else if (action === 'wear-close' && editorCategory() === row.category) closeProperties?.();
  }

  function progressOf(box, name, productId) {
    box.querySelector('.pet-store-progress')?.remove();
    const event = downloads.get(productId);
    if (event) box.append(progressNode(doc, name, event));
  }

  function card(row, item, isDefault) {
    const style = isDefault ? item.style : styleOf(item);
    const name = item.name || style;
    const box = el('div', 'pet-wardrobe-card');
    box.dataset.code = isDefault ? item.code : codeOf(item);
    box.dataset.style = style;
    const use = el('button', 'pet-wardrobe-use');
    use.type = 'button';
    const cover = el('span', 'pet-wardrobe-cover');
    if (!isDefault && typeof item.coverUrl === 'string' && item.coverUrl) {
      const img = el('img');
      img.alt = '';
      img.src = item.coverUrl;
      cover.append(img);
    } else {
      cover.textContent = row.category === 'keyboard' ? '⌨' : row.category === 'headwear' ? '◠' : '◡';
    }
    use.append(cover, el('span', 'pet-wardrobe-name', name), el('span', 'pet-wardrobe-hint', '点击使用'));
    use.addEventListener('click', () => {
      onCardClick(row, item, isDefault, style).catch(() => {});
    });
    box.append(use);
    if (!isDefault) {
      box.dataset.productId = String(item.productId ?? item.id);
      box.dataset.name = name;
      const props = el('button', 'pet-wardrobe-props', '调属性');
      props.type = 'button';
      props.title = `调整${name}的属性`;
      props.addEventListener('click', async () => {
        const result = await wear(row.category, style, item).catch(() => ({ ok: false }));
        if (result?.refused || result?.ok === false) return;
        openProperties?.(fitting(row, item, style));
      });
      box.append(props);
      progressOf(box, name, box.dataset.productId);
    }
    return box;
  }

  function render() {
    const cfg = getCfg();
    // an open fitting editor stays in its row across repaints
    const kept = new Map(
      [...root.querySelectorAll('.pet-wardrobe-row > .pet-fitting-editor')].map((panel) => [
        panel.parentNode.dataset.category,
        panel,
      ]),
    );
    const rows = WARDROBE_ROWS.map((row) => {
      const section = el('section', 'pet-wardrobe-row');
      section.dataset.category = row.category;
      section.append(el('h4', '', row.title));
      const grid = el('div', 'pet-wardrobe-grid');
      grid.append(card(row, row.none, true));
      for (const item of owned.filter((i) => i && i.category === row.category)) grid.append(card(row, item, false));
      const worn = equippedStyle(row.category, cfg);
      for (const c of grid.children) c.classList.toggle('equipped', c.dataset.style === worn);
      section.append(grid);
      if (kept.has(row.category)) section.append(kept.get(row.category));
      return section;
    });
    rowsBox.replaceChildren(...rows);
    paintTabs();
  }
  root.append(bar, status, rowsBox);

  // One list request at a time; a reload asked for meanwhile runs once more
  // after it, so a purchase that lands during a load is still listed.
  function reload() {
    if (loading) {
      again = true;
      return loading;
    }
    loading = (async () => {
      do {
        again = false;
        try {
          const answer = await api()?.listAccessories?.(null, 'cat');
          owned =
            answer && Array.isArray(answer.items)
              ? answer.items.filter((i) => i && (i.petType ?? 'cat') === 'cat')
              : [];
          status.textContent = '';
        } catch (error) {
          owned = [];
          status.textContent = `配件列表加载失败：${error instanceof Error ? error.message : String(error)}`;
        }
        status.hidden = !status.textContent;
        render();
      } while (again);
    })().finally(() => {
      loading = null;
    });
    return loading;
  }

  // A "resource-progress" event of the current account: shown on the card;
  // a finished download lists the wardrobe again (an install completed).
  function showProgress(event) {
    if (!event || typeof event !== 'object') return;
    if (String(event.scope ?? 0) !== String(scope() ?? 0)) return;
    const id = String(event.productId);
    if (event.phase === 'finished') downloads.delete(id);
    else downloads.set(id, event);
    for (const box of rowsBox.querySelectorAll('.pet-wardrobe-card[data-product-id]')) {
      if (box.dataset.productId === id) progressOf(box, box.dataset.name, id);
    }
    if (event.phase === 'finished') reload().catch(() => {});
  }

  render();
  return {
    root,
    paint: render,
    reload,
    items: () => owned.slice(),
    showProgress,
    clearProgress: () => {
      downloads.clear();
      render();
    },
    select,
    get selected() {
      return tab;
    },
  };
}
