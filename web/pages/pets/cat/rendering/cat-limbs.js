// Front paw rig (tube legs with ellipsoid paws) and the hind feet.

import { addEllipsoid } from './model-parts.js';
import { createFlexibleTube } from './cat-geometry.js';
import { mix, smooth as smoothstep } from '../core/math.js';
import { edgeSide } from './animation/window-climb.js';

export const SHOULDER = Object.freeze({ L: [-0.26, 1.5, 0.2], R: [0.26, 1.5, 0.2] });
export const REST = Object.freeze({ L: [-0.24, 0.11, 0.76], R: [0.24, 0.11, 0.76] });
export const UP = Object.freeze({ L: [-0.46, 1.08, 0.9], R: [0.46, 1.08, 0.9] });

export function buildFrontPawRig() {
  const THREE = this.THREE;
  const paws = {};
  for (const side of ['L', 'R']) {
    const rim = createFlexibleTube(THREE, this.M.line, 1);
    const core = createFlexibleTube(THREE, this.M.fur, 2);
    const root = addEllipsoid(THREE, this.scene, this.M.fur, [1, 1, 1], SHOULDER[side]);
    const foot = new THREE.Group();
    addEllipsoid(THREE, foot, this.M.line, [0.216, 0.118, 0.325], [0, -0.012, 0.022]).renderOrder = 2;
    addEllipsoid(THREE, foot, this.M.paw, [0.2, 0.11, 0.31], [0, 0, 0]).renderOrder = 3;
    foot.scale.setScalar(0.92);
    this.scene.add(rim, core, foot);
    paws[side] = {
      side,
      rim,
      core,
      root,
      foot,
      pos: [...REST[side]],
      from: [...REST[side]],
      lastStrikeSeq: 0,
      curve: null,
      path: null,
    };
  }
  this.vPaws = paws;
  this.poseFrontPawRig();
}

const LEG_LENGTH = 1.8;
// Where a garment is fitted round the forelegs, a paw lifted over it (in the
// torso's space) reaches in front of it, and its leg bends below the lower
// binding, then curls up outside the knot.
const OVER_GARMENT_BEND = [
  [0.84, 0.47, 0.61],
  [0.62, 0.87, 1.68],
];

// A point of a leg curve {a, b, c} (quadratic, c the control point) or
// {a, b, c1, c2} (cubic) at t, written into out ([x, y, z]).
export function legCurvePoint(curve, t, out) {
  const u = 1 - t;
  const { a, b } = curve;
  if (curve.c1) {
    const { c1, c2 } = curve;
    for (let i = 0; i < 3; i += 1)
      out[i] = u * u * u * a[i] + 3 * u * u * t * c1[i] + 3 * u * t * t * c2[i] + t * t * t * b[i];
  } else {
    const c = curve.c;
    for (let i = 0; i < 3; i += 1) out[i] = u * u * a[i] + 2 * u * t * c[i] + t * t * b[i];
  }
  return out;
}

function legCurveTangent(curve, t, out) {
  const { a, b } = curve;
  if (curve.c1) {
    const { c1, c2 } = curve;
    const u = 1 - t;
    for (let i = 0; i < 3; i += 1)
      out[i] = 3 * u * u * (c1[i] - a[i]) + 6 * u * t * (c2[i] - c1[i]) + 3 * t * t * (b[i] - c2[i]);
  } else {
    const c = curve.c;
    for (let i = 0; i < 3; i += 1) out[i] = 2 * (1 - t) * (c[i] - a[i]) + 2 * t * (b[i] - c[i]);
  }
  return out;
}

// How far a paw reaches over the garment (0..1), and the paw pushed in front
// of it (in place, world [x, y, z]).
function reachOverGarment(cat, paw, b) {
  const body = cat.bodyMesh;
  if (!body) return 0;
  const local = (cat.legScratch.local ??= new cat.THREE.Vector3());
  body.updateWorldMatrix(true, false);
  body.worldToLocal(local.set(b[0], b[1], b[2]));
  const reach = smoothstep(0.53, 0.94, local.y) * (1 - smoothstep(0.62, 0.96, Math.abs(local.x)));
  if (reach <= 0) return 0;
  const depth = 1.2 - 0.18 * smoothstep(1.53, 1.98, local.y);
  if (local.z < depth) {
    local.z += (depth - local.z) * reach;
    body.localToWorld(local);
    b[0] = local.x;
    b[1] = local.y;
    b[2] = local.z;
  }
  return reach;
}
// Moves p ([x, y, z], in place) out of the head envelope for a sphere of
// that radius: in front of the face (forward) or below the chin, by weight.
function clearOfHead(head, v, p, radius, forward, weight) {
  head.project(v.set(p[0], p[1], p[2]), radius, forward);
  p[0] += (v.x - p[0]) * weight;
  p[1] += (v.y - p[1]) * weight;
  p[2] += (v.z - p[2]) * weight;
}

// The tube clearance of one leg: each ring leaves the head envelope the
// shorter way (below the chin, or in front of the face where the paw is).
function tubeHeadClearance(cat, paw) {
  const T = cat.THREE;
  const under = new T.Vector3();
  const front = new T.Vector3();
  return (centre, radius) => {
    const head = cat.legHeadClearance;
    const weight = Math.min(1, paw.faceReach ?? 0);
    if (!head || weight <= 0) return centre;
    head.project(under.set(centre[0], centre[1], centre[2]), radius, false);
    head.project(front.set(centre[0], centre[1], centre[2]), radius, true);
    const du = (under.x - centre[0]) ** 2 + (under.y - centre[1]) ** 2 + (under.z - centre[2]) ** 2;
    const df = (front.x - centre[0]) ** 2 + (front.y - centre[1]) ** 2 + (front.z - centre[2]) ** 2;
    const to = df < du ? front : under;
    centre[0] += (to.x - centre[0]) * weight;
    centre[1] += (to.y - centre[1]) * weight;
    centre[2] += (to.z - centre[2]) * weight;
    return centre;
  };
}

const LEG_RADIUS = (t) => 0.155 * mix(1.6, 0.8, smoothstep(0, 0.8, t));

// f(v) = ((v mod 97) + 97) mod 97 / 97 for finite v, else 0.5
const spread = (v) => (Number.isFinite(v) ? (((v % 97) + 97) % 97) / 97 : 0.5);

// The desk point a paw strikes for a key target: {x, z}. Space is struck
// left or right of its centre; keys without a desk key (privacy taps) land
// on varied but stable places on the paw's half of the keyboard.
export function resolvePawDestination(target, side) {
  const rest = REST[side] ?? REST.R;
  if (!target) return { x: rest[0], z: rest[2] };
  const key = target.code ? (this.findDeskKey?.(target.code) ?? this.keyMap?.get(target.code)) : null;
  if (key) return { x: key.x + 0.3 * (Number.isFinite(target.spaceOffsetDir) ? target.spaceOffsetDir : 0), z: key.z };
  const s = Math.sign(rest[0]) || 1;
  return { x: s * (0.48 + 0.5 * spread(target.privX)), z: this.KB.z0 + 0.32 + 0.4 * spread(target.privY) };
}

// The foreleg of one paw as a quadratic curve from the shoulder to the tip,
// bent like a leg of length 1.8; the tubes, the shoulder root and the foot
// follow it. shoulder: world point [x, y, z]; blend: how far the leg takes
// the cat's own orientation (lying, lifted).
export function poseFrontPawRig(paw, shoulder, blend = 0, licking = false, washing = 0, gripping = false) {
  if (!paw) {
    for (const p of Object.values(this.vPaws ?? {})) poseFrontPawRig.call(this, p, SHOULDER[p.side], 0);
    return;
  }
  const THREE = this.THREE;
  const scratch = (this.legScratch ??= {
    q: new THREE.Quaternion(),
    q0: new THREE.Quaternion(),
    e: new THREE.Euler(),
    v: new THREE.Vector3(),
    a: [0, 0, 0],
    b: [0, 0, 0],
    c: [0, 0, 0],
    pt: [0, 0, 0],
    tan: [0, 0, 0],
  });
  const s = paw.side === 'L' ? -1 : 1;
  const b = paw.pos;
  // 1. at the face, the shoulder and the paw keep out of the head
  const head = gripping ? null : this.legHeadClearance;
  const faceReach = head ? Math.min(1, paw.faceReach ?? 0) : 0;
  const a = scratch.a;
  a[0] = shoulder[0];
  a[1] = shoulder[1];
  a[2] = shoulder[2];
  if (faceReach > 0) {
    clearOfHead(head, scratch.v, a, 0.26, false, faceReach);
    clearOfHead(head, scratch.v, b, mix(0.34, 0.2, washing), licking || washing > 0, faceReach);
  }
  // 2. a paw over a garment fitted round the forelegs travels in front of it
  const reach = this.garmentArmFit && !gripping && blend < 0.5 ? reachOverGarment(this, paw, b) : 0;
  paw.overScarf = reach > 0.5;
  // 3. the foot: neutral, turned with the cat by the pose blend
  const foot = paw.foot;
  foot.position.set(b[0], b[1], b[2]);
  foot.scale.setScalar(0.92);
  if (blend > 0.01 && this.cat) {
    this.cat.getWorldQuaternion(scratch.q);
    foot.quaternion.copy(scratch.q0.identity()).slerp(scratch.q, Math.min(1, blend));
  } else {
    foot.quaternion.identity();
  }
  if (washing > 0.001) {
    // washing: the paw turns with the head, curls up and shows its palm to the face
    this.head.getWorldQuaternion(scratch.q);
    foot.quaternion.slerp(scratch.q, Math.min(1, washing));
    foot.rotateX(-mix(0.85, 1.35, paw.washContact ?? 0) * washing);
    foot.rotateZ((Math.PI + 0.12 * s) * washing);
  }
  if (gripping) {
    foot.rotateX(-1.1);
    foot.rotateZ(0.35 * edgeSide(this.windowPose));
  }
  if (this.sleepPoseSolver?.sideWeight > 0)
    foot.rotateX((paw.side === 'L' ? -0.23 : 0.3) * this.sleepPoseSolver.sideWeight);
  // 4. rim shell of the foot
  const lifted = Math.max(smoothstep(0.25, 0.7, b[1]), blend);
  const rim = foot.children[0];
  if (rim) {
    rim.position.set(0, -0.012 - 0.024 * lifted, 0.022 * (1 - lifted));
    rim.scale.set(0.216 - 0.01 * lifted, 0.118, 0.325 - 0.01 * lifted);
  }
  // on the sleep floor the paw (and the leg's end with it) rests on the floor
  const sleep = this.sleepPoseSolver;
  const onFloor = Boolean(sleep?.grounded);
  const pawLift = onFloor ? sleep.clearPaw(foot) : 0;
  // 5. the leg ends at the back of the paw
  const tip = scratch.b;
  tip[0] = b[0];
  tip[1] = b[1] + pawLift + 0.046 * (1 - 0.6 * blend);
  tip[2] = b[2] - 0.092 * (1 - 0.5 * blend);
  if (licking) tip[1] -= 0.03;
  if (washing > 0.001) {
    // the leg meets the curled paw at its heel
    foot.updateMatrix();
    const heel = scratch.v.set(0, 0, -0.19).applyMatrix4(foot.matrix);
    tip[0] += (heel.x - tip[0]) * washing;
    tip[1] += (heel.y - tip[1]) * washing;
    tip[2] += (heel.z - tip[2]) * washing;
  }
  // 6. bend
  const dx = tip[0] - a[0];
  const dy = tip[1] - a[1];
  const dz = tip[2] - a[2];
  const chord = Math.hypot(dx, dy, dz);
  const bend = 0.22 * Math.sqrt(Math.max(0, LEG_LENGTH * LEG_LENGTH - chord * chord));
  const dir = scratch.v.set(0.3 * s, -0.25, 0.9).normalize();
  if (blend > 0.01 && this.cat) dir.applyQuaternion(scratch.q0.identity().slerp(scratch.q, Math.min(1, blend)));
  const c = scratch.c;
  c[0] = a[0] + 0.52 * dx + dir.x * bend;
  c[1] = a[1] + 0.52 * dy + dir.y * bend;
  c[2] = a[2] + 0.52 * dz + dir.z * bend;
  if (paw.side === 'R' && this.sleepPoseSolver) c[1] -= 0.2 * this.sleepPoseSolver.sideWeight;
  const out = smoothstep(0.6, 1, Math.hypot(dx, dz));
  if (blend < 0.5) c[2] = Math.max(c[2], tip[2] + 0.32 * (1 - out) * (1 - lifted));
  const pt = scratch.pt;
  const tan = scratch.tan;
  const path = (paw.path ??= {
    point: (t) => legCurvePoint(paw.curve, t, pt),
    tangent: (t) => legCurveTangent(paw.curve, t, tan),
  });
  // the paw keeps its own copy of the curve (the neck contact reads it after both legs)
  const curve = (paw.curveStore ??= { a: [0, 0, 0], b: [0, 0, 0], c: [0, 0, 0], c1: null, c2: null });
  for (let i = 0; i < 3; i += 1) {
    curve.a[i] = a[i];
    curve.b[i] = tip[i];
    curve.c[i] = c[i];
  }
  curve.c1 = null;
  curve.c2 = null;
  if (reach > 0) {
    // 7. raised to a cubic whose inner control points bend round the garment
    const c1 = (paw.cubicStore ??= [
      [0, 0, 0],
      [0, 0, 0],
    ]);
    const v = scratch.v;
    for (let k = 0; k < 2; k += 1) {
      const end = k === 0 ? a : tip;
      const [bx, by, bz] = OVER_GARMENT_BEND[k];
      v.set(bx * s, by, bz);
      this.bodyMesh.localToWorld(v);
      const target = [v.x, v.y, v.z];
      for (let i = 0; i < 3; i += 1) {
        const raised = end[i] + (2 / 3) * (c[i] - end[i]);
        c1[k][i] = raised + (target[i] - raised) * reach;
      }
    }
    curve.c1 = c1[0];
    curve.c2 = c1[1];
  }
  paw.curve = curve;
  paw.typingCurve = curve;
  // 8. radii
  const legR = LEG_RADIUS;
  const rimExtra = mix(0.028, 0.013, Math.max(out, lifted));
  paw.rimExtra = rimExtra;
  paw.rimRadius ??= (t) => LEG_RADIUS(t) + paw.rimExtra * smoothstep(0.3, 0.6, t);
  // where a garment is fitted round the legs, its contact reads the leg from here
  paw.scarfCurve = this.garmentArmFit ? curve : null;
  paw.scarfRadius = this.garmentArmFit ? paw.rimRadius : null;
  // at the face, the leg's rings leave the head too
  const clearance = faceReach > 0 ? (paw.headTubeClearance ??= tubeHeadClearance(this, paw)) : undefined;
  this.updateTubeSurface(paw.core, path, legR, [1, 0, 0], clearance);
  this.updateTubeSurface(paw.rim, path, paw.rimRadius, [1, 0, 0], clearance);
  if (onFloor) {
    keepAboveFloor(paw.core, sleep.floor);
    keepAboveFloor(paw.rim, sleep.floor);
  }
  paw.root.position.set(a[0], a[1], a[2]);
  paw.root.scale.setScalar(1.02 * legR(0));
}

// A leg tube (world-space vertices) lying on the sleep floor: no vertex
// below it.
function keepAboveFloor(mesh, floor) {
  const pos = mesh?.geometry?.attributes?.position;
  if (!pos) return;
  const a = pos.array;
  let moved = false;
  for (let i = 1; i < a.length; i += 3) {
    if (a[i] < floor) {
      a[i] = floor;
      moved = true;
    }
  }
  if (moved) pos.needsUpdate = true;
}

export function buildHindFeet() {
  const THREE = this.THREE;
  this.hindFeet = [-1, 1].map((s) => {
    const group = new THREE.Group();
    group.position.set(0.56 * s, 0.1, 0.28);
    group.scale.setScalar(0.92);
    const thigh = addEllipsoid(THREE, group, this.M.paw, [0.24, 0.19, 0.26], [-0.07 * s, 0.03, -0.14]);
    thigh.visible = false;
    addEllipsoid(THREE, group, this.M.line, [0.218, 0.12, 0.33], [0, -0.012, 0.024]);
    addEllipsoid(THREE, group, this.M.paw, [0.2, 0.11, 0.31], [0, 0, 0]).renderOrder = 1;
    const walkLeg = createFlexibleTube(THREE, this.M.fur, 2);
    walkLeg.visible = false;
    this.cat.add(group, walkLeg);
    return { side: s, group, thigh, walkLeg };
  });
}

// The contact shadow texture: soft radial falloff in (30, 37, 49).
export function contactShadowPixels(size = 96) {
  const data = new Uint8Array(size * size * 4);
  const half = size / 2;
  for (let y = 0; y < size; y += 1) {
    for (let x = 0; x < size; x += 1) {
      const r = Math.hypot(x + 0.5 - half, y + 0.5 - half) / half;
      const i = (y * size + x) * 4;
      data[i] = 30;
      data[i + 1] = 37;
      data[i + 2] = 49;
      data[i + 3] = Math.round(72 * Math.max(0, 1 - r * r) ** 2);
    }
  }
  return data;
}

export function buildContactShadow() {
  const THREE = this.THREE;
  const texture = new THREE.DataTexture(contactShadowPixels(96), 96, 96, THREE.RGBAFormat);
  texture.needsUpdate = true;
  const material = new THREE.MeshBasicMaterial({ map: texture, transparent: true, depthWrite: false, opacity: 0 });
  const mesh = new THREE.Mesh(new THREE.PlaneGeometry(2.9, 1.65), material);
  mesh.rotation.x = -Math.PI / 2;
  mesh.position.set(0, 0.06, 0.9);
  mesh.renderOrder = -1;
  mesh.visible = false;
  this.scene.add(mesh);
  this.catFloorShadow = mesh;
}
