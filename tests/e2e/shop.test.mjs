// The shop in the real app against the server double: the accessory shop
// lists its first page, loads the next on scroll and reloads on a category
// or filter change; server text stays text; a double click on "确认购买"
// sends one purchase and says "正在处理购买请求"; a retry after a failure
// carries the same request id; a worn accessory's download shows on its
// card; the coat panel's "小猫商店" lists cats and a bought cat turns owned.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';

import { startApp, pagePoll } from './harness.mjs';
import { startServerDouble } from './support/server_double.mjs';

let api;
let app;

before(async () => {
  api = await startServerDouble();
  // Server text is shown as text: a name and a description that look like markup.
  await api.accessories([
    {
      code: 'cat.headwear.label',
      name: '<b>标签</b>帽',
      category: 'headwear',
      style: 'label',
      description: '<img src=x onerror="document.title=\'hacked\'">写着名字的帽子',
      owned: false,
    },
  ]);
  app = await startApp({ args: ['--api-env', 'local'] });
});

after(async () => {
  if (app) await app.stop();
  if (api) await api.stop();
});

const main = (expression, timeout) => app.evaluate('main', expression, timeout ? { timeout } : undefined);
const poll = (expression, what, timeout = 45000) => main(pagePoll(expression, what, timeout), timeout + 5000);
const shot = async (name) => {
  const file = await app.screenshot('main', name);
  assert.ok(fs.statSync(file).size > 5000, `${name} has content`);
};
const purchases = async (route) => (await api.requests()).filter((r) => r.route === route);

// The middle of the element once it holds still: the same box over two
// frames (the masonry grid places its cards again as their covers load) and
// the element itself under that point. The element is remembered as the one
// aimed at, and the clicks that reach it are counted.
const aimAt = (selector) => `(async () => {
  const el = document.querySelector(${JSON.stringify(selector)});
  if (!el) return null;
  el.scrollIntoView({ block: 'center' });
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const before = el.getBoundingClientRect();
  await frame();
  await frame();
  const r = el.getBoundingClientRect();
  if (!el.isConnected || r.width === 0 || ['left', 'top', 'width', 'height'].some((k) => r[k] !== before[k])) return null;
  const x = r.left + r.width / 2;
  const y = r.top + r.height / 2;
  if (!el.contains(document.elementFromPoint(x, y))) return null;
  if (!window.__aim) {
    window.__aim = { el: null, clicks: 0 };
    document.addEventListener('click', (e) => {
      if (window.__aim.el && window.__aim.el.contains(e.target)) window.__aim.clicks += 1;
    }, true);
  }
  window.__aim.el = el;
  window.__aim.clicks = 0;
  return { x, y };
})()`;

// A real mouse click (or `count` in a row) at the middle of the element; each
// one must reach it. A single click that a repaint took from under the
// pointer (a list painted again between the press and the release reached
// nothing) is aimed and given again; several clicks in a row are never
// repeated, they must all arrive.
async function click(selector, count = 1, timeout = 45000) {
  const client = await app.client('main');
  const started = Date.now();
  for (;;) {
    const left = Math.max(1000, timeout - (Date.now() - started));
    const box = await poll(aimAt(selector), `${selector} holding still`, left);
    for (let i = 0; i < count; i += 1) {
      await client.Input.dispatchMouseEvent({
        type: 'mousePressed',
        x: box.x,
        y: box.y,
        button: 'left',
        clickCount: 1,
      });
      await client.Input.dispatchMouseEvent({
        type: 'mouseReleased',
        x: box.x,
        y: box.y,
        button: 'left',
        clickCount: 1,
      });
    }
    const reached = await main('window.__aim.clicks');
    if (reached === count) return;
    assert.ok(count === 1, `${reached} of ${count} clicks reached ${selector}`);
    if (Date.now() - started > timeout) throw new Error(`timed out: a click reaching ${selector}`);
  }
}

const SHOP = '#pet-plus-panel .pet-accessory-shop';
const card = (code) => `${SHOP} .pet-store-card[data-code="${code}"]`;
const shopCards = `[...document.querySelectorAll('${SHOP} .pet-store-card')]`;
const pageRequests = async () => (await api.requests()).filter((r) => r.route === '/fern-wick/accessories/page');
const listIdle = `document.querySelector('${SHOP} .pet-shop-list').getAttribute('aria-busy') === 'false'`;

// Until the shop has asked for a page with these query members and painted
// its answer. A change of category or filter repaints the loaded cards at
// once and asks the server only after that, so the cards alone do not tell.
// (The pager paints itself busy before it sends, so once the double has seen
// the request, an idle list is one that painted the answer.)
async function pageAnswered(query, what, timeout = 45000) {
  const started = Date.now();
  for (;;) {
    const last = (await pageRequests()).at(-1)?.query ?? {};
    if (Object.entries(query).every(([k, v]) => last[k] === v) && (await main(listIdle))) return;
    if (Date.now() - started > timeout) throw new Error(`timed out: ${what} (last asked ${JSON.stringify(last)})`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

test('the shop asks for a login, then lists the first page of the new account', async () => {
  await poll('!document.getElementById("boot-loading") && window.quorvaneApi && true', 'the boot');
  await main('if (modal) closeModal(); document.getElementById("tab-pet-plus").click(), true');
  await poll('document.querySelector(\'#pet-plus-panel .pet-plus-view[data-view="shop"]\')', 'the shop tab');
  await main('document.querySelector(\'#pet-plus-panel .pet-plus-view[data-view="shop"]\').click(), true');
  await poll(
    `document.querySelector('${SHOP} .pet-store-empty strong')?.textContent === '登录后查看配件'`,
    'the login prompt',
  );
  assert.equal(await main(`document.querySelector('${SHOP} .pet-store-empty button').textContent`), '去登录');
  assert.equal((await pageRequests()).length, 0);
  await shot('shop-logged-out');

  await main('if (modal) closeModal(); quorvaneApi.login("1234").then(() => true)');
  await poll('state && state.session && state.session.subAccountId === 42', 'the session');
  await poll(`${shopCards}.length >= 20`, 'the first page of cards');
  const first = await pageRequests();
  assert.equal(first.length, 1);
  assert.deepEqual(first[0].query, {
    category: 'all',
    event: 'all',
    ownedOnly: 'false',
    pageNum: '1',
    pageSize: '24',
    petType: 'cat',
    rights: 'all',
    source: 'all',
  });
  // Cards sit in masonry columns: several share a row, none overlap.
  const layout = await main(`(() => {
    const cards = [...document.querySelectorAll('${SHOP} .pet-shop-grid > .pet-store-card')].map((c) => c.getBoundingClientRect());
    const lefts = new Set(cards.map((r) => Math.round(r.left)));
    const overlap = cards.some((a, i) => cards.some((b, j) => i < j && a.left < b.right - 1 && b.left < a.right - 1 && a.top < b.bottom - 1 && b.top < a.bottom - 1));
    return { columns: lefts.size, overlap };
  })()`);
  assert.ok(layout.columns >= 3, `columns: ${layout.columns}`);
  assert.equal(layout.overlap, false);
  assert.equal(await main(`document.querySelector('${SHOP} .pet-store-load-more').textContent`), '向下滚动加载更多');
  // The winter event's accessories sit in their own section with its clock.
  await shot('shop-accessories');
});

test('the next page loads on scroll, and a category or filter change reloads the list', async () => {
  const before = await main(`${shopCards}.length`);
  await main(
    `(() => { const list = document.querySelector('${SHOP} .pet-shop-list'); list.scrollTop = list.scrollHeight; return true; })()`,
  );
  await poll(`${shopCards}.length > ${before}`, 'the second page');
  const pages = await pageRequests();
  assert.equal(pages.at(-1).query.pageNum, '2');
  await poll(`document.querySelector('${SHOP} .pet-store-load-more').hidden`, 'everything loaded');
  // The off-shelf item is left out; the dog's cap is not asked for (the 29
  // of the catalogue and the hat named in markup this test adds).
  assert.equal(await main(`${shopCards}.length`), 30);
  // The winter event's accessories sit in their own section with its clock.
  assert.match(
    await main(`document.querySelector('${SHOP} .pet-store-event .pet-event-countdown').textContent`),
    /^距绝版 2天 \d\d:\d\d:\d\d$/,
  );
  assert.equal(
    await main(`document.querySelector('${SHOP} .pet-store-event .pet-store-event-count').textContent`),
    '3 款限定配件',
  );
  await main(`document.querySelector('${SHOP} .pet-store-event').scrollIntoView(), true`);
  await shot('shop-holiday-event');

  await main(`document.querySelector('${SHOP} .pet-shop-category[data-category="headwear"]').click(), true`);
  await pageAnswered({ category: 'headwear', rights: 'all' }, 'the headwear page');
  // The title's own text (its help button sits inside the heading).
  await poll(
    `document.querySelector('${SHOP} .pet-shop-title').firstChild.textContent === '配件商店' && ${shopCards}.length > 0
    && ${shopCards}.every((c) => c.dataset.code.startsWith('cat.headwear.'))`,
    'the headwear list',
  );
  assert.equal((await pageRequests()).at(-1).query.category, 'headwear');

  await main(`document.querySelector('${SHOP} .pet-shop-chip[data-filter="unowned"]').click(), true`);
  await pageAnswered({ category: 'headwear', rights: 'unowned' }, 'the unowned headwear page');
  await poll(
    `(${shopCards}.length > 0 && !document.querySelector('${card('cat.headwear.beret')}')) || null`,
    'the unowned headwear',
  );
  const last = (await pageRequests()).at(-1).query;
  assert.equal(last.rights, 'unowned');
  assert.equal(last.category, 'headwear');

  // Server text is text: the name and the description keep their angle brackets.
  const tag = await main(`(() => { const c = document.querySelector('${card('cat.headwear.label')}');
    return { name: c.querySelector('.pet-store-name').textContent, description: c.querySelector('.pet-store-description').textContent,
      markup: c.querySelectorAll('b, img:not(.pet-store-cover-art img)').length + document.querySelectorAll('img[src="x"]').length, title: document.title }; })()`);
  assert.equal(tag.name, '<b>标签</b>帽');
  assert.match(tag.description, /^<img src=x onerror=/);
  assert.equal(tag.markup, 0);
  assert.equal(tag.title, 'FernWick');

  await main(`document.querySelector('${SHOP} .pet-shop-chip[data-filter="all"]').click(), true`);
  await main(`document.querySelector('${SHOP} .pet-shop-category[data-category="all"]').click(), true`);
  await pageAnswered({ category: 'all', rights: 'all' }, 'the whole first page again');
  await poll(
    `document.querySelector('${card('cat.headwear.crown')}') && document.querySelector('${card('cat.rug.cloud')}')`,
    'the whole list again',
  );
});

test('refusals before any request: a page size of 61 and an invalid plan', async () => {
  const seen = (await api.requests()).length;
  const refused = await main(`Promise.all([
    quorvaneApi.pageAccessories({ pageSize: 61 }).then(() => 'sent', (e) => e.message),
    quorvaneApi.purchaseAccessory('304', 'days-0', 10).then(() => 'sent', (e) => e.message),
    quorvaneApi.purchaseCat('203', 'permanent', 123456789).then(() => 'sent', (e) => e.message),
  ])`);
  assert.deepEqual(refused, ['无效的分页参数', '套餐或价格无效', '套餐或价格无效']);
  assert.equal((await api.requests()).length, seen);
});

test('two fast clicks on "确认购买" send one purchase; the second says so', async () => {
  const route = '/fern-wick/accessories/302/purchase';
  await api.hold(route);
  await click(`${card('cat.headwear.crown')} .pet-store-cover`);
  await poll('document.querySelector(".pet-purchase-modal .pet-purchase-confirm")', 'the purchase dialog');
  assert.equal(await main('document.querySelector(".pet-purchase-modal .modal-head h2").textContent'), '购买配件');
  assert.equal(
    await main('document.querySelector(".pet-purchase-modal .pet-purchase-total strong").textContent'),
    '20积分',
  );
  assert.equal(
    await main('document.querySelector(".pet-purchase-modal .pet-purchase-original").textContent'),
    '80 积分',
  );
  await shot('shop-purchase-dialog');
  await click('.pet-purchase-modal .pet-purchase-confirm', 2);
  await poll(
    'document.querySelector(".pet-purchase-modal .pet-purchase-status")?.textContent === "正在处理购买请求"',
    'the second click refused',
  );
  assert.equal(
    await main('document.querySelector(".pet-purchase-modal .pet-purchase-confirm").textContent'),
    '购买中…',
  );
  await api.release(route);
  await poll(
    '!document.querySelector(".pet-purchase-modal") && document.getElementById("toast").textContent === "购买成功，永久有效"',
    'the purchase',
  );
  await poll(
    `document.querySelector('${card('cat.headwear.crown')} .pet-store-badge')?.textContent === '永久拥有'
    && document.querySelector('${SHOP} .pet-shop-list').getAttribute('aria-busy') === 'false'`,
    'the owned crown',
  );
  const sent = await purchases(route);
  assert.equal(sent.length, 1);
  assert.deepEqual(Object.keys(JSON.parse(sent[0].body)).sort(), ['planKey', 'pricePoints', 'requestId']);
  assert.equal(JSON.parse(sent[0].body).pricePoints, 20);
  await poll('state.session.points === 100', 'the points after the purchase');
});

test('a retry after a failed purchase carries the same request id', async () => {
  const route = '/fern-wick/accessories/303/purchase';
  await api.fault(route, 'httpError', { status: 500, message: '服务器开小差了', once: true });
  await click(`${card('cat.headwear.bow')} .pet-store-cover`);
  await poll('document.querySelector(".pet-purchase-modal .pet-purchase-confirm")', 'the purchase dialog');
  await click('.pet-purchase-modal .pet-purchase-confirm');
  await poll(
    'document.querySelector(".pet-purchase-modal .pet-purchase-status")?.textContent',
    'the failure in the dialog',
  );
  assert.match(await main('document.querySelector(".pet-purchase-modal .pet-purchase-status").textContent'), /500/);
  assert.equal(
    await main('document.querySelector(".pet-purchase-modal .pet-purchase-confirm").textContent'),
    '确认购买',
  );
  await click('.pet-purchase-modal .pet-purchase-confirm');
  await poll('!document.querySelector(".pet-purchase-modal")', 'the purchase');
  await poll(
    `document.querySelector('${card('cat.headwear.bow')} .pet-store-badge')?.textContent === '永久拥有'
    && document.querySelector('${SHOP} .pet-shop-list').getAttribute('aria-busy') === 'false'`,
    'the reloaded shop',
  );
  const sent = (await purchases(route)).map((r) => JSON.parse(r.body));
  assert.equal(sent.length, 2);
  assert.equal(sent[0].requestId, sent[1].requestId);
  assert.match(sent[0].requestId, /^[0-9a-f-]{36}$/);
});

test('a sale that ends while the dialog is open: the purchase is refused and the card leaves the shop', async () => {
  const chef = card('cat.headwear.chef'); // its sale ends 20 hours after the double starts
  assert.match(await main(`document.querySelector('${chef} .pet-sale-countdown').textContent`), /^距结束 19:5\d:\d\d$/);
  assert.ok(
    await main(`document.querySelector('${chef} .pet-sale-countdown').classList.contains('is-urgent')`),
    'within a day: urgent',
  );
  await click(`${chef} .pet-store-cover`);
  await poll('document.querySelector(".pet-purchase-modal .pet-purchase-confirm")', 'the purchase dialog');
  const seen = (await api.requests()).length;
  // A day later on the page's clock.
  await main('window.__realNow = Date.now; const shift = 86400000; Date.now = () => window.__realNow() + shift; true');
  try {
    await click('.pet-purchase-modal .pet-purchase-confirm');
    await poll(
      'document.querySelector(".pet-purchase-modal .pet-purchase-status")?.textContent === "商品或套餐购买时间已结束，请刷新商店"',
      'the refusal',
    );
    assert.equal((await api.requests()).slice(seen).filter((r) => r.route.endsWith('/purchase')).length, 0);
    await main('closeModal(), true');
    // The ticker repaints the list: an ended sale leaves the shop.
    await poll(`document.querySelector('${chef}') === null`, 'the ended card gone');
  } finally {
    await main('Date.now = window.__realNow; true');
  }
  await poll(`document.querySelector('${chef} .pet-store-hint')?.textContent === '点击购买'`, 'the card on sale again');
});

test('wearing an owned accessory shows its model download on the card', async () => {
  await api.downloads({ chunkSize: 1024, chunkDelayMs: 300 });
  const beret = card('cat.headwear.beret');
  assert.equal(await main(`document.querySelector('${beret} .pet-store-hint').textContent`), '点击使用');
  await click(`${beret} .pet-store-cover`);
  await poll(
    `document.querySelector('${beret} .pet-store-progress-bar[aria-label="焦糖尖顶帽资源下载进度"]')
    && document.querySelector('${beret} .pet-store-progress-head').textContent.startsWith('资源下载中')
    && Number(document.querySelector('${beret} .pet-store-progress-bar').getAttribute('aria-valuenow')) > 0`,
    'the download progress',
  );
  await main(`document.querySelector('${beret}').scrollIntoView({ block: 'center' }), true`);
  await shot('shop-download-progress');
  await poll(
    `!document.querySelector('${beret} .pet-store-progress') && !window.petPlusPage.busy
    && document.querySelector('${beret} .pet-store-hint').textContent === '使用中'`,
    'the worn beret',
    60000,
  );
  assert.equal(await main('window.petPlusPage.cfg.hatStyle'), 'beret');
  assert.equal((await api.requests()).filter((r) => r.route === '/fern-wick/accessories/301/model').length, 1);
  await api.downloads({ chunkSize: 0, chunkDelayMs: 0 });
});

test('the coat panel lists the cat shop; a bought cat turns owned and is worn', async () => {
  assert.ok(!(await main(`document.querySelector('${SHOP}').textContent.includes('暂不可用')`)));
  await main('document.querySelector(\'#pet-plus-panel .pet-plus-view[data-view="settings"]\').click(), true');
  await poll(
    'document.querySelector(\'#pet-plus-panel [data-tab="coat"], #pet-plus-panel .pet-settings-tab\')',
    'the settings tabs',
  );
  await main(
    `(() => { const tab = [...document.querySelectorAll('#pet-plus-panel .pet-settings-tab')].find((t) => t.textContent.includes('外观')); tab.click(); return true; })()`,
  );
  await main('document.querySelector(\'#pet-plus-panel [data-coat-tab="shop"]\').click(), true');
  const COAT = '#pet-plus-panel .pet-coat-panel';
  const cat = (id) => `${COAT} .pet-cat-card[data-product-id="${id}"]`;
  await poll(
    `document.querySelector('${cat('202')}') && document.querySelector('${cat('201')} .pet-store-badge').textContent === '永久拥有'`,
    'the cat shop',
  );
  assert.equal(await main(`document.querySelector('${COAT}').textContent.includes('暂不可用')`), false);
  const names = await main(
    `[...document.querySelectorAll('${COAT} .pet-cat-grid .pet-store-name')].map((n) => n.textContent)`,
  );
  assert.ok(names.includes('橘猫') && names.includes('奶牛猫') && !names.includes('雪团'), names.join());
  assert.equal(
    await main(`document.querySelector('${COAT} .pet-store-event .pet-store-event-name').textContent`),
    '冬日限定',
  );
  // The cats' covers are pictures of the cat in each design's coat, painted
  // at build time (PNG files of the cover size), not drawn cards.
  const covers = await poll(
    `(() => {
      // the covers load lazily: each card is brought into view
      const images = ['201', '202'].map((id) => {
        const card = document.querySelector('${cat('ID')}'.replace('ID', id));
        card?.scrollIntoView({ block: 'center' });
        return card?.querySelector('.pet-store-cover img');
      });
      if (images.some((i) => !i || !i.complete || !i.naturalWidth)) return null;
      return images.map((i) => ({ src: i.src, size: [i.naturalWidth, i.naturalHeight] }));
    })()`,
    'the cat covers',
  );
  for (const c of covers) {
    assert.match(c.src, /\/covers\/cat-20[12]\.png$/);
    assert.deepEqual(c.size, [280, 200]);
  }
  await main(`document.querySelector('${COAT} .pet-cat-grid').scrollIntoView({ block: 'start' }), true`);
  await shot('shop-cat-catalogue');

  await click(`${cat('202')} .pet-store-cover`);
  await poll('document.querySelector(".pet-purchase-modal .pet-purchase-confirm")', 'the cat purchase dialog');
  assert.equal(await main('document.querySelector(".pet-purchase-modal .modal-head h2").textContent'), '购买小猫');
  assert.deepEqual(
    await main(
      '[...document.querySelectorAll(".pet-purchase-modal .pet-purchase-plan strong")].map((n) => n.textContent)',
    ),
    ['永久套餐', '30 天套餐'],
  );
  await click('.pet-purchase-modal .pet-purchase-confirm');
  await poll(
    `!document.querySelector('.pet-purchase-modal') && document.querySelector('${cat('202')} .pet-store-badge')?.textContent === '永久拥有'`,
    'the owned cat',
  );
  await poll(
    'window.petPlusPage.cfg.appearance.productId === "202" && !window.petPlusPage.busy',
    'the bought cat worn',
  );
  assert.equal((await purchases('/fern-wick/cat-templates/202/purchase')).length, 1);

  await main('document.querySelector(\'#pet-plus-panel [data-coat-tab="owned"]\').click(), true');
  await poll(`document.querySelector('${COAT} .pet-cat-summary')?.textContent === '已购买 2 款'`, 'the bought cats');
  const bought = await main(
    `[...document.querySelectorAll('${COAT} .pet-cat-grid .pet-store-name')].map((n) => n.textContent)`,
  );
  assert.deepEqual(bought.sort(), ['奶牛猫', '橘猫'].sort());
  await shot('shop-bought-cats');
});
