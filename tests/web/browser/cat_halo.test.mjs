// The halo the desktop pet draws itself looks like the halo other hosts
// carry as the canvas's CSS filter: two renderers in the same pose on one
// grey page, one of each kind, photographed by the page (which applies the
// filter) and compared pixel by pixel, for two coats with different halo
// colours. Shell fur takes the drawn halo away as it takes the filter away.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import { startSession } from '../support/browser.mjs';
import { buildDir } from '../support/serve.mjs';
import { installSeatedCat } from '../support/seated-cat.mjs';

let session;
let view;
const shots = path.join(buildDir(), 'screenshots');
const W = 420;
const H = 360;

before(async () => {
  mkdirSync(shots, { recursive: true });
  session = await startSession();
  view = await session.openPage('/');
  await view.page.setViewportSize({ width: 2 * W + 20, height: H + 20 });
  await installSeatedCat(view.page);
  await view.page.evaluate(() => {
    window.makePair = (template, w, h) => {
      document.body.replaceChildren();
      return [false, true].map((drawnHalo, i) => {
        const host = document.createElement('div');
        host.style.cssText = `position:absolute;left:${i * (w + 20)}px;top:0;width:${w}px;height:${h}px`;
        document.body.appendChild(host);
        const r = window.seatedCat(host, { drawnHalo });
        r.setSkin(template);
        r.renderFrame(1000, true);
        return r;
      });
    };
  });
});

after(async () => {
  await view?.close();
  await session?.close();
});

// RGBA pixels of a page region, decoded in the page.
async function region(x, name) {
  const png = await view.page.screenshot({ clip: { x, y: 0, width: W, height: H } });
  writeFileSync(path.join(shots, `${name}.png`), png);
  return view.page.evaluate(async (data) => {
    const img = new Image();
    img.src = `data:image/png;base64,${data}`;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    return Array.from(g.getImageData(0, 0, c.width, c.height).data);
  }, png.toString('base64'));
}

for (const [template, halo] of [
  ['midnight_cat', [0x3a, 0x3a, 0x40]],
  ['silver_fold', [0xa9, 0xa6, 0xa0]],
]) {
  test(`the drawn halo of ${template} matches the canvas filter's`, async (t) => {
    const info = await view.page.evaluate(
      ([t, w, h]) => {
        const [css, drawn] = window.makePair(t, w, h);
        return {
          cssFilter: css.canvas.style.filter,
          drawnFilter: drawn.canvas.style.filter,
          enabled: drawn.haloPass?.enabled,
          halo: drawn.activeSkin?.halo ?? null,
        };
      },
      [template, W, H],
    );
    assert.match(info.cssFilter, /drop-shadow/);
    assert.equal(info.drawnFilter, 'none');
    assert.equal(info.enabled, true);
    const a = await region(0, `halo-${template}-filter`);
    const b = await region(W + 20, `halo-${template}-drawn`);
    let differ = 0;
    let haloPixels = 0;
    for (let i = 0; i < a.length; i += 4) {
      const d = Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2]));
      if (d > 2) differ += 1;
      const near = (p) => Math.max(...[0, 1, 2].map((k) => Math.abs(p[i + k] - halo[k]))) <= 6;
      if (near(a) && near(b)) haloPixels += 1;
    }
    t.diagnostic(`${differ} pixels differ by more than 2, ${haloPixels} halo pixels`);
    // The outline is there (a ring round the whole cat), and the two agree.
    assert.ok(haloPixels > 600, `halo pixels: ${haloPixels}`);
    assert.ok(differ <= a.length / 4 / 1000, `${differ} pixels differ`);
  });
}

test('shell fur takes the drawn halo away, and a short coat brings it back', async () => {
  const state = await view.page.evaluate(
    ([w, h]) => {
      const [, drawn] = window.makePair('midnight_cat', w, h);
      drawn.setLongFurDrawing({ enabled: true, length: 0.9 });
      const withFur = drawn.haloPass.enabled;
      drawn.setSkin('silver_fold');
      return { withFur, after: drawn.haloPass.enabled, filter: drawn.canvas.style.filter };
    },
    [W, H],
  );
  assert.deepEqual(state, { withFur: false, after: true, filter: 'none' });
});
