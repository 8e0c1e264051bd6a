import test from 'node:test';
import assert from 'node:assert/strict';

import { timeline } from '../../../../web/renderers/widgets/apng.js';
import { nextChange, samePicture, stillFrame } from '../../../../web/renderers/widgets/widget-rest.js';

// A resting widget's state at t = 10,000 ms: the active pose on show at
// `elapsed` into a loop of six 300 ms pictures, last activity at 8,000 ms.
const state = (extra = {}) => {
  const player = { frames: new Array(6), line: timeline([300, 300, 300, 300, 300, 300]), elapsed: 0 };
  return {
    current: player,
    currentName: 'active',
    players: { active: player, idle: {} },
    config: { speed: 1 },
    lastActivity: 8000,
    clickUntil: 0,
    ...extra,
  };
};

test('a resting widget paints again at the next picture of its pose, its turn to idle or the end of the click pose', () => {
  const at = (s) => nextChange(s, 10000);
  const s = state();
  s.current.elapsed = 1000; // 100 ms into the fourth picture
  assert.equal(at(s), 200);
  s.config.speed = 2;
  assert.equal(at(s), 100, 'twice the speed, half the wait');
  const soon = state({ lastActivity: 6050 });
  soon.current.elapsed = 100;
  assert.equal(at(soon), 50, 'the idle pose is due before the next picture');
  const still = state({ currentName: 'idle' });
  still.current = { frames: [1], line: timeline([Infinity]), elapsed: 0 };
  assert.equal(at(still), Infinity, 'an idle still picture: nothing changes by itself');
  const click = state({ currentName: 'click', clickUntil: 10030 });
  click.current.elapsed = 0;
  assert.equal(at(click), 30);
});

test('the widget is still only with the pointer where it was, no jolt, no mode change and a settled follower', () => {
  const base = {
    transition: null,
    pointer: { x: 10, y: 20 },
    impactAt: null,
    leftClick: { durationMs: 220 },
    behavior: { mode: 'PENDANT' },
  };
  const at = { x: 10, y: 20 };
  assert.equal(stillFrame(base, 5000, at), true);
  assert.equal(stillFrame(base, 5000, { x: 11, y: 20 }), false, 'the pointer moved');
  assert.equal(stillFrame(base, 5000, null), false, 'the first frame');
  assert.equal(stillFrame({ ...base, impactAt: 4900 }, 5000, at), false, 'a jolt under way');
  assert.equal(stillFrame({ ...base, impactAt: 4000 }, 5000, at), true, 'a jolt that is over');
  assert.equal(stillFrame({ ...base, transition: {} }, 5000, at), false, 'changing sides');
  const follower = { ...base, behavior: { mode: 'FOLLOWER' } };
  assert.equal(stillFrame({ ...follower, follower: { vx: 0, vy: 0 } }, 5000, at), true);
  assert.equal(stillFrame({ ...follower, follower: { vx: 0.1, vy: 0 } }, 5000, at), false);
  assert.equal(samePicture([1, 2, 3], [1.04, 2, 3]), true);
  assert.equal(samePicture([1, 2, 3], [1.1, 2, 3]), false);
  assert.equal(samePicture([], null), false);
});
