// Cost of the winter skin's full-screen snow layer: CPU (percent of one
// core) of the whole FernWick process tree and the command round trip from
// the main page (median of many `settings` calls), with the skin off and on,
// alternating in one app and one run (these machines are shared and noisy:
// compare the two, not the absolute figures).
//
//   node bench/winter-skin.mjs [runs] [window_s]      (default 3 runs, 15 s; needs a build)
//
// With "memory" it measures instead what the scene keeps after it is off:
// the PSS (MiB) of the whole tree before the scene, with it (after it has
// snowed for a while) and a minute after it is turned off, in each run:
//   node bench/winter-skin.mjs memory [runs] [snow_s] [after_s]   (default 3 runs, 30 s, 60 s)
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { startApp, startDisplay, makeProfile, ROOT } from '../tests/e2e/harness.mjs';
import { ask } from './floor.mjs';

const memoryMode = process.argv[2] === 'memory';
const args = memoryMode ? process.argv.slice(3) : process.argv.slice(2);
const runs = Number(args[0] || 3);
const windowS = Number(args[1] || (memoryMode ? 30 : 15));
const afterS = Number(args[2] || 60);
// The shared measuring tool lives beside the checkout (../shared/tools; a
// worktree sits one folder deeper).
const TREE_USAGE =
  process.env.FW_TREE_USAGE ||
  [
    path.join(ROOT, '..', 'shared', 'tools', 'tree-usage.py'),
    path.join(ROOT, '..', '..', 'shared', 'tools', 'tree-usage.py'),
  ].find((file) => fs.existsSync(file));
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

// PSS of the whole tree, in MiB (the tool's second figure), over a short window.
function pssOf(pid) {
  return new Promise((resolve, reject) =>
    execFile('python3', [TREE_USAGE, String(pid), '0', '1'], (error, stdout) =>
      error ? reject(error) : resolve(Number(stdout.trim().split(/\s+/)[1])),
    ),
  );
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function cpuOf(pid) {
  return new Promise((resolve, reject) =>
    execFile(
      'python3',
      [TREE_USAGE, String(pid), '3', String(windowS)],
      { timeout: (windowS + 60) * 1000 },
      (error, stdout) => (error ? reject(error) : resolve(Number(stdout.trim().split(/\s+/)[0]))),
    ),
  );
}

// Round trips measured while the CPU window runs, one every 100 ms.
const roundTrips = (app) =>
  ask(
    app,
    'main',
    `(async () => {
  const out = [];
  const end = performance.now() + ${windowS * 1000};
  while (performance.now() < end) {
    const started = performance.now();
    await __FERNWICK__.invoke('settings', { section: 'app' });
    out.push(performance.now() - started);
    await new Promise((r) => setTimeout(r, 100));
  }
  return out;
})()`,
    { seconds: windowS + 60 },
  );

const setSkin = (app, on) =>
  ask(
    app,
    'main',
    `window.quorvaneApi.getDesktopSkin()
  .then((options) => window.quorvaneApi.enableDesktopSkin(${on}, { ...options, activeSkin: 'christmas-snow' }))
  .then(() => true)`,
    { seconds: 120 },
  );

const display = await startDisplay({ compositor: true });
const profile = makeProfile();
profile.write(
  'config/vossel-skin.json',
  JSON.stringify({
    config: { activeSkin: 'christmas-snow', background: 'transparent' },
    images: {},
    enabled: false,
  }),
);
const app = await startApp({ display: display.display, profile });
const snowing = () =>
  ask(
    app,
    'snow',
    `new Promise((resolve) => {
    const check = () => { const s = window.__fernwickSkinLayer && window.__fernwickSkinLayer.scene();
      return s && s.snow && s.snow.t > 1 ? resolve(true) : setTimeout(check, 200); };
    check();
  })`,
    { seconds: 120 },
  );

if (memoryMode) {
  const rows = [];
  try {
    await sleep(20000); // the start-up settles
    for (let i = 0; i < runs; i += 1) {
      const before = await pssOf(app.proc.child.pid);
      await setSkin(app, true);
      await snowing();
      await sleep(windowS * 1000);
      const withScene = await pssOf(app.proc.child.pid);
      await setSkin(app, false);
      await sleep(afterS * 1000);
      const after = await pssOf(app.proc.child.pid);
      rows.push({ before, withScene, after });
    }
  } finally {
    await app.stop();
    await display.stop();
    profile.remove();
  }
  const pick = (k) => Number(median(rows.map((r) => r[k])).toFixed(1));
  console.log(
    JSON.stringify(
      {
        runs: rows,
        pssMiB: { before: pick('before'), withScene: pick('withScene'), afterOff: pick('after') },
        keptAfterOffMiB: Number(median(rows.map((r) => r.after - r.before)).toFixed(1)),
      },
      null,
      2,
    ),
  );
  process.exit(0);
}

const results = { off: { cpu: [], trip: [] }, on: { cpu: [], trip: [] } };
try {
  for (let i = 0; i < runs; i += 1) {
    for (const on of [false, true]) {
      await setSkin(app, on);
      if (on) await snowing();
      const [cpu, trips] = await Promise.all([cpuOf(app.proc.child.pid), roundTrips(app)]);
      const bucket = on ? results.on : results.off;
      bucket.cpu.push(cpu);
      bucket.trip.push(median(trips));
    }
  }
} finally {
  await app.stop();
  await display.stop();
  profile.remove();
}
const summary = (r) => ({
  cpuPercent: median(r.cpu),
  roundTripMs: Number(median(r.trip).toFixed(2)),
  runs: r.cpu.length,
});
const off = summary(results.off);
const on = summary(results.on);
console.log(
  JSON.stringify(
    {
      off,
      on,
      cpuRatio: Number((on.cpuPercent / Math.max(1, off.cpuPercent)).toFixed(2)),
      roundTripRatio: Number((on.roundTripMs / Math.max(0.01, off.roundTripMs)).toFixed(2)),
    },
    null,
    2,
  ),
);
