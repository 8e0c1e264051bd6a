// The seated cat's first paint shares one program among the sides of each
// basic material, and the picture drawn with the shared programs is the
// picture the side's own programs draw: the scene as it stands is painted,
// then every material is made to compile again for its own side and the same
// scene painted once more, with and without the drawn halo.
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
  await view.page.setViewportSize({ width: W, height: H });
  await installSeatedCat(view.page);
  await view.page.evaluate(() => {
    window.makeCat = (drawnHalo, w, h) => {
      window.cat?.dispose();
      document.body.replaceChildren();
      const host = document.createElement('div');
      host.style.cssText = `position:absolute;left:0;top:0;width:${w}px;height:${h}px`;
      document.body.appendChild(host);
      const r = window.seatedCat(host, { drawnHalo });
      r.setSkin('midnight_cat');
      r.renderFrame(1000, true);
      r.paint();
      window.cat = r;
      return r.renderer.info.programs.length;
    };
    window.ownPrograms = () => {
      const r = window.cat;
      r.scene.traverse((o) => {
        for (const m of [].concat(o.material ?? [])) m.needsUpdate = true;
      });
      r.paint();
      return r.renderer.info.programs.length;
    };
  });
});

after(async () => {
  await view?.close();
  await session?.close();
});

for (const drawnHalo of [true, false]) {
  test(`shared programs draw the picture of the sides' own programs (${drawnHalo ? 'drawn halo' : 'plain'})`, async (t) => {
    const shared = await view.page.evaluate(([halo, w, h]) => window.makeCat(halo, w, h), [drawnHalo, W, H]);
    const first = await view.page.screenshot({ clip: { x: 0, y: 0, width: W, height: H } });
    const own = await view.page.evaluate(() => window.ownPrograms());
    const second = await view.page.screenshot({ clip: { x: 0, y: 0, width: W, height: H } });
    writeFileSync(path.join(shots, `cat-shared-programs-${drawnHalo ? 'halo' : 'plain'}.png`), first);
    t.diagnostic(`programs: ${shared} shared, ${own} once each side has its own`);
    assert.ok(own > shared, `the sides of the basic materials shared programs (${shared} against ${own})`);
    assert.ok(first.equals(second), 'the two pictures are the same, pixel for pixel');
  });
}
