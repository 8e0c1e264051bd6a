// The shop's try-on of a dog accessory in the real app against the server
// double: no try-on cat wears it, so the pop-up's frame shows the model alone
// with its hint, the view controls without the pet switches, and the wheel
// and a right-button drag move the camera about it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, makeProfile, pagePoll } from './harness.mjs';
import { startServerDouble } from './support/server_double.mjs';

let api;
let app;

const SHOP = '#pet-plus-panel .pet-accessory-shop';
const CODE = 'dog.headwear.party';
const main = (expression, options) => app.evaluate('main', expression, options);
const mainPoll = (expression, what, timeout = 45000) =>
  main(pagePoll(expression, what, timeout), { timeout: timeout + 10000 });
const previews = async () =>
  (await app.windows()).map((w) => w.label).filter((l) => typeof l === 'string' && l.startsWith('preview-'));

before(async () => {
  api = await startServerDouble();
  await api.accessories([
    {
      code: CODE,
      name: '小狗派对帽',
      category: 'headwear',
      style: 'party',
      model: 'cat.headwear.tree.glb',
      owned: false,
      petType: 'dog',
    },
  ]);
  const profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({ app: {}, pet: { enabled: true, petType: 'dog' }, widget: {}, workshop: {} }),
  );
  app = await startApp({ profile, args: ['--api-env', 'local'] });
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
  if (app) app.profile.remove();
});

test('a dog hat is shown alone in the try-on frame, and the wheel and a right drag move the camera', async () => {
  const known = await previews();
  const button = `${SHOP} .pet-store-card[data-code="${CODE}"] .pet-store-try`;
  await mainPoll(`document.querySelector('${button}') && true`, 'the dog hat card');
  await main(`document.querySelector('${button}').click(), true`);
  let label = null;
  for (let i = 0; i < 600 && !label; i += 1) {
    label = (await previews()).find((l) => !known.includes(l)) ?? null;
    if (!label) await new Promise((r) => setTimeout(r, 100));
  }
  assert.ok(label, 'a pop-up opened');
  const pop = (expression, options) => app.evaluate(label, expression, options);
  const popPoll = (expression, what, timeout = 90000) =>
    pop(pagePoll(expression, what, timeout), { timeout: timeout + 10000 });
  const frame = 'document.querySelector(".store-try-frame").contentWindow';
  const shown = await popPoll(
    `(() => { const s = ${frame}?.storePreviewStatus?.(); const t = document.querySelector('.store-try-status');
      return s && s.viewer && !t.hidden && t.textContent !== '正在加载预览资源…' && { status: t.textContent, viewer: s.viewer }; })()`,
    'the model in the object viewer',
  );
  assert.equal(shown.status, '右键拖动旋转配件，滚轮缩放，空格加拖动平移。');
  assert.ok(shown.viewer.radius > 0.01, `a model of some size (${shown.viewer.radius})`);
  const page = await pop(`(() => { const d = ${frame}.document;
    return { canvases: d.querySelectorAll('#stage canvas').length, toggles: d.getElementById('store-try-toggles').hidden,
      reset: Boolean(d.querySelector('#store-try-toolbar .pet-preview-reset')),
      ranges: [...d.querySelectorAll('#store-try-tools input[type=range]')].map((n) => n.getAttribute('aria-label')),
      demos: d.querySelectorAll('.store-try-demo').length,
      action: [...document.querySelectorAll('.store-try-footer button')].map((b) => b.textContent) }; })()`);
  assert.deepEqual(page, {
    canvases: 1,
    toggles: true,
    reset: true,
    ranges: ['旋转预览', '缩放预览'],
    demos: 0,
    action: ['关闭预览', '查看套餐'],
  });
  await app.screenshot(label, 'try-on-dog-hat');

  const client = await app.client(label);
  const at = await pop(`(() => { const f = document.querySelector('.store-try-frame').getBoundingClientRect();
    const s = ${frame}.document.getElementById('stage').getBoundingClientRect();
    return { x: Math.round(f.left + s.left + s.width / 2), y: Math.round(f.top + s.top + s.height / 2) }; })()`);
  const mouse = (params) => client.Input.dispatchMouseEvent({ modifiers: 0, ...params });
  await mouse({ type: 'mouseMoved', x: at.x, y: at.y });
  await mouse({ type: 'mouseWheel', x: at.x, y: at.y, deltaX: 0, deltaY: -300 });
  const near = await popPoll(
    `(() => { const v = ${frame}.storePreviewStatus().viewer; return v.distance < ${shown.viewer.distance} * 0.7 && v; })()`,
    'the camera nearer after the wheel',
  );
  await mouse({ type: 'mousePressed', x: at.x, y: at.y, button: 'right', buttons: 2, clickCount: 1 });
  for (let i = 1; i <= 4; i += 1)
    await mouse({ type: 'mouseMoved', x: at.x + 30 * i, y: at.y, button: 'right', buttons: 2 });
  await mouse({ type: 'mouseReleased', x: at.x + 120, y: at.y, button: 'right', buttons: 0, clickCount: 1 });
  const turned = await popPoll(
    `(() => { const v = ${frame}.storePreviewStatus().viewer; return Math.abs(v.yaw - 66) < 1 && v; })()`,
    'the model turned by the right drag',
  );
  assert.ok(Math.abs(turned.distance - near.distance) < 1e-6, 'turning keeps the distance');
  await app.screenshot(label, 'try-on-dog-hat-turned');

  await pop(
    '[...document.querySelectorAll(".store-try-footer button")].find((b) => b.textContent === "关闭预览").click(), true',
  );
  for (let i = 0; i < 300 && (await previews()).includes(label); i += 1) await new Promise((r) => setTimeout(r, 100));
  assert.ok(!(await previews()).includes(label), 'the pop-up is gone');
});
