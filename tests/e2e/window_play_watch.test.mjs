// Window play and long idle as a user watches them, in the real app with an
// X window on screen: a jump with that window hidden under FernWick's main
// window finds no ledge and the state panel says so; washing on a window top
// shows the wash; a taskbar walk keeps the whole cat on the monitor and comes
// back to where it started; after the window under the cat is moved away,
// "恢复待机" brings the cat home and long idle resumes; and a long-idle plan of
// three desktop steps plays all three in order. Frames and the logged status
// lines are written under the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { startDisplay, startWithPet, stopAll, pagePoll, until, grabScreen, SCREENSHOTS } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const PLAN = {
  id: 'patrol',
  name: '巡逻',
  actions: ['desktopWander', 'taskbar', 'desktopRun'],
  durations: { desktopWander: 6, taskbar: 6, desktopRun: 6 },
};

let display;
let app;
let other;
let otherId;
let mainId;
let home;

before(async () => {
  display = await startDisplay({ compositor: true });
  app = await startWithPet(
    display.display,
    {
      enabled: true,
      petType: 'cat',
      showPreview: false,
      // Long idle waits an hour until the last test shortens its delay; a
      // window play stays ten minutes unless it is ended.
      behavior: {
        longIdle: { enabled: true, afterValue: 1, afterUnit: 'hours', profiles: [PLAN] },
        stateControls: { windowStay: 600 },
      },
    },
    { timeout: 90000 },
  );
  home = await until('the pet window', async () => (await app.layout()).pet, { timeout: 60000 });
  await app.evaluate(
    'main',
    'if (typeof modal !== "undefined" && modal) closeModal(); document.getElementById("tab-pet-plus").click(), true',
  );
  await app.evaluate(
    'main',
    pagePoll(
      'window.petPlusPage && window.petPlusPage.cfg && !window.petPlusPage.busy && document.querySelector(".pet-settings-tab")',
      'the settings page',
    ),
    { timeout: 90000 },
  );
  other = spawn('xmessage', ['-name', 'ledge', '-geometry', '640x240+300+460', 'a window to sit on'], {
    env: { ...process.env, DISPLAY: app.display },
    stdio: 'ignore',
  });
  otherId = await app.xdotool('search', '--sync', '--limit', '1', '--classname', '^ledge$');
  const listed = await until('the main window and the X window listed', async () => {
    const rows = await app.surfaces();
    const main = rows.find((r) => r.own);
    return main && rows.some((r) => r.id === otherId) ? main : null;
  });
  mainId = listed.id;
});

after(async () => {
  if (other) other.kill();
  await stopAll(app, display);
});

const petMessage = () => app.evaluate('main', 'window.quorvaneApi.getBuddyV2().then((pet) => pet.message)');
const run = (id, category) =>
  app.evaluate('main', `window.quorvaneApi.runBuddyV2State(${JSON.stringify(id)}, ${JSON.stringify(category)})`);
const q = (selector) => JSON.stringify(selector);
const click = (selector) =>
  app.evaluate(
    'main',
    `(() => { const n = document.querySelector(${q(selector)}); if (!n) throw new Error('missing ' + ${q(selector)}); n.click(); return true; })()`,
  );
const clickButton = (scope, label) =>
  app.evaluate(
    'main',
    `(() => { const n = [...document.querySelectorAll(${q(`${scope} button`)})].find((b) => b.textContent.trim() === ${q(label)}); if (!n) throw new Error('no button ' + ${q(label)}); n.click(); return true; })()`,
  );
const feedback = () =>
  app.evaluate('main', `document.querySelector('.pet-state-slot > .pet-feedback-line')?.textContent ?? null`);
const near = (a, b, px) => Math.abs(a.x - b.x) <= px && Math.abs(a.y - b.y) <= px;

async function raise(id) {
  await app.xdotool('windowactivate', '--sync', id);
  await until(`window ${id} in front`, async () => (await app.surfaces())[0]?.id === id);
}

// The cat seated on the X window's top edge (its paws on that edge).
async function seatOnWindow() {
  await raise(otherId);
  assert.deepEqual(await run('jump'), { message: '正在寻找可落脚的窗口上沿…' });
  const foot = await app.evaluate('pet', 'window.__petHost.pet.footAnchor()');
  return until(
    'the cat on the window top',
    async () => {
      const pet = (await app.layout()).pet;
      const row = (await app.surfaces()).find((r) => r.id === otherId);
      return pet && row && Math.abs(pet.y + foot.v * pet.height - row.y) <= 2 ? pet : null;
    },
    { timeout: 60000 },
  );
}

// The pet window's pixels as the screen shows them: [r, g, b] rows.
async function petFrame(name, pet) {
  const screen = await grabScreen(app.display);
  screen.save(name, { x: pet.x, y: pet.y, w: pet.width, h: pet.height });
  return { screen, pet };
}
// Pixels of a region (fractions of the pet window) that differ between two frames.
function changed(a, b, region) {
  const { pet } = a;
  let count = 0;
  const x0 = Math.round(pet.x + region.x * pet.width);
  const y0 = Math.round(pet.y + region.y * pet.height);
  const x1 = Math.round(pet.x + (region.x + region.w) * pet.width);
  const y1 = Math.min(a.screen.height, Math.round(pet.y + (region.y + region.h) * pet.height));
  for (let y = y0; y < y1; y += 1)
    for (let x = x0; x < x1; x += 1) {
      const p = a.screen.rgb(x, y);
      const r = b.screen.rgb(x - a.pet.x + b.pet.x, y - a.pet.y + b.pet.y);
      if (Math.abs(p[0] - r[0]) + Math.abs(p[1] - r[1]) + Math.abs(p[2] - r[2]) > 60) count += 1;
    }
  return count;
}

test('a jump with the only window hidden under the main window finds no ledge, and the state panel says so', async () => {
  await raise(mainId);
  await click('#pet-tab-state');
  await click('.pet-state-slot [data-group="desktop"]');
  await click('.pet-state-slot [data-state="jump"]');
  await clickButton('.pet-state-slot', '在桌面执行');
  const wanted = '当前屏幕没有检测到可见的应用窗口。';
  try {
    await until('the panel naming the missing ledge', async () => (await feedback()) === wanted, { timeout: 60000 });
  } catch (error) {
    throw new Error(`${error.message}: the panel says ${await feedback()}, the pet ${await petMessage()}`);
  }
  assert.ok(near((await app.layout()).pet, home, 0), 'the cat never left');
  await app.screenshot('main', 'window-watch-no-ledge-panel');
});

test('washing on a window top shows the wash: the face and paw move where the seated cat stands still', async () => {
  const seated = await seatOnWindow();
  // The upper half of the window, where the head and the raised paw are.
  const face = { x: 0.2, y: 0.1, w: 0.6, h: 0.55 };
  // The landing over: two frames a moment apart show the seated cat still.
  let sitting = await petFrame('window-watch-sit', seated);
  await until(
    'the seated cat still',
    async () => {
      const next = await petFrame('window-watch-sit', (await app.layout()).pet);
      const moved = changed(sitting, next, face);
      sitting = next;
      return moved < 300;
    },
    { timeout: 30000, interval: 300 },
  );
  assert.deepEqual(await run('wash'), { message: '已切换窗口互动动作。' });
  // The wash comes in over a moment (longer on a busy machine): the frame
  // is taken once the pet page has drawn the left paw up at the face (it
  // rests at a height of about 0.1 and wipes the face at 1.9 to 2.2).
  let washA = null;
  let fromSitting = 0;
  let paw = null;
  await until(
    'the paw up at the face, on screen',
    async () => {
      paw = await app.evaluate('pet', 'window.__petHost.pet.travelStatus().paws[0].y');
      if (!(paw > 1.7)) return null;
      const frame = await petFrame('window-watch-wash-a', (await app.layout()).pet);
      fromSitting = changed(sitting, frame, face);
      if (fromSitting > 4000) washA = frame;
      return washA;
    },
    { timeout: 30000, interval: 200 },
  ).catch(() => null);
  assert.ok(washA, `the wash pose differs from the sitting cat by ${fromSitting} px (left paw at ${paw})`);
  let whileWashing = 0;
  await until(
    'the paw and face moving',
    async () => {
      const frame = await petFrame('window-watch-wash-b', (await app.layout()).pet);
      whileWashing = changed(washA, frame, face);
      return whileWashing > 300;
    },
    { timeout: 30000, interval: 200 },
  ).catch(() => null);
  assert.ok(whileWashing > 300, `the paw and face move while washing: ${whileWashing} px`);
  await run('return');
  await until('the cat home', async () => near((await app.layout()).pet, home, 2), { timeout: 30000 });
});

test('a taskbar walk keeps the whole cat on the monitor and comes back to where it started', async () => {
  assert.deepEqual(await run('taskbar'), { message: '小猫正在前往任务栏上沿，随后沿边往返行走。' });
  const walking = await until(
    'the walk along the screen bottom',
    async () => {
      const pet = (await app.layout()).pet;
      return pet.y > home.y + 40 ? pet : null;
    },
    { timeout: 30000 },
  );
  await sleep(2500);
  const pet = (await app.layout()).pet;
  const { screen } = await petFrame('window-watch-taskbar', { ...pet, height: Math.min(pet.height, 1080 - pet.y) });
  // No cat (its black coat) on the screen's last rows below the window.
  let cut = 0;
  for (let y = screen.height - 2; y < screen.height; y += 1)
    for (let x = Math.max(0, pet.x); x < Math.min(screen.width, pet.x + pet.width); x += 1) {
      const [r, g, b] = screen.rgb(x, y);
      if (r < 70 && g < 70 && b < 70) cut += 1;
    }
  assert.equal(cut, 0, `cat pixels on the screen's bottom edge (walking at ${JSON.stringify(walking)})`);
  assert.deepEqual(await run('return'), { message: '小猫正在跳回原来的位置。' });
  const back = await until('the cat back', async () => {
    const now = (await app.layout()).pet;
    return near(now, home, 3) ? now : null;
  });
  assert.ok(near(back, home, 3), JSON.stringify({ back, home }));
});

test('after the window under the cat is moved away, "恢复待机" brings the cat home and long idle resumes; its plan plays all three steps in order', async () => {
  await seatOnWindow();
  await app.xdotool('windowmove', otherId, '1240', '60');
  await until('the fall', async () => (await petMessage()) === '小猫落到了任务栏上沿。', { timeout: 30000 });
  await click('#pet-tab-state');
  await click('.pet-state-slot [data-group="basic"]');
  await clickButton('.pet-state-slot', '恢复待机');
  await until('the cat home', async () => near((await app.layout()).pet, home, 2), { timeout: 30000 });
  assert.equal(
    await app.evaluate('main', 'window.quorvaneApi.getBuddyV2().then((p) => p.longIdlePlayback.phase)'),
    'waiting',
  );

  // Long idle after 5 s of no input: the plan plays.
  await app.evaluate(
    'main',
    `window.quorvaneApi.getBuddyV2().then((pet) => window.quorvaneApi.setBuddyV2Behavior({ ...pet.behavior, longIdle: { ...pet.behavior.longIdle, afterValue: 5, afterUnit: 'seconds' } }))`,
  );
  const lines = [];
  const steps = [];
  const end = Date.now() + 150000;
  let frames = 0;
  const tripEnds = [];
  while (Date.now() < end) {
    const status = await app.evaluate('main', 'window.quorvaneApi.getBuddyV2().then((p) => p.longIdlePlayback)');
    const pet = (await app.layout()).pet;
    const line = `${new Date().toISOString().slice(11, 19)} ${status.phase} ${status.step}/${status.total} ${status.action} → ${status.nextAction} pet ${pet.x},${pet.y}`;
    if (lines.at(-1)?.slice(9) !== line.slice(9)) lines.push(line);
    if (status.phase === 'playing') {
      const label = `${status.step}/${status.total} ${status.action}`;
      if (steps.at(-1)?.label !== label) {
        steps.push({ label });
        if (frames < 3) await petFrame(`window-watch-idle-${(frames += 1)}`, pet);
      }
    }
    // A trip ends where it began: where its step hands over, the cat is home.
    if (status.phase === 'transitioning' && String(status.action).startsWith('desktop'))
      tripEnds.push({ x: pet.x, y: pet.y });
    if (steps.length >= 4) break;
    await sleep(400);
  }
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  fs.writeFileSync(path.join(SCREENSHOTS, 'window-watch-idle-status.txt'), `${lines.join('\n')}\n`);
  assert.deepEqual(
    steps.slice(0, 4).map((s) => s.label),
    ['1/3 desktopWander', '2/3 taskbar', '3/3 desktopRun', '1/3 desktopWander'],
    lines.join('\n'),
  );
  // The trips came back to where the cat sat, the walk's jump home too (the
  // run after it began and ended there): no drift.
  assert.ok(tripEnds.length >= 2, lines.join('\n'));
  for (const at of tripEnds) assert.ok(near(at, home, 3), `a trip ended at ${JSON.stringify(at)}`);
});
