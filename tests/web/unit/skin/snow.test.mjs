import test from 'node:test';
import assert from 'node:assert/strict';

import {
  createSnow,
  configureSnow,
  stepSnow,
  setLedges,
  setSize,
  snowDepth,
  pileSnow,
  ledgeCapacities,
  ledgeDepth,
  makeLedge,
  contactDistance,
  MAX_LEDGE_DRIFT,
} from '../../../../web/pages/desktop-skin/christmas-snow/snow-model.js';

// A small linear congruential source: the same seed, the same snow.
function seeded(seed = 7) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 4294967296;
  };
}
const run = (snow, seconds, dt = 1 / 30) => {
  for (let t = 0; t < seconds; t += dt) stepSnow(snow, dt);
};
const sum = (a) => Array.from(a).reduce((x, y) => x + y, 0);

test('depth between samples: Catmull-Rom Hermite, edges repeated, clamped to the neighbours', () => {
  const cases = [
    // samples, ratio, expected
    [[0, 10, 10, 0], 1 / 3, 10],
    [[0, 0, 10, 10], 0.5, 5],
    [[4, 4, 4, 4], 0.8, 4],
    [[5], 0.3, 5],
    [[], 0.5, 0],
  ];
  for (const [samples, ratio, expected] of cases) {
    const got = snowDepth(Float64Array.from(samples), ratio);
    assert.ok(Math.abs(got - expected) < 1e-9, `${samples} @ ${ratio}: ${got}`);
  }
  // Where the curve would overshoot, it stays between 0 and the larger neighbour.
  for (let r = 0; r <= 1; r += 0.05) {
    const v = snowDepth(Float64Array.from([0, 10, 0, 0, 10, 10]), r);
    assert.ok(v >= 0 && v <= 10, `${r}: ${v}`);
  }
});

test('piling: a bell of five samples around the point, each rising only to its cap', () => {
  const samples = new Float64Array(11);
  pileSnow(samples, 0.5, 2, 14, new Float64Array(11).fill(14));
  assert.deepEqual(Array.from(samples.slice(0, 3)), [0, 0, 0]);
  assert.equal(samples[5], 2);
  assert.ok(Math.abs(samples[4] - 2 * Math.exp(-0.48)) < 1e-12);
  assert.equal(samples[4], samples[6]);
  assert.ok(samples[3] > 0 && samples[8] === 0);
  const capped = new Float64Array(5);
  for (let i = 0; i < 50; i += 1) pileSnow(capped, 0.5, 3, 14, Float64Array.from([1, 2, 3, 2, 1]));
  assert.deepEqual(Array.from(capped), [1, 2, 3, 2, 1]);
  const bank = new Float64Array(64);
  for (let i = 0; i < 400; i += 1) pileSnow(bank, 0.3, 5, 36);
  assert.ok(Math.max(...bank) <= 36 && Math.max(...bank) > 30);
});

test('ledge capacities are fixed by the key, within 0..14, with bare patches', () => {
  const a = ledgeCapacities('w1:10:400:200', 33);
  assert.deepEqual(Array.from(a), Array.from(ledgeCapacities('w1:10:400:200', 33)));
  assert.notDeepEqual(Array.from(a), Array.from(ledgeCapacities('w2:10:400:200', 33)));
  assert.ok(a.every((c) => c >= 0 && c <= MAX_LEDGE_DRIFT));
  const ledge = makeLedge({ id: 'w', x1: 100, x2: 500, y: 300 }, 800);
  assert.equal(ledge.samples.length, Math.ceil(400 / 12) + 1);
  assert.equal(ledge.leftEnd, 800);
  ledge.samples.fill(10);
  assert.equal(ledgeDepth(ledge, 104), 0, 'the snow rounds off at the ends');
  assert.ok(ledgeDepth(ledge, 300) > 9);
});

test('ledges: narrow windows and tops near the screen edges hold no snow; a moved window sheds it', () => {
  const snow = createSnow({ random: seeded(), width: 1000, height: 700 });
  configureSnow(snow, { density: 20 });
  setLedges(snow, [
    { id: 1, x1: 100, x2: 600, y: 300 },
    { id: 2, x1: 700, x2: 730, y: 300 },
    { id: 3, x1: 100, x2: 600, y: 5 },
    { id: 4, x1: 100, x2: 600, y: 690 },
    { id: 5, x1: NaN, x2: 600, y: 100 },
  ]);
  assert.deepEqual([...snow.ledges.keys()], ['1:100:600:300']);
  const ledge = snow.ledges.get('1:100:600:300');
  ledge.samples.set(ledge.caps);
  setLedges(snow, [{ id: 1, x1: 100, x2: 600, y: 300 }]);
  assert.equal(snow.ledges.get('1:100:600:300'), ledge, 'the same window keeps its snow');
  setLedges(snow, [{ id: 1, x1: 150, x2: 650, y: 320 }]);
  const moved = snow.ledges.get('1:150:650:320');
  assert.equal(sum(moved.samples), 0, 'the new position starts bare');
  assert.ok(snow.clumps.length > 0 && snow.particles.length > 0, 'the old snow falls off');
  const before = sum(snow.bank);
  run(snow, 2);
  assert.equal(snow.clumps.length, 0);
  assert.ok(sum(snow.bank) > before, 'the clumps land on the bank');
  assert.equal(setSize(snow, 1100, 700), true);
  assert.equal(snow.ledges.size, 0, 'a new scene size drops the ledges');
});

test('a lifted window sheds a clump at every point of its ledge, a thin ledge at every second', () => {
  for (const [depth, every] of [
    [9, 1], // a clump at every point
    [1, 2], // small clumps at every second point
  ]) {
    const snow = createSnow({ random: seeded(5), width: 1000, height: 700 });
    configureSnow(snow, { density: 20 });
    setLedges(snow, [{ id: 1, x1: 100, x2: 600, y: 300 }]);
    const ledge = snow.ledges.get('1:100:600:300');
    ledge.samples.fill(depth);
    // the points the ledge sheds from: up to 36 along it, bare ends skipped
    const points = Math.min(36, ledge.samples.length);
    const shedding = [];
    for (let k = 0; k < points; k += 1) {
      if (ledgeDepth(ledge, 100 + (500 * k) / (points - 1)) >= 0.4) shedding.push(k);
    }
    const expected = every === 1 ? shedding.length : shedding.filter((k) => k % 2 === 1).length;
    setLedges(snow, [{ id: 1, x1: 100, x2: 600, y: 260 }]);
    assert.ok(expected > 10, `${expected} points`);
    assert.equal(snow.clumps.length, expected, `depth ${depth}: one clump per point`);
  }
});

test('a clump that lands on the bank makes three small puffs, which rise and fall back', () => {
  const snow = createSnow({ random: () => 0.5, width: 800, height: 450 });
  configureSnow(snow, { density: 20 });
  snow.flakes = [];
  snow.clumps.push({ x: 400, y: 440, size: 6, vx: 0, vy: 200, a: 600, rotation: 0, spin: 0, delay: 0 });
  stepSnow(snow, 1 / 30);
  assert.equal(snow.clumps.length, 0, 'the clump landed');
  assert.ok(sum(snow.bank) > 0);
  assert.equal(snow.particles.length, 3, 'three puffs');
  const surface = (x) => 450 - snowDepth(snow.bank, x / 800);
  assert.ok(snow.particles.every((p) => Math.abs(p.x - 400) < 10 && p.y < surface(p.x)));
  stepSnow(snow, 1 / 30);
  assert.equal(snow.particles.length, 3, 'the puffs rise above the bank');
  run(snow, 1.2);
  assert.equal(snow.particles.length, 0, 'and are gone within a second');
});

test('snow falls, lands on ledges and the bank; maxDepth 0 keeps the bank empty; no accumulation lets it through', () => {
  const cases = [
    // config, bank snow expected, ledge snow expected
    [{}, true, true],
    [{ maxDepth: 0 }, false, true],
    [{ accumulation: false }, false, false],
  ];
  for (const [config, bankSnow, ledgeSnow] of cases) {
    const snow = createSnow({ random: seeded(3), width: 800, height: 450 });
    configureSnow(snow, { density: 240, speed: 2.2, ...config });
    setLedges(snow, [{ id: 'w', x1: 0, x2: 800, y: 200 }]);
    run(snow, 12);
    assert.equal(sum(snow.bank) > 0, bankSnow, JSON.stringify(config));
    assert.equal(sum(snow.ledges.get('w:0:800:200').samples) > 0, ledgeSnow, JSON.stringify(config));
    assert.ok(Math.max(...snow.bank) <= snow.config.maxDepth);
    if (!config.accumulation && config.accumulation !== undefined) {
      assert.ok(snow.flakes.every((f) => f.settle <= 0 && f.y <= 450 + 24 + 60));
    }
  }
});

test('the same seed gives the same snow', () => {
  const make = () => {
    const snow = createSnow({ random: seeded(11), width: 640, height: 360 });
    configureSnow(snow, { density: 60 });
    run(snow, 3);
    return snow;
  };
  assert.deepEqual(Array.from(make().bank), Array.from(make().bank));
});

test('configuration: density within 20..240, lowering removes flakes, clearNonce and accumulation off clear the snow', () => {
  const snow = createSnow({ random: seeded(5), width: 800, height: 450 });
  configureSnow(snow, { density: 300 });
  assert.equal(snow.flakes.length, 240);
  assert.ok(
    snow.flakes.some((f) => f.y > 0),
    'the first flakes start on screen',
  );
  const first = snow.flakes[0];
  configureSnow(snow, { density: 50 });
  assert.equal(snow.flakes.length, 50);
  assert.equal(snow.flakes[0], first, 'the remaining flakes keep falling');
  configureSnow(snow, { density: 60 });
  assert.ok(
    snow.flakes.slice(50).every((f) => f.y < 0),
    'new flakes start above the top',
  );

  setLedges(snow, [{ id: 'w', x1: 0, x2: 800, y: 200 }]);
  run(snow, 6);
  assert.ok(sum(snow.bank) > 0);
  configureSnow(snow, { maxDepth: 2 });
  assert.ok(Math.max(...snow.bank) <= 2, 'the bank is cut to the new depth');
  configureSnow(snow, { clearNonce: 1 });
  assert.equal(sum(snow.bank), 0);
  assert.equal(sum(snow.ledges.get('w:0:800:200').samples), 0);
  assert.ok(snow.flakes.every((f) => f.settle <= 0));
  run(snow, 4);
  configureSnow(snow, { accumulation: false });
  assert.equal(sum(snow.bank), 0);

  // New flake shapes go round the crystals without restarting them.
  const crystals = snow.flakes.filter((f) => f.shape >= 0);
  const positions = crystals.map((f) => f.y);
  configureSnow(snow, { flakeShapes: [4] });
  assert.ok(crystals.every((f) => f.shape === 4));
  assert.deepEqual(
    crystals.map((f) => f.y),
    positions,
  );
  assert.ok(crystals.length > 0);
  assert.equal(contactDistance({ radius: 10, shape: 2 }, 1.5), 9.9);
});
