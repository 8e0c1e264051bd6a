// The cat workshop and the collection as views of the pet settings page:
// "创意工坊" and "zozar" tabs in the head row's view switch. The coat panel's
// "自定义花色" card (event "workshop-open" with {appearance}) and a local
// work's "继续编辑" open the workshop view.
//
// installWorkshopView(panel, {api, getOptions, persist, views}) → {unmount(), mount(), editor, market}

import { createWorkshopEditor, loginGuarded } from './cat/workshop/workshop-editor.js';
import { createCollectionMarket } from './cat/workshop/collection-market.js';
import { pageShell } from './store-cards.js';

export const WORKSHOP_OPEN_EVENT = 'workshop-open';

export function installWorkshopView(panel, { api: mainApi, getOptions, persist, views }) {
  const doc = panel.ownerDocument;
  const shell = pageShell(doc.defaultView);
  // The main window's API as the workshop sees it: with the login state and
  // the login dialog of the page.
  const extras = {
    isLoggedIn: () => shell.loggedIn(),
    requestLogin: () => shell.login(),
  };
  const api = () => Object.assign(Object.create(mainApi()), extras);
  const body = panel.querySelector('.pet-plus-body');
  const tab = (label) => {
    const b = doc.createElement('button');
    b.type = 'button';
    b.className = 'pet-plus-view';
    b.setAttribute('role', 'tab');
    b.textContent = label;
    return b;
  };
  const workshopTab = tab('创意工坊');
  const collectionTab = tab('zozar');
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
    onEditWork: () => views.select('workshop'),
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

  let selected = null;
  const paintPanel = () => panel.classList.toggle('is-workshop', selected === 'workshop' || selected === 'collection');
  views.register('workshop', {
    tab: workshopTab,
    catOnly: true,
    show: (flag) => {
      workshopRoot.hidden = !flag;
      if (flag) {
        selected = 'workshop';
        editor.show();
      } else {
        if (selected === 'workshop') selected = null;
        editor.hide();
      }
      paintPanel();
    },
  });
  views.register('collection', {
    tab: collectionTab,
    catOnly: true,
    show: (flag) => {
      collectionRoot.hidden = !flag;
      if (flag) {
        selected = 'collection';
        editor.showCollection();
      } else {
        if (selected === 'collection') selected = null;
        market.hide();
      }
      paintPanel();
    },
  });
  panel.addEventListener(WORKSHOP_OPEN_EVENT, (event) => {
    const appearance = event.detail?.appearance;
    if (appearance) editor.editAppearance(appearance);
    if (selected === 'workshop') editor.show();
    else views.select('workshop');
  });
  return {
    editor,
    market,
    unmount() {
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
