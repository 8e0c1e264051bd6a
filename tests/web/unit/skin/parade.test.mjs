import test from 'node:test';
import assert from 'node:assert/strict';

import {
  HolidayParade,
  MAX_EFFECTS,
  MAX_SHOTS,
  figureScale,
  bodyCentre,
} from '../../../../web/pages/desktop-skin/christmas-snow/parade.js';
import {
  createSnow,
  configureSnow,
  setLedges,
  ledgeDepth,
  bankSurface,
} from '../../../../web/pages/desktop-skin/christmas-snow/snow-model.js';
import { normalizeChristmasSnow } from '../../../../web/pages/desktop-skin/model.js';

const W = 1200;
const H = 675;

// A parade over the real snow model: a bank 20 px deep and the given
// windows' tops as ledges.
function world({ companions = [1, 0, 0, 0, 0, 0], windows = [], random = () => 0.5 } = {}) {
  const snow = createSnow({ random, width: W, height: H });
  configureSnow(snow, { accumulation: true, maxDepth: 36 });
  snow.bank.fill(20);
  setLedges(snow, windows);
  let clock = 0;
  const parade = new HolidayParade({ random, now: () => clock, width: W, height: H });
  parade.configure(normalizeChristmasSnow({ companions }));
  const bursts = [];
  let sleigh = null;
  const view = () => ({
    width: W,
    height: H,
    groundAt: (x) => bankSurface(snow, x),
    ledges: [...snow.ledges.values()].map((l) => ({ ...l, roofAt: (x) => l.y - ledgeDepth(l, x) })),
    sleigh,
    tree: null,
    snowmen: [],
    burst: (...args) => bursts.push(args),
  });
  const step = (seconds = 1 / 60, n = 1) => {
    for (let i = 0; i < n; i += 1) {
      clock += seconds * 1000;
      parade.step(seconds, view());
    }
  };
  return {
    snow,
    parade,
    bursts,
    step,
    tick: (ms) => {
      clock += ms;
    },
    setSleigh: (s) => {
      sleigh = s;
    },
    setWindows: (list) => setLedges(snow, list),
  };
}

const ground = (w, x) => bankSurface(w.snow, x);

test('companions by kind: three of each gives fourteen, ids by kind and place, new ones on the bank', () => {
  const w = world({ companions: [3, 3, 3, 3, 3, 3] });
  const ids = w.parade.companions.map((c) => c.id);
  assert.equal(ids.length, 14);
  assert.deepEqual(ids, [0, 6, 12, 1, 7, 13, 2, 8, 14, 3, 9, 15, 4, 10]);
  const first = w.parade.companions[0];
  assert.equal(first.x, (W * 0.5) / 6);
  assert.equal(w.parade.companions[1].x, (W * 0.17) / 6);
  w.step();
  assert.equal(first.dir, 1);
  assert.equal(w.parade.companions[3].dir, -1);
  assert.ok(w.parade.companions.every((c) => c.mode === 'walk' && Math.abs(c.y - ground(w, c.x)) < 0.01));
  // Reconfiguring keeps the ones that stay.
  const kept = w.parade.companions[1];
  w.parade.configure(normalizeChristmasSnow({ companions: [2, 0, 0, 0, 0, 0] }));
  assert.equal(w.parade.companions.length, 2);
  assert.equal(w.parade.companions[1], kept);
});

test('switching the parade off removes every companion, their snowballs and effects', () => {
  const w = world({ companions: [2, 1, 0, 0, 0, 0] });
  w.step();
  const c = w.parade.companions[0];
  w.parade.throwFrom(c);
  w.parade.sparkle(100, 100, 5);
  w.parade.configure(normalizeChristmasSnow({ parade: false, companions: [2, 1, 0, 0, 0, 0] }));
  assert.equal(w.parade.companions.length, 0);
  assert.equal(w.parade.shots.length, 0);
  assert.equal(w.parade.effects.length, 0);
});

test('walkers walk at their pace, turn at the screen edge, and stay on the bank', () => {
  const w = world({ companions: [1, 0, 0, 0, 0, 0], random: () => 0.99 });
  w.step();
  const c = w.parade.companions[0];
  const x0 = c.x;
  w.step(0.05, 20);
  assert.ok(Math.abs(c.x - (x0 + c.pace)) < 1, `moved ${c.x - x0} in 1 s at ${c.pace} px/s`);
  c.x = W - 20;
  w.step(0.05, 4);
  assert.equal(c.dir, -1, 'turned at the edge');
  assert.ok(Math.abs(c.y - ground(w, c.x)) < 0.01);
});

test('a companion dropped over a window lands on its top; the window closing makes it fall to the bank', () => {
  const w = world({ windows: [{ id: 7, x1: 300, x2: 900, y: 300 }] });
  w.step();
  const c = w.parade.companions[0];
  w.parade.jump(c, 0, 0);
  c.x = 600;
  c.y = 150;
  w.parade.trickWait = 1e9;
  w.step(1 / 60, 240);
  assert.equal(c.mode, 'walk');
  assert.ok(c.ledge && c.ledge.startsWith('7:'), `on the window (${c.ledge})`);
  assert.ok(Math.abs(c.y - 300) < 15);
  w.setWindows([]);
  w.step(1 / 60, 2);
  assert.equal(c.mode, 'air', 'jumps when its window goes');
  w.step(1 / 60, 600);
  assert.equal(c.mode, 'walk');
  assert.equal(c.ledge, null);
  assert.ok(Math.abs(c.y - ground(w, c.x)) < 0.01, 'on the bank');
});

test('a fall from high up opens a canopy that slows it to 88 px/s', () => {
  const w = world();
  w.step();
  const c = w.parade.companions[0];
  w.parade.jump(c, 0, 0);
  c.y = 60;
  w.step(1 / 60, 40);
  assert.equal(c.canopy, true);
  assert.ok(c.vy <= 88);
});

test('carried over a window side and let go near its end, a companion climbs onto the window top', () => {
  const w = world({ windows: [{ id: 3, x1: 400, x2: 900, y: 300 }] });
  w.parade.trickWait = 1e9;
  w.step();
  const c = w.parade.companions[0];
  const s = figureScale(H);
  c.x = 200;
  w.step();
  const body = bodyCentre(c, s);
  assert.equal(w.parade.press(body.x, body.y), true);
  // Lifted and carried to beside the window's left end, below its top.
  w.tick(16);
  w.parade.move(body.x + 10, body.y - 10);
  for (let k = 1; k <= 20; k += 1) {
    w.tick(16);
    w.parade.move(body.x + ((395 - body.x) * k) / 20, body.y - 10 + ((420 - body.y) * k) / 20);
  }
  assert.equal(c.mode, 'held');
  w.tick(300);
  w.parade.release();
  assert.equal(c.mode, 'wall');
  assert.equal(c.wallSide, -1);
  w.step(1 / 30, 150);
  assert.equal(c.mode, 'walk');
  assert.ok(c.ledge && c.ledge.startsWith('3:'), `on the window top (${c.ledge})`);
  // A grip lost with the pointer drops it without a throw.
  const body2 = bodyCentre(c, s);
  w.parade.press(body2.x, body2.y);
  w.tick(16);
  w.parade.move(body2.x + 60, body2.y - 60);
  w.parade.release(true);
  assert.equal(c.mode, 'air');
  assert.deepEqual([c.vx, c.vy], [0, 0]);
});

test('a throw after moving keeps 0.73 of the carried speed, less the longer it was held still', () => {
  const cases = [
    { still: 0, share: 0.73 },
    { still: 40, share: 0.73 },
    { still: 140, share: 0.73 * Math.exp(-14 * 0.1) },
  ];
  for (const { still, share } of cases) {
    const w = world();
    w.step();
    const c = w.parade.companions[0];
    const body = bodyCentre(c, figureScale(H));
    w.parade.press(body.x, body.y);
    w.tick(20);
    w.parade.move(body.x, body.y - 40);
    w.tick(20);
    w.parade.move(body.x + 10, body.y - 200);
    const vx = w.parade.grip.vx;
    w.tick(still);
    w.parade.release();
    assert.ok(Math.abs(c.vx - vx * share) < 1e-6, `${still} ms: ${c.vx} vs ${vx * share}`);
  }
});

test('taps: the first jumps, the second throws a snowball, the third makes every companion jump with stars and hearts', () => {
  const w = world({ companions: [2, 2, 1, 0, 0, 0] });
  w.step(1 / 60, 2);
  const c = w.parade.companions[0];
  const tapOn = () => {
    const body = bodyCentre(c, figureScale(H));
    const at = c.lastTap && c.mode === 'air' ? c.lastTap : body;
    assert.equal(w.parade.press(at.x, at.y), true, 'gripped');
    w.parade.release();
  };
  tapOn();
  assert.equal(c.mode, 'air');
  assert.equal(c.vy, -225);
  assert.equal(c.spinning, true);
  w.tick(200);
  tapOn();
  assert.equal(c.vy, -172);
  assert.equal(w.parade.shots.length, 1, 'a snowball thrown');
  w.tick(200);
  tapOn();
  assert.ok(
    w.parade.companions.every((o) => o.mode === 'air' && o.vy === -248),
    'all jump',
  );
  assert.equal(w.parade.effects.length, Math.min(MAX_EFFECTS, 18 + 3 * 4));
  assert.equal(w.parade.effects.filter((e) => e.heart).length > 0, true);
  // Taps 2 s apart start over.
  const d = world();
  d.step();
  const one = d.parade.companions[0];
  let body = bodyCentre(one, figureScale(H));
  d.parade.press(body.x, body.y);
  d.parade.release();
  d.step(1 / 60, 200);
  d.tick(2500);
  body = bodyCentre(one, figureScale(H));
  d.parade.press(body.x, body.y);
  d.parade.release();
  assert.equal(one.taps, 1);
  assert.equal(one.vy, -225);
});

test('a thrown snowball flies to another walker, bursts into snow there and makes the walker jump', () => {
  const w = world({ companions: [2, 0, 0, 0, 0, 0], random: () => 0.99 });
  w.step();
  const [a, b] = w.parade.companions;
  a.x = 300;
  b.x = 600;
  w.step();
  const shot = w.parade.throwFrom(a);
  assert.ok(shot.time >= 0.48 && shot.time <= 1.55);
  for (let i = 0; i < 6; i += 1) w.parade.throwFrom(a);
  assert.equal(w.parade.shots.length, MAX_SHOTS);
  w.step(1 / 60, 100);
  assert.equal(w.parade.shots.length, 0);
  assert.ok(w.bursts.length >= 1);
  const [x, y, radius, , energy] = w.bursts[0];
  assert.ok(Math.abs(x - 600) < 1 && Math.abs(y - (b.y - 14 * figureScale(H))) < 30, `burst at ${x}, ${y}`);
  assert.deepEqual([radius, energy], [9, 0.5]);
});

test('every other trick a walker below a window climbs a ladder up to it; otherwise one plays and throws', () => {
  const w = world({ windows: [{ id: 5, x1: 100, x2: 500, y: 200 }] });
  w.step();
  const c = w.parade.companions[0];
  c.x = 300;
  w.step(1 / 10, 41);
  assert.equal(c.mode, 'play', 'the first trick plays');
  w.step(1 / 10, 25);
  assert.equal(w.bursts.length > 0, true, 'threw a snowball');
  assert.equal(c.mode, 'walk');
  c.x = 300;
  w.parade.trickWait = 0.01;
  w.step(1 / 60);
  assert.equal(c.mode, 'ladder');
  assert.ok(c.climbSpeed >= 85);
  w.step(1 / 30, 200);
  assert.equal(c.mode === 'walk' || c.mode === 'air', true);
  assert.ok(c.ledge === null || c.ledge.startsWith('5:'));
});

test('the sleigh drops parcels in pairs as it crosses; they land, unwrap after 5 s, and go with the sleigh switch', () => {
  const w = world({ companions: [0, 0, 0, 0, 0, 0] });
  const sleigh = { x: -100, y: 150, dir: 1, scale: 0.8 };
  w.setSleigh(sleigh);
  for (let x = -100; x <= W + 60; x += 20) {
    sleigh.x = x;
    w.step(1 / 60);
  }
  assert.equal(w.parade.parcels.length, 8, 'four drops of two');
  w.setSleigh(null);
  w.step(1 / 60, 240);
  assert.ok(
    w.parade.parcels.every((p) => p.landed && Math.abs(p.y - ground(w, p.x)) < 0.01),
    'landed on the bank',
  );
  // A press on a parcel unwraps it.
  const p = w.parade.parcels[0];
  assert.equal(w.parade.press(p.x, p.y - 8), true);
  assert.equal(w.parade.parcels.length, 7);
  assert.equal(w.parade.effects.length, 7);
  w.step(1 / 10, 50);
  assert.equal(w.parade.parcels.length, 0, 'unwrapped by themselves');
  w.parade.parcels.push({ id: 99, x: 10, y: 10, vx: 0, vy: 0, wrap: 0, ledge: null, landed: false, rest: 0, spin: 0 });
  w.parade.configure({ showSleigh: false });
  assert.equal(w.parade.parcels.length, 0);
});
