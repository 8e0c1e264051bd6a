// A meal walk in the real app: a portion in the bowl sends the cat walking
// over; the walk ends with its mouth on the food, the "吧唧~" bubble and the
// eating sound, and the pet page reports its mouth to the main window all
// along. The pictures are written under the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startDisplay, pagePoll, startWithPet, stopAll, until } from './harness.mjs';

let display;
let app;

before(async () => {
  display = await startDisplay();
  app = await startWithPet(display.display, {
    enabled: true,
    petType: 'cat',
    life: { config: { enabled: true, foodBowlEnabled: true }, satiety: 50, bowls: { food: { amount: 0 } } },
  });
});

after(() => stopAll(app, display));

// In the pet page: on every painted frame of the meal walk, the mouth
// anchor and the cat's state.
const RECORD = `(() => {
  const host = window.__petHost;
  const rec = window.__meal = { nullWhileFeeding: 0, eating: null, shot: null };
  const tick = () => {
    const s = host.pet.travelStatus();
    if (s && s.adventure === 'desktopFeed') {
      const anchor = host.pet.foodAnchor();
      if (!anchor) rec.nullWhileFeeding += 1;
      if (s.eating > 0.6 && s.bubble === '吧唧~' && !rec.eating) {
        rec.eating = { status: s, anchor, at: Date.now() };
        rec.shot = host.pet.capturePreview();
      }
    }
    if (!rec.eating || !rec.sound) {
      const sound = s && s.lifeSound;
      if (sound && sound.wanted === 'eat') rec.sound = sound;
      requestAnimationFrame(tick);
    }
  };
  requestAnimationFrame(tick);
  return true;
})()`;

test('a meal walk ends with the mouth on the pile, "吧唧~" and the eating sound, and the mouth anchor reaches the main page', async () => {
  const fs = await import('node:fs');
  const path = await import('node:path');
  const { SCREENSHOTS } = await import('./harness.mjs');
  await app.evaluate(
    'pet',
    pagePoll(
      'window.__petHost && window.__petHost.pet && document.querySelector("canvas") && document.visibilityState === "visible"',
      'the cat',
    ),
    { timeout: 70000 },
  );
  await app.evaluate(
    'main',
    pagePoll('window.quorvaneApi.getBuddyV2Life().then((l) => l.running)', 'the running life'),
    { timeout: 70000 },
  );
  await app.evaluate('pet', RECORD);
  // In the main page: the mouth anchors that arrive from the pet window.
  await app.evaluate(
    'main',
    `(() => {
    const rec = window.__anchors = { count: 0, last: null };
    __FERNWICK__.listen('pet-anchor')((anchor) => { rec.count += 1; rec.last = anchor; });
    return true;
  })()`,
  );
  const answer = await app.evaluate('main', 'window.quorvaneApi.controlBuddyV2Life("bowl", "add-food")');
  assert.equal(answer.notice, '已加猫粮（1 / 4 份），小猫正走向猫碗。');
  // The mouth and the pet window as the app has it, read at one moment while
  // the cat still eats: the window stands still at the bowl until the meal
  // ends (on a busy machine it can arrive a little after the first bite), so
  // the mouth is read between two readings of the window that agree. The
  // reading goes on from the walk's start, beside the wait for the first bite:
  // on a busy machine three round trips are slow next to a meal of 5 s.
  const windows = () => app.evaluate('main', 'window.__FERNWICK__.invoke("table", { action: "layout", data: null })');
  const reading = until(
    'the mouth and the windows read while the cat eats',
    async () => {
      const first = await windows();
      const seen = await app.evaluate(
        'pet',
        '(() => { const s = window.__petHost.pet.travelStatus(); return s && { adventure: s.adventure, eating: s.eating, anchor: window.__petHost.pet.foodAnchor() }; })()',
      );
      const then = await windows();
      const still = ['x', 'y', 'width', 'height'].every((k) => first.pet[k] === then.pet[k]);
      return (
        seen &&
        seen.adventure === 'desktopFeed' &&
        seen.eating > 0.6 &&
        seen.anchor &&
        still && { layout: then, anchor: seen.anchor }
      );
    },
    { timeout: 120000, interval: 50 },
  ).then(
    (value) => ({ value }),
    (error) => ({ error }),
  );
  const rec = await app.evaluate(
    'pet',
    pagePoll('window.__meal.eating && window.__meal.sound && window.__meal', 'the cat eating', 90000),
    { timeout: 120000 },
  );
  const read = await reading;
  if (read.error) throw read.error;
  const { layout, anchor } = read.value;
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  fs.writeFileSync(path.join(SCREENSHOTS, 'travel-meal-eating.png'), Buffer.from(rec.shot.split(',')[1], 'base64'));
  await app.screenshot('pet', 'travel-meal-pet-window');
  assert.equal(rec.nullWhileFeeding, 0, 'a mouth anchor on every frame of the walk');
  const arrived = await app.evaluate('main', 'window.__anchors');
  assert.ok(arrived.count > 5, `anchors at the main page: ${arrived.count}`);
  const last = arrived.last;
  assert.ok(
    last && Number.isFinite(last.u) && Number.isFinite(last.v) && last.paws.length === 6 && last.token !== null,
    JSON.stringify(last),
  );
  assert.equal(rec.eating.status.bubble, '吧唧~');
  assert.equal(rec.sound.wanted, 'eat');
  // The mouth is on the food: its screen point lies over the bowl window.
  const { pet, food } = layout;
  const mouth = { x: pet.x + anchor.u * pet.width, y: pet.y + anchor.v * pet.height };
  assert.ok(
    mouth.x >= food.x && mouth.x <= food.x + food.width && mouth.y >= food.y - 10 && mouth.y <= food.y + food.height,
    `mouth ${JSON.stringify(mouth)} bowl ${JSON.stringify(food)}`,
  );
});
