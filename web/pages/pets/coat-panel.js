// The coat panel of the pet settings page ("小猫花色"): the built-in cards,
// the user's own works from the workshop section, and the cat catalogue's
// shop and purchased tabs (cat-catalogue). A click applies an appearance
// through the page's save path with setBuddyV2Appearance.
//
// The built-in and work cards show a still picture of their coat from the
// coat preview renderer, rendered while the panel is visible.
//
// createCoatPanel(doc, {api, persist, getCfg, previews}) → {root, paint(cfg, busy), setVisible(flag)}
//   previews(appearances) → promise of one picture URL each (default: the
//   engine's coat preview renderer)

import {
  DEFAULT_TEMPLATE,
  createAppearance,
  isPresetAppearance,
  normalizeAppearance,
} from './cat/core/appearance-config.js';
import { createCatCatalogue } from './cat-catalogue.js';
import { pageShell, scopedShell } from './store-cards.js';
import { nodeBuilder } from '../../utils/dom.js';
import { textDigestSync } from './cat/core/text-digest.js';

export const COAT_TABS = Object.freeze([
  { id: 'shop', label: '小猫商店' },
  { id: 'works', label: '我的作品' },
  { id: 'owned', label: '我购买的产品' },
]);

const text = (value) => JSON.stringify(value);

// The built-in card that is selected: the product id of a bought coat, the
// template for an unchanged default cat, else the custom card.
export function selectedCoatCard(appearance) {
  if (appearance && typeof appearance.productId === 'string' && appearance.productId) return appearance.productId;
  if (appearance && appearance.template === DEFAULT_TEMPLATE && isPresetAppearance(appearance)) return DEFAULT_TEMPLATE;
  return 'custom';
}

// The work card marked as the current coat: the last clicked one when it
// still matches, else the first whose appearance equals the current one.
export function currentWork(works, appearance, lastClicked = null) {
  if (!appearance || !Array.isArray(works)) return null;
  const wanted = text(normalizeAppearance(appearance));
  const same = (w) => text(w.appearance) === wanted;
  const last = works.find((w) => w.id === lastClicked);
  if (last && same(last)) return last.id;
  const found = works.find(same);
  return found ? found.id : null;
}

export const worksHeader = (n) => `${n} 个作品`;
export const worksFailure = (message) => `作品加载失败：${message}，请重新打开“我的作品”重试。`;
export const WORKS_EMPTY = '搭配花色与造型，保存后就能在这里找到你的作品。';
export const THUMB_LOADING = '加载预览…';
export const THUMB_FAILED = '点击查看';
export const THUMBS_FAILED = '部分作品预览加载失败，仍可点击应用。';
export const THUMB_BATCH = 6;
export const THUMB_CACHE_LIMIT = 128;

async function enginePreviews(appearances) {
  const { createCoatPreviewImages } = await import('./cat/rendering/coat-preview.js');
  return createCoatPreviewImages(appearances);
}

// Thumbnails keyed by a digest of the appearance's JSON text (the text itself
// can be megabytes of tattoo pictures), at most THUMB_CACHE_LIMIT kept.
export function createThumbnails(previews, onChange, { batch = THUMB_BATCH, limit = THUMB_CACHE_LIMIT } = {}) {
  const entries = new Map(); // key -> {state: 'pending' | 'ready' | 'failed', url}
  let running = null;
  const waiting = [];
  const keyOf = (appearance) => textDigestSync(JSON.stringify(appearance ?? null));
  const remember = (key, entry) => {
    entries.delete(key);
    entries.set(key, entry);
    while (entries.size > limit) entries.delete(entries.keys().next().value);
  };
  async function drain() {
    while (waiting.length) {
      const chunk = waiting.splice(0, batch);
      try {
        const urls = await previews(chunk.map((w) => w.appearance));
        chunk.forEach((w, i) =>
          remember(w.key, typeof urls?.[i] === 'string' ? { state: 'ready', url: urls[i] } : { state: 'failed' }),
        );
      } catch {
        for (const w of chunk) remember(w.key, { state: 'failed' });
      }
      onChange();
      // Yield between batches so the page stays responsive.
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    running = null;
  }
  return {
    keyOf,
    // The entry of an appearance, queueing its picture when it has none.
    get(appearance) {
      const key = keyOf(appearance);
      const hit = entries.get(key);
      if (hit) return hit;
      const entry = { state: 'pending' };
      remember(key, entry);
      waiting.push({ key, appearance });
      // Started after the caller's render, so one render's cards form one batch.
      if (!running) running = Promise.resolve().then(drain);
      return entry;
    },
    forget(appearance) {
      entries.delete(keyOf(appearance));
    },
    get size() {
      return entries.size;
    },
  };
}

export function createCoatPanel(doc, { api, persist, getCfg, previews = enginePreviews }) {
  const node = nodeBuilder(doc);
  const root = node('div', 'pet-coat-panel');
  const head = node('div', 'pet-subtabs');
  head.setAttribute('role', 'tablist');
  head.setAttribute('aria-label', '小猫花色');
  const builtins = node('div', 'pet-coat-cards');
  const body = node('div', 'pet-coat-body');
  root.append(head, builtins, body);

  let visible = false;
  const thumbs = createThumbnails(
    (list) => previews(list),
    () => {
      if (visible) render();
    },
  );
  // The picture of a card: the coat's image, "加载预览…" while it renders,
  // "点击查看" when it could not be made.
  const fillThumb = (slot, appearance) => {
    slot.replaceChildren();
    delete slot.dataset.state;
    if (!appearance || !visible) return;
    const entry = thumbs.get(appearance);
    slot.dataset.state = entry.state;
    if (entry.state === 'ready') {
      const img = node('img');
      img.src = entry.url;
      img.alt = '';
      slot.append(img);
    } else {
      slot.append(node('span', 'pet-coat-thumb-note', entry.state === 'failed' ? THUMB_FAILED : THUMB_LOADING));
    }
  };
  const card = (id, title, lines, onClick) => {
    const button = node('button', 'pet-coat-card');
    button.type = 'button';
    button.dataset.card = id;
    const slot = node('span', 'pet-coat-thumb');
    slot.setAttribute('aria-hidden', 'true');
    button.append(slot, node('strong', '', title), ...lines.map((l) => node('span', '', l)));
    button.addEventListener('click', onClick);
    return button;
  };
  const thumbOf = (button) => button.querySelector('.pet-coat-thumb');
  const defaultAppearance = createAppearance(DEFAULT_TEMPLATE);
  const apply = (appearance) =>
    typeof persist === 'function'
      ? persist(() => api().setBuddyV2Appearance(appearance))
      : Promise.resolve({ refused: true });
  const defaultCard = card(DEFAULT_TEMPLATE, '默认黑猫', ['内置 · 免费'], () =>
    apply(createAppearance(DEFAULT_TEMPLATE)),
  );
  // The workshop view of the pet page opens with the default black cat to start from.
  const openWorkshop = () => {
    root.dispatchEvent(
      new doc.defaultView.CustomEvent('workshop-open', {
        bubbles: true,
        detail: { appearance: createAppearance(DEFAULT_TEMPLATE) },
      }),
    );
  };
  const customCard = card('custom', '自定义花色', ['搭配颜色与花纹，设计你的小猫', '前往创作 →'], openWorkshop);
  builtins.append(defaultCard, customCard);

  // The shop tabs: the catalogue saves through the same path as the cards.
  const catalogue = createCatCatalogue(doc, {
    api,
    persist: (request) => (typeof persist === 'function' ? persist(request) : Promise.resolve({ refused: true })),
    shell: scopedShell(pageShell(doc.defaultView)),
    getCfg,
  });
  catalogue.onSwitch((id) => select(id));

  let tab = 'works';
  let lastCustom = null;
  let works = null;
  let loading = null;
  let failure = null;
  let lastClicked = null;
  let busy = false;
  const buttons = new Map();
  for (const t of COAT_TABS) {
    const b = node('button', 'switch-item', t.label);
    b.type = 'button';
    b.dataset.coatTab = t.id;
    b.setAttribute('role', 'tab');
    head.append(b);
    buttons.set(t.id, b);
  }
  head.addEventListener('click', (event) => {
    const b = event.target.closest('[data-coat-tab]');
    if (b) select(b.dataset.coatTab);
  });
  head.addEventListener('keydown', (event) => {
    const ids = COAT_TABS.map((t) => t.id);
    const i = ids.indexOf(tab);
    const next = {
      ArrowLeft: ids[(i + ids.length - 1) % ids.length],
      ArrowRight: ids[(i + 1) % ids.length],
      Home: ids[0],
      End: ids[ids.length - 1],
    }[event.key];
    if (!next) return;
    event.preventDefault();
    select(next);
    buttons.get(next).focus();
  });

  function select(id) {
    tab = id;
    if (id === 'works' && visible) loadWorks(true);
    render();
  }

  async function loadWorks(fresh = false) {
    if (loading || (works && !fresh)) return loading;
    failure = null;
    loading = Promise.resolve()
      .then(() => api().getCatWorkshop())
      .then((section) => {
        works = Array.isArray(section && section.works) ? section.works : [];
      })
      .catch((error) => {
        failure = error && error.message ? error.message : String(error);
      })
      .finally(() => {
        loading = null;
        render();
      });
    render();
    return loading;
  }

  function render() {
    for (const [id, b] of buttons) {
      const on = id === tab;
      b.classList.toggle('active', on);
      b.setAttribute('aria-selected', String(on));
      b.tabIndex = on ? 0 : -1;
    }
    const cfg = getCfg();
    const appearance = cfg ? cfg.appearance : null;
    const selected = selectedCoatCard(appearance);
    for (const b of [defaultCard, customCard]) b.classList.toggle('active', b.dataset.card === selected);
    defaultCard.disabled = busy || !cfg;
    fillThumb(thumbOf(defaultCard), defaultAppearance);
    // The custom card follows the worn coat: its previous picture is dropped.
    const custom = selected === 'custom' && appearance ? appearance : null;
    if (
      lastCustom &&
      (!custom || thumbs.keyOf(custom) !== thumbs.keyOf(lastCustom)) &&
      !(works ?? []).some((w) => thumbs.keyOf(w.appearance) === thumbs.keyOf(lastCustom))
    )
      thumbs.forget(lastCustom);
    lastCustom = custom;
    fillThumb(thumbOf(customCard), custom);
    body.replaceChildren();
    if (tab !== 'works') {
      body.append(catalogue.root);
      if (visible) catalogue.show(tab);
      return;
    }
    catalogue.hide();
    if (loading) {
      body.append(node('p', 'pet-coat-status', '正在加载作品…'));
      return;
    }
    if (failure) {
      body.append(node('p', 'pet-coat-status error', worksFailure(failure)));
      return;
    }
    if (!works) return;
    const header = node('div', 'pet-coat-works-head');
    header.append(node('span', '', worksHeader(works.length)));
    const create = node('button', 'ghost-button', works.length ? '＋ 新建作品' : '前往创意工坊');
    create.type = 'button';
    create.addEventListener('click', openWorkshop);
    header.append(create);
    body.append(header);
    if (!works.length) {
      body.append(node('p', 'pet-coat-status', WORKS_EMPTY));
      return;
    }
    const marked = currentWork(works, appearance, lastClicked);
    const grid = node('div', 'pet-coat-cards');
    for (const work of works) {
      const b = card(work.id, work.name, ['点击使用'], () => {
        lastClicked = work.id;
        apply(work.appearance);
      });
      b.classList.toggle('active', work.id === marked);
      b.setAttribute('aria-pressed', String(work.id === marked));
      b.disabled = busy || !cfg;
      fillThumb(thumbOf(b), work.appearance);
      grid.append(b);
    }
    body.append(grid);
    if (works.some((w) => thumbs.get(w.appearance).state === 'failed'))
      body.append(node('p', 'pet-coat-status error', THUMBS_FAILED));
  }

  return {
    root,
    paint(cfg, isBusy) {
      busy = Boolean(isBusy);
      render();
    },
    setVisible(flag) {
      visible = Boolean(flag);
      if (visible && tab === 'works') loadWorks(true);
      if (!visible) catalogue.hide();
      else render();
    },
  };
}
