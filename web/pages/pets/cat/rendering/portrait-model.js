// The portrait cat's model: every part as a mesh of an unlit, per-colour
// material, built in a fixed order (haunches, tail, chest, head, keyboard,
// mouse, forelegs) into the scene.

import { switches } from '../../keyboard/input.js';
import { KEYBOARD_AT, MOUSE_AT } from './portrait-pose.js';
import { THREE } from './portrait-three.js';
import { COLORS } from './portrait-colors.js';
import { legCoat, sleeveGeometry, restPoint, hindPadPoint } from './portrait-limbs.js';

function roundedRect(w, h, r) {
  const shape = new THREE.Shape();
  const x = -w / 2;
  const y = -h / 2;
  shape.moveTo(x + r, y);
  shape.lineTo(x + w - r, y);
  shape.quadraticCurveTo(x + w, y, x + w, y + r);
  shape.lineTo(x + w, y + h - r);
  shape.quadraticCurveTo(x + w, y + h, x + w - r, y + h);
  shape.lineTo(x + r, y + h);
  shape.quadraticCurveTo(x, y + h, x, y + h - r);
  shape.lineTo(x, y + r);
  shape.quadraticCurveTo(x, y, x + r, y);
  return shape;
}

const triangle = (points) => {
  const shape = new THREE.Shape();
  shape.moveTo(...points[0]);
  for (const p of points.slice(1)) shape.lineTo(...p);
  shape.lineTo(...points[0]);
  return shape;
};

const bevelled = (depth, bevel, segments) => ({
  depth,
  bevelEnabled: true,
  bevelThickness: bevel,
  bevelSize: bevel,
  bevelSegments: segments,
});

// The shared pieces of one model: the material cache, the unit sphere and
// the disposal list.
function createKit(dispose) {
  const materials = new Map();
  const material = (color) => {
    if (!materials.has(color)) materials.set(color, dispose(new THREE.MeshBasicMaterial({ color })));
    return materials.get(color);
  };
  const sphere = dispose(new THREE.SphereGeometry(1, 28, 18));
  const ellipsoid = (parent, radii, position, color) => {
    const mesh = new THREE.Mesh(sphere, material(color));
    mesh.scale.set(...radii);
    mesh.position.set(...position);
    parent.add(mesh);
    return mesh;
  };
  return { material, ellipsoid, dispose };
}

function sculptHaunches(scene, kit, model) {
  for (const s of [-1, 1]) {
    kit.ellipsoid(scene, [18, 27, 18], [16 + s * 19, 76, -6], COLORS.ink);
    model[s < 0 ? 'padRight' : 'padLeft'] = kit.ellipsoid(scene, [8.4, 6.1, 9], hindPadPoint(s).toArray(), COLORS.ink);
  }
}

function sculptTail(scene, kit, model) {
  const tail = new THREE.Group();
  tail.position.set(37, 77, -22);
  const tailPoints = [
    [0, 0, 0],
    [17, 0, -1],
    [33, 10, -2],
    [36, 33, 0],
    [31, 51, 2],
    [19, 54, 3],
    [12, 42, 4],
  ].map((p) => new THREE.Vector3(...p));
  model.tailPoints = tailPoints;
  model.tailTube = new THREE.Mesh(
    new THREE.TubeGeometry(new THREE.CatmullRomCurve3(tailPoints), 40, 7.4, 10),
    kit.material(COLORS.ink),
  );
  model.tailKey = 'rest';
  tail.add(model.tailTube);
  model.tailCap = kit.ellipsoid(tail, [7.4, 7.4, 7.4], tailPoints[6].toArray(), COLORS.ink);
  scene.add(tail);
  model.tail = tail;
}

function sculptSpine(scene, kit, model) {
  const spine = new THREE.Group();
  spine.position.set(16, 82, 0);
  const pear = new THREE.Shape();
  pear.moveTo(0, -2);
  pear.bezierCurveTo(22, -2, 30, 10, 26, 24);
  pear.bezierCurveTo(22, 38, 16, 50, 0, 56);
  pear.bezierCurveTo(-16, 50, -22, 38, -26, 24);
  pear.bezierCurveTo(-30, 10, -22, -2, 0, -2);
  const chest = new THREE.Mesh(
    kit.dispose(new THREE.ExtrudeGeometry(pear, bevelled(17, 1.8, 2))),
    kit.material(COLORS.ink),
  );
  chest.position.z = -12;
  spine.add(chest);
  scene.add(spine);
  model.spine = spine;
}

function sculptEars(head, kit) {
  const earShape = triangle([
    [-13, 0],
    [0, 24],
    [11, 0],
  ]);
  const innerShape = triangle([
    [-7, 3],
    [-0.5, 16],
    [5.5, 3],
  ]);
  const earGeometry = kit.dispose(new THREE.ExtrudeGeometry(earShape, bevelled(8, 1, 1)));
  const innerGeometry = kit.dispose(new THREE.ShapeGeometry(innerShape));
  for (const s of [-1, 1]) {
    const ear = new THREE.Group();
    ear.position.set(s * 20, 25, -4);
    ear.rotation.z = -s * 0.32;
    ear.scale.x = s;
    ear.add(new THREE.Mesh(earGeometry, kit.material(COLORS.ink)));
    const inner = new THREE.Mesh(innerGeometry, kit.material(COLORS.earPink));
    inner.position.z = 9.6;
    ear.add(inner);
    head.add(ear);
  }
}

function sculptEyes(head, kit, model) {
  model.eyes = [];
  const ring = kit.dispose(new THREE.TorusGeometry(8.1, 1.4, 8, 32));
  const lidGeometry = kit.dispose(new THREE.TorusGeometry(8.1, 1.4, 8, 24, Math.PI + 0.26));
  for (const s of [-1, 1]) {
    const socket = new THREE.Group();
    socket.rotation.set(-0.09, s * 0.33, 0);
    const eye = new THREE.Mesh(ring, kit.material(COLORS.eyeWhite));
    eye.scale.y = 1.14;
    const lid = new THREE.Mesh(lidGeometry, kit.material(COLORS.eyeWhite));
    lid.rotation.z = s * 0.35 + Math.PI + 0.13;
    lid.visible = false;
    socket.add(eye, lid);
    head.add(socket);
    model.eyes.push({ socket, eye, lid, side: s });
  }
}

// Four short arcs above the left ear, hidden until the cat is cross.
function sculptTemper(head, kit, model) {
  const temper = new THREE.Group();
  temper.position.set(-20, 51, 16);
  const arc = kit.dispose(new THREE.TorusGeometry(3.2, 1.05, 6, 10, Math.PI * 0.6));
  for (let k = 0; k < 4; k += 1) {
    const mark = new THREE.Mesh(arc, kit.material(COLORS.temper));
    mark.rotation.z = k * (Math.PI / 2);
    mark.position.set(Math.cos((k * Math.PI) / 2) * 4, Math.sin((k * Math.PI) / 2) * 4, 0);
    temper.add(mark);
  }
  temper.visible = false;
  head.add(temper);
  model.temper = temper;
}

function sculptHead(kit, model) {
  const head = new THREE.Group();
  head.position.set(0, 85, 4);
  head.scale.setScalar(1.05);
  kit.ellipsoid(head, [37, 37, 32], [0, 0, 0], COLORS.ink);
  sculptEars(head, kit);
  sculptEyes(head, kit, model);
  kit.ellipsoid(head, [1.65, 1.8, 1], [0, -3.6, 32], COLORS.nose);
  sculptTemper(head, kit, model);
  model.spine.add(head);
  model.head = head;
}

function sculptKeyboard(scene, kit, model) {
  const keyboard = new THREE.Group();
  keyboard.position.set(KEYBOARD_AT.x, KEYBOARD_AT.y, KEYBOARD_AT.z);
  keyboard.rotation.x = -0.99;
  const plate = new THREE.Mesh(
    kit.dispose(new THREE.ExtrudeGeometry(roundedRect(191, 67, 5), { depth: 4, bevelEnabled: false })),
    kit.material(COLORS.base),
  );
  keyboard.add(plate);
  const capCache = new Map();
  for (const sw of switches) {
    if (!capCache.has(sw.width))
      capCache.set(
        sw.width,
        kit.dispose(new THREE.ExtrudeGeometry(roundedRect(sw.width, 10.1, 1.6), { depth: 3.2, bevelEnabled: false })),
      );
    const color = sw.code === 'Escape' ? COLORS.accent : sw.width > 11 ? COLORS.deepKey : COLORS.key;
    const cap = new THREE.Mesh(capCache.get(sw.width), kit.material(color));
    cap.position.set(sw.x, sw.y, 4);
    keyboard.add(cap);
    model.keys.push({ cap, color, code: sw.code });
  }
  scene.add(keyboard);
  model.keyboard = keyboard;
}

function sculptMouse(scene, kit, model) {
  const mouse = new THREE.Group();
  mouse.position.set(MOUSE_AT.x, MOUSE_AT.y, MOUSE_AT.z);
  model.mouseShell = kit.ellipsoid(mouse, [12, 15.6, 5], [0, 0, 0], COLORS.base);
  kit.ellipsoid(mouse, [10.8, 14.1, 4.8], [0, 0.7, 2], COLORS.key);
  model.wheel = kit.ellipsoid(mouse, [1.5, 3.3, 1.3], [-0.3, 6, 6.4], COLORS.accent);
  scene.add(mouse);
  model.mouse = mouse;
}

// Both forelegs (a pad and a striped sleeve each) and the hidden hind sleeve
// of the stomping foot.
function sculptLegs(scene, kit, model) {
  const coat = kit.dispose(legCoat());
  const sleeveMaterial = kit.dispose(new THREE.MeshBasicMaterial({ map: coat }));
  model.legs = [-1, 1].map((s) => {
    const pad = kit.ellipsoid(scene, [9.4, 7.2, 7.3], restPoint(s).toArray(), COLORS.ink);
    const sleeve = new THREE.Mesh(kit.dispose(sleeveGeometry()), sleeveMaterial);
    scene.add(sleeve);
    return { side: s, pad, sleeve, from: restPoint(s), tip: restPoint(s), id: null };
  });
  const hind = new THREE.Mesh(kit.dispose(sleeveGeometry()), kit.material(COLORS.ink));
  hind.visible = false;
  scene.add(hind);
  model.hindSleeve = hind;
}

export function sculpt(scene, dispose) {
  const kit = createKit(dispose);
  const model = { keys: [], materials: kit.material };
  sculptHaunches(scene, kit, model);
  sculptTail(scene, kit, model);
  sculptSpine(scene, kit, model);
  sculptHead(kit, model);
  sculptKeyboard(scene, kit, model);
  sculptMouse(scene, kit, model);
  sculptLegs(scene, kit, model);
  return model;
}
