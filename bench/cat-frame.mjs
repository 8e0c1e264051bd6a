// Cost of one painted frame of the seated cat (every pose pass, the overlay
// and the paint) against one unpainted tick (the state machine advances,
// nothing is drawn), in one Chromium run with SwiftShader. With a git ref,
// the engine of that commit is measured in the same page, alternately with
// this tree's, and the ratio of the two painted frames is printed.
//
//   node bench/cat-frame.mjs [frames=120] [base-ref]   (needs build/fernwick_page_server)
//
// The cat is kept busy (typing, an idle act, the tail) so that the passes
// do their full work. Unpainted ticks take a few microseconds, below the
// page clock's resolution, so they are timed in batches of 500.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startSession } from '../tests/web/support/browser.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const frames = Number(process.argv[2] || 120);
const baseRef = process.argv[3] || null;
const TICK_BATCH = 500;

let baseDir = null;
if (baseRef) {
  baseDir = fs.mkdtempSync(path.join(os.tmpdir(), 'fernwick-bench-'));
  const tar = execFileSync('git', ['-C', root, 'archive', baseRef, 'web'], { maxBuffer: 1 << 28 });
  execFileSync('tar', ['-x', '-C', baseDir], { input: tar });
}

const session = await startSession();
try {
  const view = await session.openPage('/');
  if (baseDir) {
    await view.page.route(
      (url) => url.pathname.startsWith('/__base/'),
      (route) => {
        const url = new URL(route.request().url());
        const rel = url.pathname.slice('/__base'.length);
        const file = path.join(baseDir, 'web', rel);
        if (rel.endsWith('.js') && fs.existsSync(file)) {
          return route.fulfill({
            status: 200,
            contentType: 'text/javascript; charset=utf-8',
            body: fs.readFileSync(file),
          });
        }
        return route.continue({ url: `${url.origin}${rel}` });
      },
    );
  }
  const measure = (prefix) =>
    view.page.evaluate(
      async ([n, prefix, batch]) => {
        const host = document.createElement('div');
        host.style.cssText = 'width:480px;height:346px';
        document.body.replaceChildren(host);
        const { loadCatSource } = await import(`${prefix}/pages/pets/cat/entry.js`);
        await loadCatSource();
        const { FernWickCatRenderer } = await import(`${prefix}/pages/pets/cat/rendering/cat-renderer.js`);
        const { CatBehaviorController } = await import(`${prefix}/pages/pets/cat/behavior/cat-state.js`);
        const { mountConfig } = await import(`${prefix}/pages/pets/cat/runtime/mount-cat.js`);
        const config = mountConfig();
        let clock = 1000;
        const sm = new CatBehaviorController(config, { now: () => clock });
        const r = new FernWickCatRenderer(host, sm, config, { deferInitialFrame: true });
        r.setPaused(true);
        const gl = r.renderer.getContext();
        const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
        const keys = ['KeyA', 'KeyS', 'KeyJ', 'KeyK'];
        const painted = [];
        const ticks = [];
        for (let i = 0; i < n; i += 1) {
          if (i % 8 === 0) sm.keyDown(keys[(i / 8) % keys.length], 'k', clock);
          if (i % 8 === 4) for (const code of [...sm.down.keys()]) sm.keyUp(code, clock);
          if (i % 60 === 30) sm.triggerTailAct('sweep', clock);
          clock += 1000 / 60;
          let t0 = performance.now();
          r.renderFrame(clock, true);
          gl.finish();
          painted.push(performance.now() - t0);
          // Animation frames right after a paint are not due: ticks only.
          t0 = performance.now();
          for (let k = 0; k < batch; k += 1) {
            clock += 0.01;
            if (r.renderFrame(clock, false)) throw new Error('tick painted');
          }
          ticks.push((performance.now() - t0) / batch);
        }
        r.dispose();
        sm.dispose();
        return { painted: median(painted), tick: median(ticks) };
      },
      [frames, prefix, TICK_BATCH],
    );

  const runs = { current: [], base: [] };
  for (let round = 0; round < (baseDir ? 3 : 1); round += 1) {
    if (baseDir) runs.base.push(await measure('/__base'));
    runs.current.push(await measure(''));
  }
  const mid = (list, key) => [...list.map((x) => x[key])].sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const report = (name, list) => {
    const p = mid(list, 'painted');
    const t = mid(list, 'tick');
    console.log(
      `${name}: painted frame ${p.toFixed(3)} ms, unpainted tick ${(t * 1000).toFixed(1)} us, ratio painted/tick ${(p / Math.max(t, 1e-6)).toFixed(0)}`,
    );
    return p;
  };
  console.log(
    `seated cat, 480 x 346, median of ${frames} frames per run${baseDir ? ', median of 3 alternating runs' : ''}:`,
  );
  const now = report('this tree', runs.current);
  if (baseDir) {
    const before = report(`base ${baseRef}`, runs.base);
    console.log(`painted frame this tree / base = ${(now / before).toFixed(2)}`);
  }
  await view.close();
} finally {
  await session.close();
  if (baseDir) fs.rmSync(baseDir, { recursive: true, force: true });
}
