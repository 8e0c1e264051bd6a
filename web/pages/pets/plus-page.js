// The pet settings page script: installs window.setPetPlusPageVisible, which
// the page shell's view router calls with true or false. The page itself
// (plus-view) loads on the first call; calls keep their order.
(function installPetPlusPage(global) {
  'use strict';

  let page = null;
  let chain = Promise.resolve();

  function load() {
    if (!page) {
      page = import('./plus-view.js').then((module) => {
        const created = module.createPetPlusPage(global);
        const api = global.quorvaneApi;
        if (api && typeof api.onBuddyV2 === 'function') api.onBuddyV2((detail) => created.onBuddy(detail));
        global.petPlusPage = created.state;
        return created;
      });
      page.catch(() => {
        page = null;
      });
    }
    return page;
  }

  global.setPetPlusPageVisible = function setPetPlusPageVisible(visible) {
    const flag = Boolean(visible);
    if (!flag && !page) return;
    chain = chain
      .then(load)
      .then((created) => created.render(flag))
      .catch((error) => {
        console.error('宠物设置页加载失败：', error);
      });
  };
})(globalThis);
