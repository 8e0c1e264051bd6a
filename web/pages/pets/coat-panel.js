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

import { DEFAULT_TEMPLATE, createAppearance } from './cat/core/appearance-config.js';
import { createCatCatalogue } from './cat-catalogue.js';
import { pageShell, scopedShell } from './store-cards.js';
import { nodeBuilder } from '../../utils/dom.js';
import { tabAfterKey } from '../../utils/tab-keys.js';
import { createThumbnails } from './coat-thumbnails.js';
import { coatCard, paintBuiltins, paintWorks } from './coat-panel-view.js';

export { THUMB_BATCH, THUMB_CACHE_LIMIT, createThumbnails } from './coat-thumbnails.js';
export {
  selectedCoatCard,
  currentWork,
  worksHeader,
  worksFailure,
  WORKS_EMPTY,
  THUMB_LOADING,
  THUMB_FAILED,
  THUMBS_FAILED,
} from './coat-panel-view.js';

export const COAT_TABS = Object.freeze([
  { id: 'shop', label: '小猫商店' },
  { id: 'works', label: '我的作品' },
  { id: 'owned', label: '我购买的产品' },
]);

async function enginePreviews(appearances) {
  const { createCoatPreviewImages } = await import('./cat/rendering/coat-preview.js');
  return createCoatPreviewImages(appearances);
}

// The tab row "小猫商店 / 我的作品 / 我购买的产品", moved through with the arrow keys.
function coatTabs(p, head) {
  const buttons = new Map();
  for (const t of COAT_TABS) {
    const b = p.node('button', 'switch-item', t.label);
    b.type = 'button';
    b.dataset.coatTab = t.id;
    b.setAttribute('role', 'tab');
    head.append(b);
    buttons.set(t.id, b);
  }
  head.addEventListener('click', (event) => {
    const b = event.target.closest('[data-coat-tab]');
    if (b) p.select(b.dataset.coatTab);
  });
  head.addEventListener('keydown', (event) => {
    const next = tabAfterKey(
      COAT_TABS.map((t) => t.id),
      p.tab,
      event.key,
    );
    if (!next) return;
    event.preventDefault();
    p.select(next);
    buttons.get(next).focus();
  });
  return buttons;
}

function loadWorks(p, fresh = false) {
  if (p.loading || (p.works && !fresh)) return p.loading;
  p.failure = null;
  p.loading = Promise.resolve()
    .then(() => p.api().getCatWorkshop())
    .then((section) => {
      p.works = Array.isArray(section && section.works) ? section.works : [];
    })
    .catch((error) => {
      p.failure = error && error.message ? error.message : String(error);
    })
    .finally(() => {
      p.loading = null;
      render(p);
    });
  render(p);
  return p.loading;
}

function render(p) {
  for (const [id, b] of p.buttons) {
    const on = id === p.tab;
    b.classList.toggle('active', on);
    b.setAttribute('aria-selected', String(on));
    b.tabIndex = on ? 0 : -1;
  }
  const cfg = p.getCfg();
  const appearance = cfg ? cfg.appearance : null;
  paintBuiltins(p, cfg, appearance);
  p.body.replaceChildren();
  if (p.tab !== 'works') {
    p.body.append(p.catalogue.root);
    if (p.visible) p.catalogue.show(p.tab);
    return;
  }
  p.catalogue.hide();
  paintWorks(p, cfg, appearance);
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

  const save = (request) => (typeof persist === 'function' ? persist(request) : Promise.resolve({ refused: true }));
  const p = {
    node,
    api,
    getCfg,
    body,
    visible: false,
    tab: 'works',
    lastCustom: null,
    works: null,
    loading: null,
    failure: null,
    lastClicked: null,
    busy: false,
    defaultAppearance: createAppearance(DEFAULT_TEMPLATE),
    apply: (appearance) => save(() => api().setBuddyV2Appearance(appearance)),
    // The workshop view of the pet page opens with the default black cat to start from.
    openWorkshop: () => {
      root.dispatchEvent(
        new doc.defaultView.CustomEvent('workshop-open', {
          bubbles: true,
          detail: { appearance: createAppearance(DEFAULT_TEMPLATE) },
        }),
      );
    },
    select: (id) => {
      p.tab = id;
      if (id === 'works' && p.visible) loadWorks(p, true);
      render(p);
    },
  };
  p.thumbs = createThumbnails(
    (list) => previews(list),
    () => {
      if (p.visible) render(p);
    },
  );
  p.defaultCard = coatCard(node, DEFAULT_TEMPLATE, '默认黑猫', ['内置 · 免费'], () =>
    p.apply(createAppearance(DEFAULT_TEMPLATE)),
  );
  p.customCard = coatCard(node, 'custom', '自定义花色', ['搭配颜色与花纹，设计你的小猫', '前往创作 →'], p.openWorkshop);
  builtins.append(p.defaultCard, p.customCard);

  // The shop tabs: the catalogue saves through the same path as the cards.
  p.catalogue = createCatCatalogue(doc, { api, persist: save, shell: scopedShell(pageShell(doc.defaultView)), getCfg });
  p.catalogue.onSwitch((id) => p.select(id));
  p.buttons = coatTabs(p, head);

  return {
    root,
    paint(cfg, isBusy) {
      p.busy = Boolean(isBusy);
      render(p);
    },
    setVisible(flag) {
      p.visible = Boolean(flag);
      if (p.visible && p.tab === 'works') loadWorks(p, true);
      if (!p.visible) p.catalogue.hide();
      else render(p);
    },
  };
}
