// Held eyes: the switch a preview host turns on while the user paints. No
// blink of any kind reaches the lids, the eyes stop following and a custom
// expression sequence stands still; released, all of it resumes.
import test from 'node:test';
import assert from 'node:assert/strict';

import { makeController } from './support.mjs';
import { eyeMode } from '../../../../web/pages/pets/cat/rendering/animation/head.js';
import { createEyePlayer } from '../../../../web/pages/pets/cat/behavior/eye-sequence.js';
import { FERNWICK_TIMING as T } from '../../../../web/pages/pets/cat/core/interaction-config.js';

// Frames (60 per second) on which the lids would be shut by a blink.
function blinkStarts(c, runTo, until) {
  const starts = [];
  let was = false;
  runTo(until, (flags, t) => {
    const shut = t < c.blinkUntil;
    if (shut && !was) starts.push(t);
    was = shut;
  });
  return starts;
}

test('held eyes do not blink; released, the next blink comes one gap later', () => {
  const { c, clock, runTo } = makeController();
  // The control: the free cat blinks every 2.8..5.9 s.
  assert.ok(blinkStarts(c, runTo, 20000).length >= 3, 'a free cat blinks');

  c.holdEyes(true, clock.t);
  assert.deepEqual(blinkStarts(c, runTo, 60000), [], 'no natural blink while held');

  // Blinks started from outside the blink timer: an "eyes:blink" idle step
  // and a blink demo. The hold undoes them before a frame draws the lids.
  c.idleEyeAction = { id: 'eyes:blink', until: clock.t + 8000, nextBlink: clock.t };
  c.blinkUntil = clock.t + 180;
  assert.deepEqual(blinkStarts(c, runTo, 70000), [], 'no step or demo blink while held');
  c.idleEyeAction = null;

  const released = clock.t;
  c.holdEyes(false, released);
  const after = blinkStarts(c, runTo, released + T.BLINK_MAX_GAP_MS + 100);
  assert.ok(after.length >= 1, 'blinking resumes');
  assert.ok(after[0] >= released + T.BLINK_MIN_GAP_MS - 20, `first blink ${after[0] - released} ms after the release`);
});

test('the hold outlives the controller reset and a repeated switch changes nothing', () => {
  const { c, clock, runTo } = makeController();
  c.holdEyes(true, 0);
  c.reset(clock.t);
  c.holdEyes(true, clock.t);
  assert.equal(c.eyesHeld, true);
  assert.deepEqual(blinkStarts(c, runTo, 30000), []);
});

test('held eyes neither track the pointer nor step through a custom sequence', () => {
  const player = createEyePlayer({
    eyeState: 'custom',
    eyeSequence: { order: ['normal', 'happy'], durations: { normal: 1, happy: 1 } },
  });
  const frame = (now, held) =>
    eyeMode({ now, player, held, idleEnabled: true, mousing: true, interactionEnabled: false, angryPose: 0 });
  assert.equal(frame(0, false).configured, 'normal');
  assert.equal(frame(0, false).tracking, true, 'a mousing cat tracks the pointer');

  const held = frame(500, true);
  assert.equal(held.tracking, false);
  assert.equal(held.idleFollow, false);
  // Held from 500 ms until the release at 1,600 ms: the sequence stood
  // still, so it is 500 ms into "normal" at the release and in "happy" 600 ms
  // later (a free sequence would show "happy", then "normal").
  frame(1500, true);
  assert.equal(frame(1600, false).configured, 'normal');
  assert.equal(frame(2200, false).configured, 'happy');
});
