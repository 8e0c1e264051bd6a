// The forelegs and the floor as obstacles for what the cat wears round its
// neck: each foreleg is a chain of capsules along its curve with a palm
// sphere at the paw, refreshed every frame; during desktop actions the floor
// lies at 0.06. A stitch inside a leg always leaves it forwards, towards the
// chest front, so a panel never splits across both sides of a leg.
//
// createNeckContact(T) -> {direction, floor, segments, update(cat), clampFloor(local, clearance),
//   floorTangent(local, direction), project(local, padding, includeFloor), drape(local, padding)}
// createNeckSurface(T) -> resolve(point, torso, head, contact, center, axis, outward) -> bool
// Points are {x, y, z} in the body mesh's local space, moved in place; the
// floor is a world height, so a point is held above it through the body's
// matrix (the walking body bobs, leans and carries the coat's proportions).

import { legCurvePoint } from '../rendering/cat-limbs.js';

const DESKTOP_FLOOR = 0.06;
const FLOOR_BAND = 0.025;
const SAMPLES = 13;
const BOUNDS_PAD = 0.15;
const EXIT_GAP = 0.001;

const smooth = (a, b, v) => {
  const t = Math.min(1, Math.max(0, (v - a) / (b - a)));
  return t * t * (3 - 2 * t);
};

// The walking foreleg's radius at sample i of 13.
export const walkLegRadius = (i) => 0.23 - 0.105 * (i / (SAMPLES - 1));

// Distance along the unit direction f from p (inside the capsule a-b of
// radius r) to where it leaves the capsule.
export function capsuleExit(p, f, a, b, r) {
  const ax = b.x - a.x;
  const ay = b.y - a.y;
  const az = b.z - a.z;
  const len2 = ax * ax + ay * ay + az * az;
  const sphereExit = (c) => {
    const ox = p.x - c.x;
    const oy = p.y - c.y;
    const oz = p.z - c.z;
    const bq = ox * f.x + oy * f.y + oz * f.z;
    const cq = ox * ox + oy * oy + oz * oz - r * r;
    return -bq + Math.sqrt(Math.max(0, bq * bq - cq));
  };
  if (len2 < 1e-12) return sphereExit(a);
  // the infinite cylinder first, then the end sphere on the side it left by
  const ox = p.x - a.x;
  const oy = p.y - a.y;
  const oz = p.z - a.z;
  const fa = (f.x * ax + f.y * ay + f.z * az) / len2;
  const oa = (ox * ax + oy * ay + oz * az) / len2;
  const fx = f.x - fa * ax;
  const fy = f.y - fa * ay;
  const fz = f.z - fa * az;
  const px = ox - oa * ax;
  const py = oy - oa * ay;
  const pz = oz - oa * az;
  const qa = fx * fx + fy * fy + fz * fz;
  let s = Infinity;
  if (qa > 1e-12) {
    const qb = px * fx + py * fy + pz * fz;
    const qc = px * px + py * py + pz * pz - r * r;
    s = (-qb + Math.sqrt(Math.max(0, qb * qb - qa * qc))) / qa;
  }
  const t = Number.isFinite(s) ? oa + s * fa : fa > 0 ? Infinity : -Infinity;
  if (t >= 0 && t <= 1) return s;
  return sphereExit(t > 1 ? b : a);
}

// The point of the segment a-b nearest p, as the parameter t in [0, 1], and
// the distance to it.
export function segmentDistance(p, a, b) {
  const ax = b.x - a.x;
  const ay = b.y - a.y;
  const az = b.z - a.z;
  const len2 = ax * ax + ay * ay + az * az;
  let t = len2 > 1e-12 ? ((p.x - a.x) * ax + (p.y - a.y) * ay + (p.z - a.z) * az) / len2 : 0;
  t = Math.min(1, Math.max(0, t));
  return { t, distance: Math.hypot(p.x - a.x - t * ax, p.y - a.y - t * ay, p.z - a.z - t * az) };
}

// The forelegs as capsules {a, b, radius} in world space: seated round a
// garment that needs the arm fit, each paw's typing curve with its rim radius
// (a paw reaching over the garment is left out); walking, the walking
// foreleg (moved by the travel transform when one applies); plus a palm
// sphere round each foot.
function legCapsules(T, cat) {
  const capsules = [];
  const box = new T.Box3();
  const size = new T.Vector3();
  const travel = cat.travelApplied && cat.contactMatrix ? cat.contactMatrix : null;
  const armFit = !cat.walking && cat.garmentArmFit;
  for (const paw of Object.values(cat.vPaws ?? {})) {
    if (armFit && paw.scarfCurve && !paw.overScarf) {
      const at = (t) => new T.Vector3().fromArray(legCurvePoint(paw.scarfCurve, t, [0, 0, 0]));
      const rim = paw.scarfRadius ?? (() => 0.12);
      for (let i = 0; i < SAMPLES - 1; i += 1)
        capsules.push({ a: at(i / 12), b: at((i + 1) / 12), radius: rim(i / 12) });
    } else if (!armFit && paw.walkPath) {
      const pts = [];
      for (let i = 0; i < SAMPLES; i += 1) {
        const p = paw.walkPath.point(i / (SAMPLES - 1));
        const v = new T.Vector3(p[0], p[1], p[2]);
        if (travel) v.applyMatrix4(travel);
        pts.push(v);
      }
      for (let i = 0; i < SAMPLES - 1; i += 1) capsules.push({ a: pts[i], b: pts[i + 1], radius: walkLegRadius(i) });
    } else continue;
    if (paw.foot) {
      paw.foot.updateWorldMatrix(true, true);
      box.setFromObject(paw.foot);
      if (!box.isEmpty()) {
        const centre = box.getCenter(new T.Vector3());
        box.getSize(size);
        capsules.push({ a: centre, b: centre, radius: Math.max(size.x, size.y, size.z) / 2 + 0.025 });
      }
    }
  }
  return capsules;
}

// The soft drape of a world point p (moved in place) over the capsules'
// end spheres, pushed along `forward`; true when it moved.
function drapeOver(segments, forward, p, padding) {
  let moved = false;
  for (const seg of segments) {
    const half = seg.a.distanceTo(seg.b) / 2;
    const r = seg.radius + padding + half;
    for (const c of half > 1e-9 ? [seg.a, seg.b] : [seg.a]) {
      const ox = p.x - c.x;
      const oy = p.y - c.y;
      const oz = p.z - c.z;
      const along = ox * forward.x + oy * forward.y + oz * forward.z;
      const across = Math.hypot(ox - along * forward.x, oy - along * forward.y, oz - along * forward.z);
      if (across >= r) continue;
      const front = Math.sqrt(r * r - across * across);
      if (along >= front) continue;
      const depth = front + along; // how far in from the limb's back
      const weight = smooth(0, padding / 2, r - across) * smooth(0, padding, depth);
      if (weight <= 0) continue;
      p.addScaledVector(forward, (front - along) * weight);
      moved = true;
    }
  }
  return moved;
}

export function createNeckContact(T) {
  const matrix = new T.Matrix4(); // body local -> world
  const inverse = new T.Matrix4();
  const world = new T.Vector3();
  const point = new T.Vector3();
  const box = new T.Box3();
  const forward = new T.Vector3(0, 0, 1); // world
  const direction = new T.Vector3(0, 0, 1); // body space
  const up = new T.Vector3();
  const segments = [];
  let floor = null; // world height
  let bodyScale = 1; // world length of a body-space unit

  const toWorld = (p) => world.set(p.x, p.y, p.z).applyMatrix4(matrix);
  const fromWorld = (p, w) => {
    point.copy(w).applyMatrix4(inverse);
    p.x = point.x;
    p.y = point.y;
    p.z = point.z;
  };

  function addSegment(a, b, radius) {
    const seg = { a: a.clone(), b: b.clone(), radius, box: new T.Box3() };
    seg.box.setFromPoints([seg.a, seg.b]).expandByScalar(radius + BOUNDS_PAD);
    segments.push(seg);
    box.union(seg.box);
  }

  const contact = {
    direction,
    get forward() {
      return forward;
    },
    get floor() {
      return floor;
    },
    segments,
    // Direct use (tests, other callers): the body matrix, the floor and the
    // capsules as {a, b, radius} in world space.
    set(bodyMatrix, floorHeight, capsules, forwardWorld = { x: 0, y: 0, z: 1 }) {
      matrix.copy(bodyMatrix);
      inverse.copy(matrix).invert();
      floor = Number.isFinite(floorHeight) ? floorHeight : null;
      bodyScale = Math.cbrt(Math.abs(matrix.determinant())) || 1;
      forward.set(forwardWorld.x, forwardWorld.y, forwardWorld.z).normalize();
      direction.copy(forward).transformDirection(inverse);
      segments.length = 0;
      box.makeEmpty();
      for (const c of capsules) addSegment(new T.Vector3().copy(c.a), new T.Vector3().copy(c.b), c.radius);
    },
    update(cat) {
      const body = cat.bodyMesh;
      body.updateWorldMatrix(true, false);
      const fwd = new T.Vector3(0, 0, 1).transformDirection(cat.cat.matrixWorld);
      contact.set(body.matrixWorld, cat.windowPose?.desktop ? DESKTOP_FLOOR : null, legCapsules(T, cat), fwd);
    },
    // Lifts a body-space point to the floor plane, or `clearance` (body
    // units, e.g. a charm's radius) above it; true when it moved.
    clampFloor(local, clearance = 0) {
      if (floor === null) return false;
      toWorld(local);
      const lowest = floor + (clearance > 0 ? clearance * bodyScale : 0);
      if (world.y >= lowest) return false;
      world.y = lowest;
      fromWorld(local, world);
      return true;
    },
    floorTangent(local, dir) {
      if (floor === null) return dir;
      toWorld(local);
      if (world.y - floor > FLOOR_BAND) return dir;
      // the direction in world space, its length kept
      const base = world.clone();
      up.set(local.x + dir.x, local.y + dir.y, local.z + dir.z)
        .applyMatrix4(matrix)
        .sub(base);
      if (up.y < 0) up.y = 0;
      if (up.lengthSq() < 1e-12) up.copy(forward).add(base);
      else up.add(base);
      up.applyMatrix4(inverse);
      dir.x = up.x - local.x;
      dir.y = up.y - local.y;
      dir.z = up.z - local.z;
      return dir;
    },
    project(local, padding = 0, includeFloor = true) {
      let moved = false;
      toWorld(local);
      if (segments.length && box.containsPoint(world)) {
        const p = world.clone();
        for (const seg of segments) {
          if (!seg.box.containsPoint(p)) continue;
          const r = seg.radius + padding;
          if (segmentDistance(p, seg.a, seg.b).distance >= r) continue;
          p.addScaledVector(forward, capsuleExit(p, forward, seg.a, seg.b, r) + EXIT_GAP);
          moved = true;
        }
        if (moved) fromWorld(local, p);
      }
      if (includeFloor && contact.clampFloor(local)) moved = true;
      return moved;
    },
    drape(local, padding = 0.12) {
      if (!segments.length) return false;
      toWorld(local);
      const p = world.clone();
      const moved = drapeOver(segments, forward, p, padding);
      if (moved) fromWorld(local, p);
      return moved;
    },
  };
  return contact;
}

// The neck surface resolver for garments of the walking cat: the union of
// the torso, the head and the legs resolved along one ray from the neck, so
// the chin and the shoulder never push a point back and forth.
export function createNeckSurface(T) {
  const dir = new T.Vector3();
  const probe = new T.Vector3();
  const from = new T.Vector3();

  const blocked = (p, torso, head) => {
    const a = { x: p.x, y: p.y, z: p.z };
    const b = { x: p.x, y: p.y, z: p.z };
    return torso.project(a) || head.project(b);
  };

  return function resolve(point, torso, head, contact, center, axis, outward) {
    contact.drape(point);
    if (outward) dir.set(outward.x, outward.y, outward.z);
    else dir.set(point.x - center.x, point.y - center.y, point.z - center.z);
    const ax = new T.Vector3(axis.x, axis.y, axis.z).normalize();
    dir.addScaledVector(ax, -dir.dot(ax));
    if (dir.lengthSq() < 1e-12) dir.set(1, 0, 0);
    dir.normalize();
    head.drape(point, dir);
    const inside = blocked(point, torso, head);
    contact.clampFloor(point);
    if (!inside) return false;
    contact.floorTangent(point, dir);
    if (dir.lengthSq() < 1e-12) dir.set(1, 0, 0);
    dir.normalize();
    from.set(point.x, point.y, point.z);
    const at = (s) => {
      probe.copy(from).addScaledVector(dir, s);
      contact.clampFloor(probe);
      return probe;
    };
    // double the distance while blocked, then bisect between the last
    // blocked and the first free distance
    let stuck = 0;
    let free = 0.02;
    while (blocked(at(free), torso, head) && free < 2) {
      stuck = free;
      free *= 2;
    }
    free = Math.min(free, 2);
    for (let i = 0; i < 12; i += 1) {
      const mid = (stuck + free) / 2;
      if (blocked(at(mid), torso, head)) stuck = mid;
      else free = mid;
    }
    at(free + 0.003);
    point.x = probe.x;
    point.y = probe.y;
    point.z = probe.z;
    for (let i = 0; i < 24 && blocked(point, torso, head); i += 1) {
      probe.set(point.x, point.y, point.z).addScaledVector(dir, 0.025);
      point.x = probe.x;
      point.y = probe.y;
      point.z = probe.z;
    }
    for (let i = 0; i < 6; i += 1) {
      let moved = contact.project(point, 0.12, false);
      if (torso.project(point)) moved = true;
      if (head.project(point)) moved = true;
      if (contact.clampFloor(point)) moved = true;
      if (!moved) break;
    }
    return true;
  };
}
