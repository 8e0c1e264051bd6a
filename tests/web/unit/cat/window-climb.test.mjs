// A cat on a window's face on an injected clock: the forepaws land on the
// screen points the window play sends, each on its own depth plane, the
// climbing forelegs run from the shoulders to them, and the hind feet push
// against the window on their climbing legs.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';

import { makeRig, allFinite } from './support/rig.mjs';
import { seeded } from '../../../../tools/catsounds/generate.mjs';
import {
  castContact,
  climbForelegPoints,
  climbHindLegPoints,
  contactOf,
  frontPlaneZ,
  hindPlaneZ,
  windowHindFoot,
  windowPaw,
} from '../../../../web/pages/pets/cat/rendering/animation/window-climb.js';

const camera = () => {
  const c = new THREE.PerspectiveCamera(36, 420 / 360, 0.1, 100);
  c.position.set(0, 5.46, 10.2);
  c.lookAt(0, 1.81, 0.45);
  c.updateMatrixWorld();
  return c;
};

const project = (cam, p) => {
  const v = new THREE.Vector3(p[0], p[1], p[2]).project(cam);
  return { u: (v.x + 1) / 2, v: (1 - v.y) / 2 };
};

test('a screen contact is cast onto its depth plane and projects back onto itself', () => {
  const cam = camera();
  const scratch = new THREE.Vector3();
  for (const [u, v, z] of [
    [0.5, 0.5, 0.52],
    [0.2, 0.8, 0.3],
    [0.9, 0.1, 0.74],
  ]) {
    const out = castContact(cam, { u, v }, z, [0, 0, 0], scratch);
    assert.ok(out, `${u} ${v}`);
    assert.equal(out[2], z);
    const back = project(cam, out);
    assert.ok(Math.abs(back.u - u) < 1e-6 && Math.abs(back.v - v) < 1e-6, JSON.stringify(back));
  }
  // contact lists: [left, right], {L, R}, {x, y}; broken entries are none
  assert.deepEqual(contactOf([{ u: 0.1, v: 0.2 }, null], -1), { u: 0.1, v: 0.2 });
  assert.equal(contactOf([{ u: 0.1, v: 0.2 }, null], 1), null);
  assert.deepEqual(contactOf({ R: { x: 0.3, y: 0.4 } }, 1), { u: 0.3, v: 0.4 });
  assert.equal(contactOf([{ u: NaN, v: 0.2 }], -1), null);
  assert.equal(contactOf('nope', -1), null);
});

test('the two forepaws lie apart in depth and meet as the pull-up settles', () => {
  // 0.52 + s x side x 0.22 x (1 - settle) + 0.22 settle
  assert.ok(Math.abs(frontPlaneZ(-1, 1, 0) - 0.3) < 1e-12);
  assert.ok(Math.abs(frontPlaneZ(1, 1, 0) - 0.74) < 1e-12);
  assert.ok(Math.abs(frontPlaneZ(-1, 1, 1) - 0.74) < 1e-12);
  assert.ok(Math.abs(frontPlaneZ(1, -1, 0.5) - (0.52 - 0.11 + 0.11)) < 1e-12);
  assert.ok(Math.abs(hindPlaneZ(1, 1, 0) - 0.72) < 1e-12);
  assert.ok(Math.abs(hindPlaneZ(-1, 1, 1) - 0.56) < 1e-12);
  // the reaching paw of a climb moves 0.16 x reach towards the edge side
  const cam = camera();
  const contacts = [
    { u: 0.4, v: 0.3 },
    { u: 0.6, v: 0.3 },
  ];
  const wm = { activeSide: 1, reach: 1, pull: 0 };
  const still = windowPaw('catch', 0.5, 1, wm, {}, { camera: cam, contacts, side: 1 });
  const reaching = windowPaw('climb', 0.5, 1, wm, {}, { camera: cam, contacts, side: 1 });
  assert.ok(still.world && reaching.world);
  assert.ok(Math.abs(reaching.x - still.x - 0.16) < 1e-9, `${reaching.x} ${still.x}`);
  // without contacts: cat-local gripping place; crouch and jump keep theirs
  const local = windowPaw('climb', 0.5, -1, { tuck: 0, stride: 0 }, {}, { camera: cam, contacts: null, side: 1 });
  assert.deepEqual([local.world, local.x, local.y, local.z], [false, -0.32, 0.11, 0.74]);
  const crouch = windowPaw('crouch', 1, 1, {}, {}, { camera: cam, contacts, side: 1 });
  assert.equal(crouch.world, false);
  assert.ok(Math.abs(crouch.x - 0.41) < 1e-9 && Math.abs(crouch.z - 0.58) < 1e-9);
  assert.equal(windowPaw('sit', 0, 1, {}, {}), null);
});

test('climbing legs: the forearm bows out round the chest and the hind knee stays high', () => {
  const pts = [
    [0, 0, 0],
    [0, 0, 0],
    [0, 0, 0],
    [0, 0, 0],
  ];
  for (const s of [-1, 1]) {
    climbForelegPoints({ s, reaching: 0, climbStretch: 0.55, crouch: 0, settle: 0 }, [0.3 * s, 0.9, 0.9], pts);
    assert.deepEqual(pts[0], [0.35 * s, 1.38 + 0.044, 0.3]);
    // the elbow is outside the straight line from the shoulder to the paw
    const lineX = 0.35 * s + (0.3 * s - 0.35 * s) * 0.44;
    assert.ok(s * (pts[1][0] - lineX) > 0.2, `elbow ${pts[1]}`);
    assert.deepEqual(pts[3], [0.3 * s, 0.9, 0.9]);
    // settled: the bends are gone, the elbow lies on the line
    climbForelegPoints({ s, reaching: 0, climbStretch: 0, crouch: 0, settle: 1 }, [0.3 * s, 0.9, 0.9], pts);
    assert.ok(Math.abs(pts[1][0] - lineX) < 1e-9);
  }
  const foot = windowHindFoot({ s: 1, wm: { pull: 0 }, contacts: null, side: 1 }, {});
  assert.deepEqual([foot.x, foot.y, foot.z, foot.cast], [0.32, 0.35, 0.95, false]);
  assert.ok(Math.abs(foot.rx + 1.28) < 1e-12 && Math.abs(foot.ry - 0.06) < 1e-12);
  const settled = windowHindFoot({ s: -1, wm: { pull: 1 }, contacts: null, side: 1 }, {});
  assert.deepEqual([settled.x, settled.y, settled.z, settled.rx + 0], [-0.56, 0.1, 0.28, 0]);
  climbHindLegPoints(1, { x: 0.32, y: 0.35, z: 0.95, coil: 1, settle: 0 }, pts);
  assert.ok(Math.abs(pts[1][1] - (0.88 + 0.14)) < 1e-12, `knee ${pts[1]}`);
  assert.ok(Math.abs(pts[1][0] - 0.52) < 1e-12);
});

// A climb packet as the window play would send it.
const climbPose = (fields) => ({
  phase: 'climb',
  side: 1,
  p: 0.42, // between the reach and the heave: no paw reaches off its contact
  cycle: 0,
  contacts: [
    { u: 0.44, v: 0.32 },
    { u: 0.56, v: 0.3 },
  ],
  hindContacts: [
    { u: 0.45, v: 0.62 },
    { u: 0.55, v: 0.64 },
  ],
  ...fields,
});

test('on the window the paws reach the contact points on their planes; the hind feet stand on it', () => {
  const rig = makeRig();
  const { r, step } = rig;
  r.windowPose = climbPose({});
  for (let i = 0; i < 60; i += 1) step(16.7);
  const v = new THREE.Vector3();
  const depths = [];
  for (const [i, side] of ['L', 'R'].entries()) {
    const paw = r.vPaws[side];
    assert.ok(paw.climbing, `${side} climbing`);
    assert.ok(paw.climbCurve, `${side} climbing foreleg`);
    paw.foot.getWorldPosition(v);
    const c = r.windowPose.contacts[i];
    const back = project(r.camera, [v.x, v.y, v.z]);
    assert.ok(Math.hypot(back.u - c.u, back.v - c.v) < 0.01, `${side} ${JSON.stringify(back)}`);
    depths.push(v.z);
    // the leg ends at the paw and starts at the cat's shoulder
    const end = paw.climbCurve.pts[3];
    assert.ok(Math.hypot(end[0] - v.x, end[1] - v.y, end[2] - v.z) < 1e-6);
    const shoulder = r.cat.worldToLocal(new THREE.Vector3(...paw.climbCurve.pts[0]));
    assert.ok(Math.abs(shoulder.x - 0.35 * (side === 'L' ? -1 : 1)) < 1e-6 && Math.abs(shoulder.z - 0.3) < 1e-6);
  }
  assert.ok(Math.abs(depths[1] - depths[0]) > 0.3, `depths ${depths}`);
  for (const [i, foot] of r.hindFeet.entries()) {
    assert.ok(foot.climbLeg?.visible, 'climbing hind leg');
    assert.equal(foot.walkLeg.visible, false);
    assert.ok(foot.windowTarget.cast, 'hind foot on its contact');
    foot.group.getWorldPosition(v);
    const back = project(r.camera, [v.x, v.y, v.z]);
    const c = r.windowPose.hindContacts[i];
    assert.ok(Math.hypot(back.u - c.u, back.v - c.v) < 1e-3, JSON.stringify(back));
  }
  assert.deepEqual(allFinite(r), []);
  // back at the desk the climbing legs are hidden and the paws take the leg solver
  r.windowPose = null;
  step(16.7);
  for (const foot of r.hindFeet) assert.equal(foot.climbLeg.visible, false);
  for (const side of ['L', 'R']) assert.equal(r.vPaws[side].climbing, false);
});

test('random window phases, contacts and frame gaps never put a NaN into the cat', () => {
  const rnd = seeded(41);
  const rig = makeRig({ random: rnd });
  const phases = ['crouch', 'jump', 'catch', 'climb', 'pullUp', 'land', 'approach', 'walk'];
  const pt = () => (rnd() < 0.1 ? { u: NaN, v: 1 } : { u: rnd() * 1.4 - 0.2, v: rnd() * 1.4 - 0.2 });
  for (let i = 0; i < 400; i += 1) {
    if (i % 12 === 0)
      rig.r.windowPose = {
        phase: phases[Math.floor(rnd() * phases.length)],
        side: rnd() < 0.5 ? -1 : 1,
        p: rnd() < 0.1 ? NaN : rnd(),
        cycle: Math.floor(rnd() * 4),
        contacts: rnd() < 0.2 ? null : [pt(), pt()],
        hindContacts: rnd() < 0.3 ? undefined : [pt(), pt()],
        speed: rnd(),
        facing: rnd() < 0.5 ? -1 : 1,
      };
    if (rnd() < 0.05) rig.r.reduceMotion = !rig.r.reduceMotion;
    rig.step(rnd() < 0.03 ? 2000 : 1 + rnd() * 40);
    assert.deepEqual(allFinite(rig.r), [], `frame ${i} ${JSON.stringify(rig.r.windowPose)}`);
  }
});

test('over the jump the hind feet trail behind, then swing forward under the body', async () => {
  const { windowHindFootShift } = await import('../../../../web/pages/pets/cat/rendering/animation/body.js');
  const foot = () => ({ group: new THREE.Group() });
  const at = (p, phase = 'jump') => {
    const f = foot();
    windowHindFootShift(f, 1, { tuck: 0.5, stride: 0, crouch: 0.2 }, { phase, p });
    return [f.group.position.y, f.group.position.z, f.group.rotation.x];
  };
  const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) < 1e-9);
  // trail = sin(pi min(1, p / 0.58)), swing = smooth(0.45, 1, p)
  assert.ok(near(at(0.29), [0.12, -0.32, 0.52]), String(at(0.29)));
  assert.ok(near(at(1), [0.26, 0.34, -0.72]), String(at(1)));
  // other phases tuck the feet
  assert.ok(near(at(0.5, 'catch'), [0.12, 0.1, -0.225 - 0.04]), String(at(0.5, 'catch')));
});

test('jumping onto a window top or landing on it is not climbing its face', () => {
  const rig = makeRig();
  for (const [phase, p] of [
    ['jump', 0.6],
    ['jump', 0.97],
    ['land', 0.2],
  ]) {
    rig.r.windowPose = climbPose({ phase, p });
    for (let i = 0; i < 5; i += 1) rig.step(16.7);
    for (const side of ['L', 'R']) assert.equal(rig.r.vPaws[side].climbing, false, `${phase} ${p}`);
    for (const foot of rig.r.hindFeet) assert.ok(!foot.climbLeg?.visible, `${phase} ${p}`);
  }
});
