// The cat engine in Chromium (SwiftShader): loading rules, the mounted cat at
// its desk, zoom limits, disposal and WebGL context loss.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { mkdirSync } from 'node:fs';
import path from 'node:path';

import { startSession } from '../support/browser.mjs';
import { buildDir } from '../support/serve.mjs';

let session;
let view;
before(async () => {
  session = await startSession();
  view = await session.openPage('/');
});
after(async () => {
  await view?.close();
  await session?.close();
});

const addHost = (page) =>
  page.evaluate(() => {
    document.body.replaceChildren();
    document.body.style.margin = '0';
    document.body.style.background = '#f3efe6';
    const host = document.createElement('div');
    host.id = 'cat-host';
    host.style.cssText = 'width:480px;height:346px';
    document.body.appendChild(host);
  });

test('a missing three.js is an error, not the portrait cat, and a retry loads the engine', async () => {
  const { page } = view;
  await addHost(page);
  const blocked = '**/vendor/three/three.min.js';
  await page.route(blocked, (route) => route.fulfill({ status: 404, body: 'missing' }));
  const first = await page.evaluate(async () => {
    const { loadCatSource } = await import('/pages/pets/cat/entry.js');
    try {
      await loadCatSource();
      return 'loaded';
    } catch (error) {
      return error.message;
    }
  });
  assert.equal(first, '缺少本地 Three.js r128');
  assert.equal(await page.evaluate(() => document.head.querySelectorAll('script[src*="three.min.js"]').length), 0);
  await page.unroute(blocked);
  const second = await page.evaluate(async () => {
    const { loadCatSource } = await import('/pages/pets/cat/entry.js');
    const mount = await loadCatSource();
    const again = await loadCatSource();
    return { name: mount.name, same: mount === again, revision: globalThis.THREE.REVISION };
  });
  assert.deepEqual(second, { name: 'mountCat', same: true, revision: '128' });
});

test('the mounted cat sits at its desk; zoom is clamped; disposing twice is harmless', async () => {
  const { page } = view;
  await addHost(page);
  const facts = await page.evaluate(async () => {
    const { loadCatSource } = await import('/pages/pets/cat/entry.js');
    const mount = await loadCatSource();
    const host = document.getElementById('cat-host');
    window.lossCount = 0;
    const pet = mount(
      host,
      () => {
        window.lossCount += 1;
      },
      null,
    );
    window.pet = pet;
    const zoomHigh = [pet.setPreviewZoom(10), pet.setOverallScale(0.2), pet.zoom()];
    pet.setPreviewZoom(1);
    pet.setOverallScale(1);
    pet.setOrbit(0, 90);
    pet.setOrbit(0, 0);
    pet.renderNow();
    return {
      canvasFirst: host.firstElementChild === pet.canvas && pet.canvas.classList.contains('cat-3d-canvas'),
      drawingWidth: pet.canvas.width,
      zoomHigh,
      source: pet.source,
      hasWake: pet.sleepStates.at(-1).id,
      hit: pet.hitCat(0.5, 0.45),
      miss: pet.hitCat(0.02, 0.02),
    };
  });
  assert.equal(facts.canvasFirst, true);
  assert.ok(facts.drawingWidth >= 480);
  assert.deepEqual(facts.zoomHigh, [6, 0.7, 0.7 * 6]);
  assert.equal(facts.source, '本地 3D 预览');
  assert.equal(facts.hasWake, 'wake');
  assert.equal(facts.hit, true);
  assert.equal(facts.miss, false);

  // Typing moves keys without errors.
  await page.evaluate(async () => {
    for (const code of ['KeyF', 'KeyJ', 'Space']) {
      window.pet.activity({ type: 'key', code, down: true });
      window.pet.renderNow();
      window.pet.activity({ type: 'key', code, down: false });
    }
    window.pet.activity({ type: 'clear' });
    window.pet.renderNow();
  });

  const dir = path.join(buildDir(), 'screenshots');
  mkdirSync(dir, { recursive: true });
  const shot = await page.locator('#cat-host').screenshot({ path: path.join(dir, 'cat-at-desk.png') });
  assert.ok(shot.length > 5000);
  // The canvas holds painted pixels: the black coat and the light key caps.
  const pixels = await page.evaluate(() => {
    window.pet.renderNow();
    const c = document.createElement('canvas');
    c.width = 120;
    c.height = 86;
    const ctx = c.getContext('2d');
    ctx.drawImage(window.pet.canvas, 0, 0, 120, 86);
    const d = ctx.getImageData(0, 0, 120, 86).data;
    let dark = 0;
    let light = 0;
    for (let i = 0; i < d.length; i += 4) {
      if (d[i + 3] < 200) continue;
      const l = d[i] + d[i + 1] + d[i + 2];
      if (l < 90) dark += 1;
      else if (l > 600) light += 1;
    }
    return { dark, light };
  });
  assert.ok(pixels.dark > 300, `dark pixels ${pixels.dark}`);
  assert.ok(pixels.light > 100, `light pixels ${pixels.light}`);

  const after = await page.evaluate(() => {
    const pet = window.pet;
    pet.dispose();
    pet.dispose();
    pet.renderNow();
    pet.setDesktopPaused(true);
    return {
      children: document.getElementById('cat-host').children.length,
      hit: pet.hitCat(0.5, 0.45),
      losses: window.lossCount,
    };
  });
  assert.deepEqual(after, { children: 0, hit: false, losses: 0 });
  assert.deepEqual(view.errors.map(String), []);
});

test("a workshop stroke in progress shows on the mounted cat: the draft's paint, its grooming, a dragged layer", async () => {
  const { page } = view;
  await addHost(page);
  const facts = await page.evaluate(async () => {
    const { loadCatSource } = await import('/pages/pets/cat/entry.js');
    const { createAppearance } = await import('/pages/pets/cat/core/appearance-config.js');
    const mount = await loadCatSource();
    const host = document.getElementById('cat-host');
    const pet = mount(host, null, null);
    const draft = createAppearance('persian');
    draft.layers = [{ part: 'body', u: 0.25, v: 0.5, rx: 0.2, ry: 0.2, color: '#20c020' }];
    draft.fur.enabled = false;
    pet.setOptions({ appearance: draft });
    const shot = () => pet.capturePreview({ catOnly: true });
    const before = shot();
    const painted = pet.previewCoatDrawing(
      {
        ...draft,
        paint: [
          {
            part: 'body',
            color: '#d02020',
            radius: 0.1,
            points: [
              [0.25, 0.6],
              [0.3, 0.6],
            ],
          },
        ],
      },
      {},
    );
    const afterPaint = shot();
    const groomed = pet.previewCoatDrawing(
      { ...draft, fur: { ...draft.fur, enabled: true, length: 0.4 } },
      { groomOnly: true },
    );
    const afterGroom = shot();
    pet.previewCoatDrawing({ ...draft, fur: { ...draft.fur, enabled: false } }, { groomOnly: true });
    const beforeMove = shot();
    pet.moveCoatLayer(0, 1.05, 0.2);
    const afterMove = shot();
    pet.dispose();
    return {
      paint: painted.paint.length,
      keptPaint: groomed.paint.length,
      length: groomed.fur.length,
      changes: [before !== afterPaint, afterPaint !== afterGroom, beforeMove !== afterMove],
      nothing: pet.previewCoatDrawing(draft, {}),
    };
  });
  assert.equal(facts.paint, 1);
  assert.equal(facts.keptPaint, 1, 'a grooming stroke keeps the paint');
  assert.equal(facts.length, 0.4);
  assert.deepEqual(facts.changes, [true, true, true]);
  assert.equal(facts.nothing, null, 'a disposed cat answers nothing');
});

test('a lost WebGL context reaches the host once', async () => {
  const { page } = view;
  await addHost(page);
  const losses = await page.evaluate(async () => {
    const { loadCatSource } = await import('/pages/pets/cat/entry.js');
    const mount = await loadCatSource();
    let count = 0;
    const pet = mount(
      document.getElementById('cat-host'),
      (event) => {
        count += event.defaultPrevented ? 1 : 100;
      },
      null,
      { appearance: { template: 'british_blue' } },
    );
    const gl = pet.canvas.getContext('webgl2') ?? pet.canvas.getContext('webgl');
    gl.getExtension('WEBGL_lose_context').loseContext();
    // The loss event comes in a task of its own: wait for it, then a little
    // longer for a second one that must not come.
    for (const end = performance.now() + 10000; count === 0 && performance.now() < end;)
      await new Promise((resolve) => setTimeout(resolve, 20));
    await new Promise((resolve) => setTimeout(resolve, 100));
    const during = count;
    pet.dispose();
    return { during, afterDispose: count };
  });
  assert.deepEqual(losses, { during: 1, afterDispose: 1 });
});

test('input gating, window poses, and frame preparation only for painted frames', async () => {
  const { page } = view;
  await addHost(page);
  const facts = await page.evaluate(async () => {
    const { loadCatSource } = await import('/pages/pets/cat/entry.js');
    const mount = await loadCatSource();
    const pet = mount(document.getElementById('cat-host'), null, null);
    const out = {};
    // A strike drops key presses; "clear" still passes.
    pet.setLifeState({ strike: true, strikeReason: 'tired' });
    pet.activity({ type: 'key', code: 'KeyA', down: true });
    out.strikeTyping = pet.activityStatus().typing;
    out.strike = pet.activityStatus().strike;
    pet.activity({ type: 'clear' });
    pet.setLifeState({ strike: false });
    pet.activity({ type: 'key', code: 'KeyA', down: true });
    out.typing = pet.activityStatus().typing;
    pet.activity({ type: 'clear' });
    // Unknown phases are ignored; the same phase keeps its start time.
    pet.setWindowPose({ phase: 'fly' });
    out.afterUnknown = pet.windowInteracting;
    pet.setWindowPose({ phase: 'sit' });
    out.afterSit = pet.windowInteracting;
    pet.setWindowPose({ phase: 'off' });
    out.afterOff = pet.windowInteracting;
    // Workshop coat helpers.
    pet.renderNow();
    const pick = pet.pickCoat(0.5, 0.45);
    out.pickPart = pick?.part;
    out.pickInRange = pick ? pick.u >= 0 && pick.u <= 1 && pick.v >= 0 && pick.v <= 1 : false;
    out.pickHeadOnly = pet.pickCoat(0.5, 0.45, { part: 'tail' });
    out.shortDrag = pet.coatDragDirection('body', 0.0005, 0);
    out.dragX = Math.sign(pet.coatDragDirection('body', 1, 0)[0]);
    const fit = pet.fitCoatView();
    out.fitZoom = fit.zoom >= 0.5 && fit.zoom <= 4 && fit.zoom > 1;
    pet.dispose();
    out.afterDispose = [pet.pickCoat(0.5, 0.45), pet.fitCoatView(), pet.hitCat(0.5, 0.45)];

    // The renderer prepares the desktop pose only for frames it paints.
    const { FernWickCatRenderer } = await import('/pages/pets/cat/rendering/cat-renderer.js');
    const { CatBehaviorController } = await import('/pages/pets/cat/behavior/cat-state.js');
    const { mountConfig } = await import('/pages/pets/cat/runtime/mount-cat.js');
    const config = mountConfig();
    const sm = new CatBehaviorController(config, { now: () => 0 });
    const host = document.getElementById('cat-host');
    const r = new FernWickCatRenderer(host, sm, config, {});
    r.setPaused(true);
    // The desk palette reaches the chassis and every part of the mouse.
    const { resolveDeskTheme } = await import('/pages/pets/cat/core/desk-config.js');
    Object.assign(r.config, {
      deskThemePreset: 'custom',
      deskBaseColor: '#202020',
      deskKeyColor: '#ffffff',
      deskAccentColor: '#ff8800',
      deskMouseColor: '#282828',
    });
    r.applyDeskPalette();
    const theme = resolveDeskTheme(r.activeSkin, r.config);
    const hex = (mesh) => `#${mesh.material.color.getHexString()}`;
    out.deskPainted = JSON.stringify([r.boardBase, r.mouseBody, r.mouseRim, r.mouseBtn, r.mouseWheel].map(hex)) ===
      JSON.stringify(
        [
          theme.base,
          theme.mouseBody,
          theme.mouseRim ?? theme.base,
          theme.mouseLine ?? theme.base,
          theme.mouseWheel ?? theme.keyAccent,
        ].map((c) => c.toLowerCase()),
      ) || [[r.boardBase, r.mouseBody, r.mouseRim, r.mouseBtn, r.mouseWheel].map(hex), theme];
    let prepared = 0;
    r.prepareDesktopAdventure = () => {
      prepared += 1;
    };
    const t0 = r.frameClock.drawnAt;
    out.notDue = r.renderFrame(t0 + 2);
    out.preparedWhenSkipped = prepared;
    out.due = r.renderFrame(t0 + 40);
    out.preparedWhenPainted = prepared;
    r.dispose();
    sm.dispose();
    host.replaceChildren();
    return out;
  });
  assert.deepEqual(facts, {
    strikeTyping: false,
    strike: true,
    typing: true,
    afterUnknown: false,
    afterSit: true,
    afterOff: false,
    pickPart: 'head',
    pickInRange: true,
    pickHeadOnly: null,
    shortDrag: null,
    dragX: 1,
    fitZoom: true,
    afterDispose: [null, null, false],
    deskPainted: true,
    notDue: false,
    preparedWhenSkipped: 0,
    due: true,
    preparedWhenPainted: 1,
  });
});

test('the canvas shows "grab" under the pointer and "grabbing" while pressed; a tail tap lights its key', async () => {
  const { page } = view;
  await addHost(page);
  await page.evaluate(async () => {
    const { loadCatSource } = await import('/pages/pets/cat/entry.js');
    const { FernWickCatRenderer } = await import('/pages/pets/cat/rendering/cat-renderer.js');
    const mount = await loadCatSource();
    // Every tail tap the mount hands to its renderer, with the key's flash after it.
    const proto = FernWickCatRenderer.prototype;
    const own = proto.triggerTailKeyTapVisual;
    window.__taps = [];
    proto.triggerTailKeyTapVisual = function (code, t) {
      own.call(this, code, t);
      window.__taps.push({ code, flashing: this.tailTapFlash.has(code), glow: this.keyMap.get(code)?.glow ?? null });
    };
    window.__restoreTap = () => {
      proto.triggerTailKeyTapVisual = own;
    };
    window.pet = mount(document.getElementById('cat-host'), null, null);
    window.pet.renderNow();
  });
  const cursorAt = (x, y) =>
    page.evaluate(
      ([px, py]) => {
        const at = document.elementFromPoint(px, py);
        return { canvas: at === window.pet.canvas, cursor: getComputedStyle(at).cursor };
      },
      [x, y],
    );
  try {
    await page.mouse.move(240, 150);
    assert.deepEqual(await cursorAt(240, 150), { canvas: true, cursor: 'grab' });
    await page.mouse.down();
    assert.deepEqual(await cursorAt(240, 150), { canvas: true, cursor: 'grabbing' });
    await page.mouse.move(260, 170);
    assert.equal((await cursorAt(260, 170)).cursor, 'grabbing', 'still pressed while moving');
    await page.mouse.up();
    assert.deepEqual(await cursorAt(260, 170), { canvas: true, cursor: 'grab' });
    assert.deepEqual(await cursorAt(240, 500), { canvas: false, cursor: 'auto' }, 'beside the canvas');

    await page.evaluate(() => window.pet.demo('tapKey'));
    await page.waitForFunction(() => window.__taps.length > 0, null, { timeout: 5000 });
    const taps = await page.evaluate(() => window.__taps);
    assert.equal(taps.length, 1);
    assert.equal(taps[0].code, 'Space');
    assert.equal(taps[0].flashing, true);
    assert.equal(taps[0].glow, 1);

    const canvas = await page.evaluate(() => {
      const c = window.pet.canvas;
      window.pet.dispose();
      return c.style.cursor;
    });
    assert.equal(canvas, '', 'disposing gives the cursor back');
  } finally {
    await page.evaluate(() => window.__restoreTap());
  }
  assert.deepEqual(view.errors.map(String), []);
});

test('the sound clips are served beside the catalogue and decode in the browser', async () => {
  const decoded = await view.page.evaluate(async () => {
    const { ACTION_SOUNDS, KEYBOARD_SOUNDS, soundUrl } = await import('/pages/pets/cat/audio/catalog.js');
    const files = [
      ...new Set([...ACTION_SOUNDS.map((s) => s.file), ...KEYBOARD_SOUNDS.flatMap((k) => [k.down, k.up])]),
    ];
    const ctx = new OfflineAudioContext(1, 44100, 44100);
    const out = {};
    for (const file of files) {
      const response = await fetch(soundUrl(file));
      const buffer = await ctx.decodeAudioData(await response.arrayBuffer());
      out[file] = Math.round(buffer.duration * 10) / 10;
    }
    return out;
  });
  assert.equal(decoded['cat-purr-recorded.wav'], 4.8);
  assert.equal(decoded['cat-meow-recorded.wav'], 1.5);
  assert.equal(decoded['keyboard-red-down.wav'], 0.1);
  assert.equal(Object.keys(decoded).length, 13);
});
