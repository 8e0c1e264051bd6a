// The mouth: one tube per mouth style, following the nose patch.

import { MOUTH_STYLES, normalizeMouthStyle, normalizeMouthPosition } from '../core/mouth-config.js';

export function createCatMouth(cat) {
  const THREE = cat.THREE;
  const group = new THREE.Group();
  const material = new THREE.MeshBasicMaterial({ color: '#ffffff' });
  const tubes = new Map();
  for (const style of MOUTH_STYLES) {
    if (!style.points?.length) continue;
    const curve = new THREE.CatmullRomCurve3(style.points.map(([x, y]) => new THREE.Vector3(x, y, 0)), Boolean(style.closed));
    const mesh = new THREE.Mesh(new THREE.TubeGeometry(curve, 36, 0.012, 8, Boolean(style.closed)), material);
    mesh.visible = false;
    mesh.renderOrder = 6;
    group.add(mesh);
    tubes.set(style.id, mesh);
  }
  cat.head.add(group);
  const show = () => {
    const id = cat.config.mouthStyle ?? 'smile';
    for (const [styleId, mesh] of tubes) mesh.visible = styleId === id;
  };
  const place = () => {
    const c = cat.nose?.userData.patch;
    const p = cat.config.mouthPosition ?? { x: 0, y: -0.1 };
    group.position.set((c?.cx ?? 0) + p.x, (c?.cy ?? -0.12) + p.y + 0.1 - 0.02, 0.69);
  };
  const api = {
    group,
    set(style) { cat.config.mouthStyle = normalizeMouthStyle(style); show(); },
    setPosition(value) { cat.config.mouthPosition = normalizeMouthPosition(value); place(); },
    setColor(color) { material.color.set(typeof color === 'string' ? color : '#ffffff'); },
    setDrawing() {},
    update() { place(); show(); },
    dispose() {
      for (const mesh of tubes.values()) mesh.geometry.dispose();
      material.dispose();
      group.parent?.remove(group);
    },
  };
  api.update();
  return api;
}
