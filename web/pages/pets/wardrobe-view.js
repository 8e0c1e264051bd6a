// The wardrobe tab ("装扮"): three rows, keyboard sets, headwear and
// neckwear, each the default item followed by the owned catalogue
// accessories of that category. A click wears the item (neckwear is always
// re-applied); "调属性" wears it and opens its fitting.
//
// createWardrobe(doc, {api, getCfg, persist, openProperties}) -> {root, paint(cfg), reload(), items()}

export const WARDROBE_ROWS = Object.freeze([
  { category: 'keyboard', title: '键鼠套装', none: { code: 'cat.keyboard.base', style: 'base', name: '默认键鼠' } },
  { category: 'headwear', title: '头饰', none: { code: 'cat.headwear.none', style: 'none', name: '不佩戴头饰' } },
  { category: 'neckwear', title: '围饰', none: { code: 'cat.neckwear.none', style: 'none', name: '不佩戴围饰' } },
]);

const styleOf = (item) => {
  if (typeof item.style === 'string' && item.style) return item.style;
  const code = typeof item.accessoryCode === 'string' ? item.accessoryCode : '';
  return code.split('.').slice(2).join('.');
};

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

export function createWardrobe(doc, { api, getCfg, persist, openProperties }) {
  const root = doc.createElement('div');
  root.className = 'pet-pane-content pet-wardrobe';
  const status = doc.createElement('p');
  status.className = 'pet-wardrobe-status';
  let owned = [];
  let loading = null;

  const el = (tag, cls, text) => {
    const n = doc.createElement(tag);
    if (cls) n.className = cls;
    if (text !== undefined) n.textContent = text;
    return n;
  };

  async function wear(category, style, { force = false } = {}) {
    if (!force && category !== 'neckwear' && equippedStyle(category, getCfg()) === style) return;
    const [member, args] = equipCall(category, style);
    await persist(() => {
      const fn = api()?.[member];
      if (typeof fn !== 'function') throw new Error(`${member} 暂不可用`);
      return fn.apply(api(), args);
    });
  }

  function card(row, item, isDefault) {
    const style = isDefault ? item.style : styleOf(item);
    const box = el('div', 'pet-wardrobe-card');
    box.dataset.code = isDefault ? item.code : item.accessoryCode;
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
    use.append(cover, el('span', 'pet-wardrobe-name', item.name || style), el('span', 'pet-wardrobe-hint', '点击使用'));
    use.addEventListener('click', () => {
      wear(row.category, style).catch(() => {});
    });
    box.append(use);
    if (!isDefault) {
      const props = el('button', 'pet-wardrobe-props', '调属性');
      props.type = 'button';
      props.title = `调整${item.name || style}的属性`;
      props.addEventListener('click', async () => {
        await wear(row.category, style).catch(() => {});
        openProperties?.({ category: row.category, style, code: item.accessoryCode, name: item.name || style });
      });
      box.append(props);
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
    root.replaceChildren(status, ...rows);
  }

  async function reload() {
    if (loading) return loading;
    loading = (async () => {
      try {
        const answer = await api()?.listAccessories?.(null, 'cat');
        owned =
          answer && Array.isArray(answer.items) ? answer.items.filter((i) => i && (i.petType ?? 'cat') === 'cat') : [];
        status.textContent = '';
      } catch (error) {
        owned = [];
        status.textContent = `配件列表加载失败：${error instanceof Error ? error.message : String(error)}`;
      } finally {
        loading = null;
      }
      render();
    })();
    return loading;
  }

  render();
  return { root, paint: render, reload, items: () => owned.slice() };
}
