// The worn cloth moves with the cat: the scarf drape leans with the body and
// flutters harder while the cat types, the tree hat's crown rocks with the
// ear twitches, the slouch hat's tip lags behind the head's turns, and the
// "earSanta" sleeves ride the ears, which lean outward under it.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';

import { scarfDrapeTargets, updateScarfDrape } from '../../../../web/pages/pets/cat/rendering/animation/scarf-drape.js';
import { createAccessorySwing } from '../../../../web/pages/pets/cat/accessories/accessory-swing.js';
import {
  animateHats,
  crownRoll,
  slouchFlex,
  EAR_CAP_LEAN,
} from '../../../../web/pages/pets/cat/accessories/hat-motion.js';
import { earAngles } from '../../../../web/pages/pets/cat/rendering/animation/head.js';

const frameAt = (now, dt = 1 / 30, extra = {}) => ({ now, dt, ease: (rate) => 1 - Math.exp(-dt * rate), ...extra });

test('the drape targets: lean from the forward lean and the thump, sway from the sideways lean and the swing', () => {
  const still = scarfDrapeTargets({
    now: 1234,
    forward: 0.2,
    sideways: -0.1,
    swing: 0.5,
    typing: 1,
    thump: 1,
    reduced: true,
  });
  assert.ok(Math.abs(still.lean - (0.78 * 0.2 + 0.012)) < 1e-12);
  assert.ok(Math.abs(still.sway - (0.65 * -0.1 + 0.22 * 0.5)) < 1e-12);
  assert.equal(still.flutter, 0, 'no flutter under reduced motion');
  // typing widens the flutter: its largest value over a few seconds
  const peak = (typing) => {
    let most = 0;
    for (let now = 0; now < 4000; now += 7)
      most = Math.max(
        most,
        Math.abs(scarfDrapeTargets({ now, forward: 0, sideways: 0, swing: 0, typing, thump: 0 }).flutter),
      );
    return most;
  };
  assert.ok(peak(0) < 0.026 && peak(1) > 0.12, `${peak(0)} -> ${peak(1)}`);
});

test('typing hard leans the scarf forward: the drape follows the body and the cloth nodes take it', () => {
  const r = { dragSwing: 0, reduceMotion: false };
  let now = 0;
  for (let i = 0; i < 90; i += 1) {
    now += 33;
    updateScarfDrape(r, frameAt(now, 0.033, { typing: true, fwd: 0.3, sx: 0.1, thump: 1 }));
  }
  assert.ok(r.scarfTyping > 0.99, `typing weight ${r.scarfTyping}`);
  assert.ok(r.bodyLean > 0.2, `lean ${r.bodyLean}`);
  assert.ok(r.bodySway > 0.03, `sway ${r.bodySway}`);

  const root = new THREE.Group();
  for (const name of ['scarf-drape', 'scarf-tail-left', 'nordic-drape', 'Crossed_scarf_ends']) {
    const node = new THREE.Group();
    node.name = name;
    root.add(node);
  }
  const swing = createAccessorySwing(root, true);
  swing({ now, reduced: false, lean: r.bodyLean, sway: r.bodySway, flutter: 0.1, tilt: 0, nod: 0, asleep: false });
  const drape = root.getObjectByName('scarf-drape').rotation;
  assert.ok(Math.abs(drape.x + r.bodyLean) < 1e-9 && Math.abs(drape.z - r.bodySway) < 1e-9);
  assert.ok(Math.abs(root.getObjectByName('scarf-tail-left').rotation.z - (-0.18 + 0.09)) < 1e-9);
  assert.ok(Math.abs(root.getObjectByName('nordic-drape').rotation.x - (-r.bodyLean - 0.025)) < 1e-9);
  assert.ok(Math.abs(root.getObjectByName('Crossed_scarf_ends').rotation.z - (r.bodySway + 0.03)) < 1e-9);
});

test('the crown rocks with the ear twitches and the slouch tip lags behind a turn', () => {
  const twitch = earAngles({
    folded: false,
    db: 0,
    shake: 0,
    rm: false,
    now: 100,
    angryPose: 0,
    shock: 0,
    warning: 0,
    mouseFocus: 0,
    sigh: 0,
    tailPoked: true,
    act: 'ear',
    actElapsed: 105,
    actRem: 300,
    happyBlend: 0,
    baseX: 0,
    baseZ: 0.23,
  }).twitch;
  assert.ok(Math.abs(twitch) > 0.1, `twitch ${twitch}`);
  assert.ok(Math.abs(crownRoll(twitch, false) - 0.15 * twitch) < 1e-12);
  assert.equal(crownRoll(twitch, true), 0);

  let state = { follower: null };
  state = slouchFlex(state, { roll: 0, yaw: 0, pitch: 0 }, 0, 1 / 30, true);
  assert.ok(Math.abs(state.flex - 0.45) < 1e-12, 'at rest the tip sits at 0.45');
  const turned = slouchFlex(state, { roll: 0, yaw: 0.6, pitch: 0 }, 0, 1 / 30, true);
  assert.ok(turned.flex < 0.45 - 0.3, `a quick turn leaves the tip behind: ${turned.flex}`);
  assert.ok(turned.flex >= 0.45 - 0.38 - 1e-12, 'by at most 0.38');
  let s = turned;
  for (let i = 0; i < 120; i += 1) s = slouchFlex(s, { roll: 0, yaw: 0.6, pitch: 0 }, 0, 1 / 30, true);
  assert.ok(Math.abs(s.flex - 0.45) < 0.01, `it catches up: ${s.flex}`);
});

// A renderer-shaped object wearing a loaded hat of the given style.
function wearing(style, nodes) {
  const head = new THREE.Group();
  head.position.set(0, 2.28, 0.1);
  const scene = new THREE.Scene();
  scene.add(head);
  const ears = [-1, 1].map((side) => {
    const group = new THREE.Group();
    group.position.set(side * 0.44, 0.28, -0.04);
    group.rotation.z = -side * 0.23;
    group.scale.setScalar(1.06);
    head.add(group);
    return { side, group };
  });
  const slot = new THREE.Group();
  slot.visible = true;
  const model = new THREE.Group();
  model.position.set(0, 0.3, 0);
  model.scale.setScalar(1.2);
  for (const node of nodes) model.add(node);
  slot.add(model);
  head.add(slot);
  return {
    THREE,
    head,
    ears,
    config: { santaHat: true, hatStyle: style },
    activeSkin: { earStyle: 'sleek' },
    hatSlots: new Map([[style, slot]]),
    reduceMotion: false,
    earTwitch: 0.2,
  };
}

test('"earSanta" sleeves ride the ears the head pass leaned, without leaning them again', () => {
  const named = (name) => Object.assign(new THREE.Group(), { name });
  const cat = wearing('earSanta', [named('Left_ear_anchor'), named('Right_ear_anchor')]);
  // the head pass has leaned the ears out by the hat's lean
  cat.ears[0].group.rotation.z += EAR_CAP_LEAN;
  cat.ears[1].group.rotation.z -= EAR_CAP_LEAN;
  animateHats(cat, frameAt(1000));
  assert.ok(Math.abs(cat.ears[0].group.rotation.z - (0.23 + EAR_CAP_LEAN)) < 1e-9, 'left ear leans out once');
  assert.ok(Math.abs(cat.ears[1].group.rotation.z - (-0.23 - EAR_CAP_LEAN)) < 1e-9, 'right ear leans out once');
  cat.head.updateWorldMatrix(true, true);
  for (const ear of cat.ears) {
    const anchor = cat.hatSlots.get('earSanta').getObjectByName(ear.side < 0 ? 'Left_ear_anchor' : 'Right_ear_anchor');
    const a = anchor.getWorldPosition(new THREE.Vector3());
    const e = ear.group.getWorldPosition(new THREE.Vector3());
    assert.ok(a.distanceTo(e) < 1e-6, `the sleeve sits on the ear: ${a.toArray()} ${e.toArray()}`);
    const qa = anchor.getWorldQuaternion(new THREE.Quaternion());
    const qe = ear.group.getWorldQuaternion(new THREE.Quaternion());
    assert.ok(qa.angleTo(qe) < 1e-5);
  }
  // folded ears do not lean
  const folded = wearing('earSanta', []);
  folded.activeSkin.earStyle = 'folded';
  animateHats(folded, frameAt(1000));
  assert.ok(Math.abs(folded.ears[0].group.rotation.z - 0.23) < 1e-9);
});

test('the tree hat crown and the slouch morph follow the head', () => {
  const crown = Object.assign(new THREE.Group(), { name: 'hat-crown' });
  crown.rotation.z = 0.05;
  const tree = wearing('tree', [crown]);
  animateHats(tree, frameAt(1000));
  assert.ok(Math.abs(crown.rotation.z - (0.05 + 0.15 * 0.2)) < 1e-9);

  const geometry = new THREE.BoxGeometry(1, 1, 1);
  geometry.morphAttributes.position = [geometry.getAttribute('position').clone()];
  const mesh = new THREE.Mesh(geometry, new THREE.MeshBasicMaterial());
  mesh.updateMorphTargets();
  const slouch = wearing('slouch', [mesh]);
  slouch.reduceMotion = true;
  animateHats(slouch, frameAt(1000));
  assert.ok(Math.abs(mesh.morphTargetInfluences[0] - 0.45) < 1e-9);
  slouch.head.rotation.y = 0.6;
  animateHats(slouch, frameAt(1033, 0.033));
  assert.ok(mesh.morphTargetInfluences[0] < 0.2, `the tip lags: ${mesh.morphTargetInfluences[0]}`);
});
