// The head at meals and at the litter spot during desktop travel: the meal
// targets and the mouth contact the travel aims at, one smooth rotation
// history over approach, stop and eating, the tongue lapping water or
// working at food, and the litter action's breathing, effort, inspecting,
// sniffing and burying nods.

import { clamp } from '../motion-curves.js';
import { num } from './follow.js';

// The head at the food: a bowl of food, a bowl of water, food on the floor.
export const MEAL_HEAD = Object.freeze({
  food: Object.freeze({ y: 1.04, z: 1.34, pitch: 0.68 }),
  water: Object.freeze({ y: 1.09, z: 1.34, pitch: 0.63 }),
  floor: Object.freeze({ y: 0.82, z: 1.34, pitch: 0.86 }),
});

// The meal target of a feeding packet.
export function mealTarget(p) {
  if (p?.mealSource !== 'bowl') return MEAL_HEAD.floor;
  return p.mealKind === 'water' ? MEAL_HEAD.water : MEAL_HEAD.food;
}

const LITTER_BEAT_MS = 420;
const BURY_FROM_MS = 11000;

// The litter action on the walking head (a desktopPoop packet), added into
// out {x, y, z, pitch, yaw, roll}.
export function litterHead(p, reduced, out) {
  if (p?.adventure !== 'desktopPoop') return out;
  const breath = num(p.poopBreath);
  const effort = num(p.poopEffort);
  const sway = num(p.poopSway);
  const inspect = num(p.poopInspect);
  const sniff = num(p.poopSniff);
  const bury = num(p.poopBury);
  out.y += 0.012 * breath - 0.025 * effort;
  out.pitch += 0.055 * effort + 0.012 * breath;
  out.yaw += 0.035 * sway;
  out.roll += 0.018 * sway;
  out.y -= 0.6 * inspect + 0.055 * sniff + 0.18 * bury;
  out.z += 0.28 * inspect + 0.045 * sniff;
  out.pitch += 0.55 * inspect + 0.065 * sniff + 0.16 * bury;
  if (bury > 0 && !reduced) {
    const beat = ((num(p.elapsed) - BURY_FROM_MS) / LITTER_BEAT_MS) * 2 * Math.PI;
    const nod = Math.sin(beat - 0.65) * bury;
    const glance = Math.sin(beat / 2) * bury;
    out.y += 0.035 * nod;
    out.z += 0.025 * nod;
    out.pitch += 0.075 * nod;
    out.yaw += 0.1 * glance;
    out.roll += 0.035 * glance;
  }
  return out;
}

// The tongue at a meal (eat time t in seconds, the followed eating amount
// `blend`): lapping water from 1.3 s to 4.8 s, or out while eating food.
// Returns {position, scale} or null (hidden).
export function mealTongue(p, blend, reduced) {
  if (p?.adventure !== 'desktopFeed' || !(blend > 0.5)) return null;
  const t = num(p.eatTime);
  if (p.mealKind === 'water') {
    if (reduced || t < 1.3 || t > 4.8) return null;
    const lap = Math.max(0, Math.sin((t - 1.3) * 8 * Math.PI));
    if (lap <= 0) return null;
    return { position: [0, -0.43, 0.65 + 0.045 * lap], scale: [0.045, 0.035, 0.04 + 0.045 * lap] };
  }
  const chew = reduced ? 0 : Math.max(0, Math.sin(16 * t));
  return { position: [0, -0.43, 0.68], scale: [0.055, 0.065 + 0.025 * chew, 0.035] };
}

// Before eating starts, the mouth contact the travel aims at: the head at
// the meal target (position, rotation and matrix in the world), with the
// neck's fix of the upper-body shear at that height. Written to
// r.feedingContact; cleared outside a meal.
export function predictFeedingContact(r, frame, x) {
  const p = r.windowPose;
  if (p?.adventure !== 'desktopFeed') {
    r.feedingContact = null;
    return null;
  }
  if (num(p.eating) > 0.01 && r.feedingContact) return r.feedingContact;
  const T = r.THREE;
  const target = mealTarget(p);
  const c = (r.feedingContactScratch ??= {
    position: new T.Vector3(),
    rotation: new T.Euler(),
    quaternion: new T.Quaternion(),
    matrix: new T.Matrix4(),
    local: new T.Matrix4(),
    fix: new T.Matrix4(),
    scale: new T.Vector3(),
  });
  c.rotation.set(target.pitch, 0, 0, 'XYZ');
  c.quaternion.setFromEuler(c.rotation);
  c.position.set(num(x), target.y, target.z);
  c.local.compose(c.position, c.quaternion, c.scale.copy(r.head.scale));
  const sideways = num(frame.sx);
  const forward = num(frame.fwd);
  const y0 = target.y;
  c.fix.set(1, -sideways, 0, sideways * y0, 0, 1, 0, 0, 0, -forward, 1, forward * y0, 0, 0, 0, 1);
  const upper = r.headFix.parent;
  upper.updateWorldMatrix(true, false);
  c.matrix.multiplyMatrices(upper.matrixWorld, c.fix).multiply(c.local);
  const contact = (r.feedingContactValue ??= {
    position: new T.Vector3(),
    rotation: new T.Quaternion(),
    matrix: new T.Matrix4(),
  });
  contact.matrix.copy(c.matrix);
  contact.matrix.decompose(contact.position, contact.rotation, c.scale);
  r.feedingContact = contact;
  return contact;
}

// One smooth rotation history through a meal: a kept orientation slerps
// towards the computed one at ease(8) and replaces it. Returns whether the
// filter ran.
export function filterMealHead(r, frame, head) {
  const p = r.windowPose;
  if (p?.adventure !== 'desktopFeed') {
    r.mealHeadQuaternion = null;
    return false;
  }
  if (!r.mealHeadQuaternion) {
    r.mealHeadQuaternion = head.quaternion.clone();
    return true;
  }
  r.mealHeadQuaternion.slerp(head.quaternion, frame.ease(8));
  head.quaternion.copy(r.mealHeadQuaternion);
  return true;
}

// The followed eating amount (feedingBlend) at ease(12).
export function followFeeding(r, frame) {
  const p = r.windowPose;
  const eating = p?.adventure === 'desktopFeed' ? clamp(num(p.eating), 0, 1) : 0;
  r.feedingBlend = num(r.feedingBlend) + (eating - num(r.feedingBlend)) * frame.ease(12);
  return r.feedingBlend;
}
