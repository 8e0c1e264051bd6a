// The try-on frame page in Chromium, driven by its parent through the window
// message protocol: a catalogue cat is reported fitted only once its tattoo
// pictures have been read, so it never shows bare for a moment.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import zlib from 'node:zlib';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startSession } from '../support/browser.mjs';
import { buildDir } from '../support/serve.mjs';

let session;
let view;
before(async () => {
  session = await startSession();
  view = await session.openPage('/pages/pets/detached-preview.html', { noHost: true });
  // the frame page as built, less its script policy, so that the test can
  // look into the frame's own module instances
  const html = fs.readFileSync(
    path.join(path.dirname(fileURLToPath(import.meta.url)), '../../../web/pages/pets/store-experience.html'),
    'utf8',
  );
  await view.page.route('**/pages/pets/store-experience.html', (route) =>
    route.fulfill({
      status: 200,
      contentType: 'text/html; charset=utf-8',
      body: html.replace(/<meta http-equiv="Content-Security-Policy"[^>]*>/, ''),
    }),
  );
});
after(async () => {
  await view?.close();
  await session?.close();
});

// A small opaque PNG, made here so that the fixture is a real picture.
function png(size, rgb) {
  const crc = (buf) => {
    let c = ~0;
    for (const b of buf) {
      c ^= b;
      for (let k = 0; k < 8; k += 1) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
    }
    return ~c >>> 0;
  };
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type), data]);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([len, body, sum]);
  };
  const head = Buffer.alloc(13);
  head.writeUInt32BE(size, 0);
  head.writeUInt32BE(size, 4);
  head[8] = 8;
  head[9] = 2;
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(size * 3).fill(Buffer.from(rgb))]);
  const raw = Buffer.concat(Array.from({ length: size }, () => row));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', head),
    chunk('IDAT', zlib.deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

test('a catalogue cat is reported fitted only with its tattoo pictures read', async () => {
  const { page } = view;
  const image = `data:image/png;base64,${png(64, [30, 120, 200]).toString('base64')}`;
  const answers = await page.evaluate(async (picture) => {
    const got = [];
    window.addEventListener('message', (event) => got.push(event.data));
    const frame = document.createElement('iframe');
    frame.style.cssText = 'width:640px;height:520px;border:0';
    const loaded = new Promise((resolve) => frame.addEventListener('load', resolve, { once: true }));
    frame.src = '/pages/pets/store-experience.html';
    document.body.append(frame);
    await loaded;
    const until = async (check, ms = 60000) => {
      for (const end = Date.now() + ms; Date.now() < end;) {
        const hit = got.find(check);
        if (hit) return hit;
        await new Promise((r) => setTimeout(r, 50));
      }
      return null;
    };
    const origin = location.origin;
    const requestId = 'r-1';
    frame.contentWindow.postMessage(
      { type: 'store-preview:render', requestId, appearance: { template: 'calico' } },
      origin,
    );
    const ready = await until((m) => m.type === 'store-preview:ready');
    const decals = await frame.contentWindow.eval(`import('/pages/pets/cat/rendering/coat-decal-compositor.js')`);
    const before = decals.loadedTattooImage(picture) !== null;
    const appearance = {
      template: 'calico',
      tattoos: [{ part: 'body', image: picture, u: 0.5, v: 0.5, width: 0.4, height: 0.4 }],
    };
    let loadedAtFit = null;
    const fitted = new Promise((resolve) =>
      window.addEventListener('message', (event) => {
        if (event.data?.type !== 'store-preview:fitted') return;
        loadedAtFit = decals.loadedTattooImage(picture) !== null;
        resolve(event.data);
      }),
    );
    frame.contentWindow.postMessage(
      { type: 'store-preview:fit', requestId, sequence: 1, kind: 'cat', slot: 'cat', selectedId: '7', appearance },
      origin,
    );
    const answer = await Promise.race([fitted, new Promise((r) => setTimeout(() => r(null), 60000))]);
    return { ready: ready?.requestId, before, answer, loadedAtFit };
  }, image);
  assert.equal(answers.ready, 'r-1');
  assert.equal(answers.before, false, 'the picture was not read before the fitting');
  assert.deepEqual(answers.answer, {
    type: 'store-preview:fitted',
    requestId: 'r-1',
    sequence: 1,
    slot: 'cat',
    selectedId: '7',
  });
  assert.equal(answers.loadedAtFit, true, 'the tattoo picture was read before "fitted"');
  await page.screenshot({ path: path.join(buildDir(), 'e2e-screenshots', 'try-on-frame-tattoo.png') });
});
