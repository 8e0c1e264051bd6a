// Keys typed into another application at about 1,000 a second, with the live
// pet on: what the X server delivered to that application (counted by xev),
// what reached the main page as "background-count" and the pet as taps, and
// the UI thread's CPU per key press (its scheduler time while typing minus
// the same span idle right after, divided by the presses; also against a
// quiet span before typing, which the pet's painting after its typing does
// not reach).
//
//   node bench/key-rate.mjs [runs=3] [keys=3000] [delay_ms=0]   (xdotool's pause between keys)
//   FW_BEFORE_APP=/path/to/older/FernWick node bench/key-rate.mjs ...
//             alternates that build with this one in each run
//   FW_KEYRATE_PET=off ...   the pet off: only the main page's counts, which
//             tells the delivery from the pet's painting of its typing
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { startApp, startDisplay, makeProfile, until, APP } from '../tests/e2e/harness.mjs';
import { median, fmt, requireBuilt, comparedBuilds, ask } from './floor.mjs';

const runs = Number(process.argv[2] || 3);
const keys = Number(process.argv[3] || 3000);
const KEY_DELAY_MS = Number(process.argv[4] || 0);
const PET = process.env.FW_KEYRATE_PET !== 'off';
requireBuilt(APP);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Nanoseconds the thread has spent on a CPU.
const cpuNs = (pid, tid = pid) => Number(fs.readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]);

const COUNT_MAIN = `(() => {
  window.__benchKeys = 0;
  __FERNWICK__.listen('background-count')((p) => { if (p && p.keyboard) window.__benchKeys += 1; });
  return true;
})()`;
const COUNT_PET = `(() => {
  window.__benchTaps = 0;
  __FERNWICK__.listen('input')((p) => { if (p && p.type === 'tap') window.__benchTaps += 1; });
  return true;
})()`;

// An xev window that takes the focus and counts the key presses it is sent.
async function otherApp(app) {
  const child = spawn(
    'stdbuf',
    ['-oL', 'xev', '-name', 'bench-other', '-event', 'keyboard', '-geometry', '200x100+1600+40'],
    {
      env: { ...process.env, DISPLAY: app.display },
      stdio: ['ignore', 'pipe', 'ignore'],
    },
  );
  let presses = 0;
  child.stdout.on('data', (chunk) => {
    presses += (chunk.toString().match(/^KeyPress event/gm) || []).length;
  });
  const id = await until('the other window', () =>
    app.xdotool('search', '--sync', '--limit', '1', '--name', '^bench-other$').catch(() => ''),
  );
  await app.xdotool('windowactivate', '--sync', id.split('\n')[0]);
  return { presses: () => presses, stop: () => child.kill() };
}

async function one(display, binary) {
  const profile = makeProfile();
  profile.write(
    'config/vossel-preview.json',
    JSON.stringify({ app: {}, pet: { enabled: PET, petType: 'cat' }, widget: {}, workshop: {} }),
  );
  const app = await startApp({ display, profile, ...(binary ? { app: binary } : {}) });
  let other;
  try {
    await until('the login prompt', () => ask(app, 'main', 'Boolean(document.querySelector(".auth-code-box"))'), {
      timeout: 60000,
    });
    await ask(app, 'main', 'if (modal) closeModal(); true');
    if (PET)
      await until('the cat', () => ask(app, 'pet', 'Boolean(document.querySelector("canvas"))'), {
        timeout: 90000,
      });
    await app.invoke('main', 'desktop_input', { count: true, pet: PET, key: null });
    await ask(app, 'main', COUNT_MAIN);
    if (PET) await ask(app, 'pet', COUNT_PET);
    const arrived = () => ask(app, PET ? 'pet' : 'main', PET ? 'window.__benchTaps' : 'window.__benchKeys');
    other = await otherApp(app);
    await until('the main window in the background', () => ask(app, 'main', '!document.hasFocus()'));
    await sleep(3000);
    const pid = app.proc.programPid();
    // A quiet span before typing, for the rate the UI thread spends anyway.
    const quietMs = 3000;
    const quiet0 = cpuNs(pid);
    const quietT0 = Date.now();
    await sleep(quietMs);
    const quietNsPerMs = (cpuNs(pid) - quiet0) / (Date.now() - quietT0);
    // The same number of distinct keys each time, pressed and released in turn.
    const names = 'asdfghjkl'.split('');
    const list = Array.from({ length: keys }, (_, i) => names[i % names.length]);
    // FW_KEYRATE_PERF=file records the UI thread's stacks while typing.
    const perf = process.env.FW_KEYRATE_PERF
      ? spawn('perf', ['record', '-g', '-t', String(pid), '-o', process.env.FW_KEYRATE_PERF], { stdio: 'ignore' })
      : null;
    if (perf) await sleep(500);
    const t0 = Date.now();
    const typing0 = cpuNs(pid);
    await app.xdotool('key', '--delay', String(KEY_DELAY_MS), ...list);
    const typedMs = Date.now() - t0;
    // Wait until what is on its way has landed (or stops coming).
    let last = -1;
    for (let i = 0; i < 100; i += 1) {
      const now = await arrived();
      if (now === last && now >= other.presses()) break;
      last = now;
      await sleep(300);
    }
    const spanMs = Date.now() - t0;
    const typing = cpuNs(pid) - typing0;
    if (perf) {
      perf.kill('SIGINT');
      await new Promise((r) => perf.on('exit', r));
    }
    // The same span without typing.
    const idle0 = cpuNs(pid);
    await sleep(spanMs);
    const idle = cpuNs(pid) - idle0;
    const delivered = other.presses();
    const main = await ask(app, 'main', 'window.__benchKeys');
    const pet = PET ? await ask(app, 'pet', 'window.__benchTaps') : main;
    return {
      rate: (delivered * 1000) / typedMs,
      delivered,
      main,
      pet,
      lost: Math.max(delivered - main, delivered - pet),
      uiUsPerKey: (typing - idle) / 1000 / Math.max(1, delivered),
      // Against the quiet span before typing: also counts what the pet
      // goes on painting after its typing.
      uiUsPerKeyQuiet: (typing - quietNsPerMs * spanMs) / 1000 / Math.max(1, delivered),
      typingMs: spanMs,
      typingCpuMs: typing / 1e6,
      idleCpuMs: idle / 1e6,
      quietCpuMs: (quietNsPerMs * spanMs) / 1e6,
    };
  } finally {
    if (other) other.stop();
    await app.stop();
    profile.remove();
  }
}

const builds = comparedBuilds();
const r = Object.fromEntries(builds.map(([name]) => [name, []]));
const display = await startDisplay();
try {
  for (let i = 0; i < runs; i += 1) {
    const line = [];
    for (const [name, binary] of builds) {
      const x = await one(display.display, binary);
      r[name].push(x);
      line.push(
        `${name}: ${fmt(x.rate, 0)} keys/s, X delivered ${x.delivered}, main ${x.main}, pet ${x.pet}, UI thread ${fmt(x.uiUsPerKey, 1)} µs/key (${fmt(x.uiUsPerKeyQuiet, 1)} against the quiet span before; CPU ms over ${x.typingMs} ms: typing ${fmt(x.typingCpuMs, 0)}, after ${fmt(x.idleCpuMs, 0)}, before ${fmt(x.quietCpuMs, 0)})`,
      );
    }
    console.log(`run ${i + 1}: ${line.join(' | ')}`);
  }
} finally {
  await display.stop();
}
const out = { runs, keys };
for (const [name] of builds) {
  const m = (key) => median(r[name].map((x) => x[key]));
  out[name] = {
    keysPerSecond: m('rate'),
    uiThreadUsPerKey: m('uiUsPerKey'),
    uiThreadUsPerKeyAgainstQuiet: m('uiUsPerKeyQuiet'),
    lostMost: Math.max(...r[name].map((x) => x.lost)),
  };
}
console.log(JSON.stringify(out, null, 2));
