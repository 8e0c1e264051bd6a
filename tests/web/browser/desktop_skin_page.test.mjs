// The desktop skin page of the real main window over a fake native host that
// keeps the "skin" settings section: the sidebar tab opens the application
// list, the sticker skin is applied (confirmed by the layer's "rendered"
// answer) and closed, and the winter skin is applied after a save.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { closeLoginPrompt, startSession } from '../support/browser.mjs';
import { mainHost } from '../support/main-host.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

function host({ failDisplay = null } = {}) {
  const native = { stored: {}, displays: [], saves: [] };
  native.handler = mainHost({
    commands: {
      settings: (args) => {
        if (args.section !== 'skin') return {};
        if (args.patch === undefined) return native.stored;
        native.stored = args.patch;
        native.saves.push(args.patch);
        return null;
      },
      display: (args) => {
        if (args.kind !== 'skin') return null;
        native.displays.push(args);
        if (failDisplay) throw new Error(failDisplay);
        return null;
      },
    },
  }).handler;
  return native;
}

async function openSkinPage(native) {
  const view = await session.openPage('/', { label: 'main', handler: native.handler });
  await view.page.waitForFunction(() => typeof renderTabs === 'function');
  await closeLoginPrompt(view.page);
  await view.page.click('#tab-desktop-skin');
  await view.page.waitForSelector('#desktop-skin-panel .skin-card[data-app="stickers"]');
  return view;
}

const statusText = (page) => page.textContent('#skin-status');

test('the sticker skin is applied once the layer has painted it, then closed', async () => {
  const native = host();
  const view = await openSkinPage(native);
  const { page } = view;
  try {
    assert.equal(await page.evaluate(() => !document.getElementById('desktop-skin-panel').hidden), true);
    assert.deepEqual(await page.$$eval('.skin-card-state', (n) => n.map((x) => x.textContent)), [
      '点击进入设置',
      '点击进入设置',
    ]);
    await page.click('.skin-card[data-app="stickers"]');
    await page.waitForSelector('#skin-apply');
    assert.equal(await page.textContent('#skin-apply'), '应用到桌面');
    assert.equal(await page.textContent('.skin-count'), '18 / 24');

    await page.click('#skin-apply');
    await page.waitForFunction(() => document.getElementById('skin-status').textContent === '正在更新桌面皮肤…');
    const deadline = Date.now() + 10000;
    while (!native.displays.length && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    const shown = native.displays[0];
    assert.equal(shown.enabled, true);
    assert.equal(shown.options.activeSkin, 'stickers');
    assert.ok(shown.options.applyId);
    assert.equal(native.saves.length, 0, 'nothing is stored before the layer answers');
    assert.equal(await view.emit('stickers-rendered', { applyId: shown.options.applyId }), true);
    await page.waitForFunction(() =>
      document.getElementById('skin-status').textContent.startsWith('互动贴纸已应用到桌面'),
    );
    assert.equal(await page.textContent('#skin-apply'), '关闭桌面皮肤');
    assert.equal(native.stored.enabled, true);

    await page.click('#skin-apply');
    await page.waitForFunction(() => document.getElementById('skin-status').textContent === '桌面皮肤已关闭');
    assert.equal(native.stored.enabled, false);
    assert.equal(native.displays.at(-1).enabled, false);
    await page.click('#skin-back');
    assert.deepEqual(await page.$$eval('.skin-card-state', (n) => n.map((x) => x.textContent)), [
      '点击进入设置',
      '点击进入设置',
    ]);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('the winter skin: a change is saved, apply turns it on, and a failing display is shown as an error', async () => {
  const native = host();
  const view = await openSkinPage(native);
  const { page } = view;
  try {
    await page.click('.skin-card[data-app="christmas-snow"]');
    await page.waitForSelector('#snow-density');
    await page.waitForFunction(
      () => {
        const p = window.desktopSkinPage.previews['christmas-snow'];
        return p && p.scene && p.scene.running;
      },
      null,
      // the scene loads its pictures first, which a loaded machine is slow at
      { timeout: 90000 },
    );
    await page.fill('.skin-slider:has(#snow-density) .skin-number', '200');
    await page.press('.skin-slider:has(#snow-density) .skin-number', 'Enter');
    await page.waitForFunction(() => document.getElementById('skin-saved').textContent === '已自动保存');
    assert.equal(native.stored.config.christmasSnow.density, 200);

    await page.click('#skin-apply');
    await page.waitForFunction(() =>
      document.getElementById('skin-status').textContent.startsWith('圣诞下雪已应用到桌面'),
    );
    assert.equal(native.stored.enabled, true);
    assert.equal(native.stored.config.activeSkin, 'christmas-snow');
    assert.equal(native.displays.at(-1).options.activeSkin, 'christmas-snow');
    assert.equal(await page.textContent('#skin-apply'), '关闭桌面皮肤');
    await page.click('#skin-back');
    assert.deepEqual(await page.$$eval('.skin-card-state', (n) => n.map((x) => x.textContent)), [
      '点击进入设置',
      '正在桌面运行',
    ]);
    assert.equal(await page.evaluate(() => window.desktopSkinPage.previews['christmas-snow'].scene.running), false);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }

  const failing = host({ failDisplay: '无法创建桌面皮肤窗口' });
  const second = await openSkinPage(failing);
  try {
    await second.page.click('.skin-card[data-app="christmas-snow"]');
    await second.page.click('#skin-apply');
    await second.page.waitForFunction(() => document.getElementById('skin-status').classList.contains('is-error'));
    assert.equal(await statusText(second.page), '无法创建桌面皮肤窗口');
    assert.equal(await second.page.textContent('#skin-apply'), '应用到桌面');
    assert.equal(await second.page.isDisabled('#skin-apply'), false, 'the page stays usable');
  } finally {
    await second.close();
  }
});

test('sticker editing: the preview shows the stickers, a selected sticker is resized and removed, and both are saved', async () => {
  const native = host();
  const view = await openSkinPage(native);
  const { page } = view;
  try {
    await page.click('.skin-card[data-app="stickers"]');
    await page.waitForFunction(
      () => {
        const p = window.desktopSkinPage && window.desktopSkinPage.previews.stickers;
        return p && p.scene && p.scene.bodies.length === 18 && p.scene.running;
      },
      null,
      { timeout: 30000 },
    );
    await page.click('#skin-tab-sticker');
    assert.ok((await page.textContent('.skin-tab-panel')).includes('选择一张贴纸开始调整'));
    await page.click('#skin-tab-materials');
    await page.click('.skin-sticker >> nth=2');
    await page.waitForSelector('#sticker-size');
    await page.fill('.skin-slider:has(#sticker-size) .skin-number', '301');
    await page.press('.skin-slider:has(#sticker-size) .skin-number', 'Enter');
    await page.waitForFunction(() => document.getElementById('skin-saved').textContent === '已自动保存');
    const third = native.stored.config.items[2];
    assert.equal(third.size, 302, 'the size keeps to its steps of 2');

    await page.fill('.skin-group:has(#sticker-size) .skin-hex', '#12');
    await page.press('.skin-group:has(#sticker-size) .skin-hex', 'Enter');
    assert.equal(
      await page.textContent('.skin-group:has(#sticker-size) .skin-hex-error'),
      '请输入 3 位或 6 位十六进制颜色',
    );

    await page.click('#sticker-remove');
    await page.click('#skin-tab-materials');
    await page.waitForFunction(() => document.querySelector('.skin-count').textContent === '17 / 24');
    await page.waitForFunction((id) => window.desktopSkinPage.state.selected !== id, third.id);
    const deadline = Date.now() + 10000;
    while (native.stored.config.items.length !== 17 && Date.now() < deadline)
      await new Promise((r) => setTimeout(r, 50));
    assert.ok(!native.stored.config.items.some((item) => item.id === third.id));
    assert.ok(!native.stored.config.game.levels.includes(third.id));
    assert.equal(await page.evaluate(() => window.desktopSkinPage.state.selected), native.stored.config.items[0].id);

    await page.click('#skin-tab-interaction');
    await page.click('button[aria-label="重力说明"]');
    assert.ok((await page.textContent('.skin-tip.is-open')).startsWith('控制贴纸下落的加速度。'));

    // The game locks every tab but its own, and gives them back when it ends.
    const openTabs = () => page.$$eval('.skin-tab', (n) => n.filter((t) => !t.disabled).map((t) => t.textContent));
    await page.focus('#skin-tab-materials');
    await page.keyboard.press('End');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'skin-tab-game');
    await page.check('#skin-game');
    assert.deepEqual(await openTabs(), ['游戏']);
    await page.uncheck('#skin-game');
    assert.deepEqual(await openTabs(), ['素材', '氛围', '互动', '贴纸', '游戏']);

    await page.click('#skin-back');
    assert.equal(
      await page.evaluate(() => window.desktopSkinPage.previews.stickers.scene.running),
      false,
      'leaving the editor stops its preview',
    );
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('the winter card shows its snowflake, tree and sleigh pictures; without a screen eyedropper the colour dialog says so', async () => {
  const native = host();
  const view = await openSkinPage(native);
  const { page } = view;
  try {
    const pictures = await page.$$eval('.skin-card[data-app="christmas-snow"] .skin-card-art img', (imgs) =>
      imgs.map((img) => img.getAttribute('src').split('/').pop()),
    );
    assert.deepEqual(pictures, ['snowflake.svg', 'tree.svg', 'sleigh.svg']);
    await page.waitForFunction(() =>
      [...document.querySelectorAll('.skin-card[data-app="christmas-snow"] .skin-card-art img')].every(
        (img) => img.complete && img.naturalWidth > 0,
      ),
    );
    assert.equal(await page.textContent('.skin-card[data-app="christmas-snow"] .skin-card-art'), '');

    // the sticker editor's background colour, in a browser without EyeDropper
    await page.evaluate(() => {
      delete window.EyeDropper;
    });
    await page.click('.skin-card[data-app="stickers"]');
    await page.click('[role="tab"]:has-text("氛围")');
    await page.click('.skin-custom-color');
    await page.waitForSelector('.ui-color-dialog .ui-color-dropper');
    assert.equal(await page.isVisible('.ui-color-dialog .ui-color-dropper'), true, 'the eyedropper stays offered');
    await page.click('.ui-color-dialog .ui-color-dropper');
    assert.equal(
      await page.textContent('.ui-color-dialog .ui-color-note'),
      '当前环境不支持屏幕吸色，请在取色器中选择颜色。',
    );
    assert.equal(await page.evaluate(() => document.activeElement.classList.contains('ui-color-plane')), true);
  } finally {
    await view.close();
  }
});

// The colours down the middle of the preview canvas, bottom row first, as
// the blue channel (the game's white panel is light, the orange cloth dark).
const columnBlue = () => {
  const c = document.getElementById('skin-preview-canvas');
  const d = c.getContext('2d').getImageData(Math.floor(c.width / 2), 0, 1, c.height).data;
  const blue = [];
  for (let y = c.height - 1; y >= 0; y -= 1) blue.push(d[y * 4 + 2]);
  return blue;
};

test('the merge game preview shows its whole field in a wide, low preview', async () => {
  const native = host();
  const view = await openSkinPage(native);
  const { page } = view;
  try {
    await page.setViewportSize({ width: 1600, height: 880 });
    await page.click('.skin-card[data-app="stickers"]');
    await page.waitForFunction(() => window.desktopSkinPage?.previews.stickers?.scene?.bodies.length === 18, null, {
      timeout: 30000,
    });
    await page.click('#skin-tab-game');
    await page.check('#skin-game');
    await page.waitForFunction(() => window.desktopSkinPage.previews.stickers.scene.gameReady, null, {
      timeout: 30000,
    });
    const scene = await page.evaluate(() => {
      const s = window.desktopSkinPage.previews.stickers.scene;
      return { height: s.height, area: s.gameArea };
    });
    // the preview is lower than the boxed field (its bottom at 360, the panel 12 below)
    assert.ok(scene.height < scene.area.bottom + 12, `a low preview: ${JSON.stringify(scene)}`);
    await page.waitForFunction(() => window.desktopSkinPage.previews.stickers.scene.running);
    const blue = await page.waitForFunction(columnBlue).then((h) => h.jsonValue());
    // Bottom up: the cloth below the panel, then the panel's light floor
    // where the pile lies, all inside the canvas.
    assert.ok(blue[0] < 100, `the cloth shows below the field: ${blue.slice(0, 12)}`);
    const floor = blue.findIndex((b) => b > 150);
    assert.ok(floor > 0 && floor < blue.length * 0.1, `the field's floor near the bottom: ${floor} of ${blue.length}`);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('"上传后选择抠图" is kept in the page\'s storage and comes back ticked after a reload', async () => {
  const native = host();
  const view = await openSkinPage(native);
  const { page } = view;
  const openMaterials = async () => {
    await page.click('.skin-card[data-app="stickers"]');
    await page.waitForSelector('#skin-cutout-after-upload');
  };
  const reopen = async () => {
    await page.reload();
    await page.waitForFunction(() => typeof renderTabs === 'function');
    await closeLoginPrompt(page);
    await page.click('#tab-desktop-skin');
    await openMaterials();
  };
  try {
    await openMaterials();
    assert.equal(await page.isChecked('#skin-cutout-after-upload'), false, 'unticked at first');
    await page.check('#skin-cutout-after-upload');
    assert.equal(await page.evaluate(() => localStorage.getItem('desktop-skin-cutout-after-upload')), 'true');
    await reopen();
    assert.equal(await page.isChecked('#skin-cutout-after-upload'), true, 'still ticked after the reload');
    assert.equal(await page.evaluate(() => window.desktopSkinPage.state.cutoutAfterUpload), true);
    await page.uncheck('#skin-cutout-after-upload');
    await reopen();
    assert.equal(await page.isChecked('#skin-cutout-after-upload'), false, 'unticked stays unticked');
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});
