// Cost of the coat, in one Chromium run with SwiftShader: a painted frame of
// the short-coat cat, a painted frame of a long-coat cat with its shell fur,
// one repaint of the coat canvases in place (alone, and with the painted
// frame that uploads it), and one full coat change (a new appearance:
// canvases, region textures, materials and fur set-up). The short-coat
// frame of the same run is the baseline the others are quoted against
// (the page clock is too coarse for an unpainted tick).
//
//   node bench/coat-frame.mjs [frames=60]     (needs build/fernwick_page_server)
import { startSession } from '../tests/web/support/browser.mjs';

const frames = Number(process.argv[2] || 60);
const session = await startSession();
try {
  const view = await session.openPage('/');
  const result = await view.page.evaluate(async (n) => {
    const host = document.createElement('div');
    host.style.cssText = 'width:480px;height:346px';
    document.body.replaceChildren(host);
    const { loadCatSource } = await import('/pages/pets/cat/entry.js');
    await loadCatSource();
    const { FernWickCatRenderer } = await import('/pages/pets/cat/rendering/cat-renderer.js');
    const { CatBehaviorController } = await import('/pages/pets/cat/behavior/cat-state.js');
    const { mountConfig } = await import('/pages/pets/cat/runtime/mount-cat.js');
    const { createAppearance } = await import('/pages/pets/cat/core/appearance-config.js');
    const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
    const config = mountConfig();
    let clock = 0;
    const sm = new CatBehaviorController(config, { now: () => clock });
    const r = new FernWickCatRenderer(host, sm, config, {
      deferInitialFrame: true,
      initialAppearance: createAppearance('midnight_cat'),
    });
    r.setPaused(true);
    const gl = r.renderer.getContext();
    const frameCost = () => {
      const painted = [];
      for (let i = 0; i < n; i += 1) {
        clock += 1000 / 60;
        const t0 = performance.now();
        r.renderFrame(clock, true);
        gl.finish();
        painted.push(performance.now() - t0);
      }
      return { painted: median(painted) };
    };
    const short = frameCost();
    const persian = createAppearance('persian');
    r.setSkin('persian', persian);
    const long = frameCost();
    const repaint = [];
    const uploaded = [];
    const change = [];
    const calico = createAppearance('calico');
    for (let i = 0; i < Math.max(10, n / 4); i += 1) {
      let t0 = performance.now();
      r.paintCoatSurfaces();
      repaint.push(performance.now() - t0);
      clock += 1000 / 60;
      r.renderFrame(clock, true);
      gl.finish();
      uploaded.push(performance.now() - t0);
      t0 = performance.now();
      r.setSkin('calico', i % 2 ? persian : calico);
      change.push(performance.now() - t0);
    }
    r.dispose();
    sm.dispose();
    return { short, long, repaint: median(repaint), uploaded: median(uploaded), change: median(change) };
  }, frames);
  const f = (x) => `${x.toFixed(3)} ms`;
  console.log(`coat, 480 x 346, medians of ${frames} frames:`);
  const x = (v) => (v / result.short.painted).toFixed(2);
  console.log(`  short-coat cat (midnight_cat) painted frame: ${f(result.short.painted)} (baseline)`);
  console.log(
    `  long-coat cat with shell fur (persian) painted frame: ${f(result.long.painted)} = ${x(result.long.painted)} x`,
  );
  console.log(`  coat repaint in place (paintCoatSurfaces): ${f(result.repaint)} = ${x(result.repaint)} x`);
  console.log(`  coat repaint with the painted frame that uploads it: ${f(result.uploaded)} = ${x(result.uploaded)} x`);
  console.log(`  coat change (setSkin with a new appearance): ${f(result.change)} = ${x(result.change)} x`);
  await view.close();
} finally {
  await session.close();
}
