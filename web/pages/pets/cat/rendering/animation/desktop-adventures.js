// A desktop action as a whole: the packet extrapolated between arrivals,
// the camera blends and the heading before the pose passes, and the travel
// transform that carries the posed cat over the floor after them.
// Renderer methods (`this` is the cat renderer).

import { extrapolatePacket, nextHeading, stepBlend, travelPlacement } from './travel-math.js';
import { disposeAdventureProps, placeBird, placePellets, prepareAdventureProps } from './adventure-props.js';
import { disposeApproachEffects, hideApproachEffects, updateApproachEffects } from './approach-effects.js';
import { prepareQueueTransition } from './queue-transition.js';
import { sampleDesktopAdventure } from '../../behavior/adventure-motion.js';
import { createRandomRun } from '../../behavior/random-run.js';
import { desktopActionOptions } from '../../behavior/state-controls.js';
import { supportsFootprints } from '../../behavior/desktop-adventures.js';

const BLEND_EPSILON = 0.00001;

// The roots the travel transform moves: the cat group and the parts of the
// front paws, which live in the scene.
function travelRoots(cat) {
  if (cat.travelRoots) return cat.travelRoots;
  const roots = [cat.cat];
  for (const paw of Object.values(cat.vPaws ?? {})) roots.push(paw.rim, paw.core, paw.root, paw.foot);
  cat.travelRoots = roots.filter(Boolean);
  return cat.travelRoots;
}

// Undoes the previous frame's transform: the roots take their own
// position, rotation and scale again.
function restoreRoots(cat) {
  if (!cat.travelApplied) return;
  for (const root of travelRoots(cat)) root.matrixAutoUpdate = true;
  cat.travelApplied = false;
}

const ROLL_FLOOR = 0.055;
const ROLL_HEAD_FLOOR = 0.075;

// The lowest world height of the visible mesh vertices under `node`.
function lowestVertex(node, v) {
  let low = Infinity;
  node.traverseVisible((child) => {
    const position = child.isMesh ? child.geometry?.getAttribute?.('position') : null;
    if (!position) return;
    for (let i = 0; i < position.count; i += 1) {
      v.fromBufferAttribute(position, i).applyMatrix4(child.matrixWorld);
      if (v.y < low) low = v.y;
    }
  });
  return low;
}

// A rolling cat rests on the floor: the lowest point of its body and paws
// is put at 0.055 (the weight on the flank, the back and the planted paws),
// then the head alone is lifted clear of the floor; with the cat belly-up
// its local up points into the floor, so the lift is in world up.
export function groundRoll(cat, m, curl) {
  const T = cat.THREE;
  const s = (cat.rollScratch ??= { v: new T.Vector3(), w: new T.Vector3(), lift: new T.Matrix4() });
  for (const root of travelRoots(cat)) root.updateMatrixWorld(true);
  let low = lowestVertex(cat.bodyMesh, s.v);
  for (const foot of cat.hindFeet ?? []) low = Math.min(low, lowestVertex(foot.group, s.v));
  for (const paw of Object.values(cat.vPaws ?? {})) if (paw.foot) low = Math.min(low, lowestVertex(paw.foot, s.v));
  if (Number.isFinite(low)) {
    s.lift.makeTranslation(0, ROLL_FLOOR - low, 0);
    m.premultiply(s.lift);
    cat.contactMatrix.copy(m);
    for (const root of travelRoots(cat)) {
      root.matrix.premultiply(s.lift);
      root.updateMatrixWorld(true);
    }
  }
  const head = cat.head;
  const headLow = lowestVertex(cat.headMesh ?? head, s.v);
  const floor = ROLL_HEAD_FLOOR + 0.035 * curl;
  if (head?.parent && Number.isFinite(headLow) && headLow < floor) {
    head.getWorldPosition(s.v);
    s.w.copy(s.v);
    s.w.y += floor - headLow;
    head.parent.worldToLocal(s.v);
    head.parent.worldToLocal(s.w);
    head.position.add(s.w.sub(s.v));
    head.updateMatrixWorld(true);
  }
}

// A desktop action played in a preview: the packet is sampled here on the
// demo's own clock. It ends when the action is over (the litter action stays
// until it is replaced) or the cat is dragged.
export function playDesktopDemo(cat, now) {
  const demo = cat.desktopDemo;
  if (!demo) return;
  if (!Number.isFinite(demo.start)) demo.start = Number.isFinite(demo.startedAt) ? demo.startedAt : now;
  const reduced = Boolean(cat.reduceMotion);
  if (!demo.options) {
    demo.options = desktopActionOptions(demo.id, cat.config?.behavior?.stateControls ?? {});
    demo.speed = Number.isFinite(demo.options.speed) && demo.options.speed > 0 ? demo.options.speed : 1;
    const running = demo.id === 'desktopRun' || demo.id === 'desktopWander';
    if (demo.manual && running && demo.options.runMode === 'random')
      demo.randomRun = createRandomRun(Math.random(), null, 1, (e) => sampleDesktopAdventure('desktopRun', e, reduced));
  }
  const elapsed = Math.max(0, now - demo.start) * demo.speed;
  const sample = demo.randomRun ? demo.randomRun(elapsed) : sampleDesktopAdventure(demo.id, elapsed, reduced);
  if (!sample || (sample.done && demo.id !== 'desktopPoop') || cat.sm?.dragging) {
    cat.desktopDemo = null;
    cat.windowPose = null;
    if (cat.sm) cat.sm.windowPerched = false;
    return;
  }
  cat.windowPose = {
    ...sample,
    start: demo.start,
    startedAt: demo.start,
    receivedAt: now,
    footprintToken: demo.start,
    footprints: demo.options.footprints === true && supportsFootprints(demo.id),
    viewerInteraction: demo.options.viewerInteraction !== false,
  };
}

const RECOVERY_MS = 900;

// From the meal to the litter spot: a litter packet right after a feeding
// one starts from the head's last pose and eating amount and leaves them
// over 900 ms; any other action drops the snapshot.
export function prepareMealRecovery(cat, now) {
  const wp = cat.windowPose;
  const action = wp?.adventure ?? null;
  if (wp && 'recoveryEating' in wp) delete wp.recoveryEating;
  if (action === 'desktopPoop' && cat.lastAdventure === 'desktopFeed' && cat.head) {
    cat.mealRecovery = {
      position: cat.head.position.clone(),
      quaternion: cat.head.quaternion.clone(),
      scale: cat.head.scale.clone(),
      eating: cat.lastEating ?? 0,
      start: now,
      weight: 1,
    };
  } else if (action !== 'desktopPoop') {
    cat.mealRecovery = null;
  }
  const recovery = cat.mealRecovery;
  if (recovery) {
    const t = Math.min(1, Math.max(0, (now - recovery.start) / RECOVERY_MS));
    recovery.weight = 1 - t * t * (3 - 2 * t);
    if (recovery.weight <= 0) cat.mealRecovery = null;
    else wp.recoveryEating = recovery.eating * recovery.weight;
  }
  cat.lastAdventure = action;
  cat.lastEating = Number.isFinite(wp?.eating) ? wp.eating : 0;
}

export function prepareDesktopAdventure(now) {
  prepareQueueTransition.call(this, now);
  restoreRoots(this);
  playDesktopDemo(this, now);
  prepareMealRecovery(this, now);
  const last = this.adventureFrameAt;
  this.adventureFrameAt = now;
  const dt = Number.isFinite(last) ? Math.min(0.1, Math.max(0, (now - last) / 1000)) : 0;
  const wp = this.windowPose;
  const desktop = Boolean(wp?.desktop);
  if (desktop) extrapolatePacket(wp, now);
  // the bird, the pellets and the impact effects show only from the travel step
  prepareAdventureProps(this);
  hideApproachEffects(this);

  // camera
  const adventure = stepBlend(this.adventureViewBlend, desktop ? 1 : 0, dt, 8);
  const approach = stepBlend(this.approachViewBlend, desktop && wp.adventure === 'desktopApproach' ? 1 : 0, dt, 10);
  const moved =
    Math.abs(adventure - this.adventureViewBlend) > BLEND_EPSILON ||
    Math.abs(approach - this.approachViewBlend) > BLEND_EPSILON;
  this.adventureViewBlend = adventure;
  this.approachViewBlend = approach;
  if (moved) this.updateCamera();

  // heading
  if (desktop) {
    this._adventureHeading = nextHeading(this._adventureHeading, wp, dt);
    wp.renderYaw = this._adventureHeading;
  } else {
    this._adventureHeading = undefined;
  }
}

export function finishDesktopAdventure(frame) {
  const wp = this.windowPose;
  if (!wp?.desktop) return;
  const THREE = this.THREE;
  const s = (this.travelScratch ??= {
    m: new THREE.Matrix4(),
    r: new THREE.Matrix4(),
    v: new THREE.Vector3(),
    axis: new THREE.Vector3(),
    offset: new THREE.Vector3(),
  });
  const place = travelPlacement(wp, this.reduceMotion);
  const m = s.m.makeTranslation(place.x, place.y, place.z);
  if (place.roll !== 0)
    m.multiply(s.r.makeRotationAxis(s.axis.set(Math.sin(place.yaw), 0, Math.cos(place.yaw)), -place.roll));
  if (Number.isFinite(wp.pouncePitch) && wp.pouncePitch !== 0) m.multiply(s.r.makeRotationX(wp.pouncePitch));
  const dizzy = Number.isFinite(wp.dizzy) ? wp.dizzy : 0;
  if (dizzy !== 0) m.multiply(s.r.makeRotationZ(0.045 * dizzy * Math.sin(Number(wp.dizzyPhase) || 0)));
  if (place.size !== 1) m.multiply(s.r.makeScale(place.size, place.size, place.size));
  m.multiply(s.r.makeTranslation(0, -0.9, 0));
  const offset = wp.poseOffset;
  if (offset && (Number.isFinite(offset.x) || Number.isFinite(offset.z))) {
    m.premultiply(s.r.makeTranslation(Number(offset.x) || 0, 0, Number(offset.z) || 0));
  }
  if (wp.adventure === 'desktopPoop') {
    const turn = Number(wp.poopTurn) || 0;
    const side = 0.48 * Math.sin(Math.PI * turn);
    const forward = -0.2 * (Number(wp.poopApproach) || 0) - 0.18 * Math.sin(Math.PI * turn);
    const c = Math.cos(place.yaw);
    const n = Math.sin(place.yaw);
    m.premultiply(s.r.makeTranslation(side * c + forward * n, 0, -side * n + forward * c));
  }
  this.contactMatrix ??= new THREE.Matrix4();
  this.contactMatrix.copy(m);
  for (const root of travelRoots(this)) {
    root.updateMatrix();
    root.matrix.premultiply(m);
    root.matrixAutoUpdate = false;
    root.matrixWorldNeedsUpdate = true;
  }
  this.travelApplied = true;
  if (wp.adventure === 'desktopRoll') groundRoll(this, m, Number(wp.rollCurl) || 0);
  // hats and neckwear are fitted to the placed body, so the neck contact
  // the fur reads and the floor the garments keep above are this frame's
  this.cat.updateMatrixWorld(true);
  this._updateHeadwearDrape(frame);

  // the contact shadow under the cat
  const shadow = this.catFloorShadow;
  if (shadow) {
    const leap = Number.isFinite(wp.leap) ? Math.max(0, wp.leap) : 0;
    const rolling = wp.adventure === 'desktopRoll';
    s.v.set(0, 0, 0.2).applyMatrix4(m);
    shadow.visible = true;
    shadow.position.set(s.v.x, 0.045, s.v.z);
    shadow.rotation.set(-Math.PI / 2, 0, -place.yaw);
    shadow.scale.set(rolling ? 1.05 : 0.65, 1.25, 1);
    shadow.material.opacity = 0.3 / (1 + 1.8 * leap);
  }
  // the action's props
  if (wp.adventure === 'desktopBird') placeBird(this, place);
  if (wp.adventure === 'desktopPoop' && Number(wp.poopAmount) > 0) placePellets(this);
  updateApproachEffects(this);
  frame.travel = place;
}

// Releases the action's own scene objects: the bird, the pellets and the
// impact effects.
export function disposeDesktopAdventure() {
  disposeAdventureProps(this);
  disposeApproachEffects(this);
}
