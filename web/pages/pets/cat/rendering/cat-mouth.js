// The mouth: one tube per mouth style, following the nose patch.

import { MOUTH_STYLES, normalizeMouthStyle, normalizeMouthPosition } from '../core/mouth-config.js';
import { drawingStrokes } from '../core/hand-drawing.js';
import { HEAD_R, headFront, headNormal } from './head-surface.js';

const finitePair = (p) => Array.isArray(p) && p.length >= 2 && Number.isFinite(p[0]) && Number.isFinite(p[1]);

// The drawn mouth's strokes in face units: one stroke per run of at least 2
// points, x scaled by 0.13 and y by 0.08 below the nose line.
export function drawnMouthStrokes(points) {
  return drawingStrokes(points)
    .map((stroke) => stroke.filter(finitePair).map(([x, y]) => [x * 0.13, y * 0.08 - 0.09]))
    .filter((stroke) => stroke.length >= 2);
}

// One centripetal Catmull-Rom tube per stroke.
function createDrawnMouth(THREE, points, material) {
  const group = new THREE.Group();
  for (const stroke of drawnMouthStrokes(points)) {
    const curve = new THREE.CatmullRomCurve3(
      stroke.map(([x, y]) => new THREE.Vector3(x, y, 0)),
      false,
      'centripetal',
    );
    const segments = Math.min(256, Math.max(36, 2 * stroke.length));
    const mesh = new THREE.Mesh(new THREE.TubeGeometry(curve, segments, 0.012, 8, false), material);
    mesh.renderOrder = 6;
    group.add(mesh);
  }
  return group;
}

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
  // the hand-drawn mouth: its group, the JSON text it was built from, and
  // whether it replaces the mouth style
  const drawn = { group: null, key: null, active: false };
  const releaseDrawn = () => {
    if (!drawn.group) return;
    for (const mesh of drawn.group.children) mesh.geometry.dispose();
    group.remove(drawn.group);
    drawn.group = null;
  };
  const show = () => {
    const open = opening > 0.015;
    cavity.visible = open;
    yawnTongue.visible = open;
    if (open) {
      cavity.scale.set(0.16 * opening, 0.23 * opening, 1);
      yawnTongue.scale.set(0.09 * opening, 0.055 * opening, 1);
    }
    const custom = drawn.active && drawn.group !== null;
    const id = custom ? 'custom' : (cat.config.mouthStyle ?? 'smile');
    for (const [styleId, mesh] of tubes) mesh.visible = !open && styleId === id;
    if (drawn.group) drawn.group.visible = !open && custom;
  };
  // The mouth sits below the nose on the head's surface, facing along the
  // surface there (so a square or drawn head profile carries it too); it is
  // placed again only when the nose, the offset or the head's shape moved.
  const placed = { x: NaN, y: NaN, z: NaN, power: null };
  const facing = new THREE.Vector3(0, 0, 1);
  const normal = new THREE.Vector3();
  const place = () => {
    const nose = cat.nose;
    const c = nose?.userData.patch;
    const p = cat.config.mouthPosition ?? { x: 0, y: -0.1 };
    const x = (c?.cx ?? 0) + p.x;
    const y = (c?.cy ?? -0.12) + p.y + 0.1 - 0.02;
    const centre = c ? nose.geometry.getAttribute('position') : null;
    const noseZ = centre ? centre.getZ(0) : null;
    const power = cat.headPower ?? 2;
    if (x === placed.x && y === placed.y && noseZ === placed.z && power === placed.power) return;
    placed.x = x;
    placed.y = y;
    placed.z = noseZ;
    placed.power = power;
    if (noseZ === null) {
      group.position.set(x, y, 0.69);
      group.quaternion.identity();
      return;
    }
    // the nose's centre vertex, moved over the surface by the height difference
    const surface = headFront(HEAD_R, x, y, power);
    group.position.set(x, y, noseZ + surface - headFront(HEAD_R, c.cx, c.cy, power));
    const n = headNormal(HEAD_R, x, y, surface, power);
    group.quaternion.setFromUnitVectors(facing, normal.set(n[0], n[1], n[2]));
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
    // points: a line drawing (strokes split by null); active: the drawn
    // mouth replaces the mouth style.
    setDrawing(points, active) {
      const key = JSON.stringify(Array.isArray(points) ? points : []);
      if (key !== drawn.key) {
        drawn.key = key;
        releaseDrawn();
        const built = createDrawnMouth(THREE, points, material);
        if (built.children.length) {
          drawn.group = built;
          group.add(built);
        }
      }
      drawn.active = Boolean(active);
      show();
    },
    get drawnActive() {
      return drawn.active && drawn.group !== null;
    },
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
      releaseDrawn();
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
