// Cost of one painted frame of the seated cat against one unpainted tick
// (the state machine advances, nothing is drawn), in the same Chromium run
// with SwiftShader.
//
//   node bench/cat-frame.mjs [frames=120]     (needs build/fernwick_page_server)
import { startSession } from '../tests/web/support/browser.mjs';

const frames = Number(process.argv[2] || 120);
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
    const config = mountConfig();
    let clock = 0;
    const sm = new CatBehaviorController(config, { now: () => clock });
    const r = new FernWickCatRenderer(host, sm, config, { deferInitialFrame: true });
    r.setPaused(true);
    const gl = r.renderer.getContext();
    const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
    const painted = [];
    const ticks = [];
    for (let i = 0; i < n; i += 1) {
      clock += 1000 / 60;
      let t0 = performance.now();
      r.renderFrame(clock, true);
      gl.finish();
      painted.push(performance.now() - t0);
      // An animation frame right after a paint is not due: a tick only.
      clock += 1;
      t0 = performance.now();
      const drew = r.renderFrame(clock, false);
      ticks.push(performance.now() - t0);
      if (drew) throw new Error('tick painted');
    }
    r.dispose();
    sm.dispose();
    return { painted: median(painted), tick: median(ticks) };
  }, frames);
  console.log(`seated cat, 480 x 346, median of ${frames}:`);
  console.log(`  painted frame  ${result.painted.toFixed(3)} ms`);
  console.log(`  unpainted tick ${result.tick.toFixed(3)} ms`);
  console.log(`  ratio painted/tick = ${(result.painted / Math.max(result.tick, 1e-6)).toFixed(1)}`);
  await view.close();
} finally {
  await session.close();
}
