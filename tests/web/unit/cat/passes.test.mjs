// The pose passes of the seated cat on an injected clock: random states
// never produce NaN, followers converge, and the situations take their
// paws, head and eyes in the order of their priorities.
import test from 'node:test';
import assert from 'node:assert/strict';

import { makeRig, allFinite } from './support/rig.mjs';
import { seeded } from '../../../../tools/catsounds/generate.mjs';
import { headTargets, earAngles } from '../../../../web/pages/pets/cat/rendering/animation/head.js';
import { eyeExpression, gazeTarget } from '../../../../web/pages/pets/cat/rendering/animation/eyes.js';
import { leanTargets } from '../../../../web/pages/pets/cat/rendering/animation/body.js';
import { tailActProgress } from '../../../../web/pages/pets/cat/rendering/animation/tail.js';
import { lifeBubbleKind, LIFE_BUBBLE_TEXTS } from '../../../../web/pages/pets/cat/rendering/animation/life-bubble.js';
import { shapedTailSets, TAIL_RAISED } from '../../../../web/pages/pets/cat/rendering/cat-tail.js';
import { IDLE_ACT_DURATION } from '../../../../web/pages/pets/cat/behavior/state-config.js';

const ACTS = Object.keys(IDLE_ACT_DURATION);
const TAIL_ACTS = ['sweep', 'flick', 'tap_key', 'slam_key', 'poke_fluff'];
const KEYS = ['KeyA', 'KeyS', 'KeyJ', 'Space', 'Digit1', 'Numpad4', 'Enter', 'KeyQ'];

test('random states, inputs and frame gaps never put a NaN into the cat', () => {
  const rnd = seeded(23);
  const { r, sm, step, now } = makeRig({ random: rnd });
  for (let i = 0; i < 900; i += 1) {
    const x = rnd();
    const t = now();
    if (x < 0.05) sm.triggerIdleAct(ACTS[Math.floor(rnd() * ACTS.length)], t);
    else if (x < 0.08) sm.triggerTailAct(TAIL_ACTS[Math.floor(rnd() * TAIL_ACTS.length)], t);
    else if (x < 0.1) {
      sm.toggleSleep(t);
      sm.sleepPose = ['upright', 'prone', 'side', 'back'][Math.floor(rnd() * 4)];
    } else if (x < 0.12) {
      const on = !sm.dragging;
      sm.setDragging(on, t);
      r.setDragState(on);
    } else if (x < 0.2) r.updateDragMotion(rnd() * 30 - 15, rnd() * 30 - 15, rnd() * 4 - 2, NaN);
    else if (x < 0.35) sm.keyDown(KEYS[Math.floor(rnd() * KEYS.length)], 'k', t);
    else if (x < 0.5) for (const code of [...sm.down.keys()]) sm.keyUp(code, t);
    else if (x < 0.55) sm.onPointerMove(rnd() * 600 - 100, rnd() * 500 - 100, t);
    else if (x < 0.57) sm.setPetting(rnd() < 0.5, rnd() < 0.5 ? 1 : -1, t);
    else if (x < 0.58) r.reduceMotion = !r.reduceMotion;
    else if (x < 0.59) r.taskOverlay = rnd() < 0.5 ? { alert: { text: '喝水' } } : null;
    else if (x < 0.6) sm.triggerAngryDemo(t);
    // frames of 1 ms up to a 3 s gap (a hidden window)
    step(rnd() < 0.03 ? 3000 : 1 + rnd() * 40);
    const bad = allFinite(r);
    assert.deepEqual(bad, [], `frame ${i}`);
  }
});

test('blends and followers converge to their targets whatever the frame rate', () => {
  for (const ms of [7, 16.7, 33.3, 120]) {
    const { r, sm, step } = makeRig();
    sm.triggerAngryDemo(10000);
    for (let t = 0; t < 2000; t += ms) step(ms);
    assert.ok(r.angryBlend > 0.99, `angry blend at ${ms} ms frames: ${r.angryBlend}`);
  }
  // The head turns to its "lookL" target and holds it.
  const { r, sm, step, now } = makeRig();
  sm.triggerIdleAct('lookL', now(), 5000);
  for (let i = 0; i < 120; i += 1) step();
  assert.ok(Math.abs(r.turn + 0.45) < 0.01, `turn ${r.turn}`);
  // Asleep on the side: the solver reaches its pose, the tail lies down, the lids close.
  const side = makeRig();
  side.sm.toggleSleep(side.now());
  side.sm.sleepPose = 'side';
  for (let i = 0; i < 240; i += 1) side.step();
  assert.ok(side.r.sleepPoseSolver.weight > 0.99);
  assert.ok(Math.abs(side.r.cat.rotation.z - Math.PI / 2) < 0.05, `rotation ${side.r.cat.rotation.z}`);
  assert.ok(side.r.tailDown > 0.95);
  assert.ok(side.r.lid > 0.99);
  assert.equal(side.r.keyboardGroup.visible, false, 'the desk moves away');
});

test('a lick brings the left paw to the mouth; a yawn opens the mouth; releasing a drag bounces and settles', () => {
  const { r, sm, step, now } = makeRig();
  sm.triggerIdleAct('lickL', now());
  for (let i = 0; i < 90; i += 1) step();
  // at the mouth, held in front of the face by the paw's own size
  const paw = r.head.worldToLocal(new r.THREE.Vector3(...r.vPaws.L.pos));
  assert.ok(Math.hypot(paw.x + 0.06, paw.y + 0.42) < 0.05 && paw.z > 0.95 && paw.z < 1.12, 'left paw at the mouth');
  assert.ok(r.vPaws.R.pos[1] < 0.4, 'the right paw stays down');
  assert.equal(r.tongue.visible, true);

  const y = makeRig();
  y.sm.triggerIdleAct('yawn', y.now());
  let widest = 0;
  for (let i = 0; i < 180; i += 1) {
    y.step();
    widest = Math.max(widest, y.r.mouth.opening);
  }
  assert.ok(widest > 0.9, `yawn opening ${widest}`);
  assert.ok(y.r.mouth.opening < 0.02, 'closed again after the yawn');

  const d = makeRig();
  d.sm.setDragging(true, d.now());
  d.r.setDragState(true);
  for (let i = 0; i < 60; i += 1) d.step();
  d.sm.setDragging(false, d.now());
  d.r.setDragState(false);
  let low = 0;
  let peakAt = 0;
  for (let i = 1; i <= 30; i += 1) {
    d.step();
    if (d.r.dragBounce < low) {
      low = d.r.dragBounce;
      peakAt = i;
    }
  }
  assert.ok(low < -0.1 && low > -0.34, `bounce ${low}`);
  assert.ok(peakAt * 16.7 < 200, `peak after ${peakAt} frames`);
  for (let i = 0; i < 30; i += 1) d.step();
  assert.ok(Math.abs(d.r.dragBounce) < 0.02);
  assert.ok(Math.abs(d.r.dragSwing) <= 0.68);
});

test('typing: the striking paw lands on the key, the key lights, a chip spawns and fades; masked digits never show a digit', () => {
  const { r, sm, step, now } = makeRig();
  sm.keyDown('KeyA', 'A', now());
  for (let i = 0; i < 6; i += 1) step();
  const key = r.keyMap.get('KeyA');
  const paw = r.vPaws[sm.pawFor('KeyA')];
  assert.ok(Math.hypot(paw.pos[0] - key.x, paw.pos[2] - key.z) < 0.08, 'paw on the key');
  assert.ok(key.glow > 0.9 && key.down);
  assert.equal(r.chips.length, 1);
  assert.equal(r.chips[0].el.textContent, 'A');
  sm.keyUp('KeyA', now());
  for (let i = 0; i < 40; i += 1) step();
  assert.equal(key.down, false);
  assert.ok(key.glow < 0.1);
  // The overlay's watchdog retires chips; here the release retires it at once (it lived 160 ms).
  assert.ok(r.chips.every((c) => c.gone > 0));

  sm.updateConfig({ maskDigits: true });
  sm.keyDown('Digit7', '7', now());
  for (let i = 0; i < 6; i += 1) step();
  const digit = r.chips.find((c) => c.code === 'Digit7');
  assert.equal(digit.el.textContent, '*');
  // With the number pad hidden a number pad key lights its main-block twin.
  sm.keyDown('Numpad4', '4', now());
  for (let i = 0; i < 6; i += 1) step();
  assert.ok(r.keyMap.get('Digit4').down);
});

test('head priorities: asleep over dragged over lying on the back over licking over looking', () => {
  const g = { valid: true, dirX: 0.8, dirY: -0.5 };
  const base = {
    asleep: false,
    db: 0,
    swing: 0.3,
    bellyStage: 0,
    toyActive: false,
    happy: false,
    bellyRub: false,
    petSide: 1,
    rubWiggle: 0,
    tailPoked: false,
    deskDir: 1,
    licking: false,
    lickingSide: null,
    follow: false,
    gaze: g,
    mousing: false,
    tracking: true,
    looking: false,
    lastSide: 'L',
    act: null,
    typing: false,
    idleFollow: true,
    breath: 0,
    sleepFloor: 0,
    dragVy: 0,
    crouch: 0,
    stretch: 0,
    pSpr: 0,
    angryBlend: 0,
    enterPulse: 0,
    mouseFocus: 0,
    tiltDir: 1,
    wave740: 0,
    wave900: 0,
    wave140: 0,
  };
  const cases = [
    [
      { asleep: true, db: 1, licking: true },
      { turn: 0, nod: 0.36, tilt: 0.16 },
    ],
    [
      { db: 0.5, bellyStage: 1 },
      { turn: -0.126, tilt: -0.075 },
    ],
    [
      { bellyStage: 0.5, licking: true },
      { turn: 0.28, nod: 0.22, tilt: -0.1 },
    ],
    [
      { licking: true, lickingSide: 'L', looking: true },
      { turn: -0.12, tilt: 0.12 },
    ],
    [
      { looking: true, act: 'lookR' },
      { turn: -0.3, nod: 0.3 },
    ],
    [{ act: 'lookR' }, { turn: 0.45 }],
    [{ follow: true }, { turn: 0.384 }],
    [{}, { turn: 0.224, nod: -0.11 }],
    [{ typing: true }, { turn: 0, nod: 0 }],
  ];
  for (const [patch, want] of cases) {
    const got = headTargets({ ...base, ...patch });
    for (const [k, v] of Object.entries(want))
      assert.ok(Math.abs(got[k] - v) < 1e-9, `${JSON.stringify(patch)} ${k}: ${got[k]} != ${v}`);
  }
});

test('eye states: manual states set the closure and still blink; sleepy is half closed; the drowsy lid rests still under reduced motion', () => {
  const base = {
    lid: 0,
    lidDir: 1,
    angryBlend: 0,
    eyeAction: null,
    configured: 'auto',
    asleep: false,
    now: 5000,
    blinkUntil: 0,
    drowsy: false,
    interactionHappy: 0,
    reduced: false,
    wake: { active: false },
    social: { weight: 0 },
    happy: false,
    licking: false,
    angry: false,
    happyBlend: 0,
    bellyRub: false,
    cozy: false,
    toyActive: false,
    typing: false,
    mousing: false,
    looking: false,
    tailPoked: false,
  };
  const cases = [
    [{ configured: 'sleepy' }, { c: 0.58, expressive: false }],
    [{ configured: 'happy' }, { c: 0.92, arc: true, shut: true }],
    [{ configured: 'excited' }, { c: 0, boost: 1.14, expressive: true }],
    [
      { configured: 'normal', lid: 1, blinkUntil: 4950 },
      { c: 1, shut: true },
    ],
    [{ configured: 'angry', angryBlend: 0 }, { anger: 1 }],
    [
      { configured: 'angry', eyeAction: 'eyes:calm' },
      { state: 'normal', anger: 0 },
    ],
    [{ drowsy: true, reduced: true }, { c: 0.46 }],
    [{ interactionHappy: 1 }, { c: 0.92, arc: true }],
  ];
  for (const [patch, want] of cases) {
    const e = eyeExpression({ ...base, ...patch });
    for (const [k, v] of Object.entries(want)) {
      if (typeof v === 'number') assert.ok(Math.abs(e[k] - v) < 1e-9, `${JSON.stringify(patch)} ${k}: ${e[k]}`);
      else assert.equal(e[k], v, `${JSON.stringify(patch)} ${k}`);
    }
  }
  const gz = gazeTarget({
    gaze: { valid: true, dirX: 1, dirY: 1 },
    asleep: false,
    happy: false,
    toyActive: false,
    db: 0,
    follow: true,
    eyeAction: 'eyes:calm',
  });
  assert.deepEqual(gz, { x: 0, y: 0 });
});

test('a custom eye cycle plays its states in turn on the renderer clock', () => {
  const { r, step } = makeRig();
  r.applyConfig({
    eyeState: 'custom',
    eyeSequence: { order: ['happy', 'excited'], durations: { happy: 1, excited: 1 } },
  });
  const seen = new Set();
  for (let i = 0; i < 150; i += 1) seen.add(step().configuredEyes);
  assert.deepEqual([...seen].sort(), ['excited', 'happy']);
});

test('lean, tail and ears: targets by priority; no tail act and no ear flick under reduced motion', () => {
  const frame = {
    windowMotion: { walk: 0 },
    bigPoseAmt: 0,
    toyActive: false,
    stretchAmt: 0,
    asleep: false,
    mousing: true,
    hover: true,
    angryPose: 0,
    deskDir: 1,
  };
  const o = { mouseFocus: 1, forwardGoal: 0.3, reach: 0.5, mouseLean: 1, mouseLeanScale: 1 };
  assert.ok(Math.abs(leanTargets(frame, o).forward - 0.29) < 1e-9);
  assert.equal(leanTargets({ ...frame, bigPoseAmt: 0.5 }, o).forward, 0);
  assert.ok(Math.abs(leanTargets({ ...frame, mousing: false }, o).forward - 0.3) < 1e-9);
  assert.equal(tailActProgress({ tailAct: 'sweep', tailActStartAt: 0, tailActUntil: 1000 }, 500, true), null);
  assert.equal(tailActProgress({ tailAct: 'sweep', tailActStartAt: 0, tailActUntil: 1000 }, 500, false), 0.5);
  const ears = (rm) =>
    earAngles({
      folded: false,
      perk: false,
      db: 0,
      shake: 0,
      rm,
      now: 1234,
      angryPose: 0,
      shock: 0,
      warning: 0,
      mouseFocus: 0,
      sigh: 0,
      tailPoked: true,
      act: 'earL',
      actElapsed: 100,
      actRem: 300,
      happyBlend: 0,
      baseX: 0,
      baseZ: 0.23,
    });
  assert.deepEqual(ears(true).left, [0, 0, 0.23]);
  assert.notDeepEqual(ears(false).left, [0, 0, 0.23]);
  // Reduced motion: a still rig keeps its tail roll at 0.
  const { r, step } = makeRig();
  r.reduceMotion = true;
  for (let i = 0; i < 30; i += 1) step();
  assert.equal(r.tailGroup.rotation.z, 0);
});

test('tail shapes: 竖尾问号 raises the tail; an unchanged shape is not redone', () => {
  const upright = shapedTailSets({ preset: 'upright' });
  const classic = shapedTailSets({ preset: 'classic' });
  assert.ok(upright.raised[5][1] > classic.raised[5][1] + 0.2);
  const { r } = makeRig();
  assert.equal(r.setTailShape({ preset: 'upright' }), true);
  assert.equal(r.setTailShape({ preset: 'upright' }), false);
  assert.notDeepEqual(r.tailRaised[5], TAIL_RAISED[5]);
});

test('life bubble kinds: drink, meal, bury, effort, strike, drowsy in that order; strikes show after a key and every 14 s', () => {
  const base = {
    now: 5000,
    life: {},
    windowPose: null,
    asleep: false,
    strikeKeyAt: -Infinity,
    feeding: false,
    water: false,
    eatTime: 0,
    eating: 0,
    litter: false,
    bury: 0,
    effort: 0,
  };
  const cases = [
    [{ feeding: true, water: true, eatTime: 2, eating: 1, life: { strike: true } }, 'drink'],
    [{ feeding: true, eatTime: 2, eating: 1 }, 'meal'],
    [{ litter: true, bury: 0.5, effort: 1 }, 'bury'],
    [{ litter: true, effort: 0.5 }, 'effort'],
    [{ life: { strike: true, strikeReason: 'hungry', drowsy: true }, now: 14000 + 1000 }, 'strikeHungry'],
    [{ life: { strike: true, strikeReason: 'hungry' }, now: 14000 + 5000 }, null],
    [{ life: { strike: true, strikeReason: 'hungry' }, now: 19000, strikeKeyAt: 17000 }, 'strikeHungry'],
    [{ life: { strike: true, strikeReason: 'thirsty' }, now: 100 }, 'strikeThirsty'],
    [{ life: { strike: true }, now: 100 }, 'strikeTired'],
    [{ life: { drowsy: true }, now: 12000 + 3000 }, 'drowsy'],
    [{ life: { drowsy: true }, now: 12000 + 3000, asleep: true }, null],
  ];
  for (const [patch, want] of cases) assert.equal(lifeBubbleKind({ ...base, ...patch }), want, JSON.stringify(patch));
  assert.equal(LIFE_BUBBLE_TEXTS.strikeHungry, '饿了，罢工中…');
});

test('life sounds: the meal from 1.3 s, a late frame joins part-way, a pellet landing plays once from its start', async () => {
  const { lifeClip, createLifeAudio } =
    await import('../../../../web/pages/pets/cat/rendering/animation/life-audio.js');
  assert.equal(lifeClip({ feeding: true, clock: 1.2, eating: 1 }), null);
  assert.deepEqual(lifeClip({ feeding: true, water: true, clock: 2, eating: 1 }), {
    kind: 'drink',
    start: 1.3,
    drop: null,
  });
  assert.deepEqual(lifeClip({ litter: true, clock: 2.2 + 0.48 - 0.58 + 0.1 }), {
    kind: 'poop',
    start: 2.2 + 0.48 - 0.58,
    drop: 0,
  });
  assert.equal(lifeClip({ litter: true, clock: 12 }).kind, 'bury');
  // A fake audio context records what starts.
  const started = [];
  const param = () => ({ setValueAtTime() {}, linearRampToValueAtTime() {}, setTargetAtTime() {} });
  const context = {
    state: 'running',
    currentTime: 0,
    destination: {},
    decodeAudioData: async () => ({ duration: 3 }),
    createBufferSource: () => ({
      connect() {},
      disconnect() {},
      stop() {},
      start(at, offset) {
        started.push(offset);
      },
    }),
    createGain: () => ({ gain: param(), connect() {}, disconnect() {} }),
    close() {},
  };
  const audio = createLifeAudio({ contextFactory: () => context, fetchClip: async () => new ArrayBuffer(8) });
  const meal = (clock) => audio.update({ id: 'meal-1', clock, feeding: true, eating: 1, enabled: true, volume: 0.5 });
  meal(1.35);
  await new Promise((r) => setTimeout(r, 0));
  meal(2.3);
  assert.equal(started.length, 1);
  assert.ok(Math.abs(started[0] - 1.0) < 1e-9, 'joined one second in');
  const drop = (clock) => audio.update({ id: 'litter-1', clock, litter: true, enabled: true, volume: 0.5 });
  drop(2.2);
  await new Promise((r) => setTimeout(r, 0));
  drop(2.3);
  drop(2.4);
  drop(2.35);
  assert.deepEqual(started.slice(1), [0], 'one drop cue from its start');
});

test('the held sign has two cut-outs where the paws meet its top edge', async () => {
  const { signMask } = await import('../../../../web/pages/pets/cat/rendering/animation/task-overlay.js');
  const mask = signMask({ left: { x: 150, y: 200 }, right: { x: 250, y: 200 } }, { x: 200, y: 260, scale: 1 }, 180);
  assert.match(mask, /^radial-gradient\(15\.0px 8\.7px at 40px 0px.*radial-gradient\(15\.0px 8\.7px at 140px 0px/);
});
