// The long-idle presets "窗边小憩" and "桌面巡逻" (its plans "领地巡逻" and
// "窗边放风") played from start to end in the real app, twice each, with an
// X window on screen and the main window closed to the tray (its hidden page
// runs the plan), watched as a user watches them: the compositor's screen is
// read every 250 ms together with the plan's status and the pet window's
// place. From those frames: every step starts in its order; none runs more
// than 2 s past its time (its wind-down included); the wash differs from the
// seated cat at the face for at least 5 s; the doze keeps its eyes closed
// once it has nodded off; the pet window lies inside the work area after
// every step; and once the plan is switched off the cat is home within 3 px.
// The step times are short (the plans' order is the presets'). A strip of
// the frames and the status lines of each preset are written under the build
// folder.
//
// FW_WATCH_BUSY=1 runs one spinner per core beside the app.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawn } from 'node:child_process';
import {
  startDisplay,
  startWithPet,
  stopAll,
  until,
  grabScreen,
  encodePng,
  busyCores,
  SCREENSHOTS,
} from './harness.mjs';
import { LONG_IDLE_PRESETS } from '../../web/pages/pets/long-idle-presets.js';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const FRAME_MS = 250;
// Seconds of each action in the watched plans: the wash and the doze long
// enough to see their whole act, the rest short.
const SECONDS = { jump: 4, wash: 7, doze: 6, taskbar: 5, desktopWander: 5, desktopRun: 5 };
const ROUNDS = 2;

// A preset's plans with the watched step times.
function watchedPlan(id) {
  const preset = LONG_IDLE_PRESETS.find((p) => p.id === id);
  const profiles = preset.plans.map((plan, i) => ({
    id: `${id}-${i}`,
    name: plan.name,
    actions: plan.steps.map(([action]) => action),
    durations: Object.fromEntries(plan.steps.map(([action]) => [action, SECONDS[action]])),
  }));
  const steps = profiles.flatMap((p) =>
    p.actions.map((action, i) => ({ label: `${p.name} ${i + 1}/${p.actions.length} ${action}`, action })),
  );
  return { preset, profiles, steps };
}

let display;
let app;
let other;
let home;
let spinners = null;

before(async () => {
  if (process.env.FW_WATCH_BUSY === '1') spinners = busyCores();
  display = await startDisplay({ compositor: true, tray: true });
  app = await startWithPet(
    display.display,
    {
      enabled: true,
      petType: 'cat',
      showPreview: false,
      // Long idle waits an hour until a test gives it a plan and a short delay.
      behavior: { longIdle: { enabled: true, afterValue: 1, afterUnit: 'hours' } },
    },
    { timeout: 90000 },
  );
  home = await until('the pet window', async () => (await app.layout()).pet, { timeout: 60000 });
  // The window to sit on, in front of FernWick's main window, left of the
  // cat's home (so the seated cat at home has the desktop behind its face).
  other = spawn('xmessage', ['-name', 'ledge', '-geometry', '560x260+760+560', 'a window to sit on'], {
    env: { ...process.env, DISPLAY: app.display },
    stdio: 'ignore',
  });
  const otherId = await app.xdotool('search', '--sync', '--limit', '1', '--classname', '^ledge$');
  await app.xdotool('windowactivate', '--sync', otherId);
  await until('the X window in front', async () => (await app.surfaces())[0]?.id === otherId, { timeout: 60000 });
  // The user closes the main window to the tray and leaves the pet on: its
  // page, which runs the plan, is hidden from now on.
  await app.evaluate(
    'main',
    `new Promise((resolve) => {
      document.addEventListener('visibilitychange', () => resolve(document.visibilityState), { once: true });
      document.getElementById('window-close').click();
    })`,
    { timeout: 60000 },
  );
});

after(async () => {
  if (other) other.kill();
  await stopAll(app, display);
  if (spinners) await spinners.stop();
});

const playback = () => app.evaluate('main', 'window.quorvaneApi.getBuddyV2().then((p) => p.longIdlePlayback)');
const setLongIdle = (fields) =>
  app.evaluate(
    'main',
    `window.quorvaneApi.getBuddyV2().then((pet) => window.quorvaneApi.setBuddyV2Behavior({ ...pet.behavior, longIdle: { ...pet.behavior.longIdle, ...${JSON.stringify(fields)} } }))`,
  );
const near = (a, b, px) => Math.abs(a.x - b.x) <= px && Math.abs(a.y - b.y) <= px;

// The pet window's pixels on the screen as a frame: {w, h, rgb: Buffer}.
function crop(screen, pet) {
  const w = pet.width;
  const h = pet.height;
  const rgb = Buffer.alloc(w * h * 3);
  for (let y = 0; y < h; y += 1)
    for (let x = 0; x < w; x += 1) {
      const sx = pet.x + x;
      const sy = pet.y + y;
      if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) continue;
      rgb.set(screen.rgb(sx, sy), (y * w + x) * 3);
    }
  return { w, h, rgb };
}

// A strip of frames (every `every`th, halved) in rows of `columns`.
function writeStrip(name, frames, every = 2, columns = 12) {
  const picked = frames.filter((_, i) => i % every === 0);
  const w = Math.ceil(picked[0].frame.w / 2);
  const h = Math.ceil(picked[0].frame.h / 2);
  const rows = Math.ceil(picked.length / columns);
  const W = w * columns;
  const H = h * rows;
  const img = Buffer.alloc(W * H * 3, 255);
  picked.forEach(({ frame }, n) => {
    const ox = (n % columns) * w;
    const oy = Math.floor(n / columns) * h;
    for (let y = 0; y < h; y += 1)
      for (let x = 0; x < w; x += 1) {
        const i = (Math.min(frame.h - 1, y * 2) * frame.w + Math.min(frame.w - 1, x * 2)) * 3;
        img.set(frame.rgb.subarray(i, i + 3), ((oy + y) * W + ox + x) * 3);
      }
    // A dark line between frames.
    for (let y = 0; y < h; y += 1) img.set([60, 60, 60], ((oy + y) * W + ox) * 3);
  });
  const lines = [];
  for (let y = 0; y < H; y += 1)
    lines.push(Buffer.concat([Buffer.from([0]), img.subarray(y * W * 3, (y + 1) * W * 3)]));
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  const file = path.join(SCREENSHOTS, `${name}.png`);
  fs.writeFileSync(file, encodePng(W, H, lines, 'rgb'));
  return file;
}

const inside = (pet, area) =>
  pet.x >= area.x &&
  pet.y >= area.y &&
  pet.x + pet.width <= area.x + area.width &&
  pet.y + pet.height <= area.y + area.height;

// Plays a preset's plans ROUNDS times and returns the samples.
async function watch(id) {
  const plan = watchedPlan(id);
  const expected = Array.from({ length: ROUNDS }, () => plan.steps).flat();
  // The seated cat at home, before the plan: what a cat that only sits looks like.
  const seated = crop(await grabScreen(app.display), (await app.layout()).pet);
  await setLongIdle({ playbackMode: 'sequence', afterValue: 2, afterUnit: 'seconds', profiles: plan.profiles });
  const samples = [];
  const lines = [];
  const started = Date.now();
  let seen = 0;
  let last = null;
  // Until the step after the last expected one starts (or ten minutes pass).
  while (Date.now() - started < 600000) {
    const t0 = Date.now();
    const status = await playback();
    const place = await app.layout();
    const screen = await grabScreen(app.display);
    const t = Date.now();
    const pet = place.pet;
    const label = status.profileName ? `${status.profileName} ${status.step}/${status.total} ${status.action}` : null;
    const frame = crop(screen, pet);
    const sample = { t, t0, status, label, pet, area: place.displays?.[0]?.workArea, frame };
    sample.face = faceChange(seated, frame);
    sample.eyes = eyeCount(frame);
    samples.push(sample);
    lines.push(
      `${((t - started) / 1000).toFixed(2)} ${status.phase} ${label} rem ${status.remainingMs} ${status.message ?? ''} ` +
        `pet ${pet.x},${pet.y} face ${sample.face} eyes ${sample.eyes}`,
    );
    if (label && (status.phase === 'playing' || status.phase === 'searching') && label !== last) {
      last = label;
      seen += 1;
      if (seen > expected.length) break;
    }
    const wait = FRAME_MS - (Date.now() - t0);
    if (wait > 0) await sleep(wait);
  }
  // Stopping the plan puts the cat back where it was.
  await setLongIdle({ enabled: false });
  await until('the plan stopped', async () => (await playback()).phase === 'disabled');
  let end = null;
  try {
    await until(
      'the cat home',
      async () => {
        end = (await app.layout()).pet;
        return near(end, home, 3);
      },
      { timeout: 15000 },
    );
  } catch {
    /* checked with where it stayed */
  }
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  fs.writeFileSync(path.join(SCREENSHOTS, `long-idle-watch-${id}.txt`), `${lines.join('\n')}\n`);
  const strip = writeStrip(`long-idle-watch-${id}-strip`, samples);
  await setLongIdle({ enabled: true, afterValue: 1, afterUnit: 'hours' });
  return { expected, samples, lines, end, strip };
}

// The steps as the status showed them: label, first and last sample index
// (its wind-down included).
function stepsOf(samples) {
  const out = [];
  samples.forEach((s, i) => {
    if (!s.label || !['playing', 'searching', 'transitioning'].includes(s.status.phase)) return;
    const cur = out.at(-1);
    if (cur && cur.label === s.label) cur.last = i;
    else out.push({ label: s.label, first: i, last: i });
  });
  return out;
}

function checkPlay({ samples, expected, end }) {
  const failures = [];
  const errors = samples.filter((s) => s.status.phase === 'error').map((s) => s.status.message);
  if (errors.length) failures.push(`the plan failed: ${[...new Set(errors)].join('; ')}`);
  const steps = stepsOf(samples).slice(0, expected.length);
  const labels = steps.map((s) => s.label);
  const want = expected.map((s) => s.label);
  if (JSON.stringify(labels) !== JSON.stringify(want))
    failures.push(`steps in order: saw ${JSON.stringify(labels)}, wanted ${JSON.stringify(want)}`);
  steps.forEach((step, n) => {
    const name = `step ${n + 1} ${step.label}`;
    const first = samples[step.first];
    const next = samples[step.last + 1];
    if (!next) return;
    // Its time as the status counted it down; it was still on at `last`.
    const over = samples[step.last].t - (first.t0 + first.status.remainingMs);
    if (over > 2000) failures.push(`${name} ran ${(over / 1000).toFixed(1)} s past its time`);
    if (next.area && !inside(next.pet, next.area))
      failures.push(`after ${name} the pet window ${JSON.stringify(next.pet)} is outside ${JSON.stringify(next.area)}`);
    const action = expected[n].action;
    const own = samples.slice(step.first, step.last + 1);
    if (action === 'wash') {
      // The longest run of frames whose face differs from the seated cat's.
      let best = 0;
      let from = null;
      for (const s of own) {
        if (s.face > FACE_CHANGED) {
          if (from === null) from = s.t;
          best = Math.max(best, s.t - from);
        } else from = null;
      }
      if (best < 5000)
        failures.push(`${name}: the face differs from the sitting cat for ${(best / 1000).toFixed(1)} s`);
    }
    if (action === 'doze') {
      // It nods off (its eyes close over the act's first 2.5 s) once it sits
      // there, within 5 s of the step's start with a jump there, and keeps
      // its eyes closed until its wind-down.
      const stay = own.filter((s) => s.status.phase === 'playing' && s.status.remainingMs >= 500);
      const open = stay.filter((s) => s.t - first.t > 5000 && s.eyes > EYES_OPEN);
      if (open.length)
        failures.push(`${name}: eyes open at ${open.map((s) => ((s.t - first.t) / 1000).toFixed(2)).join(', ')} s`);
    }
  });
  if (!end || !near(end, home, 3))
    failures.push(`the cat ended at ${JSON.stringify(end)}, home ${JSON.stringify(home)}`);
  return failures;
}

// The face and head of the cat in its window, as fractions of the frame.
const FACE = { x: 0.3, y: 0.04, w: 0.4, h: 0.42 };
const span = (frame) => ({
  x0: Math.round(FACE.x * frame.w),
  x1: Math.round((FACE.x + FACE.w) * frame.w),
  y0: Math.round(FACE.y * frame.h),
  y1: Math.round((FACE.y + FACE.h) * frame.h),
});

// The white of open eyes in the black face (closed lids are black coat).
function eyeCount(frame) {
  const { x0, x1, y0, y1 } = span(frame);
  let count = 0;
  for (let y = y0; y < y1; y += 1)
    for (let x = x0; x < x1; x += 1) {
      const i = (y * frame.w + x) * 3;
      if (Math.min(frame.rgb[i], frame.rgb[i + 1], frame.rgb[i + 2]) > 200) count += 1;
    }
  return count;
}
const EYES_OPEN = 40;

// The face's pixels (every second one) that differ from a reference cat's at
// the reference's best alignment: the seated cat at home sits a few pixels
// from where it sits on a window.
function faceChange(ref, frame) {
  const { x0, x1, y0, y1 } = span(frame);
  let best = Infinity;
  for (let dy = -24; dy <= 24; dy += 3)
    for (let dx = -12; dx <= 12; dx += 3) {
      let count = 0;
      for (let y = y0; y < y1 && count < best; y += 2)
        for (let x = x0; x < x1; x += 2) {
          const i = (y * frame.w + x) * 3;
          const j = ((y + dy) * ref.w + x + dx) * 3;
          const d =
            Math.abs(frame.rgb[i] - ref.rgb[j]) +
            Math.abs(frame.rgb[i + 1] - ref.rgb[j + 1]) +
            Math.abs(frame.rgb[i + 2] - ref.rgb[j + 2]);
          if (d > 90) count += 1;
        }
      best = Math.min(best, count);
    }
  return best;
}
const FACE_CHANGED = 150;

test('the hidden main page keeps its timers at their pace: the plan and window play tick there', async () => {
  const ticks = await app.evaluate(
    'main',
    `new Promise((resolve) => {
      let n = 0;
      const h = setInterval(() => (n += 1), 33);
      setTimeout(() => (clearInterval(h), resolve({ n, hidden: document.hidden })), 2000);
    })`,
    { timeout: 60000 },
  );
  assert.equal(ticks.hidden, true, 'the main window is closed to the tray');
  // 60 at full pace; a page throttled in the background gets 2 or 3.
  assert.ok(ticks.n >= 20, `a 33 ms timer ran ${ticks.n} times in 2 s`);
});

for (const id of ['window', 'patrol']) {
  test(`the preset ${id} plays from start to end, twice`, { timeout: 900000 }, async () => {
    const result = await watch(id);
    console.log(`[watch] ${id}: strip ${result.strip}`);
    assert.deepEqual(checkPlay(result), [], result.lines.join('\n'));
  });
}
