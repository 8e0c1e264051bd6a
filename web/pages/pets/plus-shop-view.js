// The accessory shop as a view of the pet settings page: a "配件商店" tab in
// the head row's view switch beside "键盘蕨友"; the shop shows in place of
// the settings body while its tab is selected.
//
// installShopView(panel, {api, persist, getCfg, getPet, win})
//   → {shop, mount(), unmount(), selected}

import { createAccessoryShop } from './accessory-shop.js';
import { pageShell, scopedShell } from './store-cards.js';

export function installShopView(panel, { api, persist, getCfg, getPet, win }) {
  const doc = panel.ownerDocument;
  const views = panel.querySelector('.pet-plus-views');
  const body = panel.querySelector('.pet-plus-body');
  const settingsTab = views.querySelector('.pet-plus-view');
  settingsTab.dataset.view = 'settings';
  const shopTab = doc.createElement('button');
  shopTab.type = 'button';
  shopTab.className = 'pet-plus-view';
  shopTab.dataset.view = 'shop';
  shopTab.setAttribute('role', 'tab');
  shopTab.textContent = '配件商店';
  settingsTab.after(shopTab);
  const shell = scopedShell(pageShell(win));
  const shop = createAccessoryShop(doc, { api, persist, getCfg, getPet, shell });
  body.after(shop.root);

  let selected = 'settings';
  let mounted = false;
  function paint() {
    for (const tab of [settingsTab, shopTab]) {
      const on = tab.dataset.view === selected;
      tab.classList.toggle('active', on);
      tab.setAttribute('aria-selected', String(on));
      tab.tabIndex = on ? 0 : -1;
    }
    body.hidden = selected !== 'settings';
    panel.classList.toggle('is-shop', selected === 'shop');
    if (selected === 'shop' && mounted) shop.open();
    else shop.close();
  }
  views.addEventListener('click', (event) => {
    const tab = event.target.closest('[data-view]');
    if (!tab || tab.dataset.view === selected) return;
    selected = tab.dataset.view;
    paint();
  });
  views.addEventListener('keydown', (event) => {
    if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
    event.preventDefault();
    selected = selected === 'settings' ? 'shop' : 'settings';
    paint();
    (selected === 'shop' ? shopTab : settingsTab).focus();
  });
  // A new account: the shop starts again from its first page.
  if (typeof api().onCatsChanged === 'function') {
    let scope = shell.scope();
    api().onCatsChanged((detail) => {
      const next = detail && detail.scope !== undefined ? detail.scope : shell.scope();
      if (String(next ?? 0) === String(scope ?? 0)) return;
      scope = next;
      shell.setScope(next);
      shop.accountChanged();
    });
  }
  paint();
  return {
    shop,
    mount() {
      mounted = true;
      paint();
    },
    unmount() {
      mounted = false;
      shop.close();
      shop.clear();
    },
    select(view) {
      selected = view === 'shop' ? 'shop' : 'settings';
      paint();
    },
    get selected() {
      return selected;
    },
  };
}
