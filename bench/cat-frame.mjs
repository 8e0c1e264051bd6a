// Cost of one painted frame of the seated cat as the desktop pet paints it
// (every pose pass, the overlay, the paint and its halo, finished on the
// GL side) against one painted frame of the floor's scene (bench/floor/scene.js)
// with the triangle and draw counts the cat painted, alternating in one
// Chromium page with SwiftShader. With a git ref, the engine of that commit
// is measured in the same page too, and the ratio of the two cats is printed.
// An unpainted tick (the state machine advances, nothing is drawn) is
// reported beside them; it takes a few microseconds, below the page clock's
// resolution, so it is timed in batches of 500.
//
//   node bench/cat-frame.mjs [frames=120] [base-ref] [pose=seated]   (needs build/fernwick_page_server)
//
// The seated cat is kept busy (typing, an idle act, the tail) so that the
// passes do their full work; pose "walking" paints a cat wandering over the
// desktop (the packet advanced every frame), "climbing" one climbing a
// window's face (gripping the window play's contact points).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startSession } from '../tests/web/support/browser.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const frames = Number(process.argv[2] || 120);
const baseRef = process.argv[3] && process.argv[3] !== '-' ? process.argv[3] : null;
const pose = process.argv[4] || 'seated';
if (!['seated', 'walking', 'climbing'].includes(pose)) throw new Error(`unknown pose ${pose}`);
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
      async ([n, prefix, batch, pose]) => {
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
        const r = new FernWickCatRenderer(host, sm, config, {
          deferInitialFrame: true,
          antialias: false,
          drawnHalo: true,
        });
        r.setPaused(true);
        const gl = r.renderer.getContext();
        const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
        const keys = ['KeyA', 'KeyS', 'KeyJ', 'KeyK'];
        // the travelling cat's packet at frame i
        const place = (i) => {
          if (pose === 'walking')
            r.windowPose = {
              phase: 'walk',
              desktop: true,
              adventure: 'desktopWander',
              nativeTravel: true,
              speed: 0.55,
              progress: (i * 1.05) / 60,
              progressRate: 1.05,
              yaw: Math.PI / 2,
              size: 1,
              elapsed: 2000 + (i * 1000) / 60,
              receivedAt: clock,
              startedAt: 1000,
            };
          else if (pose === 'climbing')
            r.windowPose = {
              phase: 'climb',
              side: 1,
              p: (i % 60) / 60,
              cycle: Math.floor(i / 60),
              contacts: [
                { u: 0.37, v: 0.3 },
                { u: 0.65, v: 0.28 },
              ],
              hindContacts: [
                { u: 0.45, v: 0.74 },
                { u: 0.56, v: 0.76 },
              ],
              receivedAt: clock,
              startedAt: 1000,
            };
        };
        place(0);
        const painted = [];
        const ticks = [];
        // Triangles and draws of one painted frame.
        const C = gl.constructor.prototype;
        const de = C.drawElements;
        const da = C.drawArrays;
        let triangles = 0;
        let draws = 0;
        C.drawElements = function (mode, count, ...rest) {
          if (mode === this.TRIANGLES) triangles += count / 3;
          draws += 1;
          return de.call(this, mode, count, ...rest);
        };
        C.drawArrays = function (mode, first, count) {
          if (mode === this.TRIANGLES) triangles += count / 3;
          draws += 1;
          return da.call(this, mode, first, count);
        };
        r.renderFrame(clock, true);
        C.drawElements = de;
        C.drawArrays = da;
        for (let i = 0; i < n; i += 1) {
          if (pose === 'seated') {
            if (i % 8 === 0) sm.keyDown(keys[(i / 8) % keys.length], 'k', clock);
            if (i % 8 === 4) for (const code of [...sm.down.keys()]) sm.keyUp(code, clock);
            if (i % 60 === 30) sm.triggerTailAct('sweep', clock);
          } else place(i);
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
        return { painted: median(painted), tick: median(ticks), triangles: Math.round(triangles), draws };
      },
      [frames, prefix, TICK_BATCH, pose],
    );
  // The floor's scene of the same size on a canvas of the same size.
  const measureFloor = (scene) =>
    view.page.evaluate(
      async ([n, triangles, draws]) => {
        const THREE = globalThis.THREE;
        const host = document.createElement('div');
        host.style.cssText = 'width:480px;height:346px';
        document.body.replaceChildren(host);
        const renderer = new THREE.WebGLRenderer({ alpha: true, antialias: false });
        renderer.setClearColor(0x000000, 0);
        renderer.setSize(480, 346);
        host.appendChild(renderer.domElement);
        const camera = new THREE.PerspectiveCamera(30, 480 / 346, 0.1, 100);
        camera.position.set(0, 0.6, 6);
        const floor = window.makeFloorScene(THREE, triangles, draws);
        const gl = renderer.getContext();
        const times = [];
        let clock = 1000;
        for (let i = 0; i < n; i += 1) {
          clock += 1000 / 60;
          const t0 = performance.now();
          floor.breathe(clock);
          renderer.render(floor.scene, camera);
          gl.finish();
          times.push(performance.now() - t0);
        }
        renderer.dispose();
        renderer.forceContextLoss();
        return [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
      },
      [frames, scene.triangles, scene.draws],
    );
  await view.page.evaluate(fs.readFileSync(path.join(root, 'bench/floor/scene.js'), 'utf8'));

  const runs = { current: [], base: [], floor: [] };
  for (let round = 0; round < 3; round += 1) {
    if (baseDir) runs.base.push(await measure('/__base'));
    const cat = await measure('');
    runs.current.push(cat);
    runs.floor.push({ painted: await measureFloor(cat), ratio: NaN });
    runs.floor.at(-1).ratio = cat.painted / runs.floor.at(-1).painted;
  }
  const mid = (list, key) => [...list.map((x) => x[key])].sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const { triangles, draws } = runs.current[0];
  console.log(
    `${pose} cat (desktop pet's renderer), 480 x 346, ${triangles} triangles in ${draws} draws, median of ${frames} frames per run, median of 3 alternating runs:`,
  );
  const report = (name, list) => {
    const p = mid(list, 'painted');
    const t = mid(list, 'tick');
    console.log(`${name}: painted frame ${p.toFixed(3)} ms, unpainted tick ${(t * 1000).toFixed(1)} us`);
    return p;
  };
  const now = report('this tree', runs.current);
  console.log(`floor scene, same counts: painted frame ${mid(runs.floor, 'painted').toFixed(3)} ms`);
  console.log(`painted frame cat / floor = ${mid(runs.floor, 'ratio').toFixed(2)} (median of the runs' ratios)`);
  if (baseDir) {
    const before = report(`base ${baseRef}`, runs.base);
    console.log(`painted frame this tree / base = ${(now / before).toFixed(2)}`);
  }
  await view.close();
} finally {
  await session.close();
  if (baseDir) fs.rmSync(baseDir, { recursive: true, force: true });
}
