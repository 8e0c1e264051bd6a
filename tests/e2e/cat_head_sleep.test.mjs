// The cat's head at a meal and its sleep poses in the real app, read from
// the compositor's screen: at the bowl the head is down at the food and
// chews (two pictures that differ at the jaw), and asleep prone the cat lies
// flat beside the picture of it asleep on its side. The pictures are written
// under the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  startDisplay,
  startWithPet,
  stopAll,
  pagePoll,
  grabScreen,
  encodePng,
  SCREENSHOTS,
  LIFE_WITH_EMPTY_BOWL,
} from './harness.mjs';

let display;
let app;

before(async () => {
  display = await startDisplay({ compositor: true });
  app = await startWithPet(
    display.display,
    // hungry enough for three portions, if a starved page misses two meals
    { enabled: true, petType: 'cat', life: { ...LIFE_WITH_EMPTY_BOWL, satiety: 30 } },
    { timeout: 60000 },
  );
});

after(() => stopAll(app, display));

const status = () => app.evaluate('pet', 'window.__petHost.pet.travelStatus()');

// The part of a screen under the pet window, with its pixels (r, g, b rows).
function petPicture(grab, pet) {
  const area = { x: Math.max(0, pet.x), y: Math.max(0, pet.y), w: pet.width, h: pet.height };
  const rows = [];
  for (let y = area.y; y < Math.min(grab.height, area.y + area.h); y += 1) {
    const row = [];
    for (let x = area.x; x < Math.min(grab.width, area.x + area.w); x += 1) row.push(grab.rgb(x, y));
    rows.push(row);
  }
  return { grab, area, rows };
}

// Writes pictures side by side (each a list of rows of [r, g, b]) as one PNG.
function saveSideBySide(name, pictures) {
  const height = Math.max(...pictures.map((p) => p.rows.length));
  const width = pictures.reduce((w, p) => w + (p.rows[0]?.length ?? 0), 0);
  const lines = [];
  for (let y = 0; y < height; y += 1) {
    const line = Buffer.alloc(1 + width * 3);
    let x = 0;
    for (const p of pictures) {
      const row = p.rows[y] ?? [];
      for (let i = 0; i < (p.rows[0]?.length ?? 0); i += 1) line.set(row[i] ?? [0, 0, 0], 1 + (x + i) * 3);
      x += p.rows[0]?.length ?? 0;
    }
    lines.push(line);
  }
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  fs.writeFileSync(path.join(SCREENSHOTS, `${name}.png`), encodePng(width, height, lines, 'rgb'));
}

// Pixels that differ between two pictures of one area, within a box of it.
function differing(a, b, box) {
  let n = 0;
  for (let y = box.y0; y < box.y1; y += 1)
    for (let x = box.x0; x < box.x1; x += 1) {
      const p = a.rows[y]?.[x];
      const q = b.rows[y]?.[x];
      if (p && q && Math.abs(p[0] - q[0]) + Math.abs(p[1] - q[1]) + Math.abs(p[2] - q[2]) > 30) n += 1;
    }
  return n;
}

// A box of a picture, each pixel enlarged to zoom x zoom.
function crop(picture, box, zoom) {
  const rows = [];
  for (let y = box.y0; y < box.y1; y += 1) {
    const row = [];
    for (let x = box.x0; x < box.x1; x += 1)
      for (let i = 0; i < zoom; i += 1) row.push(picture.rows[y]?.[x] ?? [0, 0, 0]);
    for (let i = 0; i < zoom; i += 1) rows.push(row);
  }
  return { rows };
}

test('at the bowl the head is down at the food and chews', async (t) => {
  await app.evaluate(
    'main',
    pagePoll('window.quorvaneApi.getBuddyV2Life().then((l) => l.running)', 'the running life'),
    { timeout: 70000 },
  );
  // eating at full weight: the head pitched down to the bowl. From then on
  // the page keeps the head's pitch of every frame of the meal; the meal
  // lasts a few seconds, which a starved machine spends quickly, so the
  // screens are taken at once and read afterwards. The page is read at
  // every frame it computes; a meal that went by between two frames of a
  // starved page is followed by another portion.
  const watchMeal = `new Promise((resolve, reject) => {
    const started = Date.now();
    const seen = { frames: 0, feedFrom: null, mostEating: 0, last: null, error: null };
    const watch = () => {
      let s = null;
      try {
        s = window.__petHost.pet.travelStatus();
      } catch (error) {
        seen.error = String(error);
      }
      seen.frames += 1;
      if (s) {
        seen.last = { adventure: s.adventure, eating: s.eating, feedingBlend: s.feedingBlend, act: s.act };
        if (s.adventure === "desktopFeed" && seen.feedFrom === null) seen.feedFrom = Date.now() - started;
        seen.mostEating = Math.max(seen.mostEating, Number(s.eating) || 0);
      }
      if (s && s.adventure === "desktopFeed" && s.eating > 0.98 && s.feedingBlend > 0.9) {
        const pitches = (window.__mealPitches = []);
        const step = () => {
          const now = window.__petHost.pet.travelStatus();
          if (!(now && now.eating > 0.98)) return;
          pitches.push(now.headPitch);
          requestAnimationFrame(step);
        };
        step();
        return resolve({ eating: true });
      }
      if (s && seen.feedFrom !== null && s.adventure !== "desktopFeed") return resolve({ eating: false, seen });
      if (Date.now() - started > 120000) return reject(new Error("the pet page saw " + JSON.stringify(seen)));
      requestAnimationFrame(watch);
    };
    watch();
  })`;
  const notices = [];
  for (let meal = 1; ; meal += 1) {
    // the next portion once the last is eaten
    if (meal > 1)
      await app.evaluate(
        'main',
        pagePoll(
          'window.quorvaneApi.getBuddyV2Life().then((l) => l.remaining === 0 && !l.eatingKind)',
          'the last meal over',
          60000,
        ),
        { timeout: 70000 },
      );
    const answer = await app.evaluate('main', 'window.quorvaneApi.controlBuddyV2Life("bowl", "add-food")');
    assert.ok(answer && typeof answer.notice === 'string', JSON.stringify(answer));
    notices.push(answer.notice);
    let outcome;
    try {
      outcome = await app.evaluate('pet', watchMeal, { timeout: 150000 });
    } catch (error) {
      const life = await app
        .evaluate(
          'main',
          'window.quorvaneApi.getBuddyV2Life().then((l) => ({ running: l.running, asleep: l.asleep, remaining: l.remaining, eatingKind: l.eatingKind, meals: l.meals, food: l.bowls.food.amount, busy: l.interactionBusy }))',
        )
        .catch((e) => String(e));
      const place = await app.layout().then((l) => l.pet, String);
      throw new Error(
        `timed out: the cat eating at the bowl; the bowl said ${JSON.stringify(notices)}; ${error.message}; the life ${JSON.stringify(life)}; the pet window ${JSON.stringify(place)}`,
      );
    }
    if (outcome.eating) break;
    assert.ok(meal < 3, `three meals went by unseen at full weight: ${JSON.stringify(outcome.seen)}`);
    t.diagnostic(`meal ${meal} went by unseen at full weight: ${JSON.stringify(outcome.seen)}`);
  }
  const { pet } = await app.layout();
  // screens through the meal with the head's pitch read just before each
  const screens = [];
  for (let i = 0; i < 14; i += 1) {
    const s = await status();
    if (!(s && s.eating > 0.98)) break;
    screens.push({ pitch: s.headPitch, headBox: s.headBox, grab: await grabScreen(display.display) });
  }
  await app.evaluate('pet', pagePoll('!(window.__petHost.pet.travelStatus().eating > 0.98)', 'the meal over', 30000), {
    timeout: 40000,
  });
  const pitches = await app.evaluate('pet', 'window.__mealPitches');
  assert.ok(pitches.length >= 4, `pitches read while eating: ${pitches.length}`);
  assert.ok(screens.length >= 2, `pictures while eating: ${screens.length}`);
  t.diagnostic(`${pitches.length} pitches and ${screens.length} pictures while eating`);
  const shots = screens.map(({ grab, ...shot }) => ({ ...shot, picture: petPicture(grab, pet) }));
  const mean = pitches.reduce((a, b) => a + b, 0) / pitches.length;
  assert.ok(Math.abs(mean - 0.68) < 0.05, `the head is pitched down to the food: ${pitches.join(' ')}`);
  assert.ok(Math.max(...pitches) - Math.min(...pitches) > 0.008, `the head chews: ${pitches.join(' ')}`);
  // the two pictures furthest apart in the chew, compared around the head
  const low = shots.reduce((a, b) => (b.pitch < a.pitch ? b : a));
  const high = shots.reduce((a, b) => (b.pitch > a.pitch ? b : a));
  saveSideBySide('head-meal-chew', [low.picture, high.picture]);
  low.picture.grab.save('head-meal-chew-a', low.picture.area);
  high.picture.grab.save('head-meal-chew-b', high.picture.area);
  // the head's box on the screen (canvas pixels are the window's), a little enlarged
  const hb = low.headBox;
  const rows = low.picture.rows.length;
  const cols = low.picture.rows[0].length;
  const head = {
    x0: Math.max(0, Math.floor(hb.left) - 12),
    y0: Math.max(0, Math.floor(hb.top) - 12),
    x1: Math.min(cols, Math.ceil(hb.right) + 12),
    y1: Math.min(rows, Math.ceil(hb.bottom) + 12),
  };
  saveSideBySide('head-meal-chew-jaw', [crop(low.picture, head, 4), crop(high.picture, head, 4)]);
  const moved = differing(low.picture, high.picture, head);
  assert.ok(moved > 10, `pixels of the head that move with the chew: ${moved}`);
});

test('asleep prone the cat lies flat; asleep on its side it lies along the floor', async (t) => {
  // Seated at its desk and still: off the desktop is not enough, since the
  // cat walks the last steps back to its seat in its own window.
  const still = (expression) =>
    `new Promise((resolve) => { const a = window.__petHost.pet.travelStatus(); setTimeout(() => { const s = window.__petHost.pet.travelStatus(); resolve(${expression} && Math.abs(s.body.y - a.body.y) < 0.01 && Math.abs(s.body.x - a.body.x) < 0.01 && s); }, 300); })`;
  const seated = await app.evaluate(
    'pet',
    pagePoll(
      still(
        // upright: taller than it is long
        '!s.desktop && !s.walking && !s.blending && !a.walking && !a.blending && s.act === null && s.body.y > s.body.x',
      ),
      'the cat seated at its desk',
      90000,
    ),
    { timeout: 120000 },
  );
  const pictures = [];
  for (const [id, settled] of [
    ['sleepProne', `s.body.y < ${0.62 * seated.body.y}`],
    ['sleepSide', `s.body.y > ${0.7 * seated.body.y} && s.body.x > ${0.9 * seated.body.y}`],
  ]) {
    const answer = await app.evaluate('main', `window.quorvaneApi.runBuddyV2State(${JSON.stringify(id)})`);
    assert.ok(answer && typeof answer.message === 'string', JSON.stringify(answer));
    // the pose has settled: two readings 300 ms apart agree on the body
    const s = await app.evaluate(
      'pet',
      pagePoll(still(settled), `the cat asleep (${id}) from seated ${JSON.stringify(seated.body)}`, 60000),
      { timeout: 90000 },
    );
    const { pet } = await app.layout();
    const picture = petPicture(await grabScreen(display.display), pet);
    picture.grab.save(`head-sleep-${id}`, picture.area);
    pictures.push({ id, status: s, picture });
  }
  saveSideBySide(
    'head-sleep-prone-side',
    pictures.map((p) => p.picture),
  );
  const [prone, side] = pictures.map((p) => p.status);
  t.diagnostic(
    `seated ${JSON.stringify(seated.body)} prone ${JSON.stringify(prone.body)} side ${JSON.stringify(side.body)}`,
  );
  assert.ok(prone.body.y < 0.62 * seated.body.y, `prone torso ${prone.body.y} vs seated ${seated.body.y}`);
  // the prone head rests low: its screen box's top well below the seated one's
  assert.ok(
    prone.headBox.top > seated.headBox.top + 20,
    `head box ${JSON.stringify(prone.headBox)} vs ${JSON.stringify(seated.headBox)}`,
  );
  assert.ok(
    side.body.x > 0.9 * seated.body.y,
    `side body ${JSON.stringify(side.body)} seated ${JSON.stringify(seated.body)}`,
  );
  await app.evaluate('main', 'window.quorvaneApi.runBuddyV2State("wake")');
});
