// The quadruped body of a travelling cat: the seated body surface rewritten
// into a horizontal walking body along its UV coordinates, the walking
// forelegs and hind legs, and the paws placed on the gait.
// `cat` is the cat renderer.

import { clamp, smooth } from '../motion-curves.js';

const TAU = 2 * Math.PI;
const n0 = (v) => (Number.isFinite(v) ? v : 0);

// One point of the walking body for spine parameter t (0 rump .. 1 neck)
// and angle around the spine, written into `out` ([x, y, z]).
// o: {phase, speed, crouch, curl, rub, pounce, eat, nod}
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
  if (o.eat > 0) {
    const shoulder = smooth(0, 1, (t - 0.38) / 0.44);
    y -= o.eat * (0.09 * shoulder + o.nod * neck * neck);
    z += 0.07 * o.eat * neck;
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

// Cat-local targets of one walking paw: {x, y, z, rotX} for leg "LF", "RF",
// "LH" or "RH" from its gait pose ({reach, lift, fold, side}).
export function walkPawTarget(leg, gait, wm, out = {}) {
  const front = leg[1] === 'F';
  const s = leg[0] === 'L' ? -1 : 1;
  const g = gait ?? {};
  const lift = n0(g.lift) + n0(wm?.groundOffset);
  const leap = n0(wm?.leapAir);
  out.x = s * 0.3 + n0(g.side);
  out.y = 0.11 + Math.max(0, lift) + (front ? 0.22 : 0.24) * leap;
  out.z = (front ? 0.82 : -0.57) + n0(g.reach) + (front ? 0.22 * leap : -0.22 * leap);
  if (Number.isFinite(g.x) && Number.isFinite(g.z)) {
    out.x = g.x;
    out.z = g.z;
  }
  out.rotX = front ? -1.5 * n0(g.lift) : -0.9 * n0(g.lift) + 0.42 * leap;
  out.fold = Math.max(n0(g.fold), (front ? 0.45 : 0.4) * leap);
  return out;
}

// A walking foreleg: a curve from the shoulder through the elbow and wrist
// to the back of the paw, in the cat's local frame; `toWorld` maps a local
// [x, y, z] in place (the front paw parts live in the scene).
export function drawWalkForeleg(cat, paw, target, crouch, toWorld) {
  const s = paw.side === 'L' ? -1 : 1;
  const path = (paw.walkPath ??= createLegPath());
  const [a, e, w, b] = path.pts;
  const fold = target.fold;
  a[0] = 0.3 * s;
  a[1] = 1.04 - 0.24 * crouch;
  a[2] = 0.63;
  b[0] = target.x;
  b[1] = target.y + 0.05;
  b[2] = target.z - 0.07;
  lerp3(e, a, b, 0.43);
  e[2] -= 0.09 + 0.2 * fold;
  lerp3(w, a, b, 0.78);
  w[1] += 0.12 * fold;
  w[2] -= 0.16 * fold;
  for (const p of path.pts) toWorld(p);
  paw.walkRadius ??= (t) => 0.19 * (1 - t) + 0.085 * t;
  paw.walkRim ??= (t) => paw.walkRadius(t) + 0.009;
  cat.updateTubeSurface(paw.core, path, paw.walkRadius, [1, 0, 0]);
  cat.updateTubeSurface(paw.rim, path, paw.walkRim, [1, 0, 0]);
  paw.root.position.set(a[0], a[1], a[2]);
  paw.root.scale.setScalar(0.19);
}

// A walking hind leg in the cat group: hip, knee, hock and toes.
export function poseWalkHindLeg(cat, foot, target, crouch) {
  const s = foot.side;
  const path = (foot.walkPath ??= createLegPath());
  const [hip, knee, hock, toes] = path.pts;
  const fold = target.fold;
  hip[0] = 0.29 * s;
  hip[1] = 0.96 - 0.24 * crouch;
  hip[2] = -0.62;
  toes[0] = target.x;
  toes[1] = target.y + 0.04;
  toes[2] = target.z - 0.06;
  lerp3(knee, hip, toes, 0.4);
  knee[0] = 0.34 * s;
  knee[2] += 0.22 + 0.14 * fold;
  lerp3(hock, hip, toes, 0.76);
  hock[2] -= 0.13 + 0.1 * fold;
  hock[1] += 0.12 * fold;
  foot.walkRadius ??= (t) => 0.17 * (1 - t) ** 1.5 + 0.075;
  cat.updateTubeSurface(foot.walkLeg, path, foot.walkRadius, [1, 0, 0]);
  foot.walkLeg.visible = true;
}

// Hides the walking hind legs.
export function disposeWalkLegs(cat) {
  for (const foot of cat.hindFeet ?? []) if (foot.walkLeg) foot.walkLeg.visible = false;
}
