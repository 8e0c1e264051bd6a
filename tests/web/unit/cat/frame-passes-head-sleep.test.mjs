// The head, the ears and the sleep poses as the painted frame draws them:
// the real producers (the feeding walk's packets with the food's cursor, the
// sleep pose blend, a worn ear-cap hat) run through the renderer's own frame
// step (every pass, the wearables' drape, the travel transform and the queue
// blend, in its order) over strips of frames, and the scene is read after
// each frame.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';

import { makeRig, desktopWalkPose } from './support/rig.mjs';
import { bowlGeometry } from '../../../../web/bridge/activity-geometry.js';
import { createFeeding } from '../../../../web/pages/pets/cat/desktop/feeding.js';
import { TOY_ACTIONS } from '../../../../web/pages/pets/cat/toys/toy-actions.js';

const W = 296;
const H = 260;

// The rig's cat painted by FernWickCatRenderer.renderFrame itself (no WebGL:
// the viewport and the paint are the only parts left out).
function painted() {
  const rig = makeRig();
  const { r } = rig;
  r.host.clientWidth = 420;
  r.host.clientHeight = 360;
  r.syncViewport = () => {};
  r.paint = () => {};
  let clock = rig.now();
  const frame = (ms = 1000 / 60) => {
    clock += ms;
    rig.setNow(clock);
    assert.equal(r.renderFrame(clock, true), true, 'the frame is painted');
  };
  return { ...rig, frame, now: () => clock };
}

// A bowl of food next to the pet window, as the bowl window reports it.
const bowlAt = (x, y, w = 104, h = 94) => bowlGeometry({ food: { x, y, width: w, height: h } }, 'food');

// The feeding walk to a bowl of food, each packet handed to the pet page as
// the mount's setWindowPose does, and the mouth anchor the page reports back.
function mealRun(cat) {
  const bounds = { x: 1000, y: 700, width: W, height: H };
  const poses = [];
  const bowl = bowlAt(1346, 926);
  const f = createFeeding({
    win: {
      isDestroyed: () => false,
      getBounds: () => ({ ...bounds }),
      setBounds: (b) => Object.assign(bounds, b),
    },
    size: { ...bounds },
    now: () => cat.now(),
    send: (pose) => poses.push(pose),
    getBowlBounds: (kind) => (kind === 'food' ? bowl : null),
    getBowlObstacles: () => [bowl],
  });
  assert.equal(f.enqueueBowl('food', 1), true);
  const anchor = { u: 0.64, v: 0.6, footCenter: { u: 0.45, v: 0.72 }, paws: [] };
  let startedAt = null;
  return () => {
    f.tick(cat.now(), 1, { footprints: false, footprintToken: 1 });
    const pose = poses.at(-1);
    if (!pose) return null;
    f.setAnchor({ ...anchor, token: pose.foodToken });
    startedAt ??= cat.now();
    cat.r.windowPose = { ...pose, startedAt, receivedAt: cat.now() };
    return pose;
  };
}

test('at the bowl the head goes down to the meal pitch and chews, with the food as the cursor', () => {
  const cat = painted();
  cat.frame();
  const step = mealRun(cat);
  const mouth = new THREE.Vector3();
  const chewing = [];
  let cursorSeen = false;
  for (let i = 0; i < 60 * 40; i += 1) {
    const pose = step();
    cat.frame();
    if (!pose) continue;
    cursorSeen ||= Number.isFinite(pose.cursor?.x) && Number.isFinite(pose.cursor?.y);
    // well inside the meal: eating at full weight, before the release
    if (pose.eating > 0.999 && pose.eatTime > 2 && pose.eatTime < 4.5) {
      cat.r.mouth.group.getWorldPosition(mouth);
      chewing.push({ t: pose.eatTime, pitch: cat.r.head.rotation.x, y: mouth.y, z: mouth.z });
    }
    if (pose.eatTime > 5) break;
  }
  assert.ok(cursorSeen, 'the feeding packets carry the food as the cursor');
  assert.ok(chewing.length > 60, `frames of eating: ${chewing.length}`);
  const mean = chewing.reduce((s, c) => s + c.pitch, 0) / chewing.length;
  assert.ok(Math.abs(mean - 0.68) < 0.03, `the head is pitched down to the bowl: ${mean}`);
  // the chew (0.035 sin 16t through the meal's rotation filter) nods the jaw
  const pitches = chewing.map((c) => c.pitch);
  const span = Math.max(...pitches) - Math.min(...pitches);
  assert.ok(span > 0.015, `the head chews: pitch span ${span}`);
  const heights = chewing.map((c) => c.y);
  const jaw = Math.max(...heights) - Math.min(...heights);
  assert.ok(jaw > 0.006, `the mouth moves with the chew: ${jaw}`);
  // and it moves in time with the chew: the pitch swings both ways every cycle
  let turns = 0;
  for (let i = 2; i < pitches.length; i += 1)
    if ((pitches[i] - pitches[i - 1]) * (pitches[i - 1] - pitches[i - 2]) < 0) turns += 1;
  const cycles = ((chewing.at(-1).t - chewing[0].t) * 16) / (2 * Math.PI);
  assert.ok(turns >= 1.5 * cycles, `${turns} turns over ${cycles.toFixed(1)} chews`);
});

test('asleep prone the torso lies at 0.52 of its height and the head comes down; side sleep keeps its height', () => {
  const seen = {};
  for (const pose of ['upright', 'prone', 'side']) {
    const cat = painted();
    cat.sm.toggleSleep(cat.now());
    cat.sm.sleepPose = pose;
    const strip = [];
    for (let i = 0; i < 240; i += 1) {
      cat.frame();
      strip.push({
        torso: cat.r.torso.scale.y,
        head: cat.r.head.getWorldPosition(new THREE.Vector3()).y,
        top: new THREE.Box3().setFromObject(cat.r.bodyMesh).max.y,
        shoulder: cat.r.vPaws.L.root.position.y,
      });
    }
    seen[pose] = strip;
  }
  const end = (pose) => seen.prone.length && seen[pose].at(-1);
  const seated = end('upright');
  const prone = end('prone');
  // the torso flattens to 0.52 of the seated one (breathing aside)
  assert.ok(Math.abs(prone.torso / seated.torso - 0.52) < 0.01, `torso ${prone.torso} vs ${seated.torso}`);
  assert.ok(prone.top < 0.6 * seated.top, `body top ${prone.top} vs ${seated.top}`);
  // the head comes down onto the flattened body (0.94 lower)
  assert.ok(Math.abs(seated.head - prone.head - 0.94) < 0.08, `head ${prone.head} vs ${seated.head}`);
  // the shoulders come down with the torso (to 52 % of their height, above the floor)
  assert.ok(prone.shoulder < 0.7 * seated.shoulder && prone.shoulder >= 0.254, `shoulder ${prone.shoulder}`);
  // the blend goes down steadily: no frame of the strip has a taller torso than the one before by more than breath
  for (let i = 1; i < seen.prone.length; i += 1)
    assert.ok(seen.prone[i].torso <= seen.prone[i - 1].torso + 0.01, `frame ${i}`);
  // lying on the side keeps the torso's height
  assert.ok(Math.abs(end('side').torso - seated.torso) < 0.01);
});

test('asleep prone, asking for side sleep turns the cat onto its side by way of sitting up', () => {
  const cat = painted();
  const { r, sm } = cat;
  sm.toggleSleep(cat.now());
  sm.sleepPose = 'prone';
  for (let i = 0; i < 180; i += 1) cat.frame();
  assert.ok(r.torso.scale.y < 0.55, `prone: torso ${r.torso.scale.y}`);
  sm.sleepPose = 'side';
  let lowest = 1;
  for (let i = 0; i < 400; i += 1) {
    cat.frame();
    if (r.sleepPoseSolver.pose === 'prone') lowest = Math.min(lowest, r.sleepPoseSolver.amount);
  }
  assert.ok(lowest <= 0.25, `the prone amount comes down to ${lowest} before the switch`);
  assert.equal(r.sleepPoseSolver.pose, 'side');
  assert.ok(r.sleepPoseSolver.weight > 0.99, `side weight ${r.sleepPoseSolver.weight}`);
  assert.ok(Math.abs(r.cat.rotation.z - Math.PI / 2) < 0.05, `on its side: ${r.cat.rotation.z}`);
  assert.ok(r.torso.scale.y > 0.95, `the side pose keeps the torso's height: ${r.torso.scale.y}`);
});

test('asleep on its side the cat curls its tail along the floor round in front of its hind paws', () => {
  const cat = painted();
  const { r, sm } = cat;
  sm.toggleSleep(cat.now());
  sm.sleepPose = 'side';
  const tips = [];
  for (let i = 0; i < 240; i += 1) {
    cat.frame();
    if (i >= 200) {
      r.tailGroup.updateWorldMatrix(true, false);
      tips.push(r.tailPoints.map((p) => p.clone().applyMatrix4(r.tailGroup.matrixWorld)));
    }
  }
  const floor = r.sleepPoseSolver.floor;
  for (const points of tips) {
    const [root, , , , , , tip] = points;
    // from the middle on the tail lies on the floor (the body lifted off it is not carried along)
    for (const p of points.slice(3)) assert.ok(p.y < floor + 0.2, `tail point at ${p.y.toFixed(3)}`);
    // out behind the rump, then round to the belly's side
    assert.ok(Math.max(...points.map((p) => p.x)) > root.x + 0.3, 'behind the rump');
    assert.ok(tip.z > root.z + 0.8 && tip.x < points[3].x, `tip ${tip.toArray()} root ${root.toArray()}`);
  }
});

test('the ear-cap hat leans upright ears outward by 0.32, not twice that', () => {
  const ears = {};
  for (const hat of [false, true]) {
    const cat = painted();
    cat.r.config.santaHat = hat;
    cat.r.config.hatStyle = 'earSanta';
    const strip = [];
    for (let i = 0; i < 30; i += 1) {
      cat.frame();
      strip.push(cat.r.ears.map((e) => e.group.rotation.z));
    }
    ears[hat] = strip;
  }
  for (let i = 0; i < 30; i += 1) {
    const [bareL, bareR] = ears.false[i];
    const [capL, capR] = ears.true[i];
    assert.ok(Math.abs(capL - bareL - 0.32) < 1e-6, `frame ${i}: left ear leans ${capL - bareL}`);
    assert.ok(Math.abs(bareR - capR - 0.32) < 1e-6, `frame ${i}: right ear leans ${bareR - capR}`);
  }
});

test('a toy clearing the desk nods the head with the push and the swat and turns it to the mouse', () => {
  const cat = painted();
  const { r } = cat;
  r.toyCatalogue = TOY_ACTIONS;
  cat.frame();
  assert.equal(r.startToy('cat.toy.ball', cat.now()), true);
  const mouseSide = Math.sign(r.MOUSE_AT.x);
  let pushed = 0;
  let swatted = 0;
  for (let i = 0; i < 100; i += 1) {
    cat.frame();
    const clear = r.toyClearanceAt !== undefined ? r.activeToy?.clearance(cat.now() - r.toyClearanceAt) : null;
    if (!clear || clear.ready) break;
    // the followers move a little within the frame: compare with this frame's own
    const euler = new THREE.Euler().setFromQuaternion(r.head.quaternion, 'YXZ');
    const nod = 0.18 * clear.push + 0.14 * clear.swat;
    const turn = 0.25 * mouseSide * clear.swat;
    assert.ok(Math.abs(euler.x - r.nod - nod) < 1e-6, `frame ${i}: nod ${euler.x - r.nod} for ${nod}`);
    assert.ok(Math.abs(euler.y - r.turn - turn) < 1e-6, `frame ${i}: turn ${euler.y - r.turn} for ${turn}`);
    if (clear.push > 0.9) pushed += 1;
    if (clear.swat > 0.9) swatted += 1;
  }
  assert.ok(pushed > 3 && swatted > 3, `frames pushing ${pushed}, swatting ${swatted}`);
});

test('a running hand-over between queued actions blends in buffers it made once', () => {
  const cat = painted();
  const { r } = cat;
  for (let i = 0; i < 20; i += 1) cat.frame();
  const buffers = new Set();
  let frames = 0;
  for (let i = 0; i < 40; i += 1) {
    r.windowPose = desktopWalkPose({
      progress: i / 200,
      queueToken: 'desktop:1',
      receivedAt: cat.now(),
      startedAt: cat.now(),
    });
    cat.frame();
    if (!r.poseTransition) continue;
    frames += 1;
    // the fresh pose of the frame is kept in the same buffer every frame
    buffers.add(r.queueBlendFresh);
  }
  assert.ok(frames > 10, `frames of the hand-over: ${frames}`);
  assert.equal(buffers.size, 1, `buffers made over ${frames} frames: ${buffers.size}`);
});

test('the mouth sits on the head surface below the nose and faces along it, round or square', async () => {
  const { HEAD_R, headFront, headNormal, applyHeadShape } =
    await import('../../../../web/pages/pets/cat/rendering/head-surface.js');
  for (const power of [2, 3.5]) {
    const cat = painted();
    const { r } = cat;
    if (power !== 2) applyHeadShape(r, power);
    r.mouth.setPosition({ x: 0.12, y: -0.2 });
    for (let i = 0; i < 5; i += 1) cat.frame();
    const g = r.mouth.group;
    const nose = r.nose.userData.patch;
    const noseZ = r.nose.geometry.getAttribute('position').getZ(0);
    const surface = headFront(HEAD_R, g.position.x, g.position.y, power);
    const expected = noseZ + surface - headFront(HEAD_R, nose.cx, nose.cy, power);
    assert.ok(Math.abs(g.position.z - expected) < 1e-9, `power ${power}: mouth z ${g.position.z} for ${expected}`);
    const n = headNormal(HEAD_R, g.position.x, g.position.y, surface, power);
    const facing = new THREE.Vector3(0, 0, 1).applyQuaternion(g.quaternion);
    assert.ok(facing.distanceTo(new THREE.Vector3(...n)) < 1e-6, `power ${power}: facing ${facing.toArray()}`);
  }
});

test("the snow lies on the worn hat's top, not on the head under it", async () => {
  const { projectSnowSurface } = await import('../../../../web/pages/pets/cat/rendering/snow-surface.js');
  const cat = painted();
  const { r } = cat;
  r.buildHat();
  cat.frame();
  const bare = projectSnowSurface(r, true, false);
  // a tall hat arrives in its slot and is worn
  const slot = r.hatSlots.get('tree');
  const hat = new THREE.Mesh(new THREE.ConeGeometry(0.4, 1.2, 16), new THREE.MeshBasicMaterial());
  hat.position.set(0, 1.1, 0);
  slot.add(hat);
  slot.visible = true;
  r.hatGroup.visible = true;
  cat.frame();
  const worn = projectSnowSurface(r, true, false);
  const col = Math.floor(worn.headX * 96);
  assert.ok(worn.top[col] < bare.top[col] - 0.05, `column ${col}: ${worn.top[col]} vs bare ${bare.top[col]}`);
  // taken off, the snow is back on the head
  r.hatGroup.visible = false;
  cat.frame();
  const off = projectSnowSurface(r, true, false);
  // (the cat breathes between the frames)
  assert.ok(Math.abs(off.top[col] - bare.top[col]) < 0.01, `${off.top[col]} vs bare ${bare.top[col]}`);
});
