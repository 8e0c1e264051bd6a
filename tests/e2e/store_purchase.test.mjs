// Buying a cursor product in the real app from the local server double, as a
// new user following the README would: log in with the code, buy the paid
// product from its card in the store, find it installed under "我的产品" and
// enable it into the cursor scheme.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { startApp, makeProfile, pagePoll } from './harness.mjs';
import { startServerDouble } from './support/server_double.mjs';

let api;
let app;

before(async () => {
  api = await startServerDouble();
  const profile = makeProfile();
  app = await startApp({
    args: ['--api-env', 'local'],
    profile,
    env: { FERNWICK_REGISTRY_FILE: path.join(profile.root, 'registry.json'), SystemRoot: '' },
  });
});

after(async () => {
  if (app) await app.stop();
  if (api) await api.stop();
  if (app) app.profile.remove();
});

const main = (expression) => app.evaluate('main', expression);
const until = (expression, what) => main(pagePoll(expression, what));

test('a paid cursor product is bought from its store card, installed and enabled', async () => {
  await until(
    'Boolean(document.querySelector(".auth-code-box")) && !document.getElementById("boot-loading")',
    'the login prompt',
  );
  await main(`(() => {
    const data = new DataTransfer();
    data.setData('text/plain', '1234');
    document.querySelector('.auth-code-box').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    document.querySelector('.modal .auth-confirm').click();
  })()`);
  await until('document.querySelector(".js-points")?.textContent === "120积分"', 'the session');
  // The announcement that follows a login is dismissed first.
  await until('document.querySelector(".announcement-modal")', 'the announcement');
  await main(
    'document.querySelector(".announcement-modal .modal-close, .announcement-modal .primary-button")?.click()',
  );

  await main('document.getElementById("tab-store").click()');
  await until('document.querySelector(\'.store-card[data-id="12"] .store-action\')', 'the store card');
  await main('document.querySelector(\'.store-card[data-id="12"] .store-action\').click()');
  await until('document.querySelector(".modal .confirm-message")', 'the purchase confirmation');
  await main('document.querySelector(".modal .primary-button").click()');
  await until('document.querySelector(".toast")?.textContent', 'the purchase toast');
  const toast = await main('document.querySelector(".toast").textContent');
  assert.doesNotMatch(toast, /商品不存在|失败/, toast);

  const purchases = (await api.requests()).filter((r) => r.route === '/fern-wick/store/products/12/purchase');
  assert.equal(purchases.length, 1);
  const products = path.join(app.profile.data, 'data', 'products');
  assert.ok(fs.existsSync(path.join(products, '星夜光标', 'cur', 'Arrow.cur')), 'the product is installed');
  await until('document.querySelector(".js-points")?.textContent === "0积分"', 'the points after the purchase');
  await app.screenshot('main', 'store-purchase-bought');

  await main('document.getElementById("tab-local").click()');
  await until('document.querySelector(\'.local-card[data-name="星夜光标"]\')', 'the installed product');
  // What was bought shows whole in "我的产品": its preview picture and its roles.
  await until(
    `(() => { const img = document.querySelector('.local-card[data-name="星夜光标"] .card-cover img');
      return img && img.complete && img.naturalWidth > 0; })()`,
    'the preview picture of the bought product',
  );
  assert.equal(
    await main('document.querySelector(\'.local-card[data-name="星夜光标"] .card-meta\').textContent'),
    '17 个光标状态',
  );
  assert.equal(fs.readdirSync(path.join(products, '星夜光标', 'cur')).filter((f) => f.endsWith('.cur')).length, 17);
  await app.screenshot('main', 'store-purchase-my-products');
  await main(
    'document.querySelector(\'.local-card[data-name="星夜光标"]\').click(); document.getElementById("cursor-enable").click()',
  );
  await until('document.getElementById("cursor-enable").textContent === "停用当前配置"', 'the product enabled');
  const scheme = await app.invoke('main', 'cursor', { action: 'getSystemCursors', data: {} });
  assert.equal(scheme.ok, true, scheme.error);
  assert.equal(scheme.value.values.Arrow, path.join(products, '星夜光标', 'cur', 'Arrow.cur'));
  assert.equal(scheme.value.values.Help, path.join(products, '星夜光标', 'cur', 'Help.cur'));
  assert.equal(scheme.value.values.Person, path.join(products, '星夜光标', 'cur', 'Person.cur'));
  await app.screenshot('main', 'store-purchase-enabled');
});
