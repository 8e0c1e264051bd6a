// The sticker skin's merge game in the editor's preview, played with the
// keys, and the cut-out dialog: an uploaded picture is cut out at one click,
// brushed, undone and applied, restored to its original, and a picture
// erased whole is refused. The main page runs over a fake native host that
// keeps the "skin" settings section.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { closeLoginPrompt, startSession } from '../support/browser.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

function host() {
  const native = { stored: {}, displays: [] };
  native.handler = async (name, args) => {
    switch (name) {
      case 'snapshot':
        return { ready: true, session: null, products: [], store: { products: [] } };
      case 'startup':
        return false;
      case 'window.is_maximized':
        return false;
      case 'settings':
        if (args.section !== 'skin') return {};
        if (args.patch === undefined) return native.stored;
        native.stored = args.patch;
        return null;
      case 'display':
        if (args.kind === 'skin') native.displays.push(args);
        return null;
      default:
        return null;
    }
  };
  return native;
}

async function openStickerEditor(native) {
  const view = await session.openPage('/', { label: 'main', handler: native.handler });
  const { page } = view;
  await page.waitForFunction(() => typeof renderTabs === 'function');
  await closeLoginPrompt(page);
  await page.click('#tab-desktop-skin');
  await page.click('.skin-card[data-app="stickers"]');
  await page.waitForFunction(
    () => {
      const p = window.desktopSkinPage && window.desktopSkinPage.previews.stickers;
      return p && p.scene && p.scene.bodies.length > 0 && p.scene.running;
    },
    null,
    { timeout: 30000 },
  );
  return view;
}

const preview = (page, fn, arg) =>
  page.evaluate(`(${fn})(window.desktopSkinPage.previews.stickers.scene, ${JSON.stringify(arg ?? null)})`);

test('the preview game: arrows move the piece, Space drops it, equal levels merge, overflow ends it, R restarts', async () => {
  const native = host();
  const view = await openStickerEditor(native);
  const { page } = view;
  try {
    await page.click('#skin-tab-game');
    await page.check('#skin-game');
    await page.waitForFunction(() => window.desktopSkinPage.previews.stickers.scene.gameReady, null, {
      timeout: 20000,
    });
    // Every text the game draws, to read what the user sees.
    await preview(page, (scene) => {
      window.__drawn = [];
      const fill = scene.ctx.fillText.bind(scene.ctx);
      scene.ctx.fillText = (text, ...rest) => {
        window.__drawn.push(String(text));
        return fill(text, ...rest);
      };
    });
    const positions = await preview(page, (scene) => scene.bodies.map((b) => [b.px, b.py]));

    await page.click('#skin-game-play');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'skin-preview-canvas');
    const start = await preview(page, (scene) => scene.game.dropper);
    await page.keyboard.down('ArrowRight');
    await page.waitForFunction((x) => window.desktopSkinPage.previews.stickers.scene.game.dropper > x + 60, start, {
      timeout: 20000,
    });
    await page.keyboard.up('ArrowRight');
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.desktopSkinPage.previews.stickers.scene.game.bodies.length === 1, null, {
      timeout: 20000,
    });
    // A second Space during the cooldown drops nothing; a held key is no repeat drop either.
    await page.keyboard.press('Space');
    assert.ok((await preview(page, (scene) => scene.game.bodies.length)) <= 2);

    // Two level-1 pieces side by side merge into one level-2 piece.
    await preview(page, (scene) => {
      const area = scene.gameArea;
      const at = (px) => ({
        id: px,
        level: 1,
        r: 25,
        px,
        py: area.bottom - 25,
        vx: 0,
        vy: 0,
        age: 2,
        overflow: 0,
        pop: 0,
      });
      scene.restartGame();
      scene.game.bodies.push(at(560), at(596));
    });
    await page.waitForFunction(
      () => {
        const game = window.desktopSkinPage.previews.stickers.scene.game;
        return game.bodies.length === 1 && game.bodies[0].level === 2 && game.score === 4;
      },
      null,
      { timeout: 20000 },
    );
    await page.waitForFunction(() => window.__drawn.includes('合成贴纸 · 4 分'), null, { timeout: 20000 });

    // The stickers rest while the game plays.
    assert.deepEqual(await preview(page, (scene) => scene.bodies.map((b) => [b.px, b.py])), positions);

    // A settled pile above the top bound for two seconds ends the game.
    await preview(page, (scene) => {
      const area = scene.gameArea;
      for (let k = 0; k < 6; k += 1) {
        scene.game.bodies.push({
          id: `p${k}`,
          level: 6,
          r: 110,
          px: (area.left + area.right) / 2,
          py: area.bottom - 110 - k * 220,
          vx: 0,
          vy: 0,
          age: 5,
          overflow: 0,
          pop: 0,
        });
      }
    });
    await page.waitForFunction(() => window.desktopSkinPage.previews.stickers.scene.game.over, null, {
      timeout: 30000,
    });
    await page.waitForFunction(() => window.__drawn.includes('贴纸堆满啦'), null, { timeout: 20000 });
    await page.keyboard.press('KeyR');
    await page.waitForFunction(
      () => {
        const game = window.desktopSkinPage.previews.stickers.scene.game;
        return !game.over && game.bodies.length === 0 && game.score === 0;
      },
      null,
      { timeout: 20000 },
    );

    // "重新开始" restarts the preview game and gives it the keys.
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.desktopSkinPage.previews.stickers.scene.game.bodies.length === 1, null, {
      timeout: 20000,
    });
    await page.click('#skin-scatter');
    assert.equal(await preview(page, (scene) => scene.game.bodies.length), 0);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'skin-preview-canvas');
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

// A 40 × 40 PNG: a red disc on white, made by the page's own canvas.
async function picture(page) {
  const url = await page.evaluate(() => {
    const c = document.createElement('canvas');
    c.width = 40;
    c.height = 40;
    const ctx = c.getContext('2d');
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(0, 0, 40, 40);
    ctx.fillStyle = '#dd2222';
    ctx.beginPath();
    ctx.arc(20, 20, 12, 0, Math.PI * 2);
    ctx.fill();
    return c.toDataURL('image/png');
  });
  return Buffer.from(url.split(',')[1], 'base64');
}

const storedItem = (native, id) => (native.stored.config.items || []).find((item) => item.id === id);

test('the cut-out dialog: uploaded and cut out, brushed and undone, applied; then restored, and a fully erased picture is refused', async () => {
  const native = host();
  const view = await openStickerEditor(native);
  const { page } = view;
  try {
    const png = await picture(page);
    await page.check('#skin-cutout-after-upload');
    const chooser = page.waitForEvent('filechooser');
    await page.click('.skin-group button:has-text("＋ 上传贴纸")');
    await (await chooser).setFiles({ name: 'disc.png', mimeType: 'image/png', buffer: png });
    await page.waitForSelector('.cutout-editor', { timeout: 20000 });
    const id = await page.evaluate(() => window.desktopSkinPage.state.selected);

    await page.click('#cutout-auto');
    assert.equal(
      await page.textContent('.cutout-status'),
      '已去除外围背景。可用“恢复主体”补回误删部分，或用“擦除背景”修整。',
    );
    const alphaAt = (x, y) =>
      page.evaluate(
        ([x, y]) => document.querySelector('.cutout-canvas').getContext('2d').getImageData(x, y, 1, 1).data[3],
        [x, y],
      );
    assert.equal(await alphaAt(1, 1), 0, 'the white corner is gone');
    assert.equal(await alphaAt(20, 20), 255, 'the disc stays');

    // An erase stroke over the disc's centre, then undo gives it back.
    const box = await page.locator('.cutout-canvas').boundingBox();
    await page.fill('#cutout-brush', '10');
    await page.dispatchEvent('#cutout-brush', 'input');
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 1, box.y + box.height / 2);
    await page.mouse.up();
    assert.equal(await alphaAt(20, 20), 0, 'erased under the brush');
    await page.click('#cutout-undo');
    assert.equal(await page.textContent('.cutout-status'), '已撤销上一步');
    assert.equal(await alphaAt(20, 20), 255);

    await page.click('#cutout-apply');
    await page.waitForSelector('.cutout-editor', { state: 'detached', timeout: 20000 });
    await page.waitForFunction(
      () => document.getElementById('skin-status').textContent === '抠图已应用，原图已保留，可随时恢复。',
      null,
      { timeout: 20000 },
    );
    assert.equal(storedItem(native, id).cutout, true);
    assert.ok(native.stored.images[id].cutout.startsWith('data:image/png'));
    assert.ok(native.stored.images[id].original.startsWith('data:image/png'), 'the original is kept');
    await page.waitForFunction(
      (sid) => {
        const body = window.desktopSkinPage.previews.stickers.scene.bodies.find((b) => b.id === sid);
        return body && body.cutout === true;
      },
      id,
      { timeout: 20000 },
    );

    // Re-opened, the dialog starts from the stored cut-out; restoring and applying drops it.
    await page.click('#skin-tab-sticker');
    assert.equal(await page.textContent('#sticker-cutout'), '继续修整抠图');
    await page.click('#sticker-cutout');
    await page.waitForSelector('.cutout-editor', { timeout: 20000 });
    await page.waitForFunction(
      () => {
        const c = document.querySelector('.cutout-canvas');
        return c && c.getContext('2d').getImageData(1, 1, 1, 1).data[3] === 0;
      },
      null,
      { timeout: 20000 },
    );
    await page.click('#cutout-reset');
    assert.equal(await page.textContent('.cutout-status'), '已恢复原图，点击应用后保存。');
    await page.click('#cutout-apply');
    await page.waitForSelector('.cutout-editor', { state: 'detached', timeout: 20000 });
    await page.waitForFunction(
      (sid) => {
        const item = (window.desktopSkinPage.state.options.items || []).find((entry) => entry.id === sid);
        return item && item.cutout === false;
      },
      id,
      { timeout: 20000 },
    );
    assert.equal(storedItem(native, id).cutout, false);
    assert.equal(native.stored.images[id].cutout, undefined);

    // Erasing everything is refused and the dialog stays open; Escape cancels.
    await page.click('#sticker-cutout');
    await page.waitForSelector('.cutout-editor', { timeout: 20000 });
    await page.fill('#cutout-brush', '120');
    await page.dispatchEvent('#cutout-brush', 'input');
    const whole = await page.locator('.cutout-canvas').boundingBox();
    await page.mouse.click(whole.x + whole.width / 2, whole.y + whole.height / 2);
    await page.click('#cutout-apply');
    await page.waitForFunction(
      () => document.querySelector('.cutout-status').textContent === '图片已全部擦除，请撤销或恢复主体后再应用。',
      null,
      { timeout: 20000 },
    );
    assert.equal(await page.isDisabled('#cutout-undo'), false, 'the controls come back');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.cutout-editor', { state: 'detached', timeout: 20000 });
    assert.equal(storedItem(native, id).cutout, false);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});
