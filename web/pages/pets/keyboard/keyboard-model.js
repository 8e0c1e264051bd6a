// Builds the desk keyboard and mouse meshes. Both functions are installed as
// renderer methods and read from `this`:
//   THREE        the three.js namespace (revision 128)
//   KB.unit      length of one key unit; KB.z0 the keyboard's depth origin
//   DESK_DX      the desk's x; MOUSE_AT the mouse anchor {x, y, z}
//   scene        the scene the keyboard group is added to
//   keyMap, uniqueKeys, keyMeshes, numpadKeyMeshes  filled in when they exist
// and they set: keyboardGroup, numpadGroup, boardBase (the 15-unit chassis),
// boardBase98 (the chassis with the keypad), keyMap (Map code -> desk key),
// uniqueKeys (every desk key once), keyMeshes (main block), numpadKeyMeshes,
// mouseGroup and its parts mouseRim, mouseBody, mouseBtn (the button line)
// and mouseWheel.

import {
  PHYSICAL_KEY_ROWS,
  NUMPAD_KEYS,
  NUMPAD_GAP_U,
  NUMPAD_TOTAL_U,
  KEYBOARD_UNITS,
  keyboardRole,
} from './keyboard-config.js';

export const CHASSIS_COLOR = '#617082';
export const KEY_CAP_COLORS = Object.freeze({ plain: '#e7edf5', mod: '#bccbdf', accent: '#85b4d6' });
export const MOUSE_COLORS = Object.freeze({ rim: '#43556c', body: '#e7edf5', line: '#43556c', wheel: '#85b4d6' });

const CAP_INSET = 0.028;
const CAP_RADIUS = 0.035;
const CAP_HEIGHT = 0.095;
const CAP_SINK = 0.035;
const CAP_Y = 0.145;

// A flat rounded slab: a rounded rectangle extruded upwards by `height`.
export function createRoundedDeskMesh(width, depth, radius, height, material) {
  const THREE = this.THREE;
  const r = Math.max(0, Math.min(radius, width / 2, depth / 2));
  const w = width / 2;
  const d = depth / 2;
  const shape = new THREE.Shape();
  shape.moveTo(-w + r, -d);
  shape.lineTo(w - r, -d);
  shape.quadraticCurveTo(w, -d, w, -d + r);
  shape.lineTo(w, d - r);
  shape.quadraticCurveTo(w, d, w - r, d);
  shape.lineTo(-w + r, d);
  shape.quadraticCurveTo(-w, d, -w, d - r);
  shape.lineTo(-w, -d + r);
  shape.quadraticCurveTo(-w, -d, -w + r, -d);
  const geometry = new THREE.ExtrudeGeometry(shape, { depth: height, bevelEnabled: false, curveSegments: 5 });
  geometry.rotateX(-Math.PI / 2);
  return new THREE.Mesh(geometry, material ?? new THREE.MeshBasicMaterial({ color: CHASSIS_COLOR }));
}

export function buildDeskAssembly() {
  const THREE = this.THREE;
  const u = this.KB.unit;
  const z0 = this.KB.z0;
  const deskX = this.DESK_DX;

  const group = new THREE.Group();
  group.name = 'desk-keyboard';
  this.scene.add(group);
  const numpadGroup = new THREE.Group();
  numpadGroup.name = 'desk-numpad';
  numpadGroup.visible = false;
  group.add(numpadGroup);

  const chassisMaterial = new THREE.MeshBasicMaterial({ color: CHASSIS_COLOR });
  const chassis = (units) => {
    const mesh = createRoundedDeskMesh.call(this, units * u + 0.2, 5 * u + 0.2, 0.1, 0.1, chassisMaterial);
    mesh.position.set(deskX, 0, z0 + 2.5 * u);
    group.add(mesh);
    return mesh;
  };
  const mainChassis = chassis(KEYBOARD_UNITS);
  const padChassis = chassis(NUMPAD_TOTAL_U);
  padChassis.visible = false;

  const capMaterials = {};
  for (const [role, color] of Object.entries(KEY_CAP_COLORS))
    capMaterials[role] = new THREE.MeshBasicMaterial({ color });

  const keyMap = this.keyMap instanceof Map ? this.keyMap : new Map();
  const uniqueKeys = Array.isArray(this.uniqueKeys) ? this.uniqueKeys : [];
  const keyMeshes = Array.isArray(this.keyMeshes) ? this.keyMeshes : [];
  const numpadKeyMeshes = Array.isArray(this.numpadKeyMeshes) ? this.numpadKeyMeshes : [];
  const addKey = (code, label, w, h, column, rowIndex, isNumpad, parent) => {
    const role = keyboardRole(code, w);
    const baseColor = KEY_CAP_COLORS[role];
    // Each cap gets its own material so that it can glow on its own.
    const mesh = createRoundedDeskMesh.call(
      this,
      w * u - CAP_INSET,
      h * u - CAP_INSET,
      CAP_RADIUS,
      CAP_HEIGHT,
      capMaterials[role].clone(),
    );
    mesh.geometry.translate(0, -CAP_SINK, 0);
    const xOffset = (7.5 - column - w / 2) * u;
    const x = deskX + xOffset;
    const z = z0 + (5 - rowIndex - h / 2) * u;
    mesh.position.set(x, CAP_Y, z);
    mesh.name = `key-${code}`;
    parent.add(mesh);
    const key = { code, label, role, mesh, baseColor, xOffset, x, z, down: false, glow: 0, isNumpad };
    keyMap.set(code, key);
    uniqueKeys.push(key);
    (isNumpad ? numpadKeyMeshes : keyMeshes).push(mesh);
    return key;
  };

  PHYSICAL_KEY_ROWS.forEach((keys, rowIndex) => {
    let column = 0;
    for (const k of keys) {
      addKey(k.code, k.label, k.w, 1, column, rowIndex, false, group);
      column += k.w;
    }
  });
  keyMap.set('Backquote', keyMap.get('Escape'));
  for (const k of NUMPAD_KEYS) {
    addKey(k.code, k.label, k.w, k.h, KEYBOARD_UNITS + NUMPAD_GAP_U + k.col, k.row, true, numpadGroup);
  }

  const mouse = new THREE.Group();
  mouse.name = 'desk-mouse';
  const at = this.MOUSE_AT ?? { x: 0, y: 0, z: 0 };
  mouse.position.set(at.x ?? 0, at.y ?? 0, at.z ?? 0);
  const sphere = new THREE.SphereGeometry(1, 24, 16);
  const part = (geometry, color, scale, position) => {
    const mesh = new THREE.Mesh(geometry, new THREE.MeshBasicMaterial({ color }));
    mesh.scale.set(...scale);
    mesh.position.set(...position);
    mouse.add(mesh);
    return mesh;
  };
  const rim = part(sphere, MOUSE_COLORS.rim, [0.25, 0.14, 0.39], [0, 0.1, 0]);
  const body = part(sphere, MOUSE_COLORS.body, [0.232, 0.125, 0.365], [0, 0.11, 0]);
  const line = part(
    new THREE.BoxGeometry(1, 1, 1),
    MOUSE_COLORS.line,
    [0.008 * 2, 0.012 * 2, 0.08 * 2],
    [0, 0.229, 0.23],
  );
  const wheel = part(sphere, MOUSE_COLORS.wheel, [0.028, 0.025, 0.065], [0, 0.239, 0.1]);
  this.scene.add(mouse);

  this.keyboardGroup = group;
  this.numpadGroup = numpadGroup;
  this.boardBase = mainChassis;
  this.boardBase98 = padChassis;
  this.keyMap = keyMap;
  this.uniqueKeys = uniqueKeys;
  this.keyMeshes = keyMeshes;
  this.numpadKeyMeshes = numpadKeyMeshes;
  this.mouseGroup = mouse;
  this.mouseRim = rim;
  this.mouseBody = body;
  this.mouseBtn = line;
  this.mouseWheel = wheel;
  return group;
}
