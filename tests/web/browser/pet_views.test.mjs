// The pet settings page's views and wardrobe in the real main page over a
// fake native host: one selection across settings, shop, workshop and the
// collection (arrow keys wrap; the beagle has no workshop or collection);
// showing the page opens the settings; the preview column moves beside the
// shop; the wardrobe's category sub-tabs; a wardrobe save readies the model
// package first; a headwear click opens the fitting editor, a default item
// closes it; a download shows on the wardrobe card and its end lists the
// wardrobe again.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { closeLoginPrompt, startSession } from '../support/browser.mjs';
import { mainHost, petSettings, SIGNED_OUT_PRODUCTION } from '../support/main-host.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

const HAT = { id: 'cat.headwear.beret', accessoryCode: 'cat.headwear.beret', productId: '301', name: '贝雷帽' };
const SCARF = { id: 'cat.neckwear.scarf', accessoryCode: 'cat.neckwear.scarf', productId: '302', name: '围巾' };
const owned = (item, category, style) => ({ ...item, category, style, petType: 'cat', owned: true, onSale: true });

function host(storedPet = {}, { items = [owned(HAT, 'headwear', 'beret'), owned(SCARF, 'neckwear', 'scarf')] } = {}) {
  const saves = [];
  const list = { items };
  const h = mainHost({
    snapshot: SIGNED_OUT_PRODUCTION,
    commands: {
      settings: petSettings({ pet: storedPet, saves }),
      display: () => null,
      playback: () => ({ enabled: false, status: null }),
      table: () => ({ scale: 1, displays: [], cursor: { x: 0, y: 0 } }),
      network: ({ action }) => (action === 'accessories' ? structuredClone(list) : null),
      accessory: () => {
        throw new Error('资源服务器不可用');
      },
    },
  });
  return { ...h, saves, list };
}

async function openPet(h) {
  const view = await session.openPage('/', { label: 'main', handler: h.handler });
  const { page } = view;
  await page.waitForFunction(() => typeof window.setPetPlusPageVisible === 'function');
  await closeLoginPrompt(page);
  await page.click('#tab-pet-plus');
  await page.waitForFunction(() => window.petPlusPage?.cfg && window.petPlusPage.workshop && window.petPlusPage.shop);
  return view;
}

// Which tabs show, which is marked, and which view is on screen.
const views = (page) =>
  page.evaluate(() => {
    const panel = document.getElementById('pet-plus-panel');
    const tabs = [...panel.querySelectorAll('.pet-plus-views [data-view]')];
    const shown = (el) => Boolean(el) && !el.hidden && el.getClientRects().length > 0;
    return {
      tabs: tabs.filter((t) => !t.hidden).map((t) => t.dataset.view),
      active: tabs.filter((t) => t.classList.contains('active')).map((t) => t.dataset.view),
      shown: {
        settings: shown(panel.querySelector('.pet-plus-body')),
        shop: shown(panel.querySelector('.pet-accessory-shop')),
        workshop: shown(panel.querySelector('.pet-workshop-view')),
        collection: shown(panel.querySelector('.pet-workshop-view + *')),
      },
    };
  });
const onlyShown = (v) =>
  Object.entries(v.shown)
    .filter(([, on]) => on)
    .map(([id]) => id);

test('one selection across the four views: arrows wrap, showing the page opens the settings', async () => {
  const h = host();
  const view = await openPet(h);
  const { page } = view;
  try {
    let v = await views(page);
    assert.deepEqual(v.tabs, ['settings', 'shop', 'workshop', 'collection']);
    assert.deepEqual(v.active, ['settings']);
    await page.focus('.pet-plus-views [data-view="settings"]');
    for (const expected of ['shop', 'workshop', 'collection', 'settings']) {
      await page.keyboard.press('ArrowRight');
      v = await views(page);
      assert.deepEqual(v.active, [expected], `ArrowRight reaches ${expected}`);
      assert.deepEqual(onlyShown(v), [expected], `only ${expected} shows`);
      // signed out, the collection asks for a login: close it and go on from the tab
      await page.evaluate(() => {
        if (document.querySelector('.modal .auth-code-box')) closeModal();
      });
      await page.focus(`.pet-plus-views [data-view="${expected}"]`);
    }
    await page.keyboard.press('ArrowLeft');
    assert.deepEqual((await views(page)).active, ['collection'], 'ArrowLeft from the settings wraps');
    await page.keyboard.press('ArrowLeft');
    v = await views(page);
    assert.deepEqual([v.active, onlyShown(v)], [['workshop'], ['workshop']]);
    // a click on the shop, then the page is hidden and shown again
    await page.click('.pet-plus-views [data-view="shop"]');
    assert.deepEqual(onlyShown(await views(page)), ['shop']);
    await page.evaluate(() => window.setPetPlusPageVisible(false));
    await page.waitForFunction(() => !window.petPlusPage.open);
    await page.evaluate(() => window.setPetPlusPageVisible(true));
    await page.waitForFunction(() => window.petPlusPage.open && window.petPlusPage.cfg);
    v = await views(page);
    assert.deepEqual([v.active, onlyShown(v)], [['settings'], ['settings']]);
  } finally {
    await view.close();
  }
});

test('the beagle has no workshop or collection: their tabs hide and the arrows skip them', async () => {
  const h = host({ petType: 'dog' });
  const view = await openPet(h);
  const { page } = view;
  try {
    await page.waitForFunction(() => document.querySelector('.pet-plus-views [data-view="workshop"]')?.hidden === true);
    const v = await views(page);
    assert.deepEqual(v.tabs, ['settings', 'shop']);
    await page.focus('.pet-plus-views [data-view="settings"]');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    assert.deepEqual((await views(page)).active, ['settings'], 'from the shop Right wraps to the settings');
  } finally {
    await view.close();
  }
});

test('the preview column moves beside the shop and back to the settings', async () => {
  const h = host({ showPreview: true });
  const view = await openPet(h);
  const { page } = view;
  try {
    const place = () =>
      page.evaluate(() => {
        const column = document.querySelector('#pet-plus-panel .pet-preview-column');
        return {
          inShop: Boolean(column.closest('.pet-accessory-shop')),
          inBody: Boolean(column.closest('.pet-plus-body')),
          visible: column.getClientRects().length > 0,
        };
      });
    assert.deepEqual(await place(), { inShop: false, inBody: true, visible: true });
    await page.click('.pet-plus-views [data-view="shop"]');
    assert.deepEqual(await place(), { inShop: true, inBody: false, visible: true });
    assert.equal(
      await page.evaluate(() => document.querySelector('.pet-accessory-shop').classList.contains('has-preview')),
      true,
    );
    await page.click('.pet-plus-views [data-view="settings"]');
    assert.deepEqual(await place(), { inShop: false, inBody: true, visible: true });
    assert.equal(
      await page.evaluate(() =>
        document.querySelector('.pet-plus-body').firstElementChild.classList.contains('pet-preview-column'),
      ),
      true,
      'the column is first in the settings body again',
    );
  } finally {
    await view.close();
  }
});

const rows = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('#pet-plus-panel .pet-wardrobe-row')]
      .filter((r) => !r.hidden)
      .map((r) => ({ category: r.dataset.category, label: !r.querySelector('h4').hidden })),
  );

test('the wardrobe sub-tabs show every row with labels, or one row alone', async () => {
  const h = host();
  const view = await openPet(h);
  const { page } = view;
  try {
    await page.click('.pet-settings-tab[data-tab="wardrobe"]');
    await page.waitForSelector('#pet-plus-panel .pet-wardrobe-card[data-code="cat.headwear.beret"]');
    const tabs = await page.$$eval('.pet-wardrobe-tabs [data-wardrobe-tab]', (b) => b.map((x) => x.textContent));
    assert.deepEqual(tabs, ['全部', '键鼠套装', '头饰', '围饰']);
    assert.equal(await page.getAttribute('.pet-wardrobe-tabs', 'aria-label'), '装扮分类');
    assert.deepEqual(await rows(page), [
      { category: 'keyboard', label: true },
      { category: 'headwear', label: true },
      { category: 'neckwear', label: true },
    ]);
    await page.click('.pet-wardrobe-tabs [data-wardrobe-tab="headwear"]');
    assert.deepEqual(await rows(page), [{ category: 'headwear', label: false }]);
    await page.keyboard.press('ArrowRight');
    assert.deepEqual(await rows(page), [{ category: 'neckwear', label: false }]);
    await page.keyboard.press('ArrowRight');
    assert.deepEqual((await rows(page)).length, 3, 'Right from the last wraps to 全部');
    await page.keyboard.press('End');
    assert.deepEqual(await rows(page), [{ category: 'neckwear', label: false }]);
    await page.keyboard.press('Home');
    assert.equal((await rows(page)).length, 3);
  } finally {
    await view.close();
  }
});

test('a wardrobe save readies the model first and reports its failure; a headwear click opens the fitting, a default closes it', async () => {
  const h = host();
  const view = await openPet(h);
  const { page } = view;
  try {
    await page.click('.pet-settings-tab[data-tab="wardrobe"]');
    const beret = '#pet-plus-panel .pet-wardrobe-card[data-code="cat.headwear.beret"] .pet-wardrobe-use';
    await page.waitForSelector(beret);
    await page.evaluate(() => {
      window.__toasts = [];
      const original = window.showToast;
      window.showToast = (message, kind) => {
        window.__toasts.push([message, kind]);
        return original?.(message, kind);
      };
    });
    // the model package cannot be made ready: nothing is saved, the toast says why
    await page.click(beret);
    await page.waitForFunction(() => window.__toasts.length > 0);
    assert.deepEqual(await page.evaluate(() => window.__toasts), [['配件资源加载失败：资源服务器不可用', 'error']]);
    assert.equal(h.of('accessory').at(-1).code, 'cat.headwear.beret');
    assert.equal(h.saves.filter((x) => x.patch?.hatStyle === 'beret').length, 0, 'the hat is not saved');
    assert.equal(await page.isVisible('#pet-plus-panel .pet-fitting-editor'), false);

    // with the package ready the hat is worn and its fitting opens in its row
    await page.evaluate(() => {
      window.quorvaneApi.accessoryResource = async () => ({ config: { id: 'cat.headwear.beret' } });
      window.quorvaneApi.saveAccessoryConfig = async (code, config) => config;
    });
    await page.click(beret);
    await page.waitForFunction(() =>
      document.querySelector(
        '#pet-plus-panel .pet-wardrobe-row[data-category="headwear"] .pet-fitting-editor:not([hidden])',
      ),
    );
    // the clicks are counted too, so a statistics save can come after the pet's
    const petSave = () => h.saves.filter((x) => x.section === 'pet').at(-1);
    assert.deepEqual(petSave(), { section: 'pet', patch: { showSantaHat: true, hatStyle: 'beret' } });
    const title = await page.textContent('#pet-plus-panel .pet-fitting-editor [data-editor-title]');
    assert.match(title, /当前配件属性 · 贝雷帽/);

    // the default item of that row: worn, then the editor closes
    await page.click('#pet-plus-panel .pet-wardrobe-card[data-code="cat.headwear.none"] .pet-wardrobe-use');
    await page.waitForFunction(() => document.querySelector('#pet-plus-panel .pet-fitting-editor').hidden);
    assert.deepEqual(petSave().patch.hatStyle, 'none');
  } finally {
    await view.close();
  }
});

test('a download shows on its wardrobe card; its end and a purchase list the wardrobe again', async () => {
  const h = host({}, { items: [owned(HAT, 'headwear', 'beret')] });
  const view = await openPet(h);
  const { page } = view;
  try {
    await page.click('.pet-settings-tab[data-tab="wardrobe"]');
    const card = '#pet-plus-panel .pet-wardrobe-card[data-code="cat.headwear.beret"]';
    await page.waitForSelector(card);
    const lists = () => h.of('network').filter((a) => a.action === 'accessories').length;
    const before = lists();
    await view.emit('resource-progress', {
      scope: 0,
      productId: '301',
      code: 'cat.headwear.beret',
      phase: 'downloading',
      received: 512,
      total: 2048,
      bytesPerSecond: 2 * 1048576,
    });
    await page.waitForSelector(`${card} .pet-store-progress`);
    assert.equal(await page.textContent(`${card} .pet-store-progress-speed`), '2.0 MB/s');
    assert.equal(await page.getAttribute(`${card} [role="progressbar"]`, 'aria-valuenow'), '25');
    assert.equal(await page.getAttribute(`${card} [role="progressbar"]`, 'aria-label'), '贝雷帽资源下载进度');

    // the install ends: the card loses its bar and the list is asked again
    h.list.items.push(owned(SCARF, 'neckwear', 'scarf'));
    await view.emit('resource-progress', { scope: 0, productId: '301', phase: 'finished', received: 0 });
    await page.waitForSelector('#pet-plus-panel .pet-wardrobe-card[data-code="cat.neckwear.scarf"]');
    assert.equal(await page.$(`${card} .pet-store-progress`), null);
    assert.ok(lists() > before);

    // a purchase in the shop lists the wardrobe again
    h.list.items.push(
      owned(
        { id: 'cat.keyboard.mint', accessoryCode: 'cat.keyboard.mint', productId: '303', name: '薄荷键鼠' },
        'keyboard',
        'mint',
      ),
    );
    await page.evaluate(() => window.petPlusPage.layout.reloadWardrobe());
    await page.waitForSelector('#pet-plus-panel .pet-wardrobe-card[data-code="cat.keyboard.mint"]');
  } finally {
    await view.close();
  }
});

test('an owned accessory of the beagle opens its fitting in the shop instead of a refusal', async () => {
  const cap = {
    id: 'dog.headwear.cap',
    accessoryCode: 'dog.headwear.cap',
    productId: '310',
    name: '小狗棒球帽',
    category: 'headwear',
    style: 'cap',
    petType: 'dog',
    owned: true,
    permanent: true,
    onSale: true,
    purchasePlans: [{ key: 'permanent', type: 'permanent', pricePoints: 30, enabled: true }],
  };
  const h = mainHost({
    snapshot: { ...SIGNED_OUT_PRODUCTION, session: { subAccountId: 42, points: 100 } },
    commands: {
      settings: petSettings({ pet: { petType: 'dog' } }),
      display: () => null,
      playback: () => ({ enabled: false, status: null }),
      table: () => ({ scale: 1, displays: [], cursor: { x: 0, y: 0 } }),
      network: ({ action }) =>
        action === 'accessories' || action === 'accessoryPage'
          ? { items: [structuredClone(cap)], pageNum: 1, pageSize: 24, total: 1, scope: 42 }
          : null,
      accessory: () => ({ config: { id: 'dog.headwear.cap', transform: { position: [0, 0, 0] } } }),
    },
  });
  const view = await openPet(h);
  const { page } = view;
  try {
    await page.click('.pet-plus-views [data-view="shop"]');
    const cover = '.pet-accessory-shop .pet-store-card[data-code="dog.headwear.cap"] .pet-store-cover';
    await page.waitForSelector(cover);
    assert.equal(await page.textContent(`${cover} .pet-store-hint`), '调整属性');
    await page.click(cover);
    const editor = '.pet-accessory-shop .pet-shop-fitting .pet-fitting-editor';
    await page.waitForSelector(`${editor}:not([hidden])`);
    assert.match(await page.textContent(`${editor} [data-editor-title]`), /当前配件属性 · 小狗棒球帽/);
    assert.equal(
      await page.evaluate(() => document.getElementById('toast')?.textContent.includes('暂不支持穿戴') ?? false),
      false,
    );
  } finally {
    await view.close();
  }
});
