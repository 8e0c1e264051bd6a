// The skin controller over a fake native side that keeps the stored document
// and records every `display`; the layer's "rendered" answer and the apply
// timer are driven by the test.
import test from 'node:test';
import assert from 'node:assert/strict';

import { createSkin, APPLY_TIMEOUT_MS } from '../../../../web/bridge/skin.js';

function fakeNative(stored = {}, { renders = true, renderError = null, displayError = null, saveError = null } = {}) {
  const native = {
    stored: JSON.parse(JSON.stringify(stored)),
    displays: [],
    saves: 0,
    listeners: new Map(),
    timers: [],
  };
  let uuid = 0;
  native.emit = (name, payload) => {
    for (const fn of Array.from(native.listeners.get(name) || [])) fn(payload);
  };
  native.helpers = {
    get: async (section) => {
      assert.equal(section, 'skin');
      return JSON.parse(JSON.stringify(native.stored));
    },
    save: async (section, doc) => {
      assert.equal(section, 'skin');
      native.saves += 1;
      if (native.saveError ?? saveError) throw new Error(native.saveError ?? saveError);
      native.stored = JSON.parse(JSON.stringify(doc));
      return null;
    },
    invoke: async (name, args) => {
      assert.equal(name, 'display');
      native.displays.push(JSON.parse(JSON.stringify(args)));
      if (displayError) throw new Error(displayError);
      const applyId = args.options.applyId;
      if (applyId && renders) {
        queueMicrotask(() =>
          native.emit('stickers-rendered', renderError ? { applyId, error: renderError } : { applyId }),
        );
      }
      return null;
    },
    listen: (name, fn) => {
      if (!native.listeners.has(name)) native.listeners.set(name, new Set());
      native.listeners.get(name).add(fn);
      return () => native.listeners.get(name).delete(fn);
    },
  };
  native.env = {
    randomUUID: () => `00000000-0000-4000-8000-${String(++uuid).padStart(12, '0')}`,
    setTimeout: (fn, ms) => {
      const t = { fn, ms, live: true };
      native.timers.push(t);
      return t;
    },
    clearTimeout: (t) => {
      t.live = false;
    },
    log: () => {},
    pickFile: async () => native.nextPicture ?? null,
  };
  return native;
}

const stickerDoc = (extra = {}) => ({
  config: { defaultMaterialsVersion: 2, items: [{ id: 'own-1', name: '我的' }] },
  images: { 'own-1': { original: 'data:image/png;base64,AAAA' }, gone: { original: 'data:image/png;base64,BBBB' } },
  enabled: false,
  ...extra,
});

test('turning on a sticker skin waits for the layer, then saves the document without stray pictures', async () => {
  const native = fakeNative(stickerDoc());
  const skin = await createSkin(native.helpers, {}, native.env);
  const options = await skin.enableDesktopSkin(true, { ...stickerDoc().config, background: 'solid' });
  assert.equal(native.displays.length, 1);
  const shown = native.displays[0];
  assert.equal(shown.kind, 'skin');
  assert.equal(shown.enabled, true);
  assert.match(shown.options.applyId, /^0{8}-/);
  assert.equal(shown.options.items[0].source, 'data:image/png;base64,AAAA');
  assert.equal(shown.options.background, 'solid');
  assert.equal(options.applyId, undefined);
  assert.equal(native.stored.enabled, true);
  assert.deepEqual(Object.keys(native.stored.images), ['own-1']);
  assert.equal(native.stored.config.background, 'solid');
  assert.equal(native.timers[0].live, false, 'the apply timer is stopped');
  assert.equal(native.listeners.get('stickers-rendered').size, 0, 'the listener is gone');
  assert.equal((await skin.getDesktopSkin()).enabled, true);
});

test('a failed apply puts the previous configuration back on the desktop and saves nothing', async () => {
  const cases = [
    // native behaviour, how the failure ends, message
    [{ renderError: '桌面画布为空或贴纸未加载' }, null, '桌面画布为空或贴纸未加载'],
    [{ renders: false }, (native) => native.timers[0].fn(), '桌面贴纸未完成绘制，请重新应用'],
    [{ displayError: '找不到桌面宿主' }, null, '找不到桌面宿主'],
  ];
  for (const [behaviour, end, message] of cases) {
    const native = fakeNative(stickerDoc({ enabled: true }), behaviour);
    const skin = await createSkin(native.helpers, {}, native.env);
    const before = JSON.stringify(native.stored);
    const apply = skin.enableDesktopSkin(true, { ...stickerDoc().config, gravity: 100 });
    if (end) {
      await new Promise((resolve) => setImmediate(resolve));
      assert.equal(native.timers[0].ms, APPLY_TIMEOUT_MS);
      end(native);
    }
    await assert.rejects(apply, { message });
    assert.equal(JSON.stringify(native.stored), before, message);
    const back = native.displays.at(-1);
    assert.equal(back.enabled, true);
    assert.equal(back.options.gravity, 900, 'the previous configuration is shown again');
    assert.equal(back.options.applyId, undefined);
    assert.equal((await skin.getDesktopSkin()).gravity, 900);
  }
});

test('turning on a sticker skin without items fails before anything is shown or saved', async () => {
  const native = fakeNative(stickerDoc());
  const skin = await createSkin(native.helpers, {}, native.env);
  await assert.rejects(skin.enableDesktopSkin(true, { defaultMaterialsVersion: 2, items: [] }), {
    message: '请先添加贴纸',
  });
  assert.equal(native.saves, 0);
  assert.ok(
    native.displays.every((d) => d.enabled === false),
    'only the previous, switched-off skin is sent back',
  );
});

test('a snow skin and plain saves need no confirmation; saves while off show nothing', async () => {
  const native = fakeNative(stickerDoc());
  const skin = await createSkin(native.helpers, {}, native.env);
  await skin.saveDesktopSkin({ ...stickerDoc().config, color: '#123456' });
  assert.equal(native.displays.length, 0);
  assert.equal(native.stored.config.color, '#123456');
  await skin.enableDesktopSkin(true, { ...stickerDoc().config, activeSkin: 'christmas-snow' });
  assert.equal(native.displays.length, 1);
  assert.equal(native.displays[0].options.applyId, undefined);
  assert.equal(native.displays[0].options.activeSkin, 'christmas-snow');
  await skin.enableDesktopSkin(false);
  assert.equal(native.displays.at(-1).enabled, false);
  assert.equal(native.stored.enabled, false);
  assert.equal(native.timers.length, 0);
});

test('a refused save leaves the desktop and the controller as stored', async () => {
  const snowOn = stickerDoc({ config: { ...stickerDoc().config, activeSkin: 'christmas-snow' }, enabled: true });
  const native = fakeNative(snowOn, { saveError: '配置过大，无法保存' });
  const skin = await createSkin(native.helpers, {}, native.env);
  const cases = [
    ['a plain save', () => skin.saveDesktopSkin({ ...snowOn.config, color: '#123456' })],
    [
      'an import',
      () => (
        (native.nextPicture = { name: 'big.png', dataUrl: 'data:image/png;base64,FFFF' }),
        skin.importDesktopSkin()
      ),
    ],
    ['a cut-out', () => skin.saveDesktopSkinCutout('own-1', 'data:image/png;base64,EEEE')],
    ['a snow skin turned on again', () => skin.enableDesktopSkin(true, { ...snowOn.config, density: 40 })],
  ];
  for (const [what, run] of cases) {
    const shown = native.displays.length;
    await assert.rejects(run(), { message: '配置过大，无法保存' }, what);
    const after = native.displays.slice(shown);
    assert.ok(
      after.every(
        (d) => d.options.color === '#ffad22' && d.options.items.length === 1 && d.options.christmasSnow.density === 110,
      ),
      `${what}: only the stored skin is shown (${JSON.stringify(after.map((d) => d.options.christmasSnow.density))})`,
    );
    const options = await skin.getDesktopSkin();
    assert.deepEqual([options.color, options.items.length, options.items[0].cutout], ['#ffad22', 1, false], what);
  }
  assert.deepEqual(native.stored, snowOn, 'the stored document is untouched');
});

test('a picture that would take the document past its file limit is refused before it is added', async () => {
  const native = fakeNative(stickerDoc());
  const skin = await createSkin(native.helpers, {}, { ...native.env, documentLimit: 4000 });
  const picture = (n) => ({ name: 'p.png', dataUrl: `data:image/png;base64,${'A'.repeat(n)}` });
  native.nextPicture = picture(1500);
  const first = await skin.importDesktopSkin();
  assert.equal(first.items.length, 2);
  const saves = native.saves;
  const cases = [
    ['a sticker', () => skin.importDesktopSkin()],
    ['a wallpaper', () => skin.importDesktopSkinWallpaper()],
    ['a cut-out', () => skin.saveDesktopSkinCutout(first.items[1].id, picture(3000).dataUrl)],
  ];
  native.nextPicture = picture(3000);
  for (const [what, run] of cases)
    await assert.rejects(run(), { message: '桌面皮肤的图片已占满存储空间，请删除几张贴纸或选择更小的图片' }, what);
  assert.equal(native.saves, saves, 'nothing more was saved');
  const options = await skin.getDesktopSkin();
  assert.deepEqual([options.items.length, options.customWallpaperSource, options.items[1].cutout], [2, null, false]);
});

test('importing stickers and wallpapers, cut-outs and originals', async () => {
  const native = fakeNative(stickerDoc());
  const skin = await createSkin(native.helpers, {}, native.env);

  native.nextPicture = null;
  assert.equal((await skin.importDesktopSkin()).items.length, 1, 'a cancelled import changes nothing');
  assert.deepEqual(await skin.importDesktopSkinWallpaper(), { canceled: true });
  assert.equal(native.saves, 0);

  native.nextPicture = { name: 'cat.png', dataUrl: 'data:image/png;base64,CCCC' };
  const imported = await skin.importDesktopSkin();
  const added = imported.items.at(-1);
  assert.equal(added.name, 'cat.png');
  assert.equal(added.source, 'data:image/png;base64,CCCC');
  assert.equal(native.stored.images[added.id].original, 'data:image/png;base64,CCCC');

  native.nextPicture = { name: 'w.jpg', dataUrl: 'data:image/jpeg;base64,DDDD' };
  const withWallpaper = await skin.importDesktopSkinWallpaper();
  assert.equal(withWallpaper.customWallpaperSource, 'data:image/jpeg;base64,DDDD');
  assert.deepEqual(
    [
      withWallpaper.christmasSnow.showWallpaper,
      withWallpaper.christmasSnow.wallpaperId,
      withWallpaper.christmasSnow.customWallpaperRevision,
    ],
    [true, 'custom', 1],
  );
  assert.equal(native.stored.wallpaper, 'data:image/jpeg;base64,DDDD');

  const cut = await skin.saveDesktopSkinCutout(added.id, 'data:image/png;base64,EEEE');
  const item = cut.items.find((i) => i.id === added.id);
  assert.deepEqual([item.cutout, item.cutoutRevision, item.source], [true, 1, 'data:image/png;base64,EEEE']);
  assert.equal(await skin.getDesktopSkinOriginal(added.id), 'data:image/png;base64,CCCC');
  const uncut = await skin.saveDesktopSkinCutout(added.id, null);
  assert.equal(uncut.items.find((i) => i.id === added.id).source, 'data:image/png;base64,CCCC');
  assert.equal(native.stored.images[added.id].cutout, undefined);

  await assert.rejects(skin.saveDesktopSkinCutout('nope', 'data:x'), { message: '贴纸已删除' });
  await assert.rejects(skin.getDesktopSkinOriginal('nope'), { message: '找不到贴纸原图' });
  assert.equal(
    await skin.getDesktopSkinOriginal('builtin-cat-wow'),
    '/pages/desktop-skin/stickers/materials/cat-wow.svg',
  );
});

test('a full sticker list refuses another import without opening the chooser', async () => {
  const items = Array.from({ length: 24 }, (_, i) => ({ id: `s${i}` }));
  const native = fakeNative({ config: { defaultMaterialsVersion: 2, items } });
  let opened = false;
  native.env.pickFile = async () => {
    opened = true;
    return null;
  };
  const skin = await createSkin(native.helpers, {}, native.env);
  await assert.rejects(skin.importDesktopSkin(), { message: '最多支持 24 张贴纸' });
  assert.equal(opened, false);
});

test('restore shows a stored, switched-on skin without confirmation; a switched-off one stays off', async () => {
  for (const enabled of [true, false]) {
    const native = fakeNative(stickerDoc({ enabled }));
    const skin = await createSkin(native.helpers, {}, native.env);
    await skin.restore();
    assert.equal(native.displays.length, enabled ? 1 : 0);
    if (enabled) {
      assert.equal(native.displays[0].enabled, true);
      assert.equal(native.displays[0].options.applyId, undefined);
      assert.equal(native.displays[0].options.items[0].source, 'data:image/png;base64,AAAA');
    }
  }
});

test('built-in stickers take their page picture as source; legacy entries with empty pictures are dropped', async () => {
  const native = fakeNative({
    config: { defaultMaterialsVersion: 0, items: [] },
    images: { 'builtin-editor': { original: null, cutout: null } },
  });
  const skin = await createSkin(native.helpers, {}, native.env);
  const options = await skin.getDesktopSkin();
  assert.equal(options.items.length, 18);
  assert.equal(options.items[0].source, '/pages/desktop-skin/stickers/materials/editor.svg');
  assert.equal(options.customWallpaperSource, null);
  await skin.saveDesktopSkin(options);
  assert.deepEqual(native.stored.images, {});
  assert.equal(native.stored.wallpaper, undefined);
});
