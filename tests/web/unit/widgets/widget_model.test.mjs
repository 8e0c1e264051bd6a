// The widget page's settings and motion maths: normalising, swing profiles,
// the fixed-step clock, the jolt, the pose choice, the follower spring and
// the rope's bounds.
import test from 'node:test';
import assert from 'node:assert/strict';

import {
  DEFAULT_CONFIG,
  normalizeConfig,
  normalizeBehavior,
  normalizeLeftClick,
  swingProfile,
  createFixedStep,
  impactOffset,
  choosePose,
  createFollower,
  followerStep,
  followerTarget,
  ropeBounds,
  constrainChain,
  ropeFlex,
  ropeCanvasBox,
  pointerFromFractions,
  failureText,
  connectorOffset,
} from '../../../../web/renderers/widgets/widget-model.js';

test('render settings are clamped and rounded; values that are not finite numbers keep the current one', () => {
  const cases = [
    [
      { size: 300, swing: 7 },
      { size: 160, swing: 3 },
    ],
    [
      { size: 10.4, length: 500 },
      { size: 24, length: 170 },
    ],
    [
      { size: 99.6, swingPower: 0 },
      { size: 100, swingPower: 1 },
    ],
    [{ size: NaN, length: '120', speed: Infinity }, {}],
    [{ speed: 0.1 }, { speed: 0.5 }],
    [{ ropeColor: 'red' }, {}],
    [{ ropeColor: '#AbCdEf' }, { ropeColor: '#AbCdEf' }],
    [{ ropeColor: '#abcdef0' }, {}],
    [
      { swingCustom: 1, offscreen: 'yes' },
      { swingCustom: false, offscreen: false },
    ],
    [
      { swingCustom: true, offscreen: true },
      { swingCustom: true, offscreen: true },
    ],
  ];
  for (const [input, changed] of cases) {
    assert.deepEqual(normalizeConfig(DEFAULT_CONFIG, input), { ...DEFAULT_CONFIG, ...changed }, JSON.stringify(input));
  }
  const red = normalizeConfig(DEFAULT_CONFIG, { ropeColor: '#ff0000' });
  assert.equal(
    normalizeConfig(red, { ropeColor: 'red' }).ropeColor,
    '#ff0000',
    'an invalid colour keeps the previous one',
  );
});

test('behaviour and click response: modes, ranges and the nudge switch', () => {
  assert.deepEqual(normalizeBehavior(null, { mode: 'auto', offsetX: 999, offsetY: -999, followSpeed: 0 }), {
    mode: 'PENDANT',
    offsetX: 240,
    offsetY: -240,
    followSpeed: 0.04,
  });
  assert.deepEqual(normalizeBehavior(null, { mode: 'ASCEND', offsetX: 'x' }), {
    mode: 'ASCEND',
    offsetX: 28,
    offsetY: 36,
    followSpeed: 0.16,
  });
  assert.equal(normalizeBehavior(null, { mode: 'FOLLOWER' }).mode, 'FOLLOWER');
  assert.deepEqual(normalizeLeftClick(null, { nudge: 0, distance: 500, durationMs: 5 }), {
    nudge: true,
    distance: 120,
    durationMs: 80,
  });
  assert.equal(normalizeLeftClick(null, { nudge: false }).nudge, false);
  assert.deepEqual(connectorOffset({ offsetX: 300 }), { x: 240, y: 0 });
  // measured at the package's own size, scaled with the picture; without that size as given
  assert.deepEqual(connectorOffset({ offsetX: 4, offsetY: -34 }, 41, 82), { x: 2, y: -17 });
  assert.deepEqual(connectorOffset({ offsetX: 300 }, 160, 80), { x: 480, y: 0 });
  assert.deepEqual(connectorOffset({ offsetY: -34 }, 41, null), { x: 0, y: -34 });
});

test('swing presets and the custom power', () => {
  const near = (a, b) =>
    Object.keys(b).forEach((k) => assert.ok(Math.abs(a[k] - b[k]) < 1e-12, `${k}: ${a[k]} vs ${b[k]}`));
  near(swingProfile({ swing: 1 }), { air: 0.1, link: 0.16, node: 0.05 });
  near(swingProfile({ swing: 2 }), { air: 0.035, link: 0.08, node: 0.025 });
  near(swingProfile({ swing: 3 }), { air: 0.006, link: 0.02, node: 0.008 });
  near(swingProfile({ swing: 9 }), { air: 0.035, link: 0.08, node: 0.025 });
  near(swingProfile({ swingCustom: true, swingPower: 1 }), { air: 0.1, link: 0.16, node: 0.05 });
  near(swingProfile({ swingCustom: true, swingPower: 100 }), { air: 0.006, link: 0.02, node: 0.008 });
});

test('the fixed-step clock: 120 steps a second, a long frame counts 50 ms, a stall restarts it', () => {
  const clock = createFixedStep();
  const frames = [
    [1000, 0],
    [1120, 6],
    [1520, 0],
    [1537, 2],
    [1550, 1],
    [1554, 1],
    [1555, 0],
  ];
  for (const [t, steps] of frames) assert.equal(clock.advance(t), steps, `frame at ${t}`);
  let total = 0;
  const steady = createFixedStep();
  for (let t = 0; t <= 1000; t += 16) total += steady.advance(t);
  assert.ok(total >= 118 && total <= 120, `about 120 steps in a second of 16 ms frames, got ${total}`);
});

test('the jolt rises over a quarter of the duration, falls back to zero, and needs the nudge', () => {
  const click = { nudge: true, distance: 20, durationMs: 400 };
  const cases = [
    [-1, 0],
    [0, 0],
    [50, 20 * Math.sin(Math.PI / 4)],
    [100, 20],
    [250, 20 * 0.25],
    [400, 0],
    [401, 0],
  ];
  for (const [t, value] of cases)
    assert.ok(Math.abs(impactOffset(t, click) - value) < 1e-9, `at ${t}: ${impactOffset(t, click)}`);
  assert.equal(impactOffset(100, { ...click, nudge: false }), 0);
  // A duration below 80 ms counts as 80.
  assert.equal(impactOffset(20, { ...click, durationMs: 10 }), 20);
});

test('pose choice: the click pose while it lasts, idle after 4 s without activity, else active', () => {
  const cases = [
    [{ hasClick: true, clickUntil: 1100, lastActivity: 1000 }, 1050, 'click'],
    [{ hasClick: false, clickUntil: 1100, lastActivity: 1000 }, 1050, 'active'],
    [{ hasClick: true, clickUntil: 1000, lastActivity: 1000 }, 1000, 'active'],
    [{ hasClick: false, clickUntil: 0, lastActivity: 0 }, 3999, 'active'],
    [{ hasClick: false, clickUntil: 0, lastActivity: 0 }, 4000, 'idle'],
  ];
  for (const [state, now, pose] of cases) assert.equal(choosePose(now, state), pose);
});

test('the follower springs to its target, snaps when close and slow, and keeps the picture inside', () => {
  const f = createFollower(0, 0);
  followerStep(f, { x: 100, y: 0 }, 1000, 0.16);
  const k = 0.012 + 0.09 * 0.16;
  assert.ok(Math.abs(f.vx - 100 * k) < 1e-9 && Math.abs(f.x - 100 * k) < 1e-9, 'first frame counts dt 1');
  let t = 1000;
  for (let i = 0; i < 400; i += 1) followerStep(f, { x: 100, y: 0 }, (t += 16.67), 0.16);
  assert.deepEqual([f.x, f.y, f.vx, f.vy], [100, 0, 0, 0]);
  // A frame 1 s later counts as 2.5 frames, not 60.
  const g = createFollower(0, 0);
  followerStep(g, { x: 10, y: 0 }, 0, 0.5);
  const before = { ...g };
  followerStep(g, { x: 10, y: 0 }, 1000, 0.5);
  const kk = 0.012 + 0.045;
  const vx = before.vx + ((10 - before.x) * kk - 2 * Math.sqrt(kk) * before.vx) * 2.5;
  assert.ok(Math.abs(g.vx - vx) < 1e-9);
  const pose = { width: 200, height: 100, pivotX: 50, pivotY: 20 };
  assert.deepEqual(followerTarget({ x: 790, y: -50 }, { offsetX: 28, offsetY: 36 }, pose, 0.5, 800, 600), {
    x: 800 - 75,
    y: 10,
  });
});

test('rope bounds: hanging uses the margin, rising keeps the picture below the top edge', () => {
  const b = ropeBounds({ size: 100, width: 1000, height: 800, rising: false, connectorY: 10, shift: { x: 5, y: 10 } });
  assert.deepEqual(b, { left: 98, right: 912, top: 103, bottom: 717 });
  const r = ropeBounds({ size: 100, width: 1000, height: 800, rising: true, connectorY: 10, shift: { x: 5, y: 10 } });
  assert.equal(r.top, 6 + 10 + 50 + 10);
  const kept = constrainChain(
    { x: 500, y: 0 },
    [
      { x: 500, y: -40 },
      { x: 500, y: -80 },
    ],
    r,
    9,
  );
  assert.deepEqual(
    kept,
    [
      { x: 500, y: 9 },
      { x: 500, y: 18 },
    ],
    'clamped into the box, then pulled back to the link length',
  );
  assert.deepEqual(constrainChain({ x: 0, y: 0 }, [{ x: 30, y: 40 }], null, 10), [{ x: 6, y: 8 }]);
});

test('rope flex, canvas buckets, pointer fractions and failure texts', () => {
  assert.ok(Math.abs(ropeFlex(90, 90, 5) - 2 / 3) < 1e-9, 'a fast rope at its length is a third taut');
  assert.equal(ropeFlex(80, 90, 0.05), 0, 'no motion, no flex');
  assert.equal(ropeFlex(120, 90, 5), 0, 'taut rope stays straight');
  const box = ropeCanvasBox(
    [
      { x: 10, y: 10 },
      { x: 80, y: 20 },
    ],
    3,
  );
  assert.deepEqual(box, { x: 6, y: 6, width: 128, height: 64, backingWidth: 256, backingHeight: 128, ratio: 2 });
  assert.deepEqual(pointerFromFractions({ u: 0.5, v: 0.25 }, 800, 400), { x: 400, y: 100 });
  assert.equal(pointerFromFractions({ u: null, v: 0.2 }, 800, 400), null);
  assert.equal(failureText(new Error('x')), 'x');
  assert.equal(failureText('plain'), 'plain');
  assert.equal(failureText(new Error('')), '挂件渲染失败');
  assert.equal(failureText(null), '挂件渲染失败');
});
