// The embedded table served over loopback with the page scheme's rules, in
// Chromium: the main page, its bridge and policy, the page libraries.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startSession } from '../support/browser.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

test('the main page starts its body with the bridge and carries its policy', async () => {
  const view = await session.openPage('/');
  try {
    assert.equal(view.response.status(), 200);
    const facts = await view.page.evaluate(() => ({
      first: document.body.firstElementChild.outerHTML,
      policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.content ?? null,
      bridge: typeof window.__FERNWICK__?.invoke,
      api: typeof window.quorvaneApi,
      title: document.title,
    }));
    assert.equal(facts.first, '<script src="/bridge/bridge.js"></script>');
    assert.match(facts.policy, /default-src 'none'/);
    assert.match(facts.policy, /script-src 'self'/);
    assert.equal(facts.bridge, 'function');
    assert.equal(facts.api, 'object');
    assert.equal(facts.title, 'FernWick');
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('the page policy refuses an inline script', async () => {
  const view = await session.openPage('/');
  try {
    const ran = await view.page.evaluate(async () => {
      const s = document.createElement('script');
      s.textContent = 'window.__inlineRan = true';
      document.body.append(s);
      await new Promise((r) => setTimeout(r, 50));
      return Boolean(window.__inlineRan);
    });
    assert.equal(ran, false);
  } finally {
    await view.close();
  }
});

test('an extension-less page path opens the main page; a missing asset is 404', async () => {
  const view = await session.openPage('/no-such-view');
  try {
    assert.equal(view.response.status(), 200);
    assert.equal(await view.page.title(), 'FernWick');
    const statuses = await view.page.evaluate(async () => {
      const get = async (p) => (await fetch(p)).status;
      return {
        script: await get('/bridge/missing.js'),
        module: await get('/bridge/controls'),
        picture: await get('/assets/missing.png'),
        marker: await get('/.generated'),
        bridge: await get('/bridge/bridge.js'),
      };
    });
    assert.deepEqual(statuses, { script: 404, module: 404, picture: 404, marker: 200, bridge: 200 });
    const frame = await view.page.evaluate(
      () =>
        new Promise((resolve) => {
          const f = document.createElement('iframe');
          f.src = '/pages/no-such-frame.html';
          f.onload = () => {
            let hasBridge = null;
            try {
              hasBridge = Boolean(f.contentWindow.__FERNWICK__);
            } catch {
              hasBridge = 'opaque';
            }
            resolve(hasBridge);
          };
          document.body.append(f);
        }),
    );
    assert.equal(frame, false, 'a mistyped frame must not boot a second main page');
  } finally {
    await view.close();
  }
});

test('three.js r187 loads as an ES module pair and renders with WebGL', async () => {
  const view = await session.openPage('/');
  try {
    const result = await view.page.evaluate(async () => {
      const THREE = await import('/vendor/three-module/three.module.js');
      const canvas = document.createElement('canvas');
      canvas.width = 16;
      canvas.height = 16;
      document.body.append(canvas);
      const renderer = new THREE.WebGLRenderer({ canvas, preserveDrawingBuffer: true });
      renderer.setClearColor(0xff0000, 1);
      renderer.render(new THREE.Scene(), new THREE.PerspectiveCamera());
      const gl = renderer.getContext();
      const pixel = new Uint8Array(4);
      gl.readPixels(8, 8, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
      return { revision: THREE.REVISION, pixel: Array.from(pixel) };
    });
    assert.equal(result.revision, '187');
    assert.deepEqual(result.pixel, [255, 0, 0, 255]);
  } finally {
    await view.close();
  }
});

test('the classic libraries and the zod module load from /vendor/', async () => {
  const view = await session.openPage('/');
  try {
    const result = await view.page.evaluate(async () => {
      const load = (src) =>
        new Promise((resolve, reject) => {
          const s = document.createElement('script');
          s.src = src;
          s.onload = resolve;
          s.onerror = () => reject(new Error('cannot load ' + src));
          document.head.append(s);
        });
      await load('/vendor/three/three.min.js');
      await load('/vendor/three/GLTFLoader.js');
      await load('/vendor/matter.min.js');
      const { z, zodToJsonSchema } = await import('/vendor/zod.js');
      const schema = zodToJsonSchema(z.object({ name: z.string(), age: z.number().int().optional() }));
      return {
        three: window.THREE.REVISION,
        gltf: typeof window.THREE.GLTFLoader,
        matter: window.Matter.version,
        schema,
      };
    });
    assert.equal(result.three, '128');
    assert.equal(result.gltf, 'function');
    assert.equal(result.matter, '0.20.0');
    assert.equal(result.schema.type, 'object');
    assert.deepEqual(Object.keys(result.schema.properties), ['name', 'age']);
    assert.deepEqual(result.schema.required, ['name']);
  } finally {
    await view.close();
  }
});
