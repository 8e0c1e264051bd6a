// Soak: how often FernWick ends by itself with the pet on and idle, the way a
// desktop companion spends its day. Each instance is a real app on its own
// X server and profile, the pet on and seated, the login prompt closed and
// nothing else of FernWick's open; instances run side by side so that hours
// of pet accumulate in less wall time. An app that ends is recorded (signal
// or exit code, minutes since it started, its last error lines, a core's top
// frames when one is left) and started again, until the time is up.
//
//   node bench/soak.mjs MINUTES [instances=2]
//
//   FW_SOAK_ENV="A=1 B=2"  extra environment for the app (a switch under test)
//   FW_SOAK_BUSY=N         N spinners of normal priority meanwhile (0 = none;
//                          "all" = one per core), stopped at the end
//   FW_SOAK_LABEL=name     the name of the record, build/reports/soak-<name>.jsonl
//   FW_APP=/path           another build of the app (a before and after)
//
// The run takes a network namespace of its own (the apps listen on fixed
// loopback ports) unless FW_SOAK_NETNS is set. A restart of the app by its
// own supervisor ("FernWick 重新启动" on its error stream) counts as an end too:
// the crash happened, the user just did not lose the program.
import { execFile, execFileSync, spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

if (!process.env.FW_SOAK_NETNS) {
  const probe = spawnSync('unshare', ['-n', 'true']);
  if (probe.status === 0) {
    const r = spawnSync(
      'unshare',
      ['-n', 'bash', '-c', 'ip link set lo up && exec "$0" "$@"', process.execPath, ...process.argv.slice(1)],
      { stdio: 'inherit', env: { ...process.env, FW_SOAK_NETNS: '1' } },
    );
    process.exit(r.status ?? 1);
  }
  console.error('soak: no network namespace of its own (unshare -n fails); running in the shared one');
}

const {
  APP,
  BUILD,
  RESTART_LINE: restartLine,
  makeProfile,
  startApp,
  startDisplay,
  until,
  busyCores,
} = await import('../tests/e2e/harness.mjs');

const { COUNT_FRAMES, ask } = await import('./floor.mjs');
const RENDERER = `(() => {
  const gl = document.createElement('canvas').getContext('webgl');
  if (!gl) return 'no WebGL';
  const info = gl.getExtension('WEBGL_debug_renderer_info');
  const text = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
  const lose = gl.getExtension('WEBGL_lose_context');
  if (lose) lose.loseContext();
  return text;
})()`;

const minutes = Number(process.argv[2] || 30);
const instances = Number(process.argv[3] || 2);
const label = process.env.FW_SOAK_LABEL || 'soak';
const busyText = process.env.FW_SOAK_BUSY || '0';
const spinnerCount = busyText === 'all' ? os.availableParallelism() : Number(busyText) || 0;
const extraEnv = Object.fromEntries(
  (process.env.FW_SOAK_ENV || '')
    .split(/\s+/)
    .filter(Boolean)
    .map((pair) => [pair.slice(0, pair.indexOf('=')), pair.slice(pair.indexOf('=') + 1)]),
);
if (!fs.existsSync(APP)) {
  console.error(`soak: ${APP} is not built`);
  process.exit(1);
}
const REPORTS = path.join(BUILD, 'reports');
fs.mkdirSync(REPORTS, { recursive: true });
const RECORD = path.join(REPORTS, `soak-${label}.jsonl`);
const record = (entry) => fs.appendFileSync(RECORD, `${JSON.stringify({ label, ...entry })}\n`);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The app through a small shell that lets the kernel keep a core (in the
// profile's folder, which is the app's working folder).
const wrapperDir = fs.mkdtempSync(path.join(os.tmpdir(), 'fernwick-soak-'));
const WRAPPER = path.join(wrapperDir, 'FernWick');
fs.writeFileSync(WRAPPER, `#!/bin/sh\nulimit -c unlimited 2>/dev/null\nexec ${JSON.stringify(APP)} "$@"\n`, {
  mode: 0o755,
});
const corePattern = (() => {
  try {
    return fs.readFileSync('/proc/sys/kernel/core_pattern', 'utf8').trim();
  } catch {
    return '';
  }
})();

// The top frames of a core left in `folder`, then the core is removed.
function coreFrames(folder) {
  if (!corePattern || corePattern.startsWith('|')) return null;
  let cores = [];
  try {
    cores = fs.readdirSync(folder).filter((f) => /^core(\.\d+)?$/.test(f));
  } catch {}
  if (!cores.length) return null;
  const file = path.join(folder, cores[0]);
  let frames = null;
  try {
    const out = execFileSync(
      'gdb',
      [
        '-batch',
        '-nx',
        '-ex',
        'set pagination off',
        '-ex',
        'info proc mappings',
        '-ex',
        'bt 40',
        '-ex',
        'info threads',
        '-ex',
        'thread apply all bt 8',
        APP,
        file,
      ],
      { encoding: 'utf8', timeout: 180000, maxBuffer: 256 * 1024 * 1024, stdio: ['ignore', 'pipe', 'ignore'] },
    );
    // Every thread's stack goes beside the record: which other thread was
    // inside the driver at the moment of the fault.
    const stacks = path.join(REPORTS, `core-${label}-${Date.now()}.txt`);
    fs.writeFileSync(stacks, out);
    const lines = out.split('\n');
    const bt = [...new Set(lines.filter((l) => /^#\d+/.test(l)))];
    // Where the driver was loaded, so that its frames read as offsets
    // into swrast_dri.so (the same from run to run).
    const starts = lines
      .filter((l) => /^\s*0x[0-9a-f]+\s+0x[0-9a-f]+.*swrast_dri\.so/.test(l))
      .map((l) => BigInt(l.trim().split(/\s+/)[0]));
    const base = starts.length ? starts.reduce((a, b) => (b < a ? b : a)) : null;
    const offsets = base
      ? bt
          .map((l) => /^#(\d+)\s+(0x[0-9a-f]+) in \?\? \(\) from \S*swrast_dri\.so/.exec(l))
          .filter(Boolean)
          .map((m) => `#${m[1]} swrast_dri.so+0x${(BigInt(m[2]) - base).toString(16)}`)
      : [];
    frames = { bt, offsets, stacks, thread: (out.match(/Core was generated[^\n]*\n[^\n]*/) || [])[0] };
  } catch (error) {
    frames = { error: String(error.message).slice(0, 300) };
  }
  for (const c of cores) fs.rmSync(path.join(folder, c), { force: true });
  return frames;
}

const loads = [];
const loadTimer = setInterval(() => loads.push(os.loadavg()[0]), 60000);
loads.push(os.loadavg()[0]);

const deadline = Date.now() + minutes * 60000;
const ends = [];
let petMs = 0;

async function instance(index) {
  const display = await startDisplay();
  try {
    while (Date.now() < deadline - 60000) {
      const profile = makeProfile();
      profile.write(
        'config/vossel-preview.json',
        JSON.stringify({ app: {}, pet: { enabled: true, petType: 'cat' }, widget: {}, workshop: {} }),
      );
      let app;
      try {
        app = await startApp({ display: display.display, profile, env: extraEnv, app: WRAPPER });
        await until('the login prompt', () => ask(app, 'main', 'Boolean(document.querySelector(".auth-code-box"))'), {
          timeout: 120000,
        });
        await ask(app, 'main', 'if (modal) closeModal(); true');
        await until('the cat', () => ask(app, 'pet', 'Boolean(document.querySelector("canvas"))'), {
          timeout: 120000,
        });
      } catch (error) {
        const ended = app && (app.proc.child.exitCode !== null || app.proc.child.signalCode !== null);
        record({ instance: index, event: 'start-failed', error: String(error.message).slice(0, 500), ended });
        console.log(`[${index}] start failed: ${String(error.message).split('\n')[0]}`);
        if (app) await app.stop().catch(() => {});
        profile.remove();
        if (!ended) continue;
        await sleep(5000);
        continue;
      }
      // What the pet paints with, and how often, so that a switch that
      // stops the crash by not painting is told as such.
      let painting = null;
      try {
        await ask(app, 'pet', COUNT_FRAMES);
        const f0 = await ask(app, 'pet', 'window.__benchFrames');
        await sleep(10000);
        const fps = ((await ask(app, 'pet', 'window.__benchFrames')) - f0) / 10;
        const renderer = await ask(app, 'pet', RENDERER);
        painting = { fps, renderer };
      } catch (error) {
        painting = { error: String(error.message).slice(0, 200) };
      }
      record({ instance: index, event: 'pet-on', pid: app.proc.child.pid, painting, load: os.loadavg()[0] });
      console.log(
        `[${index}] the pet is on (pid ${app.proc.child.pid}, ${JSON.stringify(painting)}, load ${os.loadavg()[0].toFixed(1)})`,
      );
      // Nothing is asked of the app from here on: the DevTools sockets stay
      // open and quiet.
      const started = Date.now();
      let restarts = 0;
      let seenRestarts = 0;
      const watchRestarts = setInterval(() => {
        const found = app.proc.stderr.match(restartLine) || [];
        for (const line of found.slice(seenRestarts)) {
          restarts += 1;
          const entry = {
            instance: index,
            event: 'restart',
            minutes: (Date.now() - started) / 60000,
            line,
            stderr: app.proc.stderr.slice(-1500).split('\n').slice(-20),
            // The kernel has written the crashed program's core before its
            // supervisor learnt of the end.
            core: coreFrames(profile.root),
            load: os.loadavg()[0],
          };
          ends.push(entry);
          record(entry);
          console.log(`[${index}] the app restarted itself after ${entry.minutes.toFixed(1)} min: ${line}`);
        }
        seenRestarts = found.length;
      }, 2000);
      const outcome = await Promise.race([
        app.exited.then((end) => ({ end })),
        sleep(Math.max(0, deadline - Date.now())).then(() => null),
      ]);
      clearInterval(watchRestarts);
      const lived = Date.now() - started;
      petMs += lived;
      if (outcome) {
        const { code, signal } = outcome.end;
        const entry = {
          instance: index,
          event: 'end',
          signal,
          code,
          minutes: lived / 60000,
          stderr: app.proc.stderr.slice(-3000).split('\n').slice(-30),
          core: coreFrames(profile.root),
          load: os.loadavg()[0],
        };
        ends.push(entry);
        record(entry);
        console.log(`[${index}] the app ended (${signal ?? code}) after ${entry.minutes.toFixed(1)} min`);
        app.proc.stopping = true;
      } else {
        record({ instance: index, event: 'lived', minutes: lived / 60000, restarts });
      }
      await app.stop().catch(() => {});
      profile.remove();
    }
  } finally {
    await display.stop();
  }
}

const busy = spinnerCount > 0 ? busyCores(spinnerCount) : null;
const started = new Date().toISOString();
try {
  await Promise.all(Array.from({ length: instances }, (_, i) => instance(i)));
} finally {
  if (busy) await busy.stop();
  clearInterval(loadTimer);
  fs.rmSync(wrapperDir, { recursive: true, force: true });
}
const hours = petMs / 3600000;
const crashes = ends.filter((e) => e.event === 'restart' || e.signal).length;
const summary = {
  label,
  started,
  app: APP,
  env: extraEnv,
  spinners: spinnerCount,
  instances,
  minutes,
  petHours: Number(hours.toFixed(3)),
  ends: ends.map((e) => ({ event: e.event, signal: e.signal ?? null, code: e.code ?? null, minutes: e.minutes })),
  crashes,
  crashesPerHour: hours > 0 ? Number((crashes / hours).toFixed(2)) : null,
  load: {
    mean: Number((loads.reduce((a, b) => a + b, 0) / loads.length).toFixed(1)),
    min: Number(Math.min(...loads).toFixed(1)),
    max: Number(Math.max(...loads).toFixed(1)),
    cores: os.availableParallelism(),
  },
};
record({ event: 'summary', ...summary });
console.log(JSON.stringify(summary, null, 2));
process.exit(0);
