// Front paw rig (tube legs with ellipsoid paws) and the hind feet.

import { addEllipsoid } from './model-parts.js';
import { createFlexibleTube } from './cat-geometry.js';

export const SHOULDER = Object.freeze({ L: [-0.26, 1.5, 0.2], R: [0.26, 1.5, 0.2] });
export const REST = Object.freeze({ L: [-0.24, 0.11, 0.76], R: [0.24, 0.11, 0.76] });
export const UP = Object.freeze({ L: [-0.46, 1.08, 0.9], R: [0.46, 1.08, 0.9] });

export function buildFrontPawRig() {
  const THREE = this.THREE;
  const paws = {};
  for (const side of ['L', 'R']) {
    const rim = createFlexibleTube(THREE, this.M.line, 1);
    const core = createFlexibleTube(THREE, this.M.fur, 2);
    const root = addEllipsoid(THREE, this.scene, this.M.fur, [1, 1, 1], SHOULDER[side]);
    const foot = new THREE.Group();
    addEllipsoid(THREE, foot, this.M.line, [0.216, 0.118, 0.325], [0, -0.012, 0.022]).renderOrder = 2;
    addEllipsoid(THREE, foot, this.M.paw, [0.2, 0.11, 0.31], [0, 0, 0]).renderOrder = 3;
    foot.scale.setScalar(0.92);
    this.scene.add(rim, core, foot);
    paws[side] = { side, rim, core, root, foot, pos: [...REST[side]], from: [...REST[side]], lastStrikeSeq: 0 };
  }
  this.vPaws = paws;
  this.poseFrontPawRig();
}

// Straight-ish leg from the shoulder to the paw with a slight forward bow.
export function poseFrontPawRig() {
  for (const paw of Object.values(this.vPaws ?? {})) {
    const a = SHOULDER[paw.side];
    const b = paw.pos;
    const path = {
      point: (t) => {
        const bow = 0.12 * Math.sin(Math.PI * t);
        return [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t + bow];
      },
      tangent: (t) => [b[0] - a[0], b[1] - a[1], b[2] - a[2] + 0.12 * Math.PI * Math.cos(Math.PI * t)],
    };
    const radius = (t) => 0.13 - 0.035 * t;
    this.updateTubeSurface(paw.core, path, radius, [0, 0, 1]);
    this.updateTubeSurface(paw.rim, path, (t) => radius(t) + 0.02, [0, 0, 1]);
    paw.root.scale.setScalar(0.14);
    paw.foot.position.set(b[0], b[1], b[2]);
  }
}

export function resolvePawDestination(side) {
  return [...REST[side]];
}

export function buildHindFeet() {
  const THREE = this.THREE;
  this.hindFeet = [-1, 1].map((s) => {
    const group = new THREE.Group();
    group.position.set(0.56 * s, 0.1, 0.28);
    group.scale.setScalar(0.92);
    const thigh = addEllipsoid(THREE, group, this.M.paw, [0.24, 0.19, 0.26], [-0.07 * s, 0.03, -0.14]);
    thigh.visible = false;
    addEllipsoid(THREE, group, this.M.line, [0.218, 0.12, 0.33], [0, -0.012, 0.024]);
    addEllipsoid(THREE, group, this.M.paw, [0.2, 0.11, 0.31], [0, 0, 0]).renderOrder = 1;
    const walkLeg = createFlexibleTube(THREE, this.M.fur, 2);
    walkLeg.visible = false;
    this.cat.add(group, walkLeg);
    return { side: s, group, thigh, walkLeg };
  });
}

// The contact shadow texture: soft radial falloff in (30, 37, 49).
export function contactShadowPixels(size = 96) {
  const data = new Uint8Array(size * size * 4);
  const half = size / 2;
  for (let y = 0; y < size; y += 1) {
    for (let x = 0; x < size; x += 1) {
      const r = Math.hypot(x + 0.5 - half, y + 0.5 - half) / half;
      const i = (y * size + x) * 4;
      data[i] = 30; data[i + 1] = 37; data[i + 2] = 49;
      data[i + 3] = Math.round(72 * Math.max(0, 1 - r * r) ** 2);
    }
  }
  return data;
}

export function buildContactShadow() {
  const THREE = this.THREE;
  const texture = new THREE.DataTexture(contactShadowPixels(96), 96, 96, THREE.RGBAFormat);
  texture.needsUpdate = true;
  const material = new THREE.MeshBasicMaterial({ map: texture, transparent: true, depthWrite: false, opacity: 0 });
  const mesh = new THREE.Mesh(new THREE.PlaneGeometry(2.9, 1.65), material);
  mesh.rotation.x = -Math.PI / 2;
  mesh.position.set(0, 0.06, 0.9);
  mesh.renderOrder = -1;
  mesh.visible = false;
  this.scene.add(mesh);
  this.catFloorShadow = mesh;
}
