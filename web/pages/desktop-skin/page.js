// The desktop skin page script: installs window.setDesktopSkinVisible, which
// the page shell's view router calls with true or false, and
// window.showDesktopSkinList for the sidebar tab. The page itself
// (page-view) loads on the first showing; calls keep their order.
(function installDesktopSkinPage(global) {
  'use strict';

  let page = null;
  let chain = Promise.resolve();

  function load() {
    if (!page) {
      page = import('./page-view.js').then((module) => {
        const created = module.createDesktopSkinPage(global);
        global.desktopSkinPage = created;
        return created;
      });
      page.catch(() => {
        page = null;
      });
    }
    return page;
  }

  function queue(step) {
    chain = chain
      .then(load)
      .then(step)
      .catch((error) => {
        console.error('桌面皮肤页加载失败：', error);
      });
    return chain;
  }

  global.setDesktopSkinVisible = function setDesktopSkinVisible(visible) {
    const flag = Boolean(visible);
    if (!flag && !page) return;
    queue((created) => created.setVisible(flag));
  };

  global.showDesktopSkinList = function showDesktopSkinList() {
    queue((created) => created.showList());
  };
})(globalThis);
