// Software GL in the real app (this machine has no GPU: Mesa's llvmpipe).
// The driver is not safe when two threads draw at once, so by default Qt's
// side composes the windows without GL and the engine hands it images: the
// pet's WebGL still runs on the driver (on the engine's GPU thread), the GUI
// thread is never seen inside the driver, and the cat is on the desktop.
// FERNWICK_SOFTWARE_GL=0 gives back the GL composition, whose GUI thread
// does draw with the driver.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { grabScreen, makeProfile, startApp, startDisplay, until, stopAll, waitPetShown } from './harness.mjs';

let display;
let app;

after(() => stopAll(app, display));

async function start(env) {
  if (app) {
    await app.stop();
    app.profile.remove();
  }
  if (!display) display = await startDisplay({ compositor: true });
  const profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({ app: {}, pet: { enabled: true, petType: 'cat', overallScale: 1 }, widget: {}, workshop: {} }),
  );
  app = await startApp({ display: display.display, profile, env: { QSG_INFO: '1', ...env } });
  await waitPetShown(app);
}

// The driver behind the pet page's WebGL, as the page sees it.
const RENDERER = `(() => {
  const gl = document.createElement('canvas').getContext('webgl');
  if (!gl) return 'no WebGL';
  const info = gl.getExtension('WEBGL_debug_renderer_info');
  const text = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
  gl.getExtension('WEBGL_lose_context')?.loseContext();
  return text;
})()`;

// Frames the pet page paints in a second.
const FRAMES = `new Promise((resolve) => {
  let n = 0;
  const start = performance.now();
  const tick = () => (performance.now() - start < 1000 ? (n++, requestAnimationFrame(tick)) : resolve(n));
  requestAnimationFrame(tick);
})`;

// How many of `count` stack samples of the program's GUI thread are inside
// the GL driver; with `untilSeen`, sampling stops at the first one inside.
function guiThreadInDriver(count, { untilSeen = false } = {}) {
  const pid = app.proc.programPid();
  let inside = 0;
  for (let i = 0; i < count && !(untilSeen && inside > 0); i++) {
    let out = '';
    try {
      out = execFileSync('gdb', ['-batch', '-nx', '-p', String(pid), '-ex', 'thread apply all bt 30'], {
        encoding: 'utf8',
        timeout: 60000,
        maxBuffer: 64 * 1024 * 1024,
        stdio: ['ignore', 'pipe', 'ignore'],
      });
    } catch (error) {
      out = error.stdout || '';
    }
    const main = out.split(/\nThread \d+ /).find((t) => t.includes(`(LWP ${pid})`));
    assert.ok(main, 'the GUI thread sampled');
    if (/swrast_dri|libgallium|libGLX_mesa/.test(main)) inside += 1;
  }
  return inside;
}

// The cat's dark pixels inside the pet window, as the compositor shows it;
// the area is saved under `name`.
async function catOnScreen(name) {
  const id = (await app.xdotool('search', '--onlyvisible', '--name', '^FernWick pet$')).split('\n')[0];
  const geometry = await app.xdotool('getwindowgeometry', '--shell', id);
  const g = Object.fromEntries(geometry.split('\n').map((l) => l.split('=')));
  const screen = await until(
    'the cat on the screen',
    async () => {
      const grab = await grabScreen(display.display);
      let dark = 0;
      for (let y = Number(g.Y); y < Number(g.Y) + Number(g.HEIGHT); y += 2)
        for (let x = Number(g.X); x < Number(g.X) + Number(g.WIDTH); x += 2) {
          const [r, gr, b] = grab.rgb(x, y);
          if (r < 40 && gr < 40 && b < 40) dark += 1;
        }
      return dark > 500 ? grab : null;
    },
    { timeout: 30000, interval: 250 },
  );
  screen.save(name, { x: Number(g.X) - 40, y: Number(g.Y) - 40, w: Number(g.WIDTH) + 80, h: Number(g.HEIGHT) + 80 });
}

test('with software GL the pet paints through WebGL on the driver while Qt composes without it', async () => {
  await start({});
  assert.match(await app.evaluate('pet', RENDERER), /llvmpipe/);
  assert.ok((await app.evaluate('pet', FRAMES)) > 0, 'the pet paints');
  assert.match(app.stderr, /disable-gpu-compositing/);
  assert.match(app.stderr, /Loading backend software/);
  assert.doesNotMatch(app.stderr, /qt\.rhi\.general: Created OpenGL context/);
  assert.equal(guiThreadInDriver(10), 0);
  await catOnScreen('software-gl-desktop');
});

test('FERNWICK_SOFTWARE_GL=0 keeps the GL composition: the GUI thread draws with the driver', async () => {
  await start({ FERNWICK_SOFTWARE_GL: '0' });
  assert.match(await app.evaluate('pet', RENDERER), /llvmpipe/);
  assert.doesNotMatch(app.stderr, /disable-gpu-compositing|Loading backend software/);
  // Qt Quick's own report: its windows are drawn with a GL context on the
  // software driver.
  assert.match(app.stderr, /qt\.rhi\.general: Created OpenGL context/);
  assert.match(app.stderr, /qt\.rhi\.general: OpenGL VENDOR: .* RENDERER: llvmpipe/);
  // And it does draw there: about one sample in eight finds the GUI thread
  // inside the driver, so up to 60 are taken.
  assert.ok(guiThreadInDriver(60, { untilSeen: true }) > 0, 'the GUI thread seen inside the driver');
  await catOnScreen('gl-composition-desktop');
});
