// An accessory card of the shop, what its main button does (wear an owned
// cat accessory, play with a toy, or open the purchase) and the try-on.
// `shop` is the shop's state (accessory-shop.js); the card asks it to
// render and reload, never the other way round.

import {
  accessoryBadge,
  buyable,
  displayedPlans,
  holidayPhase,
  isOwned,
  isPermanent,
  onSale,
  productSaleWindow,
  productVisible,
  unavailableLabel,
  upcoming,
} from './store-sale.js';
import { coverOf, itemName, progressNode, saleCountdownNode, saleDetails } from './store-cards.js';
import { ratingStats } from './store-list.js';
import { openPurchase, purchaseRunning } from './store-purchase.js';
import { openStoreExperience } from './store-experience.js';
import { categoryLabel, equipCall, isCatItem, isEquipped, toyDemo, tryOnAction } from './accessory-shop-rules.js';

const buy = (shop, item) =>
  openPurchase({
    item,
    kind: 'accessory',
    api: shop.api,
    shell: shop.shell,
    onBought: () => {
      shop.reload();
      // the wardrobe lists what was just bought
      shop.onPurchased();
    },
    onChanged: () => shop.reload(),
  });

async function wear(shop, item, call) {
  shop.equipping = true;
  shop.render();
  try {
    await shop.persist(() => shop.api()[call[0]](...call[1]), {
      item: { id: item.id, productId: item.productId, style: item.style },
      ...(item.category === 'neckwear' ? { neckwear: item.style } : {}),
    });
  } finally {
    shop.equipping = false;
    shop.render();
  }
}

// The card's main button.
export async function useOrBuy(shop, item) {
  const { shell } = shop;
  const now = shell.now();
  if (shop.equipping || purchaseRunning()) {
    shell.toast('正在处理购买请求', 'error');
    return;
  }
  if (isOwned(item)) {
    if (!isCatItem(item)) {
      // another pet's accessory is not worn here: its fitting opens
      shop.openProperties(item);
      return;
    }
    if (item.category === 'toy') {
      shop.getPet()?.demo?.(toyDemo(item.style));
      return;
    }
    const cfg = shop.getCfg();
    if (!cfg || isEquipped(item, cfg)) return;
    const call = equipCall(item, cfg);
    if (!call) return;
    await wear(shop, item, call);
    return;
  }
  if (buyable(item, now)) buy(shop, item);
}

// The cats a cat accessory can be tried on: the official ones the user owns
// or can buy now.
async function fittingCats(shop) {
  const answer = await shop.api().pageCats({ source: 'official', pageNum: 1, pageSize: 24 });
  const now = shop.shell.now();
  return (answer && Array.isArray(answer.items) ? answer.items : [])
    .filter(
      (c) =>
        c &&
        (isOwned(c) || (onSale(c) && displayedPlans(c).length > 0)) &&
        productVisible(c, now) &&
        holidayPhase(c, now) !== 'offline',
    )
    .map((c) => ({ id: String(c.id), name: itemName(c), coverUrl: c.coverUrl }));
}

export function tryOnAccessory(shop, item) {
  const { api, shell } = shop;
  const scope = shell.scope();
  const [, , ...rest] = String(item.id).split('.');
  const style = item.style ?? rest.join('.');
  const cat = isCatItem(item);
  try {
    shop.tryOn = openStoreExperience({
      title: itemName(item),
      isCurrent: () => shop.open && shell.scope() === scope,
      load: async () => ({
        item: { id: item.id, category: item.category, style },
        resource: await api().previewAccessory(item.id),
        ...(cat ? { appearance: shop.getCfg()?.appearance ?? null } : {}),
      }),
      action: tryOnAction(item, shell.now(), {
        use: () => useOrBuy(shop, item),
        viewPlans: () => buy(shop, item),
      }),
      fitting: cat ? { kind: 'cat', items: () => fittingCats(shop), load: (c) => api().previewCat(c.id) } : null,
      onClose: (c) => {
        if (shop.tryOn === c) shop.tryOn = null;
      },
    });
  } catch (error) {
    shell.toast(shell.errorText(error), 'error');
  }
}

function cover(shop, item, now, { owned, canBuy, equipped, cfg }) {
  const { node } = shop;
  const main = node('button', 'pet-store-cover');
  main.type = 'button';
  main.append(coverOf(shop.doc, item));
  main.append(node('span', `pet-store-badge${owned ? ' is-owned' : ''}`, accessoryBadge(item, now)));
  let hint;
  if (owned) hint = equipped ? '使用中' : isCatItem(item) ? '点击使用' : '调整属性';
  else hint = canBuy ? '点击购买' : unavailableLabel(item, now);
  main.append(node('span', 'pet-store-hint', hint));
  if (shop.mine()) main.append(node('span', 'pet-store-chip', categoryLabel(item.category)));
  main.setAttribute('aria-label', `${itemName(item)}，${hint}`);
  main.disabled = shop.equipping || purchaseRunning() || (owned && !cfg) || (!owned && !canBuy);
  if (equipped) main.setAttribute('aria-pressed', 'true');
  main.addEventListener('click', () => useOrBuy(shop, item));
  return main;
}

function info(shop, item, now, owned) {
  const { node } = shop;
  const box = node('div', 'pet-store-info');
  box.append(node('strong', 'pet-store-name', itemName(item)));
  if (item.description) {
    const p = node('p', 'pet-store-description', item.description);
    p.title = String(item.description);
    box.append(p);
  }
  const w = productSaleWindow(item, now);
  if (!owned && item.purchased !== true && w) box.append(saleCountdownNode(shop.doc, w, now));
  else if (owned && isPermanent(item)) box.append(node('span', 'pet-store-meta', '永久有效'));
  else if (!owned && item.purchased !== true && !item.description)
    box.append(node('span', 'pet-store-meta', isCatItem(item) ? '小猫配件' : '小狗配件'));
  box.append(ratingStats(shop.doc, item));
  return box;
}

function actions(shop, item, now, { owned, canBuy }) {
  const { node } = shop;
  const box = node('div', 'pet-store-card-actions');
  const details = saleDetails(shop.doc, item, now);
  if (details) box.append(details);
  if (!owned && !canBuy) {
    const state = node('button', 'pet-store-state', unavailableLabel(item, now));
    state.type = 'button';
    state.disabled = true;
    if (upcoming(item, now) && holidayPhase(item, now) !== 'ended') state.classList.add('is-upcoming');
    box.append(state);
  }
  if (!owned && item.purchased !== true && item.style !== 'none') {
    const look = node('button', 'ghost-button pet-store-try', '预览体验');
    look.type = 'button';
    look.addEventListener('click', () => tryOnAccessory(shop, item));
    box.append(look);
  }
  if (owned && isCatItem(item) && item.category === 'toy') {
    const play = node('button', 'ghost-button', '试玩');
    play.type = 'button';
    play.addEventListener('click', () => shop.getPet()?.demo?.(toyDemo(item.style)));
    box.append(play);
  }
  return box;
}

export function accessoryCard(shop, item, now) {
  const cfg = shop.getCfg();
  const owned = isOwned(item);
  const canBuy = buyable(item, now);
  const equipped = owned && isEquipped(item, cfg);
  const article = shop.node('article', 'pet-store-card pet-accessory-card');
  article.dataset.productId = String(item.productId ?? '');
  article.dataset.code = String(item.id);
  article.dataset.name = itemName(item);
  if (equipped) article.classList.add('is-equipped');
  article.append(cover(shop, item, now, { owned, canBuy, equipped, cfg }), info(shop, item, now, owned));
  const event = shop.downloads.get(article.dataset.productId);
  if (event) article.append(progressNode(shop.doc, itemName(item), event));
  const row = actions(shop, item, now, { owned, canBuy });
  if (row.childNodes.length) article.append(row);
  return article;
}
