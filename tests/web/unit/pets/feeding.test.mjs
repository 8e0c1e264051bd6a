// The feeding walk with a scripted 16 ms clock and a pet page that reports
// its mouth anchor every frame: walking to kibble and to bowls, the eating
// timeline, queues, bowls that move or close, and the geometry helpers.
import test from 'node:test';
import assert from 'node:assert/strict';

import {
  createFeeding,
  steerAroundBowls,
  solvePawClearance,
  EAT_MS,
} from '../../../../web/pages/pets/cat/desktop/feeding.js';
import { bowlGeometry } from '../../../../web/bridge/activity-geometry.js';

const W = 296;
const H = 260;
// A cat seen from the side, facing right: the mouth ahead of the paws.
const ANCHOR = {
  u: 0.64,
  v: 0.6,
  footCenter: { u: 0.45, v: 0.72 },
  paws: [
    { u: 0.52, v: 0.7 },
    { u: 0.56, v: 0.73 },
    { u: 0.32, v: 0.7 },
    { u: 0.36, v: 0.73 },
  ],
};

// A bowl window rectangle turned into the geometry the driver hands over.
const bowlAt = (kind, x, y, w = 104, h = 94) => bowlGeometry({ [kind]: { x, y, width: w, height: h } }, kind);

function walker({ at = { x: 200, y: 300 }, anchor = ANCHOR } = {}) {
  let t = 1000;
  const bounds = { x: at.x, y: at.y, width: W, height: H };
  const size = { ...bounds };
  const moves = [];
  const poses = [];
  const piles = new Map();
  const removed = [];
  const progress = [];
  const consumed = [];
  let empties = 0;
  let poop = false;
  const bowls = {};
  const pet = { gone: false };
  const win = {
    isDestroyed: () => pet.gone,
    getBounds: () => ({ ...bounds }),
    setBounds(r) {
      moves.push({ ...r, t });
      Object.assign(bounds, r);
    },
  };
  const f = createFeeding({
    win,
    size,
    now: () => t,
    send: (pose) => poses.push({ ...pose, t }),
    props: {
      upsert: (p) => piles.set(p.id, { ...p }),
      remove: (id) => {
        removed.push(id);
        piles.delete(id);
      },
    },
    getBowlBounds: (kind) => bowls[kind] || null,
    getBowlObstacles: () => ['food', 'water'].map((k) => bowls[k]).filter(Boolean),
    onBowlProgress: (kind, value, consuming) => progress.push({ kind, value, consuming, t }),
    onConsumed: (portion) => {
      consumed.push({ ...portion, t });
      return poop;
    },
    onEmpty: () => {
      empties += 1;
    },
  });
  const feet = [];
  // Runs the 16 ms loop; the pet page answers each pose with the anchor of its token.
  function run(ms, each) {
    const end = t + ms;
    while (t < end) {
      f.tick(t, 1, { footprints: false, footprintToken: 1 });
      const last = poses.at(-1);
      if (anchor && last && last.foodToken !== undefined) f.setAnchor({ ...anchor, token: last.foodToken });
      feet.push({
        x: bounds.x + (anchor ? anchor.footCenter.u : 0.5) * W,
        y: bounds.y + (anchor ? anchor.footCenter.v : 0.7) * H,
      });
      if (each) each(t);
      t += 16;
    }
  }
  return {
    f,
    run,
    bounds,
    moves,
    poses,
    piles,
    removed,
    progress,
    consumed,
    bowls,
    pet,
    feet,
    get empties() {
      return empties;
    },
    set poop(v) {
      poop = v;
    },
    get now() {
      return t;
    },
    mouth: () => ({ x: bounds.x + anchor.u * W, y: bounds.y + anchor.v * H }),
  };
}

const dist = (a, b) => Math.hypot(a.x - b.x, a.y - b.y);

test('a kibble pile on the desktop: the cat walks over, puts its mouth on it, eats for 6.4 s and reports the meal', () => {
  const w = walker();
  const kibble = { x: 1100, y: 700 };
  assert.equal(w.f.enqueue(kibble, 1), true);
  assert.deepEqual(w.piles.get(1), { id: 1, x: 1100, y: 700, scale: 1, progress: 0, at: 1000 });
  assert.deepEqual(w.f.status(), { remaining: 1, eating: false, kind: 'food', foodBowlRemaining: 0 });
  w.run(20000);
  assert.equal(w.consumed.length, 1);
  assert.deepEqual([w.consumed[0].kind, w.consumed[0].source], ['food', 'desktop']);
  assert.ok(dist(w.mouth(), kibble) <= 2, `mouth ${JSON.stringify(w.mouth())}`);
  assert.deepEqual(w.removed, [1]);
  assert.equal(w.empties, 1);
  assert.ok(w.moves.every((m) => Number.isInteger(m.x) && Number.isInteger(m.y) && m.width === W && m.height === H));
  // The eating pose holds still: no window move between the first and last eating pose.
  const eating = w.poses.filter((p) => p.eatTime > 0);
  assert.ok(eating.length > 0);
  const eatStart = eating[0].t;
  assert.ok(w.moves.length > 10, 'the window walked');
  assert.deepEqual(
    w.moves.filter((m) => m.t >= eatStart),
    [],
    'the window stays while eating',
  );
  const lastEat = eating.at(-1);
  assert.ok(lastEat.eatTime * 1000 >= EAT_MS - 16 && lastEat.eatTime * 1000 <= EAT_MS);
  assert.equal(w.consumed[0].t - eatStart, EAT_MS - 16);
  assert.deepEqual(w.f.status(), { remaining: 0, eating: false, kind: null, foodBowlRemaining: 0 });
  const pose = eating[100];
  assert.equal(pose.adventure, 'desktopFeed');
  assert.equal(pose.mealSource, 'desktop');
  assert.equal(pose.footprintToken, 1);
  assert.equal(pose.speed, 0);
});

test('the bowl timeline: consuming from 900 to 4,900 ms, progress from 1,300 to 4,800 ms, done at 6,400 ms', () => {
  const w = walker({ at: { x: 300, y: 500 } });
  w.bowls.water = bowlAt('water', 1226, 926);
  assert.equal(w.f.enqueueBowl('water', 1), true);
  assert.equal(w.f.status().kind, 'water');
  w.run(20000);
  assert.equal(w.consumed.length, 1);
  assert.deepEqual([w.consumed[0].kind, w.consumed[0].source], ['water', 'bowl']);
  const start = w.progress[0].t;
  const rel = w.progress.map((p) => ({ ...p, at: p.t - start }));
  const consuming = rel.filter((p) => p.consuming);
  assert.ok(consuming[0].at >= 900 && consuming[0].at < 916, String(consuming[0].at));
  assert.ok(consuming.at(-1).at < 4900 && consuming.at(-1).at >= 4884);
  assert.ok(rel.filter((p) => p.at <= 1300).every((p) => p.value === 0));
  assert.ok(rel.filter((p) => p.at >= 4800).every((p) => p.value === 1));
  const mid = rel.find((p) => p.at >= 3050);
  assert.ok(Math.abs(mid.value - (mid.at - 1300) / 3500) < 1e-9);
  assert.ok(w.consumed[0].t - start >= 6400 && w.consumed[0].t - start < 6416);
  // The cat stands beside the bowl with its mouth over the water, paws outside the rim.
  const bowl = w.bowls.water;
  const mouth = w.mouth();
  assert.ok(
    ((mouth.x - bowl.center.x) / bowl.rx) ** 2 + ((mouth.y - bowl.center.y) / bowl.ry) ** 2 < 1,
    'mouth over the bowl',
  );
  for (const p of ANCHOR.paws) {
    const paw = { x: w.bounds.x + p.u * W, y: w.bounds.y + p.v * H };
    assert.ok(
      ((paw.x - bowl.center.x) / (bowl.rx + 5)) ** 2 + ((paw.y - bowl.center.y) / (bowl.ry + 5)) ** 2 >= 0.999,
      'paw outside the rim',
    );
  }
  // Coming from the left, it eats from the left, facing right.
  assert.ok(w.mouth().x < bowl.mouth.x + 1 && w.bounds.x + 0.5 * W < bowl.center.x);
});

test('ten portions on the desktop are eaten one after another, each reported as its own meal', () => {
  const w = walker();
  w.f.enqueue({ x: 900, y: 600 }, 10);
  assert.equal(w.piles.size, 10);
  assert.equal(w.f.status().remaining, 10);
  w.run(10 * 8000);
  assert.equal(w.consumed.length, 10);
  assert.deepEqual(w.removed, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
  assert.equal(w.empties, 1);
  for (let i = 1; i < 10; i += 1) assert.ok(w.consumed[i].t - w.consumed[i - 1].t >= EAT_MS);
});

test('a bowl dragged far while the cat walks makes it re-plan its side; a drag while eating leaves the cat', () => {
  const w = walker({ at: { x: 700, y: 500 } });
  w.bowls.food = bowlAt('food', 1346, 926);
  w.f.enqueueBowl('food', 1);
  w.run(300);
  // The bowl moves to the far left of the cat.
  w.bowls.food = bowlAt('food', 100, 926);
  w.run(15000, () => {
    if (w.progress.length && !w.dragged) {
      w.dragged = { ...w.bounds };
      w.bowls.food = bowlAt('food', 160, 960);
    }
  });
  assert.equal(w.consumed.length, 1);
  assert.ok(w.bounds.x + 0.5 * W > 100 + 52, 'eats from the right side of the moved bowl');
  assert.deepEqual([w.bounds.x, w.bounds.y], [w.dragged.x, w.dragged.y], 'eating keeps the window where it was');
});

test('a bowl that closes while the cat walks to it: the portion is skipped and the walk ends', () => {
  const w = walker();
  w.bowls.food = bowlAt('food', 1346, 926);
  w.f.enqueueBowl('food', 2);
  assert.equal(w.f.status().foodBowlRemaining, 2);
  w.run(500);
  delete w.bowls.food;
  w.run(100);
  assert.equal(w.consumed.length, 0);
  assert.equal(w.empties, 1);
  assert.deepEqual(w.progress.at(-1), { kind: 'food', value: 0, consuming: false, t: w.progress.at(-1).t });
  assert.equal(w.f.status().remaining, 0);
  // No bowl, no kind, no pet: nothing is queued.
  assert.equal(w.f.enqueueBowl('food', 1), false);
  w.bowls.water = bowlAt('water', 1226, 926);
  assert.equal(w.f.enqueueBowl('milk', 1), false);
  w.pet.gone = true;
  assert.equal(w.f.enqueueBowl('water', 1), false);
});

test('pooping after a meal holds the queue until resume; clear drops the queue and its piles', () => {
  const w = walker();
  w.poop = true;
  w.f.enqueue({ x: 700, y: 500 }, 3);
  w.run(12000);
  assert.equal(w.consumed.length, 1);
  assert.equal(w.empties, 0);
  assert.equal(w.f.status().remaining, 2);
  w.poop = false;
  w.f.setPose(Math.PI, { x: 0, y: -0.2 });
  assert.equal(w.f.heading, Math.PI);
  assert.deepEqual(w.f.poseOffset, { x: 0, y: -0.2 });
  w.f.resume();
  w.run(2000);
  assert.deepEqual(w.poses.at(-1).poseOffset, { x: 0, y: -0.2 });
  w.f.clear(false);
  assert.deepEqual(w.removed.sort(), [1, 2, 3]);
  assert.equal(w.f.status().remaining, 0);
});

test('an anchor of another portion or out of range is ignored', () => {
  const w = walker({ anchor: null });
  w.f.enqueue({ x: 800, y: 600 }, 1);
  w.f.tick(1000, 1, {});
  w.f.setAnchor({ ...ANCHOR, token: 99, u: 0.1 });
  w.f.setAnchor({ ...ANCHOR, token: 1, u: 4 });
  w.run(15000);
  // Without a report the mouth is taken at (0.5, 0.6) of the window.
  assert.ok(dist({ x: w.bounds.x + 0.5 * W, y: w.bounds.y + 0.6 * H }, { x: 800, y: 600 }) <= 2);
});

test('the feet never step onto a bowl on the way; a pile inside a bowl footprint is walked to directly', () => {
  const w = walker({ at: { x: 100, y: 700 } });
  w.bowls.food = bowlAt('food', 700, 780);
  const bowl = w.bowls.food;
  w.f.enqueue({ x: 1400, y: 860 }, 1);
  w.run(20000);
  assert.equal(w.consumed.length, 1);
  const inside = w.feet.filter(
    (p) => ((p.x - bowl.center.x) / (bowl.rx + 17)) ** 2 + ((p.y - bowl.center.y) / (bowl.ry + 11)) ** 2 < 1,
  );
  assert.deepEqual(inside, []);

  const direct = walker({ at: { x: 100, y: 700 } });
  direct.bowls.food = bowlAt('food', 700, 780);
  const c = direct.bowls.food.center;
  direct.f.enqueue({ x: c.x, y: c.y }, 1);
  direct.run(20000);
  assert.equal(direct.consumed.length, 1);
  assert.ok(dist(direct.mouth(), c) <= 2);
});

test('steering and paw clearance', () => {
  const bowl = { center: { x: 0, y: 0 }, rx: 40, ry: 20 };
  const cases = [
    // foot, goal → expect the goal itself
    [{ x: -200, y: 100 }, { x: 200, y: 100 }, 'clear'],
    [{ x: -200, y: 0 }, { x: 200, y: 0 }, 'around'],
    [{ x: -200, y: 5 }, { x: -100, y: 5 }, 'clear'], // stops before the bowl
  ];
  for (const [foot, goal, expect] of cases) {
    const p = steerAroundBowls(foot, goal, [bowl], 1);
    if (expect === 'clear') assert.deepEqual(p, goal);
    else {
      assert.ok((p.x / 64) ** 2 + (p.y / 35) ** 2 >= 1.26 ** 2 - 1e-9, JSON.stringify(p));
      assert.ok(Math.abs(p.y) > 35);
    }
  }
  // Two bowls in a row: the nearer one is passed first.
  const far = { center: { x: 150, y: 0 }, rx: 40, ry: 20 };
  const p = steerAroundBowls({ x: -200, y: 0 }, { x: 400, y: 0 }, [far, bowl], 1);
  assert.ok(Math.abs(p.x) < 100, JSON.stringify(p));

  assert.equal(solvePawClearance([{ x: 50, y: 0 }], { x: 0, y: 0 }, 40, 20, 1, 0), 0);
  assert.ok(
    Math.abs(
      solvePawClearance(
        [
          { x: 10, y: 0 },
          { x: 30, y: 0 },
        ],
        { x: 0, y: 0 },
        40,
        20,
        1,
        0,
      ) - 31.5,
    ) < 1e-9,
  );
  assert.equal(solvePawClearance([{ x: 10, y: 0 }], { x: 0, y: 0 }, 40, 20, 0, 0), 0);
});

test('a bowl beside the other one is reached from either side; a bowl boxed in on both sides is given up and reported', () => {
  // The two bowls as they first open, side by side near the work area's
  // bottom; the cat starts where the pet window first appears, or left of them.
  const cases = [
    [{ x: 1608, y: 764 }, 'water'],
    [{ x: 1608, y: 764 }, 'food'],
    [{ x: 900, y: 700 }, 'food'],
    [{ x: 200, y: 300 }, 'water'],
  ];
  for (const [at, kind] of cases) {
    const w = walker({ at });
    w.bowls.food = bowlAt('food', 1346, 926);
    w.bowls.water = bowlAt('water', 1226, 926);
    w.f.enqueueBowl(kind, 1);
    w.run(30000, () => {
      if (w.consumed.length) w.done ??= w.now;
    });
    assert.equal(w.consumed.length, 1, `${kind} from ${JSON.stringify(at)}`);
  }

  // A third obstacle beside the water bowl's far side: no side is free.
  const unreached = [];
  const w = walker({ at: { x: 1608, y: 764 } });
  w.bowls.food = bowlAt('food', 1346, 926);
  w.bowls.water = bowlAt('water', 1226, 926);
  const crate = { ...bowlAt('crate', 1106, 926), kind: 'crate' };
  const f = createFeeding({
    win: { isDestroyed: () => false, getBounds: () => ({ ...w.bounds }), setBounds: (r) => Object.assign(w.bounds, r) },
    size: { width: W, height: H },
    now: () => w.now,
    getBowlBounds: (k) => w.bowls[k] || null,
    getBowlObstacles: () => [w.bowls.food, w.bowls.water, crate],
    onConsumed: () => false,
    onUnreachable: (portion) => unreached.push({ ...portion, t: w.now }),
  });
  const started = w.now;
  f.enqueueBowl('water', 2);
  w.run(40000, () => f.tick(w.now, 1, {}));
  assert.deepEqual(
    unreached.map((u) => [u.kind, u.source]),
    [['water', 'bowl']],
    'given up once, with the queued portion',
  );
  assert.ok(unreached[0].t - started >= 12000 && unreached[0].t - started < 30000, String(unreached[0].t - started));
  assert.equal(f.status().remaining, 0);
  // Not walked to again where it stands; once it is moved, it is.
  assert.equal(f.reachable('water'), false);
  assert.equal(f.enqueueBowl('water', 1), false);
  w.bowls.water = bowlAt('water', 700, 926);
  assert.equal(f.reachable('water'), true);
  assert.equal(f.enqueueBowl('water', 1), true);
});

test('a pet page that reports its mouth only once the window stands still: the cat waits for it and eats at the food', () => {
  // On a busy machine the first anchors of a portion arrive late: the walk
  // stops where the default mouth would be on the food, and the real one
  // comes a little after (within the settle time) or long after (when eating
  // would already have begun).
  const eatingPlace = (lateMs) => {
    const w = walker({ at: { x: 300, y: 500 }, anchor: lateMs === null ? ANCHOR : null });
    w.bowls.food = bowlAt('food', 1226, 926);
    assert.equal(w.f.enqueueBowl('food', 1), true);
    let at = null;
    w.run(20000, (t) => {
      const last = w.poses.at(-1);
      const lastMove = w.moves.at(-1);
      if (lateMs !== null && last && last.foodToken !== undefined && lastMove && t - lastMove.t > lateMs)
        w.f.setAnchor({ ...ANCHOR, token: last.foodToken });
      if (at === null && last && last.eating > 0) at = { x: w.bounds.x, y: w.bounds.y };
    });
    assert.equal(w.consumed.length, 1);
    assert.ok(at, 'the cat ate');
    return at;
  };
  const usual = eatingPlace(null);
  for (const lateMs of [100, 600, 3000]) {
    const late = eatingPlace(lateMs);
    assert.ok(
      dist(usual, late) < 3,
      `anchors ${lateMs} ms after the window stopped: eats at ${JSON.stringify(late)}, with its anchor all along at ${JSON.stringify(usual)}`,
    );
  }
});
