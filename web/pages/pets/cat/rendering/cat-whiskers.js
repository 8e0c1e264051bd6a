// Whiskers: a pool of five per side, each a pivot with a base and a tip tube.

import { MAX_WHISKERS, normalizeWhiskers } from '../core/whisker-config.js';
import { HEAD_R, headFront } from './head-surface.js';

function whiskerTube(THREE, from, to, radius, material) {
  const points = [];
  for (let i = 0; i < 9; i += 1) {
    const t = from + ((to - from) * i) / 8;
    points.push(new THREE.Vector3(0.48 * t, -0.065 * t * t, 0.025 * Math.sin(Math.PI * t)));
  }
  return new THREE.Mesh(new THREE.TubeGeometry(new THREE.CatmullRomCurve3(points), 12, radius, 5, false), material);
}

export function buildWhiskers() {
  const THREE = this.THREE;
  const group = new THREE.Group();
  const pool = [];
  for (const s of [-1, 1]) {
    for (let i = 0; i < MAX_WHISKERS; i += 1) {
      const pivot = new THREE.Group();
      const base = whiskerTube(THREE, 0, 0.5, 0.009, this.M.whisker);
      const tip = whiskerTube(THREE, 0.5, 1, 0.007, this.M.whiskerOut);
      pivot.add(base, tip);
      pivot.scale.x = s;
      group.add(pivot);
      pool.push({ side: s, index: i, pivot });
    }
  }
  this.head.add(group);
  this.whiskerGroup = group;
  this.whiskerPool = pool;
}

export function applyWhiskers(cat, value, visible) {
  const w = normalizeWhiskers(value, cat.activeSkin);
  cat.whiskerGroup.visible = typeof visible === 'boolean' ? visible : w.visible;
  cat.M.whisker.color.set(w.color);
  cat.M.whiskerOut.color.set(w.tipColor);
  const length = w.length ?? 1;
  const thickness = w.thickness ?? 1;
  for (const { side: s, index: i, pivot } of cat.whiskerPool) {
    pivot.visible = i < w.count;
    const row = i - (w.count - 1) / 2;
    const x = s * 0.42;
    const y = -0.195 - 0.075 * row;
    pivot.position.set(x, y, headFront(HEAD_R, x, y, cat.headPower ?? 2) + 0.01);
    pivot.rotation.set(0, -s * 0.46, s * (-0.02 - 0.18 * row));
    pivot.scale.set(s * 0.88 * length, 0.88 * thickness, 0.88 * thickness);
  }
  return w;
}
