// The sticker skin lies under every normal window: turned on from the main
// page, the full-screen skin window keeps the window manager's keep-below
// state and stays under another application's window and under the main
// window, also while every core is busy (when the state set before the
// window manager takes the window over can be lost).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { startApp, startDisplay, busyCores, x11, grabScreen, skinProfile } from './harness.mjs';

let display;
let app;
let other;

before(async () => {
  display = await startDisplay({ compositor: true });
  const profile = skinProfile({
    config: { activeSkin: 'stickers', background: 'solid', color: '#2f6f4f', gravity: 300 },
    images: {},
    enabled: false,
  });
  app = await startApp({ display: display.display, profile });
  other = spawn('xmessage', ['-geometry', '500x200+60+60', 'another application'], {
    env: { ...process.env, DISPLAY: display.display },
    stdio: 'ignore',
  });
});

after(async () => {
  if (other) other.kill();
  if (app) await app.stop();
  if (display) await display.stop();
  if (app) app.profile.remove();
});

const until = async (what, probe, timeout = 60000) => {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    last = await probe().catch(() => null);
    if (last) return last;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 150));
  }
};

const setSkin = (on) =>
  app.evaluate(
    'main',
    `window.quorvaneApi.getDesktopSkin()
  .then((options) => window.quorvaneApi.enableDesktopSkin(${on}, options))
  .then((options) => ({ ok: true, enabled: options.enabled }), (e) => ({ ok: false, error: e.message }))`,
    { timeout: 120000 },
  );

for (const busy of [false, true]) {
  test(`the sticker skin turned on from the main page lies under the other windows${busy ? ', every core busy' : ''}`, async () => {
    const x = x11(display.display);
    const [xmessage] = await until('the other application', () =>
      x.find('--onlyvisible', '--class', 'Xmessage').then((l) => l.length && l),
    );
    const [main] = await until('the main window', () =>
      x.find('--onlyvisible', '--name', '^FernWick$').then((l) => l.length && l),
    );
    const load = busy ? busyCores() : null;
    try {
      assert.deepEqual(await setSkin(true), { ok: true, enabled: true });
      const [skin] = await until('the skin window on screen', () =>
        x.find('--onlyvisible', '--name', '^FernWick skin$').then((l) => l.length && l),
      );
      // Raise the other windows as a user would, then look at the stack.
      await app.xdotool('windowactivate', '--sync', String(xmessage)).catch(() => {});
      await app.xdotool('windowactivate', '--sync', String(main)).catch(() => {});
      const below = async () => {
        const stack = await x.stacking();
        const states = await x.states(skin);
        const at = (id) => stack.indexOf(id);
        const ok =
          at(skin) >= 0 && at(skin) < at(xmessage) && at(skin) < at(main) && states.includes('_NET_WM_STATE_BELOW');
        return ok ? { stack, states } : null;
      };
      // The window manager has taken the window over once it stacks it.
      await until('the skin in the stacking list', async () => (await x.stacking()).includes(skin), 30000);
      const result = await below()
        .then(async (first) => first || until('the skin below the other windows', below, 10000))
        .catch(async (error) => {
          const stack = await x.stacking();
          throw new Error(
            `${error.message}: stack ${stack.map((id) => id.toString(16))}, skin ${skin.toString(16)}, ` +
              `xmessage ${xmessage.toString(16)}, main ${main.toString(16)}, states ${await x.states(skin)}`,
          );
        });
      assert.ok(result.states.includes('_NET_WM_STATE_SKIP_TASKBAR'));
      // It stays below: another activation of the other window does not change that.
      await app.xdotool('windowactivate', '--sync', String(xmessage)).catch(() => {});
      assert.ok(await below(), 'still below after the other window is raised');
      if (!busy) {
        // The picture: the painted skin under the other application and the main page.
        await app.evaluate(
          'skin',
          `(async () => {
          while (!(window.__fernwickSkinLayer && window.__fernwickSkinLayer.scene())) await new Promise((r) => setTimeout(r, 200));
          await window.__fernwickSkinLayer.settled();
          return true;
        })()`,
          { timeout: 60000 },
        );
        await app.evaluate(
          'main',
          `new Promise((resolve) => {
          const check = () => (document.getElementById('boot-loading') ? setTimeout(check, 200) : resolve(true));
          check();
        })`,
          { timeout: 60000 },
        );
        const green = [0x2f, 0x6f, 0x4f];
        const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 12);
        const screen = await until(
          'the skin painted on screen',
          async () => {
            const grab = await grabScreen(display.display);
            return near(grab.rgb(1900, 1060), green) ? grab : null;
          },
          30000,
        ).catch(async (error) => {
          const grab = await grabScreen(display.display);
          grab.save('skin-stacking-below-windows');
          throw new Error(`${error.message}: ${grab.rgb(1900, 1060)}`);
        });
        screen.save('skin-stacking-below-windows');
      }
    } finally {
      if (load) await load.stop();
    }
    assert.deepEqual(await setSkin(false), { ok: true, enabled: false });
    await until('the skin window closed', async () => (await x.find('--name', '^FernWick skin$')).length === 0, 30000);
  });
}
