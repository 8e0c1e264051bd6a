// The quadruped body of a travelling cat: the seated body surface rewritten
// into a horizontal walking body along its UV coordinates, the walking
// forelegs and hind legs, and the paws placed on the gait.
// `cat` is the cat renderer.

import { clamp, mix, smooth } from '../motion-curves.js';
import { sampleFeedingKnead } from '../../behavior/feeding-knead.js';
import { rollBodyPoint, supportRollPaw } from '../../behavior/roll-pose.js';
import { sampleBuryPaw } from '../../behavior/adventure-motion.js';

const TAU = 2 * Math.PI;
const n0 = (v) => (Number.isFinite(v) ? v : 0);

// One point of the walking body for spine parameter t (0 rump .. 1 neck)
// and angle around the spine, written into `out` ([x, y, z]).
// o: {phase, speed, crouch, curl, rub, pounce, eat, nod, pressL, pressR,
//   rollPose, sit}
export function walkBodyPoint(t, angle, o, out) {
  const neck = Math.max(0, (t - 0.64) / 0.36);
  const cap = Math.sin((Math.min(1, t / 0.2) * Math.PI) / 2);
  const width = (0.46 + 0.055 * Math.sin(TAU * t) - 0.2 * neck) * cap;
  const radius = (0.44 + 0.035 * Math.cos(TAU * t) - 0.12 * neck) * cap;
  const flex = Math.sin(2 * o.phase) * o.speed;
  const centre =
    0.96 + 0.22 * neck * neck + 0.045 * Math.sin(Math.PI * t) * flex - 0.24 * o.crouch - 0.1 * o.curl * neck;
  const sway = 0.012 * Math.sin(o.phase - 1.2 * t) * o.speed;
  const twist = angle + 0.32 * o.rub * (t - 0.5);
  const bend = 0.12 * o.curl * Math.sin(Math.PI * t) + 0.1 * o.rub * (t - 0.5);
  let x = Math.cos(twist) * width + bend;
  let y = centre - Math.sin(twist) * radius + sway;
  let z = -0.98 + 2.02 * t - 0.12 * o.curl * t * t + 0.12 * o.pounce * (t - 0.5);
  // kneading at the food presses the chest down on the pressing side
  const pressL = n0(o.pressL);
  const pressR = n0(o.pressR);
  if (pressL > 0 || pressR > 0) {
    const chest = Math.sin(Math.PI * clamp((t - 0.25) / 0.55, 0, 1)) ** 2;
    x += 0.012 * (pressR - pressL) * chest;
    y -= 0.008 * (pressL + pressR) * chest;
  }
  // rolling over: the anchors bend with the trunk's twist and sink
  if (o.rollPose) {
    const q = (o.rollPoint ??= { x: 0, y: 0, z: 0 });
    q.x = x;
    q.y = y;
    q.z = z;
    const b = rollBodyPoint(q, o.rollPose);
    x = b.x;
    y = b.y;
    z = b.z;
  }
  if (o.eat > 0) {
    const shoulder = smooth(0, 1, (t - 0.38) / 0.44);
    y -= o.eat * (0.09 * shoulder + o.nod * neck * neck);
    z += 0.07 * o.eat * neck;
  }
  // sitting to eat: towards an upright seated silhouette
  const sit = n0(o.sit);
  if (sit > 0) {
    const seatedCap = Math.sin((Math.min(1, t / 0.12) * Math.PI) / 2);
    const r = (0.48 - 0.29 * t) * seatedCap;
    const w = (0.64 - 0.4 * t) * seatedCap;
    const sx = Math.cos(angle) * w;
    // the neck's last rings follow the eating nod
    const sy = 0.09 + 1.7 * t - o.eat * o.nod * neck * neck;
    const sz = -0.24 + 0.26 * t + Math.sin(angle) * r;
    x = mix(x, sx, sit);
    y = mix(y, sy, sit);
    z = mix(z, sz, sit);
  }
  out[0] = x;
  out[1] = y;
  out[2] = z;
  return out;
}

// The body options of a packet for the frame.
export function walkBodyOptions(wp, walkCrouch, reduced, out = {}) {
  const speed = clamp(n0(wp?.speed), 0, 1);
  out.phase = reduced ? 0 : TAU * n0(wp?.progress);
  out.speed = speed;
  out.crouch = n0(wp?.rollCrouch) + n0(wp?.pounceCrouch) + n0(walkCrouch);
  out.curl = n0(wp?.rollCurl);
  out.rub = n0(wp?.rollRub);
  out.pounce = n0(wp?.pounce);
  out.eat = wp?.eating ? clamp(Number.isFinite(wp.eating) ? wp.eating : 1, 0, 1) : 0;
  // leaving a meal, the eating amount fades out with the meal recovery
  if (Number.isFinite(wp?.recoveryEating)) out.eat = Math.max(out.eat, clamp(wp.recoveryEating, 0, 1));
  out.nod = wp?.mealSource === 'bowl' ? 0.1 : 0.25;
  out.pressL = wp ? sampleFeedingKnead(wp, 'L', reduced).press : 0;
  out.pressR = wp ? sampleFeedingKnead(wp, 'R', reduced).press : 0;
  out.rollPose = wp?.rollPose && typeof wp.rollPose === 'object' ? wp.rollPose : null;
  out.sit = clamp(n0(wp?.sitting), 0, 1);
  return out;
}

// Rewrites the body surface while `active`; leaving the walk restores the
// rest surface and makes the next seated deformation run.
export function poseWalkBody(cat, active, walkCrouch = 0) {
  const mesh = cat.bodyMesh;
  if (!mesh) return false;
  const geometry = mesh.geometry;
  const attr = geometry.getAttribute('position');
  if (!active) {
    if (!mesh.userData.walking) return false;
    mesh.userData.walking = false;
    attr.array.set(mesh.userData.rest);
    attr.needsUpdate = true;
    mesh.userData.torsoInputs = [NaN, NaN, NaN, NaN, NaN, NaN];
    geometry.computeBoundingSphere();
    return true;
  }
  mesh.userData.walking = true;
  const uv = geometry.getAttribute('uv').array;
  const out = attr.array;
  const o = walkBodyOptions(cat.windowPose, walkCrouch, cat.reduceMotion, (cat.walkBodyScratch ??= {}));
  const p = (cat.walkPoint ??= [0, 0, 0]);
  for (let i = 0, j = 0; i < out.length; i += 3, j += 2) {
    walkBodyPoint(uv[j + 1], TAU * uv[j], o, p);
    out[i] = p[0];
    out[i + 1] = p[1];
    out[i + 2] = p[2];
  }
  attr.needsUpdate = true;
  geometry.computeBoundingSphere();
  return true;
}

// A Catmull-Rom path through four control points, without allocation per
// sample; `pts` is four [x, y, z] arrays the caller rewrites.
export function createLegPath() {
  const pts = [
    [0, 0, 0],
    [0, 0, 0],
    [0, 0, 0],
    [0, 0, 0],
  ];
  const pt = [0, 0, 0];
  const tan = [0, 0, 0];
  const at = (i) => pts[Math.max(0, Math.min(3, i))];
  const segment = (t) => {
    const u = clamp(t, 0, 1) * 3;
    const i = Math.min(2, Math.floor(u));
    return [i, u - i];
  };
  return {
    pts,
    point(t) {
      const [i, s] = segment(t);
      const a = at(i - 1);
      const b = at(i);
      const c = at(i + 1);
      const d = at(i + 2);
      for (let k = 0; k < 3; k += 1) {
        pt[k] =
          0.5 *
          (2 * b[k] +
            (-a[k] + c[k]) * s +
            (2 * a[k] - 5 * b[k] + 4 * c[k] - d[k]) * s * s +
            (-a[k] + 3 * b[k] - 3 * c[k] + d[k]) * s * s * s);
      }
      return pt;
    },
    tangent(t) {
      const [i, s] = segment(t);
      const a = at(i - 1);
      const b = at(i);
      const c = at(i + 1);
      const d = at(i + 2);
      for (let k = 0; k < 3; k += 1) {
        tan[k] =
          0.5 *
          (-a[k] +
            c[k] +
            2 * (2 * a[k] - 5 * b[k] + 4 * c[k] - d[k]) * s +
            3 * (-a[k] + 3 * b[k] - 3 * c[k] + d[k]) * s * s);
      }
      return tan;
    },
  };
}

const lerp3 = (out, a, b, t) => {
  for (let k = 0; k < 3; k += 1) out[k] = a[k] + (b[k] - a[k]) * t;
  return out;
};

const SLOWING = new Set(['desktopFeed', 'desktopPoop']);

// Cat-local targets of one walking paw for leg "LF", "RF", "LH" or "RH"
// from its gait pose ({reach, lift, fold, side}), the window motion and
// the packet: {x, y, z, rotX, rotZ, fold, lift, press, settle, sit, curl,
// rub, pounce, support}. The roll pose's planted paws are counter-rotated
// against the roll.
export function walkPawTarget(leg, gait, wm, out = {}, wp = null, reduced = false) {
  const front = leg[1] === 'F';
  const s = leg[0] === 'L' ? -1 : 1;
  const g = gait ?? {};
  const p = wp ?? {};
  const lift = n0(g.lift) + n0(wm?.groundOffset);
  const leapAir = n0(wm?.leapAir);
  const curl = n0(p.rollCurl);
  const rub = n0(p.rollRub);
  const pounce = clamp(n0(p.pounce), 0, 1);
  const sit = clamp(n0(p.sitting), 0, 1);
  let x;
  let y;
  let z;
  if (front) {
    x = s * (0.3 - 0.09 * curl) + 0.035 * rub + n0(g.side);
    y = 0.11 + 0.52 * curl + 0.075 * s * rub;
    z = 0.82 + n0(g.reach) - 0.3 * curl + 0.11 * s * rub;
  } else {
    x = s * (0.3 + 0.08 * curl) - 0.035 * rub + n0(g.side);
    y = 0.11 + 0.4 * curl - 0.07 * s * rub;
    z = -0.57 + n0(g.reach) + 0.3 * curl - 0.1 * s * rub - 0.22 * leapAir;
  }
  if (Number.isFinite(g.x) && Number.isFinite(g.z)) {
    x = g.x;
    z = g.z;
  }
  y += Math.max(0, lift);
  // slowing down for food or the litter spot settles the paws back
  const settle = SLOWING.has(p.adventure) ? 0.16 * (1 - Math.min(1, clamp(n0(p.speed), 0, 1))) : 0;
  z -= settle;
  // sitting to eat
  if (sit > 0) {
    const [sx, sy, sz] = front ? [0.3 * s, 0.11, 0.34] : [0.42 * s, 0.11, -0.1];
    x = mix(x, sx, sit);
    y = mix(y, sy, sit);
    z = mix(z, sz, sit);
  }
  let fold = Math.max(n0(g.fold), front ? 0.45 * leapAir : 0.4 * leapAir);
  let press = 0;
  if (front) {
    // kneading while eating lifts and reaches the paw, then presses it
    const knead = sampleFeedingKnead(p, s < 0 ? 'L' : 'R', reduced);
    y += knead.lift;
    z += knead.reach;
    fold = Math.max(fold, knead.fold, curl);
    press = knead.press;
    // the litter action: the front paws scrape round the turn
    if (p.adventure === 'desktopPoop') {
      const bury = sampleBuryPaw(n0(p.elapsed), s < 0 ? 0 : 1);
      const reach = bury.reach;
      x += 0.9 * reach;
      z += reach * (s < 0 ? 0.45 : -0.2);
      y += bury.lift;
    }
  }
  // rolling over: paws fold and reach in the air, settle, and the planted
  // ones keep to the floor against the roll
  const rollPaw = p.rollPose?.paws?.[leg];
  let support = 0;
  if (rollPaw) {
    const air = 1 - clamp(n0(rollPaw.support), 0, 1);
    fold = Math.max(fold, n0(rollPaw.fold));
    z += (front ? 0.35 : 0.2) * n0(rollPaw.reach);
    y += 0.28 * n0(rollPaw.fold) * air + (reduced ? 0 : n0(rollPaw.flutter));
    y = mix(y, 0.11, clamp(n0(rollPaw.settle), 0, 1) * (1 - air));
    support = 1 - air;
    if (support > 0 && Number.isFinite(p.roll)) {
      const q = supportRollPaw({ x, y, z }, p, leg);
      x = q.x;
      y = q.y;
      z = q.z;
    }
  }
  if (pounce > 0) {
    if (front) {
      // the paws pulled forward round the chest, palms to the viewer
      x = mix(x, 0.62 * s, pounce);
      y = mix(y, 0.3, pounce);
      z = mix(z, 1.95 - 0.15 * n0(p.impact), pounce);
    } else {
      x = mix(x, 0.34 * s, pounce);
      y = mix(y, 0.38, pounce);
      z = mix(z, -0.94, pounce);
    }
  }
  // the bird leap pulls the forepaws up at the bird
  const leap = clamp(n0(p.leap), 0, 1);
  if (front && leap > 0 && p.adventure === 'desktopBird') {
    const w = Math.min(1, 1.5 * leap);
    x = mix(x, 0.28 * s, w);
    y = mix(y, 0.35 + leap, w);
    z = mix(z, 1.25 + 0.45 * leap, w);
  }
  // in the leap's air the paws come off the floor and forward
  y += (front ? 0.22 : 0.24) * leapAir;
  if (front) z += 0.22 * leapAir;
  out.x = x;
  out.y = y;
  out.z = z;
  out.lift = n0(g.lift);
  out.rotX = front
    ? -1.5 * n0(g.lift) - 0.5 * curl - 0.8 * pounce
    : -0.9 * n0(g.lift) - 0.65 * curl - 0.45 * pounce + 0.16 * s * rub + 0.42 * leapAir;
  out.rotZ = front ? 0.3 * s * curl + 0.4 * rub + (support > 0 ? n0(p.roll) * support : 0) : 0;
  out.fold = fold;
  out.press = press;
  out.settle = settle;
  out.sit = sit;
  out.curl = curl;
  out.rub = rub;
  out.pounce = pounce;
  out.support = support;
  out.eat = clamp(n0(p.eating), 0, 1);
  out.rollPose = p.rollPose && typeof p.rollPose === 'object' ? p.rollPose : null;
  return out;
}

// A cat-local anchor bent with the roll's trunk twist (in place).
function rollAnchor(a, pose) {
  if (!pose) return a;
  const q = rollBodyPoint({ x: a[0], y: a[1], z: a[2] }, pose);
  a[0] = q.x;
  a[1] = q.y;
  a[2] = q.z;
  return a;
}

// The control points of a walking foreleg in the cat's frame: shoulder,
// elbow at 43 % pushed back, wrist at 78 % raised and back (sitting
// straightens both), and the back of the paw.
export function walkForelegPoints(s, target, crouch, pts) {
  const [a, e, w, b] = pts;
  const fold = target.fold;
  const sit = n0(target.sit);
  const curl = n0(target.curl);
  const pounce = n0(target.pounce);
  a[0] = 0.3 * s + 0.04 * curl * s;
  a[1] = 1.04 - 0.24 * crouch - 0.09 * n0(target.eat);
  a[2] = 0.63 - 0.08 * curl;
  a[1] = mix(a[1], 1.38, sit);
  a[2] = mix(a[2], 0.27, sit);
  a[0] += 0.16 * s * pounce;
  a[1] -= 0.22 * pounce;
  a[2] -= 0.12 * pounce;
  rollAnchor(a, target.rollPose);
  b[0] = target.x;
  b[1] = target.y + 0.05;
  b[2] = target.z - 0.07;
  const bent = 1 - sit;
  lerp3(e, a, b, 0.43);
  e[2] -= (0.09 + 0.2 * fold + 0.1 * (n0(target.settle) / 0.16)) * bent;
  lerp3(w, a, b, 0.78);
  w[1] += 0.12 * fold * bent;
  w[2] -= 0.16 * fold * bent;
  return pts;
}

// A walking foreleg: a curve from the shoulder through the elbow and wrist
// to the back of the paw, in the cat's local frame; `toWorld` maps a local
// [x, y, z] in place (the front paw parts live in the scene).
export function drawWalkForeleg(cat, paw, target, crouch, toWorld) {
  const s = paw.side === 'L' ? -1 : 1;
  const path = (paw.walkPath ??= createLegPath());
  walkForelegPoints(s, target, crouch, path.pts);
  const a = path.pts[0];
  for (const p of path.pts) toWorld(p);
  paw.walkRadius ??= (t) => 0.19 * (1 - t) + 0.085 * t;
  paw.walkRim ??= (t) => paw.walkRadius(t) + 0.009;
  cat.updateTubeSurface(paw.core, path, paw.walkRadius, [1, 0, 0]);
  cat.updateTubeSurface(paw.rim, path, paw.walkRim, [1, 0, 0]);
  paw.walkCurve = path;
  paw.root.position.set(a[0], a[1], a[2]);
  paw.root.scale.setScalar(0.19);
}

// The control points of a walking hind leg in the cat's frame: hip, knee
// at 40 % forward, hock at 76 % back and up, the toes behind the foot;
// sitting moves hip and knee towards the seated haunch.
export function walkHindLegPoints(s, target, crouch, pts) {
  const [hip, knee, hock, toes] = pts;
  const fold = target.fold;
  const sit = n0(target.sit);
  hip[0] = mix(0.29 * s, 0.42 * s, sit);
  hip[1] = mix(0.96 - 0.24 * crouch, 0.4, sit);
  hip[2] = mix(-0.62, -0.24, sit);
  rollAnchor(hip, target.rollPose);
  toes[0] = target.x;
  toes[1] = target.y + 0.04;
  toes[2] = target.z - 0.06;
  lerp3(knee, hip, toes, 0.4);
  knee[0] = 0.34 * s;
  knee[2] += 0.22 + 0.14 * fold;
  knee[0] = mix(knee[0], 0.54 * s, sit);
  knee[1] = mix(knee[1], 0.24, sit);
  knee[2] = mix(knee[2], 0.12, sit);
  lerp3(hock, hip, toes, 0.76);
  hock[2] -= (0.13 + 0.1 * fold) * (1 - sit);
  hock[1] += 0.12 * fold * (1 - sit);
  return pts;
}

// A walking hind leg in the cat group: hip, knee, hock and toes.
export function poseWalkHindLeg(cat, foot, target, crouch) {
  const path = (foot.walkPath ??= createLegPath());
  walkHindLegPoints(foot.side, target, crouch, path.pts);
  foot.walkRadius ??= (t) => 0.17 * (1 - t) ** 1.5 + 0.075;
  cat.updateTubeSurface(foot.walkLeg, path, foot.walkRadius, [1, 0, 0]);
  foot.walkLeg.visible = true;
}

// Hides the walking hind legs.
export function disposeWalkLegs(cat) {
  for (const foot of cat.hindFeet ?? []) if (foot.walkLeg) foot.walkLeg.visible = false;
}
