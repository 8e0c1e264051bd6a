// The one list of brush surfaces that picking, the region textures and the
// shell fur share, in a fixed order: head, body, tail, then per side (left,
// then right as seen in the front preview) the outer ear, inner ear, front
// leg and its shoulder root, front paw pad, hind paw pad, and last the
// hidden walking hind legs.

export const REGION = Object.freeze({
  head: 0,
  body: 1,
  tail: 2,
  earOuter: 3,
  arm: 4,
  earInner: 5,
  paw: 6,
  walkLeg: 7,
});

// The pad of a foot group: the child drawn in the paw material.
function padOf(group, pawMaterial) {
  return group?.children?.find((c) => c.isMesh && c.material === pawMaterial && c.visible !== false) ?? null;
}

// Built once per renderer (the meshes live as long as it does); later calls
// return the same list even after region materials replaced the originals.
export function brushSurfaces(cat) {
  if (cat.brushSurfaceList) return cat.brushSurfaceList;
  const out = [];
  const add = (mesh, part, region) => {
    if (mesh?.isMesh) out.push({ mesh, part, region });
  };
  add(cat.headMesh, 'head', REGION.head);
  add(cat.bodyMesh, 'body', REGION.body);
  add(cat.tailMesh, 'tail', REGION.tail);
  const ears = [...(cat.ears ?? [])].sort((a, b) => a.side - b.side);
  const paws = cat.vPaws ?? {};
  const hind = [...(cat.hindFeet ?? [])].sort((a, b) => a.side - b.side);
  const pawMaterial = cat.M?.paw;
  [
    ['Left', -1, 'L'],
    ['Right', 1, 'R'],
  ].forEach(([name, side, key], i) => {
    const ear = ears.find((e) => e.side === side) ?? ears[i];
    add(ear?.outer, `ear${name}`, REGION.earOuter);
    add(ear?.inner, `earInner${name}`, REGION.earInner);
    add(paws[key]?.core, `arm${name}`, REGION.arm);
    add(paws[key]?.root, `arm${name}`, REGION.arm);
    add(padOf(paws[key]?.foot, pawMaterial) ?? paws[key]?.pad, `pawFront${name}`, REGION.paw);
    const foot = hind.find((h) => h.side === side) ?? hind[i];
    add(foot?.pad ?? padOf(foot?.group, pawMaterial), `pawBack${name}`, REGION.paw);
  });
  for (const foot of hind) add(foot.walkLeg, 'body', REGION.walkLeg);
  out.forEach((s, index) => {
    s.index = index;
  });
  if (cat.headMesh && cat.bodyMesh && cat.tailMesh) cat.brushSurfaceList = out;
  return out;
}
