// The coat panel's cards: the built-in default and custom cards, the
// user's works, and the still picture on each; and which card is current.
// `p` is the panel's state (coat-panel.js).

import { DEFAULT_TEMPLATE, isPresetAppearance, normalizeAppearance } from './cat/core/appearance-config.js';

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

// The picture of a card: the coat's image, "加载预览…" while it renders,
// "点击查看" when it could not be made.
function fillThumb(p, slot, appearance) {
  const { node } = p;
  slot.replaceChildren();
  delete slot.dataset.state;
  if (!appearance || !p.visible) return;
  const entry = p.thumbs.get(appearance);
  slot.dataset.state = entry.state;
  if (entry.state === 'ready') {
    const img = node('img');
    img.src = entry.url;
    img.alt = '';
    slot.append(img);
  } else {
    slot.append(node('span', 'pet-coat-thumb-note', entry.state === 'failed' ? THUMB_FAILED : THUMB_LOADING));
  }
}

const thumbOf = (button) => button.querySelector('.pet-coat-thumb');

export function coatCard(node, id, title, lines, onClick) {
  const button = node('button', 'pet-coat-card');
  button.type = 'button';
  button.dataset.card = id;
  const slot = node('span', 'pet-coat-thumb');
  slot.setAttribute('aria-hidden', 'true');
  button.append(slot, node('strong', '', title), ...lines.map((l) => node('span', '', l)));
  button.addEventListener('click', onClick);
  return button;
}

// The default and custom cards. The custom card follows the worn coat: its
// previous picture is dropped unless a work still shows it.
export function paintBuiltins(p, cfg, appearance) {
  const { defaultCard, customCard, thumbs } = p;
  const selected = selectedCoatCard(appearance);
  for (const b of [defaultCard, customCard]) b.classList.toggle('active', b.dataset.card === selected);
  defaultCard.disabled = p.busy || !cfg;
  fillThumb(p, thumbOf(defaultCard), p.defaultAppearance);
  const custom = selected === 'custom' && appearance ? appearance : null;
  const last = p.lastCustom;
  if (
    last &&
    (!custom || thumbs.keyOf(custom) !== thumbs.keyOf(last)) &&
    !(p.works ?? []).some((w) => thumbs.keyOf(w.appearance) === thumbs.keyOf(last))
  )
    thumbs.forget(last);
  p.lastCustom = custom;
  fillThumb(p, thumbOf(customCard), custom);
}

// The works tab: its status while loading or after a failure, else the
// header with the workshop button and one card a work.
export function paintWorks(p, cfg, appearance) {
  const { node, body, works } = p;
  if (p.loading) {
    body.append(node('p', 'pet-coat-status', '正在加载作品…'));
    return;
  }
  if (p.failure) {
    body.append(node('p', 'pet-coat-status error', worksFailure(p.failure)));
    return;
  }
  if (!works) return;
  const header = node('div', 'pet-coat-works-head');
  header.append(node('span', '', worksHeader(works.length)));
  const create = node('button', 'ghost-button', works.length ? '＋ 新建作品' : '前往创意工坊');
  create.type = 'button';
  create.addEventListener('click', p.openWorkshop);
  header.append(create);
  body.append(header);
  if (!works.length) {
    body.append(node('p', 'pet-coat-status', WORKS_EMPTY));
    return;
  }
  const marked = currentWork(works, appearance, p.lastClicked);
  const grid = node('div', 'pet-coat-cards');
  for (const work of works) {
    const b = coatCard(node, work.id, work.name, ['点击使用'], () => {
      p.lastClicked = work.id;
      p.apply(work.appearance);
    });
    b.classList.toggle('active', work.id === marked);
    b.setAttribute('aria-pressed', String(work.id === marked));
    b.disabled = p.busy || !cfg;
    fillThumb(p, thumbOf(b), work.appearance);
    grid.append(b);
  }
  body.append(grid);
  if (works.some((w) => p.thumbs.get(w.appearance).state === 'failed'))
    body.append(node('p', 'pet-coat-status error', THUMBS_FAILED));
}
