// What a cat renderer is made of before its first frame: the canvas and the
// overlay layer, the scene, camera, coat canvases and unlit palette, the
// animation state's starting values and the procedural model.

import { CAM, LOOK } from './cat-scene.js';
import { createCatMouth } from './cat-mouth.js';
import { createDeskRug } from '../accessories/desk-rug.js';
import { TOY_ACTIONS } from '../toys/toy-actions.js';
import { createHaloPass } from './halo-pass.js';

const FACE_LAYERS = {
  earInner: 1,
  eyeRing: 1,
  eyeShut: 1,
  eyeHole: 2,
  eyeSpark: 4,
  lid: 3,
  nose: 2,
  stripe: 1,
  blush: 1,
};

function createPalette(THREE, tex) {
  const basic = (color, side = THREE.FrontSide, extra = {}) => new THREE.MeshBasicMaterial({ color, side, ...extra });
  const layer = (color, n) =>
    basic(color, THREE.FrontSide, { polygonOffset: true, polygonOffsetFactor: -3 * n, polygonOffsetUnits: -3 * n });
  const colors = {
    earInner: '#9e959a',
    eyeRing: '#ffffff',
    eyeShut: '#ffffff',
    eyeHole: '#111111',
    eyeSpark: '#ffffff',
    lid: '#111111',
    nose: '#ffffff',
    stripe: '#585652',
    blush: '#f08f9c',
  };
  const M = {
    body: basic('#ffffff', THREE.DoubleSide, { map: tex.body.texture }),
    head: basic('#ffffff', THREE.FrontSide, { map: tex.head.texture }),
    tail: basic('#ffffff', THREE.FrontSide, { map: tex.tail.texture }),
    fur: basic('#111111', THREE.DoubleSide),
    ear: basic('#111111', THREE.DoubleSide),
    paw: basic('#111111'),
    muzzle: basic('#f7f5ef'),
    line: basic('#6d6b65', THREE.BackSide),
    whisker: basic('#f7f5ef'),
    whiskerOut: basic('#7d7a74'),
    tongue: basic('#f08a98'),
    hpMain: basic('#6fa382'),
    hpAccent: basic('#b6dfc5'),
    hpCushion: basic('#2a2927'),
    hpMetal: basic('#c9cdd3'),
    hpRim: basic('#1b1a18', THREE.BackSide),
  };
  for (const [key, n] of Object.entries(FACE_LAYERS)) {
    M[key] = layer(colors[key], n);
    M[key].side = THREE.DoubleSide;
  }
  return M;
}

function coatCanvas(THREE, doc) {
  const canvas = doc.createElement('canvas');
  canvas.width = 256;
  canvas.height = 256;
  const ctx = canvas.getContext('2d');
  const texture = new THREE.CanvasTexture(canvas);
  return { canvas, ctx, texture };
}

// The WebGL canvas and the overlay layer above it (key chips, the sleep
// Zs), in the emptied host.
export function createCanvasLayer(r, host, doc, handlers) {
  const THREE = r.THREE;
  host.replaceChildren();
  host.classList?.add('buddy-cat-host');
  // Multisampling is the costliest part of a frame in software GL; the
  // desktop pet turns it off (its outline shells already soften the edges).
  r.renderer = new THREE.WebGLRenderer({ antialias: handlers?.antialias !== false, alpha: true });
  // The desktop pet paints its halo itself (halo-pass.js explains why).
  r.haloPass = handlers?.drawnHalo === true ? createHaloPass(THREE) : null;
  r.renderer.setPixelRatio(Math.min(2, globalThis.devicePixelRatio || 1));
  r.renderer.setClearColor(0x000000, 0);
  r.renderer.domElement.classList.add('cat-3d-canvas');
  host.appendChild(r.renderer.domElement);
  r.canvas = r.renderer.domElement;
  r.chipLayer = doc.createElement('div');
  r.chipLayer.className = 'key-chip-layer';
  r.zzzEl = doc.createElement('div');
  r.zzzEl.className = 'cat-zzz';
  r.zzzEl.hidden = true;
  for (let i = 0; i < 3; i += 1) {
    const span = doc.createElement('span');
    span.textContent = 'Z';
    r.zzzEl.appendChild(span);
  }
  r.chipLayer.appendChild(r.zzzEl);
  host.appendChild(r.chipLayer);
}

// The scene, the camera and its orbit, the ray caster, the coat canvases
// and the palette.
export function createSceneParts(r, doc) {
  const THREE = r.THREE;
  r.scene = new THREE.Scene();
  r.camera = new THREE.PerspectiveCamera(36, 480 / 346, 0.1, 100);
  r.CAM = new THREE.Vector3(CAM.x, CAM.y, CAM.z);
  r.LOOK = new THREE.Vector3(LOOK.x, LOOK.y, LOOK.z);
  r.cameraTarget = r.LOOK.clone();
  Object.assign(r, {
    orbitYaw: 0,
    orbitPitch: 0,
    sideView: 0,
    approachViewBlend: 0,
    adventureViewBlend: 0,
    previewPan: { x: 0, y: 0 },
  });
  r.raycaster = new THREE.Raycaster();
  r.bodyTex = coatCanvas(THREE, doc);
  r.headTex = coatCanvas(THREE, doc);
  r.tailTex = coatCanvas(THREE, doc);
  r.M = createPalette(THREE, { body: r.bodyTex, head: r.headTex, tail: r.tailTex });
  r.keyHitColor = new THREE.Color('#85b4d6');
}

// The animation state every pose pass starts from.
export function initialAnimationState() {
  return {
    phase: 0,
    turn: 0,
    nod: 0,
    tilt: 0,
    lid: 0,
    lidDir: 1,
    gazeX: 0,
    gazeY: 0,
    mouseLean: 0,
    sx: 0,
    fwd: 0,
    fwdGoal: 0.16,
    tailDown: 0,
    happyBlend: 0,
    interactionHappyBlend: 0,
    angryBlend: 0,
    mouseFocusBlend: 0,
    tailFluffBlend: 0,
    isDragging: false,
    dragBlend: 0,
    dragVx: 0,
    dragVy: 0,
    dragOffsetX: 0,
    dragOffsetY: 0,
    dragSwing: 0,
    dragSwingVel: 0,
    dragStretch: 0,
    dragBounce: 0,
    dragBounceVel: 0,
    dragShakeIntensity: 0,
    tailDragLag: 0,
    bellyBlend: 0,
    stretchBlend: 0,
    bellyRubBlend: 0,
    petSpringPos: 0,
    petSpringVel: 0,
    petSideSmooth: 0,
    petRubImpulse: 0,
    toyBlend: 0,
    toyCrouch: 0,
    toyShift: 0,
    toyRequestedAt: -Infinity,
    toys: new Map(),
    activeToy: null,
    tailTapFlash: new Map(),
    particles: [],
    chips: [],
    pointerPressedKeys: new Map(),
    windowPose: null,
    desktopDemo: null,
    taskOverlay: null,
    lifeState: null,
    lifeStrikeKeyAt: -Infinity,
    previewDeskVisible: true,
    restingRugAmount: 0,
    feedingContact: null,
    feedingBlend: 0,
    lastSize: null,
    raf: 0,
  };
}

// The desk, the cat and its paws, in the order the passes expect them.
export function buildModel(r) {
  const THREE = r.THREE;
  r.KB = { unit: 0.18, z0: 0.92, x0: 0 };
  r.KEY_TOP = 0.2;
  r.DESK_DX = 0.2825;
  r.DESK_DIR = 1;
  r.MOUSE_AT = { x: -1.5125, y: 0, z: 1.08 };
  r.keyMap = new Map();
  r.uniqueKeys = [];
  r.keyMeshes = [];
  r.numpadKeyMeshes = [];
  r.buildDeskAssembly();
  r.keyboard = r.keyboardGroup;
  r.board = r.boardBase;
  for (const key of r.uniqueKeys) key.glow = 0;
  r.mouseBase = { x: r.MOUSE_AT.x, z: r.MOUSE_AT.z };
  r.mousePos = { ...r.mouseBase };
  r.buildBody();
  r.buildHindFeet();
  r.buildHead();
  r.buildHat();
  r.buildHeadphones();
  r.deskRug = createDeskRug(THREE, r.scene);
  r.toyCatalogue = TOY_ACTIONS;
  r.buildFace();
  r.buildWhiskers();
  r.mouth = createCatMouth(r);
  r.buildTail();
  r.buildFrontPawRig();
  r.buildContactShadow();
  r.bindDeskPointerInput();
}
