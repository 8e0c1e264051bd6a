// Where the idle desktop pet's time goes: the CPU of each process of the
// tree (browser, pet renderer, GPU, others) over one window, and the pet
// page's JavaScript self time by function from a sampling profile.
//
//   node bench/pet-profile.mjs [window_s=15] [top=30]
//   FW_PROFILE_MINIMISED=1 ...   the same with the pet window minimised, without
//             the JavaScript profiles (their sampling costs more than a hidden page)
import fs from 'node:fs';
import os from 'node:os';
import { startApp, startDisplay, makeProfile, until } from '../tests/e2e/harness.mjs';
import { COUNT_FRAMES, processKind, processTree, threadTicks, ask } from './floor.mjs';

const windowS = Number(process.argv[2] || 15);
const top = Number(process.argv[3] || 30);
const HZ = 100;

function ticks(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(f[11]) + Number(f[12]);
  } catch {
    return 0;
  }
}
// Ticks of each thread of a process, by thread name.
const threads = (pid) => new Map(threadTicks(pid).map(([tid, name, t]) => [`${name}#${tid}`, t]));
const kind = processKind;

const display = await startDisplay();
const profile = makeProfile();
profile.write(
  'config/vossel-preview.json',
  JSON.stringify({ app: {}, pet: { enabled: true, petType: 'cat' }, widget: {}, workshop: {} }),
);
const app = await startApp({ display: display.display, profile });
try {
  await until('the login prompt', () => ask(app, 'main', 'Boolean(document.querySelector(".auth-code-box"))'), {
    timeout: 60000,
  });
  await ask(app, 'main', 'if (modal) closeModal(); true');
  await until('the cat', () => ask(app, 'pet', 'Boolean(document.querySelector("canvas"))'), { timeout: 90000 });
  if (process.env.FW_PROFILE_MINIMISED) {
    const id = (await app.xdotool('search', '--name', '^FernWick pet$')).split('\n')[0];
    await app.xdotool('windowminimize', id);
  }
  await new Promise((r) => setTimeout(r, 5000));
  const js = !process.env.FW_PROFILE_MINIMISED;
  const client = await app.client('pet');
  if (js) {
    await client.Profiler.enable();
    await client.Profiler.setSamplingInterval({ interval: 250 });
  }
  const pids = processTree(app.proc.child.pid);
  const before = new Map(pids.map((p) => [p, ticks(p)]));
  const threadsBefore = new Map(pids.map((p) => [p, threads(p)]));
  await ask(app, 'pet', COUNT_FRAMES);
  const frames0 = await ask(app, 'pet', 'window.__benchFrames');
  const t0 = Date.now();
  const mainClient = await app.client('main');
  if (js) {
    await mainClient.Profiler.enable();
    await mainClient.Profiler.start();
    await client.Profiler.start();
  }
  await new Promise((r) => setTimeout(r, windowS * 1000));
  const prof = js ? (await client.Profiler.stop()).profile : null;
  const mainProf = js ? (await mainClient.Profiler.stop()).profile : null;
  const seconds = (Date.now() - t0) / 1000;
  const fps = ((await ask(app, 'pet', 'window.__benchFrames')) - frames0) / seconds;
  console.log(`painted frames: ${fps.toFixed(1)} per second`);
  const perKind = {};
  for (const p of pids) {
    const k = kind(p);
    perKind[k] = (perKind[k] ?? 0) + (ticks(p) - before.get(p)) / HZ / seconds;
  }
  console.log('CPU % of one core by process kind:');
  const byThread = new Map();
  for (const p of pids) {
    const k = kind(p);
    for (const [name, t] of threads(p)) {
      const key = `${k}/${name.split('#')[0]}`;
      const t0 = threadsBefore.get(p)?.get(name) ?? 0;
      byThread.set(key, (byThread.get(key) ?? 0) + (t - t0) / HZ / seconds);
    }
  }
  for (const [k, v] of Object.entries(perKind).sort((a, b) => b[1] - a[1]))
    console.log(`  ${k}: ${(v * 100).toFixed(1)}`);

  console.log('CPU % of one core by thread:');
  for (const [k, v] of [...byThread].sort((a, b) => b[1] - a[1]).slice(0, 15))
    if (v > 0.0005) console.log(`  ${k}: ${(v * 100).toFixed(1)}`);

  for (const p of pids) {
    const v = (ticks(p) - before.get(p)) / HZ / seconds;
    if (v > 0.001) console.log(`  process ${p} ${kind(p)}: ${(v * 100).toFixed(1)}`);
  }
  if (js) {
    summarise('pet', prof, seconds);
    summarise('main', mainProf, seconds);
    fs.writeFileSync(`${os.tmpdir()}/pet-profile.cpuprofile`, JSON.stringify(prof));
  }
} finally {
  await app.stop();
  profile.remove();
  await display.stop();
}

// Self time by function from the samples.
function summarise(label, prof, seconds) {
  const byId = new Map(prof.nodes.map((n) => [n.id, n]));
  const dt = prof.timeDeltas;
  const self = new Map();
  let total = 0;
  for (let i = 0; i < prof.samples.length; i += 1) {
    const node = byId.get(prof.samples[i]);
    const f = node.callFrame;
    const url = f.url.replace(/^.*\/(web|vendor)\//, '');
    const key = `${f.functionName || '(anon)'} ${url}:${f.lineNumber + 1}`;
    const ms = (dt[i + 1] ?? 0) / 1000;
    self.set(key, (self.get(key) ?? 0) + ms);
    total += ms;
  }
  const idle = self.get('(idle) :0') ?? 0;
  console.log(
    `${label} page JS: ${((total - idle) / seconds / 10).toFixed(1)} % of one core busy (of ${total.toFixed(0)} ms)`,
  );
  for (const [k, v] of [...self].sort((a, b) => b[1] - a[1]).slice(0, top))
    console.log(`  ${((v / seconds) * 1).toFixed(2).padStart(7)} ms/s  ${k}`);
}
