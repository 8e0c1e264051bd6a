// Cat-only pictures of a mounted cat: everything but the cat and its paws
// hidden, the head straightened, the cat's world box framed by an
// orthographic front camera; everything restored afterwards.

function visibleBox(THREE, roots) {
  const box = new THREE.Box3();
  const part = new THREE.Box3();
  for (const root of roots) {
    root.updateMatrixWorld(true);
    root.traverseVisible((node) => {
      if (!node.isMesh || node.userData?.furShell || !node.geometry) return;
      if (!node.geometry.boundingBox) node.geometry.computeBoundingBox();
      part.copy(node.geometry.boundingBox).applyMatrix4(node.matrixWorld);
      if (Number.isFinite(part.min.x) && Number.isFinite(part.max.x)) box.union(part);
    });
  }
  return box;
}

export function captureCatOnly(r, now) {
  const THREE = r.THREE;
  r.renderFrame(now, true);
  const pawParts = new Set();
  for (const paw of Object.values(r.vPaws ?? {}))
    for (const n of [paw.rim, paw.core, paw.root, paw.foot]) if (n) pawParts.add(n);
  const hidden = [];
  for (const root of r.scene.children) {
    if (root === r.cat || pawParts.has(root) || root.isLight || !root.visible) continue;
    root.visible = false;
    hidden.push(root);
  }
  const head = r.head;
  const headRotation = head ? head.rotation.clone() : null;
  if (head) head.rotation.set(0, 0, 0);
  try {
    const box = visibleBox(THREE, [r.cat, ...pawParts]);
    const fur = r.furSettings?.enabled
      ? (r.furSettings.style === 'short' ? 0.24 : 0.4) * (r.furSettings.length ?? 1)
      : 0.05;
    box.expandByScalar(fur);
    const size = box.getSize(new THREE.Vector3());
    const centre = box.getCenter(new THREE.Vector3());
    const canvas = r.renderer.domElement;
    const aspect = canvas.width / Math.max(1, canvas.height) || 1;
    const half = Math.max(size.y, size.x / aspect) * 0.58;
    const camera = new THREE.OrthographicCamera(-half * aspect, half * aspect, half, -half, 0.1, 40 + size.z);
    camera.position.set(centre.x, centre.y, box.max.z + 10);
    camera.lookAt(centre);
    camera.updateMatrixWorld();
    r.scene.updateMatrixWorld(true);
    r.renderer.render(r.scene, camera);
    return canvas.toDataURL('image/png');
  } finally {
    for (const root of hidden) root.visible = true;
    if (head && headRotation) head.rotation.copy(headRotation);
  }
}
