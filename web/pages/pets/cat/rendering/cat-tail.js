// The tail: seven control points per rest set (raised, lowered for sleep,
// hanging while lifted), reshaped by the coat's tail shape, bent every frame
// by the tail dynamics and drawn as a tube along a Catmull-Rom curve.

import { createFlexibleTube, curvePath, TUBE_SEGMENTS } from './cat-geometry.js';
import { clamp, mix, smooth } from '../core/math.js';
import { normalizeTailShape, shapeTailPoints, tailPreset, tailShapeNumbers } from '../behavior/tail-shape.js';
import { floorTailPoint } from '../behavior/floor-tail-motion.js';

export const TAIL_RAISED = Object.freeze([
  [0.32, 0.34, -0.68],
  [0.84, 0.24, -0.58],
  [1.16, 0.42, -0.45],
  [1.32, 0.92, -0.34],
  [1.22, 1.48, -0.28],
  [0.92, 1.56, -0.26],
  [0.82, 1.3, -0.25],
]);
export const TAIL_LOWERED = Object.freeze([
  [0.32, 0.34, -0.68],
  [0.78, 0.15, -0.6],
  [1.06, 0.12, -0.42],
  [1.2, 0.12, -0.1],
  [1.22, 0.12, 0.22],
  [1.14, 0.12, 0.44],
  [1.04, 0.12, 0.56],
]);
export const TAIL_HANGING = Object.freeze([
  [0.28, 0.3, -0.66],
  [0.56, 0.08, -0.72],
  [0.68, -0.22, -0.68],
  [0.6, -0.52, -0.6],
  [0.42, -0.76, -0.5],
  [0.2, -0.9, -0.4],
  [0.06, -0.94, -0.32],
]);

export function tailRadius(t, scale = 0.8, fluff = 0, squash = 0) {
  const puff = 1 + 0.26 * clamp(fluff, 0, 1);
  return (
    0.145 *
    scale *
    (1 + (puff - 1) * smooth(0.15, 0.85, t)) *
    (1 + 0.55 * (1 - smooth(0, 0.2, t)) ** 2 + 0.18 * smooth(0.75, 1, t)) *
    (1 - squash * smooth(0.55, 1, t))
  );
}

// The dynamic inputs of one tail frame; one record per renderer, rewritten
// in place by the tail pass.
export function createTailDynamics() {
  return {
    any: false,
    drag: 0,
    dragLag: 0,
    climb: 0,
    climbSway: 0,
    stretch: 0,
    flop: 0,
    fluff: 0,
    sweep: 0,
    sweepPhase: 0,
    flick: 0,
    flickPhase: 0,
    poke: 0,
    pokePhase: 0,
    tap: 0,
    slam: false,
    slamHeavy: 0,
    windUp: 0,
    tx: 0,
    ty: 0,
    tz: 0,
    wagZ: 0,
    tapLift: 0,
    slamWind: 0,
    squash: 0,
    sleepFloor: 0,
    floor: 0,
    sleepBack: false,
    sleepPose: null,
    hug: 0,
    demo: null,
    spaceTap: 0,
    // walking: the chain of segments streaming behind the travelling cat
    walk: 0,
    walkPhase: 0,
    walkTime: 0,
    walkSpeed: 0,
    tailTurn: 0,
    sitting: 0,
    litterSit: 0,
    effort: 0,
    rollCurl: 0,
    rollRub: 0,
    rollCrouch: 0,
    reduced: false,
  };
}

export const WALK_TAIL_LENGTH = 1.22;
const WALK_SEGMENTS = 6;

// The walking tail as a chain of six segments from its root on the rump, in
// the cat's frame: each segment pitches and yaws with the stride, a soft
// wave and a tip wave, later than the one before it, so the tail streams
// behind the cat; sitting to eat or on the litter spot raises it into a
// seated curve. Writes seven [x, y, z] points into out.
export function walkTailChain(d, out) {
  const sit = clamp(d.sitting, 0, 1);
  let x = 0;
  let y = mix(0.96 - 0.24 * d.rollCrouch, 0.4, sit);
  let z = mix(-0.84, -0.56, sit);
  out[0][0] = x;
  out[0][1] = y;
  out[0][2] = z;
  const t = d.walkTime;
  const waves = d.reduced ? 0 : 1;
  const curl = d.rollCurl;
  const seg = WALK_TAIL_LENGTH / WALK_SEGMENTS;
  for (let i = 1; i <= WALK_SEGMENTS; i += 1) {
    const along = (i - 0.5) / WALK_SEGMENTS;
    const freedom = smooth(0, 1, along);
    const lag = 2.8 * along;
    const soft = waves * Math.sin(2.2 * t - lag);
    const stride = waves * Math.sin(d.walkPhase - lag - 0.6) * d.walkSpeed;
    const tipWave = waves * Math.sin(3.1 * t - lag - 1) * smooth(0.55, 1, along);
    const walking =
      (0.28 +
        0.48 * Math.sin(Math.PI * along) -
        0.42 * smooth(0.65, 1, along) +
        (0.26 * soft + 0.23 * stride) * freedom +
        0.16 * tipWave) *
      (1 - curl);
    const seated = 1.12 - 0.28 * along + 0.07 * soft * freedom + 0.1 * tipWave + 0.09 * d.effort * along;
    const pitch = mix(walking, seated, clamp(d.litterSit, 0, 1));
    const yaw =
      (0.3 * waves * Math.sin(1.7 * t - lag) + 0.12 * stride + 0.58 * d.tailTurn) * freedom +
      0.48 * curl * Math.sin(Math.PI * along) -
      0.24 * d.rollRub * freedom;
    const cp = Math.cos(pitch);
    x += Math.sin(yaw) * cp * seg;
    y += Math.sin(pitch) * seg;
    z -= Math.cos(yaw) * cp * seg;
    out[i][0] = x;
    out[i][1] = y;
    out[i][2] = z;
  }
  return out;
}

const toArrays = (points) => points.map((p) => [p.x, p.y, p.z]);

// Working copies of the rest sets, reshaped by a tail shape.
export function shapedTailSets(shape) {
  const asVec = (list) => list.map(([x, y, z]) => ({ x, y, z }));
  const raised = toArrays(shapeTailPoints([], asVec(TAIL_RAISED), shape, false));
  const lowered = toArrays(shapeTailPoints([], asVec(TAIL_LOWERED), shape, true));
  return { raised, lowered };
}

export function buildTail() {
  const THREE = this.THREE;
  const tailGroup = new THREE.Group();
  this.cat.add(tailGroup);
  const tailMesh = createFlexibleTube(THREE, this.M.tail, 1);
  const tailLine = createFlexibleTube(THREE, this.M.line, 0);
  tailMesh.userData.isTail = true;
  tailLine.userData.isTail = true;
  tailGroup.add(tailLine, tailMesh);
  this.tailPoints = TAIL_RAISED.map((p) => new THREE.Vector3(...p));
  this.tailCurve = new THREE.CatmullRomCurve3(this.tailPoints, false, 'catmullrom', 0.5);
  this.tailRaised = TAIL_RAISED.map((p) => [...p]);
  this.tailLowered = TAIL_LOWERED.map((p) => [...p]);
  this.tailScratch = { v: new THREE.Vector3(), inv: new THREE.Matrix4(), root: new THREE.Vector3() };
  this.tailSurfaceState = { k: -1, wag: 0, dyn: true };
  Object.assign(this, { tailGroup, tailMesh, tailLine, cachedTailDrop: null });
  const radius = (t) =>
    tailRadius(t, this.tailRadiusScale ?? 0.8, this.tailRadiusFluff ?? 0, this.tailRadiusSquash ?? 0) *
    tailPokeScale.call(this, t);
  this.tailRadiusFn = radius;
  this.tailRimFn = (t) => radius(t) + 0.022;
  this.updateTailSurface(0, 0, null);
}

function tailPokeScale(t) {
  const p = this.tailPokeAmount ?? 0;
  const shapes = this.tailShapes;
  return p > 0 && shapes?.pokeRadiusScale ? shapes.pokeRadiusScale(p, t) : 1;
}

// The local dynamics of one control point p ({x, y, z}, changed in place) at
// f along the tail: a floor-tail demo, stretch, sweep, flick, poke, the slam
// wind-up, a tap or slam onto a key, the hanging drag, climbing and the hug.
// b is the lowered rest point, root the tail's root.
function bendTailPoint(p, d, f, i, b, root, shapes) {
  if (d.demo) {
    const q = floorTailPoint(
      { x: p.x, y: p.y, z: p.z },
      { x: b[0], y: b[1], z: b[2] },
      f,
      d.demo.k,
      d.demo.sweep,
      d.demo.clock,
      d.demo,
    );
    p.x = q.x;
    p.y = q.y;
    p.z = q.z;
  }
  // stretch, sweep, flick, poke
  p.y += 0.36 * d.stretch * f * f;
  p.x -= 0.22 * d.stretch * f;
  const outer = smooth(0.45, 1, f);
  const angle = 0.42 * d.sweep * f * Math.sin(d.sweepPhase - 1.8 * f) + 0.35 * d.flick * outer * Math.sin(d.flickPhase);
  if (angle !== 0) {
    const dx = p.x - root[0];
    const dz = p.z - root[2];
    const c = Math.cos(angle);
    const s = Math.sin(angle);
    p.x = root[0] + dx * c - dz * s;
    p.z = root[2] + dx * s + dz * c;
  }
  p.y += 0.09 * d.flick * outer * Math.cos(d.flickPhase) + 0.45 * d.poke * Math.sqrt(f);
  p.z += 0.13 * d.poke * f * Math.sin(d.pokePhase - 2 * f);
  // slam wind-up
  if (d.windUp > 0) {
    const lift = f ** 1.15;
    p.y += 0.84 * d.windUp * lift;
    p.x += 0.34 * d.windUp * Math.sin(Math.PI * f);
    p.z -= 0.24 * d.windUp * lift;
  }
  // tap or slam onto a target
  if (d.tap > 0 && i > 0) {
    const arc = Math.sin(Math.PI * f);
    const heavy = 1 + 0.56 * d.slamHeavy;
    const tx = mix(p.x, d.tx, f ** 1.28) + 0.48 * arc * heavy;
    const ty = mix(p.y, d.ty - 0.04 * heavy * (d.slam ? 1 : 0), f ** 1.18) + arc * (0.36 + 0.34 * d.slamHeavy);
    const tz = mix(p.z, d.tz, f ** 1.05) + arc * (0.18 + 0.16 * d.slamHeavy);
    p.x = mix(p.x, tx, d.tap);
    p.y = mix(p.y, ty, d.tap);
    p.z = mix(p.z, tz, d.tap);
  }
  if (d.slam && shapes?.slamTailPoint && (d.windUp > 0 || d.tap > 0)) {
    const q = shapes.slamTailPoint(
      { x: p.x, y: p.y, z: p.z },
      { x: root[0], y: root[1], z: root[2] },
      f,
      d.windUp * 0.35,
      0,
    );
    p.x = q.x;
    p.y = q.y;
    p.z = q.z;
  }
  // dragged: hanging, swung by the lag
  if (d.drag > 0) {
    const h = TAIL_HANGING[i];
    const swing = d.dragLag * 0.6 * f;
    p.x = mix(p.x, h[0] + Math.sin(swing) * f, d.drag);
    p.y = mix(p.y, h[1] + f * (1 - Math.cos(swing)), d.drag);
    p.z = mix(p.z, h[2], d.drag);
  }
  if (d.climb > 0) {
    const h = TAIL_HANGING[i];
    const cx = h[0] + 0.52 * d.climbSway * Math.sin(1.15 * Math.PI * f) + 0.25 * d.climbSway * f * f;
    const cy = h[1] + 0.14 * f - 0.18 * f * f;
    const cz = h[2] - (0.36 * f + 0.12 * Math.sin(Math.PI * f));
    p.x = mix(p.x, cx, d.climb);
    p.y = mix(p.y, cy, d.climb);
    p.z = mix(p.z, cz, d.climb);
  }
  if (d.hug > 0) {
    p.x = mix(p.x, mix(root[0], 0, f) + 0.92 * Math.sin(Math.PI * f), d.hug);
    p.y = mix(p.y, mix(root[1], 0.42, f), d.hug);
    p.z = mix(p.z, mix(root[2], 0.96, f), d.hug);
  }
}

// World-space poses of a control point (v, a Vector3 already in world
// space): lying on the back, sleeping on the floor.
function worldTailPoint(v, d, f, worldRoot, scale, shape) {
  if (d.flop > 0.005) {
    const r = 0.145 + 0.145 * scale * 1.18;
    const wx =
      worldRoot.x + 1.7 * f - 0.3 * Math.sin(Math.PI * f) - 0.1 * Math.sin(0.85 * Math.PI * f) - 0.14 * d.slamWind;
    const wy = Math.max(
      r,
      mix(worldRoot.y, r, smooth(0, 0.4, f)) +
        0.16 * Math.sin(2 * Math.PI * f) +
        d.tapLift * f ** 1.35 +
        0.08 * d.slamWind * f,
    );
    const wz = worldRoot.z + 0.28 * f + 0.18 * Math.sin(1.2 * Math.PI * f) + d.wagZ * f * f + 0.1 * d.slamWind * f;
    v.set(mix(v.x, wx, d.flop), mix(v.y, wy, d.flop), mix(v.z, wz, d.flop));
  }
  if (d.sleepFloor > 0.001) {
    const { length, curl } = shape;
    const clearance = d.floor + 0.17 * scale;
    // a pose with its own curve (on the side) lays the tail its way
    const own = shape.sleepPoint;
    let wx;
    let wy;
    let wz;
    if (d.sleepPose?.tailPoint(own, worldRoot, f, length, curl, clearance)) {
      wx = own.x;
      wy = own.y;
      wz = own.z;
    } else {
      const dir = d.sleepBack ? -1 : 1;
      wx = worldRoot.x + dir * (1.42 * f - 0.55 * (curl - 1) * f ** 4) * length;
      wy = mix(worldRoot.y, clearance, smooth(0, 0.55, f));
      wz = worldRoot.z + (0.45 * f - 0.17 * Math.sin(Math.PI * f)) * length;
    }
    v.set(mix(v.x, wx, d.sleepFloor), Math.max(mix(v.y, wy, d.sleepFloor), d.floor + 0.03), mix(v.z, wz, d.sleepFloor));
  }
}

// Bends the seven points for the lowered blend k, the rest wag and the
// frame's dynamics, then rewrites the tube. Skipped when neither this nor
// the previous call had dynamics and k and wag barely moved.
export function updateTailSurface(k = 0, wag = 0, dyn = null) {
  const state = this.tailSurfaceState;
  const hasDyn = Boolean(dyn && dyn.any);
  if (
    !hasDyn &&
    !state.dyn &&
    Math.abs(k - state.k) < 0.002 &&
    Math.abs(wag - state.wag) < 0.002 &&
    this.cachedTailDrop
  )
    return false;
  state.k = k;
  state.wag = wag;
  state.dyn = hasDyn;
  const d = hasDyn ? dyn : null;
  const scale = Number.isFinite(this.config?.tailScale) ? this.config.tailScale : 0.8;
  const shapes = this.tailShapes;
  const sk = smooth(0, 1, k);
  const root = this.tailRaised[0];
  const pts = this.tailPoints;
  const { length = 1, curl = 1 } = this.tailShapeNumbers ?? {};
  const shape = (this.tailScratch.shape ??= {});
  shape.length = length;
  shape.curl = curl;
  shape.sleepPoint ??= { x: 0, y: 0, z: 0 };
  const needWorld = d && (d.flop > 0.005 || d.sleepFloor > 0.001);
  let inv = null;
  if (needWorld) {
    this.tailGroup.updateMatrixWorld(true);
    inv = this.tailScratch.inv.copy(this.tailGroup.matrixWorld).invert();
    this.tailScratch.root.set(root[0], root[1], root[2]).applyMatrix4(this.tailGroup.matrixWorld);
  }
  const v = this.tailScratch.v;
  const p = (this.tailScratch.point ??= { x: 0, y: 0, z: 0 });
  for (let i = 0; i < 7; i += 1) {
    const f = i / 6;
    const a = this.tailRaised[i];
    const b = this.tailLowered[i];
    const tip = smooth(0.5, 1, f);
    p.x = mix(a[0], b[0], sk) + 0.2 * wag * tip * tip;
    p.y = mix(a[1], b[1], sk) + 0.05 * Math.abs(wag) * tip;
    p.z = mix(a[2], b[2], sk);
    if (d) bendTailPoint(p, d, f, i, b, root, shapes);
    if (needWorld && i > 0) {
      v.set(p.x, p.y, p.z).applyMatrix4(this.tailGroup.matrixWorld);
      worldTailPoint(v, d, f, this.tailScratch.root, scale, shape);
      v.applyMatrix4(inv);
      p.x = v.x;
      p.y = v.y;
      p.z = v.z;
    }
    pts[i].set(p.x, p.y, p.z);
  }
  if (d && d.walk > 0) {
    // the chain is built in the cat's frame and taken into the tail group's
    const chain = (this.tailScratch.chain ??= Array.from({ length: 7 }, () => [0, 0, 0]));
    walkTailChain(d, chain);
    const group = this.tailGroup;
    group.updateMatrix();
    const inv = this.tailScratch.inv.copy(group.matrix).invert();
    for (let i = 0; i < 7; i += 1) pts[i].set(chain[i][0], chain[i][1], chain[i][2]).applyMatrix4(inv);
  }
  this.tailRadiusScale = scale;
  this.tailRadiusFluff = d ? d.fluff : 0;
  this.tailRadiusSquash = d ? d.squash : 0;
  this.tailPokeAmount = d ? d.poke : 0;
  // The curve is sampled once at the tube's rings and shared by the tail and
  // its outline (the tube reads points by parameter, so it needs no arc lengths).
  const path = (this.tailPath ??= sampledPath(curvePath(this.tailCurve)));
  path.resample();
  this.updateTubeSurface(this.tailMesh, path, this.tailRadiusFn, [0, 0, 1]);
  this.updateTubeSurface(this.tailLine, path, this.tailRimFn, [0, 0, 1]);
  this.cachedTailDrop = true;
  return true;
}

// A path whose points and tangents at the tube's rings are sampled once per
// resample(); other parameters fall back to the source path.
function sampledPath(source) {
  const n = TUBE_SEGMENTS + 1;
  const points = new Float64Array(n * 3);
  const tangents = new Float64Array(n * 3);
  const out = [0, 0, 0];
  const copy = (from, i) => {
    out[0] = from[i * 3];
    out[1] = from[i * 3 + 1];
    out[2] = from[i * 3 + 2];
    return out;
  };
  const index = (t) => {
    const i = t * TUBE_SEGMENTS;
    const r = Math.round(i);
    return Math.abs(i - r) < 1e-9 ? r : -1;
  };
  return {
    resample() {
      for (let i = 0; i < n; i += 1) {
        const p = source.point(i / TUBE_SEGMENTS);
        points[i * 3] = p[0];
        points[i * 3 + 1] = p[1];
        points[i * 3 + 2] = p[2];
        const d = source.tangent(i / TUBE_SEGMENTS);
        tangents[i * 3] = d[0];
        tangents[i * 3 + 1] = d[1];
        tangents[i * 3 + 2] = d[2];
      }
    },
    point: (t) => {
      const i = index(t);
      return i < 0 ? source.point(t) : copy(points, i);
    },
    tangent: (t) => {
      const i = index(t);
      return i < 0 ? source.tangent(t) : copy(tangents, i);
    },
  };
}

export function setTailShape(value) {
  let shape = normalizeTailShape(value);
  if (typeof value === 'string' && tailPreset(value)) shape = normalizeTailShape({ preset: value });
  const text = JSON.stringify(shape);
  if (text === this.tailShapeText) return false;
  this.tailShapeText = text;
  const sets = shapedTailSets(shape);
  this.tailRaised = sets.raised;
  this.tailLowered = sets.lowered;
  this.tailShapeNumbers = tailShapeNumbers(shape);
  this.cachedTailDrop = null;
  return true;
}
