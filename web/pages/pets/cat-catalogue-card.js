// A cat card of the catalogue and what its button does: wear an owned cat,
// or open the purchase and wear the cat once it is bought. `cat` is the
// catalogue's state (cat-catalogue.js); the card asks it to reload.

import {
  buyable,
  catBadge,
  catHint,
  displayedPlans,
  holidayPhase,
  isHoliday,
  isOwned,
  isPermanent,
  onSale,
  productSaleWindow,
  productVisible,
  unavailableLabel,
} from './store-sale.js';
import { coverOf, itemName, saleCountdownNode } from './store-cards.js';
import { ratingStats } from './store-list.js';
import { openPurchase, purchaseRunning } from './store-purchase.js';
import { isUserWork } from './cat-catalogue-rules.js';
import { openStoreExperience } from './store-experience.js';

// The cards show the owned state of the owned-cat list.
export function withOwned(cat, item) {
  const own = cat.products.get(String(item.id));
  return own
    ? {
        ...item,
        owned: own.owned !== false,
        permanent: own.permanent === true || (own.permanent === undefined && item.permanent === true),
        expiresAt: own.expiresAt ?? item.expiresAt,
        purchased: true,
      }
    : item;
}

const wornId = (cat) => {
  const appearance = cat.getCfg()?.appearance;
  return appearance && typeof appearance.productId === 'string' ? appearance.productId : null;
};

async function chooseCat(cat, item) {
  const { api, shell, persist } = cat;
  if (purchaseRunning()) {
    shell.toast('正在处理购买请求', 'error');
    return;
  }
  if (String(item.productId ?? item.id) === wornId(cat)) return;
  if (isOwned(item)) {
    await persist(() => api().applyCat(item.productId ?? item.id));
    return;
  }
  openPurchase({
    item,
    kind: 'cat',
    api,
    shell,
    onBought: async (bought) => {
      await cat.reload();
      await persist(() => api().applyCat(bought.productId ?? bought.id));
    },
    onChanged: () => cat.reload(),
  });
}

// The accessories a catalogue cat can be tried with: the cat accessories
// the user owns or can buy now, without the "none" styles.
async function fittingAccessories(api, now) {
  // the owned ones and the catalogue's first page, each accessory once
  const [owned, page] = await Promise.all([
    api().listAccessories(null, 'cat'),
    api().pageAccessories({ petType: 'cat', category: 'all', rights: 'all', pageNum: 1, pageSize: 60 }),
  ]);
  const items = new Map();
  for (const answer of [owned, page])
    for (const a of answer && Array.isArray(answer.items) ? answer.items : [])
      if (a && !items.has(a.id)) items.set(a.id, a);
  return [...items.values()]
    .filter(
      (a) =>
        a &&
        (a.petType ?? String(a.id).split('.')[0]) === 'cat' &&
        a.style !== 'none' &&
        (isOwned(a) || (onSale(a) && displayedPlans(a).length > 0)) &&
        productVisible(a, now),
    )
    .map((a) => ({ id: String(a.id), name: itemName(a), coverUrl: a.coverUrl, category: a.category, style: a.style }));
}

// "预览体验" of a cat: the cat in the try-on window with accessories to put
// on it; its button uses an owned cat or offers the plans of another.
function tryOnCat(cat, item) {
  const { api, shell } = cat;
  const scope = shell.scope();
  const now = shell.now();
  const id = String(item.productId ?? item.id);
  const own = isOwned(item);
  try {
    cat.tryOn = openStoreExperience({
      title: itemName(item),
      isCurrent: () => cat.tab !== null && shell.scope() === scope,
      load: () => api().previewCat(id),
      action: own
        ? { label: '使用这只小猫', disabled: false, run: () => chooseCat(cat, item) }
        : { label: '查看套餐', disabled: !buyable(item, now), run: () => chooseCat(cat, item) },
      fitting: {
        kind: 'accessory',
        items: () => fittingAccessories(api, shell.now()),
        load: async (a) => ({
          item: { id: a.id, category: a.category, style: a.style },
          resource: await api().previewAccessory(a.id),
        }),
      },
      onClose: (c) => {
        if (cat.tryOn === c) cat.tryOn = null;
      },
    });
  } catch (error) {
    shell.toast(shell.errorText(error), 'error');
  }
}

function cover(cat, item, now, { own, canBuy, worn }) {
  const { node } = cat;
  const main = node('button', 'pet-store-cover');
  main.type = 'button';
  main.append(coverOf(cat.doc, item));
  main.append(node('span', `pet-store-badge${own ? ' is-owned' : ''}`, catBadge(item, now)));
  const hint = worn ? '使用中' : catHint(item, now);
  main.append(node('span', 'pet-store-hint', hint));
  main.setAttribute('aria-label', `${itemName(item)}，${hint}`);
  main.disabled = purchaseRunning() || (!own && !canBuy);
  if (worn) main.setAttribute('aria-pressed', 'true');
  main.addEventListener('click', () => chooseCat(cat, item));
  return main;
}

const catKind = (item) =>
  isHoliday(item) ? '节假日限定 · 小猫' : isUserWork(item) ? '小猫 · 用户作品' : '小猫 · 官方花色';

function info(cat, item, now, own) {
  const { node } = cat;
  const box = node('div', 'pet-store-info');
  box.append(node('strong', 'pet-store-name', itemName(item)));
  if (cat.tab === 'owned' && isHoliday(item)) {
    const phase = holidayPhase(item, now);
    const edition = phase === 'offline' ? '活动已下架' : phase === 'ended' ? '已绝版' : '限定收藏';
    box.append(node('span', 'pet-store-chip pet-cat-edition', `${item.holidayName || '限定活动'} · ${edition}`));
  }
  const w = productSaleWindow(item, now);
  if (!own) box.append(w ? saleCountdownNode(cat.doc, w, now) : node('span', 'pet-store-meta', catKind(item)));
  else if (isPermanent(item)) box.append(node('span', 'pet-store-meta', '随时陪伴，永久有效'));
  box.append(ratingStats(cat.doc, item));
  return box;
}

export function catCard(cat, raw, now) {
  const { node } = cat;
  const item = withOwned(cat, raw);
  const own = isOwned(item);
  const canBuy = buyable(item, now);
  const article = node('article', 'pet-store-card pet-cat-card');
  article.dataset.productId = String(item.productId ?? item.id);
  article.dataset.name = itemName(item);
  const worn = article.dataset.productId === wornId(cat);
  if (worn) article.classList.add('is-equipped');
  article.append(cover(cat, item, now, { own, canBuy, worn }), info(cat, item, now, own));
  const actions = node('div', 'pet-store-card-actions');
  if (!own && !canBuy) {
    const state = node('button', 'pet-store-state', unavailableLabel(item, now));
    state.type = 'button';
    state.disabled = true;
    actions.append(state);
  }
  if (!own && item.purchased !== true) {
    const look = node('button', 'ghost-button pet-store-try', '预览体验');
    look.type = 'button';
    look.addEventListener('click', () => tryOnCat(cat, item));
    actions.append(look);
  }
  if (actions.childNodes.length) article.append(actions);
  return article;
}
