import test from 'node:test';
import assert from 'node:assert/strict';

import { makeController } from './support.mjs';
import {
  activityFlags,
  createActivityStats,
  normalizeActivityStats,
} from '../../../../web/pages/pets/cat/behavior/activity-stats.js';
import { keyLabel } from '../../../../web/pages/pets/cat/behavior/state-config.js';

function press(c, clock, code, at) {
  clock.t = at;
  c.keyDown(code, '', at);
  c.keyUp(code, at + 30);
}

test('seven keys within a second anger the cat at 0.72; it calms 2,600 ms after the last renewal at the earliest', () => {
  const { c, clock, runTo } = makeController();
  const codes = ['KeyJ', 'KeyK', 'KeyL', 'KeyU', 'KeyI', 'KeyO', 'KeyP'];
  codes.forEach((code, i) => {
    runTo(i * 140);
    press(c, clock, code, i * 140);
  });
  assert.equal(c.isAngry, true);
  assert.equal(c.angerSource, 'typing');
  assert.equal(c.anger, 0.72);
  const lastRenewal = 6 * 140;
  let calmAt = null;
  let levelAtCalm = null;
  let prevLevel = c.anger;
  runTo(8000, () => {
    if (calmAt === null && !c.isAngry) {
      calmAt = clock.t;
      levelAtCalm = prevLevel;
    }
    prevLevel = c.anger;
  });
  assert.ok(calmAt >= lastRenewal + 2600, `calm at ${calmAt}`);
  assert.ok(calmAt < lastRenewal + 2700);
  assert.ok(levelAtCalm <= 0.25);
});

test('the typing key rate is the threshold; a held key never counts twice', () => {
  const { c, clock } = makeController({ behavior: { typingAnger: { keyRate: 20 } } });
  for (let i = 0; i < 18; i += 1) press(c, clock, `Key${String.fromCharCode(66 + i)}`, i * 40);
  assert.equal(c.isAngry, false);
  for (let i = 0; i < 5; i += 1) c.keyDown('KeyA', '', 780 + i);
  assert.equal(c.isAngry, false, 'repeats of a held key are ignored');
  c.keyUp('KeyA', 790);
  press(c, clock, 'KeyZ', 800);
  assert.equal(c.isAngry, true);
});

test('typing anger survives frames; the reset needs a typing source and a strike or a disabled anger', () => {
  const { c, clock, runTo } = makeController();
  for (let i = 0; i < 7; i += 1) press(c, clock, `Digit${i}`, i * 100);
  runTo(1000);
  assert.equal(c.isAngry, true, 'no strike and anger enabled: still angry');
  c.lifeStrike = true;
  runTo(1100);
  assert.equal(c.isAngry, false);
  assert.equal(c.anger, 0);

  c.lifeStrike = false;
  c.triggerAngryDemo(clock.t);
  runTo(1500);
  assert.equal(c.isAngry, true, 'interaction anger is not reset by the typing rule');
  c.updateConfig({ behavior: { typingAnger: { enabled: false } } });
  runTo(1600);
  assert.equal(c.angerSource, 'interaction');
});

test('a key held 1.5 s without its release is released by the sweep with a chip release', () => {
  const { c, clock, runTo } = makeController();
  clock.t = 100;
  c.setInput(new Set(['KeyQ']), new Set(), new Map([['KeyQ', 'Q']]), 100);
  assert.equal(c.down.get('KeyQ'), 'R', "a left-hand key is the cat's right paw");
  runTo(1400);
  assert.ok(c.down.has('KeyQ'));
  runTo(1600);
  assert.equal(c.down.has('KeyQ'), false);
  assert.deepEqual(
    c.consumeChipReleases().map((r) => r.code),
    ['KeyQ'],
  );
  assert.equal(c.paws.R.held, 0);
});

test('paw timing: landing at 90 ms queues the key with its label; the paw dwells until 215 ms', () => {
  const { c, clock, runTo } = makeController();
  runTo(1000);
  c.keyDown('KeyJ', '', 1000);
  c.keyUp('KeyJ', 1010);
  runTo(1080);
  assert.deepEqual(c.consumeLandEvents(), []);
  runTo(1095);
  const [landing] = c.consumeLandEvents();
  assert.deepEqual(
    { code: landing.code, label: landing.label, side: landing.side, stillHeld: landing.stillHeld },
    { code: 'KeyJ', label: 'J', side: 'L', stillHeld: false },
  );
  runTo(1210);
  assert.equal(c.paws.L.mode, 'key');
  runTo(1240);
  assert.equal(c.paws.L.mode, 'up', 'hovering after the dwell');
});

test('Space goes to the right paw by default and to the left one with the left side', () => {
  const { c } = makeController();
  assert.equal(c.pawFor('Space'), 'R');
  c.spaceSide = 'left';
  assert.equal(c.pawFor('Space'), 'L');
});

test('privacy taps count keystrokes but queue no landing; an anonymous call keeps held keys', () => {
  const { c, clock, runTo } = makeController({ privacyMode: true });
  c.keyDown('KeyA', 'A', 0);
  runTo(200);
  assert.deepEqual(c.consumeLandEvents(), []);
  assert.equal(c.todayKeystrokes, 1);
  assert.equal(c.paws.R.target.code, null);

  const plain = makeController();
  plain.c.keyDown('KeyJ', '', 0);
  plain.c.withPrivacyMode(() => plain.c.keyDown('KeyK', '', 5));
  assert.equal(plain.c.config.privacyMode, undefined);
  assert.ok(plain.c.down.has('KeyJ'), 'the one anonymous call must not clear the keys already held');
  assert.equal(plain.c.todayKeystrokes, 2);
  plain.c.updateConfig({ privacyMode: true });
  assert.equal(plain.c.down.size, 0, 'switching the setting on clears input');
});

test('digits are masked with maskDigits; labels follow the key table', () => {
  const { c, runTo } = makeController({ maskDigits: true });
  c.keyDown('Digit4', '', 0);
  runTo(120);
  assert.equal(c.consumeLandEvents()[0].label, '*');
  assert.deepEqual(
    ['KeyA', 'Digit7', 'Escape', 'CapsLock', 'ShiftRight', 'MetaLeft', 'Backslash', 'F5'].map(keyLabel),
    ['A', '7', 'Esc', 'Caps', 'Shift', 'Cmd', '\\', 'F5'],
  );
});

test('a click counts once per press, not again when one of two buttons is released', () => {
  const { c } = makeController();
  c.setInput(new Set(), new Set(['left']), null, 10);
  c.setInput(new Set(), new Set(['left', 'right']), null, 20);
  c.setInput(new Set(), new Set(['right']), null, 30);
  c.setInput(new Set(), new Set(), null, 40);
  assert.equal(c.todayClicks, 2);
  assert.equal(c.consumeParticles().filter((p) => p.kind === 'mouseClick').length, 2);
});

test('a "once" typing plan with two entries plays two strokes and then stays still', () => {
  const { c, clock, runTo } = makeController({
    behavior: {
      typingAnger: { order: ['sweep', 'flick'], durations: { sweep: 1, flick: 1 }, repeat: 'once', gapMs: 100 },
    },
  });
  const strokes = [];
  let last = null;
  for (let i = 0; i < 40; i += 1) {
    runTo(i * 100);
    press(c, clock, i % 2 ? 'KeyJ' : 'KeyK', i * 100);
    if (c.tailAct !== last && c.tailAct) strokes.push(c.tailAct);
    last = c.tailAct;
  }
  assert.equal(c.isAngry, true);
  assert.deepEqual(strokes, ['sweep', 'flick']);
});

test('petting an angry cat ends the anger at once with a fish', () => {
  const { c, clock } = makeController();
  c.triggerAngryDemo(0);
  c.consumeParticles();
  clock.t = 100;
  c.setPetting(true, 1, 100);
  assert.equal(c.isAngry, false);
  assert.equal(c.anger, 0);
  assert.deepEqual(c.consumeParticles(), [{ kind: 'fish' }]);
  c.setPetting(false, 1, 200);
  assert.equal(c.happyUntil, 1300);
});

test('the cat falls asleep after the timeout unless kept awake; input wakes it', () => {
  const { c, runTo } = makeController();
  runTo(120_000);
  assert.equal(c.mode, 'awake');
  runTo(120_100);
  assert.equal(c.mode, 'sleepy');
  c.keyDown('KeyJ', '', 120_200);
  assert.equal(c.mode, 'awake');
  assert.equal(c.wokeAt, 120_200);

  const kept = makeController();
  kept.c.keepAwake = () => true;
  kept.runTo(200_000);
  assert.equal(kept.c.mode, 'awake');
});

test('dragging wakes, clears acts, anger and input; the sweep timer stops on dispose', () => {
  const { c, timers } = makeController();
  c.toggleSleep(0);
  c.keyDown('KeyJ', '', 10);
  c.triggerIdleAct('yawn', 20);
  c.triggerAngryDemo(30);
  c.setDragging(true, 40);
  assert.equal(c.mode, 'awake');
  assert.equal(c.act, null);
  assert.equal(c.isAngry, false);
  assert.equal(c.down.size, 0);
  assert.equal(c.computeFlags(50).dragging, true);
  assert.equal(timers.active(), 1);
  c.dispose();
  assert.equal(timers.active(), 0);
});

test('pointer moves inside the dead zone add up until they count', () => {
  const { c } = makeController();
  c.onPointerMove(100, 100, 0);
  c.onPointerMove(101, 101, 10);
  assert.equal(c.lastMouse < 0, true);
  c.onPointerMove(102, 102, 20);
  assert.equal(c.lastMouse, 20);
  assert.deepEqual(c.pointerNorm, { x: 102 / 400, y: 102 / 300 });
  c.onPointerMove(Number.NaN, 1, 30);
  assert.equal(c.pointerClient.x, 102);
});

test('activity statistics add time only across short gaps', () => {
  assert.deepEqual(activityFlags({ typing: true, angry: true }, {}), {
    happy: false,
    angry: true,
    angryTyping: true,
    normalTyping: false,
  });
  assert.deepEqual(activityFlags({ typing: true, happy: true }, {}), {
    happy: true,
    angry: false,
    angryTyping: false,
    normalTyping: false,
  });
  assert.equal(activityFlags({ typing: true }, { windowPerched: true }).normalTyping, false);
  const stats = createActivityStats({ happy: 5, angry: -1, normalTyping: 'x' });
  stats.sample({ happy: true }, 1000);
  stats.sample({ happy: true }, 2500);
  stats.sample({ happy: true }, 9000);
  stats.stop(9500);
  assert.deepEqual(stats.snapshot(), { happy: 5 + 1500 + 500, angry: 0, angryTyping: 0, normalTyping: 0 });
  assert.deepEqual(normalizeActivityStats(null), { happy: 0, angry: 0, angryTyping: 0, normalTyping: 0 });
});

// The struck key of each tail act, with the frame time of the strike.
function tailTaps(setup, until = 1200, config = {}) {
  const taps = [];
  const { c, clock, runTo } = makeController(config, { onTailKeyTap: (code, at) => taps.push({ code, at }) });
  setup(c, clock);
  runTo(until);
  return taps;
}

test('a tail tap or slam onto a key reports that key once, when the tip lands', () => {
  const cases = [
    // [what, setup, expected codes, earliest and latest strike time]
    ['tap', (c) => c.triggerTailAct('tap_key', 0), ['Space'], 0.3 * 280, 0.3 * 280 + 17],
    ['slam', (c) => c.triggerTailAct('slam_key', 0), ['Space'], 0.38 * 440, 0.38 * 440 + 17],
    [
      'two taps in a row walk the tap keys',
      (c) => {
        c.triggerTailAct('tap_key', 0);
        c.triggerTailAct('tap_key', 0.5);
      },
      ['Enter'],
      84,
      101,
    ],
    ['a sweep strikes nothing', (c) => c.triggerTailAct('sweep', 0), [], 0, 0],
  ];
  for (const [what, setup, codes, earliest, latest] of cases) {
    const taps = tailTaps(setup);
    assert.deepEqual(
      taps.map((t) => t.code),
      codes,
      what,
    );
    for (const t of taps) assert.ok(t.at >= earliest && t.at <= latest, `${what}: struck at ${t.at}`);
  }
});

test('the angry tap strikes its random key; the angry slam onto the desk and reduced motion strike none', () => {
  // The "angry" reaction plays the first stroke of the angry tail at once.
  const angry = (id) => tailTaps((c) => c.triggerAngryDemo(0), 300, { behavior: { angryTail: [id] } });
  const tap = angry('tap_key');
  assert.equal(tap.length, 1);
  assert.ok(['Space', 'Enter', 'ShiftRight', 'Period', 'Comma', 'Slash', 'KeyM'].includes(tap[0].code));
  assert.deepEqual(angry('slam_key'), [], 'the angry slam names no key');
  const still = tailTaps((c) => {
    c.setReduceMotion(true);
    c.triggerTailAct('tap_key', 0);
  });
  assert.deepEqual(still, []);
});
