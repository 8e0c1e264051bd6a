// The cat's model and pose passes in node: the renderer's own builders and
// passes on a real three.js scene (no WebGL, no coat canvases), driven by the
// real behaviour controller on an injected clock and random source.
import * as THREE from 'three';

import { FernWickCatRenderer } from '../../../../../web/pages/pets/cat/rendering/cat-renderer.js';
import { initialAnimationState } from '../../../../../web/pages/pets/cat/rendering/cat-renderer-setup.js';
import { CatBehaviorController } from '../../../../../web/pages/pets/cat/behavior/cat-state.js';
import { mountConfig } from '../../../../../web/pages/pets/cat/runtime/mount-cat.js';
import { createFrameClock } from '../../../../../web/pages/pets/cat/rendering/frame-clock.js';
import { createTubeDeformer } from '../../../../../web/pages/pets/cat/rendering/cat-geometry.js';
import { preparePose } from '../../../../../web/pages/pets/cat/rendering/animation/pose.js';
import { consumeKeyEffects } from '../../../../../web/pages/pets/cat/rendering/animation/key-events.js';
import { updateDesk } from '../../../../../web/pages/pets/cat/rendering/animation/desk.js';
import { updateBody } from '../../../../../web/pages/pets/cat/rendering/animation/body.js';
import { updateTail } from '../../../../../web/pages/pets/cat/rendering/animation/tail.js';
import { updateHead } from '../../../../../web/pages/pets/cat/rendering/animation/head.js';
import { updateEyes } from '../../../../../web/pages/pets/cat/rendering/animation/eyes.js';
import { updateLimbs } from '../../../../../web/pages/pets/cat/rendering/animation/limbs.js';
import { updateOverlay } from '../../../../../web/pages/pets/cat/rendering/animation/overlay.js';
import { createCatMouth } from '../../../../../web/pages/pets/cat/rendering/cat-mouth.js';
import { installFloorTailSlam } from '../../../../../web/pages/pets/cat/interaction/tail-slam.js';

export const PASSES = [
  preparePose,
  consumeKeyEffects,
  updateDesk,
  updateBody,
  updateTail,
  updateHead,
  updateEyes,
  updateLimbs,
];

// A page element stand-in for the chip layer: enough for chips and particles.
function element(doc) {
  return {
    ownerDocument: doc,
    className: '',
    textContent: '',
    dataset: {},
    innerHTML: '',
    hidden: false,
    style: {},
    children: [],
    offsetWidth: 40,
    offsetHeight: 20,
    classList: { toggle() {}, add() {} },
    setAttribute() {},
    appendChild(child) {
      this.children.push(child);
      child.parentNode = this;
      return child;
    },
    append(...nodes) {
      for (const n of nodes) this.appendChild(n);
    },
    replaceChildren(...nodes) {
      this.children = [];
      this.append(...nodes);
    },
    remove() {
      if (this.parentNode) this.parentNode.children = this.parentNode.children.filter((c) => c !== this);
      this.parentNode = null;
    },
  };
}

export function makeRig({ seed = 1, random } = {}) {
  let clock = 10000;
  const rnd = random ?? Math.random;
  const config = mountConfig();
  const sm = new CatBehaviorController(config, {
    now: () => clock,
    random: rnd,
    timers: { setInterval: () => null, clearInterval() {} },
  });
  const r = Object.create(FernWickCatRenderer.prototype);
  const doc = {
    createElement: () => element(doc),
    createElementNS: () => element(doc),
    getElementById: () => null,
    head: null,
  };
  const materials = new Map();
  const M = new Proxy(
    {},
    {
      get(_, key) {
        if (!materials.has(key)) materials.set(key, new THREE.MeshBasicMaterial({ color: '#111111' }));
        return materials.get(key);
      },
    },
  );
  Object.assign(r, {
    THREE,
    sm,
    config: { ...config },
    handlers: {},
    disposed: false,
    paused: true,
    reduceMotion: false,
    M,
    scene: new THREE.Scene(),
    camera: new THREE.PerspectiveCamera(36, 420 / 360, 0.1, 100),
    host: { getBoundingClientRect: () => ({ left: 0, top: 0, width: 420, height: 360 }) },
    chipLayer: element(doc),
    zzzEl: element(doc),
    keyHitColor: new THREE.Color('#85b4d6'),
    updateTubeSurface: createTubeDeformer(),
    cameraTarget: new THREE.Vector3(0, 1.81, 0.45),
    CAM: new THREE.Vector3(0, 5.46, 10.2),
    LOOK: new THREE.Vector3(0, 1.81, 0.45),
    orbitYaw: 0,
    orbitPitch: 0,
    sideView: 0,
    approachViewBlend: 0,
    adventureViewBlend: 0,
    previewPan: { x: 0, y: 0 },
    ...initialAnimationState(),
    activeSkin: null,
    earBaseRotation: { z: 0.23, x: 0 },
    KB: { unit: 0.18, z0: 0.92, x0: 0 },
    KEY_TOP: 0.2,
    DESK_DX: 0.2825,
    DESK_DIR: 1,
    MOUSE_AT: { x: -1.5125, y: 0, z: 1.08 },
    keyMap: new Map(),
    uniqueKeys: [],
    keyMeshes: [],
    numpadKeyMeshes: [],
  });
  r.camera.position.set(0, 5.46, 10.2);
  r.camera.lookAt(0, 1.81, 0.45);
  r.camera.updateMatrixWorld();
  r.buildDeskAssembly();
  r.keyboard = r.keyboardGroup;
  r.mouseBase = { x: r.MOUSE_AT.x, z: r.MOUSE_AT.z };
  r.mousePos = { ...r.mouseBase };
  r.buildBody();
  r.buildHindFeet();
  r.buildHead();
  r.buildFace();
  r.buildWhiskers();
  r.mouth = createCatMouth(r);
  r.buildTail();
  r.buildFrontPawRig();
  r.buildContactShadow();
  r.applyConfig(r.config);
  installFloorTailSlam(r);
  r.frameClock = createFrameClock(clock);
  r.scene.updateMatrixWorld(true);

  // One painted frame at `clock` after `ms`; `after` (frame) runs after the
  // pose passes, where the renderer fits what the cat wears.
  const step = (ms = 1000 / 60, after = null) => {
    clock += ms;
    const flags = sm.tick(r.frameClock.advance(clock), clock);
    r.prepareDesktopAdventure(clock);
    const frame = { ...r.frameClock.draw(clock), flags, w: 420, h: 360 };
    for (const pass of PASSES) pass.call(r, frame);
    after?.(frame);
    r.finishDesktopAdventure(frame);
    r.scene.updateMatrixWorld(true);
    updateOverlay.call(r, frame);
    return frame;
  };
  return {
    r,
    sm,
    step,
    now: () => clock,
    setNow: (t) => {
      clock = t;
    },
  };
}

// A desktop wander's walking packet as the native side's travel pose sends
// it (heading right on screen), with `fields` added or replaced.
export function desktopWalkPose(fields) {
  return {
    phase: 'walk',
    desktop: true,
    adventure: 'desktopWander',
    nativeTravel: true,
    speed: 0.55,
    progressRate: 1.05,
    yaw: Math.PI / 2,
    size: 1,
    ...fields,
  };
}

// Puts the rig's cat on a desktop walk at `progress` along its route.
export function wander(rig, progress) {
  rig.r.windowPose = desktopWalkPose({ progress, routeSeed: 7, receivedAt: rig.now(), startedAt: rig.now() });
}

// Every number of every moving vertex buffer and transform of the cat is finite.
export function allFinite(r) {
  const bad = [];
  r.scene.traverse((node) => {
    const pos = node.geometry?.getAttribute?.('position');
    if (pos && !pos.array.every(Number.isFinite)) bad.push(`${node.name || node.type} vertices`);
    for (const v of [node.position, node.scale])
      if (![v.x, v.y, v.z].every(Number.isFinite)) bad.push(`${node.name || node.type} transform`);
    if (![node.rotation.x, node.rotation.y, node.rotation.z].every(Number.isFinite))
      bad.push(`${node.name || node.type} rotation`);
    if (node.matrixAutoUpdate === false && !node.matrix.elements.every(Number.isFinite))
      bad.push(`${node.name || node.type} matrix`);
  });
  for (const side of ['L', 'R']) if (!r.vPaws[side].pos.every(Number.isFinite)) bad.push(`paw ${side}`);
  return bad;
}
