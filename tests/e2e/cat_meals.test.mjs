// Meals, the litter spot, grooming and the companion acts on the desktop
// cat in the real app: the head down at the bowl with its tongue, lapping
// water, the paws raking the litter, a hind foot scratching an ear, the bug
// hunt, a paw over the face, the belly demo's kicks and the Space stomp's
// lean. Each picture is compared with the seated idle cat (or the same
// action without the move) at the same moment of its breathing, in the
// region where the move shows; the pictures are written under the build
// folder for a person to look at.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startDisplay, pagePoll, SCREENSHOTS, PAGE_PIXELS, startWithPet, stopAll } from './harness.mjs';
import { sampleDesktopAdventure } from '../../web/pages/pets/cat/behavior/adventure-motion.js';

let display;
let app;

// In the pet page: pictures of the cat (a forced frame) taken at a chosen
// moment of its breathing, kept by name with the status of their frame,
// and the share of pixels that differ between two of them inside a box.
const HELPERS = `(() => {
  if (window.__mc) return true;
  const pet = () => window.__petHost.pet;
  ${PAGE_PIXELS}
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const wrap = (a) => Math.atan2(Math.sin(a), Math.cos(a));
  const shots = new Map();
  // phase null: at once
  const take = async (name, phase = Math.PI / 2) => {
    for (let i = 0; i < 900; i += 1) {
      const s = pet().travelStatus();
      if (phase === null || Math.abs(wrap(s.breathPhase - phase)) < 0.2) {
        const url = pet().capturePreview();
        const status = pet().travelStatus();
        shots.set(name, { img: await pixels(url), status, url });
        return { status, phase: status.breathPhase };
      }
      await frame();
    }
    throw new Error('the breathing never came round to ' + phase);
  };
  // the first picture whose own frame passes the test (a function's
  // source): the picture is drawn anew when it is taken, so a slow machine
  // can draw it after the moment the status before it showed; such a
  // picture is not kept. With \`once\`, a miss ends the wait (null): an act
  // that plays once has gone past the moment. While \`near\` (a function's
  // source) holds, the pictures are drawn one after another instead of at
  // the page's frames: a starved page draws too seldom to land in a brief
  // moment, and each picture is a frame of its own at the time it is drawn.
  const when = async (name, test, limit = 20000, once = false, near = null) => {
    const ok = eval(test);
    const close = near ? eval(near) : () => false;
    const end = performance.now() + limit;
    while (performance.now() < end) {
      const before = pet().travelStatus();
      if (ok(before) || close(before)) {
        const url = pet().capturePreview();
        const status = pet().travelStatus();
        if (ok(status)) {
          shots.set(name, { img: await pixels(url), status, url });
          return { status, phase: status.breathPhase };
        }
        if (once && !close(status)) return null;
        if (close(status)) {
          await new Promise((r) => setTimeout(r, 0));
          continue;
        }
      }
      await frame();
    }
    if (once) return null;
    throw new Error('never: ' + test);
  };
  const grow = (b, px) => ({ left: b.left - px, right: b.right + px, top: b.top - px, bottom: b.bottom + px });
  const union = (a, b) => ({
    left: Math.min(a.left, b.left), right: Math.max(a.right, b.right),
    top: Math.min(a.top, b.top), bottom: Math.max(a.bottom, b.bottom),
  });
  // {share, n}: pixels in the box (client pixels) that differ by more than 40 in a channel
  const diff = (a, b, box) => {
    const A = shots.get(a); const B = shots.get(b);
    const img = A.img; const k = img.width / A.status.width;
    const x0 = Math.max(0, Math.floor(box.left * k)); const x1 = Math.min(img.width, Math.ceil(box.right * k));
    const y0 = Math.max(0, Math.floor(box.top * k)); const y1 = Math.min(img.height, Math.ceil(box.bottom * k));
    let n = 0; let all = 0;
    for (let y = y0; y < y1; y += 1) for (let x = x0; x < x1; x += 1) {
      const i = (y * img.width + x) * 4;
      const d = Math.max(...[0, 1, 2, 3].map((c) => Math.abs(img.data[i + c] - B.img.data[i + c])));
      all += 1;
      if (d > 40) n += 1;
    }
    return { share: all ? n / all : 0, n };
  };
  // pixels near a colour inside a box
  const tone = (name, box, [r, g, b], tol = 40) => {
    const A = shots.get(name); const img = A.img; const k = img.width / A.status.width;
    let n = 0;
    for (let y = Math.max(0, Math.floor(box.top * k)); y < Math.min(img.height, box.bottom * k); y += 1)
      for (let x = Math.max(0, Math.floor(box.left * k)); x < Math.min(img.width, box.right * k); x += 1) {
        const i = (y * img.width + x) * 4;
        if (Math.abs(img.data[i] - r) < tol && Math.abs(img.data[i + 1] - g) < tol && Math.abs(img.data[i + 2] - b) < tol) n += 1;
      }
    return n;
  };
  const box = (name, key) => shots.get(name).status[key];
  window.__mc = { pet, take, when, diff, grow, union, tone, box, shots, frame };
  return true;
})()`;

const pet = (expression, options) => app.evaluate('pet', expression, options);
const petPoll = (expression, what, timeout = 45000) =>
  pet(pagePoll(expression, what, timeout), { timeout: timeout + 10000 });
const take = (name, phase = 'Math.PI / 2') => pet(`window.__mc.take(${JSON.stringify(name)}, ${phase})`);
// The picture of a moment of an act that plays once, or null when the play went past it.
const whenOnce = (name, fn, near = null) =>
  pet(`window.__mc.when(${JSON.stringify(name)}, ${JSON.stringify(fn)}, 20000, true, ${JSON.stringify(near)})`, {
    timeout: 40000,
  });
const diff = (a, b, box) => pet(`window.__mc.diff(${JSON.stringify(a)}, ${JSON.stringify(b)}, ${box})`);
// The picture a comparison used, written for a person to look at.
async function save(name) {
  const url = await pet(`window.__mc.shots.get(${JSON.stringify(name)}).url`);
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  const file = path.join(SCREENSHOTS, `meals-${name}.png`);
  fs.writeFileSync(file, Buffer.from(url.split(',')[1], 'base64'));
  return file;
}
const setPose = (pose) => pet(`window.__petHost.pet.setWindowPose(${JSON.stringify(pose)}), true`);

before(async () => {
  display = await startDisplay({ compositor: true });
  app = await startWithPet(display.display, { enabled: true, petType: 'cat' });
  await pet(HELPERS);
  // no idle acts and no natural blinks in between the pictures
  await pet(
    'window.__petHost.pet.setOptions({ behavior: { idle: { enabled: false, eyes: { blink: false, follow: false } } } }), true',
  );
  // a grey coat, so the paws show against the face
  await pet('window.__petHost.pet.setOptions({ appearance: { version: 1, template: "british_blue" } }), true');
  await pet('window.__petHost.pet.demo("idle"), true');
  await petPoll('!window.__petHost.pet.travelStatus().act', 'the cat sitting idle');
});

after(() => stopAll(app, display));

const IDLE = 'idle';
// How often an act that plays once is played for one moment of it. A loaded
// machine draws a frame only every few hundred milliseconds, and a moment of
// 120 ms then falls between two frames in most plays.
const PLAYS = 16;

test('grooming and companion acts: a paw over the face, a hind foot at the ear, the bug', async () => {
  // each act is taken as it happens, then the idle cat at that moment of its
  // breathing; an act plays once, so one that a starved machine draws past
  // the moment is played again
  const act = async (name, id, fn) => {
    let shot = null;
    for (let attempt = 0; attempt < PLAYS && !shot; attempt += 1) {
      if (attempt) console.log(`${id} was played again after a play drawn past its moment`);
      await pet(`window.__petHost.pet.demo(${JSON.stringify(id)}), true`);
      shot = await whenOnce(name, fn);
      await pet('window.__petHost.pet.demo("idle"), true');
      await petPoll('!window.__petHost.pet.travelStatus().act', 'the cat sitting idle again', 20000);
    }
    assert.ok(shot, `every play of ${id} was drawn past the moment ${fn}`);
    // the followers settle back before the idle picture
    await pet('(async () => { for (let i = 0; i < 40; i += 1) await window.__mc.frame(); return true; })()');
    await take(`idle-${name}`, String(shot.phase));
    return shot;
  };
  // two idle pictures at the same breathing moment agree in the head region
  await take(IDLE);
  await take('idle-again');
  const head = (name) => `window.__mc.grow(window.__mc.box(${JSON.stringify(name)}, "headBox"), 8)`;
  const still = await diff(IDLE, 'idle-again', head(IDLE));
  assert.ok(still.share < 0.02, `idle against idle: ${JSON.stringify(still)}`);
  console.log(`saved ${await save(IDLE)}`);

  // hideFace: the left paw before the face
  await act('hide-face', 'hideFace', '(s) => s.act === "hideFace" && s.actProgress > 0.45 && s.actProgress < 0.6');
  const shot = await pet('window.__mc.box("hide-face", "paws")[0]');
  const face = await pet('window.__mc.box("hide-face", "headBox")');
  assert.ok(shot.v > face.top && shot.v < face.bottom && shot.u > face.left && shot.u < face.right, 'paw on the face');
  const hide = await diff('idle-hide-face', 'hide-face', head('idle-hide-face'));
  console.log(`saved ${await save('hide-face')}, ${await save('idle-hide-face')}; head region ${JSON.stringify(hide)}`);
  assert.ok(hide.share > 0.04, `the paw over the face changes the head region: ${JSON.stringify(hide)}`);

  // scratchEar: the left hind foot up at the head on its scratching leg
  await act(
    'scratch-ear',
    'scratchEar',
    '(s) => s.act === "scratchEar" && s.scratchLeg && s.actProgress > 0.3 && s.actProgress < 0.7',
  );
  const foot = 'window.__mc.grow(window.__mc.box("scratch-ear", "hindFeetBoxes")[0], 4)';
  const raised = await pet('window.__mc.box("scratch-ear", "hindFeetBoxes")[0]');
  const scratchHead = await pet('window.__mc.box("scratch-ear", "headBox")');
  const scratch = await diff('idle-scratch-ear', 'scratch-ear', foot);
  console.log(`saved ${await save('scratch-ear')}; hind foot region ${JSON.stringify(scratch)}`);
  assert.ok(raised.bottom < scratchHead.bottom + 10, `the foot at the head: ${JSON.stringify(raised)}`);
  assert.ok(scratch.share > 0.15, `the raised hind foot: ${JSON.stringify(scratch)}`);

  // bugHunt: the bug above the cat's left paw
  // the swat: the left paw at the bug
  await act('bug-hunt', 'bugHunt', '(s) => s.bug && s.actProgress > 0.7 && s.actProgress < 0.76');
  const swat = await pet('window.__mc.box("bug-hunt", "paws")[0]');
  const bugAt = await pet('window.__mc.box("bug-hunt", "bug")');
  assert.ok(
    Math.abs(swat.u - (bugAt.left + bugAt.right) / 2) < 40,
    `the paw at the bug: ${JSON.stringify([swat, bugAt])}`,
  );
  const bugBox = 'window.__mc.grow(window.__mc.box("bug-hunt", "bug"), 2)';
  const bug = await diff('idle-bug-hunt', 'bug-hunt', bugBox);
  console.log(`saved ${await save('bug-hunt')}; bug region ${JSON.stringify(bug)}`);
  assert.ok(bug.share > 0.1, `the bug is drawn: ${JSON.stringify(bug)}`);
  // the bug's own brown, while it flies before the swat (at the swat the
  // paw covers most of it, by how far the paw has come in that frame)
  await act('bug-flying', 'bugHunt', '(s) => s.bug && s.actProgress > 0.4 && s.actProgress < 0.6');
  const flyingBox = 'window.__mc.grow(window.__mc.box("bug-flying", "bug"), 2)';
  const brown = await pet(`window.__mc.tone("bug-flying", ${flyingBox}, [0x55, 0x44, 0x32])`);
  const brownIdle = await pet(`window.__mc.tone("idle-bug-flying", ${flyingBox}, [0x55, 0x44, 0x32])`);
  console.log(`saved ${await save('bug-flying')}; brown ${brown} (idle ${brownIdle})`);
  assert.ok(brown > brownIdle + 4, `the bug's brown: ${brown} against ${brownIdle}`);
});

test('the belly demo: the head peeks out and the hind feet kick on the beats', async () => {
  // the peek (1.05 s + 0.725), the left kick (2.06), a still moment (3.5),
  // each taken in a frame drawn inside its moment; the demo plays once and
  // always the same way, so a starved machine that draws past a moment
  // plays it again for that moment
  const moments = [
    ['belly-peek', 1.7, 1.85],
    ['belly-kick', 2.0, 2.12],
    ['belly-still', 3.45, 3.7],
  ];
  const missed = [];
  for (const [name, from, to] of moments) {
    const inside = `(s) => s.bellyDemo !== null && s.bellyDemo >= ${from} && s.bellyDemo < ${to}`;
    const near = `(s) => s.bellyDemo !== null && s.bellyDemo >= ${from - 0.6} && s.bellyDemo < ${from}`;
    let shot = null;
    for (let attempt = 0; attempt < PLAYS && !shot; attempt += 1) {
      if (attempt) missed.push(name);
      await pet('window.__petHost.pet.demo("belly"), true');
      shot = await whenOnce(name, inside, near);
      await pet('window.__petHost.pet.demo("idle"), true');
      await petPoll('!window.__petHost.pet.travelStatus().act', 'the cat sitting idle again', 20000);
    }
    assert.ok(shot, `every play of the belly demo drew past ${name}`);
  }
  if (missed.length) console.log(`the belly demo was played again after missing ${missed}`);
  const feet = `window.__mc.grow(window.__mc.union(window.__mc.box("belly-kick", "hindFeetBoxes")[0],
    window.__mc.box("belly-still", "hindFeetBoxes")[0]), 4)`;
  const kick = await diff('belly-kick', 'belly-still', feet);
  const peek = await diff(
    'belly-peek',
    'belly-still',
    'window.__mc.union(window.__mc.box("belly-peek", "headBox"), window.__mc.box("belly-still", "headBox"))',
  );
  const againstIdle = await diff(IDLE, 'belly-kick', feet);
  console.log(`saved ${await save('belly-kick')}, ${await save('belly-peek')}, ${await save('belly-still')}`);
  console.log(`kick ${JSON.stringify(kick)} peek ${JSON.stringify(peek)} against idle ${JSON.stringify(againstIdle)}`);
  // (without the demo's kicks the feet's own paddling on the back changes some 200 pixels)
  assert.ok(kick.n > 450, `the left hind foot kicks: ${JSON.stringify(kick)}`);
  // the peek turns the head by +0.21 over its sway on the back (0.28 ± 0.07)
  const peekYaw = await pet('window.__mc.shots.get("belly-peek").status.headYaw');
  assert.ok(peekYaw > 0.38, `the head peeks out: yaw ${peekYaw}`);
  assert.ok(peek.share > 0.05, `the head peeks: ${JSON.stringify(peek)}`);
  assert.ok(againstIdle.share > 0.2);
  await pet('window.__petHost.pet.demo("idle"), true');
  await petPoll(
    'window.__petHost.pet.travelStatus().headBox.top > 0 && !window.__petHost.pet.travelStatus().act',
    'up again',
    20000,
  );
});

test('in foot mode a held Space leans the upper body and pitches the head', async () => {
  await pet('window.__petHost.pet.setOptions({ spaceAction: "foot", spaceSide: "right" }), true');
  await take('idle-foot-mode');
  await pet('window.__petHost.pet.activity({ type: "key", code: "Space", down: true }), true');
  try {
    await new Promise((r) => setTimeout(r, 400));
    await take('stomp');
  } finally {
    await pet('window.__petHost.pet.activity({ type: "key", code: "Space", down: false }), true');
  }
  const head = 'window.__mc.grow(window.__mc.box("idle-foot-mode", "headBox"), 8)';
  const lean = await diff('idle-foot-mode', 'stomp', head);
  console.log(`saved ${await save('stomp')}; head region ${JSON.stringify(lean)}`);
  assert.ok(lean.share > 0.04, `the head leans and pitches: ${JSON.stringify(lean)}`);
  await pet('window.__petHost.pet.setOptions({ spaceAction: "hand" }), true');
});

// A meal packet at the bowl (the cat stopped, facing the viewer).
const meal = (fields) => ({
  phase: 'walk',
  desktop: true,
  adventure: 'desktopFeed',
  speed: 0,
  progress: 0,
  yaw: 0,
  size: 1,
  settle: 1,
  mealKind: 'food',
  mealSource: 'bowl',
  eating: 0,
  eatTime: 0,
  sitting: 0,
  ...fields,
});

test('at the bowl: the head down with the tongue chewing, lapping water; raking the litter', async () => {
  await setPose(meal({ restart: true }));
  await petPoll('window.__petHost.pet.travelStatus().feedingContact', 'the mouth contact before eating', 20000);
  await take('bowl-stand');
  const headBox = (name) => `window.__mc.box(${JSON.stringify(name)}, "headBox")`;
  // a frame sequence of eating: the chew's peaks and troughs
  const chews = [];
  for (const [i, t] of [2.0, 2.0 + Math.PI / 32, 2.0 + Math.PI / 16, 2.0 + (3 * Math.PI) / 32].entries()) {
    await setPose(meal({ eating: 1, eatTime: t }));
    await petPoll('window.__petHost.pet.travelStatus().feedingBlend > 0.98', 'eating', 20000);
    const shot = await take(`eat-${i}`);
    chews.push(shot.status.tongue);
  }
  const down = await diff('bowl-stand', 'eat-1', `window.__mc.union(${headBox('bowl-stand')}, ${headBox('eat-1')})`);
  const stand = await pet(`${headBox('bowl-stand')}`);
  const eat = await pet(`${headBox('eat-1')}`);
  const mouth = `window.__mc.grow(${headBox('eat-1')}, 4)`;
  const chew = await diff('eat-0', 'eat-1', mouth);
  const againstIdle = await diff(IDLE, 'eat-1', mouth);
  for (let i = 0; i < 4; i += 1) console.log(`saved ${await save(`eat-${i}`)}`);
  console.log(`saved ${await save('bowl-stand')}; head down ${JSON.stringify(down)}, chew ${JSON.stringify(chew)}`);
  console.log(`tongue over the frames ${JSON.stringify(chews)}; against idle ${JSON.stringify(againstIdle)}`);
  assert.ok(eat.bottom > stand.bottom + 10, `the head goes down to the bowl: ${stand.bottom} -> ${eat.bottom}`);
  assert.ok(down.share > 0.15, JSON.stringify(down));
  assert.ok(chews.every(Boolean), 'the tongue is out while eating');
  assert.ok(new Set(chews.map((c) => c.y.toFixed(3))).size >= 2, `the tongue works: ${JSON.stringify(chews)}`);
  assert.ok(chew.n > 10, `the chewing shows between frames: ${JSON.stringify(chew)}`);
  assert.ok(againstIdle.share > 0.15);

  // drinking: a lap's peak, and between laps
  await setPose(meal({ mealKind: 'water', eating: 1, eatTime: 1.3 + 1 / 16 }));
  await petPoll('window.__petHost.pet.travelStatus().tongue?.z > 0.69', 'a lap', 20000);
  await take('drink-lap');
  await setPose(meal({ mealKind: 'water', eating: 1, eatTime: 1.455 }));
  await petPoll('!window.__petHost.pet.travelStatus().tongue', 'the tongue in between laps', 20000);
  await take('drink-between');
  const lap = await diff('drink-between', 'drink-lap', `window.__mc.grow(${headBox('drink-lap')}, 4)`);
  const drinkIdle = await diff(IDLE, 'drink-lap', `window.__mc.grow(${headBox('drink-lap')}, 4)`);
  console.log(`saved ${await save('drink-lap')}, ${await save('drink-between')}; lap ${JSON.stringify(lap)}`);
  assert.ok(lap.n > 6, `the lapping tongue shows: ${JSON.stringify(lap)}`);
  assert.ok(drinkIdle.share > 0.15);

  // the litter: inspecting the pile, then the left and the right paw raking
  const litter = (ms) => ({ ...sampleDesktopAdventure('desktopPoop', ms, false), restart: false });
  const paws = (name) =>
    `window.__mc.grow((() => { const p = window.__mc.box(${JSON.stringify(name)}, "paws"); return { left: Math.min(p[0].u, p[1].u), right: Math.max(p[0].u, p[1].u), top: Math.min(p[0].v, p[1].v), bottom: Math.max(p[0].v, p[1].v) }; })(), 30)`;
  for (const [name, ms] of [
    ['litter-inspect', 10400],
    ['litter-left', 11210],
    ['litter-right', 11630],
  ]) {
    await setPose(litter(ms));
    await petPoll(
      `window.__petHost.pet.travelStatus().adventure === "desktopPoop" && !window.__petHost.pet.travelStatus().blending`,
      'the litter action',
      20000,
    );
    // a few frames for the followers
    await pet('(async () => { for (let i = 0; i < 30; i += 1) await window.__mc.frame(); return true; })()');
    await take(name);
  }
  const left = await diff('litter-inspect', 'litter-left', paws('litter-left'));
  const right = await diff('litter-left', 'litter-right', paws('litter-right'));
  const litterIdle = await diff(IDLE, 'litter-left', paws('litter-left'));
  for (const n of ['litter-inspect', 'litter-left', 'litter-right']) console.log(`saved ${await save(n)}`);
  console.log(
    `raking ${JSON.stringify(left)} then ${JSON.stringify(right)}; against idle ${JSON.stringify(litterIdle)}`,
  );
  assert.ok(left.share > 0.04, `the left paw rakes: ${JSON.stringify(left)}`);
  assert.ok(right.share > 0.04, `the right paw rakes: ${JSON.stringify(right)}`);
  assert.ok(litterIdle.share > 0.1);
  await setPose({ phase: 'off' });
});
