// The windows Qt draws itself speak the pages' language: the picture chooser
// of the sticker upload (the skin editor's "＋ 上传贴纸", clicked as a user
// would) is Qt's own file dialog, titled and labelled in Chinese. Closing it
// without a file adds no sticker.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { startApp, startDisplay, pagePoll, grabScreen, until, skinProfile, stopAll } from './harness.mjs';

let display;
let app;

before(async () => {
  display = await startDisplay();
  const profile = skinProfile({
    config: { activeSkin: 'stickers', background: 'transparent' },
    images: {},
    enabled: false,
  });
  app = await startApp({ display: display.display, profile });
});

after(() => stopAll(app, display));

const main = (expression) => app.evaluate('main', expression);
const poll = (expression, what) => main(pagePoll(expression, what));

// A real mouse press and release at the middle of the visible button with
// this text (a file chooser opens only for a user's own click).
async function click(text) {
  const box = await poll(
    `(() => {
  const el = [...document.querySelectorAll('button')].find(
    (e) => e.textContent.trim() === ${JSON.stringify(text)} && e.offsetParent && !e.disabled);
  if (!el) return null;
  el.scrollIntoView({ block: 'center' });
  const r = el.getBoundingClientRect();
  const x = r.left + r.width / 2, y = r.top + r.height / 2;
  return el.contains(document.elementFromPoint(x, y)) && { x, y };
})()`,
    `the button ${text} to click`,
  );
  const client = await app.client('main');
  for (const type of ['mousePressed', 'mouseReleased'])
    await client.Input.dispatchMouseEvent({ type, x: box.x, y: box.y, button: 'left', clickCount: 1 });
}

// Visible top-level windows other than FernWick's own, with their names.
async function dialogs() {
  const ids = await app.xdotool('search', '--onlyvisible', '--name', '.').then(
    (o) => o.split('\n').filter(Boolean),
    () => [],
  );
  const out = [];
  for (const id of ids) {
    const name = await app.xdotool('getwindowname', id).catch(() => '');
    if (name && !name.startsWith('FernWick')) out.push({ id, name });
  }
  return out;
}

test("the sticker upload's file dialog is in Chinese, and closing it adds nothing", async () => {
  await poll('!document.getElementById("boot-loading") && document.getElementById("tab-desktop-skin")', 'the boot');
  // Without a session the login prompt opens once at start: closed first.
  await poll('window.autoLoginShown === true && modal && document.querySelector(".auth-code-box")', 'the login prompt');
  await main('closeModal(), true');
  await main('document.getElementById("tab-desktop-skin").click(), true');
  const count = () =>
    main(`document.querySelector('.skin-count') && document.querySelector('.skin-count').textContent`);
  await poll(`document.querySelector('.skin-card[data-app="stickers"]')`, 'the skin cards');
  await main(`document.querySelector('.skin-card[data-app="stickers"]').click(), true`);
  await poll(`document.querySelector('.skin-count')`, 'the sticker materials');
  const before = await count();
  await click('＋ 上传贴纸');
  const dialog = await until('the file dialog', async () => (await dialogs())[0], { timeout: 45000 });
  // Qt's own title of an open-file dialog, translated ("Open" in English)
  assert.equal(dialog.name, '打开');
  assert.ok(!/[A-Za-z]/.test(dialog.name), dialog.name);
  assert.doesNotMatch(app.proc.stderr, /无法加载 Qt 的中文界面文字/);

  await app.xdotool('windowactivate', '--sync', dialog.id).catch(() => {});
  const geometry = await app.xdotool('getwindowgeometry', '--shell', dialog.id);
  const value = (key) => Number(new RegExp(`${key}=(\\d+)`).exec(geometry)[1]);
  // the dialog painted: its frame is no longer one flat colour
  const shot = await until('the dialog painted', async () => {
    const screen = await grabScreen(display.display);
    const [x, y, w, h] = [value('X'), value('Y'), value('WIDTH'), value('HEIGHT')];
    const colours = new Set();
    for (let i = 0; i < 200; i += 1) colours.add(screen.rgb(x + ((i * 37) % w), y + ((i * 53) % h)).join());
    return colours.size > 3 && screen.save('sticker-file-dialog', { x: x - 4, y: y - 40, w: w + 8, h: h + 44 });
  });
  assert.ok(shot);

  // Escape to the dialog that is open now: on a loaded machine the window
  // found first was once gone by the time the key was sent (BadWindow), so
  // the key goes again to whichever dialog is open then.
  await until(
    'the dialog closed',
    async () => {
      const open = await dialogs();
      if (open.length === 0) return true;
      await app.xdotool('key', '--window', open[0].id, 'Escape').catch(() => {});
      return false;
    },
    { interval: 500 },
  );
  await poll(
    `[...document.querySelectorAll('button')].some((b) => b.textContent.trim() === '＋ 上传贴纸' && !b.disabled)`,
    'the upload done',
  );
  assert.equal(await count(), before);
});
