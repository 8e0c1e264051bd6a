// The floor program (build/fernwick_floor, a bare Qt WebEngine program with
// FernWick's windows) and the measuring helpers the benchmarks share: the
// CPU and memory of a process tree read from /proc, painted WebGL frames
// counted in a page, medians and ratios.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { App, BUILD, ROOT, freePort, launch, makeProfile } from '../tests/e2e/harness.mjs';

export const FLOOR = path.join(BUILD, 'fernwick_floor');
// The shared measuring tool lives beside the checkout (../shared/tools), or
// beside the checkout's parent for a worktree.
export const TREE_USAGE =
  process.env.FW_TREE_USAGE ||
  [path.join(ROOT, '..', 'shared'), path.join(ROOT, '..', '..', 'shared')]
    .map((dir) => path.join(dir, 'tools', 'tree-usage.py'))
    .find((file) => fs.existsSync(file));

export const median = (xs) => {
  const s = [...xs].filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (!s.length) return NaN;
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
export const ratio = (a, b) => (b > 0 ? a / b : NaN);
export const fmt = (x, digits = 2) => (Number.isFinite(x) ? x.toFixed(digits) : 'n/a');

export function requireBuilt(...files) {
  for (const file of files) {
    if (!fs.existsSync(file)) {
      console.error(`bench: ${file} is not built (cmake -S . -B build -DFW_BENCH=ON && cmake --build build)`);
      process.exit(1);
    }
  }
}

// launch() with another binary: the same environment, the floor's executable.
export async function launchFloor({ display, args = [] }) {
  const { spawn } = await import('node:child_process');
  const profile = makeProfile();
  const cdpPort = await freePort();
  const child = spawn(FLOOR, args, {
    cwd: profile.root,
    env: {
      ...process.env,
      DISPLAY: display,
      HOME: profile.home,
      XDG_RUNTIME_DIR: profile.runtime,
      XDG_CACHE_HOME: path.join(profile.home, '.cache'),
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${cdpPort}`,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const proc = { child, stdout: '', stderr: '', cdpPort };
  child.stdout.setEncoding('utf8');
  child.stderr.setEncoding('utf8');
  child.stdout.on('data', (d) => {
    proc.stdout += d;
  });
  child.stderr.on('data', (d) => {
    proc.stderr += d;
  });
  proc.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return new App({ display, profile, proc, ownDisplay: null, keepProfile: false });
}

// `pid` and every process below it, read from /proc.
export function processTree(pid) {
  const parent = new Map();
  for (const p of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(p)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, 'utf8');
      parent.set(Number(p), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {}
  }
  const out = [pid];
  for (let i = 0; i < out.length; i += 1) for (const [c, pp] of parent) if (pp === out[i]) out.push(c);
  return out;
}

// The builds a bench alternates: the one under test alone, or an older one
// (FW_BEFORE_APP) before it; [name, binary], undefined for this build's own.
export function comparedBuilds() {
  const before = process.env.FW_BEFORE_APP || null;
  return before
    ? [
        ['before', before],
        ['after', undefined],
      ]
    : [['app', undefined]];
}

// CPU (percent of one core) and PSS/RSS (MiB) of the tree under `pid`.
export function treeUsage(pid, warmupS, windowS) {
  return new Promise((resolve, reject) =>
    execFile('python3', [TREE_USAGE, String(pid), String(warmupS), String(windowS)], (error, stdout) => {
      if (error) return reject(error);
      const [cpu, pss, rss, procs] = stdout.trim().split(/\s+/).map(Number);
      resolve({ cpu, pss, rss, procs });
    }),
  );
}

// Counts the frames a WebGL page paints: every render of a three.js
// renderer with autoClear clears once. The same one-line wrapper goes into
// FernWick's pet page and the floor's scene, so both pay for it alike.
export const COUNT_FRAMES = `(() => {
  if (window.__benchFrames !== undefined) return true;
  window.__benchFrames = 0;
  for (const C of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!C) continue;
    const clear = C.prototype.clear;
    C.prototype.clear = function (bits) { window.__benchFrames += 1; return clear.call(this, bits); };
  }
  return true;
})()`;

// Usage of the tree and frames painted by `label` over the same window.
export async function usageWithFrames(app, label, warmupS, windowS) {
  const counting = label ? app.evaluate(label, COUNT_FRAMES) : Promise.resolve(false);
  await counting;
  await new Promise((r) => setTimeout(r, warmupS * 1000));
  const before = label ? await app.evaluate(label, 'window.__benchFrames') : 0;
  const t0 = performance.now();
  const usage = await treeUsage(app.proc.child.pid, 0, windowS);
  const after = label ? await app.evaluate(label, 'window.__benchFrames') : 0;
  const seconds = (performance.now() - t0) / 1000;
  const fps = label ? (after - before) / seconds : NaN;
  // CPU milliseconds of the whole tree per painted frame.
  const cpuMsPerFrame = fps > 0 ? ((usage.cpu / 100) * 1000) / fps : NaN;
  return { ...usage, fps, cpuMsPerFrame };
}
