// Cost of one workshop brush stroke on the preview cat, in one Chromium run
// with SwiftShader: the stroke shown as a whole new appearance (the coat is
// rebuilt) against the coat drawing path the workshop uses (a grooming
// stroke refreshes only the long-fur drawing, a colour stroke repaints the
// coat canvases in place). Each stroke is one brush application made by the
// workshop's own brush (`brushAt`) on a long-coat cat, timed with the frame
// that shows it, both ways in turn. Medians of `strokes` strokes per way.
//
//   node bench/workshop-stroke.mjs [strokes=20]     (needs build/fernwick_page_server)
import { startSession } from '../tests/web/support/browser.mjs';

const strokes = Number(process.argv[2] || 20);
const session = await startSession();
try {
  const view = await session.openPage('/');
  const result = await view.page.evaluate(async (n) => {
    const host = document.createElement('div');
    host.style.cssText = 'width:760px;height:560px';
    document.body.replaceChildren(host);
    const { loadCatSource } = await import('/pages/pets/cat/entry.js');
    const { createAppearance } = await import('/pages/pets/cat/core/appearance-config.js');
    const { brushAt } = await import('/pages/pets/cat/workshop/brush-paint.js');
    const mount = await loadCatSource();
    const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
    const start = createAppearance('persian');
    const pet = mount(host, null, null, { appearance: start });
    pet.setDesktopPaused(true);
    pet.setPreviewInteractionEnabled(false);
    const gl = pet.canvas.getContext('webgl2') ?? pet.canvas.getContext('webgl');
    const gesture = (tool) => ({
      tool,
      part: 'body',
      radius: 0.08,
      strength: 0.5,
      color: '#c2410c',
      gradient: { rootColor: '#625b55', tipColor: '#e4ded4' },
      lockStyle: 'fluffy',
      outward: 1,
      direction: [0.4, -0.2, 0.1],
      last: null,
      paintIndex: null,
      gradientIndex: null,
    });
    const timed = (show) => {
      const t0 = performance.now();
      show();
      pet.renderNow();
      gl.finish();
      return performance.now() - t0;
    };
    // The strokes of one tool along a line over the body; each is shown both
    // ways in turn (so a busy machine weighs on both alike): as a whole new
    // appearance, and down the coat drawing path.
    const run = (tool) => {
      pet.setOptions({ appearance: start });
      pet.renderNow();
      const groomOnly = tool !== 'color';
      let draft = start;
      const g = gesture(tool);
      const whole = [];
      const drawing = [];
      for (let i = 0; i < n; i += 1) {
        draft = brushAt(draft, g, { part: 'body', u: 0.2 + (0.5 * i) / n, v: 0.55 }).draft;
        const d = draft;
        whole.push(timed(() => pet.setOptions({ appearance: d })));
        drawing.push(timed(() => pet.previewCoatDrawing({ paint: d.paint, fur: d.fur }, { groomOnly })));
      }
      return { whole: median(whole), drawing: median(drawing) };
    };
    const result = { grow: run('grow'), color: run('color') };
    pet.dispose();
    return result;
  }, strokes);
  const f = (x) => `${x.toFixed(1)} ms`;
  console.log(`workshop stroke on a long-coat cat (persian), 760 x 560, medians of ${strokes} strokes:`);
  for (const [tool, r] of Object.entries(result)) {
    console.log(
      `  ${tool === 'grow' ? 'grooming (grow)' : 'colour'} stroke: as a new appearance ${f(r.whole)}, ` +
        `through the coat drawing path ${f(r.drawing)} (${(r.whole / r.drawing).toFixed(1)} x less)`,
    );
  }
} finally {
  await session.close();
}
