// The cat workshop and the collection as views of the pet settings page:
// "创意工坊" and "zozar" tabs in the head row's view switch. The coat panel's
// "自定义花色" card (event "workshop-open" with {appearance}) and a local
// work's "继续编辑" open the workshop view.
//
// installWorkshopView(panel, {api, getOptions, persist}) → {unmount(), editor, market}

import { createWorkshopEditor, loginGuarded } from './cat/workshop/workshop-editor.js';
import { createCollectionMarket } from './cat/workshop/collection-market.js';
import { pageShell } from './store-cards.js';

export const WORKSHOP_OPEN_EVENT = 'workshop-open';

export function installWorkshopView(panel, { api: mainApi, getOptions, persist }) {
  const doc = panel.ownerDocument;
  const shell = pageShell(doc.defaultView);
  // The main window's API as the workshop sees it: with the login state and
  // the login dialog of the page.
  const extras = {
    isLoggedIn: () => shell.loggedIn(),
    requestLogin: () => shell.login(),
  };
  const api = () => Object.assign(Object.create(mainApi()), extras);
  const views = panel.querySelector('.pet-plus-views');
  const body = panel.querySelector('.pet-plus-body');
  const settingsTab = views.querySelector('.pet-plus-view');
  settingsTab.dataset.view ||= 'settings';
  const tab = (view, label) => {
    const b = doc.createElement('button');
    b.type = 'button';
    b.className = 'pet-plus-view';
    b.dataset.view = view;
    b.setAttribute('role', 'tab');
    b.textContent = label;
    views.append(b);
    return b;
  };
  const workshopTab = tab('workshop', '创意工坊');
  const collectionTab = tab('collection', 'zozar');
  const workshopRoot = doc.createElement('section');
  workshopRoot.className = 'pet-workshop-view';
  workshopRoot.hidden = true;
  const localRoot = doc.createElement('div');
  const apply = (appearance) => persist(() => api().setBuddyV2Appearance(appearance));
  let market = null;
  const editor = createWorkshopEditor(workshopRoot, {
    api,
    getOptions,
    onApply: apply,
    collectionRoot: localRoot,
    onEditWork: () => workshopTab.click(),
    onPublish: (work) => market.publish(work),
    onAccountReset: () => market.reset(),
  });
  market = createCollectionMarket({
    api: loginGuarded(api),
    doc,
    onApply: apply,
    localRoot,
    onLocal: (show) => {
      if (show) editor.showCollection();
    },
  });
  const collectionRoot = market.root;
  collectionRoot.hidden = true;
  body.after(workshopRoot, collectionRoot);

  // The shop client's "cats" event: the bought cats of the templates tab;
  // another account starts the collection over.
  let scope = shell.scope();
  if (typeof mainApi().onCatsChanged === 'function') {
    mainApi().onCatsChanged((detail) => {
      if (!detail || typeof detail !== 'object') return;
      if (detail.scope !== undefined && detail.scope !== null && detail.scope !== scope) {
        scope = detail.scope;
        editor.resetCollectionAccount();
      }
      editor.updatePurchasedCats(detail);
    });
  }

  let selected = 'settings';
  function paint() {
    for (const t of [workshopTab, collectionTab]) {
      const on = t.dataset.view === selected;
      t.classList.toggle('active', on);
      t.setAttribute('aria-selected', String(on));
      t.tabIndex = on ? 0 : -1;
    }
    const wasWorkshop = !workshopRoot.hidden;
    workshopRoot.hidden = selected !== 'workshop';
    collectionRoot.hidden = selected !== 'collection';
    panel.classList.toggle('is-workshop', selected === 'workshop' || selected === 'collection');
    if (selected === 'workshop') editor.show();
    else if (wasWorkshop) editor.hide();
    if (selected === 'collection') editor.showCollection();
    else market.hide();
  }
  views.addEventListener('click', (event) => {
    const t = event.target.closest('[data-view]');
    if (!t || t.dataset.view === selected) return;
    selected = t.dataset.view;
    if (selected === 'workshop' || selected === 'collection') {
      // The other views step aside: the settings body is hidden while ours shows.
      for (const other of views.querySelectorAll('[data-view]')) {
        if (other !== workshopTab && other !== collectionTab) {
          other.classList.remove('active');
          other.setAttribute('aria-selected', 'false');
        }
      }
      body.hidden = true;
    } else {
      body.hidden = t.dataset.view !== 'settings';
    }
    paint();
  });
  panel.addEventListener(WORKSHOP_OPEN_EVENT, (event) => {
    const appearance = event.detail?.appearance;
    if (appearance) editor.editAppearance(appearance);
    if (selected === 'workshop') editor.show();
    else workshopTab.click();
  });
  return {
    editor,
    market,
    unmount() {
      if (selected === 'workshop') editor.hide();
      market.hide();
    },
    mount() {
      if (selected === 'workshop') editor.show();
    },
    get selected() {
      return selected;
    },
  };
}
