// The worn hats' animated parts, after the head and ears are posed: the
// tree hat's crown rocks with the ear twitches, the slouch hat's tip flexes
// behind the head's turns, and the ear-cap hat "earSanta" carries its ear
// sleeves on the animated ears (the head pass leans them outward under it,
// once). Oscillations rest under reduced motion.

// How far an ear-cap hat leans upright ears outward (radians).
export const EAR_CAP_LEAN = 0.32;
const ease = (rate, dt) => 1 - Math.exp(-rate * dt);
const clamp = (v, lo, hi) => Math.max(lo, Math.min(hi, v));
const finite = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

// The crown's roll for the ear twitches (flick + poke twitch + sigh flick).
export function crownRoll(twitch, reduced) {
  return reduced ? 0 : 0.15 * finite(twitch);
}

// One step of the slouch hat's flex: angle = roll + 0.55 yaw + 0.3 pitch,
// followed at rate 4; the tip lags behind by 2.5 x (follower - angle), at
// most 0.38 either way. Returns {follower, flex}.
export function slouchFlex(state, head, now, dt, reduced) {
  const angle = finite(head.roll) + 0.55 * finite(head.yaw) + 0.3 * finite(head.pitch);
  const follower = state.follower === null ? angle : state.follower + (angle - state.follower) * ease(4, dt);
  const lag = clamp(2.5 * (follower - angle), -0.38, 0.38);
  return { follower, flex: 0.45 + lag + (reduced ? 0 : 0.06 * Math.sin(now / 650)) };
}

function shownSlot(cat, style) {
  const slot = cat.hatSlots?.get(style);
  return cat.config?.santaHat && cat.config.hatStyle === style && slot?.visible && slot.children.length > 0
    ? slot
    : null;
}

function rockCrown(cat, reduced) {
  const slot = shownSlot(cat, 'tree');
  const crown = slot?.getObjectByName('hat-crown');
  if (!crown) return;
  const rest = (crown.userData.restRoll ??= crown.rotation.z);
  crown.rotation.z = rest + crownRoll(cat.earTwitch, reduced);
}

function flexSlouch(cat, now, dt, reduced) {
  const slot = shownSlot(cat, 'slouch');
  const state = (cat.slouchFlex ??= { follower: null });
  if (!slot) {
    state.follower = null;
    return;
  }
  const r = cat.head.rotation;
  const step = slouchFlex(state, { roll: r.z, yaw: r.y, pitch: r.x }, now, dt, reduced);
  state.follower = step.follower;
  slot.traverse((node) => {
    const influences = node.morphTargetInfluences;
    if (!node.isMesh || !influences?.length) return;
    const named = node.morphTargetDictionary?.flex;
    influences[Number.isInteger(named) ? named : 0] = step.flex;
  });
}

// The ear sleeves of "earSanta": each anchor takes its ear's place in the
// anchor's own parent space, so the sleeve rides the ear wherever the
// model's fitting put the hat.
function anchorEars(cat, slot) {
  const T = cat.THREE;
  const inverse = (cat.earAnchorScratch ??= new T.Matrix4());
  for (const ear of cat.ears ?? []) {
    const anchor = slot.getObjectByName(ear.side < 0 ? 'Left_ear_anchor' : 'Right_ear_anchor');
    if (!anchor?.parent) continue;
    ear.group.updateWorldMatrix(true, false);
    anchor.parent.updateWorldMatrix(true, false);
    inverse.copy(anchor.parent.matrixWorld).invert().multiply(ear.group.matrixWorld);
    inverse.decompose(anchor.position, anchor.quaternion, anchor.scale);
    anchor.updateMatrixWorld(true);
  }
}

// frame: the painted frame ({now, dt}).
export function animateHats(cat, frame) {
  if (!cat.head) return;
  const now = finite(frame?.now);
  const dt = Math.min(0.08, Math.max(0, finite(frame?.dt)));
  const reduced = Boolean(cat.reduceMotion);
  rockCrown(cat, reduced);
  flexSlouch(cat, now, dt, reduced);
  const ears = cat.config?.santaHat && cat.config.hatStyle === 'earSanta';
  const santa = ears ? shownSlot(cat, 'earSanta') : null;
  if (santa) anchorEars(cat, santa);
}
