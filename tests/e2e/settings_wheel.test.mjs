// The wheel in the real app's pet settings: X wheel notches with the pointer
// resting on the full-width size slider scroll the settings pane, and the
// pet's size stays as it was.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, pagePoll, until } from './harness.mjs';

let app;

before(async () => {
  app = await startApp();
  await app.evaluate('main', pagePoll('!document.getElementById("boot-loading")', 'the page booted'));
  await app.evaluate('main', 'document.querySelector(".modal .modal-close, .modal .ghost-button")?.click(), true');
});

after(async () => {
  if (app) await app.stop();
});

const main = (expression) => app.evaluate('main', expression);

test('wheel notches over the size slider scroll the settings pane and leave the size alone', async () => {
  await main(`document.getElementById('tab-pet-plus').click(), true`);
  await main(pagePoll('window.petPlusPage?.open && window.petPlusPage.cfg', 'the pet page'));
  await main(
    pagePoll(
      `(() => { const tab = [...document.querySelectorAll('[role=tab]')].find((t) => t.textContent.trim() === '常规'); tab?.click(); return Boolean(tab); })()`,
      'the 常规 tab',
    ),
  );
  // The pointer on the size slider (the pane's first full-width slider).
  const at = await main(
    pagePoll(
      `(() => {
    const pane = document.getElementById('pet-pane-input');
    const slider = [...pane.querySelectorAll('input[type=range]')].find((e) => e.getClientRects().length);
    if (!slider || pane.scrollHeight - pane.clientHeight < 120) return null;
    pane.scrollTop = 0;
    const r = slider.getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2), value: slider.value };
  })()`,
      'the size slider',
    ),
  );
  const [id] = (await app.xdotool('search', '--onlyvisible', '--name', '^FernWick$')).split('\n');
  const [, wx, wy] = /Position: (-?\d+),(-?\d+)/.exec(await app.xdotool('getwindowgeometry', id)).map(Number);
  await app.xdotool('mousemove', String(wx + at.x), String(wy + at.y));
  await main(
    pagePoll(`document.querySelector('#pet-pane-input input[type=range]:hover') !== null`, 'the pointer on the slider'),
  );
  let top = 0;
  for (let i = 0; i < 3; i += 1) {
    await app.xdotool('click', '5');
    const was = top;
    top = await until(`notch ${i + 1} scrolls the pane`, async () => {
      const now = await main(`document.getElementById('pet-pane-input').scrollTop`);
      return now >= was + 40 ? now : null;
    });
  }
  const value = await main(
    `[...document.querySelectorAll('#pet-pane-input input[type=range]')].find((e) => e.getClientRects().length).value`,
  );
  assert.equal(value, at.value, 'the size slider kept its value');
  await app.screenshot('main', 'settings-wheel-scrolled');
});
