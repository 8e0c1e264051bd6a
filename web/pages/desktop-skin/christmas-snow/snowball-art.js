// How the snowballs and snowmen look: lumpy lit snow spheres with a soft
// blue shadow under resting ones, snowmen with a pear-shaped body, coal
// eyes, blush, a swaying red scarf, stick arms and a carrot nose, and the
// tumbling pieces of a burst snowman. Built once; `update` places them
// from the engine's lists each frame (screen pixels, y down).

import { MAX_ORBS, MAX_FIGURES, PROFILE, ACCESSORY_PIECES } from './snowball-craft.js';

const Z = 18;
const MAX_PIECES = ACCESSORY_PIECES.length * MAX_FIGURES;

// A sphere with a fixed, gentle lumpiness.
function lumpySphere(THREE) {
  const geometry = new THREE.IcosahedronGeometry(1, 2);
  const p = geometry.getAttribute('position');
  for (let i = 0; i < p.count; i += 1) {
    const x = p.getX(i);
    const y = p.getY(i);
    const z = p.getZ(i);
    const k = 1 + 0.05 * Math.sin(7.1 * x + 3.3 * y) * Math.cos(5.7 * z + 1.9 * x);
    p.setXYZ(i, x * k, y * k, z * k);
  }
  geometry.computeVertexNormals();
  return geometry;
}

function snowmanTemplate(THREE, parts) {
  const group = new THREE.Group();
  const snow = parts.snow;
  const ball = (r, y) => {
    const m = new THREE.Mesh(parts.sphere, snow);
    m.scale.setScalar(r);
    m.position.y = y;
    group.add(m);
    return m;
  };
  // The two lower balls make one pear-shaped body (radii in base radii).
  ball(1, PROFILE.belly);
  ball(0.83, PROFILE.chest);
  ball(0.75, PROFILE.head);
  const coal = (x, y, z, r = 0.09) => {
    const m = new THREE.Mesh(parts.sphere, parts.coal);
    m.scale.setScalar(r);
    m.position.set(x, y, z);
    group.add(m);
  };
  coal(-0.26, PROFILE.head + 0.14, 0.66);
  coal(0.26, PROFILE.head + 0.14, 0.66);
  coal(0, PROFILE.chest, 0.82, 0.08);
  coal(0, PROFILE.belly + 0.18, 0.98, 0.08);
  for (const x of [-0.42, 0.42]) {
    const blush = new THREE.Mesh(parts.disc, parts.blush);
    blush.scale.setScalar(0.13);
    blush.position.set(x, PROFILE.head - 0.06, 0.64);
    group.add(blush);
  }
  const nose = new THREE.Mesh(parts.cone, parts.carrot);
  nose.scale.set(0.1, 0.42, 0.1);
  nose.rotation.x = Math.PI / 2;
  nose.position.set(0, PROFILE.head, 0.9);
  group.add(nose);
  const scarf = new THREE.Mesh(parts.torus, parts.scarf);
  scarf.scale.set(0.68, 0.68, 0.9);
  scarf.rotation.x = Math.PI / 2;
  scarf.position.y = PROFILE.head - 0.6;
  group.add(scarf);
  const tail = new THREE.Group();
  tail.position.set(0.35, PROFILE.head - 0.62, 0.55);
  const strip = new THREE.Mesh(parts.box, parts.scarf);
  strip.scale.set(0.2, 0.62, 0.06);
  strip.position.y = -0.31;
  tail.add(strip);
  group.add(tail);
  for (const side of [-1, 1]) {
    const arm = new THREE.Mesh(parts.box, parts.stick);
    arm.scale.set(0.95, 0.06, 0.06);
    arm.position.set(side * 1.15, PROFILE.chest + 0.15, 0);
    arm.rotation.z = side * 0.5;
    group.add(arm);
  }
  return { group, tail };
}

export function createSnowballArt(THREE, scene) {
  const parts = {
    sphere: new THREE.SphereGeometry(1, 18, 12),
    lumpy: lumpySphere(THREE),
    disc: new THREE.CircleGeometry(1, 16),
    cone: new THREE.ConeGeometry(1, 1, 10),
    box: new THREE.BoxGeometry(1, 1, 1),
    torus: new THREE.TorusGeometry(1, 0.22, 8, 18),
    snow: new THREE.MeshLambertMaterial({ color: 0xf6faff }),
    coal: new THREE.MeshBasicMaterial({ color: 0x1f242d }),
    blush: new THREE.MeshBasicMaterial({ color: 0xf7a1b5, transparent: true, opacity: 0.7 }),
    carrot: new THREE.MeshBasicMaterial({ color: 0xf77f00 }),
    scarf: new THREE.MeshBasicMaterial({ color: 0xd62828 }),
    stick: new THREE.MeshBasicMaterial({ color: 0x6b4a2b }),
    shadow: new THREE.MeshBasicMaterial({ color: 0x6d8fc4, transparent: true, opacity: 0.28, depthWrite: false }),
  };
  const orbs = new THREE.InstancedMesh(parts.lumpy, parts.snow, MAX_ORBS);
  orbs.instanceMatrix.setUsage(THREE.DynamicDrawUsage);
  orbs.count = 0;
  orbs.visible = false;
  orbs.frustumCulled = false;
  orbs.renderOrder = 2;
  const shadows = new THREE.InstancedMesh(parts.disc, parts.shadow, MAX_ORBS);
  shadows.instanceMatrix.setUsage(THREE.DynamicDrawUsage);
  shadows.count = 0;
  shadows.visible = false;
  shadows.frustumCulled = false;
  shadows.renderOrder = 1;
  const template = snowmanTemplate(THREE, parts);
  const figures = Array.from({ length: MAX_FIGURES }, () => {
    const group = template.group.clone(true);
    group.visible = false;
    group.renderOrder = 2;
    scene.add(group);
    return { group, tail: group.children[group.children.indexOf(template.tail)] };
  });
  const materialOf = (color) => new THREE.MeshBasicMaterial({ color });
  const pieceMaterials = new Map(ACCESSORY_PIECES.map((p) => [p.color, materialOf(p.color)]));
  const pieces = Array.from({ length: MAX_PIECES }, () => {
    const mesh = new THREE.Mesh(parts.sphere, parts.coal);
    mesh.visible = false;
    scene.add(mesh);
    return mesh;
  });
  scene.add(orbs, shadows);
  const matrix = new THREE.Matrix4();
  const position = new THREE.Vector3();
  const rotation = new THREE.Quaternion();
  const scale = new THREE.Vector3();
  const euler = new THREE.Euler();

  function update(craft, t) {
    let n = 0;
    let s = 0;
    for (const orb of craft.orbs) {
      if (n >= MAX_ORBS) break;
      const squash = orb.compression;
      euler.set(0, 0, -orb.angle);
      rotation.setFromEuler(euler);
      position.set(orb.x, -(orb.y + orb.radius * squash), Z);
      scale.set(orb.radius * (1 + squash), orb.radius * (1 - squash), orb.radius);
      orbs.setMatrixAt(n, matrix.compose(position, rotation, scale));
      n += 1;
      if (orb.grounded && !orb.base && orb !== craft.held) {
        rotation.identity();
        position.set(orb.x, -(orb.y + orb.radius * 0.96), Z - 2);
        scale.set(orb.radius * 1.15, orb.radius * 0.22, 1);
        shadows.setMatrixAt(s, matrix.compose(position, rotation, scale));
        s += 1;
      }
    }
    orbs.count = n;
    shadows.count = s;
    // An empty instanced draw only makes the driver complain.
    orbs.visible = n > 0;
    shadows.visible = s > 0;
    orbs.instanceMatrix.needsUpdate = true;
    shadows.instanceMatrix.needsUpdate = true;
    figures.forEach((view, i) => {
      const figure = craft.figures[i];
      view.group.visible = Boolean(figure);
      if (!figure) return;
      view.group.position.set(figure.x, -figure.baseY, Z);
      view.group.scale.setScalar(figure.radius);
      if (view.tail) view.tail.rotation.z = 0.18 + 0.1 * Math.sin(3 * t + figure.phase);
    });
    let k = 0;
    for (const p of craft.bursts) {
      if (!p.color || k >= MAX_PIECES) continue;
      const mesh = pieces[k];
      mesh.visible = true;
      mesh.geometry = p.shape === 'cone' ? parts.cone : p.shape === 'box' ? parts.box : parts.sphere;
      mesh.material = pieceMaterials.get(p.color);
      mesh.position.set(p.x, -p.y, Z + 4);
      mesh.rotation.set(p.angle * 0.7, p.angle, p.angle * 0.4);
      mesh.scale.setScalar(p.shape === 'cone' ? p.radius * 2.2 : p.radius * 1.4);
      k += 1;
    }
    for (; k < MAX_PIECES; k += 1) pieces[k].visible = false;
  }

  function dispose() {
    for (const thing of Object.values(parts)) thing.dispose();
    for (const m of pieceMaterials.values()) m.dispose();
    orbs.dispose();
    shadows.dispose();
    for (const view of figures) scene.remove(view.group);
    for (const mesh of pieces) scene.remove(mesh);
  }

  return { update, dispose };
}
