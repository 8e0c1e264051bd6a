// Start-up against the floor program: from starting the process to the main
// window's first contentful paint (read from the page's paint timing), to
// its page answering a command, and to the pet's first painted frame (the
// pet page's own first contentful paint: a hidden window paints nothing, so
// this is the cat on screen, not the page having loaded), for FernWick with
// a fresh data directory and the pet on, then once more on the data directory
// that start left (the everyday start), alternating with the floor (its
// plain main window and its pet-sized scene) in one run; medians and ratios,
// since these machines are shared and noisy. Also the CPU and memory of the
// idle tree after start-up (read from /proc).
//
// With "busy", every core is kept busy the whole time by spinners of normal
// priority (one per core, stopped at the end), as at a desktop session's
// start. Each run also notes the load average and the page scheme's requests
// up to the pet's first paint (how many, the handler's time, the last one),
// and where a first start's time went: the program's own start (after its
// supervisor), the main page's request, the pet page asking for its options
// (its modules have arrived), the main page's display of the pet, the pet
// page ready (mounted) and asking to be shown, read from the program's
// start and page-call logs (FW_START_TIMING, FW_COMMAND_TIMING; a build
// without them prints n/a).
//
//   node bench/startup.mjs [runs=5] [busy]   (needs a -DFW_BENCH=ON build)
//   FW_BEFORE_APP=/path/to/older/FernWick[:/another] node bench/startup.mjs ...   (those builds too, alternating)
//   FW_APP=/path/to/a/copy/of/FernWick ...   (that copy as this build, so the build folder may change meanwhile)
import { startDisplay, makeProfile, launch, freePort, until, busyCores, App, APP } from '../tests/e2e/harness.mjs';
import os from 'node:os';
import { FLOOR, launchFloor, treeUsage, median, ratio, fmt, requireBuilt, ask } from './floor.mjs';

const args = process.argv.slice(2);
const busy = args.includes('busy');
const runs = Number(args.find((a) => /^\d+$/.test(a)) || 5);
requireBuilt(APP, FLOOR);

// Epoch milliseconds of the page's first contentful paint, once there is one.
const FCP = `(() => {
  const e = performance.getEntriesByName('first-contentful-paint')[0];
  return e ? performance.timeOrigin + e.startTime : null;
})()`;

// The page scheme's requests up to the pet's first paint, from the
// handler's own log (FW_PAGE_SCHEME_TIMING): how many, the handler's time on
// the UI thread in all, and when (after t0) the last one reached it.
process.env.FW_PAGE_SCHEME_TIMING = '1';
process.env.FW_START_TIMING = '1';
process.env.FW_COMMAND_TIMING = '1';
function schemeRequests(stderr, t0, until) {
  const list = [...stderr.matchAll(/^page-scheme (\d+) (\d+) (\S+)$/gm)]
    .map(([, at, spent, path]) => ({ at: Number(at) - t0, spent: Number(spent) / 1000, path }))
    .filter((r) => r.at <= until);
  return {
    count: list.length,
    spent: list.reduce((sum, r) => sum + r.spent, 0),
    last: Math.max(0, ...list.map((r) => r.at)),
  };
}

// The steps of one first start, in milliseconds after t0.
const STEPS = [
  ['program', /^start-timing (\d+) program started$/m],
  ['main page', /^page-scheme (\d+) \d+ \/index\.html$/m],
  ['pet modules', /^page-call (\d+) pet overlay init$/m],
  ['display', /^page-call (\d+) main display pet$/m],
  ['pet ready', /^page-call (\d+) pet overlay ready$/m],
  ['show', /^page-call (\d+) pet overlay show$/m],
];
function steps(stderr, t0) {
  return Object.fromEntries(
    STEPS.map(([name, re]) => {
      const m = stderr.match(re);
      return [name, m ? Number(m[1]) - t0 : NaN];
    }),
  );
}
const stepText = (s) => STEPS.map(([name]) => `${name} ${fmt(s[name], 0)}`).join(', ');

async function firstPaint(app, label, t0) {
  const at = await until(`${label}'s first contentful paint`, () => ask(app, label, FCP).catch(() => null), {
    timeout: 90000,
    interval: 50,
  });
  return at - t0;
}

// One start; with `profile` given, a later start on the data directory an
// earlier one left (the user's everyday start), else a first start on a
// fresh one, whose directory is answered for the later start.
async function fernwickOnce(display, measureUsage, binary, reused = null) {
  const profile = reused || makeProfile();
  if (!reused)
    profile.write(
      'config/vossel-preview.json',
      JSON.stringify({ app: {}, pet: { enabled: true, petType: 'cat' }, widget: {}, workshop: {} }),
    );
  const cdpPort = await freePort();
  const t0 = Date.now();
  const proc = launch({ display, profile, cdpPort, ...(binary ? { app: binary } : {}) });
  const app = new App({ display, profile, proc, ownDisplay: null, keepProfile: true });
  try {
    const fcp = await firstPaint(app, 'main', t0);
    await app.ready('main');
    const answer = await app.invoke('main', 'settings', { section: 'app' });
    if (!answer.ok) throw new Error(answer.error);
    const ready = Date.now() - t0;
    await until(
      'the pet shown',
      () => ask(app, 'pet', 'Boolean(window.__petHost && window.__petHost.state.shown)').catch(() => false),
      { timeout: 120000, interval: 50 },
    );
    const pet = await firstPaint(app, 'pet', t0);
    const resources = schemeRequests(proc.stderr, t0, pet);
    const usage = measureUsage ? await treeUsage(proc.child.pid, 2, 5) : null;
    return { fcp, ready, pet, resources, usage, profile, steps: steps(proc.stderr, t0) };
  } finally {
    await app.stop();
    if (reused) profile.remove();
  }
}

// A first start, then a later one on the same data directory.
async function fernwickTwice(display, measureUsage, binary) {
  const first = await fernwickOnce(display, measureUsage, binary);
  const later = await fernwickOnce(display, false, binary, first.profile);
  return { ...first, later };
}

async function floorOnce(display) {
  const t0 = Date.now();
  const app = await launchFloor({ display, args: ['--windows'] });
  try {
    const fcp = await firstPaint(app, 'main', t0);
    const pet = await firstPaint(app, 'pet', t0);
    return { fcp, pet };
  } finally {
    await app.stop();
  }
}

const display = await startDisplay();
// One spinner per core at normal priority, for the busy mode.
const spinners = busy ? busyCores() : null;
// FW_BEFORE_APP may name several builds, separated by ":": each runs in turn
// with this one, named by its position.
const befores = (process.env.FW_BEFORE_APP || '').split(':').filter(Boolean);
const builds = befores.length
  ? [...befores.map((file, i) => [befores.length > 1 ? `before ${i + 1}` : 'before', file]), ['after', undefined]]
  : [['app', undefined]];
const fw = Object.fromEntries(builds.map(([name]) => [name, []]));
const fl = [];
let usage = null;
try {
  for (let i = 0; i < runs; i++) {
    fl.push(await floorOnce(display.display));
    const line = [`floor: first contentful paint ${fmt(fl[i].fcp, 0)} ms, scene painted ${fmt(fl[i].pet, 0)} ms`];
    for (const [name, binary] of builds) {
      const run = await fernwickTwice(display.display, i === runs - 1 && binary === undefined, binary);
      fw[name].push(run);
      if (run.usage) usage = run.usage;
      const res = run.resources;
      line.push(
        `${name}: first contentful paint ${fmt(run.fcp, 0)} ms, page answers ${run.ready} ms, pet painted ${fmt(run.pet, 0)} ms` +
          ` (${res.count} page requests before it, handler ${fmt(res.spent, 0)} ms in all, last at ${fmt(res.last, 0)} ms)` +
          `; later start ${fmt(run.later.fcp, 0)} / ${run.later.ready} / ${fmt(run.later.pet, 0)} ms` +
          `; steps: ${stepText(run.steps)}`,
      );
    }
    console.log(
      `run ${i + 1} (load ${os.loadavg()[0].toFixed(1)} on ${os.availableParallelism()} cores): ${line.join(' | ')}`,
    );
  }
} finally {
  await display.stop();
  if (spinners) await spinners.stop();
}
const m = (list, key) => median(list.map((x) => x[key]));
for (const [name] of builds) {
  const list = fw[name];
  console.log(
    `${name}, median over ${runs} runs: main window first contentful paint ${fmt(m(list, 'fcp'), 0)} ms, floor ${fmt(m(fl, 'fcp'), 0)} ms ` +
      `(difference ${fmt(median(list.map((x, i) => x.fcp - fl[i].fcp)), 0)} ms, ratio ${fmt(median(list.map((x, i) => ratio(x.fcp, fl[i].fcp))))}); ` +
      `page answering a command ${fmt(m(list, 'ready'), 0)} ms; pet first painted ${fmt(m(list, 'pet'), 0)} ms, floor scene ${fmt(m(fl, 'pet'), 0)} ms ` +
      `(difference ${fmt(median(list.map((x, i) => x.pet - fl[i].pet)), 0)} ms, ratio ${fmt(median(list.map((x, i) => ratio(x.pet, fl[i].pet))))}); ` +
      `page answering ${fmt(median(list.map((x) => x.ready - x.fcp)), 0)} ms after its first contentful paint`,
  );
  console.log(
    `${name}, steps of the first start, median over ${runs} runs (ms): ` +
      stepText(Object.fromEntries(STEPS.map(([step]) => [step, median(list.map((x) => x.steps[step]))]))),
  );
  const later = list.map((x) => x.later);
  console.log(
    `${name}, later start on the same data directory, median over ${runs} runs: main window first contentful paint ` +
      `${fmt(m(later, 'fcp'), 0)} ms; page answering a command ${fmt(m(later, 'ready'), 0)} ms; pet first painted ${fmt(m(later, 'pet'), 0)} ms`,
  );
}
if (usage) {
  console.log(
    `idle after start-up (pet on, login prompt shown): ${fmt(usage.cpu, 1)} % of one core, PSS ${fmt(usage.pss, 0)} MiB, ` +
      `RSS ${fmt(usage.rss, 0)} MiB, ${usage.procs} processes`,
  );
}
