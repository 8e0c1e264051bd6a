// Does the idle seated cat hold the frame rate it asks for, where the floor's
// scene of the same size holds it? FernWick's idle pet (login prompt closed)
// and the floor program (build/fernwick_floor: its translucent pet-sized
// scene with the triangle and draw counts the cat painted, plus the four
// plain windows) are run alternately on one display, each through the same
// windows of measurement:
//
//   own  the pet paints by its own rule (60 while an act, a blend or input
//        asks for it, else 30 after the quiet spell); the floor replays the
//        schedule of intervals the pet asked for in the same run's window
//   30   both held at 30 fps (the pet's paint clock is held; its state
//        machine still ticks on every animation frame)
//   60   both held at 60 fps
//
// For each program and window: the target rate (for "own", the time-weighted
// rate the rule asked for), the achieved painted frames per second, whether
// it holds the target (achieved >= 95 % of it), the CPU of the whole tree and
// the CPU milliseconds per painted frame; then the medians over the runs and
// the pet / floor ratios.
//
//   node bench/pet-rate.mjs [runs=3] [window_s=15]      (needs -DFW_BENCH=ON build)
//   FW_BENCH_RATES=own,60 ...    measures only those windows
//   FW_BENCH_PET_HALO=0 ...      the pet paints without its drawn halo (the
//                                halo's share of the pet's cost)
//   FW_BENCH_PROFILE=1 ...       also prints the pet tree's CPU by process and
//                                thread in each window (what bench/pet-profile.mjs
//                                reports, without the JavaScript sampling)
//
// The order of the windows rotates from run to run; each window starts after
// a settling time of 3 s at its rate.
import os from 'node:os';
import { startApp, startDisplay, makeProfile, until, APP } from '../tests/e2e/harness.mjs';
import {
  ask,
  COUNT_DRAWS,
  COUNT_FRAMES,
  FLOOR,
  RATE_PROBE,
  RATE_SNAPSHOT,
  launchFloor,
  median,
  processKind,
  processTree,
  rateWindow,
  ratio,
  fmt,
  requireBuilt,
  threadTicks,
  treeUsage,
} from './floor.mjs';

const runs = Number(process.argv[2] || 3);
const windowS = Number(process.argv[3] || 15);
const SETTLE_S = 3;
const HOLDS = 0.95;
const RATES = (process.env.FW_BENCH_RATES || 'own,30,60').split(',');
const PROFILE = Boolean(process.env.FW_BENCH_PROFILE);
requireBuilt(APP, FLOOR);

const sleep = (s) => new Promise((r) => setTimeout(r, s * 1000));
const load = () =>
  os
    .loadavg()
    .map((l) => l.toFixed(1))
    .join(' ');

// CPU ticks of each thread of a tree by process kind (renderers apart, by
// pid) and thread name (for FW_BENCH_PROFILE).
function treeThreadTicks(pid) {
  const out = new Map();
  for (const p of processTree(pid)) {
    const type = processKind(p);
    const kind = type === 'renderer' ? `renderer ${p}` : type;
    for (const [, name, t] of threadTicks(p)) {
      const key = `${kind}/${name}`;
      out.set(key, (out.get(key) ?? 0) + t);
    }
  }
  return out;
}
function printProfile(title, before, after, seconds) {
  const rows = [...after]
    .map(([k, v]) => [k, (v - (before.get(k) ?? 0)) / seconds])
    .filter(([, v]) => v >= 0.5)
    .sort((a, b) => b[1] - a[1])
    .slice(0, 12);
  console.log(`  ${title}: ${rows.map(([k, v]) => `${k} ${v.toFixed(0)}%`).join(', ')}`);
}

// One window of measurement in a started program: `set` switches the rate,
// then after the settling time the tree's CPU and the painted frames are
// read over the window (and the pet's asked rate, when it has the probe).
async function measure(app, label, set, { probe = false, follow = null } = {}) {
  await ask(app, label, set);
  await sleep(SETTLE_S);
  if (follow) await ask(app, label, `floorRate.follow(${JSON.stringify(follow)}), true`);
  const snap0 = probe ? await ask(app, label, RATE_SNAPSHOT) : null;
  const f0 = await ask(app, label, 'window.__benchFrames');
  const ticks0 = PROFILE ? treeThreadTicks(app.proc.child.pid) : null;
  const t0 = performance.now();
  const usage = await treeUsage(app.proc.child.pid, 0, windowS);
  const f1 = await ask(app, label, 'window.__benchFrames');
  const seconds = (performance.now() - t0) / 1000;
  const ticks1 = PROFILE ? treeThreadTicks(app.proc.child.pid) : null;
  const snap1 = probe ? await ask(app, label, RATE_SNAPSHOT) : null;
  const fps = (f1 - f0) / seconds;
  return {
    cpu: usage.cpu,
    fps,
    cpuMsPerFrame: fps > 0 ? ((usage.cpu / 100) * 1000) / fps : NaN,
    rule: probe ? rateWindow(snap0, snap1) : null,
    profile: PROFILE ? { before: ticks0, after: ticks1, seconds } : null,
  };
}

async function pet(display, order) {
  const profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({ app: {}, pet: { enabled: true, petType: 'cat' }, widget: {}, workshop: {} }),
  );
  const app = await startApp({ display, profile });
  try {
    await until('the login prompt', () => ask(app, 'main', 'Boolean(document.querySelector(".auth-code-box"))'), {
      timeout: 60000,
    });
    await ask(app, 'main', 'if (modal) closeModal(); true');
    await until('the cat', () => ask(app, 'pet', 'Boolean(document.querySelector("canvas"))'), {
      timeout: 90000,
    });
    await ask(app, 'pet', RATE_PROBE, { what: 'the renderer the page runs (rate probe)' });
    if (process.env.FW_BENCH_PET_HALO === '0')
      await ask(
        app,
        'pet',
        'window.__benchRate.cat.haloPass && (window.__benchRate.cat.haloPass.suspended = true), true',
      );
    await ask(app, 'pet', COUNT_FRAMES);
    const scene = await ask(app, 'pet', COUNT_DRAWS);
    const out = { scene };
    for (const rate of order) {
      const hold = rate === 'own' ? 0 : Number(rate);
      out[rate] = await measure(app, 'pet', `(window.__benchRate.hold = ${hold}, true)`, { probe: true });
      out[rate].target = hold || out[rate].rule.asked;
    }
    return out;
  } finally {
    await app.stop();
    profile.remove();
  }
}

async function floor(display, scene, order, { schedule, asked }) {
  const app = await launchFloor({
    display,
    args: ['--windows', '--triangles', String(scene.triangles), '--draws', String(scene.draws)],
  });
  try {
    await until('the floor scene', () => ask(app, 'pet', 'Boolean(window.floorScene)'), { timeout: 60000 });
    await ask(app, 'pet', COUNT_FRAMES);
    const out = {};
    for (const rate of order) {
      // "own" replays the pet's schedule from the start of the window; it
      // settles at the rate the pet was asking for when its window began.
      const hold = rate === 'own' ? Math.round(1000 / (schedule[0][1] || 1000 / 60)) : Number(rate);
      out[rate] = await measure(app, 'pet', `floorRate.hold(${hold}), true`, {
        follow: rate === 'own' ? schedule : null,
      });
      out[rate].target = rate === 'own' ? asked : hold;
    }
    return out;
  } finally {
    await app.stop();
  }
}

const holds = (x) => x.fps >= HOLDS * x.target;
const line = (name, x) =>
  `${name} ${fmt(x.fps, 1)}/${fmt(x.target, 1)} fps ${holds(x) ? 'holds' : 'MISSES'} ${fmt(x.cpu, 0)} % ${fmt(x.cpuMsPerFrame)} ms/frame`;

const display = await startDisplay();
const r = { pet: [], floor: [] };
console.log(`load at start: ${load()}`);
try {
  for (let i = 0; i < runs; i += 1) {
    const order = RATES.slice(i % RATES.length).concat(RATES.slice(0, i % RATES.length));
    const p = await pet(display.display, order);
    const own = p.own
      ? { schedule: p.own.rule.schedule, asked: p.own.rule.asked }
      : { schedule: [[0, 1000 / 60]], asked: 60 };
    const f = await floor(display.display, p.scene, order, own);
    r.pet.push(p);
    r.floor.push(f);
    console.log(`run ${i + 1} (load ${load()}), ${p.scene.triangles} triangles in ${p.scene.draws} draws:`);
    for (const rate of order) {
      console.log(`  ${rate.padEnd(3)}: pet ${line('', p[rate])} | floor ${line('', f[rate])}`);
      if (PROFILE) {
        printProfile('pet  ', p[rate].profile.before, p[rate].profile.after, p[rate].profile.seconds);
        printProfile('floor', f[rate].profile.before, f[rate].profile.after, f[rate].profile.seconds);
      }
    }
  }
} finally {
  await display.stop();
}
const m = (list, rate, key) => median(list.map((x) => x[rate][key]));
const out = { runs, windowS, load: load(), scene: r.pet.at(-1).scene, rates: {} };
for (const rate of RATES) {
  const side = (list) => ({
    targetFps: m(list, rate, 'target'),
    fps: m(list, rate, 'fps'),
    holdsInRuns: `${list.filter((x) => holds(x[rate])).length}/${list.length}`,
    cpuPercent: m(list, rate, 'cpu'),
    cpuMsPerFrame: m(list, rate, 'cpuMsPerFrame'),
  });
  out.rates[rate] = {
    pet: side(r.pet),
    floor: side(r.floor),
    // Ratios to the floor measured next to it in the same run; medians over the runs.
    ratiosToFloor: {
      cpuPerPaintedFrame: median(r.pet.map((x, i) => ratio(x[rate].cpuMsPerFrame, r.floor[i][rate].cpuMsPerFrame))),
      fps: median(r.pet.map((x, i) => ratio(x[rate].fps, r.floor[i][rate].fps))),
    },
  };
  // The share of the window the pet's own rule asked for 60 fps.
  if (rate === 'own') out.rates.own.pet.askedFullRateShare = median(r.pet.map((p) => p.own.rule.share60));
}
console.log(JSON.stringify(out, null, 2));
