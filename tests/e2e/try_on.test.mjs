// The shop's try-on in the real app against the server double: "预览体验"
// opens the detached preview pop-up with a frame whose own cat wears the
// hat; choosing another cat refits it in the same frame; "关闭预览" leaves
// no pop-up and no frame; a hat whose model cannot be loaded shows its error
// in the pop-up instead of a blank frame.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, pagePoll } from './harness.mjs';
import { startServerDouble } from './support/server_double.mjs';

let api;
let app;

const ITEMS = [
  {
    code: 'cat.headwear.sunhat',
    name: '试戴圣诞帽',
    category: 'headwear',
    style: 'sunhat',
    model: 'cat.headwear.tree.glb',
    owned: false,
  },
  {
    code: 'cat.headwear.cracked',
    name: '裂开的帽子',
    category: 'headwear',
    style: 'cracked',
    model: 'cat.headwear.damaged.glb',
    owned: false,
  },
];
const SHOP = '#pet-plus-panel .pet-accessory-shop';
const main = (expression, options) => app.evaluate('main', expression, options);
const mainPoll = (expression, what, timeout = 45000) =>
  main(pagePoll(expression, what, timeout), { timeout: timeout + 10000 });
const previews = async () => (await app.windows()).map((w) => w.label).filter((l) => l.startsWith('preview-'));

async function popupLabel(known) {
  for (let i = 0; i < 600; i += 1) {
    const fresh = (await previews()).filter((l) => !known.includes(l));
    if (fresh.length) return fresh[0];
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('no pop-up opened');
}

async function tryOn(code) {
  const known = await previews();
  await mainPoll(
    `document.querySelector('${SHOP} .pet-store-card[data-code="${code}"] .pet-store-try') && true`,
    `the card of ${code}`,
  );
  await main(`document.querySelector('${SHOP} .pet-store-card[data-code="${code}"] .pet-store-try').click(), true`);
  return popupLabel(known);
}

before(async () => {
  api = await startServerDouble();
  await api.accessories(ITEMS);
  app = await startApp({ args: ['--api-env', 'local'] });
  await mainPoll('!document.getElementById("boot-loading") && window.quorvaneApi && true', 'the boot');
  await main('if (modal) closeModal(); quorvaneApi.login("1234").then(() => true)');
  await mainPoll('state && state.session && state.session.subAccountId === 42', 'the session');
  await main('document.getElementById("tab-pet-plus").click(), true');
  await mainPoll('document.querySelector(\'#pet-plus-panel .pet-plus-view[data-view="shop"]\')', 'the shop tab');
  await main('document.querySelector(\'#pet-plus-panel .pet-plus-view[data-view="shop"]\').click(), true');
  await main(`document.querySelector('${SHOP} .pet-shop-category[data-category="headwear"]').click(), true`);
});

after(async () => {
  if (app) await app.stop();
  if (api) await api.stop();
});

test('"预览体验" opens the pop-up with the cat wearing the hat; another cat is fitted in place; closing leaves nothing behind', async () => {
  const label = await tryOn('cat.headwear.sunhat');
  const pop = (expression, options) => app.evaluate(label, expression, options);
  const popPoll = (expression, what, timeout = 90000) =>
    pop(pagePoll(expression, what, timeout), { timeout: timeout + 10000 });
  await popPoll(
    'document.getElementById("detached-preview-root") && document.querySelector(".store-try-frame") && true',
    'the pop-up page with its frame',
  );
  assert.equal(await pop('document.title'), '试戴圣诞帽 · 预览体验');
  const frame = 'document.querySelector(".store-try-frame").contentWindow';
  const worn = await popPoll(
    `(() => { const s = ${frame}.storePreviewStatus?.(); return s && s.hat === 'sunhat' && document.querySelector('.store-try-status').hidden && s; })()`,
    'the try-on cat wearing the hat',
  );
  assert.equal(worn.hat, 'sunhat');
  await app.screenshot(label, 'try-on-hat');

  // another cat: the same frame and canvas, the hat still on
  await pop(
    `(window.__frame = document.querySelector('.store-try-frame'), window.__canvas = ${frame}.document.querySelector('canvas'), true)`,
  );
  await popPoll(
    'document.querySelectorAll(".store-try-choice").length > 1 && !document.querySelectorAll(".store-try-choice")[1].disabled',
    'the cat choices',
  );
  const chosen = await pop(
    '(() => { const b = document.querySelectorAll(".store-try-choice")[1]; b.click(); return b.dataset.choice; })()',
  );
  await popPoll(
    `document.querySelector('.store-try-choice[data-choice="${chosen}"]').getAttribute('aria-pressed') === 'true'`,
    'the other cat fitted',
  );
  const refit =
    await pop(`(() => { const s = ${frame}.storePreviewStatus(); return { same: document.querySelector('.store-try-frame') === window.__frame
    && ${frame}.document.querySelector('canvas') === window.__canvas, hat: s.hat, template: s.appearance && s.appearance.template }; })()`);
  assert.equal(refit.same, true, 'refitted in the same frame');
  assert.equal(refit.hat, 'sunhat');
  assert.ok(refit.template, 'a catalogue cat');
  await app.screenshot(label, 'try-on-other-cat');

  await pop(
    '[...document.querySelectorAll(".store-try-footer button")].find((b) => b.textContent === "关闭预览").click(), true',
  );
  for (let i = 0; i < 300 && (await previews()).includes(label); i += 1) await new Promise((r) => setTimeout(r, 100));
  assert.ok(!(await previews()).includes(label), 'the pop-up is gone');
  assert.equal(await main('document.querySelectorAll("iframe").length'), 0, 'no frame left in the main page');
});

test('a hat whose model cannot be loaded shows its error in the pop-up', async () => {
  const label = await tryOn('cat.headwear.cracked');
  const pop = (expression, options) => app.evaluate(label, expression, options);
  const popPoll = (expression, what, timeout = 90000) =>
    pop(pagePoll(expression, what, timeout), { timeout: timeout + 10000 });
  const text = await popPoll(
    '(() => { const s = document.querySelector(".store-try-status"); return s && !s.hidden && s.textContent.startsWith("预览加载失败：") && s.textContent; })()',
    'the load error',
  );
  assert.ok(text.length > '预览加载失败：'.length, text);
  await app.screenshot(label, 'try-on-error');
  await pop(
    '[...document.querySelectorAll(".store-try-footer button")].find((b) => b.textContent === "关闭预览").click(), true',
  );
});
