// The props of the desktop actions: the small bird the cat chases and the
// litter pellets it leaves behind its rump. Both are hidden before every
// frame's passes and shown again by the travel step for the packets that
// have them. Renderer functions (`cat` is the cat renderer).

import { createPoopProps, pelletDrop } from './poop-props.js';

const REAR_ORIGIN = [0, 0.78, -1.04];

function buildBird(T) {
  const lambert = (color) => new T.MeshLambertMaterial({ color });
  const blue = lambert(0x57a6d9);
  const cream = lambert(0xfff0bb);
  const ink = lambert(0x202c42);
  const sphere = new T.SphereGeometry(1, 20, 14);
  const part = (material, scale, position) => {
    const mesh = new T.Mesh(sphere, material);
    mesh.scale.set(...scale);
    mesh.position.set(...position);
    return mesh;
  };
  const bird = new T.Group();
  bird.name = 'desktop-bird';
  bird.add(
    part(blue, [0.18, 0.13, 0.12], [0, 0, 0]),
    part(blue, [0.12, 0.12, 0.12], [0.14, 0.08, 0]),
    part(cream, [0.09, 0.035, 0.035], [0.25, 0.07, 0.03]),
    part(ink, [0.021, 0.021, 0.021], [0.19, 0.11, 0.105]),
  );
  const wings = [-1, 1].map((side) => {
    const pivot = new T.Group();
    pivot.position.set(-0.02, 0.06, 0.09 * side);
    pivot.add(part(blue, [0.13, 0.045, 0.23], [0, 0, 0.2 * side]));
    bird.add(pivot);
    return { pivot, side };
  });
  bird.visible = false;
  return {
    bird,
    wings,
    dispose() {
      sphere.dispose();
      for (const m of [blue, cream, ink]) m.dispose();
      bird.parent?.remove(bird);
    },
  };
}

// Hides the bird and the pellets; a new litter run (or a litter packet
// after another action) starts a fresh pile. Called before the passes.
export function prepareAdventureProps(cat) {
  if (cat.desktopBird) cat.desktopBird.bird.visible = false;
  if (cat.poopProps) cat.poopProps.group.visible = false;
  const wp = cat.windowPose;
  if (wp?.adventure === 'desktopPoop') {
    const run = wp.poopRunId ?? wp.start ?? wp.startedAt ?? null;
    if (!cat.poopDrop || cat.poopDrop.run !== run || cat.poopDrop.after) cat.poopDrop = newPile(run);
  } else if (cat.poopDrop) {
    cat.poopDrop.after = true;
  }
}

const newPile = (run) => ({ run, after: false, pellets: [] });

// The bird ahead of the cat, its position on the action's clock.
export function placeBird(cat, place) {
  const wp = cat.windowPose;
  const kit = (cat.desktopBird ??= buildBird(cat.THREE));
  if (!kit.bird.parent) cat.scene.add(kit.bird);
  const elapsed = Number(wp.elapsed) || 0;
  const reduced = Boolean(cat.reduceMotion);
  const ahead = 2.05 + (reduced ? 0 : 0.32 * Math.sin(elapsed / 570));
  const yaw = place.yaw;
  kit.bird.position.set(
    place.x + Math.sin(yaw) * ahead + (reduced ? 0 : 0.18 * Math.sin(elapsed / 310)),
    reduced ? 2.0 : 2.0 + 0.3 * Math.sin(elapsed / 430),
    place.z + Math.cos(yaw) * ahead,
  );
  kit.bird.rotation.set(0, yaw - Math.PI / 2, 0);
  const flap = Number(wp.birdFlap) || 0;
  for (const { pivot, side } of kit.wings) pivot.rotation.x = side * 0.9 * flap;
  kit.bird.visible = true;
}

// The pellets dropped so far behind the cat; each keeps the spot and the
// directions it first showed with.
export function placePellets(cat) {
  const wp = cat.windowPose;
  const T = cat.THREE;
  const props = (cat.poopProps ??= createPoopProps(T));
  if (!props.group.parent) cat.scene.add(props.group);
  const pile = (cat.poopDrop ??= newPile(wp.poopRunId ?? wp.start ?? null));
  props.opacity.value = Math.min(1, Math.max(0, Number.isFinite(wp.poopOpacity) ? wp.poopOpacity : 1));
  const elapsed = Number(wp.elapsed) || 0;
  cat.cat.updateWorldMatrix(true, false);
  let shown = 0;
  props.pieces.forEach((piece, i) => {
    const state = (pile.pellets[i] ??= { age: -Infinity, frame: null });
    const drop = pelletDrop(i, elapsed, state.age, cat.reduceMotion);
    state.age = drop.age;
    piece.mesh.visible = drop.visible;
    piece.shadow.visible = drop.visible;
    if (!drop.visible) return;
    if (!state.frame) {
      const origin = new T.Vector3(...REAR_ORIGIN);
      cat.cat.localToWorld(origin);
      const rear = new T.Vector3(0, 0, -1).transformDirection(cat.cat.matrixWorld);
      const side = new T.Vector3(1, 0, 0).transformDirection(cat.cat.matrixWorld);
      rear.y = 0;
      side.y = 0;
      rear.normalize();
      side.normalize();
      state.frame = { origin, rear, side };
    }
    const { origin, rear, side } = state.frame;
    const fall = drop.fall;
    const odd = i % 2 === 1;
    const back = (0.28 + 0.32 * i) * fall;
    const across = (odd ? 0.15 : -0.12) * fall;
    const height = piece.rest + Math.max(0.22, origin.y - piece.rest) * (1 - fall * fall);
    piece.mesh.position.set(
      origin.x + rear.x * back + side.x * across,
      height,
      origin.z + rear.z * back + side.z * across,
    );
    piece.mesh.rotation.set(0, Math.atan2(rear.x, rear.z) + (odd ? 0.28 : -0.18), 0);
    piece.shadow.position.set(piece.mesh.position.x, 0.047, piece.mesh.position.z);
    piece.shadow.rotation.copy(piece.mesh.rotation);
    const grow = 1.35 + (1 - 1.35) * fall;
    piece.shadow.scale.set(piece.shadow.userData.base[0] * grow, 1, piece.shadow.userData.base[1] * grow);
    shown += 1;
  });
  props.group.visible = shown > 0;
  return shown;
}

export function disposeAdventureProps(cat) {
  cat.desktopBird?.dispose();
  cat.poopProps?.dispose();
  cat.desktopBird = null;
  cat.poopProps = null;
  cat.poopDrop = null;
}
