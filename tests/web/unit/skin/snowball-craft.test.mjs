import test from 'node:test';
import assert from 'node:assert/strict';

import {
  FrostCraftEngine,
  bankAccess,
  MAX_ORBS,
  MAX_FIGURES,
  PROFILE,
} from '../../../../web/pages/desktop-skin/christmas-snow/snowball-craft.js';
import {
  createSnow,
  configureSnow,
  snowDepth,
  bankSurface,
} from '../../../../web/pages/desktop-skin/christmas-snow/snow-model.js';

const W = 1200;
const H = 675;

function world(depth = 20, { random = () => 0.5 } = {}) {
  const snow = createSnow({ random, width: W, height: H });
  configureSnow(snow, { accumulation: true, maxDepth: 36 });
  snow.bank.fill(depth);
  let clock = 0;
  const engine = new FrostCraftEngine({ random, now: () => clock });
  const bank = bankAccess(snow, { snowDepth, bankSurface });
  const step = (seconds = 1 / 60, n = 1) => {
    for (let i = 0; i < n; i += 1) {
      clock += seconds * 1000;
      engine.step(seconds, W, H, bank, true);
    }
  };
  const tick = (ms) => {
    clock += ms;
  };
  return { snow, engine, bank, step, tick };
}

// A swipe along the bank: the pointer moves `dx` a step for `steps` steps.
function swipe(w, y, dx, steps, x0 = 200) {
  for (let i = 0; i <= steps; i += 1) {
    w.engine.setPointer(x0 + i * dx, y);
    w.step();
  }
}

test('a swipe along a deep enough bank rolls a snowball; a shallow bank rolls nothing', () => {
  const deep = world(20);
  let made = null;
  for (let i = 0; i <= 30 && !made; i += 1) {
    deep.engine.setPointer(200 + i * 6, H - 22);
    deep.step();
    made = deep.engine.orbs[0] || null;
  }
  assert.ok(made, 'rolled');
  assert.ok(made.radius >= 10 && made.radius <= 16, `radius ${made.radius}`);
  assert.ok(
    deep.snow.bank.some((d) => d < 20),
    'the bank gave snow',
  );
  const shallow = world(3);
  swipe(shallow, H - 5, 6, 30);
  assert.equal(shallow.engine.orbs.length, 0);
  // A vertical stroke rolls nothing either.
  const up = world(20);
  for (let i = 0; i < 30; i += 1) {
    up.engine.setPointer(300 + (i % 2), H - 30 - i * 6);
    up.step();
  }
  assert.equal(up.engine.orbs.length, 0);
});

test('a fifteenth snowball is never rolled', () => {
  const w = world(30);
  for (let i = 0; i < MAX_ORBS; i += 1) w.engine.orbs.push(w.engine.makeOrb(40 + i * 60, H - 40, 12));
  swipe(w, H - 32, 7, 60, 100);
  assert.equal(w.engine.orbs.length, MAX_ORBS);
});

test('a snowball dropped from high up bursts on the bank and adds snow to it', () => {
  const w = world(10);
  const before = snowDepth(w.snow.bank, 600 / W);
  w.engine.orbs.push(w.engine.makeOrb(600, 40, 20));
  w.engine.orbs[0].grounded = false;
  w.step(1 / 60, 120);
  assert.equal(w.engine.orbs.length, 0, 'burst');
  assert.ok(w.engine.bursts.length > 0 || snowDepth(w.snow.bank, 600 / W) > before);
  assert.ok(snowDepth(w.snow.bank, 600 / W) > before, 'the bank rose');
  // A gentle drop lands and rests.
  const soft = world(10);
  soft.engine.orbs.push(soft.engine.makeOrb(600, H - 60, 20));
  soft.step(1 / 60, 60);
  assert.equal(soft.engine.orbs.length, 1);
  assert.ok(soft.engine.orbs[0].grounded);
});

test('three snowballs stacked by hand become a snowman at once; a seventh snowman is never assembled', () => {
  const w = world(10);
  const ground = (x) => w.engine.groundHeightAt(x);
  w.step();
  const base = w.engine.makeOrb(500, ground(500) - 24, 24);
  const middle = w.engine.makeOrb(500, 300, 20);
  const top = w.engine.makeOrb(500, 200, 16);
  w.engine.orbs.push(base, middle, top);
  w.step();
  w.engine.stackOn(middle, base);
  w.engine.stackOn(top, middle);
  w.step();
  assert.equal(w.engine.figures.length, 1);
  assert.equal(w.engine.orbs.length, 0);
  const figure = w.engine.figures[0];
  assert.ok(figure.radius >= 21 && figure.radius <= 32);
  assert.equal(figure.gift, false);

  const full = world(10);
  full.step();
  for (let i = 0; i < MAX_FIGURES; i += 1) full.engine.addFigure(100 + i * 150, 24);
  const b = full.engine.makeOrb(1100, full.engine.groundHeightAt(1100) - 24, 24);
  const m = full.engine.makeOrb(1100, 300, 20);
  const t = full.engine.makeOrb(1100, 200, 16);
  full.engine.orbs.push(b, m, t);
  full.step();
  full.engine.stackOn(m, b);
  full.engine.stackOn(t, m);
  full.step();
  assert.equal(full.engine.figures.length, MAX_FIGURES);
  assert.equal(full.engine.orbs.length, 3);
});

test('a double click bursts a snowman; two clicks 380 ms or more apart do nothing', () => {
  const w = world(10);
  w.step();
  const figure = w.engine.addFigure(600, 26);
  const belly = figure.baseY - PROFILE.belly * figure.radius;
  assert.equal(w.engine.grabAt(600, belly), true);
  w.tick(500);
  w.engine.grabAt(602, belly);
  assert.equal(w.engine.figures.length, 1, 'too slow: nothing');
  w.tick(200);
  w.engine.grabAt(603, belly);
  assert.equal(w.engine.figures.length, 0, 'burst');
  assert.ok(
    w.engine.bursts.some((p) => p.color === '#f77f00'),
    'the carrot flies',
  );
  assert.equal(w.engine.bursts.filter((p) => p.color).length, 7);
});

test('picking up, carrying, stacking by carrying over, throwing, and a click while carrying drops it', () => {
  const w = world(10);
  w.step();
  const a = w.engine.makeOrb(400, w.engine.groundHeightAt(400) - 20, 20);
  const b = w.engine.makeOrb(800, w.engine.groundHeightAt(800) - 20, 20);
  w.engine.orbs.push(a, b);
  assert.equal(w.engine.grabAt(400, a.y), true);
  assert.equal(w.engine.held, a);
  // Carried over b: it stacks and is let go.
  w.engine.setPointer(600, 300);
  w.engine.setPointer(800, b.y - 30);
  w.step();
  assert.equal(w.engine.held, null);
  assert.equal(a.base, b);
  w.engine.setPointer(1000, 60);
  // Hover to pick up a snowball.
  const c = w.engine.makeOrb(200, w.engine.groundHeightAt(200) - 15, 15);
  w.engine.orbs.push(c);
  w.step(1 / 60, 40);
  // Come down onto it from above (a sideways jump across it would be a swipe).
  w.engine.setPointer(200, 100);
  w.step();
  w.engine.setPointer(200, c.y);
  w.step(1 / 60, 15);
  assert.equal(w.engine.held, c);
  // A click while carrying drops it; a flick of 42 px throws it.
  w.engine.grabAt(200, c.y);
  assert.equal(w.engine.held, null);
  w.engine.setPointer(1000, 60);
  w.step(1 / 60, 40);
  // The scene moves the pointer before it presses.
  w.engine.setPointer(c.x, c.y - 30);
  w.engine.grabAt(c.x, c.y - 30);
  assert.equal(w.engine.held, c);
  w.engine.setPointer(c.x + 50, c.y - 40);
  w.step();
  assert.equal(w.engine.held, null, 'flicked');
  assert.ok(c.vx > 0 && c.vx <= 520);
});

test('a flick is the movement of one step: many small pointer moves in one step let go, the same moves over steps carry', () => {
  const cases = [
    { name: 'eight 6 px moves in one step', perStep: 8, flicked: true },
    { name: 'one 6 px move a step', perStep: 1, flicked: false },
    { name: 'six 6 px moves a step', perStep: 6, flicked: false },
  ];
  for (const { name, perStep, flicked } of cases) {
    const w = world(10);
    w.step();
    const orb = w.engine.makeOrb(400, w.engine.groundHeightAt(400) - 20, 20);
    w.engine.orbs.push(orb);
    // Picked up after a long jump onto it: the jump itself is no flick.
    w.engine.setPointer(900, 80);
    w.step();
    w.engine.setPointer(400, orb.y - 40);
    assert.equal(w.engine.grabAt(400, orb.y - 40), true, name);
    w.step();
    assert.equal(w.engine.held, orb, `${name}: taken`);
    let x = 400;
    const y = orb.y - 40;
    for (let s = 0; s < 4 && w.engine.held; s += 1) {
      for (let k = 0; k < perStep; k += 1) {
        x += 6;
        w.engine.setPointer(x, y);
      }
      w.step();
    }
    assert.equal(w.engine.held === null, flicked, name);
  }
});

test('a snowball picked up while it rolls keeps no speed in the hand', () => {
  const w = world(10);
  w.step();
  const orb = w.engine.makeOrb(400, w.engine.groundHeightAt(400) - 20, 20, 200);
  w.engine.orbs.push(orb);
  w.engine.setPointer(orb.x, orb.y - 40);
  assert.equal(w.engine.grabAt(orb.x, orb.y - 40), true);
  assert.deepEqual([orb.vx, orb.vy], [0, 0]);
  w.engine.releaseGrab();
  w.step(1 / 60, 30);
  assert.equal(Math.abs(orb.x - 400) < 1, true, `dropped where it was held (${orb.x})`);
});

test("gift snowmen: two at most, the oldest gift makes room, the user's snowmen stay", () => {
  const w = world(10);
  w.step();
  const user = w.engine.addFigure(100, 24);
  const first = w.engine.buildGiftSnowman(400, undefined, 24);
  w.engine.buildGiftSnowman(700, undefined, 24);
  const third = w.engine.buildGiftSnowman(1000, undefined, 24);
  assert.ok(third);
  assert.ok(!w.engine.figures.includes(first), 'the oldest gift went');
  assert.ok(w.engine.figures.includes(user));
  assert.equal(w.engine.figures.filter((f) => f.gift).length, 2);
  // Six user snowmen and no gift: nothing is built.
  const full = world(10);
  full.step();
  for (let i = 0; i < MAX_FIGURES; i += 1) full.engine.addFigure(100 + i * 150, 24);
  assert.equal(full.engine.buildGiftSnowman(600, undefined, 24), null);
  assert.equal(full.engine.figures.length, MAX_FIGURES);
});
