// Meals, the litter spot, grooming and the companion acts drawn on the cat,
// on an injected clock: the head at the bowl with its tongue and the mouth
// contact the travel aims at, the litter head, eyes and torso, the ear
// scratch with a hind foot, the companion paws and the bug, the belly
// demo's head and kicks, and the Space stomp's lean.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';

import { makeRig, allFinite } from './support/rig.mjs';
import { walkingHead, mealLook } from '../../../../web/pages/pets/cat/rendering/animation/head.js';
import {
  MEAL_HEAD,
  litterHead,
  mealTarget,
  mealTongue,
} from '../../../../web/pages/pets/cat/rendering/animation/meal-head.js';
import { mealEyes, eyeExpression } from '../../../../web/pages/pets/cat/rendering/animation/eyes.js';
import { litterTorso } from '../../../../web/pages/pets/cat/rendering/animation/body.js';
import { bugPose, companionPawPoint } from '../../../../web/pages/pets/cat/rendering/animation/companion.js';
import { scratchFootPoint, scratchLegPoints } from '../../../../web/pages/pets/cat/rendering/animation/ear-scratch.js';
import { sampleDesktopAdventure } from '../../../../web/pages/pets/cat/behavior/adventure-motion.js';
import { bellyDemoPose } from '../../../../web/pages/pets/cat/behavior/action-controller.js';
import { footLean } from '../../../../web/pages/pets/cat/interaction/cat-space.js';
import { createAnchors } from '../../../../web/pages/pets/cat/runtime/mount-anchors.js';

const near = (a, b, eps = 1e-9) => Math.abs(a - b) < eps;
const wm = { look: 0, bob: 0, walkCrouch: 0, lookTilt: 0, lookNod: 0 };

function feedPose(fields) {
  return {
    phase: 'walk',
    desktop: true,
    adventure: 'desktopFeed',
    nativeTravel: true,
    speed: 0,
    progress: 0,
    yaw: 0,
    size: 1,
    mealKind: 'food',
    mealSource: 'bowl',
    eating: 0,
    eatTime: 0,
    sitting: 0,
    ...fields,
  };
}

test('meal targets: the bowl of food, the water bowl and food on the floor; chewing only at food', () => {
  assert.deepEqual(
    [mealTarget({ mealSource: 'bowl', mealKind: 'food' }), mealTarget({ mealSource: 'bowl', mealKind: 'water' })],
    [MEAL_HEAD.food, MEAL_HEAD.water],
  );
  for (const [source, kind, y, pitch] of [
    ['bowl', 'food', 1.04, 0.68],
    ['bowl', 'water', 1.09, 0.63],
    ['desktop', 'food', 0.82, 0.86],
  ]) {
    // t = pi / 32: sin(16 t) = 1, the chew's peak
    const t = Math.PI / 32;
    const h = walkingHead({ mealSource: source, mealKind: kind, eating: 1, eatTime: t }, wm, false);
    assert.ok(near(h.y, y) && near(h.z, 1.34), `${source} ${kind}: ${h.y} ${h.z}`);
    const chew = kind === 'water' ? 0 : 0.035;
    assert.ok(near(h.pitch, pitch + chew), `${source} ${kind} pitch ${h.pitch}`);
    const calm = walkingHead({ mealSource: source, mealKind: kind, eating: 1, eatTime: t }, wm, true);
    assert.ok(near(calm.pitch, pitch), 'no chewing under reduced motion');
  }
  // half way down the head swings forward in a short arc
  const half = walkingHead({ mealSource: 'bowl', mealKind: 'food', eating: 0.5, eatTime: 0 }, wm, false);
  assert.ok(near(half.z, (1.13 + 1.34) / 2 + 0.22 * 0.25), String(half.z));
});

test('the eyes at a meal look down while sitting and eating, the pointer given up as its follow is let go', () => {
  assert.deepEqual(mealLook(feedPose({ sitting: 1 }), null), { x: 0, y: 0.35 });
  assert.deepEqual(mealLook(feedPose({ eating: 0.5 }), null), { x: 0, y: 0.325 });
  const follow = { eyes: { x: 0.8, y: -0.2 }, weight: 1 };
  assert.deepEqual(mealLook(feedPose({ eating: 1 }), follow), { x: 0.8, y: -0.2 });
  const released = mealLook(feedPose({ eating: 1 }), { ...follow, weight: 0.25 });
  assert.ok(near(released.x, 0.2) && near(released.y, -0.2 + 0.85 * 0.75), JSON.stringify(released));
  assert.equal(mealLook({ adventure: 'desktopFollow', eating: 1 }, null), null);
});

test('the tongue laps water from 1.3 s to 4.8 s and works at food while eating', () => {
  const water = (t) => mealTongue(feedPose({ mealKind: 'water', eating: 1, eatTime: t }), 1, false);
  assert.equal(water(1.0), null);
  assert.equal(water(5.0), null);
  const peak = water(1.3 + 1 / 16); // sin(pi / 2)
  assert.ok(near(peak.position[2], 0.695) && near(peak.scale[2], 0.085), JSON.stringify(peak));
  assert.equal(water(1.3 + 1 / 8 + 0.05), null, 'between laps the tongue is in');
  assert.equal(mealTongue(feedPose({ mealKind: 'water', eatTime: 1.3625 }), 1, true), null);
  const food = mealTongue(feedPose({ eating: 1, eatTime: Math.PI / 32 }), 1, false);
  assert.deepEqual(food.position, [0, -0.43, 0.68]);
  assert.ok(near(food.scale[1], 0.09));
  assert.equal(mealTongue(feedPose({ eating: 1, eatTime: 2 }), 0.4, false), null, 'not before half way down');
});

test('at the bowl the head goes down, the tongue shows and chews, and the mouth contact is written first', () => {
  const rig = makeRig();
  const { r, step } = rig;
  step();
  const seatedY = r.head.getWorldPosition(new THREE.Vector3()).y;
  r.windowPose = feedPose({ receivedAt: rig.now(), startedAt: rig.now() });
  step();
  // before eating: the predicted mouth at the meal target
  assert.ok(r.feedingContact, 'feedingContact written before eating');
  const predicted = r.feedingContact.position.clone();
  assert.ok(Number.isFinite(predicted.y));
  const scales = new Set();
  for (let i = 0; i < 120; i += 1) {
    r.windowPose = { ...r.windowPose, eating: 1, eatTime: 1 + i / 60 };
    step();
    if (r.tongue.visible) scales.add(r.tongue.scale.y.toFixed(3));
  }
  assert.ok(r.feedingBlend > 0.99, `feedingBlend ${r.feedingBlend}`);
  const head = r.head.getWorldPosition(new THREE.Vector3());
  assert.ok(head.y < seatedY - 0.5, `head down at the bowl: ${head.y} vs ${seatedY}`);
  // the kept orientation has caught up with the meal pitch (chew included)
  assert.ok(Math.abs(r.head.rotation.x - 0.68) < 0.06, `pitch ${r.head.rotation.x}`);
  assert.ok(predicted.distanceTo(r.feedingContact.position) < 1e-9, 'the contact is kept while eating');
  assert.ok(Math.abs(predicted.y - head.y) < 0.06, `predicted ${predicted.y} drawn ${head.y}`);
  assert.ok(r.tongue.visible && scales.size > 3, `the tongue chews: ${[...scales]}`);
  assert.deepEqual(allFinite(r), []);
  // leaving the meal clears the contact and the filter
  r.windowPose = null;
  step();
  assert.equal(r.feedingContact, null);
  assert.equal(r.mealHeadQuaternion, null);
});

test('the mouth anchor aims the travel at where the mouth will be at the food, from before eating', () => {
  const rig = makeRig();
  const { r, step } = rig;
  r.canvas = { getBoundingClientRect: () => ({ width: 420, height: 360 }) };
  const anchors = createAnchors(r);
  r.windowPose = feedPose({ receivedAt: rig.now(), startedAt: rig.now() });
  for (let i = 0; i < 10; i += 1) step();
  assert.ok(anchors.foodAnchor());
  // the predicted mouth in the world, carried by the travel transform
  const predicted = new THREE.Vector3(0, -0.43, 0.78).applyMatrix4(r.feedingContact.matrix);
  if (r.travelApplied) predicted.applyMatrix4(r.contactMatrix);
  const headBefore = r.head.getWorldPosition(new THREE.Vector3());
  for (let i = 0; i < 150; i += 1) {
    r.windowPose = { ...r.windowPose, eating: Math.min(1, i / 60), eatTime: 1 + i / 60 };
    step();
  }
  const drawn = new THREE.Vector3(0, -0.43, 0.78);
  r.head.localToWorld(drawn);
  assert.ok(predicted.distanceTo(drawn) < 0.06, `${predicted.toArray()} ${drawn.toArray()}`);
  assert.ok(headBefore.y - drawn.y > 0.3, 'predicted where the head goes, not where it was');
});

test('the meal rotation filter smooths a sudden turn at ease(8)', () => {
  const rig = makeRig();
  const { r, step } = rig;
  r.windowPose = feedPose({ eating: 1, eatTime: 2, receivedAt: rig.now(), startedAt: rig.now() });
  for (let i = 0; i < 90; i += 1) step();
  const before = r.head.quaternion.clone();
  // a frame whose computed head would be pitched level at once
  r.windowPose = { ...r.windowPose, eating: 0, eatTime: 0 };
  step(1000 / 60);
  const moved = before.angleTo(r.head.quaternion);
  assert.ok(moved > 0 && moved < 0.2, `one frame moves the head only part way: ${moved}`);
});

test('the litter head: inspecting lowers and pitches it, burying nods with the paw beat', () => {
  const base = () => ({ x: 0, y: 1.6, z: 1.34, pitch: 0, yaw: 0, roll: 0 });
  const inspect = litterHead({ adventure: 'desktopPoop', poopInspect: 1 }, false, base());
  assert.ok(near(inspect.y, 1.0) && near(inspect.z, 1.62) && near(inspect.pitch, 0.55), JSON.stringify(inspect));
  // at the beat's phase 0.65 + pi/2 the nod is full
  const e = 11000 + ((0.65 + Math.PI / 2) / (2 * Math.PI)) * 420;
  const bury = litterHead({ adventure: 'desktopPoop', poopBury: 1, elapsed: e }, false, base());
  assert.ok(near(bury.y, 1.6 - 0.18 + 0.035, 1e-9) && near(bury.pitch, 0.16 + 0.075), JSON.stringify(bury));
  const calm = litterHead({ adventure: 'desktopPoop', poopBury: 1, elapsed: e }, true, base());
  assert.ok(near(calm.y, 1.42) && near(calm.yaw, 0), 'no nod or glance under reduced motion');
  assert.deepEqual(litterHead({ adventure: 'desktopWander', poopInspect: 1 }, false, base()), base());
  // the whole curve through the walking head: the head is lowest at the pile
  const sample = (ms) => walkingHead(sampleDesktopAdventure('desktopPoop', ms, false), wm, false);
  assert.ok(sample(9500).y < sample(1000).y - 0.5, `${sample(9500).y} ${sample(1000).y}`);
});

test('meal and litter eyes: the gaze goes down, the lids close with the chewing and the action blinks', () => {
  assert.equal(mealEyes(feedPose({ eatTime: 0.1 }), false), null);
  const meal = mealEyes(feedPose({ eating: 1, eatTime: 3 }), false);
  assert.ok(near(meal.weight, 1) && near(meal.y, 0.56 - 0.025 * Math.max(0, Math.sin(48))), JSON.stringify(meal));
  const blink = mealEyes(feedPose({ eating: 1, eatTime: 1.55 + 0.1 }), false);
  assert.ok(near(blink.closure, 1), `meal blink ${blink.closure}`);
  const litter = (ms, f) => mealEyes({ adventure: 'desktopPoop', elapsed: ms, ...f }, false);
  assert.equal(litter(100), null);
  assert.ok(near(litter(5950 + 150).closure, 1), 'the litter blink at 5.95 s');
  assert.ok(near(litter(3000, { poopSit: 1, poopEffort: 1 }).closure, 0.93));
  assert.ok(near(litter(9000, { poopInspect: 1 }).y, 0.65));
  // drawn: expressive eyes with the meal's pupils
  const e = eyeExpression({
    lid: 0,
    lidDir: 1,
    angryBlend: 0,
    configured: 'auto',
    now: 0,
    blinkUntil: -1,
    wake: { active: false },
    social: { weight: 0 },
    meal,
    happyBlend: 0,
  });
  assert.ok(e.expressive && near(e.pupil[0], 0.43) && e.c >= 0.3, JSON.stringify(e));
});

test('the litter torso breathes, strains and shifts its weight to the scraping paw', () => {
  assert.deepEqual(litterTorso({ adventure: 'desktopWander' }), { x: 0, y: 0, rotX: 0 });
  const push = litterTorso({ adventure: 'desktopPoop', poopEffort: 1, poopBreath: 1 });
  assert.ok(near(push.y, 0.009 - 0.024) && near(push.rotX, 0.012), JSON.stringify(push));
  // 11 s + half a stroke: the left paw rakes at full weight
  const left = litterTorso({ adventure: 'desktopPoop', elapsed: 11210 });
  const right = litterTorso({ adventure: 'desktopPoop', elapsed: 11630 });
  assert.ok(near(left.x, 0.025) && near(right.x, -0.025), `${left.x} ${right.x}`);
});

test('companion paw targets: hideFace, sneakKey and mouseHug; the bug', () => {
  const hide = (p) => companionPawPoint({ id: 'hideFace', p, weight: 1 }, 'L', {});
  assert.equal(companionPawPoint({ id: 'hideFace', p: 0.5 }, 'R', {}), null);
  assert.ok(near(hide(0.5)[0], -0.24) && near(hide(0.9)[0], -0.54) && hide(0.5)[3] === 'head');
  assert.ok(hide(0.5)[2] > 0.21, 'in front of the head surface');
  const keyF = { x: 0.3, z: 1.1 };
  assert.equal(companionPawPoint({ id: 'sneakKey', p: 0.5 }, 'L', {}), null, 'no key, no target');
  const sneak = companionPawPoint({ id: 'sneakKey', p: 0.5, value: 1 }, 'L', { keyF, keyTop: 0.2 });
  assert.ok(near(sneak[0], 0.3) && near(sneak[1], 0.3) && near(sneak[2], 1.1) && sneak[3] === 'world');
  assert.ok(near(sneak[4], 1));
  const lifted = companionPawPoint({ id: 'sneakKey', p: 0.4, value: 0 }, 'L', { keyF, keyTop: 0.2 });
  assert.ok(near(lifted[1], 0.54) && near(lifted[4], 0.5), JSON.stringify(lifted));
  const mouse = { x: -1.5, y: 0, z: 1.08 };
  const hug = companionPawPoint({ id: 'mouseHug' }, 'R', { mouse });
  assert.ok(near(hug[0], -1.25) && near(hug[1], 0.18) && near(hug[2], 1.12) && hug[3] === 'world');
  assert.equal(companionPawPoint({ id: 'mouseHug' }, 'R', {}), null);
  const so = { id: 'bugHunt', weight: 0.5, prop: { kind: 'bug', position: [-0.6, 3, 0.95] } };
  assert.deepEqual(bugPose(so, 0, true), { position: [-0.6, 3, 0.95], scale: 0.5, rock: 0 });
  assert.ok(near(bugPose(so, 1000, false).rock, 0.24 * Math.sin(55)));
  assert.equal(bugPose({ ...so, weight: 0.005 }, 0, false), null);
});

test('companion acts on the cat: hideFace puts the left paw before the face, bugHunt shows the bug', () => {
  const rig = makeRig();
  const { r, sm, step, now } = rig;
  step();
  const rest = r.vPaws.L.foot.getWorldPosition(new THREE.Vector3());
  sm.triggerIdleAct('hideFace', now(), 4000);
  for (let i = 0; i < 100; i += 1) step();
  const paw = r.vPaws.L.foot.getWorldPosition(new THREE.Vector3());
  const head = r.head.getWorldPosition(new THREE.Vector3());
  assert.ok(paw.y > rest.y + 1, `paw raised to the face: ${paw.y} from ${rest.y}`);
  assert.ok(Math.abs(paw.y - head.y) < 0.6 && paw.z > head.z, `before the face: ${paw.toArray()} ${head.toArray()}`);
  sm.triggerIdleAct('bugHunt', now(), 5000);
  for (let i = 0; i < 120; i += 1) step();
  assert.ok(r.companionBug?.group.visible, 'the bug is drawn');
  assert.equal(r.companionBug.group.children[0].material.color.getHexString(), '554432');
  assert.equal(r.companionBug.wings.length, 2);
  for (let i = 0; i < 400; i += 1) step();
  assert.equal(r.companionBug.group.visible, false, 'gone after the act');
  assert.deepEqual(allFinite(r), []);
});

test('scratching an ear raises the left hind foot to the head on a scratching leg', () => {
  assert.deepEqual(scratchFootPoint(1), [-0.7, 0.155, 0.3]);
  const [hip, knee] = scratchLegPoints(0, [0, 0, 0]);
  assert.deepEqual(knee, hip, 'without weight the knee folds to the hip');
  const rig = makeRig();
  const { r, sm, step, now } = rig;
  step();
  const rest = r.hindFeet[0].group.position.clone();
  sm.triggerIdleAct('scratchEar', now(), 3600);
  for (let i = 0; i < 100; i += 1) step();
  const foot = r.hindFeet[0].group.getWorldPosition(new THREE.Vector3());
  const head = r.head.getWorldPosition(new THREE.Vector3());
  assert.ok(r.hindFeet[0].group.position.y > rest.y + 1, `foot up: ${r.hindFeet[0].group.position.y}`);
  assert.ok(foot.distanceTo(head) < 1, `foot at the head: ${foot.distanceTo(head)}`);
  assert.ok(r.scratchLeg?.visible && !r.hindFeet[0].thigh.visible);
  assert.ok(near(r.hindFeet[1].group.position.y, rest.y, 0.05), 'the right foot stays down');
  for (let i = 0; i < 200; i += 1) step();
  assert.equal(r.scratchLeg.visible, false);
});

test('the belly demo tucks and peeks the head and kicks the hind feet on its beats', () => {
  const p = bellyDemoPose(0.275);
  assert.ok(near(p.head.z, 0.16) && near(p.head.y, 0), 'tucked at the tuck beat peak');
  const kick = bellyDemoPose(1.8 + 0.26);
  assert.ok(near(kick.feet[0].rotX, -0.45) && near(kick.feet[1].rotX, 0), JSON.stringify(kick.feet));
  const rig = makeRig();
  const { r, sm, step, now } = rig;
  sm.triggerIdleAct('belly_up', now(), 7400);
  for (let i = 0; i < 100; i += 1) step(); // 1.65 s in, well on its back
  const t0 = now();
  // the same moment with and without the demo's clock
  const withDemo = () => {
    r.bellyDemoStart = t0 - 2060; // the first kick's peak for the left foot
    step(0.001);
    return { z: r.head.rotation.z, foot: r.hindFeet[0].group.position.z };
  };
  const without = () => {
    r.bellyDemoStart = null;
    step(0.001);
    return { z: r.head.rotation.z, foot: r.hindFeet[0].group.position.z };
  };
  const a = without();
  const b = withDemo();
  assert.ok(b.foot - a.foot > 0.1, `kick forward: ${a.foot} -> ${b.foot}`);
  // 2.06 s in the head peeks out: z by -0.19 peek, peek = sin²(0.697 pi)
  const peek = Math.sin(Math.PI * (1.01 / 1.45)) ** 2;
  assert.ok(near(b.z - a.z, -0.19 * peek, 0.01), `peek ${b.z - a.z}`);
});

test('in foot mode the Space stomp leans the upper body and pitches the head', () => {
  const lean = footLean('right', 1);
  assert.ok(near(lean.shearXY, -0.035) && near(lean.height, -0.03) && near(lean.headPitch, 0.07));
  const rig = makeRig();
  const { r, step } = rig;
  step();
  if (!r.keyMap.get('Space')) r.keyMap.set('Space', { x: 0, z: 1.1, width: 1.35 });
  r.keyboardGroup.visible = true;
  let t = 0;
  r.spaceAction = { sample: () => ({ mode: 'foot', side: 'right', t, hit: t === 1, arc: 0, back: false }) };
  step();
  const m0 = r.upper.matrix.elements.slice();
  const pitch0 = r.head.rotation.x;
  t = 1;
  step(0.001);
  const m1 = r.upper.matrix.elements;
  assert.ok(near(m1[4] - m0[4], -0.035, 1e-3), `x shear ${m1[4] - m0[4]}`);
  assert.ok(near(m1[5] - m0[5], -0.03, 1e-3), `height ${m1[5] - m0[5]}`);
  assert.ok(near(r.head.rotation.x - pitch0, 0.07, 0.01), `head pitch ${r.head.rotation.x - pitch0}`);
});
