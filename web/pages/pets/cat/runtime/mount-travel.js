// A mounted cat's travel members: what the pet page reports about a cat on
// its way (functions of the mount context `m`, see mount-cat.js).

// Screen-space bounds of a world box, projected through the camera, in
// the canvas's client pixels.
function projectedBox(r, box, out, v) {
  const rect = r.canvas.getBoundingClientRect?.() ?? { width: r.lastSize?.width ?? 0, height: r.lastSize?.height ?? 0 };
  let left = Infinity; let right = -Infinity; let top = Infinity; let bottom = -Infinity;
  for (let i = 0; i < 8; i += 1) {
    v.set(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z).project(r.camera);
    const x = ((v.x + 1) / 2) * rect.width;
    const y = ((1 - v.y) / 2) * rect.height;
    left = Math.min(left, x); right = Math.max(right, x); top = Math.min(top, y); bottom = Math.max(bottom, y);
  }
  out.left = left; out.right = right; out.top = top; out.bottom = bottom;
  return out;
}

export function travelMembers(m) {
  const { r } = m;
  const THREE = r.THREE;
  const v = new THREE.Vector3();
  const box = new THREE.Box3();
  return {
    // The walking state of the last painted frame, for hosts and tests.
    travelStatus() {
      if (m.disposed) return null;
      r.scene.updateMatrixWorld(true);
      r.bodyMesh.geometry.computeBoundingBox();
      box.setFromObject(r.bodyMesh);
      const paws = ['L', 'R'].map((side) => {
        r.vPaws[side].foot.getWorldPosition(v);
        return { x: v.x, y: v.y, z: v.z };
      });
      const head = r.head.getWorldPosition(new THREE.Vector3());
      const centre = box.getCenter(new THREE.Vector3());
      return {
        walking: Boolean(r.walking),
        desktop: Boolean(r.windowPose?.desktop),
        adventure: r.windowPose?.adventure ?? null,
        heading: Number.isFinite(r.adventureHeading) ? r.adventureHeading : null,
        keyboardShown: Boolean(r.keyboardGroup?.visible),
        body: { x: box.max.x - box.min.x, y: box.max.y - box.min.y, z: box.max.z - box.min.z },
        headLead: { x: head.x - centre.x, z: head.z - centre.z },
        paws,
        hindLegs: (r.hindFeet ?? []).map((f) => f.walkLeg.visible),
        screen: projectedBox(r, box, {}, v),
      };
    },
  };
}
