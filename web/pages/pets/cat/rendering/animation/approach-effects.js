// The bump into the screen: a ring with six rays flashes at the impact in
// front of the head, and three gold stars circle the dizzy head. Both face
// the camera. Renderer function (`cat` is the cat renderer).
//
// updateApproachEffects(cat), hideApproachEffects(cat), disposeApproachEffects(cat)

const STAR_COLOUR = 0xffd35c;
const RING_COLOUR = 0xf4bb56;

function starGeometry(T, outer, inner) {
  const shape = new T.Shape();
  for (let i = 0; i < 10; i += 1) {
    const a = Math.PI / 2 + (i * Math.PI) / 5;
    const r = i % 2 ? inner : outer;
    if (i === 0) shape.moveTo(Math.cos(a) * r, Math.sin(a) * r);
    else shape.lineTo(Math.cos(a) * r, Math.sin(a) * r);
  }
  shape.closePath();
  return new T.ShapeGeometry(shape);
}

function build(cat) {
  const T = cat.THREE;
  const material = (color) =>
    new T.MeshBasicMaterial({ color, transparent: true, depthWrite: false, side: T.DoubleSide });
  const starShape = starGeometry(T, 0.125, 0.055);
  const stars = [0, 1, 2].map((i) => {
    const star = new T.Mesh(starShape, material(STAR_COLOUR));
    star.name = `impact-star-${i}`;
    star.renderOrder = 4;
    star.visible = false;
    cat.scene.add(star);
    return star;
  });
  const burst = new T.Group();
  burst.name = 'impact-burst';
  burst.visible = false;
  const burstMaterial = material(RING_COLOUR);
  const ringShape = new T.RingGeometry(0.27, 0.295, 48);
  const rayShape = new T.PlaneGeometry(0.035, 0.19);
  burst.add(new T.Mesh(ringShape, burstMaterial));
  for (let i = 0; i < 6; i += 1) {
    const a = (i * Math.PI) / 3;
    const ray = new T.Mesh(rayShape, burstMaterial);
    ray.position.set(Math.cos(a) * 0.38, Math.sin(a) * 0.38, 0);
    ray.rotation.z = a - Math.PI / 2;
    burst.add(ray);
  }
  for (const child of burst.children) child.renderOrder = 4;
  cat.scene.add(burst);
  return {
    stars,
    burst,
    burstMaterial,
    geometries: [starShape, ringShape, rayShape],
    head: new T.Vector3(),
    right: new T.Vector3(),
    toward: new T.Vector3(),
    v: new T.Vector3(),
  };
}

export function hideApproachEffects(cat) {
  const fx = cat.approachEffects;
  if (!fx) return;
  for (const star of fx.stars) star.visible = false;
  fx.burst.visible = false;
}

// Shows the effects for the approach packet on the cat, after the travel
// transform; anything else hides them.
export function updateApproachEffects(cat) {
  const wp = cat.windowPose;
  const impact = Math.max(0, Number(wp?.impact) || 0);
  const dizzy = Math.max(0, Number(wp?.dizzy) || 0);
  if (!wp?.desktop || wp.adventure !== 'desktopApproach' || (impact <= 0.001 && dizzy <= 0.001)) {
    hideApproachEffects(cat);
    return;
  }
  const fx = (cat.approachEffects ??= build(cat));
  const camera = cat.camera;
  cat.head.updateWorldMatrix(true, false);
  cat.head.getWorldPosition(fx.head);
  fx.right.set(1, 0, 0).applyQuaternion(camera.quaternion);
  fx.toward.copy(camera.position).sub(fx.head).normalize();
  const phase = Number(wp.dizzyPhase) || 0;
  fx.stars.forEach((star, i) => {
    star.visible = dizzy > 0.001;
    if (!star.visible) return;
    const a = 1.4 * phase + (2 * Math.PI * i) / 3;
    star.position
      .copy(fx.head)
      .addScaledVector(fx.v.set(0, 1, 0), 0.95 + 0.1 * Math.sin(a))
      .addScaledVector(fx.right, 0.63 * Math.cos(a))
      .addScaledVector(fx.toward, 0.24 * Math.sin(a));
    star.quaternion.copy(camera.quaternion);
    star.rotateZ(-0.6 * a);
    star.scale.setScalar(0.7 + 0.3 * dizzy);
    star.material.opacity = Math.min(1, dizzy);
  });
  fx.burst.visible = impact > 0.001;
  if (fx.burst.visible) {
    fx.burst.position.copy(fx.head).addScaledVector(fx.toward, 1.05);
    fx.burst.position.y += 0.12;
    fx.burst.quaternion.copy(camera.quaternion);
    fx.burst.scale.setScalar(1 + 0.8 * (1 - Math.min(1, impact)));
    fx.burstMaterial.opacity = 0.85 * Math.min(1, impact);
  }
}

export function disposeApproachEffects(cat) {
  const fx = cat.approachEffects;
  if (!fx) return;
  for (const star of fx.stars) {
    cat.scene.remove(star);
    star.material.dispose();
  }
  cat.scene.remove(fx.burst);
  fx.burstMaterial.dispose();
  for (const g of fx.geometries) g.dispose();
  cat.approachEffects = null;
}
