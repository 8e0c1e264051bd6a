// The pet's life in the real app: with the life mode and the food bowl on in
// the stored settings, a portion added from the main page opens the bowl
// window, the pet window walks over and eats it, and the meal reaches the
// settings file.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { startApp, startDisplay, petProfile, stopAll, pagePoll, LIFE_WITH_EMPTY_BOWL } from './harness.mjs';

let display;
let app;
let settingsFile;

before(async () => {
  display = await startDisplay();
  const profile = petProfile({ enabled: true, petType: 'cat', life: LIFE_WITH_EMPTY_BOWL });
  settingsFile = profile.settingsFile;
  app = await startApp({ display: display.display, profile });
});

after(() => stopAll(app, display));

const poll = (expression, what, timeout = 60000) => pagePoll(expression, what, timeout, 250);

test('a portion added to the bowl is walked to and eaten by the pet window, and the meal is stored', async () => {
  await app.evaluate(
    'pet',
    poll('document.querySelector("canvas") && document.visibilityState === "visible"', 'the cat'),
    { timeout: 70000 },
  );
  const running = await app.evaluate(
    'main',
    poll('window.quorvaneApi.getBuddyV2Life().then((l) => l.running && l)', 'the running life'),
    { timeout: 70000 },
  );
  assert.equal(running.bowls.food.amount, 0);

  const answer = await app.evaluate('main', 'window.quorvaneApi.controlBuddyV2Life("bowl", "add-food")');
  assert.equal(answer.notice, '已加猫粮（1 / 4 份），小猫正走向猫碗。');

  // The bowl window exists and the pet window moves toward it.
  const start = await app.evaluate('main', 'window.__FERNWICK__.invoke("table", { action: "layout", data: null })');
  assert.ok(start.food && start.food.width > 0, JSON.stringify(start));
  const eaten = await app.evaluate(
    'main',
    poll('window.quorvaneApi.getBuddyV2Life().then((l) => l.meals === 1 && l)', 'the meal', 60000),
    { timeout: 70000 },
  );
  assert.equal(eaten.bowls.food.amount, 0);
  assert.ok(eaten.satiety >= 73, String(eaten.satiety));
  const end = await app.evaluate('main', 'window.__FERNWICK__.invoke("table", { action: "layout", data: null })');
  assert.notDeepEqual([end.pet.x, end.pet.y], [start.pet.x, start.pet.y], 'the pet window walked');
  // The cat stands by the bowl: the bowl's centre lies within the pet window.
  const cx = end.food.x + end.food.width / 2;
  assert.ok(cx > end.pet.x && cx < end.pet.x + end.pet.width, JSON.stringify(end));

  const stored = JSON.parse(fs.readFileSync(settingsFile, 'utf8'));
  assert.equal(stored.pet.life.meals, 1);
  assert.equal(stored.pet.life.bowls.food.amount, 0);
});
