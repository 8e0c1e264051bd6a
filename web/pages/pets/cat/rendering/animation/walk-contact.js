// Paws on a window edge: the window's top edge is a line across the pet
// window's canvas, so every paw of a cat walking along it is moved along
// its depth plane until its sole sits on that screen line. Far and near
// paws then land on one edge line instead of dangling below or above it.

const SOLE_ANCHOR = [0, 0.003, 0.84];
const SOLE_HEIGHT = 0.11 - 0.003;

// The screen height (normalised device y) of the walking sole; also where
// the window's top edge meets the canvas when the window is placed by it.
export function projectWalkSole(cat, v) {
  v.set(SOLE_ANCHOR[0], SOLE_ANCHOR[1], SOLE_ANCHOR[2]).project(cat.camera);
  return v.y;
}

// Moves the world point `p` of a paw centre (lifted by `lift` off the
// ground) so that its sole projects onto the edge line; `v` is scratch.
export function alignWalkContact(cat, p, lift, v) {
  const edge = projectWalkSole(cat, v);
  const rise = SOLE_HEIGHT + Math.max(0, lift);
  v.set(p.x, p.y - rise, p.z).project(cat.camera);
  if (!(v.z > -1 && v.z < 1)) return p;
  v.y = edge;
  v.unproject(cat.camera);
  p.set(v.x, v.y + rise, v.z);
  return p;
}
