// The cost of a desktop at rest: CPU (percent of one core) of the whole
// FernWick tree with each desktop layer on alone and with the everyday set
// together, the pointer still and the main window minimised, and the
// animation frames each layer's page ran per second in the same window.
// These machines are shared and noisy: compare builds within one run
// (FW_BEFORE_APP alternates an older build with this one), medians of runs.
//
//   node bench/desktop-rest.mjs [runs=3] [window_s=15] [settle_s=10]     (needs -DFW_BENCH=ON build)
//   FW_BEFORE_APP=/path/to/older/FernWick node bench/desktop-rest.mjs ...
//   FW_BENCH_CASES=base,pet,widget,stickers,snow,all   measures only those
//
// Cases (each a fresh start over a fresh profile):
//   base      every layer off: the minimised main window alone
//   pet       the beagle in the pet window
//   widget    the pond frog hanging from the pointer
//   stickers  the built-in stickers lying on the desktop (behind the icons)
//   snow      the winter scene (it snows on at its own frame rate)
//   all       beagle, widget and stickers together
// The window starts `settle_s` after the last layer came up, the main window
// was minimised and (with the stickers) no sticker moved for a second.
import { startApp, startDisplay, makeProfile, until, APP } from '../tests/e2e/harness.mjs';
import { ask, comparedBuilds, median, fmt, requireBuilt, treeUsage } from './floor.mjs';

const runs = Number(process.argv[2] || 3);
const windowS = Number(process.argv[3] || 15);
const settleS = Number(process.argv[4] || 10);
requireBuilt(APP);
const CASES = (process.env.FW_BENCH_CASES || 'base,pet,widget,stickers,snow,all').split(',');
const POINTER = ['700', '300'];

const LAYERS = {
  base: [],
  pet: ['pet'],
  widget: ['widget'],
  stickers: ['skin'],
  snow: ['snow'],
  all: ['pet', 'widget', 'skin'],
};

// Counts the animation frames a page runs: every callback of its
// requestAnimationFrame from now on.
const COUNT_RAF = `(() => {
  if (window.__benchRaf === undefined) {
    window.__benchRaf = 0;
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (fn) => raf((t) => { window.__benchRaf += 1; fn(t); });
  }
  return window.__benchRaf;
})()`;

// Resolves once no sticker has moved by half a unit over a second (or after
// three minutes): the stickers have fallen and lie on the floor or a pile,
// in either build.
const STICKERS_LIE_STILL = `new Promise((resolve) => {
  const places = () => window.__fernwickSkinLayer.scene().bodies.map((b) => [b.px, b.py]);
  const end = Date.now() + 180000;
  let last = places();
  const check = () => {
    const now = places();
    const moved = now.some((p, i) => !last[i] || Math.hypot(p[0] - last[i][0], p[1] - last[i][1]) > 0.5);
    last = now;
    if (!moved || Date.now() > end) resolve(!moved);
    else setTimeout(check, 1000);
  };
  setTimeout(check, 1000);
})`;

const STICKERS_RESTING = 'window.__fernwickSkinLayer.scene().resting !== false';

const READY = {
  pet: 'Boolean(window.__petHost && window.__petHost.pet && window.__petHost.state.shown && document.querySelector("canvas"))',
  widget: 'Boolean(window.__widgetRenderer && window.__widgetRenderer.inspect().started)',
  skin: '(async () => { const l = window.__fernwickSkinLayer; if (!l || !l.scene()) return false; await l.settled(); return l.scene().bodies.length > 0; })()',
  snow: 'Boolean(window.__fernwickSkinLayer && window.__fernwickSkinLayer.scene() && window.__fernwickSkinLayer.scene().snow && window.__fernwickSkinLayer.scene().snow.t > 1)',
};

function writeProfile(layers, snow) {
  const profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({
      app: {},
      pet: layers.includes('pet') ? { enabled: true, petType: 'dog' } : { enabled: false },
      widget: layers.includes('widget')
        ? { enabled: true, petId: 'pond-frog', installed: ['pond-frog'] }
        : { enabled: false },
      workshop: {},
    }),
  );
  if (layers.includes('skin') || snow)
    profile.write(
      'config/vossel-skin.json',
      JSON.stringify({
        config: { activeSkin: snow ? 'christmas-snow' : 'stickers', background: 'transparent' },
        images: {},
        enabled: true,
      }),
    );
  return profile;
}

async function measure(display, name, binary) {
  const layers = LAYERS[name];
  const profile = writeProfile(layers, name === 'snow');
  const app = await startApp({ display, profile, ...(binary ? { app: binary } : {}) });
  try {
    await until('the login prompt', () => ask(app, 'main', 'Boolean(document.querySelector(".auth-code-box"))'), {
      timeout: 60000,
    });
    await ask(app, 'main', 'if (modal) closeModal(); true');
    for (const label of layers)
      await until(`the ${label} layer`, () => ask(app, label, READY[label]), { timeout: 90000, interval: 300 });
    const main = (await app.xdotool('search', '--name', '^FernWick$').catch(() => '')).split('\n')[0];
    if (!main) throw new Error('no main window id');
    await app.xdotool('windowminimize', main);
    await app.xdotool('mousemove', ...POINTER);
    const pages = ['main', ...layers];
    if (layers.includes('skin')) {
      await ask(app, 'skin', STICKERS_LIE_STILL, { seconds: 200 });
      // A build whose scene rests by its own rule: until it does (or a minute).
      await until('the sticker scene at rest', () => ask(app, 'skin', STICKERS_RESTING), {
        timeout: 60000,
        interval: 500,
      }).catch(() => {});
    }
    await new Promise((r) => setTimeout(r, settleS * 1000));
    const before = {};
    for (const label of pages) before[label] = await ask(app, label, COUNT_RAF);
    const t0 = performance.now();
    const usage = await treeUsage(app.proc.child.pid, 0, windowS);
    const seconds = (performance.now() - t0) / 1000;
    const fps = {};
    for (const label of pages) fps[label] = ((await ask(app, label, COUNT_RAF)) - before[label]) / seconds;
    return { cpu: usage.cpu, fps };
  } finally {
    await app.stop();
    profile.remove();
  }
}

const display = await startDisplay({ compositor: true });
const builds = comparedBuilds();
const results = {};
try {
  for (let i = 0; i < runs; i += 1) {
    for (const name of CASES) {
      const line = [];
      for (const [build, binary] of builds) {
        const r = await measure(display.display, name, binary);
        (results[`${build}.${name}`] ||= []).push(r);
        const frames = Object.entries(r.fps)
          .map(([label, f]) => `${label} ${fmt(f, 1)}`)
          .join(' ');
        line.push(`${build} ${fmt(r.cpu, 1)} % (frames/s: ${frames})`);
      }
      console.log(`run ${i + 1} ${name}: ${line.join(' | ')}`);
    }
  }
} finally {
  await display.stop();
}
const out = { runs, windowS, settleS, cases: {} };
for (const name of CASES) {
  out.cases[name] = {};
  for (const [build] of builds) {
    const list = results[`${build}.${name}`] || [];
    const labels = list.length ? Object.keys(list[0].fps) : [];
    out.cases[name][build] = {
      cpuPercent: Number(fmt(median(list.map((r) => r.cpu)), 1)),
      cpuRuns: list.map((r) => Number(fmt(r.cpu, 1))),
      framesPerSecond: Object.fromEntries(labels.map((l) => [l, Number(fmt(median(list.map((r) => r.fps[l])), 1))])),
    };
  }
}
console.log(JSON.stringify(out, null, 2));
