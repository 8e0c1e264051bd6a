// The mouth: one tube per mouth style, following the nose patch.

import { MOUTH_STYLES, normalizeMouthStyle, normalizeMouthPosition } from '../core/mouth-config.js';

export function createCatMouth(cat) {
  const THREE = cat.THREE;
  const group = new THREE.Group();
  const material = new THREE.MeshBasicMaterial({ color: '#ffffff' });
  const tubes = new Map();
  for (const style of MOUTH_STYLES) {
    if (!style.points?.length) continue;
    const curve = new THREE.CatmullRomCurve3(
      style.points.map(([x, y]) => new THREE.Vector3(x, y, 0)),
      Boolean(style.closed),
    );
    const mesh = new THREE.Mesh(new THREE.TubeGeometry(curve, 36, 0.012, 8, Boolean(style.closed)), material);
    mesh.visible = false;
    mesh.renderOrder = 6;
    group.add(mesh);
    tubes.set(style.id, mesh);
  }
  // The yawn: a dark cavity and a tongue that open with the yawn amount.
  const cavityMaterial = new THREE.MeshBasicMaterial({ color: '#351e29', side: THREE.DoubleSide });
  const yawnTongueMaterial = new THREE.MeshBasicMaterial({ color: '#ee91a4', side: THREE.DoubleSide });
  const cavity = new THREE.Mesh(new THREE.CircleGeometry(1, 40), cavityMaterial);
  cavity.position.set(0, -0.09, 0.024);
  cavity.renderOrder = 6;
  cavity.visible = false;
  const yawnTongue = new THREE.Mesh(new THREE.CircleGeometry(1, 24), yawnTongueMaterial);
  yawnTongue.position.set(0, -0.18, 0.028);
  yawnTongue.renderOrder = 7;
  yawnTongue.visible = false;
  group.add(cavity, yawnTongue);
  cat.head.add(group);
  let opening = 0;
  const show = () => {
    const open = opening > 0.015;
    cavity.visible = open;
    yawnTongue.visible = open;
    if (open) {
      cavity.scale.set(0.16 * opening, 0.23 * opening, 1);
      yawnTongue.scale.set(0.09 * opening, 0.055 * opening, 1);
    }
    const id = cat.config.mouthStyle ?? 'smile';
    for (const [styleId, mesh] of tubes) mesh.visible = !open && styleId === id;
  };
  const place = () => {
    const c = cat.nose?.userData.patch;
    const p = cat.config.mouthPosition ?? { x: 0, y: -0.1 };
    group.position.set((c?.cx ?? 0) + p.x, (c?.cy ?? -0.12) + p.y + 0.1 - 0.02, 0.69);
  };
  const api = {
    group,
    set(style) {
      cat.config.mouthStyle = normalizeMouthStyle(style);
      show();
    },
    setPosition(value) {
      cat.config.mouthPosition = normalizeMouthPosition(value);
      place();
    },
    setColor(color) {
      material.color.set(typeof color === 'string' ? color : '#ffffff');
    },
    setDrawing() {},
    // frame: the painted frame; its social pose's yawn opens the mouth.
    update(frame) {
      const so = frame?.social;
      opening = so && so.id === 'yawn' ? so.yawn * so.weight : 0;
      place();
      show();
    },
    get opening() {
      return opening;
    },
    cavity,
    dispose() {
      for (const mesh of tubes.values()) mesh.geometry.dispose();
      cavity.geometry.dispose();
      yawnTongue.geometry.dispose();
      material.dispose();
      cavityMaterial.dispose();
      yawnTongueMaterial.dispose();
      group.parent?.remove(group);
    },
  };
  api.update();
  return api;
}
