// Window play on its way up: the front paws coiled for the jump, reaching up
// over the leap and gripping the window's face at the points the window play
// sends (`contacts`, screen u, v), the climbing forelegs wrapped round the
// chest, and the hind feet pushing against the window (`hindContacts`) on
// their coiled climbing legs.

import { clamp, mix, smooth } from '../motion-curves.js';
import { createFlexibleTube } from '../cat-geometry.js';
import { windowPhaseProgress } from '../../behavior/window-motion.js';
import { createLegPath } from './walk-anatomy.js';

export { windowPhaseProgress };

const n0 = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const GRIP_PHASES = new Set(['catch', 'climb', 'pullUp', 'land']);
const CLIMB_PHASES = new Set(['catch', 'climb', 'pullUp']);

// How far a pull-up has settled the cat onto the edge (pull squared).
export function climbSettle(wm) {
  const pull = clamp(n0(wm?.pull), 0, 1);
  return pull * pull;
}

// The edge side of the packet: +1 or -1.
export const edgeSide = (wp) => (wp?.side === -1 ? -1 : 1);

// The screen point {u, v} of one paw (side -1 left, +1 right) in a contact
// list: [left, right] or {L, R}; null when it is missing or not finite.
export function contactOf(list, s) {
  if (!list || typeof list !== 'object') return null;
  const c = Array.isArray(list) ? list[s < 0 ? 0 : 1] : list[s < 0 ? 'L' : 'R'];
  if (!c || typeof c !== 'object') return null;
  const u = Number.isFinite(c.u) ? c.u : c.x;
  const v = Number.isFinite(c.v) ? c.v : c.y;
  return Number.isFinite(u) && Number.isFinite(v) ? { u, v } : null;
}

// Casts the screen point (u, v; 0..1 over the canvas, v down) through the
// camera onto the world plane z = planeZ; writes [x, y, z] into out and
// returns it, or null when the ray misses the plane.
// scratch: a Vector3 the cast may overwrite.
export function castContact(camera, contact, planeZ, out, scratch) {
  if (!contact || !camera || !scratch) return null;
  const origin = scratch;
  camera.getWorldPosition(origin);
  const ox = origin.x;
  const oy = origin.y;
  const oz = origin.z;
  origin.set(contact.u * 2 - 1, 1 - contact.v * 2, 0.5).unproject(camera);
  const dx = origin.x - ox;
  const dy = origin.y - oy;
  const dz = origin.z - oz;
  if (Math.abs(dz) < 1e-9) return null;
  const t = (planeZ - oz) / dz;
  if (!(t > 0) || !Number.isFinite(t)) return null;
  out[0] = ox + dx * t;
  out[1] = oy + dy * t;
  out[2] = planeZ;
  return out;
}

// The depth plane of a front paw on the window's face: the two paws lie
// apart along the ray, so they never stack or cross in front of the face.
export const frontPlaneZ = (s, side, settle) => 0.52 + s * side * 0.22 * (1 - settle) + 0.22 * settle;
// The depth plane of a hind foot on the window.
export const hindPlaneZ = (s, side, settle) => 0.56 + s * side * 0.16 * (1 - settle);

// Whether the cat hangs on the window's face (caught, climbing or pulling
// up), as against sitting on or landing at its top edge.
export const climbing = (wm, phase) => Boolean(wm?.active) && !wm.walk && CLIMB_PHASES.has(phase);

// How far the paw on side s reaches in this frame of the climb.
export const reachingOf = (wm, s) => (n0(wm?.activeSide) === s ? clamp(n0(wm?.reach), 0, 1) : 0);

// The target of one front paw (side s = -1 left, 1 right) in a window phase,
// written into out {x, y, z, grip, world}: cat-local unless `world` is set
// (a contact cast onto the window's face). Null when the phase leaves the
// paws to the seated passes. cast: {camera, contacts, side} or null.
export function windowPaw(phase, p, s, wm, out, cast = null) {
  out.world = false;
  switch (phase) {
    case 'crouch': {
      const coil = smooth(0, 1, p);
      out.x = s * (0.36 + 0.05 * coil);
      out.y = 0.11;
      out.z = 0.68 - 0.1 * coil;
      out.grip = 0;
      return out;
    }
    case 'jump': {
      const air = Math.sin(Math.PI * p);
      const reach = Math.max(0, (p - 0.32) / 0.68);
      out.x = 0.36 * s;
      out.y = 0.52 + 0.45 * air + 0.72 * reach;
      out.z = 0.78 + 0.38 * reach;
      // Near the end of the flight the paws come down onto the edge line.
      const grip = smooth(0.82, 1, p);
      out.y += (0.11 - out.y) * grip;
      out.z += (0.74 - out.z) * grip;
      out.grip = grip;
      return out;
    }
    default:
      break;
  }
  if (!GRIP_PHASES.has(phase)) return null;
  out.grip = phase === 'land' ? 1 - smooth(0.4, 1, p) : 1;
  const contact = cast ? contactOf(cast.contacts, s) : null;
  if (contact && phase !== 'land') {
    const side = cast.side === -1 ? -1 : 1;
    const settle = climbSettle(wm);
    const pt = (out.point ??= [0, 0, 0]);
    if (
      castContact(cast.camera, contact, frontPlaneZ(s, side, settle), pt, (out.ray ??= cast.camera.position.clone()))
    ) {
      out.x = pt[0] + (phase === 'climb' ? 0.16 * reachingOf(wm, s) * side : 0);
      out.y = pt[1];
      out.z = pt[2];
      out.world = true;
      return out;
    }
  }
  const tuck = n0(wm?.tuck);
  const stride = n0(wm?.stride);
  out.x = 0.32 * s;
  out.y = 0.11 + 0.22 * tuck + 0.1 * Math.max(0, stride * s);
  out.z = 0.74 + 0.12 * stride * s;
  return out;
}

const lerp3 = (out, a, b, t) => {
  for (let k = 0; k < 3; k += 1) out[k] = a[k] + (b[k] - a[k]) * t;
  return out;
};

// The control points of a climbing foreleg in the cat's frame: shoulder,
// elbow (44 %, bowed outward and slightly down), wrist (78 %) and the paw;
// the forearms wrap around the chest and never cross the eyes.
// o: {s, reaching, climbStretch, crouch, settle}; paw: cat-local [x, y, z].
export function climbForelegPoints(o, paw, pts) {
  const [a, e, w, b] = pts;
  const { s, reaching, settle } = o;
  const free = 1 - settle;
  a[0] = 0.35 * s;
  a[1] = 1.38 + 0.1 * reaching + 0.08 * o.climbStretch - 0.14 * o.crouch;
  a[2] = 0.3;
  b[0] = paw[0];
  b[1] = paw[1];
  b[2] = paw[2];
  lerp3(e, a, b, 0.44);
  e[0] += s * (0.22 + 0.08 * reaching) * free;
  e[1] -= (0.16 - 0.06 * reaching) * free;
  e[2] -= 0.14 * free;
  lerp3(w, a, b, 0.78);
  w[0] += 0.1 * s * free;
  w[1] -= 0.06 * free;
  w[2] -= 0.06 * free;
  return pts;
}

const CLIMB_RADIUS = (t) => 0.185 * (1 - t) + 0.088 * t;
const CLIMB_RIM = (t) => CLIMB_RADIUS(t) + 0.011;

// A gripping foreleg from the shoulder to the paw at paw.pos (world), drawn
// in the scene; the foot turns from the cat's orientation.
// o: {s, side (edge side), reaching, climbStretch, crouch, settle}
export function drawClimbForeleg(cat, paw, o) {
  const T = cat.THREE;
  const sc = (cat.climbScratch ??= {
    v: new T.Vector3(),
    q: new T.Quaternion(),
    local: [0, 0, 0],
  });
  const group = cat.cat;
  sc.v.set(paw.pos[0], paw.pos[1], paw.pos[2]);
  group.worldToLocal(sc.v);
  sc.local[0] = sc.v.x;
  sc.local[1] = sc.v.y;
  sc.local[2] = sc.v.z;
  const path = (paw.climbPath ??= createLegPath());
  climbForelegPoints(o, sc.local, path.pts);
  for (const p of path.pts) {
    sc.v.set(p[0], p[1], p[2]);
    group.localToWorld(sc.v);
    p[0] = sc.v.x;
    p[1] = sc.v.y;
    p[2] = sc.v.z;
  }
  paw.climbCurve = path;
  paw.curve = null;
  cat.updateTubeSurface(paw.core, path, CLIMB_RADIUS, [1, 0, 0]);
  cat.updateTubeSurface(paw.rim, path, CLIMB_RIM, [1, 0, 0]);
  const a = path.pts[0];
  paw.root.position.set(a[0], a[1], a[2]);
  paw.root.scale.setScalar(1.02 * CLIMB_RADIUS(0));
  const free = 1 - o.settle;
  const foot = paw.foot;
  foot.position.set(paw.pos[0], paw.pos[1], paw.pos[2]);
  group.getWorldQuaternion(sc.q);
  foot.quaternion.copy(sc.q);
  foot.rotateX((-1.22 + 0.36 * o.reaching) * free);
  foot.rotateZ(-0.1 * o.s * free + 0.08 * o.side * o.reaching);
  foot.scale.set(0.76 + 0.16 * o.settle, 0.84 + 0.08 * o.settle, 0.74 + 0.18 * o.settle);
  return path;
}

// The seated foot that a settled pull-up returns to (cat-local).
const SEATED_FOOT = [0.56, 0.1, 0.28];

// Where a hind foot stands on the window, cat-local, written into out
// {x, y, z, rx, ry, rz, coil, settle}: its contact cast onto the window's
// face (else in front of the hips), blended towards the seated foot as the
// pull-up settles. o: {camera, group (the cat group), contacts, side, wm, s}
export function windowHindFoot(o, out) {
  const { s, wm } = o;
  const side = o.side === -1 ? -1 : 1;
  const settle = climbSettle(wm);
  // the hind foot opposite the reaching forepaw steps up with the heave
  const stepping = n0(wm?.activeSide) === -s ? clamp(n0(wm?.heave), 0, 1) : 0;
  const lift = stepping;
  const contact = contactOf(o.contacts, s);
  const pt = (out.point ??= [0, 0, 0]);
  let cast = false;
  if (
    contact &&
    o.group &&
    castContact(o.camera, contact, hindPlaneZ(s, side, settle), pt, (out.ray ??= o.camera.position.clone()))
  ) {
    const v = (out.v ??= o.camera.position.clone());
    v.set(pt[0], pt[1], pt[2]);
    o.group.worldToLocal(v);
    out.x = v.x;
    out.y = v.y;
    out.z = v.z;
    cast = true;
  }
  if (!cast) {
    out.x = 0.32 * s;
    out.y = 0.35 + 0.16 * lift;
    out.z = 0.95;
  }
  out.x = mix(out.x, SEATED_FOOT[0] * s, settle);
  out.y = mix(out.y, SEATED_FOOT[1], settle);
  out.z = mix(out.z, SEATED_FOOT[2], settle);
  out.rx = (-1.28 + 0.32 * stepping) * (1 - settle);
  out.ry = 0.06 * s * (1 - settle);
  out.rz = 0;
  out.coil = clamp(n0(wm?.crouch) + 0.5 * n0(wm?.tuck), 0, 1);
  out.settle = settle;
  out.cast = cast;
  return out;
}

// The points of a climbing hind leg in the cat's frame: hip, a high coiled
// knee, the hock 56 % of the way to the foot (lower and further back while
// not settled) and the toes. foot: {x, y, z, coil, settle}.
export function climbHindLegPoints(s, foot, pts) {
  const [hip, knee, hock, toes] = pts;
  const coil = foot.coil;
  const free = 1 - foot.settle;
  hip[0] = 0.34 * s;
  hip[1] = 0.62;
  hip[2] = -0.18;
  knee[0] = 0.46 * s + 0.06 * coil * s;
  knee[1] = Math.max(0.88, foot.y + 0.14) + 0.14 * coil;
  knee[2] = 0.3 + 0.1 * coil;
  toes[0] = foot.x;
  toes[1] = foot.y;
  toes[2] = foot.z;
  lerp3(hock, knee, toes, 0.56);
  hock[1] -= 0.24 * free;
  hock[2] -= 0.18 * free;
  return pts;
}

const HIND_CLIMB_RADIUS = (t) => 0.185 * (1 - t) ** 1.25 + 0.078;

// Puts one hind foot on the window and draws its climbing leg (a fur tube
// in the cat group, built on first use).
export function poseWindowHindFoot(cat, foot, o) {
  const target = (foot.windowTarget ??= {});
  windowHindFoot({ ...o, s: foot.side, group: cat.cat, camera: cat.camera }, target);
  foot.group.position.set(target.x, target.y, target.z);
  foot.group.rotation.set(target.rx, target.ry, target.rz);
  foot.group.scale.set(0.7, 0.82, 0.65);
  foot.thigh.visible = false;
  if (!foot.climbLeg) {
    foot.climbLeg = createFlexibleTube(cat.THREE, cat.M.fur, 2);
    foot.climbLeg.userData.climbLeg = true;
    cat.cat.add(foot.climbLeg);
  }
  const path = (foot.climbPath ??= createLegPath());
  climbHindLegPoints(foot.side, target, path.pts);
  cat.updateTubeSurface(foot.climbLeg, path, HIND_CLIMB_RADIUS, [1, 0, 0]);
  foot.climbLeg.visible = true;
  if (foot.walkLeg) foot.walkLeg.visible = false;
  return target;
}

// Hides the climbing hind legs and forgets the climbing curves.
export function disposeWindowLegs(cat) {
  for (const foot of cat.hindFeet ?? []) if (foot.climbLeg) foot.climbLeg.visible = false;
  for (const paw of Object.values(cat.vPaws ?? {})) paw.climbCurve = null;
}
