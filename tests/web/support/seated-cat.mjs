// A seated cat renderer of the test's own in a blank page: the engine is
// loaded, then window.seatedCat(host, handlers) makes a paused renderer on
// `host` whose state machine runs on a fixed clock (now 0, random 0.5).
export async function installSeatedCat(page) {
  await page.evaluate(async () => {
    document.body.replaceChildren();
    document.body.style.cssText = 'margin:0;background:#7f8a94';
    const { loadCatSource } = await import('/pages/pets/cat/entry.js');
    await loadCatSource();
    const { FernWickCatRenderer } = await import('/pages/pets/cat/rendering/cat-renderer.js');
    const { CatBehaviorController } = await import('/pages/pets/cat/behavior/cat-state.js');
    const { mountConfig } = await import('/pages/pets/cat/runtime/mount-cat.js');
    window.seatedCat = (host, handlers) => {
      const config = mountConfig();
      const sm = new CatBehaviorController(config, { now: () => 0, random: () => 0.5 });
      const r = new FernWickCatRenderer(host, sm, config, { deferInitialFrame: true, antialias: false, ...handlers });
      r.setPaused(true);
      return r;
    };
  });
}
