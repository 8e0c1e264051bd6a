// Smooth hand-overs between queued actions: when a queued packet brings a
// new queue token, the pose on screen is captured and the freshly computed
// poses of the next frames are blended from it, so the body does not jump
// from one action to the next. Animation clocks keep running under the
// blend. A manual transition (`startPoseTransition`) does the same for a
// pose change on the desk, the tail included.
// Renderer methods (`this` is the cat renderer).

const QUEUED_MS = 650;
const ROUTED_MS = 220;
const REDUCED_MS = 120;

const smoothstep = (t) => {
  const x = Math.min(1, Math.max(0, t));
  return x * x * (3 - 2 * x);
};

// The parts a transition blends: the self-updating nodes under the travel
// roots (the cat group and the front paws' parts) and the moving surfaces.
function blendTargets(cat, withTail) {
  const roots = [cat.cat];
  for (const paw of Object.values(cat.vPaws ?? {})) roots.push(paw.rim, paw.core, paw.root, paw.foot);
  const nodes = [];
  for (const root of roots.filter(Boolean))
    root.traverse((node) => {
      if (node.matrixAutoUpdate) nodes.push(node);
    });
  const meshes = [cat.bodyMesh];
  for (const paw of Object.values(cat.vPaws ?? {})) meshes.push(paw.rim, paw.core);
  for (const foot of cat.hindFeet ?? []) meshes.push(foot.walkLeg);
  if (withTail) meshes.push(cat.tailMesh);
  const arrays = meshes
    .filter((m) => m?.geometry?.getAttribute?.('position'))
    .map((m) => m.geometry.getAttribute('position'));
  return { nodes, arrays };
}

// A copy of the pose of the targets.
export function capturePose(cat, withTail = false) {
  const { nodes, arrays } = blendTargets(cat, withTail);
  return {
    nodes: new Map(nodes.map((n) => [n, [n.position.clone(), n.quaternion.clone(), n.scale.clone()]])),
    arrays: new Map(arrays.map((a) => [a, Float32Array.from(a.array)])),
  };
}

// The blend weight of a transition at `now`: 1 at its start, 0 at its end.
export function transitionWeight(transition, now) {
  return 1 - smoothstep((now - transition.start) / transition.duration);
}

// The fresh pose of a transition's own parts, in buffers made once per
// transition (node and surface lists with their copies side by side), so
// the frames of a running transition allocate nothing.
function freshBuffer(from) {
  const nodes = [...from.nodes.keys()];
  const attributes = [...from.arrays.keys()];
  return {
    from,
    nodes,
    positions: nodes.map((n) => n.position.clone()),
    quaternions: nodes.map((n) => n.quaternion.clone()),
    scales: nodes.map((n) => n.scale.clone()),
    attributes,
    values: attributes.map((a) => new Float32Array(a.array.length)),
    held: false,
  };
}

// Takes the freshly posed parts into the buffer.
function captureFresh(buffer) {
  const { nodes, positions, quaternions, scales, attributes, values } = buffer;
  for (let i = 0; i < nodes.length; i += 1) {
    positions[i].copy(nodes[i].position);
    quaternions[i].copy(nodes[i].quaternion);
    scales[i].copy(nodes[i].scale);
  }
  for (let i = 0; i < attributes.length; i += 1) {
    const array = attributes[i].array;
    if (values[i].length !== array.length) values[i] = new Float32Array(array.length);
    values[i].set(array);
  }
  buffer.held = true;
}

// Blends the parts from the buffer's fresh pose towards the captured one.
function blendFresh(buffer, weight) {
  const { from, nodes, positions, quaternions, scales, attributes, values } = buffer;
  for (let i = 0; i < nodes.length; i += 1) {
    const old = from.nodes.get(nodes[i]);
    nodes[i].position.lerpVectors(positions[i], old[0], weight);
    nodes[i].quaternion.slerpQuaternions(quaternions[i], old[1], weight);
    nodes[i].scale.lerpVectors(scales[i], old[2], weight);
  }
  for (let i = 0; i < attributes.length; i += 1) {
    const attribute = attributes[i];
    const fresh = values[i];
    const old = from.arrays.get(attribute);
    const out = attribute.array;
    if (old.length !== fresh.length || out.length !== fresh.length) continue;
    for (let k = 0; k < fresh.length; k += 1) out[k] = fresh[k] + (old[k] - fresh[k]) * weight;
    attribute.needsUpdate = true;
  }
}

// Puts the buffer's fresh pose back.
function restoreFresh(buffer) {
  const { nodes, positions, quaternions, scales, attributes, values } = buffer;
  for (let i = 0; i < nodes.length; i += 1) {
    nodes[i].position.copy(positions[i]);
    nodes[i].quaternion.copy(quaternions[i]);
    nodes[i].scale.copy(scales[i]);
  }
  for (let i = 0; i < attributes.length; i += 1) {
    const attribute = attributes[i];
    if (attribute.array.length !== values[i].length) continue;
    attribute.array.set(values[i]);
    attribute.needsUpdate = true;
  }
  buffer.held = false;
}

function undoBlend(cat) {
  const buffer = cat.queueBlendFresh;
  if (!buffer?.held) return;
  restoreFresh(buffer);
}

// A transition started by the mount or the action controller.
export function startPoseTransition(now, duration = 280) {
  if (this.sm?.dragging || this.isDragging) return false;
  undoBlend(this);
  this.poseTransition = {
    from: capturePose(this, true),
    start: now,
    duration: this.reduceMotion ? REDUCED_MS : duration,
    manual: true,
  };
  return true;
}

// Before the passes: a new queue token captures the pose on screen; the
// previous frame's blend is undone so the passes start from their own pose.
export function prepareQueueTransition(now) {
  const wp = this.windowPose;
  let key = wp?.queueToken ?? null;
  // after a queued packet: "off" until the hand-over back has played
  if (key === null && this.queueKey != null) {
    const handingBack = this.queueKey === 'off' && this.poseTransition && !this.poseTransition.manual;
    if (this.queueKey !== 'off' || handingBack) key = 'off';
  }
  if (this.sm?.dragging || this.isDragging) {
    undoBlend(this);
    this.poseTransition = null;
    this.queueKey = key;
    return;
  }
  if (key === null) {
    undoBlend(this);
    if (this.poseTransition && !this.poseTransition.manual) this.poseTransition = null;
    this.queueKey = null;
    return;
  }
  if (key === this.queueKey) {
    undoBlend(this);
    return;
  }
  const duration = this.reduceMotion ? REDUCED_MS : Number.isFinite(wp?.routeSeed) ? ROUTED_MS : QUEUED_MS;
  const from = capturePose(this, false);
  undoBlend(this);
  this.poseTransition = { from, start: now, duration, manual: false };
  this.queueKey = key;
}

// After the travel transform: the fresh pose is kept (to be put back before
// the next frame's passes) and the parts are blended towards the captured pose.
export function applyQueueTransition(now) {
  const transition = this.poseTransition;
  if (!transition) return;
  if (now - transition.start >= transition.duration) {
    this.poseTransition = null;
    return;
  }
  const weight = transitionWeight(transition, now);
  if (this.queueBlendFresh?.from !== transition.from) this.queueBlendFresh = freshBuffer(transition.from);
  captureFresh(this.queueBlendFresh);
  blendFresh(this.queueBlendFresh, weight);
}
