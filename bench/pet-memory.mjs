// Memory of the idle desktop pet over half an hour: the PSS of the whole
// process tree (each process's smaps_rollup), sampled every minute from the
// app's start, by process kind, with what the pages hold beside it: the JS
// heap and DOM counters of each page, and the WebGL objects (buffers,
// textures, programs, framebuffers, renderbuffers) each context created and
// did not delete since the cat first showed. A leak shows as memory that
// keeps climbing after the first minutes (the anonymous memory says it
// without other programs' noise, see pssByProcess), and the page counters
// and the per-process figures at the end say where.
//
//   node bench/pet-memory.mjs [minutes=30] [print_every=3] [from=3]
//   FW_MEMORY_PAGE_HOOKS=0 ...  leaves the WebGL and frame counters out of the pages
//   run it in a network namespace of its own (the app's endpoints have fixed ports).
// Prints a line each print_every minutes and, at the end, PSS(last) / PSS(from)
// and the same ratio of the private and of the anonymous memory.
import fs from 'node:fs';
import { startApp, startDisplay, makeProfile, until, APP } from '../tests/e2e/harness.mjs';
import { COUNT_FRAMES, median, fmt, requireBuilt, processTree, ask } from './floor.mjs';

const minutes = Number(process.argv[2] || 30);
const printEvery = Number(process.argv[3] || 3);
const from = Number(process.argv[4] || 3);
requireBuilt(APP);

function type(pid) {
  const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
  const flag = cmd.find((a) => a.startsWith('--type='));
  return flag ? flag.slice(7) : 'browser';
}

// The engine forks its page renderers from a zygote, so they keep the
// zygote's command line: a "zygote" whose parent is a zygote is a renderer.
function kind(pid) {
  try {
    const own = type(pid);
    if (own !== 'zygote') return own;
    const ppid = Number(fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
    return type(ppid) === 'zygote' ? 'renderer' : own;
  } catch {
    return '?';
  }
}

// PSS, the private part (USS) and the anonymous memory in MiB of each
// process of the tree: [{pid, kind, pss, uss, anon}]. PSS shares each library
// page among every process of the machine that maps it, so it moves when
// other programs start or end (another instance of the app ending moves
// tens of MiB); the private part moves with it too, since a library page no
// other program maps any more counts as private. The anonymous memory
// (malloc, the JS heaps, the GL driver's buffers) belongs to this tree alone:
// a leak shows there without that noise.
function pssByProcess(root) {
  const out = [];
  for (const pid of processTree(root)) {
    try {
      const text = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const kb = (key) => Number(new RegExp(`^${key}:\\s+(\\d+)`, 'm').exec(text)?.[1] || 0);
      out.push({
        pid,
        kind: kind(pid),
        pss: kb('Pss') / 1024,
        uss: (kb('Private_Clean') + kb('Private_Dirty')) / 1024,
        anon: kb('Anonymous') / 1024,
      });
    } catch {}
  }
  return out;
}

// Net WebGL objects created since this ran, per context of the page.
const COUNT_GL = `(() => {
  if (window.__benchGl) return true;
  const live = (window.__benchGl = {});
  const kinds = ['Buffer', 'Texture', 'Program', 'Shader', 'Framebuffer', 'Renderbuffer', 'VertexArray'];
  for (const C of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!C) continue;
    for (const k of kinds) {
      const make = C.prototype['create' + k], drop = C.prototype['delete' + k];
      if (!make || !drop) continue;
      live[k] = 0;
      C.prototype['create' + k] = function (...a) { live[k] += 1; return make.apply(this, a); };
      C.prototype['delete' + k] = function (o, ...a) { if (o) live[k] -= 1; return drop.call(this, o, ...a); };
    }
  }
  return true;
})()`;

async function pageFacts(app, label) {
  const client = await app.client(label, { timeout: 10000 });
  const heap = await client.Runtime.getHeapUsage();
  const dom = await client.Memory.getDOMCounters().catch(() => null);
  const { result } = await client.Runtime.evaluate({
    expression: 'JSON.stringify({ gl: window.__benchGl || null, frames: window.__benchFrames ?? null })',
    returnByValue: true,
  });
  const page = JSON.parse(result.value);
  return {
    heapMiB: heap.usedSize / 1048576,
    heapTotalMiB: heap.totalSize / 1048576,
    nodes: dom?.nodes,
    listeners: dom?.jsEventListeners,
    documents: dom?.documents,
    gl: page.gl,
    frames: page.frames,
  };
}

const display = await startDisplay();
const profile = makeProfile();
profile.write(
  'config/vossel-preview.json',
  JSON.stringify({ app: {}, pet: { enabled: true, petType: 'cat' }, widget: {}, workshop: {} }),
);
const started = performance.now();
const app = await startApp({ display: display.display, profile });
const atMinute = (m) => new Promise((r) => setTimeout(r, Math.max(0, started + m * 60000 - performance.now())));
const samples = [];
let ended = null;
app.exited.then((end) => {
  ended = end;
});
try {
  await until('the login prompt', () => ask(app, 'main', 'Boolean(document.querySelector(".auth-code-box"))'), {
    timeout: 60000,
  });
  await ask(app, 'main', 'if (modal) closeModal(); true');
  await until('the cat', () => ask(app, 'pet', 'Boolean(document.querySelector("canvas"))'), { timeout: 90000 });
  const labels = (await app.windows()).map((w) => w.label).filter(Boolean);
  for (const label of process.env.FW_MEMORY_PAGE_HOOKS === '0' ? [] : labels) {
    await ask(app, label, COUNT_GL).catch(() => {});
    await ask(app, label, COUNT_FRAMES).catch(() => {});
  }
  console.log(`windows: ${labels.join(', ')}; cat shown at ${fmt((performance.now() - started) / 1000, 1)} s`);
  for (let m = 1; m <= minutes; m += 1) {
    await atMinute(m);
    if (ended) {
      console.log(`min ${m}: FernWick ended by itself (${ended.signal ?? ended.code}); sampling stops`);
      process.exitCode = 1;
      break;
    }
    const procs = pssByProcess(app.proc.child.pid);
    const byKind = {};
    for (const p of procs) byKind[p.kind] = (byKind[p.kind] || 0) + p.pss;
    const pages = {};
    for (const label of labels) pages[label] = await pageFacts(app, label).catch(() => null);
    const total = procs.reduce((s, p) => s + p.pss, 0);
    const uss = procs.reduce((s, p) => s + p.uss, 0);
    const anon = procs.reduce((s, p) => s + p.anon, 0);
    const sample = { minute: m, pss: total, uss, anon, byKind, procs, pages };
    samples.push(sample);
    if (m % printEvery === 0 || m === 1 || m === from) {
      const kinds = Object.entries(byKind)
        .map(([k, v]) => `${k} ${fmt(v, 0)}`)
        .join(', ');
      const pet = pages.pet;
      const gl = pet?.gl
        ? Object.entries(pet.gl)
            .map(([k, v]) => `${k} ${v}`)
            .join(' ')
        : 'n/a';
      console.log(
        `min ${String(m).padStart(2)}: PSS ${fmt(total, 0)} MiB (${kinds}), private ${fmt(uss, 0)} MiB, anonymous ${fmt(anon, 0)} MiB | pet heap ${fmt(pet?.heapMiB, 1)} MiB` +
          ` nodes ${pet?.nodes} listeners ${pet?.listeners} | pet GL live since show: ${gl}`,
      );
    }
  }
} finally {
  await app.stop();
  profile.remove();
  await display.stop();
}

const at = (m) => samples.find((s) => s.minute === m);
const first = at(from);
const last = samples[samples.length - 1];
if (!last) process.exit(1);
// Each renderer/gpu process's growth from `from` to the end, by pid.
const growth = first
  ? last.procs
      .map((p) => ({ ...p, from: first.procs.find((q) => q.pid === p.pid)?.pss }))
      .filter((p) => p.from !== undefined)
      .map((p) => ({
        pid: p.pid,
        kind: p.kind,
        fromMiB: +p.from.toFixed(1),
        lastMiB: +p.pss.toFixed(1),
        privateFromMiB: +first.procs.find((q) => q.pid === p.pid).uss.toFixed(1),
        privateLastMiB: +p.uss.toFixed(1),
        anonFromMiB: +first.procs.find((q) => q.pid === p.pid).anon.toFixed(1),
        anonLastMiB: +p.anon.toFixed(1),
      }))
  : [];
const heapGrowth = Object.fromEntries(
  Object.keys(last.pages).map((label) => [
    label,
    {
      heapMiB: [first?.pages[label]?.heapMiB, last.pages[label]?.heapMiB].map((x) => +fmt(x, 2)),
      nodes: [first?.pages[label]?.nodes, last.pages[label]?.nodes],
      gl: [first?.pages[label]?.gl, last.pages[label]?.gl],
    },
  ]),
);
const out = {
  minutes,
  from,
  pssMiB: Object.fromEntries(samples.filter((s) => s.minute % printEvery === 0).map((s) => [s.minute, +fmt(s.pss, 1)])),
  ratioLastToFrom: first ? last.pss / first.pss : NaN,
  privateRatioLastToFrom: first ? last.uss / first.uss : NaN,
  anonRatioLastToFrom: first ? last.anon / first.anon : NaN,
  anonRatioMedians: first
    ? median(samples.slice(-5).map((s) => s.anon)) /
      median(samples.filter((s) => s.minute >= from && s.minute < from + 5).map((s) => s.anon))
    : NaN,
  // A median of the last five minutes against that of minutes from..from+4 smooths out GC swings.
  ratioMedians: first
    ? median(samples.slice(-5).map((s) => s.pss)) /
      median(samples.filter((s) => s.minute >= from && s.minute < from + 5).map((s) => s.pss))
    : NaN,
  processes: growth,
  pages: heapGrowth,
};
console.log(JSON.stringify(out, null, 2));
