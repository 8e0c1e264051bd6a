// The skin layer page in Chromium with the fake native host beneath the real
// bridge: the "init" handshake, the apply answer, the sticker scene painting
// the built-in stickers, the winter wallpaper of the bottom layer and the
// snow layer's scene.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startSession } from '../support/browser.mjs';
import { readDocument, skinOptions } from '../../../web/bridge/skin.js';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

const until = async (page, fn, arg) => page.waitForFunction(fn, arg, { timeout: 15000 });

const optionsOf = (config, extra = {}) => ({ ...skinOptions(readDocument({ config }), true), ...extra });

// Pixels of the layer canvas with alpha above 160 inside a rectangle (fractions of the canvas).
const opaquePixels = (page, box = [0, 0, 1, 1]) =>
  page.evaluate(([x0, y0, x1, y1]) => {
    const source = document.getElementById('skin-canvas');
    const c = document.createElement('canvas');
    c.width = source.width;
    c.height = source.height;
    const ctx = c.getContext('2d');
    ctx.drawImage(source, 0, 0);
    const w = Math.max(1, Math.round((x1 - x0) * c.width));
    const h = Math.max(1, Math.round((y1 - y0) * c.height));
    const d = ctx.getImageData(Math.round(x0 * c.width), Math.round(y0 * c.height), w, h).data;
    let opaque = 0;
    for (let i = 3; i < d.length; i += 4) if (d[i] > 160) opaque += 1;
    return opaque;
  }, box);

async function openLayer(label, init, extraHandler = async () => null) {
  const view = await session.openPage(`/pages/desktop-skin/desktop.html${label === 'snow' ? '?layer=snow' : ''}`, {
    label,
    handler: async (name, args, who) => {
      if (name === 'overlay' && args.action === 'init') return init;
      return extraHandler(name, args, who);
    },
  });
  await view.page.setViewportSize({ width: 960, height: 540 });
  return view;
}

const overlayCalls = (view, action) => view.calls.filter((c) => c.name === 'overlay' && c.args.action === action);

test('sticker layer: listens before "init", answers the apply once the built-in stickers are painted', async () => {
  const init = optionsOf({ background: 'transparent', gravity: 0 }, { applyId: 'apply-1' });
  const view = await openLayer('skin', init);
  try {
    const { page } = view;
    await until(
      page,
      () =>
        window.__fernwickSkinLayer &&
        window.__fernwickSkinLayer.scene() &&
        window.__fernwickSkinLayer.scene().bodies.length === 18,
    );
    const listenAt = view.calls.findIndex((c) => c.name === 'event.listen' && c.args.event === 'skin-change');
    const initAt = view.calls.findIndex((c) => c.name === 'overlay' && c.args.action === 'init');
    assert.ok(listenAt >= 0 && listenAt < initAt, 'skin-change is listened to before init');
    assert.ok(view.listening().has('skin-pointer'));
    await until(page, () => true);
    const deadline = Date.now() + 10000;
    while (overlayCalls(view, 'rendered').length === 0 && Date.now() < deadline) await page.waitForTimeout(50);
    assert.deepEqual(
      overlayCalls(view, 'rendered').map((c) => c.args.value),
      [{ applyId: 'apply-1' }],
    );
    assert.equal(await page.title(), '桌面皮肤');
    // The first sticker sits at (0.12, 0.16) of the scene: painted there, empty in a gap between rows.
    assert.ok((await opaquePixels(page, [0.07, 0.1, 0.17, 0.22])) > 300, 'a built-in sticker is painted');
    assert.equal(await opaquePixels(page, [0.0, 0.92, 0.04, 1]), 0, 'the transparent background stays clear');
    assert.deepEqual(view.errors, []);

    // A gingham background covers the whole canvas; a change without an apply id is not answered.
    assert.equal(await view.emit('skin-change', optionsOf({ background: 'gingham', gravity: 0 })), true);
    await until(page, () => window.__fernwickSkinLayer.scene().config.background === 'gingham');
    await page.evaluate(() => window.__fernwickSkinLayer.scene().draw());
    const [w, h] = await page.evaluate(() => [
      document.getElementById('skin-canvas').width,
      document.getElementById('skin-canvas').height,
    ]);
    assert.equal(await opaquePixels(page), w * h);
    assert.equal(overlayCalls(view, 'rendered').length, 1);
  } finally {
    await view.close();
  }
});

test('sticker layer: stickers at rest ask for no frame and stay painted where they lie; a pointer near one wakes them', async () => {
  const view = await openLayer('skin', optionsOf({ background: 'transparent' }));
  try {
    const { page } = view;
    const resting = () => {
      const s = window.__fernwickSkinLayer && window.__fernwickSkinLayer.scene();
      return Boolean(s && s.bodies.length === 18 && s.resting);
    };
    await page.waitForFunction(resting, null, { timeout: 120000 });
    const rest = await page.evaluate(() => {
      const s = window.__fernwickSkinLayer.scene();
      return { frame: s.frame, height: s.height, bodies: s.bodies.map((b) => ({ x: b.px, y: b.py, r: b.r })) };
    });
    assert.equal(rest.frame, 0, 'no animation frame is pending');
    // Every sticker lies on the floor or on one below it: none rests in mid-air.
    for (const [i, b] of rest.bodies.entries()) {
      const onFloor = b.y + b.r >= rest.height - 1;
      const onOther = rest.bodies.some(
        (o) => o !== b && o.y > b.y && Math.hypot(o.x - b.x, o.y - b.y) <= o.r + b.r + 1,
      );
      assert.ok(onFloor || onOther, `sticker ${i} rests in mid-air: ${JSON.stringify(b)}`);
    }
    const lowest = Math.max(...rest.bodies.map((b) => (b.y - b.r) / rest.height));
    assert.ok(
      (await opaquePixels(page, [0, Math.max(0, lowest - 0.05), 1, 1])) > 1000,
      'the resting stickers are painted',
    );

    // The pointer over the first sticker pushes it away, and the scene runs again.
    const target = rest.bodies[0];
    await view.emit('skin-pointer', { type: 'hover', x: target.x / 1200, y: target.y / rest.height });
    await page.waitForFunction(
      (b) => {
        const body = window.__fernwickSkinLayer.scene().bodies[0];
        return Math.hypot(body.px - b.x, body.py - b.y) > 5;
      },
      target,
      { timeout: 30000 },
    );
    // Far from every sticker, the scene comes to rest again.
    await view.emit('skin-pointer', { type: 'leave' });
    await page.waitForFunction(resting, null, { timeout: 120000 });
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test("sticker layer: stickers that cannot be loaded fail the apply with the layer's message", async () => {
  const config = { defaultMaterialsVersion: 2, items: [{ id: 'broken' }] };
  const init = {
    ...optionsOf(config),
    items: [{ ...optionsOf(config).items[0], source: 'data:image/png;base64,AAAA' }],
    applyId: 'apply-2',
  };
  const view = await openLayer('skin', init);
  try {
    const deadline = Date.now() + 10000;
    while (overlayCalls(view, 'rendered').length === 0 && Date.now() < deadline) await view.page.waitForTimeout(50);
    assert.deepEqual(
      overlayCalls(view, 'rendered').map((c) => c.args.value),
      [{ applyId: 'apply-2', error: '桌面画布为空或贴纸未加载' }],
    );
  } finally {
    await view.close();
  }
});

test('winter skin, bottom layer: only the wallpaper, the stored picture for "custom"', async () => {
  const picture =
    'data:image/svg+xml;base64,' +
    Buffer.from(
      '<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4" fill="#123"/></svg>',
    ).toString('base64');
  const cases = [
    [{ showWallpaper: true, wallpaperId: 'custom' }, picture, picture],
    [{ showWallpaper: true, wallpaperId: 'custom' }, null, './christmas-snow/art/christmas-square.jpg'],
    [{ showWallpaper: true, wallpaperId: 'snow-rail' }, picture, './christmas-snow/art/snow-rail.jpg'],
    [{ showWallpaper: false }, picture, null],
  ];
  for (const id of [
    'christmas-square',
    'polar-harbor',
    'frost-bridge',
    'winter-observatory',
    'snow-beacon',
    'snow-castle',
  ]) {
    cases.push([{ showWallpaper: true, wallpaperId: id }, null, `./christmas-snow/art/${id}.jpg`]);
  }
  for (const [christmasSnow, stored, expected] of cases) {
    const init = optionsOf({ activeSkin: 'christmas-snow', christmasSnow }, { customWallpaperSource: stored });
    const view = await openLayer('skin', init);
    try {
      const { page } = view;
      await until(page, () => window.__fernwickSkinLayer && document.getElementById('skin-canvas').hidden);
      await view.page.waitForFunction(() => true);
      const shown = await page.evaluate(() => {
        const img = document.getElementById('skin-wallpaper');
        return img.hidden ? null : img.getAttribute('src');
      });
      assert.equal(shown, expected, JSON.stringify(christmasSnow));
      if (expected && expected.endsWith('.jpg')) {
        await until(page, () => document.getElementById('skin-wallpaper').complete);
        assert.equal(
          await page.evaluate(() => document.getElementById('skin-wallpaper').naturalWidth),
          1920,
          'the built-in wallpaper is an asset of the page',
        );
      }
      assert.equal(await page.evaluate(() => window.__fernwickSkinLayer.scene()), null);
    } finally {
      await view.close();
    }
  }
});

test('winter skin, top layer: the snow scene falls, collects on exposed window tops and paints', async () => {
  const init = optionsOf({ activeSkin: 'christmas-snow', christmasSnow: { density: 240, speed: 2.2, size: 1.8 } });
  const rows = [
    { id: 7, x: 100, y: 200, width: 500, height: 200 },
    { id: 8, x: 300, y: 250, width: 500, height: 200 },
  ];
  const view = await openLayer('snow', init, async (name) => (name === 'surfaces' ? rows : null));
  try {
    const { page } = view;
    const state = await page.evaluate(async () => {
      const layer = window.__fernwickSkinLayer;
      await layer.ready;
      await layer.settled();
      // Until the scene has run half a second and snow lies on a ledge (frames
      // come slowly on a busy machine), at most 30 s.
      const settledSnow = () =>
        [...layer.scene().snow.ledges.values()].reduce((s, l) => s + l.samples.reduce((a, b) => a + b, 0), 0);
      for (const end = performance.now() + 30000; performance.now() < end;) {
        if (layer.scene().snow.t > 0.5 && settledSnow() > 0) break;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      const scene = layer.scene();
      scene.draw();
      const source = document.getElementById('skin-canvas');
      const c = document.createElement('canvas');
      c.width = source.width;
      c.height = source.height;
      const ctx = c.getContext('2d');
      ctx.drawImage(source, 0, 0);
      const d = ctx.getImageData(0, 0, c.width, c.height).data;
      let lit = 0;
      for (let i = 3; i < d.length; i += 4) if (d[i] > 40) lit += 1;
      return {
        mode: layer.mode(),
        flakes: scene.snow.flakes.length,
        t: scene.snow.t,
        lit,
        ledges: [...scene.snow.ledges.values()].map((l) => [l.id, l.x1, l.x2, l.y]),
        ledgeSnow: [...scene.snow.ledges.values()].reduce((s, l) => s + l.samples.reduce((a, b) => a + b, 0), 0),
        left: window.screenX,
        top: window.screenY,
        hidden: source.hidden,
        wallpaper: document.getElementById('skin-wallpaper').hidden,
      };
    });
    assert.equal(state.mode, 'christmas-snow');
    assert.equal(state.flakes, 240);
    assert.ok(state.t > 0.5, `the scene runs (${state.t} s)`);
    const [dx, dy] = [state.left, state.top];
    assert.deepEqual(
      state.ledges,
      [
        [7, 100 - dx, 600 - dx, 200 - dy],
        [8, 600 - dx, 800 - dx, 250 - dy],
      ],
      'window 7 hides part of the top of window 8',
    );
    assert.ok(state.ledgeSnow > 0, 'snow settles on the ledges');
    assert.ok(state.lit > 200, `snow is painted (${state.lit} pixels)`);
    assert.equal(state.hidden, false);
    assert.equal(state.wallpaper, true, 'the top layer shows no wallpaper');
    const polled = () => view.calls.filter((c) => c.name === 'surfaces').length;
    for (const end = Date.now() + 30000; polled() < 3 && Date.now() < end;)
      await new Promise((r) => setTimeout(r, 100));
    assert.ok(polled() >= 3, `the desktop is polled (${polled()} times)`);
    assert.deepEqual(view.errors, []);

    // Accumulation off stops the poll and the ledges go.
    await view.emit('skin-change', optionsOf({ activeSkin: 'christmas-snow', christmasSnow: { accumulation: false } }));
    const polls = await page.evaluate(async () => {
      await window.__fernwickSkinLayer.settled();
      return window.__fernwickSkinLayer.scene().snow.bank.reduce((a, b) => a + b, 0);
    });
    assert.equal(polls, 0, 'no snow lies on the bank');
  } finally {
    await view.close();
  }
});

test("winter scene: follows its window's size; the preview shows the night sky or the chosen wallpaper", async () => {
  const init = optionsOf({ activeSkin: 'christmas-snow' });
  const view = await openLayer('snow', init);
  try {
    const { page } = view;
    await page.evaluate(async () => {
      await window.__fernwickSkinLayer.ready;
      await window.__fernwickSkinLayer.settled();
    });
    await page.setViewportSize({ width: 800, height: 450 });
    await until(page, () => window.__fernwickSkinLayer.scene().width === 800);
    assert.equal(await page.evaluate(() => window.__fernwickSkinLayer.scene().height), 450);

    const backdrops = await page.evaluate(async () => {
      const { ChristmasSnowScene } = await import('/pages/desktop-skin/christmas-snow/scene.js');
      const canvas = document.createElement('canvas');
      canvas.style.cssText = 'width:400px;height:225px';
      document.body.append(canvas);
      const preview = new ChristmasSnowScene(canvas, { preview: true });
      const out = [canvas.style.background];
      preview.setConfig({ christmasSnow: { showWallpaper: true, wallpaperId: 'snow-castle' } });
      out.push(canvas.style.background);
      preview.dispose();
      return out;
    });
    assert.match(backdrops[0], /linear-gradient/);
    assert.match(backdrops[1], /christmas-snow\/art\/snow-castle\.jpg/);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});
