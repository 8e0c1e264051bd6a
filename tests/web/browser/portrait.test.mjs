// The portrait cat in Chromium (SwiftShader): with the engine's own modules
// missing, loadCatSource gives the portrait on three.js r187; it paints,
// strikes keys, is hit over the cat but not over the keyboard, clamps its
// zoom, and under reduced motion paints once and sleeps until a key wakes it.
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
  // The engine's own modules are missing from this installation.
  for (const file of ['**/pets/cat/runtime/mount-cat.js', '**/pets/cat/core/cat-config.js']) {
    await view.page.route(file, (route) => route.fulfill({ status: 404, body: 'missing' }));
  }
});
after(async () => {
  await view?.close();
  await session?.close();
});

const mount = (page) =>
  page.evaluate(async () => {
    document.body.replaceChildren();
    document.body.style.margin = '0';
    document.body.style.background = '#f3efe6';
    const host = document.createElement('div');
    host.style.cssText = 'width:480px;height:360px';
    document.body.appendChild(host);
    const { loadCatSource } = await import('/pages/pets/cat/entry.js');
    const mountCat = await loadCatSource();
    window.frames = 0;
    window.cat = mountCat(
      host,
      () => {},
      () => {
        window.frames += 1;
      },
    );
    await new Promise((resolve) => {
      const wait = () => (window.frames > 1 ? resolve() : setTimeout(wait, 20));
      wait();
    });
    return { name: mountCat.name, source: window.cat.source, states: window.cat.states.map((s) => s.id) };
  });

test('the portrait stands in when the engine modules are missing, and answers the hosts', async () => {
  const { page } = view;
  const facts = await mount(page);
  assert.deepEqual(facts, {
    name: 'mountFallback',
    source: 'FernWick 自绘版（未安装本地资源）',
    states: ['idle', 'angry'],
  });
  const dir = path.join(buildDir(), 'web-screenshots');
  mkdirSync(dir, { recursive: true });
  await page.screenshot({ path: path.join(dir, 'portrait-idle.png'), clip: { x: 0, y: 0, width: 480, height: 360 } });
  const hits = await page.evaluate(() => ({
    head: window.cat.hitCat(0.55, 0.25),
    keyboard: window.cat.hitCat(0.55, 0.86),
    outside: window.cat.hitCat(1.3, 0.5),
  }));
  assert.deepEqual(hits, { head: true, keyboard: false, outside: false });
  await page.evaluate(async () => {
    window.cat.activity({ type: 'key', code: 'KeyA', down: true });
    window.cat.activity({ type: 'key', code: 'KeyL', down: true });
    await new Promise((r) => setTimeout(r, 200));
  });
  await page.screenshot({ path: path.join(dir, 'portrait-typing.png'), clip: { x: 0, y: 0, width: 480, height: 360 } });
  // The tail slaps the space bar, the foot stomps it.
  const tail = await page.evaluate(async () => {
    window.cat.activity({ type: 'clear' });
    window.cat.setOptions({ spaceAction: 'tail' });
    window.cat.activity({ type: 'key', code: 'Space', down: true });
    await new Promise((r) => setTimeout(r, 250));
    return window.cat.state.painted;
  });
  assert.equal(tail, true);
  await page.screenshot({ path: path.join(dir, 'portrait-tail.png'), clip: { x: 0, y: 0, width: 480, height: 360 } });
  const zoom = await page.evaluate(() => {
    window.cat.setOptions({ overallScale: 3 });
    return window.cat.state.zoom;
  });
  assert.equal(zoom, 1.4);
  await page.evaluate(() => window.cat.dispose());
});

test('under reduced motion the portrait paints once and sleeps; a key press wakes it', async () => {
  const { page } = view;
  await page.emulateMedia({ reducedMotion: 'reduce' });
  try {
    await mount(page);
    const counts = await page.evaluate(async () => {
      const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
      // From its first paint on (a busy machine may take a while to it).
      for (const end = performance.now() + 15000; !window.frames && performance.now() < end;) await sleep(20);
      await sleep(300);
      const settled = window.frames;
      await sleep(600);
      const still = window.frames;
      window.cat.activity({ type: 'key', code: 'KeyJ', down: true });
      for (const end = performance.now() + 15000; window.frames === still && performance.now() < end;) await sleep(20);
      return { settled, still, woken: window.frames };
    });
    assert.equal(counts.still, counts.settled, 'no frames while nothing happens');
    assert.ok(counts.woken > counts.still, 'a key wakes it');
  } finally {
    await page.evaluate(() => window.cat && window.cat.dispose());
    await page.emulateMedia({ reducedMotion: 'no-preference' });
  }
});
