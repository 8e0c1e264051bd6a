// The cat's silhouette for the snow layer: per screen column, the highest
// point covered by the coat (and what the cat wears on its head), the tail
// and the keyboard.

const COLUMNS = 96;

function sampleMesh(THREE, mesh, camera, out, maxSamples = 3200) {
  if (!mesh || !mesh.visible) return;
  const pos = mesh.geometry?.getAttribute?.('position');
  if (!pos) return;
  mesh.updateWorldMatrix(true, false);
  const step = Math.max(1, Math.ceil(pos.count / maxSamples));
  const v = new THREE.Vector3();
  for (let i = 0; i < pos.count; i += step) {
    v.fromBufferAttribute(pos, i).applyMatrix4(mesh.matrixWorld).project(camera);
    if (!Number.isFinite(v.x) || v.x < -1 || v.x > 1) continue;
    const col = Math.min(COLUMNS - 1, Math.floor(((v.x + 1) / 2) * COLUMNS));
    out[col] = Math.min(out[col], Math.max(0, (1 - v.y) / 2));
  }
}

// Shown on screen: the node and every parent up to the scene are visible.
function shown(node) {
  for (let n = node; n; n = n.parent) if (n.visible === false) return false;
  return true;
}

// What the cat wears on its head (the hats with their drape, the tree hat,
// the headphones), each shown mesh of it sampled into out.
function sampleHeadwear(THREE, cat, out) {
  const worn = [...(cat.hatSlots?.values() ?? []), cat.headphonesGroup];
  for (const root of worn) {
    if (!root || !shown(root)) continue;
    root.traverseVisible((node) => {
      if (node.isMesh) sampleMesh(THREE, node, cat.camera, out);
    });
  }
}

function smoothColumns(a) {
  const copy = a.slice();
  for (let i = 1; i < a.length - 1; i += 1) {
    if (copy[i - 1] < 1 && copy[i + 1] < 1) a[i] = Math.min(copy[i], (copy[i - 1] + copy[i + 1]) / 2);
  }
}

export function projectSnowSurface(cat, active, typing) {
  const THREE = cat.THREE;
  const top = new Array(COLUMNS).fill(1);
  const tail = new Array(COLUMNS).fill(1);
  const keyboard = new Array(COLUMNS).fill(1);
  for (const mesh of [cat.headMesh, cat.bodyMesh, ...(cat.ears ?? []).map((e) => e.outer)])
    sampleMesh(THREE, mesh, cat.camera, top);
  const coat = top.slice();
  sampleHeadwear(THREE, cat, top);
  sampleMesh(THREE, cat.tailMesh, cat.camera, tail);
  for (const key of cat.uniqueKeys ?? [])
    if (key.mesh.visible && key.mesh.parent?.visible !== false) sampleMesh(THREE, key.mesh, cat.camera, keyboard, 40);
  smoothColumns(top);
  smoothColumns(tail);
  smoothColumns(keyboard);
  for (let i = 0; i < COLUMNS; i += 1) if (coat[i] <= tail[i]) tail[i] = 1;
  const h = new THREE.Vector3();
  cat.headMesh.getWorldPosition(h).project(cat.camera);
  return {
    top,
    tail,
    keyboard,
    headX: (h.x + 1) / 2,
    headY: (1 - h.y) / 2,
    active: Boolean(active),
    typing: Boolean(typing),
  };
}
