// Whole painted frames of the renderer's own loop (renderFrame, with only
// the WebGL paint left out) over the length of an act: washing and licking
// keep the foreleg out of the head; a walk in a scarf wears it smaller on
// the quadruped's neck; a jump between window tops leaps side-on with its
// pitch, fed by the real window play; on a desktop leap the
// scarf and the fur's neck contact are fitted to the placed body.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';

import { makeRig } from './support/rig.mjs';
import { wearNeckwear } from './support/accessory-models.mjs';
import { HEAD_R } from '../../../../web/pages/pets/cat/rendering/head-surface.js';
import { createWindowPlay } from '../../../../web/pages/pets/cat/desktop/window-play.js';
import { inputMembers } from '../../../../web/pages/pets/cat/runtime/mount-input.js';
import { createActionController } from '../../../../web/pages/pets/cat/behavior/action-controller.js';
import { createInteractionState } from '../../../../web/pages/pets/cat/behavior/interaction-state.js';

// The rig's renderer painting through its own frame loop.
function painter(rig) {
  const { r } = rig;
  r.host.clientWidth = 420;
  r.host.clientHeight = 360;
  r.syncViewport = () => false;
  r.paint = () => {};
  return (ms = 1000 / 60) => {
    rig.setNow(rig.now() + ms);
    assert.equal(r.renderFrame(rig.now(), true), true);
    r.scene.updateMatrixWorld(true);
  };
}

// How deep a world point lies in the head ellipsoid (> 0 inside).
function headDepth(r, p) {
  const v = r.head.worldToLocal(p.clone());
  return 1 - Math.hypot(v.x / HEAD_R.x, v.y / HEAD_R.y, v.z / HEAD_R.z);
}

// The deepest point of a paw's leg tubes in the head.
function legDepth(r, paw) {
  let worst = -Infinity;
  const v = new THREE.Vector3();
  for (const tube of [paw.core, paw.rim]) {
    const pos = tube.geometry.getAttribute('position');
    for (let i = 0; i < pos.count; i += 1)
      worst = Math.max(worst, headDepth(r, v.fromBufferAttribute(pos, i).applyMatrix4(tube.matrixWorld)));
  }
  return worst;
}

test('washing the face and licking a paw: the paw and its leg stay out of the head the whole act', () => {
  for (const [act, side] of [
    ['washFace', 'L'],
    ['lickL', 'L'],
    ['lickR', 'R'],
  ]) {
    const rig = makeRig();
    const paint = painter(rig);
    const { r, sm } = rig;
    sm.triggerIdleAct(act, rig.now());
    const paw = r.vPaws[side];
    let leg = -Infinity;
    let pad = -Infinity;
    let raised = 0;
    let curled = 0;
    for (let i = 0; i < 320; i += 1) {
      paint();
      const at = new THREE.Vector3(...paw.pos);
      if (headDepth(r, at) > -1) raised += 1;
      pad = Math.max(pad, headDepth(r, at));
      leg = Math.max(leg, legDepth(r, paw));
      // the washing paw turns its palm to the face, toes up
      if (act === 'washFace') {
        const toes = new THREE.Vector3(0, 0, 1).applyQuaternion(paw.foot.getWorldQuaternion(new THREE.Quaternion()));
        curled = Math.max(curled, toes.y);
      }
    }
    assert.ok(raised > 60, `${act}: the paw reached the face (${raised} frames)`);
    assert.ok(pad < -0.2, `${act}: the paw ${pad} keeps its own size off the face`);
    assert.ok(leg <= 0, `${act}: the leg ${leg} deep in the head`);
    if (act === 'washFace') assert.ok(curled > 0.6, `the washing paw curls up (${curled})`);
  }
});

test('a paw gripping a window edge turns towards the edge side', () => {
  const { r } = makeRig();
  const paw = r.vPaws.L;
  const turns = [-1, 1].map((side) => {
    r.windowPose = { phase: 'climb', side };
    r.poseFrontPawRig(paw, [-0.26, 1.5, 0.2], 0, false, 0, true);
    return paw.foot.rotation.z;
  });
  assert.ok(Math.abs(turns[0] + 0.35) < 0.02 && Math.abs(turns[1] - 0.35) < 0.02, String(turns));
  assert.ok(Math.abs(paw.foot.rotation.x + 1.1) < 0.02);
});

test('a desktop walk in a scarf: the scarf is worn at 0.82 on the neck, the head 1.13 ahead; both come back after', () => {
  const rig = makeRig();
  const paint = painter(rig);
  const { r } = rig;
  wearNeckwear(r, 'houndstooth');
  paint();
  const seated = r.neckGroup.scale.clone();
  r.desktopDemo = { id: 'desktopWander', start: rig.now(), manual: false };
  let walked = 0;
  for (let i = 0; i < 240; i += 1) {
    paint();
    if (!r.walking) continue;
    walked += 1;
    assert.ok(r.neckGroup.scale.distanceTo(seated.clone().multiplyScalar(0.82)) < 1e-9, 'neckwear at 0.82');
    assert.ok(Math.abs(r.head.position.z - 1.13) < 0.02, `head ${r.head.position.z} ahead`);
  }
  assert.ok(walked > 200, 'the cat walked');
  r.desktopDemo = null;
  r.windowPose = null;
  for (let i = 0; i < 3; i += 1) paint();
  assert.equal(r.walking, false);
  assert.ok(r.neckGroup.scale.equals(seated), 'the seated size back exactly');
});

// The window play on the rig's clock, its 33 ms ticks run between painted
// frames; each packet it sends reaches the page through the mount's own
// setWindowPose. `list` hands it the surfaces the watcher would report.
function windowPlayOn(rig) {
  const { r, sm } = rig;
  const actions = createActionController(r, sm, () => {}, { timers: noTimers, random: () => 0.5 });
  const m = { r, controller: sm, actions, reactions: createInteractionState(r, sm, actions), disposed: false };
  const { setWindowPose } = inputMembers(m);
  const tickers = [];
  let bounds = { x: 1500, y: 700, width: 200, height: 180 };
  let onList = null;
  const poses = [];
  const play = createWindowPlay({
    win: { isDestroyed: () => false, getBounds: () => bounds, setBounds: (b) => (bounds = { ...b }) },
    screen: { getAllDisplays: () => DISPLAYS, getDisplayMatching: () => DISPLAYS[0] },
    size: { width: 200, height: 180 },
    send: (pose) => {
      poses.push(pose);
      setWindowPose(pose);
    },
    watch: (fn) => ((onList = fn), () => (onList = null)),
    now: rig.now,
    // a ticker's id is its place in the list, plus one
    setInterval: (fn, ms) => tickers.push({ fn, ms, at: rig.now() + ms }),
    clearInterval: (id) => Object.assign(tickers[id - 1], { at: Infinity }),
    setTimeout: () => 0,
    clearTimeout: () => {},
  });
  return {
    play,
    poses,
    list: (rows) => onList(rows.map((row) => ({ ...row }))),
    tick() {
      for (const t of tickers)
        while (t.at <= rig.now()) {
          t.at += t.ms;
          t.fn();
        }
    },
  };
}

const DISPLAYS = [
  {
    id: 0,
    bounds: { x: 0, y: 0, width: 1920, height: 1080 },
    workArea: { x: 0, y: 0, width: 1920, height: 1040 },
  },
];
const noTimers = { setInterval: () => 0, clearInterval: () => {}, setTimeout: () => 0, clearTimeout: () => {} };

test('a jump from one window top to another: the side-on cat coils, leaps nose up, dips to land and lands', (t) => {
  const rig = makeRig();
  // the mount stamps the poses it takes (and their side-on blend) with the
  // page clock: here that is the rig's, as the frame's time is in the page
  t.mock.method(performance, 'now', () => rig.now());
  const paint = painter(rig);
  const { r } = rig;
  const w = windowPlayOn(rig);
  const frames = (n, fn) => {
    for (let i = 0; i < n; i += 1) {
      paint();
      fn?.();
      w.tick();
    }
  };
  // the top of the walking body as drawn, in the body's own frame
  const bodyTop = () => {
    const pos = r.bodyMesh.geometry.getAttribute('position');
    let top = -Infinity;
    for (let i = 0; i < pos.count; i += 1) top = Math.max(top, pos.getY(i));
    return top;
  };
  frames(2);
  w.play.start('jump', {});
  const first = { id: 'a', x: 400, y: 300, width: 800, height: 400 };
  w.list([first]);
  frames(90);
  assert.equal(w.poses.at(-1).phase, 'sit', 'on the first window');
  assert.ok(r.walking, 'standing side-on');
  const standing = bodyTop();
  // A window comes to the front: the cat jumps over to it.
  w.list([{ id: 'n', x: 200, y: 500, width: 700, height: 400 }, first]);
  const strip = [];
  frames(90, () =>
    strip.push({
      phase: r.windowPose.phase,
      pitch: r.cat.rotation.x,
      y: r.cat.position.y,
      top: bodyTop(),
      walking: r.walking,
    }),
  );
  const of = (phase) => strip.filter((f) => f.phase === phase);
  for (const phase of ['crouch', 'jump', 'land'])
    assert.ok(
      of(phase).length > 3 && of(phase).every((f) => f.walking),
      `${phase}: drawn side-on (${of(phase).length} frames)`,
    );
  const leap = of('jump').map((f) => f.pitch);
  const low = Math.min(...leap);
  const lowAt = leap.indexOf(low);
  assert.ok(Math.abs(low + 0.18) < 0.02, `the cat pitches nose up into the leap (${low})`);
  assert.ok(Math.abs(leap.at(-1) - 0.12) < 0.02, `and dips forward to land (${leap.at(-1)})`);
  assert.ok(lowAt > 0 && lowAt < leap.length - 1, 'the pitch turns over in mid-air');
  // the coil before the leap and the give of the landing lower the body
  const coil = Math.min(...of('crouch').map((f) => f.top));
  assert.ok(Math.abs(standing - coil - 0.24 * 0.32) < 0.01, `the body coils (${standing} -> ${coil})`);
  const rise = Math.max(...of('jump').map((f) => f.y));
  assert.ok(rise > 0.075, `the body rises in the leap (${rise})`);
  const give = Math.min(...of('land').map((f) => f.y));
  assert.ok(give < -0.045, `and bobs down on landing (${give})`);
  const sink = Math.min(...of('land').map((f) => f.top));
  assert.ok(standing - sink > 0.2 * 0.26, `and crouches into it (${standing} -> ${sink})`);
  assert.equal(w.poses.at(-1).phase, 'sit');
  assert.ok(Math.abs(r.cat.rotation.x) < 1e-9 && Math.abs(r.cat.position.y) < 1e-9, 'settled: level again');
});

test('a desktop leap in a scarf: the scarf and the neck contact are fitted after the travel transform', () => {
  const rig = makeRig();
  const paint = painter(rig);
  const { r } = rig;
  const root = wearNeckwear(r, 'houndstooth');
  // the bird chase from just before its leap (8.25 s .. 10.95 s of 15 s)
  r.desktopDemo = { id: 'desktopBird', start: rig.now() - 7800, manual: false };
  let leapt = 0;
  let worstCentre = 0;
  let worstFloor = Infinity;
  for (let i = 0; i < 60 * 3.6; i += 1) {
    paint();
    const wp = r.windowPose;
    if (!wp || !r.walking || !r.neckFurContact) continue;
    if (wp.leap > 0.2) leapt += 1;
    // the contact the fur reads sits at the neck of the body as drawn
    const neck = r.bodyMesh.worldToLocal(r.neckFurContact.centre.clone());
    const slot = r.neckSlots.get('houndstooth');
    const box = new THREE.Box3().setFromObject(root);
    const garment = r.bodyMesh.worldToLocal(box.getCenter(new THREE.Vector3()));
    worstCentre = Math.max(worstCentre, neck.distanceTo(garment));
    worstFloor = Math.min(worstFloor, box.min.y);
    assert.ok(slot.visible);
  }
  assert.ok(leapt > 10, `the cat leapt (${leapt} frames)`);
  assert.ok(worstCentre < 0.45, `the fur's neck contact ${worstCentre} away from the scarf`);
  assert.ok(worstFloor > 0.0, `the scarf above the floor (${worstFloor})`);
});
