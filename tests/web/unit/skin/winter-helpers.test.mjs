import test from 'node:test';
import assert from 'node:assert/strict';

import {
  WinterHelpers,
  chooseSite,
  plowWorth,
  plowSize,
  DELIVERY,
  GIFT_RADIUS,
} from '../../../../web/pages/desktop-skin/christmas-snow/winter-helpers.js';
import { FrostCraftEngine, bankAccess } from '../../../../web/pages/desktop-skin/christmas-snow/snowball-craft.js';
import {
  createSnow,
  configureSnow,
  setLedges,
  snowDepth,
  bankSurface,
  shedSnow,
} from '../../../../web/pages/desktop-skin/christmas-snow/snow-model.js';

const W = 1200;
const H = 675;

// The helpers over the real snow model and snowball engine.
function world({ config = {}, windows = [], random = () => 0.5 } = {}) {
  const snow = createSnow({ random, width: W, height: H });
  configureSnow(snow, { accumulation: true, maxDepth: 36, showTree: false, ...config });
  snow.bank.fill(20);
  setLedges(snow, windows);
  let clock = 0;
  const craft = new FrostCraftEngine({ random, now: () => clock });
  const bank = bankAccess(snow, { snowDepth, bankSurface });
  const helpers = new WinterHelpers({ random });
  let sleigh = null;
  const sheds = [];
  const view = () => ({
    width: W,
    height: H,
    config: snow.config,
    craft,
    tree: null,
    ledges: snow.ledges,
    sleigh,
    groundAt: (x) => bankSurface(snow, x),
    shed: (x, y, h, side) => {
      sheds.push({ x, y, h, side });
      shedSnow(snow, x, y, h, side);
    },
    revise: () => {
      snow.revision += 1;
    },
  });
  const step = (seconds = 1 / 60, n = 1) => {
    for (let i = 0; i < n; i += 1) {
      clock += seconds * 1000;
      helpers.step(seconds, view());
      craft.step(seconds, W, H, bank, true);
    }
  };
  craft.step(0, W, H, bank, true);
  return {
    snow,
    craft,
    helpers,
    sheds,
    step,
    setSleigh: (s) => {
      sleigh = s;
    },
  };
}

// A sleigh crossing to the right, moved on by `fly`.
function crossing(w) {
  const sleigh = { x: -200, y: 140, dir: 1, scale: 0.8 };
  w.setSleigh(sleigh);
  return (to) => {
    while (sleigh.x < to) {
      sleigh.x += 12;
      w.step(1 / 60);
    }
  };
}

test('building sites: the nearest free place towards the middle, away from snowmen and the tree, else the middle', () => {
  const scale = 1;
  const r = GIFT_RADIUS;
  const cases = [
    { name: 'free, left half: 100 towards the middle', x: 300, snowmen: [], tree: null, site: 400 },
    { name: 'free, right half: 100 towards the middle', x: 900, snowmen: [], tree: null, site: 800 },
    {
      name: 'a user snowman in the way',
      x: 300,
      snowmen: [{ x: 400, radius: 24, gift: false }],
      tree: null,
      site: 200,
    },
    { name: 'the tree in the way', x: 300, snowmen: [], tree: { x: 420, scale: 1 }, site: 200 },
    {
      name: 'kept inside the screen',
      x: 40,
      snowmen: [
        { x: 150, radius: 30 },
        { x: 260, radius: 30 },
        { x: 330, radius: 30 },
      ],
      tree: null,
      site: 1.7 * r,
    },
    {
      name: 'no place fits: the middle',
      x: 600,
      snowmen: [
        { x: 300, radius: 32 },
        { x: 400, radius: 32 },
        { x: 500, radius: 32 },
        { x: 700, radius: 32 },
        { x: 800, radius: 32 },
        { x: 900, radius: 32 },
      ],
      tree: null,
      site: 600,
    },
  ];
  for (const { name, site, ...input } of cases) {
    assert.equal(chooseSite({ ...input, scale, width: W }), site, name);
  }
});

test('the sleigh drops a gift once a crossing; it lands, a helper builds a gift snowman at 4.2 s and leaves at 5.6 s', () => {
  const w = world();
  const fly = crossing(w);
  fly(0.26 * W);
  assert.equal(w.helpers.delivery, null, 'not before 27 %');
  fly(0.28 * W);
  const d = w.helpers.delivery;
  assert.ok(d && !d.landed, 'a gift falls');
  assert.ok(d.x < 0.28 * W, 'from behind the sleigh');
  w.step(1 / 60, 120);
  assert.equal(d.landed, true);
  assert.ok(Math.abs(d.y - bankSurface(w.snow, d.x)) < 0.01);
  assert.ok(d.site > d.x, 'builds towards the middle');
  const landedAge = d.age;
  w.step(1 / 60, Math.ceil((DELIVERY.build - landedAge) * 60) - 2);
  assert.equal(w.craft.figures.length, 0);
  w.step(1 / 60, 4);
  assert.equal(w.craft.figures.length, 1);
  assert.equal(w.craft.figures[0].gift, true);
  assert.ok(Math.abs(w.craft.figures[0].x - d.site) < 1);
  w.step(1 / 60, 90);
  assert.equal(w.helpers.delivery, null, 'over');
  // The rest of the crossing drops nothing more.
  fly(W + 100);
  assert.equal(w.helpers.delivery, null);
});

test("a third gift snowman replaces the oldest gift; the user's snowmen stay", () => {
  const w = world();
  const user = w.craft.addFigure(1000, 26);
  for (let i = 0; i < 3; i += 1) {
    const fly = crossing(w);
    fly(0.3 * W);
    w.step(1 / 60, 60 * 7);
    w.setSleigh(null);
    w.step(1 / 60);
  }
  const gifts = w.craft.figures.filter((f) => f.gift);
  assert.equal(gifts.length, 2);
  assert.ok(w.craft.figures.includes(user));
});

test('without the sleigh switch no gift falls', () => {
  const w = world({ config: { showSleigh: false } });
  crossing(w)(W);
  assert.equal(w.helpers.delivery, null);
});

test('the plow picks the ledge with the most snow above the threshold and clears it, throwing the snow off to the right', () => {
  const w = world({
    windows: [
      { id: 1, x1: 100, x2: 400, y: 300 },
      { id: 2, x1: 600, x2: 1000, y: 200 },
    ],
  });
  const [a, b] = [...w.snow.ledges.values()];
  a.samples.fill(1.5); // below both thresholds: left alone
  b.samples.fill(0.5);
  b.samples[10] = 6; // one sample deeper than 5 px
  assert.equal(plowWorth(a), 0);
  assert.ok(plowWorth(b) > 0);
  w.step(1 / 60, 62);
  assert.ok(w.helpers.plow, 'a plow runs');
  assert.equal(w.helpers.plow.key, b.key);
  w.step(1 / 60, 60 * 5);
  assert.equal(w.helpers.plow, null, 'done');
  assert.ok(
    b.samples.every((d) => d === 0),
    'the ledge is bare',
  );
  assert.ok(
    a.samples.every((d) => d === 1.5),
    'the other ledge keeps its snow',
  );
  assert.ok(w.sheds.length >= 1 && w.sheds.every((s) => s.side === 1 && s.h <= 10), 'thrown to the right');
});

test('the plow stops when its ledge goes or the switch is turned off, and needs accumulation', () => {
  const windows = [{ id: 1, x1: 100, x2: 900, y: 300 }];
  const w = world({ windows });
  [...w.snow.ledges.values()][0].samples.fill(3);
  w.step(1 / 60, 62);
  assert.ok(w.helpers.plow);
  setLedges(w.snow, []);
  w.step(1 / 60);
  assert.equal(w.helpers.plow, null);
  const off = world({ windows, config: { snowPlow: false } });
  [...off.snow.ledges.values()][0].samples.fill(3);
  off.step(1 / 60, 120);
  assert.equal(off.helpers.plow, null);
  const noSnow = world({ windows, config: { accumulation: false } });
  [...noSnow.snow.ledges.values()][0].samples.fill(3);
  noSnow.step(1 / 60, 120);
  assert.equal(noSnow.helpers.plow, null);
});

test('the plow is smaller near the ends and on narrow or high ledges', () => {
  const ledge = { x1: 0, x2: 300, y: 200 };
  assert.equal(plowSize(ledge, 150), 1);
  assert.ok(plowSize(ledge, 5) < 0.3);
  assert.ok(plowSize(ledge, 320) < 0.3);
  assert.ok(plowSize({ x1: 0, x2: 30, y: 200 }, 15) < 0.6);
  assert.ok(plowSize({ x1: 0, x2: 300, y: 17 }, 150) === 0.5);
});
