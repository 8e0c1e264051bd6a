// Idle cost of FernWick against the floor program (build/fernwick_floor),
// measured alternately in one run on one display (these machines are shared
// and noisy: only the ratios in one run mean anything; medians of the runs).
//
//   node bench/pet-idle.mjs [runs=3] [window_s=20]     (needs -DFW_BENCH=ON build)
//   FW_BEFORE_APP=/path/to/older/FernWick node bench/pet-idle.mjs ...
//             also measures that build's FernWick cases, alternating with this one's
//
// Cases, each run:
//   pet       FernWick, idle seated cat, login prompt closed: CPU of the tree,
//             painted frames per second, CPU ms per painted frame, PSS
//   floor     the floor's translucent pet-sized scene with the triangle and
//             draw counts the pet painted, plus the four plain windows; it
//             replays the schedule of paint intervals the pet's frame-rate
//             rule asked for in the same run's window (so both are asked for
//             the same rate; bench/pet-rate.mjs also holds both at 30 and 60)
//   prompt    FernWick with the pet off at a fresh start, login prompt shown
//   minimised FernWick with the pet window minimised, prompt closed; its window
//             starts 5 s after the minimise, or FW_BENCH_MINIMISED_SETTLE_S
//             seconds after it (the first hide of a page that has not had a
//             full garbage collection yet sets off V8's memory reducer: up to
//             three full collections over the next ~10 s, once per page)
//   base      the floor's plain windows alone (no scene)
import { startApp, startDisplay, makeProfile, until, APP } from '../tests/e2e/harness.mjs';
import {
  ask,
  COUNT_DRAWS,
  COUNT_FRAMES,
  FLOOR,
  RATE_PROBE,
  RATE_SNAPSHOT,
  rateWindow,
  launchFloor,
  usageWithFrames,
  median,
  ratio,
  fmt,
  requireBuilt,
} from './floor.mjs';

const runs = Number(process.argv[2] || 3);
const windowS = Number(process.argv[3] || 20);
const WARMUP_S = 5;
const MINIMISED_SETTLE_S = Number(process.env.FW_BENCH_MINIMISED_SETTLE_S || WARMUP_S);
requireBuilt(APP, FLOOR);

const BEFORE = process.env.FW_BEFORE_APP || null;
// FW_BENCH_CASES=pet,prompt,minimised,base measures only those (the floor's scene goes with "pet").
const CASES = (process.env.FW_BENCH_CASES || 'pet,prompt,minimised,base').split(',');
const want = (name) => CASES.includes(name);
const skipped = { cpu: NaN, fps: NaN, cpuMsPerFrame: NaN, pss: NaN };

async function fernwick(display, { pet, prompt = false, minimise = false, app: binary }) {
  const profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({ app: {}, pet: { enabled: pet, petType: 'cat' }, widget: {}, workshop: {} }),
  );
  const app = await startApp({ display, profile, ...(binary ? { app: binary } : {}) });
  try {
    await until('the login prompt', () => ask(app, 'main', 'Boolean(document.querySelector(".auth-code-box"))'), {
      timeout: 60000,
    });
    if (!prompt) await ask(app, 'main', 'if (modal) closeModal(); true');
    let scene = null;
    if (pet) {
      await until('the cat', () => ask(app, 'pet', 'Boolean(document.querySelector("canvas"))'), {
        timeout: 90000,
      });
      if (minimise) {
        const id = (await app.xdotool('search', '--name', '^FernWick pet$').catch(() => '')).split('\n')[0];
        if (!id) throw new Error('no pet window id');
        await app.xdotool('windowminimize', id);
      } else {
        await ask(app, 'pet', RATE_PROBE, { what: 'the renderer the page runs (rate probe)' });
        await ask(app, 'pet', COUNT_FRAMES);
        scene = await ask(app, 'pet', COUNT_DRAWS);
      }
    }
    const painting = pet && !minimise;
    let start = null;
    const usage = await usageWithFrames(
      app,
      painting ? 'pet' : null,
      minimise ? MINIMISED_SETTLE_S : WARMUP_S,
      windowS,
      painting ? async () => (start = await ask(app, 'pet', RATE_SNAPSHOT)) : null,
    );
    const asked = painting ? rateWindow(start, await ask(app, 'pet', RATE_SNAPSHOT)) : null;
    return { ...usage, scene, asked };
  } finally {
    await app.stop();
    profile.remove();
  }
}

// `schedule`: the pet's paint intervals to replay in the scene's window.
async function floor(display, args, label, schedule = null) {
  const app = await launchFloor({ display, args });
  try {
    await until('the floor', () => ask(app, 'main', 'document.readyState === "complete"'), { timeout: 60000 });
    if (label) await until('the floor scene', () => ask(app, label, 'Boolean(window.floorScene)'), { timeout: 60000 });
    if (schedule) await ask(app, label, `floorRate.hold(${Math.round(1000 / schedule[0][1])}), true`);
    const follow = schedule ? () => ask(app, label, `floorRate.follow(${JSON.stringify(schedule)}), true`) : null;
    return await usageWithFrames(app, label, WARMUP_S, windowS, follow);
  } finally {
    await app.stop();
  }
}

const display = await startDisplay();
const builds = BEFORE
  ? [
      ['before', BEFORE],
      ['after', undefined],
    ]
  : [['app', undefined]];
const r = { floor: [], base: [] };
for (const [name] of builds)
  Object.assign(r, { [`${name}.pet`]: [], [`${name}.prompt`]: [], [`${name}.minimised`]: [] });
let scene = { triangles: 55600, draws: 113 };
try {
  for (let i = 0; i < runs; i += 1) {
    const line = [];
    let schedule = null;
    for (const [name, binary] of builds) {
      const pet = want('pet') ? await fernwick(display.display, { pet: true, app: binary }) : skipped;
      if (pet.scene) scene = pet.scene;
      if (pet.asked) schedule = pet.asked.schedule;
      r[`${name}.pet`].push(pet);
      line.push(
        `${name}: pet ${fmt(pet.cpu, 1)} % ${fmt(pet.fps, 1)} fps (asks ${fmt(pet.asked?.asked, 1)}) ${fmt(pet.cpuMsPerFrame)} ms/frame ${fmt(pet.pss, 0)} MiB`,
      );
    }
    const fl = want('pet')
      ? await floor(
          display.display,
          ['--windows', '--triangles', String(scene.triangles), '--draws', String(scene.draws)],
          'pet',
          schedule,
        )
      : skipped;
    r.floor.push(fl);
    line.push(
      `floor ${fmt(fl.cpu, 1)} % ${fmt(fl.fps, 1)} fps ${fmt(fl.cpuMsPerFrame)} ms/frame ${fmt(fl.pss, 0)} MiB`,
    );
    for (const [name, binary] of builds) {
      const prompt = want('prompt')
        ? await fernwick(display.display, { pet: false, prompt: true, app: binary })
        : skipped;
      r[`${name}.prompt`].push(prompt);
      const minimised = want('minimised')
        ? await fernwick(display.display, { pet: true, minimise: true, app: binary })
        : skipped;
      r[`${name}.minimised`].push(minimised);
      line.push(`${name}: prompt ${fmt(prompt.cpu, 1)} % minimised ${fmt(minimised.cpu, 1)} %`);
    }
    const base = want('base') ? await floor(display.display, ['--windows', '--triangles', '0'], null) : skipped;
    r.base.push(base);
    line.push(`floor plain windows ${fmt(base.cpu, 1)} %`);
    console.log(`run ${i + 1}: ${line.join(' | ')}`);
  }
} finally {
  await display.stop();
}
const m = (list, key) => median(list.map((x) => x[key]));
const out = {
  runs,
  windowS,
  minimisedSettleS: MINIMISED_SETTLE_S,
  scene,
  floor: {
    cpuPercent: m(r.floor, 'cpu'),
    fps: m(r.floor, 'fps'),
    cpuMsPerFrame: m(r.floor, 'cpuMsPerFrame'),
    pssMiB: m(r.floor, 'pss'),
  },
  floorPlainWindowsCpuPercent: m(r.base, 'cpu'),
};
for (const [name] of builds) {
  const pets = r[`${name}.pet`];
  out[name] = {
    pet: {
      cpuPercent: m(pets, 'cpu'),
      fps: m(pets, 'fps'),
      cpuMsPerFrame: m(pets, 'cpuMsPerFrame'),
      pssMiB: m(pets, 'pss'),
    },
    promptShownCpuPercent: m(r[`${name}.prompt`], 'cpu'),
    petMinimisedCpuPercent: m(r[`${name}.minimised`], 'cpu'),
    // Ratios to the floor measured next to it in the same run; medians over the runs.
    ratiosToFloor: {
      cpuPerPaintedFrame: median(pets.map((x, i) => ratio(x.cpuMsPerFrame, r.floor[i].cpuMsPerFrame))),
      fps: median(pets.map((x, i) => ratio(x.fps, r.floor[i].fps))),
      pss: median(pets.map((x, i) => ratio(x.pss, r.floor[i].pss))),
    },
  };
}
console.log(JSON.stringify(out, null, 2));
