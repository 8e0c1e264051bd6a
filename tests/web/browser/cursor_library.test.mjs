// The cursor library, the cursor store and the recycle bin of the main page,
// through the real bridge over a fake native host that keeps products, the
// recycle bin, the pointer size and the store catalogue in memory.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startSession, closeLoginPrompt, waitForToast, toastSettled } from '../support/browser.mjs';
import { mainHost } from '../support/main-host.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

const FRAME =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

function local(name, extra = {}) {
  return {
    name,
    displayName: extra.displayName ?? name,
    enabled: false,
    custom: false,
    includedCount: 2,
    productDir: `/data/products/${name}`,
    storeId: null,
    manifest: {},
    fileNames: ['Arrow.cur', 'Help.cur'],
    ...extra,
  };
}

// A fake native side: the commands the cursor pages use, over one state.
function nativeHost({ products, store = [], session: account = null, recycle = [] }) {
  const db = {
    products,
    store,
    session: account,
    recycle,
    active: products.find((p) => p.enabled)?.name ?? null,
    size: 3,
    system: {},
    importAnswer: null,
    installError: null,
  };
  const describe = (p, withFiles) => {
    const { fileNames, ...rest } = p;
    const out = { ...rest, enabled: p.name === db.active };
    if (withFiles)
      out.files = Object.fromEntries(fileNames.map((n) => [n, { name: n, path: `${p.productDir}/cur/${n}` }]));
    return out;
  };
  const snapshot = () => ({
    ready: true,
    session: db.session,
    paths: { productsDir: '/data/products' },
    products: db.products.map((p) => describe(p, false)),
    store: {
      busy: false,
      products: db.store.map((s) => {
        const installed = db.products.find((p) => p.storeId === s.productId);
        return { ...s, installed: Boolean(installed), installedDir: installed ? installed.productDir : null };
      }),
    },
    cursorSize: { level: db.size, baseSize: 16 * db.size + 16, available: true },
    cursorBaseSize: 16 * db.size + 16,
  });
  const cursor = ({ action, data }) => {
    switch (action) {
      case 'productDetail':
        return describe(
          db.products.find((p) => p.name === data.name),
          true,
        );
      case 'getSystemCursors': {
        const active = db.products.find((p) => p.name === db.active);
        return { scheme: '', values: { Arrow: active ? `${active.productDir}/cur/Arrow.cur` : null, ...db.system } };
      }
      case 'cursorPreview':
        return { frames: [FRAME], hotspot: { x: 0, y: 0, width: 32, height: 32 } };
      case 'setProductEnabled':
        db.active = data.name;
        return null;
      case 'disableProduct':
        db.active = null;
        return null;
      case 'setCursorSize':
        db.size = data.level;
        return snapshot().cursorSize;
      case 'deleteProducts':
        for (const name of data.names) {
          const at = db.products.findIndex((p) => p.name === name);
          const [moved] = db.products.splice(at, 1);
          db.recycle.push(moved);
        }
        return { count: data.names.length };
      case 'listRecycle':
        return db.recycle.map((p) => ({
          type: 'cursor',
          id: `cursor:${p.name}`,
          name: p.name,
          deletedAt: Date.UTC(2026, 0, 2, 3, 4),
          restorable: !db.products.some((q) => q.name === p.name),
        }));
      case 'importDialog': {
        if (db.importAnswer === null) return null;
        const names = db.importAnswer;
        for (const name of names) db.products.push(local(name));
        return {
          selectedName: names[0],
          importedDirs: names.map((n) => `/data/products/${n}`),
          installedDir: `/data/products/${names[0]}`,
        };
      }
      case 'createCustom':
        db.products.push(local(data.name, { custom: true }));
        return { productName: data.name };
      case 'chooseSystemCursor':
        db.system[data.role] = `/data/data/vossel-custom/${data.role}.cur`;
        return null;
      case 'restoreSystemCursor':
        db.system[data.role] = null;
        return null;
      case 'restoreRecycle': {
        const at = db.recycle.findIndex((p) => p.name === data.name);
        db.products.push(...db.recycle.splice(at, 1));
        return null;
      }
      default:
        return null;
    }
  };
  const network = ({ action, data }) => {
    if (action === 'store') return snapshot();
    if (action === 'buyStore') {
      db.store.find((s) => s.productId === data.id).owned = true;
      db.session = { ...db.session, points: db.session.points - 100 };
      return { message: '购买成功' };
    }
    if (action === 'installStore') {
      if (db.installError) throw new Error(db.installError);
      const item = db.store.find((s) => s.productId === data.id);
      const product = local(item.name, { storeId: item.productId });
      db.products.push(product);
      return { selectedName: product.name, importedDirs: [product.productDir], installedDir: product.productDir };
    }
    return null;
  };
  const { calls, handler } = mainHost({ snapshot, commands: { cursor, network } });
  return {
    calls,
    db,
    handler,
    cursorCalls: (action) => calls.filter(([n, a]) => n === 'cursor' && a.action === action).map(([, a]) => a.data),
  };
}

async function openMain(host) {
  const view = await session.openPage('/', { label: 'main', handler: host.handler });
  await view.page.waitForFunction(
    () => typeof window.renderGrid === 'function' && !document.getElementById('boot-loading'),
    null,
    { timeout: 20000 },
  );
  await closeLoginPrompt(view.page);
  return view;
}

const toast = waitForToast;

// Waits, from the test's side, until `check` holds.
async function calledWithin(check, what, ms = 10000) {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 40));
  }
}
const texts = (page, selector) => page.$$eval(selector, (nodes) => nodes.map((n) => n.textContent));

test('the library grid, selecting and enabling a product, and the pointer size', async () => {
  const host = nativeHost({
    products: [
      local('Aqua', { enabled: true, displayName: '水色', previewUrl: FRAME }),
      local('Blue'),
      local('Mine', { custom: true, includedCount: 17 }),
    ],
  });
  const view = await openMain(host);
  const { page } = view;
  try {
    await page.click('#tab-local');
    assert.equal(await page.textContent('#product-grid-head .grid-count'), '3 个产品');
    assert.deepEqual(await texts(page, '.local-card .card-title'), ['水色', 'Blue', 'Mine']);
    assert.deepEqual(await texts(page, '.local-card .pill'), ['已启用', '可启用', '可启用']);
    assert.deepEqual(await texts(page, '.local-card .tag'), ['自定义']);
    assert.equal(
      await page.getAttribute('.local-card.active', 'data-name'),
      'Aqua',
      'the enabled product is selected first',
    );
    assert.equal(await page.textContent('#cursor-enable'), '停用当前配置');
    assert.equal(await page.textContent('.local-card[data-name="Blue"] .card-cover'), '暂无大图');

    await page.click('.local-card[data-name="Blue"]');
    await toast(page, '当前产品：Blue，状态：未启用');
    assert.equal(await page.textContent('.side-summary .side-title'), 'Blue');
    assert.equal(await page.textContent('.side-summary .pill'), '未启用');

    await page.click('#cursor-enable');
    await page.waitForFunction(() => document.getElementById('cursor-enable').textContent === '停用当前配置');
    const [sent] = host.cursorCalls('setProductEnabled');
    assert.equal(sent.name, 'Blue');
    assert.equal(Object.keys(sent.files).length, 17);
    assert.deepEqual([sent.files.Arrow, sent.files.Help, sent.files.Wait], ['Arrow.cur', 'Help.cur', null]);
    assert.deepEqual(await texts(page, '.local-card .pill'), ['可启用', '已启用', '可启用']);

    assert.equal(await page.textContent('#cursor-size-value'), '3');
    await page.fill('#cursor-size', '9');
    assert.equal(await page.textContent('#cursor-size-value'), '9', 'the value shows at once');
    await toast(page, '鼠标大小已调整为 9 档（系统值 160）。');
    await page.click('#cursor-size-default');
    await page.waitForFunction(() => document.getElementById('cursor-size-value').textContent === '3');
    await toast(page, '鼠标大小已调整为 3 档（系统值 64）。');
    assert.deepEqual(host.cursorCalls('setCursorSize'), [{ level: 9 }, { level: 3 }]);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('the product detail dialog lists every role with its matches and actions', async () => {
  const host = nativeHost({ products: [local('Aqua', { enabled: true }), local('Mine', { custom: true })] });
  const view = await openMain(host);
  const { page } = view;
  try {
    await page.click('#tab-local');
    await page.dblclick('.local-card[data-name="Aqua"]');
    await page.waitForSelector('.detail-row');
    assert.equal(await page.textContent('.modal-head h2'), 'Aqua - 产品详情');
    assert.equal(await page.$$eval('.detail-row', (rows) => rows.length), 17);
    assert.deepEqual(await texts(page, '.detail-list-head .pill'), ['17 个状态', '已匹配 2', '缺 cur 15']);
    const row = (role) =>
      page.$eval(`.detail-row[data-role="${role}"]`, (n) => ({
        file: n.querySelector('.detail-file').textContent,
        actions: [...n.querySelectorAll('.detail-actions button')].map((b) => b.textContent),
        active: n.classList.contains('active'),
      }));
    assert.deepEqual(await row('Arrow'), {
      file: '当前文件：Arrow.cur  ·  热点 0,0',
      actions: ['自定义'],
      active: true,
    });
    assert.deepEqual(await row('Help'), {
      file: '当前文件：Help.cur  ·  热点 0,0',
      actions: ['恢复默认', '自定义'],
      active: false,
    });
    assert.deepEqual(await row('Pin'), { file: '当前文件：未找到对应光标文件', actions: ['自定义'], active: false });
    await page.waitForSelector('.detail-row[data-role="Arrow"] .hotspot-line');
    assert.equal(await page.textContent('.modal-footer .primary-button'), '已启用');
    await page.click('.modal-close');

    await page.dblclick('.local-card[data-name="Mine"]');
    await page.waitForSelector('.detail-row');
    assert.deepEqual(
      await page.$eval('.detail-row[data-role="Arrow"]', (n) =>
        [...n.querySelectorAll('button')].map((b) => b.textContent),
      ),
      ['替换'],
    );
    // The selection's own status came a moment ago; a user's next click comes later.
    await toastSettled(page);
    await page.click('.modal-footer .primary-button');
    await toast(page, '已启用并应用当前产品鼠标：Mine');
    assert.equal(await page.$$eval('.modal', (m) => m.length), 0);
  } finally {
    await view.close();
  }
});

test('deleting to the recycle bin and restoring', async () => {
  const host = nativeHost({ products: [local('Aqua', { enabled: true }), local('Blue'), local('Cyan')] });
  const view = await openMain(host);
  const { page } = view;
  try {
    await page.click('#tab-local');
    await page.click('#choose-clear');
    assert.equal(await page.textContent('#choose-clear'), '退出选择');
    assert.equal(await page.isDisabled('#clear-bar .danger-button'), true);
    await page.click('.local-card[data-name="Blue"]');
    assert.equal(await page.textContent('#clear-bar .clear-count'), '已选 1 个产品');
    await page.click('#clear-bar .danger-button');
    assert.equal(await page.textContent('.confirm-message'), '确定清空这 1 个产品吗？\n产品会移入回收站，可随时恢复。');
    await page.click('.modal .danger-button');
    await toast(page, '已将 1 个产品移入回收站。');
    assert.deepEqual(host.cursorCalls('deleteProducts'), [{ names: ['Blue'] }]);
    assert.deepEqual(await texts(page, '.local-card .card-title'), ['Aqua', 'Cyan']);
    assert.equal(await page.textContent('#choose-clear'), '选择清空', 'the clear mode ends');

    await page.click('#tab-recycle');
    await page.waitForSelector('.recycle-card');
    assert.equal(await page.textContent('.recycle-count'), '1 项');
    assert.deepEqual(await texts(page, '.recycle-card .recycle-name'), ['Blue']);
    assert.equal(await page.textContent('.recycle-card .recycle-type'), '光标产品');
    assert.match(await page.textContent('.recycle-card .recycle-time'), /^删除于 \d\d\/\d\d \d\d:\d\d$/);
    await page.click('.recycle-filters [data-type="widget"]');
    assert.equal(await page.textContent('.recycle-count'), '0 项');
    assert.equal(await page.textContent('.recycle-grid .empty-block strong'), '回收站是空的');
    await page.click('.recycle-filters [data-type="cursor"]');

    await page.click('.recycle-card .primary-button');
    await toast(page, '光标产品已恢复到「我的产品」。');
    assert.deepEqual(host.cursorCalls('restoreRecycle'), [{ name: 'Blue' }]);
    await page.waitForFunction(() => document.querySelector('.recycle-grid .empty-block'));
    await page.click('#tab-local');
    assert.deepEqual(await texts(page, '.local-card .card-title'), ['Aqua', 'Cyan', 'Blue']);
  } finally {
    await view.close();
  }
});

const storeItem = (productId, name, extra = {}) => ({
  productId,
  name,
  category: '静态光标',
  subtitle: '',
  rating: 4,
  salesCount: 1,
  includedCount: 17,
  pricePoints: 100,
  priceText: '100积分',
  owned: false,
  ...extra,
});

test('the store view: catalogue loaded once signed in, search, category and sort filters, and the installed product', async () => {
  const host = nativeHost({
    session: { displayName: '小蕨', points: 500 },
    products: [local('Aqua', { enabled: true })],
    store: [
      storeItem('1', 'Aurora', { category: 'neon', pricePoints: 300, priceText: '300积分', rating: 4.5 }),
      storeItem('2', 'Breeze', { owned: true, rating: 3 }),
      storeItem('3', 'Cocoa', { rating: 4.8, pricePoints: 50, priceText: '50积分', subtitle: 'warm NEON glow' }),
    ],
  });
  host.db.products[0].storeId = '2';
  // The first snapshot comes without the catalogue: the page asks for it.
  const full = host.db.store;
  host.db.store = [];
  const original = host.handler;
  let asked = 0;
  host.handler = async (name, args) => {
    if (name === 'network' && args.action === 'store') {
      asked += 1;
      host.db.store = full;
    }
    return original(name, args);
  };
  const view = await openMain(host);
  const { page } = view;
  try {
    await page.waitForFunction(() => document.querySelectorAll('.store-card').length === 3);
    assert.equal(asked, 1);
    assert.equal(await page.textContent('#product-grid-head .grid-count'), '3 款商品');
    assert.deepEqual(
      await texts(page, '.store-card .card-title'),
      ['Breeze', 'Cocoa', 'Aurora'],
      'owned first, then rating',
    );
    assert.deepEqual(await texts(page, '.store-card .store-action'), ['已安装', '购买', '购买']);
    assert.equal(
      await page.textContent('#store-side .side-title'),
      'Aurora',
      'the first catalogue product is selected',
    );
    assert.deepEqual(
      [await page.textContent('#store-side .pill'), await page.textContent('#store-buy')],
      ['可购买', '立即购买'],
    );
    await page.click('.store-card[data-id="2"] .card-title');
    await toast(page, '已选择商店商品：Breeze，100积分。');
    assert.deepEqual(
      [await page.textContent('#store-side .pill'), await page.textContent('#store-buy')],
      ['已安装', '已安装'],
    );

    const choose = (id, value) =>
      page.evaluate(
        ([i, v]) => {
          const select = document.getElementById(i);
          select.value = v;
          select.dispatchEvent(new Event('change', { bubbles: true }));
        },
        [id, value],
      );
    assert.deepEqual(await page.$$eval('#store-category option', (o) => o.map((x) => x.value)), [
      '全部分类',
      'neon',
      '静态光标',
    ]);
    await choose('store-sort', '价格升序');
    assert.deepEqual(await texts(page, '.store-card .card-title'), ['Cocoa', 'Breeze', 'Aurora']);
    await page.fill('#store-search', 'neon');
    assert.deepEqual(await texts(page, '.store-card .card-title'), ['Cocoa', 'Aurora'], 'subtitle and category match');
    assert.equal(
      await page.textContent('#store-side .side-title'),
      'Cocoa',
      'a filtered-out selection moves to the first visible product',
    );
    await choose('store-category', 'neon');
    assert.deepEqual(await texts(page, '.store-card .card-title'), ['Aurora']);
    await page.fill('#store-search', 'nothing');
    assert.equal(await page.textContent('#product-grid-head .grid-count'), '0 款商品');
    assert.equal(await page.textContent('.store-grid .empty-block strong'), '没有匹配的商品');
    await page.fill('#store-search', '');
    await choose('store-category', '全部分类');
    await choose('store-sort', '只看已拥有');
    assert.deepEqual(await texts(page, '.store-card .card-title'), ['Breeze']);

    await page.click('.store-card[data-id="2"] .store-action');
    await toast(page, '已安装商品：Breeze。');
    assert.equal(await page.evaluate(() => [activeView, activeKind, selectedProductName].join()), 'local,cursor,Aqua');
    assert.equal(await page.getAttribute('.local-card.active', 'data-name'), 'Aqua');
  } finally {
    await view.close();
  }
});

test('the store view without an account asks to sign in', async () => {
  const host = nativeHost({ products: [] });
  const view = await openMain(host);
  const { page } = view;
  try {
    assert.equal(await page.textContent('.store-grid .empty-block strong'), '登录后查看产品商店');
    assert.equal(await page.textContent('#store-side .side-title'), '未选择商品');
    assert.equal(await page.isDisabled('#store-buy'), true);
    assert.ok(!host.calls.some(([n, a]) => n === 'network' && a.action === 'store'), 'no catalogue without an account');
    await page.click('#tab-local');
    assert.equal(await page.textContent('.local-grid .empty-block strong'), '还没有鼠标包');
    await page.click('.local-grid .empty-block button');
    assert.equal(await page.evaluate(() => activeView), 'store');
  } finally {
    await view.close();
  }
});

// A store request that fails never shows an empty catalogue: the first
// load's failure comes with a retry, and a failed refresh keeps the list.
test('the store view: a failed load shows the failure with a retry, a failed refresh keeps the list', async () => {
  const host = nativeHost({
    session: { displayName: '小蕨', points: 500 },
    products: [],
    store: [storeItem('1', 'Aurora'), storeItem('2', 'Breeze')],
  });
  const full = host.db.store;
  host.db.store = [];
  const original = host.handler;
  const failures = ['服务器开小差了'];
  host.handler = async (name, args) => {
    if (name === 'network' && args.action === 'store') {
      if (failures.length) throw new Error(failures.shift());
      host.db.store = full;
    }
    return original(name, args);
  };
  const view = await openMain(host);
  const { page } = view;
  try {
    await page.waitForSelector('.store-grid .empty-block .store-retry');
    assert.equal(await page.textContent('.store-grid .empty-block strong'), '商品加载失败');
    assert.equal(await page.textContent('.store-grid .empty-block p'), '服务器开小差了');
    assert.equal(await page.isHidden('#product-grid-head .grid-count'), true, 'no count for a failed load');
    assert.equal(await page.locator('text=没有匹配的商品').count(), 0);

    await page.click('.store-grid .store-retry');
    await page.waitForFunction(() => document.querySelectorAll('.store-card').length === 2);
    assert.equal(await page.textContent('#product-grid-head .grid-count'), '2 款商品');

    failures.push('HTTP 状态错误 500：http://127.0.0.1:10001/server-api/c/fern-wick/store/products');
    await page.click('#store-refresh');
    await page.waitForSelector('.store-load-notice');
    assert.equal(
      await page.textContent('.store-load-notice span'),
      '商品刷新失败：HTTP 状态错误 500：http://127.0.0.1:10001/server-api/c/fern-wick/store/products',
    );
    assert.deepEqual(await texts(page, '.store-card .card-title'), ['Aurora', 'Breeze'], 'the last good list stays');
    assert.equal(await page.textContent('#product-grid-head .grid-count'), '2 款商品');
    await page.click('.store-load-notice .store-retry');
    await page.waitForFunction(() => !document.querySelector('.store-load-notice'));
    assert.equal(await page.locator('.store-card').count(), 2);

    // the library's count comes back when the store has hidden it
    await page.click('#tab-local');
    assert.equal(await page.isHidden('#product-grid-head .grid-count'), false);
  } finally {
    await view.close();
  }
});

test('buying: the confirmation, a failed install that leaves the product owned, then installing', async () => {
  const host = nativeHost({
    session: { displayName: '小蕨', points: 500 },
    products: [],
    store: [storeItem('5', 'Ember')],
  });
  host.db.installError = '下载失败';
  const view = await openMain(host);
  const { page } = view;
  try {
    await page.waitForSelector('.store-card');
    assert.equal(await page.textContent('.store-card .store-action'), '购买');
    await page.click('.store-card .store-action');
    assert.equal(await page.textContent('.confirm-message'), '确认购买 Ember 吗？\n将扣减 100积分，当前积分 500。');
    await page.click('.modal .primary-button');
    await toast(page, '购买成功，安装失败：下载失败');
    assert.equal(await page.getAttribute('#toast', 'class'), 'toast error');
    await page.waitForFunction(() => document.querySelector('.store-card .store-action').textContent === '安装');
    assert.equal(await page.textContent('#store-side .pill'), '待安装');

    host.db.installError = null;
    await page.click('#store-buy');
    await toast(page, '安装完成。');
    assert.equal(await page.evaluate(() => [activeView, activeKind, selectedProductName].join()), 'local,cursor,Ember');
    assert.deepEqual(await texts(page, '.local-card .card-title'), ['Ember']);
    const network = host.calls
      .filter(([n]) => n === 'network')
      .map(([, a]) => a.action)
      .filter((a) => a !== 'marketing');
    assert.deepEqual(network.slice(-4), ['buyStore', 'store', 'installStore', 'installStore']);
  } finally {
    await view.close();
  }
});

test('importing, creating a custom product, and the system cursor dialog', async () => {
  const host = nativeHost({ products: [local('Aqua', { enabled: true })] });
  const view = await openMain(host);
  const { page } = view;
  try {
    await page.click('#tab-local');
    const importWith = async (mode) => {
      await page.click('.side-actions button:text-is("导入鼠标包")');
      assert.equal(
        await page.textContent('.modal .confirm-message'),
        '要导入 zip 压缩包吗？\n选择“否”可以导入文件夹。',
      );
      await page.click(`.modal-footer button:text-is("${mode}")`);
    };
    await importWith('导入 zip');
    await page.waitForFunction(() => !document.querySelector('.modal'));
    // The picker's call goes out once the page's controller has loaded, which
    // can be after the boot overlay has left: it is waited for.
    await calledWithin(() => host.cursorCalls('importDialog').length > 0, 'the picker to be called');
    assert.deepEqual(host.cursorCalls('importDialog'), [{ mode: 'zip' }], 'a cancelled picker changes nothing');
    host.db.importAnswer = ['Pack1', 'Pack2'];
    await importWith('导入文件夹');
    await toast(page, '已导入 2 个鼠标包，当前选中：Pack1');
    assert.deepEqual(host.cursorCalls('importDialog').at(-1), { mode: 'folder' });
    assert.equal(await page.getAttribute('.local-card.active', 'data-name'), 'Pack1');

    await page.click('.side-actions button:text-is("创建自定义产品")');
    assert.equal(await page.inputValue('.modal .text-field'), '自定义产品');
    assert.equal(await page.evaluate(() => document.activeElement.classList.contains('text-field')), true);
    await page.fill('.modal .text-field', ' 我的光标 ');
    await page.click('.modal-footer button:text-is("创建")');
    await toast(page, '已创建自定义产品：我的光标。');
    assert.deepEqual(host.cursorCalls('createCustom'), [{ name: '我的光标' }]);
    assert.equal(await page.getAttribute('.local-card.active', 'data-name'), '我的光标');
    await page.click('.side-actions button:text-is("创建自定义产品")');
    await page.fill('.modal .text-field', '   ');
    await page.click('.modal-footer button:text-is("创建")');
    await toast(page, '产品名称不能为空。');
    assert.equal(host.cursorCalls('createCustom').length, 1, 'a blank name never reaches the command');
    assert.equal(await page.$$eval('.modal', (m) => m.length), 1, 'the dialog stays open');
    await page.click('.modal-footer button:text-is("取消")');

    await page.click('#system-cursors');
    await page.waitForSelector('.system-row');
    assert.equal(await page.$$eval('.system-row', (rows) => rows.length), 17);
    const value = (role) => page.textContent(`.system-row[data-role="${role}"] .system-value`);
    assert.equal(await page.textContent('.system-row[data-role="Wait"] strong'), '忙碌等待  ·  Wait');
    assert.equal(await value('Wait'), '当前使用系统默认值');
    await page.click('.system-row[data-role="Wait"] button:text-is("选择文件")');
    await page.waitForFunction(() =>
      document.querySelector('.system-row[data-role="Wait"] .system-value').textContent.endsWith('Wait.cur'),
    );
    await page.click('.system-row[data-role="Wait"] button:text-is("恢复默认")');
    await page.waitForFunction(
      () => document.querySelector('.system-row[data-role="Wait"] .system-value').textContent === '当前使用系统默认值',
    );
    assert.deepEqual(host.cursorCalls('chooseSystemCursor'), [{ role: 'Wait' }]);
    assert.deepEqual(host.cursorCalls('restoreSystemCursor'), [{ role: 'Wait' }]);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});
