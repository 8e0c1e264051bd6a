// Desktop skins in the real app: a stored, switched-on skin comes back at
// start-up in the skin window with the built-in stickers painted; turning on
// a sticker skin from the main page waits for the layer's confirmation
// through the native relay; a winter skin opens the snow window whose snow
// falls, and clumps landing on its bank throw their puffs; switching off
// closes the layers and is stored.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { startApp, startDisplay, pagePoll, skinProfile, stopAll } from './harness.mjs';

let display;
let app;

before(async () => {
  display = await startDisplay();
  const profile = skinProfile({
    config: { activeSkin: 'stickers', background: 'transparent', gravity: 300 },
    images: {},
    enabled: true,
  });
  app = await startApp({ display: display.display, profile });
});

after(() => stopAll(app, display));

const stored = () => JSON.parse(fs.readFileSync(app.profile.skinFile, 'utf8'));

// The layer's state once its scene is there and settled; with `sceneTime`,
// once the snow has run that long (frames come slowly when every core is
// busy), or after 45 s with what it reached.
const layerState = (label, sceneTime = 0) =>
  app.evaluate(
    label,
    `(async () => {
  const started = Date.now();
  while (!(window.__fernwickSkinLayer && window.__fernwickSkinLayer.scene())) {
    if (Date.now() - started > 45000) throw new Error('no scene in the ${label} window');
    await new Promise((r) => setTimeout(r, 200));
  }
  await window.__fernwickSkinLayer.settled();
  const ran = () => { const sc = window.__fernwickSkinLayer.scene(); return sc.snow && sc.snow.t > ${sceneTime}; };
  while (${sceneTime} > 0 && !ran() && Date.now() - started < 45000) await new Promise((r) => setTimeout(r, 200));
  const scene = window.__fernwickSkinLayer.scene();
  return {
    mode: window.__fernwickSkinLayer.mode(),
    bodies: Array.isArray(scene.bodies) ? scene.bodies.length : null,
    t: scene.snow ? scene.snow.t : null,
    width: scene.width || null,
  };
})()`,
    { timeout: 60000 },
  );

test('a stored, switched-on sticker skin is shown again at start-up', async () => {
  const state = await layerState('skin');
  assert.equal(state.mode, 'stickers');
  assert.equal(state.bodies, 18, 'the built-in stickers are loaded');
  assert.ok(await app.screenshot('skin', 'desktop-skin-stickers'));
});

test('turning a sticker skin on from the main page waits for the layer and is stored', async () => {
  const result = await app.evaluate(
    'main',
    `window.quorvaneApi.getDesktopSkin()
    .then((options) => window.quorvaneApi.enableDesktopSkin(true, { ...options, background: 'solid', color: '#335577' }))
    .then((options) => ({ ok: true, background: options.background, enabled: options.enabled }), (e) => ({ ok: false, error: e.message }))`,
    { timeout: 30000 },
  );
  assert.deepEqual(result, { ok: true, background: 'solid', enabled: true });
  assert.equal(stored().enabled, true);
  assert.equal(stored().config.color, '#335577');
});

test('a winter skin opens the snow layer where the snow falls; switching off closes both', async () => {
  const result = await app.evaluate(
    'main',
    `window.quorvaneApi.getDesktopSkin()
    .then((options) => window.quorvaneApi.enableDesktopSkin(true, { ...options, activeSkin: 'christmas-snow' }))
    .then((options) => ({ ok: true, mode: options.activeSkin }), (e) => ({ ok: false, error: e.message }))`,
    { timeout: 30000 },
  );
  assert.deepEqual(result, { ok: true, mode: 'christmas-snow' });
  const snow = await layerState('snow', 0.5);
  assert.equal(snow.mode, 'christmas-snow');
  assert.ok(snow.t > 0.5, `the snow runs (${snow.t} s of scene time)`);
  assert.ok(snow.width >= 320);
  assert.ok(await app.screenshot('snow', 'desktop-skin-snow'));
  // Clumps dropped onto a deep bank with the scene held: each landing throws
  // three puffs above the bank, drawn with the flakes.
  const landed = await app.evaluate(
    'snow',
    `(async () => {
  const scene = window.__fernwickSkinLayer.scene();
  scene.setRunning(false);
  scene.setConfig({ christmasSnow: { size: 1.8, density: 20 } });
  const m = await import('/pages/desktop-skin/christmas-snow/snow-model.js');
  const snow = scene.snow;
  snow.bank.fill(Math.min(30, snow.config.maxDepth));
  snow.revision += 1;
  snow.particles = [];
  for (let i = 0; i < 24; i += 1) {
    const x = snow.width * (0.1 + 0.035 * i);
    snow.clumps.push({ x, y: m.bankSurface(snow, x) - 4, size: 8, vx: 0, vy: 260, a: 600, rotation: 0, spin: 0, delay: 0 });
  }
  m.stepSnow(snow, 1 / 30);
  const puffs = snow.particles.length;
  for (let k = 0; k < 3; k += 1) m.stepSnow(snow, 1 / 30);
  const above = snow.particles.filter((p) => p.y < m.bankSurface(snow, p.x)).length;
  scene.draw();
  return { clumps: snow.clumps.length, puffs, above };
})()`,
  );
  assert.equal(landed.clumps, 0, 'every clump landed');
  assert.ok(landed.puffs >= 72 && landed.above >= 72, JSON.stringify(landed));
  // white snow on a transparent window: a dark page backdrop for the picture
  await app.evaluate('snow', `(document.body.style.background = '#1b2a44', true)`);
  assert.ok(await app.screenshot('snow', 'desktop-skin-snow-bank-puffs'));
  await app.evaluate(
    'snow',
    `(document.body.style.background = '', window.__fernwickSkinLayer.scene().setRunning(true), true)`,
  );
  const bottom = await app.evaluate('skin', `document.getElementById('skin-canvas').hidden`);
  assert.equal(bottom, true, 'the bottom layer draws no snow');

  const off = await app.evaluate(
    'main',
    `window.quorvaneApi.enableDesktopSkin(false)
    .then((options) => ({ ok: true, enabled: options.enabled }), (e) => ({ ok: false, error: e.message }))`,
  );
  assert.deepEqual(off, { ok: true, enabled: false });
  assert.equal(stored().enabled, false);
  assert.equal(stored().config.activeSkin, 'christmas-snow');
  const labels = async () => (await app.windows()).map((w) => w.label);
  const end = Date.now() + 30000;
  while (Date.now() < end && ((await labels()).includes('skin') || (await labels()).includes('snow'))) {
    await new Promise((r) => setTimeout(r, 200));
  }
  const left = await labels();
  assert.ok(!left.includes('skin') && !left.includes('snow'), left.join(','));
});

test('the skin page: the winter card shows its pictures; the colour dialog says when there is no screen eyedropper', async () => {
  const main = (expression) => app.evaluate('main', expression, { timeout: 60000 });
  const wait = (expression, what) => app.evaluate('main', pagePoll(expression, what, 45000), { timeout: 55000 });
  await wait('!document.getElementById("boot-loading") && window.quorvaneApi && true', 'the boot');
  // the login prompt of a signed-out start would take the dialog's focus away
  await main(
    'autoLoginShown = true; if (modal) closeModal(); (document.getElementById("tab-desktop-skin").click(), true)',
  );
  await wait(
    `[...document.querySelectorAll('.skin-card[data-app="christmas-snow"] .skin-card-art img')].filter((i) => i.complete && i.naturalWidth > 0).length === 3`,
    'the winter pictures',
  );
  assert.ok(await app.screenshot('main', 'desktop-skin-cards'));
  await main('(document.querySelector(\'.skin-card[data-app="stickers"]\').click(), true)');
  await wait(
    '[...document.querySelectorAll(\'[role="tab"]\')].find((t) => t.textContent.includes("氛围"))',
    'the tabs',
  );
  await main(
    '([...document.querySelectorAll(\'[role="tab"]\')].find((t) => t.textContent.includes("氛围")).click(), true)',
  );
  await wait('document.querySelector(".skin-custom-color")', 'the custom colour button');
  // the editor paints its controls again once the options are read: click until the dialog is open
  await wait(
    `(() => { const open = document.querySelector('.ui-color-dialog .ui-color-dropper');
      if (open && open.getClientRects().length) return true;
      document.querySelector('.skin-custom-color')?.click(); return false; })()`,
    'the colour dialog',
  );

  // this engine offers a screen eyedropper; a platform without one is made by taking it away
  await main('(delete window.EyeDropper, true)');
  await main('(document.querySelector(".ui-color-dialog .ui-color-dropper").click(), true)');
  assert.equal(
    await main('document.querySelector(".ui-color-dialog .ui-color-note").textContent'),
    '当前环境不支持屏幕吸色，请在取色器中选择颜色。',
  );
  assert.ok(await app.screenshot('main', 'desktop-skin-no-eyedropper'));
  await main('(window.sharedColorPicker.close(), true)');
});
