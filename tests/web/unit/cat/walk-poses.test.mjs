// The walking body and its paws for every curve of a desktop packet: the
// knead press, sitting to eat, slowing down for food, the pounce, the bird
// leap and the roll; and the pose passes read every packet field the
// behaviour sends them.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';

import { makeRig } from './support/rig.mjs';
import {
  walkBodyOptions,
  walkBodyPoint,
  walkForelegPoints,
  walkHindLegPoints,
  walkPawTarget,
} from '../../../../web/pages/pets/cat/rendering/animation/walk-anatomy.js';
import { sampleRollPose, supportRollPaw } from '../../../../web/pages/pets/cat/behavior/roll-pose.js';
import { sampleDesktopAdventure } from '../../../../web/pages/pets/cat/behavior/adventure-motion.js';

const near = (a, b, eps = 1e-9) => Math.abs(a - b) < eps;
const gait = { reach: 0, lift: 0, fold: 0, side: 0 };

test('front paw targets: the pounce, the bird leap, slowing for food and sitting', () => {
  for (const s of [-1, 1]) {
    const leg = s < 0 ? 'LF' : 'RF';
    const pounce = walkPawTarget(leg, gait, {}, {}, { pounce: 1, impact: 1 });
    assert.ok(near(pounce.x, 0.62 * s) && near(pounce.y, 0.3) && near(pounce.z, 1.8), JSON.stringify(pounce));
    assert.ok(near(pounce.rotX, -0.8));
    const hind = walkPawTarget(s < 0 ? 'LH' : 'RH', gait, {}, {}, { pounce: 1 });
    assert.ok(near(hind.x, 0.34 * s) && near(hind.y, 0.38) && near(hind.z, -0.94), JSON.stringify(hind));
    // the bird leap pulls the forepaws up by min(1, 1.5 leap)
    const bird = walkPawTarget(leg, gait, {}, {}, { adventure: 'desktopBird', leap: 0.8 });
    assert.ok(near(bird.x, 0.28 * s) && near(bird.y, 1.15) && near(bird.z, 1.25 + 0.36), JSON.stringify(bird));
    const plain = walkPawTarget(leg, gait, {}, {}, { adventure: 'desktopWander' });
    assert.ok(near(plain.x, 0.3 * s) && near(plain.y, 0.11) && near(plain.z, 0.82));
    // a cat stopping at its food settles its paws 0.16 back
    const stopped = walkPawTarget(leg, gait, {}, {}, { adventure: 'desktopFeed', speed: 0 });
    assert.ok(near(stopped.z, 0.66), String(stopped.z));
    const sat = walkPawTarget(leg, gait, {}, {}, { adventure: 'desktopFeed', speed: 1, sitting: 1 });
    assert.ok(near(sat.x, 0.3 * s) && near(sat.y, 0.11) && near(sat.z, 0.34), JSON.stringify(sat));
  }
  // leap air lifts the paws and moves the forepaws forward
  const air = walkPawTarget('LF', gait, { leapAir: 1 }, {}, {});
  assert.ok(near(air.y, 0.33) && near(air.z, 1.04) && near(air.fold, 0.45));
  // kneading at the food lifts one paw while the other presses
  const meal = { adventure: 'desktopFeed', eating: 1, eatTime: 2.3, speed: 0 };
  const l = walkPawTarget('LF', gait, {}, {}, meal);
  const r = walkPawTarget('RF', gait, {}, {}, meal);
  assert.ok(l.press > 0.1 !== r.press > 0.1, `${l.press} ${r.press}`);
  assert.ok(Math.max(l.y, r.y) > 0.15, `${l.y} ${r.y}`);
});

test('a planted paw of the roll is turned back against the roll and stays where it stood', () => {
  const roll = 0.7;
  const pose = { paws: { LF: { support: 1 } } };
  const p = { x: -0.3, y: 0.11, z: 0.82 };
  const q = supportRollPaw(p, { roll, rollPose: pose }, 'LF');
  // the travel transform turns the body by -roll about its heading at height 0.9
  const v = new THREE.Vector3(q.x, q.y - 0.9, q.z).applyAxisAngle(new THREE.Vector3(0, 0, 1), -roll);
  assert.ok(near(v.x, p.x) && near(v.y + 0.9, p.y) && near(v.z, p.z), JSON.stringify(v));
  // a paw in the air rolls with the body
  const free = supportRollPaw(p, { roll, rollPose: { paws: { LF: { support: 0 } } } }, 'LF');
  assert.ok(near(free.x, p.x) && near(free.y, p.y) && near(free.z, p.z));
  // mid-roll, the sampled pose holds the paws in the air folded
  const mid = walkPawTarget('LF', gait, {}, {}, { adventure: 'desktopRoll', roll: 2, rollPose: sampleRollPose(0.5) });
  assert.ok(mid.fold > 0.7 && mid.support < 0.01, JSON.stringify(mid));
});

test('the walking body: the knead press lowers the chest; sitting stands it upright', () => {
  const base = walkBodyOptions({ speed: 0, progress: 0 }, 0, true);
  const chest = walkBodyPoint(0.52, Math.PI / 2, base, [0, 0, 0]);
  const pressed = walkBodyPoint(0.52, Math.PI / 2, { ...base, pressL: 1, pressR: 1 }, [0, 0, 0]);
  assert.ok(near(chest[1] - pressed[1], 0.016, 1e-3), `${chest} ${pressed}`);
  const sit = { ...base, sit: 1 };
  const bottom = walkBodyPoint(0.01, 0, sit, [0, 0, 0]);
  const top = walkBodyPoint(1, 0, sit, [0, 0, 0]);
  assert.ok(near(bottom[1], 0.09 + 0.017) && near(top[1], 1.79), `${bottom} ${top}`);
  assert.ok(near(top[2], 0.02), String(top));
  // a roll pose bends and lowers the body
  const rolled = walkBodyOptions({ speed: 0, rollPose: sampleRollPose(0.18) }, 0, true);
  assert.ok(
    walkBodyPoint(0.9, Math.PI / 2, rolled, [0, 0, 0])[1] < walkBodyPoint(0.9, Math.PI / 2, base, [0, 0, 0])[1],
  );
});

test('walking legs: sitting straightens the foreleg from a raised shoulder and folds the hind leg', () => {
  const pts = () => Array.from({ length: 4 }, () => [0, 0, 0]);
  const target = { x: 0.3, y: 0.11, z: 0.34, fold: 0.5, sit: 1, curl: 0, pounce: 0, settle: 0, eat: 0 };
  const leg = walkForelegPoints(1, target, 0, pts());
  assert.deepEqual(leg[0], [0.3, 1.38, 0.27]);
  for (let k = 0; k < 3; k += 1) assert.ok(near(leg[1][k], leg[0][k] + (leg[3][k] - leg[0][k]) * 0.43));
  const walking = walkForelegPoints(1, { ...target, sit: 0 }, 0.5, pts());
  assert.ok(near(walking[0][1], 1.04 - 0.12));
  const hind = walkHindLegPoints(-1, { x: -0.3, y: 0.11, z: -0.57, fold: 0, sit: 1 }, 0, pts());
  for (const [got, want] of [
    [hind[0], [-0.42, 0.4, -0.24]],
    [hind[1], [-0.54, 0.24, 0.12]],
  ])
    assert.ok(
      got.every((v, k) => near(v, want[k])),
      `${got}`,
    );
});

// Records the fields of the window pose the passes read (a spread copy of
// the whole packet does not count as reading a field).
function recordReads(target) {
  const reads = new Set();
  const described = new Set();
  const proxy = new Proxy(target, {
    getOwnPropertyDescriptor(t, key) {
      described.add(key);
      return Reflect.getOwnPropertyDescriptor(t, key);
    },
    get(t, key, receiver) {
      if (described.has(key)) described.delete(key);
      else reads.add(key);
      return Reflect.get(t, key, receiver);
    },
  });
  return { proxy, reads };
}

test('every packet field the passes are given is read by one of them', () => {
  const cases = [
    [
      {
        phase: 'climb',
        side: 1,
        p: 0.3,
        cycle: 1,
        contacts: [
          { u: 0.4, v: 0.3 },
          { u: 0.6, v: 0.3 },
        ],
        hindContacts: [
          { u: 0.45, v: 0.6 },
          { u: 0.55, v: 0.6 },
        ],
      },
      ['phase', 'side', 'p', 'cycle', 'contacts', 'hindContacts'],
    ],
    [
      { ...sampleDesktopAdventure('desktopFollow', 3000), speed: 0.6, cursor: { x: 0.2, y: 0.7 }, nativeTravel: true },
      ['cursor', 'speed', 'progress', 'yaw', 'adventure'],
    ],
    [
      {
        ...sampleDesktopAdventure('desktopFeed', 3000),
        cursor: { x: 0.5, y: 0.9 },
        eating: 0.6,
        eatTime: 2.2,
        sitting: 0.4,
        mealKind: 'food',
        mealSource: 'bowl',
      },
      ['cursor', 'eating', 'eatTime', 'sitting', 'mealKind', 'mealSource'],
    ],
    [sampleDesktopAdventure('desktopRoll', 4000), ['roll', 'rollPose', 'rollCurl', 'rollCrouch', 'rollRub']],
    [
      sampleDesktopAdventure('desktopApproach', 0.6 * 8000),
      ['pounce', 'pounceCrouch', 'pouncePitch', 'impact', 'dizzy', 'dizzyPhase', 'depth'],
    ],
    [
      { ...sampleDesktopAdventure('desktopWander', 2000), viewerInteraction: true },
      ['viewerInteraction', 'elapsed', 'speed', 'yaw', 'progress'],
    ],
    [sampleDesktopAdventure('desktopBird', 0.64 * 15000), ['leap', 'adventure']],
    [sampleDesktopAdventure('desktopPoop', 12000), ['poopSit', 'poopEffort', 'poopTurn', 'elapsed']],
  ];
  for (const [packet, fields] of cases) {
    const rig = makeRig();
    const { proxy, reads } = recordReads({ ...packet, receivedAt: rig.now(), startedAt: rig.now() });
    rig.r.windowPose = proxy;
    for (let i = 0; i < 4; i += 1) rig.step(16.7);
    const missing = fields.filter((f) => !reads.has(f));
    assert.deepEqual(missing, [], `${packet.adventure ?? packet.phase}: read ${[...reads].sort()}`);
  }
});
