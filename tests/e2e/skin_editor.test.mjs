// The skin editor of the real main window, driven with the real pointer and
// keys: the merge game's preview shows its whole field with the pile in it;
// applying the winter scene while the sticker skin runs says it replaced
// the stickers; "上传后选择抠图" comes back ticked after a restart.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startApp, startDisplay, pagePoll, until, skinProfile } from './harness.mjs';
import { clickInMain } from './support/main-click.mjs';

let display;
let profile;
let app;

before(async () => {
  display = await startDisplay();
  profile = skinProfile({ config: { activeSkin: 'stickers', background: 'gingham' }, images: {}, enabled: true });
  app = await startApp({ display: display.display, profile });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
  profile?.remove();
});

const main = (expression) => app.evaluate('main', expression, { timeout: 60000 });
const wait = (expression, what, timeout = 60000) =>
  app.evaluate('main', pagePoll(expression, what, timeout), { timeout: timeout + 10000 });
const scene = 'window.desktopSkinPage.previews.stickers.scene';

// Whether the web engine's local storage files under the profile's home hold `key`.
function storedOnDisk(key) {
  const files = [];
  const walk = (dir, inStorage) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full, inStorage || entry.name === 'Local Storage');
      else if (inStorage) files.push(full);
    }
  };
  walk(profile.home, false);
  return files.some((file) => fs.readFileSync(file).includes(key));
}

// The skin page's list, with the login prompt of a signed-out start closed.
async function openSkinPage() {
  await wait('!document.getElementById("boot-loading") && window.quorvaneApi && true', 'the boot', 90000);
  await main('(autoLoginShown = true, modal && closeModal(), true)');
  await clickInMain(app, '#tab-desktop-skin');
  await wait('document.querySelector(\'.skin-card[data-app="stickers"]\')', 'the skin list');
}

test('the merge game preview shows its whole field, with the pile at its bottom', async () => {
  await openSkinPage();
  await clickInMain(app, '.skin-card[data-app="stickers"]');
  await wait(`${scene} && ${scene}.bodies.length === 18`, 'the sticker preview');
  await clickInMain(app, '#skin-tab-game');
  await clickInMain(app, '#skin-game');
  await wait(`${scene}.gameReady`, 'the game in the preview');
  const shape = await main(`({ height: ${scene}.height, bottom: ${scene}.gameArea.bottom })`);
  assert.ok(shape.height < shape.bottom + 12, `the preview is lower than the boxed field: ${JSON.stringify(shape)}`);
  await clickInMain(app, '#skin-game-play');
  await wait(`document.activeElement === ${scene}.canvas`, 'the preview taking the keys');
  for (let i = 0; i < 5; i += 1) {
    const before = await main(`${scene}.game.serial`);
    await app.xdotool('key', 'space');
    await wait(`${scene}.game.serial > ${before}`, `piece ${i + 1} dropped`);
    await wait(`${scene}.game.cooldown === 0`, 'the dropper ready again');
  }
  // the lowest piece comes to rest on the field's floor, inside the canvas
  const pile = await wait(
    `(() => { const s = ${scene}; const b = s.game.bodies;
      const low = b.reduce((a, p) => (!a || p.py + p.r > a.py + a.r ? p : a), null);
      if (!low || Math.abs(low.py + low.r - s.gameArea.bottom) > 2 || Math.abs(low.vy) > 5) return null;
      return { floor: low.py + low.r, bottom: s.gameArea.bottom,
        canvasBottom: s.canvas.height / s.gameView().scale, pieces: b.length }; })()`,
    'a piece at rest on the floor',
  );
  assert.ok(pile.bottom + 12 <= pile.canvasBottom, `the field's floor is on the canvas: ${JSON.stringify(pile)}`);
  assert.ok(await app.screenshot('main', 'skin-merge-preview-field'));
  await clickInMain(app, '#skin-game');
  await wait(`!${scene}.gameOn`, 'the game off');
});

test('applying the winter scene while the stickers run says that it replaced them', async () => {
  await clickInMain(app, '#skin-back');
  await clickInMain(app, '.skin-card[data-app="christmas-snow"]');
  await wait(
    'document.getElementById("skin-apply") && !document.getElementById("skin-apply").disabled',
    'the apply button',
  );
  await clickInMain(app, '#skin-apply');
  const status = await wait(
    `(() => { const t = document.getElementById('skin-status').textContent; return t.includes('已被替换') ? t : null; })()`,
    'the notice',
    90000,
  );
  assert.equal(status, '圣诞下雪已应用到桌面，保留原壁纸且不影响桌面点击。原先在桌面运行的「互动贴纸」已被替换。');
  assert.ok(await app.screenshot('main', 'skin-snow-replaces-stickers'));
  await clickInMain(app, '#skin-apply');
  await wait(`document.getElementById('skin-status').textContent === '桌面皮肤已关闭'`, 'the skin off');
});

test('"上传后选择抠图" comes back ticked after a restart', async () => {
  await clickInMain(app, '#skin-back');
  await clickInMain(app, '.skin-card[data-app="stickers"]');
  await clickInMain(app, '#skin-tab-materials');
  await clickInMain(app, '#skin-cutout-after-upload');
  await wait('document.getElementById("skin-cutout-after-upload").checked', 'the box ticked');
  // The web engine writes local storage to disk a moment after a change;
  // the test's stop ends the program at once, so it waits for the write.
  await until('the choice written to disk', () => storedOnDisk('desktop-skin-cutout-after-upload'), {
    timeout: 60000,
    interval: 250,
  });
  await app.stop();
  app = await startApp({ display: display.display, profile });
  await openSkinPage();
  await clickInMain(app, '.skin-card[data-app="stickers"]');
  await clickInMain(app, '#skin-tab-materials');
  await wait('document.getElementById("skin-cutout-after-upload")', 'the materials tab');
  assert.equal(await main('document.getElementById("skin-cutout-after-upload").checked'), true);
});
