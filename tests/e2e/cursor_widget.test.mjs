// The cursor widget in the real app: a stored widget in use comes back at
// start-up in the widget window, which fits itself to the monitor, decodes
// the package's pictures and follows the real pointer; hiding it from the
// main page closes the window and is stored.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startApp, startDisplay, makeProfile, pagePoll, SCREENSHOTS, stopAll } from './harness.mjs';
import { ropeEndOnPicture } from '../web/support/widget-probe.mjs';
import { clickInMain } from './support/main-click.mjs';

let display;
let app;

before(async () => {
  display = await startDisplay();
  const profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({
      app: {},
      pet: {},
      workshop: {},
      widget: {
        enabled: true,
        petId: 'pond-frog',
        installed: ['pond-frog'],
        packageSettings: { 'pond-frog': { size: 120 } },
      },
    }),
  );
  app = await startApp({ display: display.display, profile });
});

after(() => stopAll(app, display));

const stored = () =>
  JSON.parse(fs.readFileSync(path.join(app.profile.data, 'config', 'vossel-preview.json'), 'utf8')).widget;

// The widget's state once it has started and `settled` holds for it: the
// window is fitted to its monitor when it is first shown, and the pointer
// reaches the page through the tracking loop, both later than the start
// itself on a busy machine. When `settled` never holds, the last state is
// answered for the assertions to report.
const widgetState = (settled = '() => true') =>
  app.evaluate(
    'widget',
    `(async () => {
  const started = Date.now();
  const ready = () => window.__widgetRenderer && window.__widgetRenderer.inspect().started;
  for (;;) {
    const box = document.getElementById('widget-error');
    if (box && !box.hidden) throw new Error(box.textContent);
    if (ready()) {
      const state = window.__widgetRenderer.inspect();
      if ((${settled})(state) || Date.now() - started > 45000) return state;
    } else if (Date.now() - started > 45000) {
      throw new Error('the widget did not start');
    }
    await new Promise((r) => setTimeout(r, 100));
  }
})()`,
    { timeout: 60000 },
  );
const near = (x, y) => `(s) => s.size.width === 1920 && s.size.height === 1080
  && Math.abs(s.pointer.x - ${x}) < 2 && Math.abs(s.pointer.y - ${y}) < 2 && s.body && s.body.y > ${y}`;

test('the stored widget comes back at start-up and hangs from the real pointer', async () => {
  await app.xdotool('mousemove', '600', '300');
  const state = await widgetState(near(600, 300));
  assert.deepEqual(state.frames, { active: 6, idle: 6 });
  assert.equal(state.config.size, 120);
  assert.equal(state.mode, 'PENDANT');
  assert.deepEqual(state.size, { width: 1920, height: 1080 }, 'fitted to the monitor under the pointer');
  assert.ok(Math.abs(state.pointer.x - 600) < 2 && Math.abs(state.pointer.y - 300) < 2, JSON.stringify(state.pointer));
  assert.ok(state.body && state.body.y > 300, 'hanging below the pointer');
  await app.xdotool('mousemove', '900', '500');
  const moved = await widgetState(near(900, 500));
  assert.ok(Math.abs(moved.pointer.x - 900) < 2 && Math.abs(moved.pointer.y - 500) < 2, JSON.stringify(moved.pointer));
  assert.ok(await app.screenshot('widget', 'cursor-widget'));
});

test('hiding the widget from the main page closes its window and is stored', async () => {
  const snap = await app.evaluate(
    'main',
    `window.quorvaneApi.updateWidgets({ hidden: true })
    .then((s) => ({ ok: true, running: s.status.running }), (e) => ({ ok: false, error: e.message }))`,
    { timeout: 30000 },
  );
  assert.deepEqual(snap, { ok: true, running: false });
  for (const end = Date.now() + 30000; Date.now() < end && (await app.windows()).some((w) => w.label === 'widget');)
    await new Promise((r) => setTimeout(r, 200));
  assert.equal(
    (await app.windows()).some((w) => w.label === 'widget'),
    false,
  );
  assert.equal(stored().hidden, true);
  assert.equal(stored().petId, 'pond-frog');
});

test('the main window lists the built-in widgets and shows the settings of the one in use', async () => {
  const shown = await app.evaluate(
    'main',
    `(async () => {
    activeView = 'local';
    activeKind = 'widget';
    renderAll();
    const started = Date.now();
    while (!document.querySelector('#widget-settings-panel .side-title')) {
      if (Date.now() - started > 20000) throw new Error('the widget list did not render');
      await new Promise((r) => setTimeout(r, 100));
    }
    const cards = [...document.querySelectorAll('.widget-card .card-title')].map((n) => n.textContent);
    const title = document.querySelector('#widget-settings-panel .side-title').textContent;
    const badge = document.querySelector('#widget-settings-panel .pill').textContent;
    activeView = 'store';
    renderAll();
    while (document.querySelectorAll('.widget-card').length < 5) {
      if (Date.now() - started > 20000) throw new Error('the widget store did not render');
      await new Promise((r) => setTimeout(r, 100));
    }
    return { cards, title, badge, store: document.querySelectorAll('.widget-card').length };
  })()`,
    { timeout: 30000 },
  );
  assert.deepEqual(shown, { cards: ['小跳蛙'], title: '小跳蛙', badge: '已隐藏', store: 5 });
  assert.ok(await app.screenshot('main', 'cursor-widget-store'));
});

const mainCall = (call) =>
  app.evaluate(
    'main',
    `${call}.then((s) => ({ ok: true, running: s.status.running }), (e) => ({ ok: false, error: e.message }))`,
    { timeout: 30000 },
  );

test('a small widget still hangs from its attach point: the rope ends on the picture', async () => {
  assert.deepEqual(await mainCall(`window.quorvaneApi.useWidget('poo-pal')`), { ok: true, running: true });
  assert.deepEqual(await mainCall(`window.quorvaneApi.updateWidgets({ size: 24 })`), { ok: true, running: true });
  await app.xdotool('mousemove', '700', '240');
  const end = await app.evaluate(
    'widget',
    pagePoll(
      `window.__widgetRenderer && window.__widgetRenderer.inspect().started
        && Math.abs(window.__widgetRenderer.inspect().pointer.x - 700) < 2
        && (${ropeEndOnPicture})(24)`,
      'the small widget at rest under the pointer',
      60000,
      50,
    ),
    { timeout: 70000 },
  );
  const where = JSON.stringify(end);
  assert.ok(end.u >= 0 && end.u <= 1 && end.v >= 0 && end.v <= 1, `the rope ends inside the picture: ${where}`);
  assert.ok(end.alpha > 0, `the rope ends on the painted figure: ${where}`);
  const { Page } = await app.client('widget');
  const { data } = await Page.captureScreenshot({
    format: 'png',
    clip: { x: 700 - 45, y: 240 - 15, width: 90, height: end.end.y - 240 + 45, scale: 4 },
  });
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  fs.writeFileSync(path.join(SCREENSHOTS, 'cursor-widget-small-rope.png'), Buffer.from(data, 'base64'));
});

test('removing the stopped widget closes its settings, and the recycle bin shows its picture', async () => {
  // the widget was changed through the bridge: the page reads the state
  // again; the login prompt of a signed-out start would take the clicks
  await app.evaluate(
    'main',
    `(autoLoginShown = true, modal && closeModal(), activeView = 'local', activeKind = 'widget',
      window.refreshWidgets().then(() => (renderAll(), true)))`,
  );
  await clickInMain(app, '.widget-card[data-widget-id="poo-pal"] button[data-action="stop"]');
  await clickInMain(app, '.widget-card[data-widget-id="poo-pal"] button[data-action="remove"]');
  const panel = await app.evaluate(
    'main',
    pagePoll(
      `(() => { const p = document.getElementById('widget-settings-panel');
        const title = p && p.querySelector('.side-title');
        return title && title.textContent === '未选择挂件'
          ? { title: title.textContent, sliders: p.querySelectorAll('input[type=range]').length } : null; })()`,
      'the settings panel without a widget',
    ),
    { timeout: 60000 },
  );
  assert.deepEqual(panel, { title: '未选择挂件', sliders: 0 });
  assert.equal(stored().recycled.at(-1).id, 'poo-pal');
  assert.ok(await app.screenshot('main', 'cursor-widget-removed-panel'));

  await clickInMain(app, '#tab-recycle');
  const thumb = await app.evaluate(
    'main',
    pagePoll(
      `(() => { const img = document.querySelector('.recycle-card[data-id="poo-pal"] .recycle-thumb img');
        return img && img.complete && img.naturalWidth > 0 ? new URL(img.src).pathname : null; })()`,
      "the removed widget's picture in the recycle bin",
    ),
    { timeout: 60000 },
  );
  assert.equal(thumb, '/packages/poo-pal/assets/active.png');
  assert.ok(await app.screenshot('main', 'cursor-widget-recycle-picture'));
});
