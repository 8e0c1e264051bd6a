// The bowls as a new user meets them: both open side by side near the screen's
// bottom, the cat where its window first appears (the bottom-right corner).
// A portion of water sends the cat round the food bowl to the water bowl,
// where it drinks; once the drink is over its window is back inside the
// work area, paws, keyboard and mouse on screen. The picture of the screen
// is written under the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startDisplay, pagePoll, grabScreen, startWithPet, stopAll } from './harness.mjs';

let display;
let app;

before(async () => {
  display = await startDisplay({ compositor: true });
  app = await startWithPet(display.display, {
    enabled: true,
    petType: 'cat',
    life: {
      config: { enabled: true, foodBowlEnabled: true, waterBowlEnabled: true },
      satiety: 90,
      hydration: 44,
      bowls: { food: { amount: 0 }, water: { amount: 0 } },
    },
  });
});

after(() => stopAll(app, display));

const poll = (expression, what, timeout = 60000) => pagePoll(expression, what, timeout, 250);

test('water added beside the food bowl is reached from the first placement, drunk, and the window ends inside the work area', async () => {
  await app.evaluate(
    'pet',
    poll('document.querySelector("canvas") && document.visibilityState === "visible"', 'the cat'),
    { timeout: 70000 },
  );
  await app.evaluate('main', poll('window.quorvaneApi.getBuddyV2Life().then((l) => l.running && l)', 'the life'), {
    timeout: 70000,
  });
  const start = await app.evaluate(
    'main',
    poll(
      // the pet window may be read before its first place has reached it: wait for that place
      `window.__FERNWICK__.invoke("table", { action: "layout", data: null }).then((l) => l.food && l.water && l.pet && l.pet.x > l.food.x && l)`,
      'both bowls, and the pet window in its first place',
    ),
    { timeout: 70000 },
  );
  assert.ok(start.water.x < start.food.x && start.food.x < start.pet.x, JSON.stringify(start));

  const answer = await app.evaluate('main', 'window.quorvaneApi.controlBuddyV2Life("bowl", "add-water")');
  assert.equal(answer.notice, '已加水（1 / 4 份），小猫正走向水碗。');
  const drunk = await app.evaluate(
    'main',
    poll('window.quorvaneApi.getBuddyV2Life().then((l) => l.drinks === 1 && l)', 'the drink', 90000),
    { timeout: 100000 },
  );
  assert.ok(drunk.hydration >= 68, String(drunk.hydration));

  // The walk is over: the window lies inside the work area of its display.
  const end = await app.evaluate(
    'main',
    poll(
      `window.quorvaneApi.getBuddyV2Life().then(async (l) => l.remaining === 0 && !l.eatingKind
        && window.__FERNWICK__.invoke("table", { action: "layout", data: null }))`,
      'the end of the walk',
    ),
    { timeout: 70000 },
  );
  const area = (end.displays.find((d) => d.workArea) || end.displays[0]).workArea;
  const { pet } = end;
  assert.ok(
    pet.x >= area.x &&
      pet.y >= area.y &&
      pet.x + pet.width <= area.x + area.width &&
      pet.y + pet.height <= area.y + area.height,
    `pet ${JSON.stringify(pet)} work area ${JSON.stringify(area)}`,
  );
  // The cat is still by its water bowl.
  const cx = end.water.x + end.water.width / 2;
  assert.ok(cx > pet.x && cx < pet.x + pet.width, JSON.stringify(end));
  const grab = await grabScreen(display.display);
  grab.save('meal-reach-water', { x: 900, y: 600, w: 1020, h: 480 });
});
