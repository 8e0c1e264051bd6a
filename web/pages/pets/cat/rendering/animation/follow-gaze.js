// Following the pointer on the desktop: while the cat follows the pointer
// (or walks to its food) the pointer's screen point is cast into the scene,
// onto the floor, or above the horizon onto a plane facing the camera
// through the head, and the head turns and nods towards it from the neck;
// the eyes take what the head has not turned yet.

import { clamp, smooth } from '../motion-curves.js';
import { num } from './follow.js';

const FOLLOWING = new Set(['desktopFollow', 'desktopFeed']);
export const FLOOR_Y = 0.08;

// The packet's pointer as canvas u, v (0..1, v down), or null.
export function packetCursor(wp) {
  const c = wp?.cursor;
  if (!c || typeof c !== 'object') return null;
  const u = Number.isFinite(c.u) ? c.u : c.x;
  const v = Number.isFinite(c.v) ? c.v : c.y;
  return Number.isFinite(u) && Number.isFinite(v) ? { u, v } : null;
}

// Turn and nod (radians) that aim from the neck at a target given in the
// neck's coordinates (x right, y up, z forward). Feeding keeps the turn
// small so that food below the muzzle never swivels the head.
export function followAngles(x, y, z, feeding) {
  const turn = feeding ? clamp(Math.atan2(x, Math.max(0.55, z)), -0.4, 0.4) : clamp(Math.atan2(x, z), -1.15, 1.15);
  const nod = clamp(Math.atan2(-y, Math.hypot(x, z)), -0.45, 0.8);
  return { turn, nod };
}

// Where the ray through the canvas point (u, v) meets the floor plane, or,
// when it runs above the horizon (or meets the floor beyond `far`), the
// plane through `through` facing the camera. Writes into out (a Vector3);
// false when neither plane is met.
export function castPointer(camera, u, v, through, out, scratch, far = 60) {
  camera.getWorldPosition(scratch.origin);
  const o = scratch.origin;
  const d = scratch.dir
    .set(u * 2 - 1, 1 - v * 2, 0.5)
    .unproject(camera)
    .sub(o)
    .normalize();
  if (d.y < -1e-6) {
    const t = (FLOOR_Y - o.y) / d.y;
    if (t > 0 && t < far) {
      out.copy(o).addScaledVector(d, t);
      return true;
    }
  }
  // the camera-facing plane through the head
  camera.getWorldDirection(scratch.normal);
  const n = scratch.normal;
  const denom = n.dot(d);
  if (Math.abs(denom) < 1e-6) return false;
  const t = scratch.dir2.copy(through).sub(o).dot(n) / denom;
  if (!(t > 0)) return false;
  out.copy(o).addScaledVector(d, t);
  return true;
}

// The head pass's pointer following on the desktop (renderer `r`). Returns
// {pitch, yaw, roll, weight, eyes {x, y}} to set on the head (in Y-X-Z
// order), or null when the cat does not follow (the follow angles are
// cleared then).
export function updateFollowGaze(r, frame, head) {
  const wp = r.windowPose;
  const cursor = wp?.desktop && FOLLOWING.has(wp.adventure) ? packetCursor(wp) : null;
  const eating = clamp(num(wp?.eating), 0, 1);
  const feeding = wp?.adventure === 'desktopFeed';
  // Not while eating: the meal pose (its pitch, chew and fading turns) takes
  // the head as the cat eats, and once the meal has begun the follow angles
  // are let go for good late in it.
  const begun = feeding && (eating > 0.01 || num(wp?.eatTime) > 0);
  const weight = begun ? (1 - eating) * (1 - smooth(4.85, 5.45, num(wp?.eatTime))) : 1;
  if (!cursor || !head?.parent || weight <= 0) {
    r.followHeadTurn = null;
    r.followHeadNod = null;
    return null;
  }
  const T = r.THREE;
  const s = (r.followScratch ??= {
    origin: new T.Vector3(),
    dir: new T.Vector3(),
    dir2: new T.Vector3(),
    normal: new T.Vector3(),
    target: new T.Vector3(),
    neck: new T.Vector3(),
    through: new T.Vector3(),
    inv: new T.Matrix4(),
    result: { pitch: 0, yaw: 0, roll: 0, weight: 1, eyes: { x: 0, y: 0 }, turn: 0, nod: 0 },
  });
  head.parent.updateWorldMatrix(true, false);
  // the head's neck in the world this frame (before the travel transform)
  s.neck.copy(head.position);
  head.parent.localToWorld(s.neck);
  // the travel transform of the last frame carries the drawn cat: the
  // pointer is taken back into the untravelled scene the passes pose
  const travel = r.contactMatrix ?? null;
  const through = s.through.copy(s.neck);
  if (travel) through.applyMatrix4(travel);
  const hit = castPointer(r.camera, cursor.u, cursor.v, through, s.target, s);
  if (!hit) {
    r.followHeadTurn = null;
    r.followHeadNod = null;
    return null;
  }
  if (travel) s.target.applyMatrix4(s.inv.copy(travel).invert());
  head.parent.worldToLocal(s.target);
  const x = s.target.x - head.position.x;
  const y = s.target.y - head.position.y;
  const z = s.target.z - head.position.z;
  const aim = followAngles(x, y, z, feeding);
  // followers start from the head's current rotation
  if (r.followHeadTurn === null || r.followHeadTurn === undefined) r.followHeadTurn = num(head.rotation.y);
  if (r.followHeadNod === null || r.followHeadNod === undefined) r.followHeadNod = num(head.rotation.x);
  r.followHeadTurn += (aim.turn - r.followHeadTurn) * frame.ease(feeding ? 5 : 10);
  r.followHeadNod += (aim.nod - r.followHeadNod) * frame.ease(feeding ? 6 : 9);
  const out = s.result;
  out.turn = aim.turn;
  out.nod = aim.nod;
  out.pitch = r.followHeadNod;
  out.yaw = r.followHeadTurn;
  out.roll = 0;
  out.weight = weight;
  // the eyes look at the target too (a nod down is a gaze down)
  out.eyes.x = clamp(1.4 * aim.turn, -1, 1);
  out.eyes.y = clamp(1.4 * aim.nod, -1, 1);
  return out;
}
