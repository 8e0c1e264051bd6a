// The winter skin leaves the app responsive: with the full-screen snow layer
// falling, commands answer, the main window hides on its ×, and switching the
// skin off removes its windows; once as the machine is and once with every
// core busy. The times are reported here, not held to a bound (a busy
// machine sets them); bench/winter-skin.mjs measures the round trip against
// the snow-free app.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import CDP from 'chrome-remote-interface';
import {
  startApp,
  startDisplay,
  busyCores,
  x11,
  launch,
  exitWithin,
  grabScreen,
  skinProfile,
  stopAll,
} from './harness.mjs';

let display;
let app;

before(async () => {
  // With a tray host, so that × hides the main window.
  display = await startDisplay({ tray: true, compositor: true });
  const profile = skinProfile({
    config: { activeSkin: 'christmas-snow', background: 'transparent' },
    images: {},
    enabled: false,
  });
  app = await startApp({ display: display.display, profile });
});

after(() => stopAll(app, display));

const until = async (what, probe, { timeout = 60000, interval = 100 } = {}) => {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await probe().catch(() => null);
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, interval));
  }
};

const snowTime = () =>
  app.evaluate(
    'snow',
    `(() => {
  const layer = window.__fernwickSkinLayer;
  const scene = layer && layer.scene();
  return scene && scene.snow ? scene.snow.t : 0;
})()`,
    { timeout: 60000 },
  );

for (const busy of [false, true]) {
  test(`with the winter skin on, commands, hiding and closing go ahead of the snow${busy ? ', every core busy' : ''}`, async (t) => {
    const x = x11(display.display);
    const load = busy ? busyCores() : null;
    try {
      const on = await app.evaluate(
        'main',
        `window.quorvaneApi.getDesktopSkin()
        .then((options) => window.quorvaneApi.enableDesktopSkin(true, { ...options, activeSkin: 'christmas-snow' }))
        .then((options) => ({ ok: true, mode: options.activeSkin }), (e) => ({ ok: false, error: e.message }))`,
        { timeout: 120000 },
      );
      assert.deepEqual(on, { ok: true, mode: 'christmas-snow' });
      await until('the snow falling', async () => (await snowTime()) > 1, { timeout: 120000, interval: 300 });
      if (!busy) (await grabScreen(display.display)).save('winter-skin-snow-over-desktop');

      // A command's round trip from the main page, five times.
      const trips = await app.evaluate(
        'main',
        `(async () => {
        const out = [];
        for (let i = 0; i < 5; i++) {
          const started = performance.now();
          await __FERNWICK__.invoke('settings', { section: 'app' });
          out.push(performance.now() - started);
          await new Promise((r) => setTimeout(r, 50));
        }
        return out;
      })()`,
      );
      t.diagnostic(`command round trips ${trips.map((v) => v.toFixed(1)).join(', ')} ms`);
      assert.equal(trips.length, 5, 'every command answered while the snow falls');

      // × hides the main window: timed by its page, which the hide makes hidden.
      const [main] = await until('the main window', () =>
        x.find('--onlyvisible', '--name', '^FernWick$').then((l) => l.length && l),
      );
      const hidden = await app.evaluate(
        'main',
        `new Promise((resolve) => {
        const started = performance.now();
        document.addEventListener('visibilitychange', () => resolve(performance.now() - started), { once: true });
        document.getElementById('window-close').click();
      })`,
        { timeout: 60000 },
      );
      await until(
        'the main window unmapped',
        async () => !(await x.find('--onlyvisible', '--name', '^FernWick$')).includes(main),
        { timeout: 30000 },
      );
      t.diagnostic(`hidden after ${hidden} ms`);

      // Switching the skin off removes both layers.
      const closeStarted = Date.now();
      const off = app.evaluate(
        'main',
        `window.quorvaneApi.enableDesktopSkin(false)
        .then((options) => ({ ok: true, enabled: options.enabled }), (e) => ({ ok: false, error: e.message }))`,
        { timeout: 120000 },
      );
      // Gone once their pages are (the DevTools list answers off the UI thread).
      const pages = async () =>
        (await CDP.List({ port: app.port })).filter(
          (t) => t.type === 'page' && /desktop-skin\/desktop\.html/.test(t.url),
        );
      await until('the skin pages gone', async () => (await pages()).length === 0, { timeout: 60000, interval: 20 });
      const closed = Date.now() - closeStarted;
      t.diagnostic(`skin windows gone after ${closed} ms`);
      assert.deepEqual(await off, { ok: true, enabled: false });
      await until(
        'the skin windows unmapped',
        async () => (await x.find('--name', '^FernWick (skin|snow)$')).length === 0,
      );
    } finally {
      if (load) await load.stop();
    }
    // A second launch brings the main window back for the next round.
    const second = launch({ display: display.display, profile: app.profile });
    assert.equal((await exitWithin(second, 60000)).code, 0);
    await until('the main window back', async () => (await x.find('--onlyvisible', '--name', '^FernWick$')).length > 0);
  });
}
