// The beagle in Chromium (SwiftShader): it loads with three.js r128, sits at
// the desk, strikes keys with the paw of their side, is hit only over its
// own meshes, keeps still under reduced motion, and disposes cleanly.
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

const mountDog = (page, options = {}) =>
  page.evaluate(async (opts) => {
    document.body.replaceChildren();
    document.body.style.margin = '0';
    document.body.style.background = '#f3efe6';
    const host = document.createElement('div');
    host.id = 'dog-host';
    host.style.cssText = 'width:480px;height:346px';
    document.body.appendChild(host);
    const { loadDogSource } = await import('/pages/pets/dog/entry.js');
    const mount = await loadDogSource();
    window.frames = 0;
    window.dog = mount(
      host,
      () => {
        window.lost = true;
      },
      () => {
        window.frames += 1;
      },
      opts,
    );
    await new Promise((resolve) => {
      const wait = () => (window.frames > 2 ? resolve() : requestAnimationFrame(wait));
      wait();
    });
    return { source: window.dog.source, label: window.dog.canvas.getAttribute('aria-label'), revision: THREE.REVISION };
  }, options);

test('the beagle sits at its keyboard, strikes keys with the paw of their side and is hit only over itself', async () => {
  const { page } = view;
  const facts = await mountDog(page);
  assert.deepEqual(facts, {
    source: '本地 3D · 小狗 / 比格犬',
    label: '可旋转的二次元比格犬 3D 模型',
    revision: '128',
  });
  const dir = path.join(buildDir(), 'web-screenshots');
  mkdirSync(dir, { recursive: true });
  await page.screenshot({ path: path.join(dir, 'beagle-idle.png') });

  const hits = await page.evaluate(() => ({
    head: window.dog.hitDog(0.5, 0.3),
    corner: window.dog.hitDog(0.02, 0.03),
    outside: window.dog.hitDog(1.2, 0.5),
    negative: window.dog.hitDog(-0.1, 0.5),
  }));
  assert.deepEqual(hits, { head: true, corner: false, outside: false, negative: false });

  // Hold A (left paw) and L (right paw): both paws reach their keys.
  const reach = await page.evaluate(async () => {
    const paws = () => window.dog.state && window.dog.keyboard.lanes.paws.map((lane) => lane && lane.code);
    const key = window.dog.keyboard.getKey('KeyA');
    // The paws as they are once they show `want` (and `also` holds), or after 10 s of frames.
    const settled = async (want, also = () => true) => {
      const end = performance.now() + 10000;
      while (!(JSON.stringify(paws()) === JSON.stringify(want) && also()) && performance.now() < end)
        await new Promise((r) => requestAnimationFrame(r));
      return paws();
    };
    window.dog.activity({ type: 'key', code: 'KeyA', down: true });
    window.dog.activity({ type: 'key', code: 'KeyL', down: true });
    // The left paw strikes its key a moment after it reaches it.
    const both = await settled(['KeyL', 'KeyA'], () => key.down);
    const pressed = key.down;
    window.dog.activity({ type: 'key', code: 'KeyL', down: false });
    return { both, pressed, after: await settled([null, 'KeyA']) };
  });
  assert.deepEqual(reach.both, ['KeyL', 'KeyA'], 'right paw on L, left paw on A');
  assert.equal(reach.pressed, true);
  assert.deepEqual(reach.after, [null, 'KeyA']);
  await page.screenshot({ path: path.join(dir, 'beagle-typing.png') });

  // On the compact layout the keypad 7 strikes the main-block 7.
  const seven = await page.evaluate(() => {
    window.dog.activity({ type: 'clear' });
    window.dog.activity({ type: 'key', scan: 71, down: true });
    return window.dog.keyboard.lanes.held.get('Numpad7').key.code;
  });
  assert.equal(seven, 'Digit7');
});

test('with reduced motion the dog keeps still; the orbit pitch is clamped; dispose removes the canvas', async () => {
  const { page } = view;
  await mountDog(page, { reducedMotion: true });
  const still = await page.evaluate(async () => {
    const head = window.dog.canvas && window.dog;
    void head;
    const sample = () =>
      window.dog.keyboard.board.parent.children
        .find((c) => c.name === 'anime-beagle')
        .children.find((c) => c.name === 'beagle-head').position.y;
    const a = sample();
    await new Promise((r) => setTimeout(r, 400));
    const b = sample();
    window.dog.activity({ type: 'key', code: 'KeyJ', down: true });
    await new Promise((r) => setTimeout(r, 60));
    const c = sample();
    window.dog.setOrbit(10, 80);
    const pitch = window.dog.state.pitch;
    window.dog.dispose();
    window.dog.dispose();
    return { a, b, c, pitch, attached: document.querySelector('#dog-host canvas') !== null };
  });
  assert.equal(still.a, still.b, 'no breathing or bob');
  assert.equal(still.a, still.c, 'no tap bob');
  assert.equal(still.pitch, 0.65);
  assert.equal(still.attached, false);
});

test('a paused desktop beagle paints no frame until it is resumed, and lets go of held keys', async () => {
  const { page } = view;
  await mountDog(page);
  const result = await page.evaluate(async () => {
    // a beagle of its own, counting its own painted frames
    const host = document.createElement('div');
    host.style.cssText = 'width:240px;height:173px';
    document.body.appendChild(host);
    const { loadDogSource } = await import('/pages/pets/dog/entry.js');
    let painted = 0;
    const dog = (await loadDogSource())(
      host,
      () => {},
      () => {
        painted += 1;
      },
    );
    const frames = (n) =>
      new Promise((resolve) => {
        const step = () => (n-- <= 0 ? resolve() : requestAnimationFrame(step));
        step();
      });
    while (painted < 3) await frames(1);
    dog.activity({ type: 'key', code: 'KeyJ', down: true });
    dog.setDesktopPaused(true);
    dog.setDesktopPaused(true);
    const at = painted;
    // the page's own frames go on; the paused beagle paints none of them
    await frames(30);
    const paused = { still: painted === at, held: dog.state.held.size };
    dog.setDesktopPaused(false);
    for (let i = 0; i < 300 && painted < at + 3; i += 1) await frames(1);
    const resumed = painted - at;
    dog.dispose();
    dog.setDesktopPaused(false);
    return { paused, resumed };
  });
  assert.deepEqual(result.paused, { still: true, held: 0 });
  assert.ok(result.resumed >= 3, `frames after the resume: ${result.resumed}`);
});
