// The accessory shop as a view of the pet settings page: a "配件商店" tab in
// the head row's view switch; the shop shows in place of the settings body
// while its tab is selected, with the page's preview column beside it.
//
// installShopView(panel, {api, persist, getCfg, getPet, win, views, onPurchased, onAccountChanged})
//   → {shop, previewSlot, scope(), mount(), unmount()}

import { createAccessoryShop } from './accessory-shop.js';
import { pageShell, scopedShell } from './store-cards.js';

export function installShopView(
  panel,
  { api, persist, getCfg, getPet, win, views, onPurchased, onAccountChanged = () => {} },
) {
  const doc = panel.ownerDocument;
  const body = panel.querySelector('.pet-plus-body');
  const shopTab = doc.createElement('button');
  shopTab.type = 'button';
  shopTab.className = 'pet-plus-view';
  shopTab.setAttribute('role', 'tab');
  shopTab.textContent = '配件商店';
  const shell = scopedShell(pageShell(win));
  const shop = createAccessoryShop(doc, { api, persist, getCfg, getPet, shell, onPurchased });
  // the settings page's preview column moves here while the shop shows
  const previewSlot = doc.createElement('div');
  previewSlot.className = 'pet-shop-preview-slot';
  shop.root.append(previewSlot);
  body.after(shop.root);

  let mounted = false;
  let shown = false;
  function paint() {
    panel.classList.toggle('is-shop', shown);
    if (shown && mounted) shop.open();
    else shop.close();
  }
  views.register('shop', {
    tab: shopTab,
    show: (flag) => {
      shown = flag;
      paint();
    },
  });
  // A new account: the shop starts again from its first page, and the
  // settings page lets go of the previous account's fitting and downloads.
  if (typeof api().onCatsChanged === 'function') {
    let scope = shell.scope();
    api().onCatsChanged((detail) => {
      const next = detail && detail.scope !== undefined ? detail.scope : shell.scope();
      if (String(next ?? 0) === String(scope ?? 0)) return;
      scope = next;
      shell.setScope(next);
      shop.accountChanged();
      onAccountChanged();
    });
  }
  paint();
  return {
    shop,
    previewSlot,
    scope: () => shell.scope(),
    mount() {
      mounted = true;
      paint();
    },
    unmount() {
      mounted = false;
      shop.close();
      shop.clear();
    },
  };
}
