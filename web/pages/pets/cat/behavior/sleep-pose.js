// Sleep poses the cat can be put into, and the blend into them.

import { smooth } from '../core/math.js';
import { WAKE_DURATION_MS, wakeMotion } from './wake-motion.js';

export const SLEEP_POSES = Object.freeze(
  [
    ['sleep', '直立打盹', 'upright'],
    ['sleepProne', '趴着睡', 'prone'],
    ['sleepSide', '侧躺睡', 'side'],
    ['sleepBack', '仰躺睡', 'back'],
  ].map(([id, label, pose]) => Object.freeze({ id, label, pose })),
);

export const WAKE_STATE = Object.freeze({ id: 'wake', label: '醒来' });

export function sleepPose(id) {
  return SLEEP_POSES.find((p) => p.id === id) ?? null;
}

// ---- the sleep pose blend ----

const FLOOR_POSES = new Set(['prone', 'side', 'back']);

// Per pose: whole-cat rotation, offset, and the body adjustments the pose solvers read.
const POSE_SHAPES = Object.freeze({
  prone: { rotX: 0, rotZ: 0, x: 0, z: 0.35, torsoHeight: 0.52, headDown: 0.94 },
  side: { rotX: 0, rotZ: Math.PI / 2, x: 1.1, z: 0.82, torsoHeight: 1, headDown: 0 },
  back: { rotX: -Math.PI / 2, rotZ: -Math.PI / 2, x: -0.65, z: 0.65, torsoHeight: 1, headDown: 0 },
});

// A small stateful blender from the upright seat into a floor pose and back.
// update() once per frame; apply()/ground() pose the cat's root object.
export class SleepPose {
  constructor() {
    this.pose = 'upright';
    this.amount = 0;
    this.weight = 0;
    this.layout = 0;
    this.wakeFrom = null; // {amount, pose}: replayed down by the wake motion's rise
    this.floor = 0;
    this.lift = 0;
  }

  get grounded() {
    return this.pose !== 'upright' && this.weight > 0.001;
  }

  get sideWeight() {
    return this.pose === 'side' ? this.weight : 0;
  }

  // asleep: the cat sleeps; requested: its sleep pose; wake: ms since waking (or null).
  update(asleep, requested, dt, reduced = false, wake = null) {
    const want = FLOOR_POSES.has(requested) ? requested : 'upright';
    const step = Number.isFinite(dt) && dt > 0 ? dt : 0;
    if (want !== this.pose && this.amount <= 0.25) this.pose = want;
    const waking = !asleep && Number.isFinite(wake) && wake >= 0 && wake < WAKE_DURATION_MS && this.wakeFrom;
    if (asleep) this.wakeFrom = null;
    else if (!this.wakeFrom && this.amount > 0.001 && Number.isFinite(wake) && wake < WAKE_DURATION_MS)
      this.wakeFrom = { amount: this.amount };
    if (waking) {
      const m = wakeMotion(wake, reduced);
      this.amount = this.wakeFrom.amount * (1 - m.rise);
    } else {
      // another floor pose asked for: back through upright first
      const target = asleep && this.pose !== 'upright' && want === this.pose ? 1 : 0;
      this.amount = reduced ? target : this.amount + (target - this.amount) * (1 - Math.exp(-5 * step));
      if (!asleep && (!Number.isFinite(wake) || wake >= WAKE_DURATION_MS)) this.wakeFrom = null;
    }
    if (this.amount < 0.0005) this.amount = 0;
    this.weight = smooth(0.25, 1, this.amount);
    const m = Number.isFinite(wake) && wake >= 0 ? wakeMotion(wake, reduced) : null;
    const keepAway =
      (asleep && this.pose !== 'upright') ||
      this.weight > 0.001 ||
      (m && m.active && (m.rise < 1 || m.stretch > 0.05) && this.wakeFrom);
    const layoutTarget = keepAway ? 1 : 0;
    this.layout = reduced ? layoutTarget : this.layout + (layoutTarget - this.layout) * (1 - Math.exp(-10 * step));
    return this;
  }

  shape() {
    return this.pose === 'upright' ? null : POSE_SHAPES[this.pose];
  }

  // The torso's height factor in the blended pose (a prone cat lies flat).
  get torsoHeight() {
    const shape = this.shape();
    return shape ? 1 + (shape.torsoHeight - 1) * this.weight : 1;
  }

  // How far the head comes down in the blended pose.
  get headDown() {
    const shape = this.shape();
    return shape ? shape.headDown * this.weight : 0;
  }

  // Rotates and moves the whole cat into the blended pose, and flattens the
  // torso (its vertical scale) for the pose.
  apply(cat, torso = null) {
    const shape = this.shape();
    if (!cat || !shape) return;
    const w = this.weight;
    cat.rotation.x += shape.rotX * w;
    cat.rotation.z += shape.rotZ * w;
    cat.position.x += shape.x * w;
    cat.position.z += shape.z * w;
    if (torso) torso.scale.y *= this.torsoHeight;
  }

  // The head's place in the pose: it rests lower on the flattened body.
  adjustHead(head) {
    if (head) head.position.y -= this.headDown;
  }

  // Lifts the cat so that its lowest vertex (the tail excluded) stays on the floor.
  ground(cat, lowest) {
    if (!cat || !this.grounded) {
      this.lift = 0;
      return 0;
    }
    const low = typeof lowest === 'function' ? lowest(cat) : lowestPoint(cat);
    this.lift = Number.isFinite(low) && low < this.floor ? this.floor - low : 0;
    cat.position.y += this.lift;
    return this.lift;
  }

  // A planted paw or tail point clamped above the floor.
  paw(cat, side, out) {
    if (out && Number.isFinite(out.y) && this.grounded) out.y = Math.max(out.y, this.floor + 0.02);
    return out;
  }

  // The pose's own tail curve, in world space: lying on its side the cat
  // curls its tail along the floor behind the rump and round in front of its
  // hind paws. Writes point f (0 root .. 1 tip) of a tail of the shape's
  // length and curl, from the world root at `clearance` above the floor,
  // into out; false when the pose has no curve of its own.
  tailPoint(out, root, f, length, curl, clearance) {
    if (this.pose !== 'side' || !out || !root) return false;
    const bend = Math.PI * f;
    out.x = root.x + (0.62 * Math.sin(bend) - 0.45 * curl * f * f) * length;
    out.y = root.y + (clearance - root.y) * smooth(0, 0.35, f);
    out.z = root.z + 0.75 * (1 - Math.cos(bend)) * length;
    out.y = Math.max(out.y, this.floor + 0.03);
    return true;
  }

  clearSurface(mesh, floor = this.floor) {
    const low = lowestPoint(mesh);
    return Number.isFinite(low) && low < floor ? floor - low : 0;
  }

  clearPaw(foot) {
    if (!foot || !this.grounded) return 0;
    const low = lowestPoint(foot);
    const lift = Number.isFinite(low) && low < this.floor ? this.floor - low : 0;
    if (lift > 0 && foot.position) foot.position.y += lift;
    return lift;
  }
}

// Lowest world height of an object's visible mesh vertices (its tail excluded).
function lowestPoint(root) {
  let low = Infinity;
  const visit = (node) => {
    if (!node || node.visible === false || node.userData?.isTail) return;
    const pos = node.geometry?.attributes?.position;
    const e = node.matrixWorld?.elements;
    if (pos && e) {
      for (let i = 0; i < pos.count; i += 1) {
        const x = pos.getX(i);
        const y = pos.getY(i);
        const z = pos.getZ(i);
        const wy = e[1] * x + e[5] * y + e[9] * z + e[13];
        if (wy < low) low = wy;
      }
    }
    for (const child of node.children ?? []) visit(child);
  };
  root?.updateMatrixWorld?.(true);
  visit(root);
  return low;
}
