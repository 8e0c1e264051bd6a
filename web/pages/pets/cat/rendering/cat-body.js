// The seated torso and its deformation for lifting, lying and climbing.

import { createSeatedBodyGeometry } from '../../shared/seated-body.js';
import { clamp } from '../core/math.js';

export function buildBody() {
  const THREE = this.THREE;
  const cat = new THREE.Group();
  cat.position.z = 0.08;
  const upper = new THREE.Group();
  upper.matrixAutoUpdate = false;
  const torso = new THREE.Group();
  upper.add(torso);
  cat.add(upper);
  const geometry = createSeatedBodyGeometry(THREE);
  const bodyMesh = new THREE.Mesh(geometry, this.M.body);
  bodyMesh.renderOrder = 0;
  const outline = new THREE.Mesh(geometry, this.M.line);
  outline.scale.setScalar(1.025);
  outline.position.z = -0.01;
  torso.add(outline, bodyMesh);
  bodyMesh.userData.rest = Float32Array.from(geometry.getAttribute('position').array);
  bodyMesh.userData.torsoInputs = [0, 0, 0, 0, 0, 0];
  this.scene.add(cat);
  Object.assign(this, { cat, upper, torso, bodyMesh, bodyOutline: outline });
  return cat;
}

// Bends the rest torso; skipped when every input moved by less than 0.001.
export function deformTorsoSurface(suspend = 0, sway = 0, recline = 0, breath = 0, climb = 0, stretch = 0) {
  const mesh = this.bodyMesh;
  if (!mesh) return false;
  const inputs = [
    clamp(suspend, 0, 1.2),
    clamp(sway, -1, 1),
    clamp(recline, 0, 1),
    clamp(breath, -1, 1),
    clamp(climb, 0, 1),
    clamp(stretch, -1, 1.2),
  ].map((v) => (Number.isFinite(v) ? v : 0));
  const last = mesh.userData.torsoInputs;
  if (inputs.every((v, i) => Math.abs(v - last[i]) < 0.001)) return false;
  mesh.userData.torsoInputs = inputs;
  const [su, sw, re, br, cl, st] = inputs;
  const rest = mesh.userData.rest;
  const attr = mesh.geometry.getAttribute('position');
  const out = attr.array;
  for (let i = 0; i < rest.length; i += 3) {
    const x = rest[i];
    const y = rest[i + 1];
    const z = rest[i + 2];
    const h = clamp(y / 2.5, 0, 1);
    const arch = 4 * h * (1 - h);
    const hip = (1 - h) ** 3;
    const width =
      (1 + su * (0.08 * arch - 0.12 * h * h)) *
      (1 + re * (0.06 + 0.025 * br) * arch) *
      (1 - re * 0.32 * hip) *
      (1 - cl * (0.24 * hip + 0.08 * arch));
    const height = y + su * (0.13 * h - 0.12 * arch) - re * 0.12 * hip + cl * ((0.16 + 0.12 * st) * h - 0.05 * hip);
    const angle = re * 0.13 * arch;
    const wx = x * width;
    const ca = Math.cos(angle);
    const sa = Math.sin(angle);
    out[i] = wx * ca - height * sa + sw * su * 0.12 * (1 - h);
    out[i + 1] = wx * sa + height * ca;
    out[i + 2] =
      -0.3 +
      (z + 0.3) * (1 - re * 0.32 * hip) * (1 - su * 0.07 * h) * (1 - cl * (0.24 * hip + 0.08 * arch)) +
      re * (0.12 + 0.045 * br) * arch +
      su * 0.05 * arch +
      cl * (0.14 * arch + 0.08 * h);
  }
  attr.needsUpdate = true;
  mesh.geometry.computeBoundingSphere();
  return true;
}
