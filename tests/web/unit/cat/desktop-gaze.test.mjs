// A travelling cat's head and eyes on an injected clock: following the
// pointer on the desktop, the walking head and its screen bump, the glances
// at the viewer and the dizzy eyes.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';

import { makeRig, allFinite, desktopWalkPose } from './support/rig.mjs';
import { seeded } from '../../../../tools/catsounds/generate.mjs';
import {
  castPointer,
  followAngles,
  packetCursor,
} from '../../../../web/pages/pets/cat/rendering/animation/follow-gaze.js';
import { walkingHead, earAngles } from '../../../../web/pages/pets/cat/rendering/animation/head.js';
import { eyeExpression, gazeTarget, screenBump } from '../../../../web/pages/pets/cat/rendering/animation/eyes.js';
import { windowMotion } from '../../../../web/pages/pets/cat/behavior/window-motion.js';
import { sampleDesktopAdventure } from '../../../../web/pages/pets/cat/behavior/adventure-motion.js';

test('follow angles: clamped turn and nod; food below the muzzle never swivels the head', () => {
  const a = followAngles(5, 0, 0.1, false);
  assert.equal(a.turn, 1.15);
  assert.ok(Math.abs(followAngles(-1, 0, 1, false).turn + Math.PI / 4) < 1e-12);
  assert.equal(followAngles(0, -10, 0.1, false).nod, 0.8);
  assert.equal(followAngles(0, 10, 0.1, false).nod, -0.45);
  for (const [x, z] of [
    [0.3, 0.05],
    [-0.3, 0],
    [1, 0.2],
    [-2, 0.6],
  ]) {
    const f = followAngles(x, -1.2, z, true);
    assert.ok(Math.abs(f.turn) <= 0.4 + 1e-12, `${x} ${z}: ${f.turn}`);
  }
  assert.deepEqual(packetCursor({ cursor: { x: 0.2, y: 0.7 } }), { u: 0.2, v: 0.7 });
  assert.deepEqual(packetCursor({ cursor: { u: 0.1, v: 0.4, x: 9 } }), { u: 0.1, v: 0.4 });
  assert.equal(packetCursor({ cursor: { x: NaN, y: 1 } }), null);
  assert.equal(packetCursor({}), null);
});

test('the pointer ray lands on the floor, or above the horizon on the plane through the head', () => {
  const cam = new THREE.PerspectiveCamera(36, 1.2, 0.1, 100);
  cam.position.set(0, 5.46, 10.2);
  cam.lookAt(0, 1.81, 0.45);
  cam.updateMatrixWorld();
  const s = {
    origin: new THREE.Vector3(),
    dir: new THREE.Vector3(),
    dir2: new THREE.Vector3(),
    normal: new THREE.Vector3(),
  };
  const out = new THREE.Vector3();
  const head = new THREE.Vector3(0, 2.2, 0.3);
  assert.ok(castPointer(cam, 0.5, 0.9, head, out, s));
  assert.ok(Math.abs(out.y - 0.08) < 1e-9, `floor ${out.y}`);
  assert.ok(castPointer(cam, 0.5, 0.02, head, out, s));
  // on the camera-facing plane through the head
  cam.getWorldDirection(s.normal);
  assert.ok(Math.abs(out.clone().sub(head).dot(s.normal)) < 1e-9);
  assert.ok(out.y > 2, `above the head ${out.y}`);
});

// A pointer-following packet with the pointer at (u, v) of the pet window.
const followPose = (rig, u, v) => ({
  ...desktopWalkPose({ adventure: 'desktopFollow', speed: 0, progress: 0, yaw: 0 }),
  cursor: { x: u, y: v },
  receivedAt: rig.now(),
  startedAt: rig.now(),
});

test('following the pointer: the head turns and the eyes look to its side; the followers converge', () => {
  const results = {};
  for (const [name, u] of [
    ['left', 0.08],
    ['right', 0.92],
  ]) {
    const rig = makeRig();
    rig.r.windowPose = followPose(rig, u, 0.75);
    let frame;
    for (let i = 0; i < 120; i += 1) frame = rig.step(16.7);
    const r = rig.r;
    assert.ok(frame.followGaze, 'the follow gaze is set');
    // the follower reached its aim: one more frame does not move it
    const before = r.followHeadTurn;
    frame = rig.step(16.7);
    assert.ok(Math.abs(r.followHeadTurn - before) < 1e-3, `${before} -> ${r.followHeadTurn}`);
    assert.equal(r.head.rotation.order, 'YXZ');
    results[name] = { yaw: r.head.rotation.y, eyes: r.gazeX, nod: r.head.rotation.x };
    assert.deepEqual(allFinite(r), []);
  }
  assert.ok(results.left.yaw < -0.2 && results.right.yaw > 0.2, JSON.stringify(results));
  assert.ok(results.left.eyes < -0.2 && results.right.eyes > 0.2, JSON.stringify(results));
  // the pointer low on the screen: the head nods down to it
  assert.ok(results.left.nod > 0, JSON.stringify(results));
});

test('without a pointer, or leaving the walk, the follow angles are cleared', () => {
  const rig = makeRig();
  rig.r.windowPose = followPose(rig, 0.9, 0.5);
  for (let i = 0; i < 10; i += 1) rig.step(16.7);
  assert.ok(rig.r.followHeadTurn !== null);
  delete rig.r.windowPose.cursor;
  const frame = rig.step(16.7);
  assert.equal(rig.r.followHeadTurn, null);
  assert.equal(frame.followGaze, null);
  // a wander has no pointer to follow
  rig.r.windowPose = { ...desktopWalkPose({ progress: 1 }), cursor: { x: 0.9, y: 0.5 }, receivedAt: rig.now() };
  rig.step(16.7);
  assert.equal(rig.r.followHeadTurn, null);
});

test('the walking head: its place, the stride nod, the pounce and the screen bump', () => {
  const wm = { look: 0.5, lookTilt: -0.08, lookNod: -0.06, bob: 0.04, walkCrouch: 0.1 };
  const h = walkingHead({ speed: 1, progress: 0.125 }, wm, false);
  assert.ok(Math.abs(h.x - 0.0275) < 1e-12);
  assert.ok(Math.abs(h.y - (1.63 - 0.018 - 0.022)) < 1e-12);
  assert.equal(h.yaw, 0.5);
  assert.equal(h.roll, -0.08);
  assert.ok(Math.abs(h.pitch - (0.02 - 0.06 + 0.02)) < 1e-12, String(h.pitch));
  // reduced motion: no stride nod
  assert.ok(Math.abs(walkingHead({ speed: 1, progress: 0.125 }, wm, true).pitch + 0.04) < 1e-12);
  const pounce = walkingHead({ pounce: 1, pounceCrouch: 0.5, pouncePitch: -0.3 }, {}, false);
  assert.ok(Math.abs(pounce.y - (1.63 - 0.12)) < 1e-12 && Math.abs(pounce.z - (1.13 + 0.12)) < 1e-12);
  assert.ok(Math.abs(pounce.pitch - (0.02 + 0.195)) < 1e-12);
  // at full impact the head is pulled in and squashed 8 % in depth
  const hit = walkingHead({ adventure: 'desktopApproach', impact: 1 }, {}, false);
  assert.ok(Math.abs(hit.squash - 0.92) < 1e-12 && Math.abs(hit.z - (1.13 - 0.13)) < 1e-12);
  assert.ok(Math.abs(hit.pitch - (0.02 - 0.14 + 0.16)) < 1e-12);
  // dizzy: the head wobbles, except under reduced motion
  const wobble = (reduced) =>
    [0.3, 1.1, 2.2].map(
      (phase) => walkingHead({ adventure: 'desktopApproach', dizzy: 1, dizzyPhase: phase }, {}, reduced).yaw,
    );
  assert.ok(Math.max(...wobble(false)) - Math.min(...wobble(false)) > 0.1);
  assert.deepEqual(wobble(true), [0, 0, 0]);
});

test('an ear-cap hat leans upright ears outward; folded ears keep their place', () => {
  const base = {
    baseX: 0,
    baseZ: 0.23,
    db: 0,
    shake: 0,
    shock: 0,
    now: 0,
    happyBlend: 0,
    angryPose: 0,
    warning: 0,
    mouseFocus: 0,
    sigh: 0,
    rm: true,
  };
  const bare = earAngles({ ...base });
  const cap = earAngles({ ...base, earCap: true });
  assert.ok(Math.abs(cap.left[2] - bare.left[2] - 0.32) < 1e-12);
  assert.ok(Math.abs(cap.right[2] - bare.right[2] + 0.32) < 1e-12);
  const folded = earAngles({ ...base, folded: true, earCap: true });
  assert.deepEqual(folded, earAngles({ ...base, folded: true }));
});

test('a wandering cat glances at the viewer with a smile; a bird chase looks up to the bird', () => {
  // 1.9 s into the 11.7 s cycle the first glance is full
  const sample = { ...sampleDesktopAdventure('desktopWander', 1900 + 11700), viewerInteraction: true };
  const wm = windowMotion(sample, false, 0);
  assert.ok(wm.attention.look > 0.9, JSON.stringify(wm.attention));
  // toward the viewer: opposite to the heading's yaw
  assert.ok(Math.sign(wm.look) === -Math.sign(sample.yaw) && Math.abs(wm.look) > 0.2, `${wm.look} ${sample.yaw}`);
  assert.ok(wm.lookNod < 0 && wm.lookTilt < 0);
  const quiet = windowMotion({ ...sample, viewerInteraction: false }, false, 0);
  assert.equal(quiet.look, 0);
  // the eyes: expressive, smiling and curious while the glance lasts
  const e = eyeExpression({
    lid: 0,
    lidDir: 1,
    angryBlend: 0,
    configured: 'auto',
    wake: { active: false },
    social: { weight: 0 },
    now: 0,
    interactionHappy: 0,
    attention: wm.attention,
  });
  assert.ok(e.expressive && e.attention);
  assert.ok(e.blush >= 0.25 * wm.attention.smile - 1e-12 && e.sparkle > 1);
  const bird = windowMotion({ ...sampleDesktopAdventure('desktopBird', 9000), viewerInteraction: true }, false, 0);
  assert.ok(bird.attention.bird > 0.99 && bird.lookNod < -0.25, JSON.stringify(bird.attention));
});

test('the screen bump squeezes the eyes and makes them dizzy', () => {
  assert.equal(screenBump({ adventure: 'desktopWander', impact: 1 }), null);
  const hit = screenBump({ adventure: 'desktopApproach', impact: 0.8, dizzy: 0 });
  const base = {
    lid: 0,
    lidDir: -1,
    angryBlend: 0,
    configured: 'auto',
    wake: { active: false },
    social: { weight: 0 },
    now: 0,
    interactionHappy: 0,
  };
  const squeezed = eyeExpression({ ...base, bump: hit });
  assert.ok(squeezed.c >= 0.8 && squeezed.dir === 1);
  const dizzy = screenBump({ adventure: 'desktopApproach', dizzy: 1, dizzyPhase: 0.4 });
  assert.ok(eyeExpression({ ...base, bump: dizzy }).c >= 0.32);
  const gaze = (phase) =>
    gazeTarget({
      gaze: { valid: false },
      bump: screenBump({ adventure: 'desktopApproach', dizzy: 1, dizzyPhase: phase }),
    });
  const xs = [0, 0.5, 1, 1.5].map((p) => gaze(p).x);
  assert.ok(Math.max(...xs) - Math.min(...xs) > 0.2, `dizzy eyes ${xs}`);
  assert.equal(screenBump({ adventure: 'desktopApproach', dizzy: 1 }, true), null);
  // the companion bug hunt watches its bug
  const bug = gazeTarget({ gaze: { valid: false }, social: { id: 'bugHunt', weight: 1 } });
  assert.deepEqual(bug, { x: -0.65, y: -0.65 });
  // the head's follow gaze comes first; calm eyes next
  const fg = gazeTarget({ gaze: { valid: false }, followGaze: { x: 0.4, y: 0.1 }, eyeAction: 'eyes:calm' });
  assert.deepEqual(fg, { x: 0.4, y: 0.1 });
});

test('random desktop packets with pointers never put a NaN into the cat', () => {
  const rnd = seeded(77);
  const rig = makeRig({ random: rnd });
  const ids = [
    'desktopFollow',
    'desktopFeed',
    'desktopWander',
    'desktopApproach',
    'desktopBird',
    'desktopRoll',
    'desktopPoop',
    'desktopRun',
  ];
  for (let i = 0; i < 300; i += 1) {
    if (i % 10 === 0) {
      const id = ids[Math.floor(rnd() * ids.length)];
      const sample = sampleDesktopAdventure(id, rnd() * 16000, rig.r.reduceMotion);
      rig.r.windowPose = {
        ...sample,
        receivedAt: rig.now(),
        startedAt: rig.now(),
        cursor: rnd() < 0.2 ? { x: NaN } : { x: rnd() * 3 - 1, y: rnd() * 3 - 1 },
        eating: rnd() < 0.3 ? rnd() : 0,
        eatTime: rnd() * 7,
        sitting: rnd() < 0.2 ? rnd() : 0,
        viewerInteraction: rnd() < 0.8,
      };
    }
    if (rnd() < 0.03) rig.r.reduceMotion = !rig.r.reduceMotion;
    rig.step(rnd() < 0.03 ? 1500 : 1 + rnd() * 40);
    assert.deepEqual(allFinite(rig.r), [], `frame ${i} ${rig.r.windowPose.adventure}`);
  }
});
