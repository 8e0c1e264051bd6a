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

// `promise`, or an error naming `what` once `seconds` have passed: no wait
// of a bench hangs for ever.
export function within(what, promise, seconds = 60) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(
      () => reject(new Error(`bench: timed out after ${seconds} s waiting for ${what}`)),
      seconds * 1000,
    );
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// App.evaluate within a time-out: a page promise that never settles fails
// naming `what` (by default the expression's start).
export function ask(app, label, expression, { what = expression.trim().slice(0, 60), seconds = 60 } = {}) {
  return within(`${label}: ${what}`, app.evaluate(label, expression, { timeout: seconds * 1000 }), seconds);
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

// A process's kind: its --type= switch (renderer, zygote, gpu-process, ...),
// "browser" without one, "?" once the process is gone.
export function processKind(pid) {
  try {
    const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
    const type = cmd.find((a) => a.startsWith('--type='));
    return type ? type.slice(7) : 'browser';
  } catch {
    return '?';
  }
}

// CPU ticks (user and system) of each thread of a process: [tid, name, ticks],
// the name without the digits and colons a pool puts at its end.
export function threadTicks(pid) {
  const out = [];
  let tids = [];
  try {
    tids = fs.readdirSync(`/proc/${pid}/task`);
  } catch {}
  for (const tid of tids) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')).replace(/[\d:]+$/, '');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      out.push([tid, name, Number(f[11]) + Number(f[12])]);
    } catch {}
  }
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
    execFile(
      'python3',
      [TREE_USAGE, String(pid), String(warmupS), String(windowS)],
      { timeout: (warmupS + windowS + 60) * 1000 },
      (error, stdout) => {
        if (error) return reject(new Error(`bench: reading the usage of ${pid} failed: ${error.message}`));
        const [cpu, pss, rss, procs] = stdout.trim().split(/\s+/).map(Number);
        resolve({ cpu, pss, rss, procs });
      },
    ),
  );
}

// Counts the frames a WebGL page paints: the animation frames in which it
// issued a draw call (a frame may clear or render several times: a painted
// scene with a pass of its own over it is still one frame). The same wrapper
// goes into FernWick's pet page and the floor's scene, so both pay for it alike.
export const COUNT_FRAMES = `(() => {
  if (window.__benchFrames !== undefined) return true;
  window.__benchFrames = 0;
  let drew = false;
  for (const C of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!C) continue;
    for (const name of ['drawElements', 'drawArrays']) {
      const draw = C.prototype[name];
      C.prototype[name] = function (...args) { drew = true; return draw.apply(this, args); };
    }
  }
  const frame = () => {
    if (drew) window.__benchFrames += 1;
    drew = false;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  return true;
})()`;

// Usage of the tree and frames painted by `label` over the same window;
// `atStart` runs right before the window begins (after the warm-up).
export async function usageWithFrames(app, label, warmupS, windowS, atStart = null) {
  const counting = label ? ask(app, label, COUNT_FRAMES) : Promise.resolve(false);
  await counting;
  await new Promise((r) => setTimeout(r, warmupS * 1000));
  if (atStart) await atStart();
  const before = label ? await ask(app, label, 'window.__benchFrames') : 0;
  const t0 = performance.now();
  const usage = await treeUsage(app.proc.child.pid, 0, windowS);
  const after = label ? await ask(app, label, 'window.__benchFrames') : 0;
  const seconds = (performance.now() - t0) / 1000;
  const fps = label ? (after - before) / seconds : NaN;
  // CPU milliseconds of the whole tree per painted frame.
  const cpuMsPerFrame = fps > 0 ? ((usage.cpu / 100) * 1000) / fps : NaN;
  return { ...usage, fps, cpuMsPerFrame };
}

// Triangles and draw calls of one painted frame, counted for a second.
export const COUNT_DRAWS = `new Promise((resolve) => {
  const C = window.WebGL2RenderingContext || window.WebGLRenderingContext;
  const P = C.prototype, de = P.drawElements, da = P.drawArrays;
  let tris = 0, draws = 0; const f0 = window.__benchFrames;
  P.drawElements = function (mode, count, ...rest) { if (mode === this.TRIANGLES) tris += count / 3; draws += 1; return de.call(this, mode, count, ...rest); };
  P.drawArrays = function (mode, first, count) { if (mode === this.TRIANGLES) tris += count / 3; draws += 1; return da.call(this, mode, first, count); };
  setTimeout(() => {
    P.drawElements = de; P.drawArrays = da;
    const frames = Math.max(1, window.__benchFrames - f0);
    resolve({ triangles: Math.round(tris / frames), draws: Math.round(draws / frames) });
  }, 1500);
})`;

// Installed in FernWick's pet page: records the paint interval the cat's
// frame-rate rule asks for on every animation frame (the interval its paint
// clock is asked about), as time at each rate and as a schedule of changes,
// and can hold the paint clock at a fixed rate instead (__benchRate.hold = 30
// or 60; 0 follows the rule). The state machine still ticks on every frame.
export const RATE_PROBE = `(async () => {
  if (window.__benchRate) return true;
  const rate = (window.__benchRate = { hold: 0, at60: 0, at30: 0, lastT: null, lastInterval: null, changes: [], cat: null });
  const install = (cat) => {
    rate.cat = cat;
    const clock = cat.frameClock;
    const due = clock.due;
    clock.due = function (t, interval) {
      if (rate.lastT !== null) rate[rate.lastInterval < 25 ? 'at60' : 'at30'] += t - rate.lastT;
      if (interval !== rate.lastInterval) rate.changes.push([t, interval]);
      rate.lastT = t;
      rate.lastInterval = interval;
      return due.call(this, t, rate.hold ? 1000 / rate.hold : interval);
    };
  };
  // The page runs the renderer from its bundle, a module instance no import
  // from here reaches. A painted frame calls its pose steps with the renderer
  // as this (step.call(this, frame)): Function.prototype.call is watched
  // until one such call hands over the renderer, then put back.
  const call = Function.prototype.call;
  const isRenderer = (x) =>
    x && typeof x === 'object' && typeof x.renderFrame === 'function' && x.frameClock && typeof x.frameClock.due === 'function';
  const found = await new Promise((resolve) => {
    const timer = setTimeout(() => {
      Function.prototype.call = call;
      resolve(null);
    }, 30000);
    Function.prototype.call = function (self, ...args) {
      if (isRenderer(self)) {
        Function.prototype.call = call;
        clearTimeout(timer);
        resolve(self);
      }
      return Reflect.apply(this, self, args);
    };
  });
  if (!found) throw new Error('bench: the pet page painted no frame of its renderer within 30 s');
  install(found);
  return true;
})()`;

// A snapshot of the probe's counters; rateWindow(a, b) is the window between
// two: the time-weighted rate the rule asked for and its schedule of changes
// as [ms from the window's start, interval ms].
export const RATE_SNAPSHOT = `(() => {
  const r = window.__benchRate;
  return { at60: r.at60, at30: r.at30, t: r.lastT, interval: r.lastInterval, changes: r.changes.length, list: r.changes.slice(-4000) };
})()`;
export function rateWindow(a, b) {
  const t60 = b.at60 - a.at60;
  const t30 = b.at30 - a.at30;
  const asked = t60 + t30 > 0 ? (60 * t60 + 30 * t30) / (t60 + t30) : NaN;
  const schedule = [[0, a.interval]];
  for (const [t, interval] of b.list) if (t > a.t) schedule.push([t - a.t, interval]);
  return { asked, share60: t60 + t30 > 0 ? t60 / (t60 + t30) : NaN, schedule };
}
