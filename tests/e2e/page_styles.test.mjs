// The main window's page styles in the real app, maximised on a 1920 x 1080
// screen: scrolled content stays below the title bar (nothing of it under
// the window buttons), number fields look like the other fields, and the
// pages use the width they are given.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, pagePoll, grabScreen } from './harness.mjs';

const until = async (probe, timeout = 30000) => {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await probe().catch(() => null);
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 200));
  }
};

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

test('scrolled content is clipped below the title bar', async () => {
  // The smallest window the main window allows, so that pages scroll.
  const [id] = (await app.xdotool('search', '--onlyvisible', '--name', '^FernWick$')).split('\n');
  await app.xdotool('windowsize', id, '900', '660');
  await main(pagePoll('innerHeight <= 700', 'the window made small'));
  let scrolled = 0;
  for (const tab of ['tab-pet-plus', 'tab-stats', 'tab-task-center', 'tab-desktop-skin']) {
    await main(`document.getElementById('${tab}').click(), true`);
    await main(
      pagePoll(
        `document.getElementById('${tab}').classList.contains('active') && document.querySelector('.workspace').scrollHeight > 0`,
        tab,
      ),
    );
    scrolled = await main(
      `(() => { const w = document.querySelector('.workspace'); w.scrollTop = w.scrollHeight; return w.scrollTop; })()`,
    );
    if (scrolled > 0) break;
  }
  assert.ok(scrolled > 0, 'some page scrolls');
  // The title bar's strip left of the window buttons shows no content: on
  // the screen its pixels are all of one colour, once the scrolled page has
  // been painted.
  await main('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true))))');
  const strip = await main(`(() => {
    const buttons = document.getElementById('window-minimize').getBoundingClientRect();
    const workspace = document.querySelector('.workspace').getBoundingClientRect();
    return { left: workspace.left + 4, right: buttons.left - 4, top: 2, bottom: buttons.bottom - 2 };
  })()`);
  const geometry = await app.xdotool('getwindowgeometry', id);
  const [, wx, wy] = /Position: (-?\d+),(-?\d+)/.exec(geometry).map(Number);
  const screen = await until(async () => {
    const grab = await grabScreen(app.display);
    const first = grab.rgb(wx + strip.left, wy + strip.top);
    for (let y = strip.top; y < strip.bottom; y += 2) {
      for (let x = strip.left; x < strip.right; x += 3) {
        const p = grab.rgb(wx + x, wy + y);
        if (p.some((v, i) => Math.abs(v - first[i]) > 3)) return null;
      }
    }
    return grab;
  }).catch((error) => {
    throw new Error(`content shows under the title bar (${error.message})`);
  });
  screen.save('page-styles-titlebar-strip', { x: wx, y: wy, w: 900, h: 120 });
  await app.screenshot('main', 'page-styles-scrolled-under-titlebar');
});

test('maximised, the pages use the width they are given', async () => {
  assert.equal((await app.invoke('main', 'window.toggle_maximize')).ok, true);
  await main(pagePoll('innerWidth >= 1900', 'the window maximised'));
  await main(`document.getElementById('tab-stats').click(), true`);
  await main(pagePoll('document.querySelector(".stats-section")', 'the statistics page'));
  const width = await main(`document.querySelector('.stats-section').getBoundingClientRect().width`);
  const room = await main(`document.querySelector('.workspace').clientWidth - 56`);
  assert.ok(width >= Math.min(room, 1600), `the statistics use ${width} of ${room} px`);
  await app.screenshot('main', 'page-styles-maximised');
});

test("number fields have the pages' own look", async () => {
  await main(`document.getElementById('tab-pet-plus').click(), true`);
  const field = await main(
    pagePoll(
      `(() => {
    const input = document.querySelector('input[type=number]');
    if (!input) return null;
    const style = getComputedStyle(input);
    return { appearance: style.appearance, radius: style.borderTopLeftRadius, border: style.borderTopColor, font: style.fontFamily === getComputedStyle(document.body).fontFamily };
  })()`,
      'a number field',
    ),
  );
  assert.deepEqual(field, { appearance: 'textfield', radius: '6px', border: 'rgb(212, 212, 216)', font: true });
  const width = await main(`document.querySelector('.pet-plus-panel').getBoundingClientRect().width`);
  assert.ok(width > 1180, `the pet page uses ${width} px`);
  await app.screenshot('main', 'page-styles-number-field');
});
