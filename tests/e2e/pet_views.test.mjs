// The pet page's views in the real app against the server double (local API):
// the preview column stands beside the shop; an accessory bought in the shop
// is in "装扮" at once, under its sub-tab; a headwear click wears it and opens
// its fitting, whose "导出 JSON" saves the configuration to the download
// folder; a catalogue cat is tried on in the pop-up with an accessory.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { startApp, makeProfile, pagePoll } from './harness.mjs';
import { startServerDouble } from './support/server_double.mjs';

let api;
let app;
let profile;

const PANEL = '#pet-plus-panel';
const SHOP = `${PANEL} .pet-accessory-shop`;
const main = (expression, timeout) => app.evaluate('main', expression, timeout ? { timeout } : undefined);
const poll = (expression, what, timeout = 45000) => main(pagePoll(expression, what, timeout), timeout + 5000);
const shot = async (label, name) => {
  const file = await app.screenshot(label, name);
  assert.ok(fs.statSync(file).size > 5000, `${name} has content`);
  return file;
};
const clickJs = (selector) => main(`(document.querySelector(${JSON.stringify(selector)}).click(), true)`);

before(async () => {
  api = await startServerDouble();
  profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({
      app: {},
      pet: { enabled: false, petType: 'cat', showPreview: true, behavior: { idle: { enabled: false } } },
      widget: {},
      workshop: {},
    }),
  );
  app = await startApp({ profile, args: ['--api-env', 'local'] });
  await poll('!document.getElementById("boot-loading") && window.quorvaneApi && true', 'the boot');
  await main('if (modal) closeModal(); quorvaneApi.login("1234").then(() => true)');
  await poll('state && state.session && state.session.subAccountId === 42', 'the session');
  await main('document.getElementById("tab-pet-plus").click(), true');
  await poll(
    `window.petPlusPage && window.petPlusPage.pet && document.querySelector('${PANEL} .pet-plus-view[data-view="shop"]') && true`,
    'the pet page with its preview',
    60000,
  );
});

after(async () => {
  if (app) await app.stop();
  if (api) await api.stop();
  profile?.remove();
});

test('the shop shows the preview column; a bought accessory is in "装扮" at once, under its sub-tab', async () => {
  const epoch = await main('window.petPlusPage.epoch');
  await clickJs(`${PANEL} .pet-plus-view[data-view="shop"]`);
  await clickJs(`${SHOP} .pet-shop-category[data-category="headwear"]`);
  const crown = `${SHOP} .pet-store-card[data-code="cat.headwear.crown"]`;
  await poll(
    `document.querySelector('${SHOP} .pet-shop-list')?.getAttribute('aria-busy') === 'false' && document.querySelector('${crown}') && true`,
    'the crown in the shop',
  );
  const column = await main(`(() => { const c = document.querySelector('${PANEL} .pet-preview-column');
    const r = c.getBoundingClientRect(); const list = document.querySelector('${SHOP} .pet-shop-main').getBoundingClientRect();
    return { inShop: Boolean(c.closest('.pet-accessory-shop')), width: r.width, besideList: r.left >= list.right - 1 }; })()`);
  assert.deepEqual([column.inShop, column.besideList], [true, true]);
  assert.ok(column.width > 200, `the column has room: ${column.width}`);
  await shot('main', 'pet-shop-preview-column');

  // buy the crown
  await clickJs(`${crown} .pet-store-cover`);
  await poll('document.querySelector(".pet-purchase-modal .pet-purchase-confirm") && true', 'the purchase dialog');
  await clickJs('.pet-purchase-modal .pet-purchase-confirm');
  await poll(
    '!document.querySelector(".pet-purchase-modal") && document.getElementById("toast").textContent === "购买成功，永久有效"',
    'the purchase',
  );

  // back to the settings view (the page stays open): the wardrobe lists it
  await clickJs(`${PANEL} .pet-plus-view[data-view="settings"]`);
  await clickJs(`${PANEL} .pet-settings-tab[data-tab="wardrobe"]`);
  await poll(
    `document.querySelector('${PANEL} .pet-wardrobe-row[data-category="headwear"] .pet-wardrobe-card[data-code="cat.headwear.crown"]') && true`,
    'the crown in the wardrobe',
  );
  assert.equal(await main('window.petPlusPage.epoch'), epoch, 'the page was not mounted again');
  assert.equal(
    await main(`document.querySelector('${PANEL} .pet-preview-column').closest('.pet-plus-body') !== null`),
    true,
    'the preview column is back in the settings',
  );
  await clickJs(`${PANEL} .pet-wardrobe-tabs [data-wardrobe-tab="headwear"]`);
  const rows = await main(
    `[...document.querySelectorAll('${PANEL} .pet-wardrobe-row')].filter((r) => !r.hidden).map((r) => r.dataset.category)`,
  );
  assert.deepEqual(rows, ['headwear']);
  await shot('main', 'pet-wardrobe-headwear-tab');
});

test('a headwear click wears the crown and opens its fitting; "导出 JSON" saves the configuration', async () => {
  const card = `${PANEL} .pet-wardrobe-card[data-code="cat.headwear.crown"]`;
  await clickJs(`${card} .pet-wardrobe-use`);
  const editor = `${PANEL} .pet-wardrobe-row[data-category="headwear"] .pet-fitting-editor`;
  await poll(
    `(() => { const p = document.querySelector('${editor}'); return p && !p.hidden
      && p.querySelector('[data-editor-status]').textContent === '修改即时预览并自动保存为自定义配置。'; })()`,
    'the crown fitting',
    60000,
  );
  assert.equal(await main('window.petPlusPage.cfg.hatStyle'), 'crown');
  const exportButton = `${editor} [data-editor-export]`;
  assert.equal(await main(`document.querySelector('${exportButton}').hidden`), false, 'shown against the local API');
  await shot('main', 'pet-fitting-export');
  await clickJs(exportButton);
  await poll(
    `document.querySelector('${editor} [data-editor-status]').textContent === '已导出当前配置。'`,
    'the export status',
  );
  const file = path.join(profile.home, 'Downloads', '302.custom.json');
  for (let i = 0; i < 300 && !fs.existsSync(file); i += 1) await new Promise((r) => setTimeout(r, 100));
  const text = fs.readFileSync(file, 'utf8');
  assert.ok(text.endsWith('}\n'), 'a final newline');
  assert.match(text, /^\{\n {2}"id": "cat\.headwear\.crown"/);
  assert.deepEqual(JSON.parse(text).transform.scale, [1, 1, 1]);
});

test('a catalogue cat is tried on in the pop-up with an accessory; its button offers the plans', async () => {
  const before = (await app.windows()).map((w) => w.label);
  await clickJs(`${PANEL} .pet-settings-tab[data-tab="coat"]`);
  await clickJs(`${PANEL} [data-coat-tab="shop"]`);
  const cat = `${PANEL} .pet-coat-panel .pet-cat-card[data-product-id="202"]`;
  await poll(`document.querySelector('${cat} .pet-store-try') && true`, 'the try-on button of a cat');
  await clickJs(`${cat} .pet-store-try`);
  let label = null;
  for (let i = 0; i < 600 && !label; i += 1) {
    label = (await app.windows())
      .map((w) => w.label)
      .find((l) => typeof l === 'string' && l.startsWith('preview-') && !before.includes(l));
    if (!label) await new Promise((r) => setTimeout(r, 100));
  }
  assert.ok(label, 'a pop-up opened');
  const pop = (expression, options) => app.evaluate(label, expression, options);
  const popPoll = (expression, what, timeout = 90000) =>
    pop(pagePoll(expression, what, timeout), { timeout: timeout + 10000 });
  const frame = 'document.querySelector(".store-try-frame").contentWindow';
  await popPoll(
    `(() => { const s = ${frame}?.storePreviewStatus?.(); return s && s.appearance && document.querySelector('.store-try-status').hidden; })()`,
    'the cat in the frame',
  );
  assert.equal(await pop('document.querySelector(".store-try-fitting h2")?.textContent'), '试穿配件');
  const footer = await pop('[...document.querySelectorAll(".store-try-footer button")].map((b) => b.textContent)');
  assert.deepEqual(footer, ['关闭预览', '查看套餐']);
  await popPoll(
    'document.querySelector(\'.store-try-choice[data-choice="cat.headwear.crown"]\') && !document.querySelector(\'.store-try-choice[data-choice="cat.headwear.crown"]\').disabled',
    'the crown among the choices',
  );
  const choices = await pop('[...document.querySelectorAll(".store-try-choice")].map((b) => b.dataset.choice)');
  assert.ok(choices.includes('cat.headwear.bow'), `a headwear on sale can be tried too: ${choices}`);
  await pop('document.querySelector(\'.store-try-choice[data-choice="cat.headwear.crown"]\').click(), true');
  await popPoll(
    `document.querySelector('.store-try-choice[data-choice="cat.headwear.crown"]').getAttribute('aria-pressed') === 'true' && ${frame}.storePreviewStatus().hat === 'crown'`,
    'the crown on the tried cat',
  );
  await shot(label, 'cat-try-on-crown');
  await pop(
    '[...document.querySelectorAll(".store-try-footer button")].find((b) => b.textContent === "关闭预览").click(), true',
  );
});
