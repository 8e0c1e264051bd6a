// The pet's life in the real main page over a fake native host: the bowls
// the brain asks `table` for, a portion added from the life page and from the
// bowl window, a dragged bowl stored in the settings, and the life switched off.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startSession } from '../support/browser.mjs';
import { mainHost, petSettings, SIGNED_OUT_PRODUCTION } from '../support/main-host.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

const LAYOUT = {
  scale: 1,
  displays: [
    { id: 0, bounds: { x: 0, y: 0, width: 1920, height: 1080 }, workArea: { x: 0, y: 0, width: 1920, height: 1040 } },
  ],
  pet: { x: 900, y: 600, width: 296, height: 260 },
  cursor: { x: 400, y: 300 },
};

// What the pet page reports for a meal pose, drawn facing right: the mouth
// ahead of the paws, as fractions of the pet window.
const MEAL_ANCHOR = {
  u: 0.687,
  v: 0.606,
  footCenter: { u: 0.5, v: 0.66 },
  paws: [
    { u: 0.607, v: 0.671 },
    { u: 0.599, v: 0.646 },
    { u: 0.567, v: 0.671 },
    { u: 0.562, v: 0.647 },
    { u: 0.397, v: 0.673 },
    { u: 0.402, v: 0.648 },
  ],
};

function host(storedPet) {
  // the pet page's answer to a meal pose, once the page is open
  let answerPose = null;
  const tables = [];
  const saves = [];
  const poses = [];
  const { handler } = mainHost({
    snapshot: SIGNED_OUT_PRODUCTION,
    commands: {
      settings: petSettings({ pet: storedPet, saves }),
      pet_control: (args) => {
        poses.push(args);
        if (args.action === 'window-pose' && args.data && args.data.adventure === 'desktopFeed')
          answerPose?.(args.data);
        return null;
      },
      table: (args) => {
        tables.push({ action: args.action, data: args.data });
        if (args.action === 'bowls' && !(args.data && args.data.running === true)) return {};
        const food = { x: 1346, y: 926, width: 104, height: 94 };
        return args.action === 'move' || args.action === 'progress' ? null : { ...LAYOUT, food };
      },
    },
  });
  return {
    tables,
    saves,
    poses,
    handler,
    // Has `view` answer every meal pose as the pet page does: "pet-anchor"
    // with the mouth and paws for the pose's portion.
    answerMealPoses(view) {
      answerPose = (pose) => {
        view.emit('pet-anchor', { ...MEAL_ANCHOR, token: pose.foodToken ?? null }).catch(() => {});
      };
    },
  };
}

const bowlCalls = (h) => h.tables.filter((t) => t.action === 'bowls').map((t) => t.data);

test('the running life shows its bowls, fills them from the life page and the bowl window, and stores a dragged bowl', async () => {
  const h = host({
    enabled: true,
    life: {
      config: { enabled: true, foodBowlEnabled: true },
      satiety: 90,
      bowls: { food: { amount: 1, x: 1346, y: 926 } },
    },
  });
  const view = await session.openPage('/', { label: 'main', handler: h.handler });
  try {
    await view.page.waitForFunction(() => typeof renderTabs === 'function');
    await waitFor(() => bowlCalls(h).length >= 1, 'the first bowls call');
    assert.deepEqual(bowlCalls(h)[0], {
      running: true,
      capacity: 4,
      food: { visible: true, amount: 1, x: 1346, y: 926, capacity: 4 },
      water: { visible: false, amount: 0, x: null, y: null, capacity: 4 },
    });

    const answer = await view.page.evaluate(() => window.quorvaneApi.controlBuddyV2Life('bowl', 'add-food'));
    assert.equal(answer.notice, '已加猫粮（2 / 4 份），小猫现在还不饿，饿了会自己去吃。');
    assert.equal(answer.allowQuickTest, false);
    assert.equal(answer.running, true);
    const refill = bowlCalls(h).at(-1);
    assert.equal(refill.refill, 'food');
    assert.equal(typeof refill.refillAt, 'number');
    assert.equal(refill.food.amount, 2);
    await waitFor(() => lifeSaves(h).some((l) => l.bowls.food.amount === 2), 'the saved portion');

    // Quick-test steps are ignored outside the local server environment.
    const debug = await view.page.evaluate(() => window.quorvaneApi.controlBuddyV2Life('debug', 'satiety:-80'));
    assert.equal(debug.satiety, 90);
    assert.equal(debug.notice, undefined);

    // The bowl window's refill button and a drag of the bowl.
    assert.equal(await view.emit('refill', 'food'), true);
    await waitFor(() => bowlCalls(h).at(-1).food.amount === 3, 'the refill from the bowl window');
    await view.emit('bowl-position', { kind: 'food', point: { x: 1200, y: 700, width: 104, height: 94 } });
    await waitFor(
      () => lifeSaves(h).some((l) => l.bowls.food.x === 1200 && l.bowls.food.y === 700),
      'the stored position',
    );

    const stats = await view.page.evaluate(() => window.quorvaneApi.getBuddyV2Stats());
    assert.deepEqual([stats.life.enabled, stats.life.meals, stats.life.relationship], [true, 0, '初次相识']);
    const snapshot = await view.page.evaluate(() => window.quorvaneApi.getBuddyV2Life());
    assert.deepEqual([snapshot.bowls.food.amount, snapshot.mood, snapshot.bowlCapacity], [3, '平静', 4]);

    // Switching the life off closes the bowls.
    const off = await view.page.evaluate(() => window.quorvaneApi.configureBuddyV2Life({ enabled: false }));
    assert.equal(off.running, false);
    assert.equal(off.mood, '已暂停');
    assert.equal(bowlCalls(h).at(-1).running, false);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }

  function lifeSaves(hh) {
    return hh.saves.filter((s) => s.section === 'pet' && s.patch.life).map((s) => s.patch.life);
  }
  async function waitFor(check, what, ms = 15000) {
    for (const end = Date.now() + ms; Date.now() < end;) {
      if (check()) return;
      await new Promise((r) => setTimeout(r, 50));
    }
    if (!check()) assert.fail(`timed out waiting for ${what}`);
  }
});

test('a hungry cat walks to the filled bowl, eats, and the bowl and the meal count go down and up', async () => {
  const h = host({
    enabled: true,
    life: { config: { enabled: true, foodBowlEnabled: true }, satiety: 50, bowls: { food: { amount: 0 } } },
  });
  const view = await session.openPage('/', { label: 'main', handler: h.handler });
  h.answerMealPoses(view);
  const until = async (check, what, tries = 400) => {
    for (let i = 0; i < tries; i += 1) {
      if (check()) return;
      await new Promise((r) => setTimeout(r, 50));
    }
    assert.fail(`timed out waiting for ${what}`);
  };
  try {
    await view.page.waitForFunction(() => typeof renderTabs === 'function');
    await until(() => bowlCalls(h).length > 0, 'the first bowls call');
    const before = h.tables.length;
    const answer = await view.page.evaluate(() => window.quorvaneApi.controlBuddyV2Life('bowl', 'add-food'));
    assert.equal(answer.notice, '已加猫粮（1 / 4 份），小猫正走向猫碗。');
    // The bowl is filled before the brain asks where the cat stands.
    await until(() => h.tables.slice(before).some((t) => t.action === 'layout'), 'the layout');
    assert.deepEqual(
      h.tables
        .slice(before)
        .map((t) => t.action)
        .slice(0, 2),
      ['bowls', 'layout'],
    );
    // The window walks (physical moves) and the pet page is told the feeding pose.
    await until(() => h.tables.some((t) => t.action === 'move'), 'a window move');
    const move = h.tables.find((t) => t.action === 'move').data;
    assert.ok(Number.isInteger(move.x) && Number.isInteger(move.y));
    assert.ok(
      h.poses.some(
        (p) => p.action === 'window-pose' && p.data.adventure === 'desktopFeed' && p.data.mealSource === 'bowl',
      ),
    );
    // Eating shows on the bowl, then the portion is gone and the meal counted.
    await until(() => h.tables.some((t) => t.action === 'progress' && t.data.consuming === true), 'the bowl emptying');
    await until(() => bowlCalls(h).at(-1).food.amount === 0, 'the eaten portion');
    const life = await view.page.evaluate(() => window.quorvaneApi.getBuddyV2Life());
    assert.deepEqual([life.meals, life.remaining], [1, 0]);
    assert.ok(life.satiety >= 73 && life.satiety <= 75, `satiety ${life.satiety}: 50 less the time, plus one portion`);
    await until(() => h.poses.some((p) => p.action === 'window-pose' && p.data.phase === 'off'), 'the walk ending');
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});
