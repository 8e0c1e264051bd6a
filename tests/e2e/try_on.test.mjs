// The shop's try-on in the real app against the server double: "预览体验"
// opens the detached preview pop-up with a frame whose own cat wears the
// hat; choosing another cat refits it in the same frame; "关闭预览" leaves
// no pop-up and no frame; a hat whose model cannot be loaded shows its error
// in the pop-up instead of a blank frame. The frame's view turns, zooms and
// pans under the pointer, and its demo buttons and toy trial play on the cat.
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
  {
    code: 'cat.toy.ball',
    name: '试玩小球',
    category: 'toy',
    style: 'ball',
    model: 'cat.toy.ball.glb',
    owned: false,
  },
];
const SHOP = '#pet-plus-panel .pet-accessory-shop';
const main = (expression, options) => app.evaluate('main', expression, options);
const mainPoll = (expression, what, timeout = 45000) =>
  main(pagePoll(expression, what, timeout), { timeout: timeout + 10000 });
const previews = async () =>
  (await app.windows()).map((w) => w.label).filter((l) => typeof l === 'string' && l.startsWith('preview-'));

async function popupLabel(known) {
  for (let i = 0; i < 600; i += 1) {
    const fresh = (await previews()).filter((l) => !known.includes(l));
    if (fresh.length) return fresh[0];
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('no pop-up opened');
}

async function tryOn(code, category = 'headwear') {
  const known = await previews();
  await main(`document.querySelector('${SHOP} .pet-shop-category[data-category="${category}"]').click(), true`);
  // A category change repaints the cards it has at once and again when the
  // server answers; the button is clicked once the list is idle.
  await mainPoll(
    `document.querySelector('${SHOP} .pet-shop-list')?.getAttribute('aria-busy') === 'false'
      && document.querySelector('${SHOP} .pet-store-card[data-code="${code}"] .pet-store-try') && true`,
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
  await closePopup(label);
  assert.ok(!(await previews()).includes(label), 'the pop-up is gone');
});

// The pop-up's page, its frame's try-on status and a mouse on the frame's stage.
async function openFrame(label) {
  const pop = (expression, options) => app.evaluate(label, expression, options);
  const popPoll = (expression, what, timeout = 90000) =>
    pop(pagePoll(expression, what, timeout), { timeout: timeout + 10000 });
  const frame = 'document.querySelector(".store-try-frame").contentWindow';
  const status = () => pop(`${frame}.storePreviewStatus()`);
  const client = await app.client(label);
  const centre = () =>
    pop(`(() => { const f = document.querySelector('.store-try-frame').getBoundingClientRect();
      const s = ${frame}.document.getElementById('stage').getBoundingClientRect();
      return { x: Math.round(f.left + s.left + s.width / 2), y: Math.round(f.top + s.top + s.height / 2) }; })()`);
  const mouse = (params) => client.Input.dispatchMouseEvent({ modifiers: 0, ...params });
  const drag = async (button, buttons, from, dx, dy) => {
    await mouse({ type: 'mouseMoved', x: from.x, y: from.y });
    await mouse({ type: 'mousePressed', x: from.x, y: from.y, button, buttons, clickCount: 1 });
    for (let i = 1; i <= 4; i += 1)
      await mouse({ type: 'mouseMoved', x: from.x + (dx * i) / 4, y: from.y + (dy * i) / 4, button, buttons });
    await mouse({ type: 'mouseReleased', x: from.x + dx, y: from.y + dy, button, buttons: 0, clickCount: 1 });
  };
  const inFrame = (selector) => `${frame}.document.querySelector(${JSON.stringify(selector)})`;
  return { pop, popPoll, frame, status, centre, mouse, drag, inFrame };
}

async function closePopup(label) {
  await app.evaluate(
    label,
    '[...document.querySelectorAll(".store-try-footer button")].find((b) => b.textContent === "关闭预览").click(), true',
  );
  for (let i = 0; i < 300 && (await previews()).includes(label); i += 1) await new Promise((r) => setTimeout(r, 100));
}

test('the try-on frame turns, zooms and pans under the pointer, resets, hides the hat and plays the demos', async () => {
  const label = await tryOn('cat.headwear.sunhat');
  const f = await openFrame(label);
  await f.popPoll(
    `(() => { const s = ${f.frame}?.storePreviewStatus?.(); return s && s.hat === 'sunhat' && document.querySelector('.store-try-status').hidden; })()`,
    'the try-on cat wearing the hat',
  );
  const controls = await f.pop(`(() => { const d = ${f.frame}.document;
    return { toolbar: [...d.querySelectorAll('#store-try-toolbar button, #store-try-toolbar label > span')].map((n) => n.textContent),
      toggles: [...d.querySelectorAll('#store-try-toggles .pet-preview-toggle')].map((r) => [r.textContent, r.querySelector('input').checked]),
      ranges: [...d.querySelectorAll('#store-try-tools input[type=range]')].map((n) => n.getAttribute('aria-label')),
      demos: [...d.querySelectorAll('.store-try-demo')].map((b) => [b.textContent, b.hidden]) }; })()`);
  assert.deepEqual(controls.toolbar, ['复位', '背景']);
  assert.deepEqual(controls.toggles, [
    ['预览互动', false],
    ['显示键鼠', true],
    ['隐藏配饰', false],
  ]);
  assert.deepEqual(controls.ranges, ['旋转预览', '缩放预览']);
  assert.deepEqual(controls.demos, [
    ['抚摸', false],
    ['打哈欠', false],
    ['踩奶', false],
    ['试玩玩具', true],
  ]);

  // the wheel zooms the engine's camera in, about the pointer
  const at = await f.centre();
  const zoomBefore = (await f.status()).zoom;
  await f.mouse({ type: 'mouseMoved', x: at.x, y: at.y });
  await f.mouse({ type: 'mouseWheel', x: at.x + 40, y: at.y, deltaX: 0, deltaY: -300 });
  const zoomed = await f.popPoll(
    `(() => { const s = ${f.frame}.storePreviewStatus(); return s.view.zoom > 1.5 && s; })()`,
    'the wheel zoom',
  );
  assert.ok(zoomed.zoom > zoomBefore * 1.5, `camera zoom ${zoomBefore} -> ${zoomed.zoom}`);
  assert.ok(zoomed.view.panX < 0, 'zoomed about a point right of the centre');
  assert.equal(
    await f.pop(`${f.inFrame('#store-try-tools input[aria-label="缩放预览（%）"]')}.value`),
    String(Number((zoomed.view.zoom * 100).toFixed(2))),
  );

  // a right-button drag turns the cat, a middle-button drag pans it
  await f.drag('right', 2, at, 100, 0);
  const turned = await f.popPoll(
    `(() => { const v = ${f.frame}.storePreviewStatus().view; return Math.abs(v.orbit - 55) < 1 && v; })()`,
    'the orbit after a 100 px right drag',
  );
  assert.ok(Math.abs(turned.zoom - zoomed.view.zoom) < 1e-9, 'turning leaves the zoom');
  const panBefore = turned.panY;
  await f.drag('middle', 4, at, 0, 60);
  const panned = await f.popPoll(
    `(() => { const v = ${f.frame}.storePreviewStatus().view; return v.panY > ${panBefore} + 0.05 && v; })()`,
    'the pan after a middle drag',
  );
  assert.ok(Math.abs(panned.orbit - turned.orbit) < 1e-9, 'panning leaves the orbit');
  await app.screenshot(label, 'try-on-view-turned');

  await f.pop(`${f.inFrame('.pet-preview-reset')}.click(), true`);
  const reset = await f.status();
  assert.deepEqual([reset.view.orbit, reset.view.zoom, reset.view.panX, reset.view.panY], [0, 1, 0, 0]);
  assert.ok(Math.abs(reset.zoom - zoomBefore) < 1e-9, 'the camera zoom is back');

  // "隐藏配饰" takes the hat off and puts it back
  await f.pop(`(${f.inFrame('#store-try-toggles .pet-preview-toggle:nth-child(3) input')}.click(), true)`);
  await f.popPoll(`${f.frame}.storePreviewStatus().hat === null`, 'the hat hidden');
  await f.pop(`(${f.inFrame('#store-try-toggles .pet-preview-toggle:nth-child(3) input')}.click(), true)`);
  await f.popPoll(`${f.frame}.storePreviewStatus().hat === 'sunhat'`, 'the hat back');

  await f.pop(`${f.inFrame('.store-try-demo[data-demo="yawn"]')}.click(), true`);
  assert.equal((await f.status()).demo, 'yawn');
  await app.screenshot(label, 'try-on-demo-yawn');
  await closePopup(label);
  assert.ok(!(await previews()).includes(label), 'the pop-up is gone');
});

test('a toy plays on the try-on cat, and "试玩玩具" takes it out again after another demo', async () => {
  const label = await tryOn('cat.toy.ball', 'toy');
  const f = await openFrame(label);
  await f.popPoll(
    `(() => { const s = ${f.frame}?.storePreviewStatus?.(); return s && s.toy && s.toy.playing && document.querySelector('.store-try-status').hidden; })()`,
    'the cat playing with the ball',
  );
  const button = f.inFrame('.store-try-toy');
  assert.equal(await f.pop(`${button}.hidden`), false, '"试玩玩具" is shown with a toy');
  await app.screenshot(label, 'try-on-toy');
  await f.pop(`${f.inFrame('.store-try-demo[data-demo="knead"]')}.click(), true`);
  await f.popPoll(`!${f.frame}.storePreviewStatus().toy`, 'the toy put away for the knead demo');
  await f.pop(`${button}.click(), true`);
  const played = await f.popPoll(
    `(() => { const s = ${f.frame}.storePreviewStatus(); return s.toy && s; })()`,
    'the toy taken out again',
  );
  assert.equal(played.toy.id, 'cat.toy.ball');
  assert.equal(played.demo, 'ballToy');
  await app.screenshot(label, 'try-on-toy-again');
  await closePopup(label);
});
