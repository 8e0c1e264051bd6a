// Start-up benchmark: time from starting the FernWick process to its main
// window being shown (mapped on the X server) and to its page answering a
// command, over several runs with a fresh data directory each; medians, and
// the ratio to a baseline measured in the same run (Debian's Chromium,
// headless, from start to its DevTools endpoint answering), since these
// machines are shared and noisy. Also the CPU and memory of the whole process
// tree once it is idle (read from /proc).
//
//   node bench/startup.mjs [runs]          (default 5; needs a build)
import { spawn, execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startDisplay, makeProfile, launch, freePort, App, APP } from '../tests/e2e/harness.mjs';

const runs = Number(process.argv[2] || 5);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };

function visibleWindow(display) {
  return new Promise((resolve) => execFile('xdotool', ['search', '--onlyvisible', '--name', '^FernWick$'],
    { env: { ...process.env, DISPLAY: display } }, (error, stdout) => resolve(!error && stdout.trim() !== '')));
}

async function fetchOk(url) {
  try { return (await fetch(url)).ok; } catch { return false; }
}

// --- the process tree's CPU and memory, the way shared/tools/tree-usage.py reads them
function treePids(root) {
  const parent = new Map();
  for (const p of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(p)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, 'utf8');
      parent.set(Number(p), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {}
  }
  const out = [root];
  for (let i = 0; i < out.length; i++) for (const [p, pp] of parent) if (pp === out[i]) out.push(p);
  return out;
}
function cpuTicks(pids) {
  let total = 0;
  for (const p of pids) {
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      total += Number(f[11]) + Number(f[12]);
    } catch {}
  }
  return total;
}
function memory(pids) {
  let pss = 0, rss = 0;
  for (const p of pids) {
    try {
      const text = fs.readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      pss += Number(/^Pss:\s+(\d+)/m.exec(text)?.[1] || 0);
      rss += Number(/^Rss:\s+(\d+)/m.exec(text)?.[1] || 0);
    } catch {}
  }
  return { pss: pss / 1024, rss: rss / 1024 };
}
async function treeUsage(pid, warmupS, windowS) {
  await sleep(warmupS * 1000);
  const pids = treePids(pid);
  const t0 = cpuTicks(pids);
  await sleep(windowS * 1000);
  const t1 = cpuTicks(treePids(pid));
  const hz = 100;
  return { cpu: ((t1 - t0) / hz / windowS) * 100, ...memory(treePids(pid)), processes: treePids(pid).length };
}

async function fernwickOnce(display) {
  const profile = makeProfile();
  const cdpPort = await freePort();
  const t0 = performance.now();
  const proc = launch({ display, profile, cdpPort });
  let shown = null;
  while (shown === null) {
    if (proc.child.exitCode !== null) throw new Error(`FernWick ended: ${proc.stderr.slice(-1000)}`);
    if (await visibleWindow(display)) shown = performance.now() - t0;
    else await sleep(10);
    if (performance.now() - t0 > 60000) throw new Error('the main window did not show within 60 s');
  }
  const app = new App({ display, profile, proc, ownDisplay: null, keepProfile: false });
  await app.ready('main');
  const answer = await app.invoke('main', 'settings', { section: 'app' });
  if (!answer.ok) throw new Error(answer.error);
  const ready = performance.now() - t0;
  return { shown, ready, app };
}

async function chromiumOnce() {
  const port = await freePort();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fernwick-bench-chromium-'));
  const t0 = performance.now();
  const child = spawn('/usr/bin/chromium', ['--headless=new', '--no-sandbox', `--remote-debugging-port=${port}`,
    `--user-data-dir=${dir}`, 'about:blank'], { stdio: 'ignore' });
  while (!(await fetchOk(`http://127.0.0.1:${port}/json/version`))) {
    await sleep(10);
    if (performance.now() - t0 > 60000) break;
  }
  const t = performance.now() - t0;
  child.kill('SIGKILL');
  await new Promise((r) => child.once('exit', r));
  fs.rmSync(dir, { recursive: true, force: true });
  return t;
}

if (!fs.existsSync(APP)) {
  console.error(`bench: ${APP} is not built (cmake --build build)`);
  process.exit(1);
}
const display = await startDisplay();
const shown = [], ready = [], baseline = [];
let usage = null;
try {
  for (let i = 0; i < runs; i++) {
    baseline.push(await chromiumOnce());
    const run = await fernwickOnce(display.display);
    shown.push(run.shown);
    ready.push(run.ready);
    if (i === runs - 1) usage = await treeUsage(run.app.proc.child.pid, 2, 3);
    await run.app.stop();
    console.log(`run ${i + 1}: shown ${run.shown.toFixed(0)} ms, page answers ${run.ready.toFixed(0)} ms, ` +
      `chromium baseline ${baseline[i].toFixed(0)} ms`);
  }
} finally {
  await display.stop();
}
const m = { shown: median(shown), ready: median(ready), baseline: median(baseline) };
console.log(`median over ${runs} runs: main window shown ${m.shown.toFixed(0)} ms ` +
  `(${(m.shown / m.baseline).toFixed(2)} x the Chromium baseline of ${m.baseline.toFixed(0)} ms), ` +
  `page answering a command ${m.ready.toFixed(0)} ms`);
if (usage) {
  console.log(`idle after start-up: ${usage.cpu.toFixed(1)} % of one core, PSS ${usage.pss.toFixed(0)} MiB, ` +
    `RSS ${usage.rss.toFixed(0)} MiB, ${usage.processes} processes`);
}
