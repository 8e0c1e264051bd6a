// The pet interface's reports and petting members over a real behaviour
// controller, action controller and touch reactions, with a renderer that
// holds only the state these members read: the activity status the main page
// samples, the eye player's status, and the end of a petting.
import test from 'node:test';
import assert from 'node:assert/strict';

import { CatBehaviorController } from '../../../../web/pages/pets/cat/behavior/cat-state.js';
import { createActionController } from '../../../../web/pages/pets/cat/behavior/action-controller.js';
import { createInteractionState } from '../../../../web/pages/pets/cat/behavior/interaction-state.js';
import { createEyePlayer } from '../../../../web/pages/pets/cat/behavior/eye-sequence.js';
import { inputMembers } from '../../../../web/pages/pets/cat/runtime/mount-input.js';
import { previewMembers } from '../../../../web/pages/pets/cat/runtime/mount-preview.js';
import { addMembers, now } from '../../../../web/pages/pets/cat/runtime/mount-context.js';
import { seededRandom } from '../behavior/support.mjs';

const noTimers = { setInterval: () => 0, clearInterval: () => {}, setTimeout: () => 0, clearTimeout: () => {} };

// A mounted cat without its drawing: the members run on the engine's clock.
function mounted(behavior = {}) {
  const controller = new CatBehaviorController(
    { behavior, idleSequenceManaged: true },
    { random: seededRandom(4), timers: noTimers },
  );
  const r = {
    config: controller.config,
    particles: [],
    reduceMotion: false,
    windowPose: null,
    desktopDemo: null,
    activeToy: null,
    eyePlayer: null,
    frames: 0,
    requestFrame() {
      this.frames += 1;
    },
    startPoseTransition() {},
    stopToy() {},
    clearVisualKeysAndChips() {},
    releasePointerKeys() {},
  };
  const actions = createActionController(r, controller, () => {}, { timers: noTimers, random: seededRandom(5) });
  const reactions = createInteractionState(r, controller, actions);
  const m = {
    r,
    controller,
    actions,
    reactions,
    petting: { active: false },
    life: { drowsy: false, strike: false, strikeReason: null },
    previewInteraction: true,
    disposed: false,
    api: null,
  };
  m.api = addMembers({}, inputMembers(m), previewMembers(m));
  return { m, r, controller, actions, reactions, pet: m.api };
}

function typeKeys(controller, count, spacingMs) {
  const start = now() - count * spacingMs;
  for (let i = 0; i < count; i += 1) {
    const code = `Key${String.fromCharCode(65 + (i % 26))}`;
    controller.keyDown(code, '', start + i * spacingMs);
    controller.keyUp(code, start + i * spacingMs + 20);
  }
}

const FOUR = ['happy', 'angry', 'angryTyping', 'normalTyping'];
const pick = (status, keys) => Object.fromEntries(keys.map((k) => [k, status[k]]));

test('the activity status carries the four activity flags with strike, awake, asleep, dragging and petting', () => {
  const cases = [
    ['calm', () => {}, { happy: false, angry: false, angryTyping: false, normalTyping: false }],
    ['typing at an easy pace', ({ controller }) => typeKeys(controller, 4, 300), { normalTyping: true }],
    ['typing in a burst', ({ controller }) => typeKeys(controller, 9, 60), { angry: true, angryTyping: true }],
    [
      'petted while typing',
      (p) => (typeKeys(p.controller, 4, 300), p.controller.setPetting(true, 1, now())),
      {
        happy: true,
      },
    ],
    [
      'typing while perched on a window',
      (p) => (typeKeys(p.controller, 4, 300), (p.controller.windowPerched = true)),
      {},
    ],
    ['typing while dragged', (p) => (typeKeys(p.controller, 4, 300), p.pet.setDrag(true)), {}],
  ];
  for (const [what, setup, on] of cases) {
    const p = mounted();
    p.r.setDragState = () => {};
    setup(p);
    const status = p.pet.activityStatus();
    const expected = Object.fromEntries(FOUR.map((k) => [k, Boolean(on[k])]));
    assert.deepEqual(pick(status, FOUR), expected, what);
    for (const key of ['strike', 'awake', 'asleep', 'dragging', 'petting'])
      assert.equal(typeof status[key], 'boolean', `${what}: ${key}`);
  }
});

test('awake, asleep, dragging, strike and petting follow the cat and its petting surface', () => {
  const p = mounted();
  p.r.setDragState = () => {};
  const state = () => pick(p.pet.activityStatus(), ['strike', 'awake', 'asleep', 'dragging', 'petting']);
  assert.deepEqual(state(), { strike: false, awake: true, asleep: false, dragging: false, petting: false });

  p.pet.setLifeState({ strike: true, strikeReason: 'hungry' });
  assert.equal(state().strike, true);
  p.pet.setLifeState({ strike: false });

  // Petting counts only with the surface active and a happy mood.
  p.controller.interactionMood = 'happy';
  assert.equal(state().petting, false, 'a happy mood without the surface');
  p.m.petting.active = true;
  assert.equal(state().petting, true);
  p.controller.interactionMood = 'angry';
  assert.equal(state().petting, false, 'an angry touch');
  p.controller.interactionMood = 'happy';

  p.pet.setDrag(true);
  assert.deepEqual(state(), { strike: false, awake: false, asleep: false, dragging: true, petting: false });
  p.pet.setDrag(false);
  p.controller.toggleSleep(now());
  assert.deepEqual(state(), { strike: false, awake: false, asleep: true, dragging: false, petting: false });
});

test('the eye action status is the eye player status the eye editor reads', () => {
  const p = mounted();
  assert.deepEqual(p.pet.eyeActionStatus(), {}, 'no player before the first frame');
  p.r.eyePlayer = createEyePlayer({
    eyeState: 'custom',
    eyeSequence: { order: ['normal', 'happy'], durations: { normal: 3, happy: 2 } },
  });
  const signature = JSON.stringify([
    ['normal', 3],
    ['happy', 2],
  ]);
  assert.deepEqual(p.pet.eyeActionStatus(), { next: 'normal', signature }, 'before the first update');
  p.r.eyePlayer.update(10000, false);
  p.r.eyePlayer.update(11200, false);
  const status = p.pet.eyeActionStatus();
  assert.deepEqual(status, {
    current: 'normal',
    next: 'happy',
    paused: false,
    elapsedMs: 1200,
    durationMs: 3000,
    remainingMs: 1800,
    progress: 0.4,
    signature,
  });
  p.r.eyePlayer.update(13500, false);
  assert.equal(p.pet.eyeActionStatus().current, 'happy');
  assert.equal(p.pet.eyeActionStatus().next, 'normal');
});

// A fish, a steam cloud and another fish over the cat.
function shownParticles(r) {
  const removed = [];
  const particle = (kind) => ({ kind, age: 0.1, life: 1.2, el: { remove: () => removed.push(kind) } });
  r.particles = [particle('fish'), particle('anger'), particle('fish')];
  return removed;
}

test('stopPetting ends a plain petting: flags cleared, pending fish dropped, shown fish fading over 0.22 s', () => {
  const p = mounted();
  assert.equal(p.pet.stopPetting({ mouseMoved: true }), false, 'nothing to stop');
  p.actions.demo('pet');
  p.controller.pendingParticles.push({ kind: 'fish' }, { kind: 'zzz' });
  p.controller.bellyRubUntil = now() + 5000;
  p.controller.companionAfterPet = true;
  const removed = shownParticles(p.r);
  assert.equal(p.pet.pettingActive, true);
  const before = now();
  assert.equal(p.pet.stopPetting({ mouseMoved: true }), true);
  const c = p.controller;
  assert.deepEqual(
    { pet: c.pet, petStartAt: c.petStartAt, happyUntil: c.happyUntil, bellyRubUntil: c.bellyRubUntil },
    { pet: false, petStartAt: 0, happyUntil: 0, bellyRubUntil: 0 },
  );
  assert.equal(c.companionAfterPet, false);
  assert.deepEqual(
    c.pendingParticles.map((q) => q.kind),
    ['zzz'],
  );
  assert.ok(c.lastMouse >= before, 'the pointer moved now');
  assert.deepEqual(removed, [], 'nothing vanishes at once');
  assert.deepEqual(
    p.r.particles.map((q) => [q.kind, q.fadeOut ?? null]),
    [
      ['fish', 0.22],
      ['anger', null],
      ['fish', 0.22],
    ],
  );
  assert.ok(p.r.frames > 0, 'a frame is asked for the fade');
  assert.equal(p.pet.pettingActive, false);
  assert.equal(p.pet.stopPetting({}), false);
});

test('under reduced motion the shown fish go at once; a sleeping cat records no pointer activity', () => {
  const p = mounted();
  p.r.reduceMotion = true;
  p.controller.happyUntil = now() + 1000;
  const removed = shownParticles(p.r);
  p.controller.lastMouse = -1;
  assert.equal(p.pet.stopPetting({ mouseMoved: false }), true);
  assert.deepEqual(removed, ['fish', 'fish']);
  assert.deepEqual(
    p.r.particles.map((q) => q.kind),
    ['anger'],
  );
  assert.equal(p.controller.lastMouse, -1, 'no pointer activity without mouseMoved');
  p.controller.toggleSleep(now());
  p.controller.happyUntil = now() + 1000;
  assert.equal(p.pet.pettingActive, false, 'asleep: no petting in force');
});

test('a happy touch rule counts as petting while its effect runs, and stopPetting cancels its action', () => {
  const p = mounted({ happyState: 'yawn', touchRules: { head: { hover: 'happy', click: 'none' } } });
  const c = p.controller;
  // The clause on its own: no controller petting, no afterglow.
  c.interactionMood = 'happy';
  c.interactionEffectUntil = now() + 300;
  assert.equal(p.pet.pettingActive, true);
  c.config.behavior = { ...c.config.behavior, interactionEnabled: false };
  assert.equal(p.pet.pettingActive, false, 'interaction switched off');
  c.config.behavior = { ...c.config.behavior, interactionEnabled: true };
  c.interactionEffectUntil = now() - 1;
  assert.equal(p.pet.pettingActive, false, 'the effect is over');
  c.interactionMood = null;

  // The reaction plays the happy state "yawn" as an act.
  const t = now();
  p.reactions.play(t, 'happy', null);
  p.reactions.update(t);
  assert.equal(c.act, 'yawn');
  assert.equal(c.interactionMood, 'happy');
  p.r.desktopDemo = { id: 'desktopRun', start: t };
  c.windowPerched = true;
  assert.equal(p.pet.stopPetting({ mouseMoved: true }), true);
  assert.equal(c.act, null, 'the rule action is cancelled');
  assert.equal(c.interactionMood, null, 'the reaction is reset');
  assert.equal(c.interactionEffectUntil, 0);
  assert.equal(p.reactions.state, null);
  assert.equal(p.r.desktopDemo, null, 'the desktop demo is cleared');
  assert.equal(c.windowPerched, false);
  assert.equal(p.pet.pettingActive, false);
});

test('a plain petting keeps a running act and the desktop demo', () => {
  const p = mounted();
  const c = p.controller;
  c.triggerIdleAct('yawn', now());
  c.setPetting(true, 1, now());
  p.r.desktopDemo = { id: 'desktopRun', start: now() };
  assert.equal(p.pet.stopPetting({}), true);
  assert.equal(c.act, 'yawn');
  assert.ok(p.r.desktopDemo);
});

test('switching preview interaction off removes every particle from the page, pending ones too', () => {
  const p = mounted();
  p.controller.pendingParticles.push({ kind: 'fish' }, { kind: 'zzz' });
  const removed = shownParticles(p.r);
  p.pet.setPreviewInteractionEnabled(false);
  assert.deepEqual(removed.sort(), ['anger', 'fish', 'fish']);
  assert.deepEqual(p.r.particles, []);
  assert.deepEqual(p.controller.pendingParticles, []);
});

test('a window interaction drops the fish and the steam over the cat; other poses and particles stay', () => {
  const p = mounted();
  const removed = shownParticles(p.r);
  p.r.particles.push({ kind: 'zzz', age: 0.1, life: 1, el: { remove: () => removed.push('zzz') } });
  p.controller.pendingParticles.push({ kind: 'fish' }, { kind: 'anger' }, { kind: 'zzz' });
  p.pet.setWindowPose({ phase: 'walk', action: 'desktopWander', desktop: true });
  assert.deepEqual(removed, [], 'a desktop adventure is no window interaction');
  p.pet.setWindowPose({ phase: 'off' });
  p.pet.setWindowPose({ phase: 'climb' });
  assert.deepEqual(removed.sort(), ['anger', 'fish', 'fish']);
  assert.deepEqual(
    p.r.particles.map((q) => q.kind),
    ['zzz'],
  );
  assert.deepEqual(
    p.controller.pendingParticles.map((q) => q.kind),
    ['zzz'],
  );
});
