// Idle cost of the live pet: CPU (percent of one core) and PSS/RSS memory of
// the whole FernWick process tree with the pet shown and no input, against
// the same app with the pet off, measured in the same run (these machines are
// shared and noisy: compare the two, not the absolute figures).
//
//   node bench/pet-idle.mjs [runs] [window_s]      (default 3 runs, 30 s; needs a build)
import { execFile } from 'node:child_process';
import path from 'node:path';
import { startApp, startDisplay, makeProfile, ROOT } from '../tests/e2e/harness.mjs';

const runs = Number(process.argv[2] || 3);
const windowS = Number(process.argv[3] || 30);
// The shared measuring tool lives beside the checkout (../shared/tools).
const TREE_USAGE = process.env.FW_TREE_USAGE || path.join(ROOT, '..', 'shared', 'tools', 'tree-usage.py');
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };

function treeUsage(pid) {
  return new Promise((resolve, reject) => execFile('python3', [TREE_USAGE, String(pid), '5', String(windowS)],
    (error, stdout) => {
      if (error) return reject(error);
      const [cpu, pss, rss, procs] = stdout.trim().split(/\s+/).map(Number);
      resolve({ cpu, pss, rss, procs });
    }));
}

async function measure(display, petEnabled) {
  const profile = makeProfile();
  profile.write('config/vossel-preview.json', JSON.stringify({ app: {}, pet: { enabled: petEnabled, petType: 'cat' }, widget: {}, workshop: {} }));
  const app = await startApp({ display, profile });
  try {
    if (petEnabled) {
      await app.evaluate('pet', `new Promise((resolve) => {
        const check = () => (document.querySelector('canvas') ? resolve(true) : setTimeout(check, 200));
        check();
      })`, { timeout: 60000 });
    }
    return await treeUsage(app.proc.child.pid);
  } finally {
    await app.stop();
    profile.remove();
  }
}

const display = await startDisplay();
const results = { pet: [], off: [] };
try {
  for (let i = 0; i < runs; i += 1) {
    results.off.push(await measure(display.display, false));
    results.pet.push(await measure(display.display, true));
  }
} finally {
  await display.stop();
}
const summary = (list) => ({
  cpuPercent: median(list.map((r) => r.cpu)),
  pssMiB: median(list.map((r) => r.pss)),
  rssMiB: median(list.map((r) => r.rss)),
});
const pet = summary(results.pet);
const off = summary(results.off);
console.log(JSON.stringify({ runs, windowS, petShown: pet, petOff: off,
  cpuRatio: off.cpuPercent > 0 ? pet.cpuPercent / off.cpuPercent : null,
  pssExtraMiB: pet.pssMiB - off.pssMiB }, null, 2));
