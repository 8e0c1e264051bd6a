// The portrait cat: a small, self-contained renderer on the three.js
// revision 187 module build, used where the full engine's own modules are
// missing. A stylised black cat at a blue keyboard and mouse, in the pixels
// of a 320 × 240 design view: it strikes each key on its own cap, grips the
// mouse, stomps or slaps the space bar, gets angry at fast typing, blinks
// and glances, and drops to about 12 frames a second when nothing happens.

import { createInput, switches } from '../../keyboard/input.js';
import { createSpaceAction } from '../interaction/space-core.js';
import { createEyePlayer } from '../behavior/eye-sequence.js';
import { createPoseState, stepPose, SHOULDER, KEYBOARD_AT, MOUSE_AT } from './portrait-pose.js';

// three.js r187 is loaded once, before the first mount.
let THREE = null;
export async function loadPortraitThree() {
  if (!THREE) THREE = await import('/vendor/three-module/three.module.js');
  return THREE;
}

export const COLORS = Object.freeze({
  ink: '#141414',
  key: '#d6e4f4',
  deepKey: '#c0d4ea',
  accent: '#5f8fd6',
  base: '#2c3a50',
  earPink: '#e7a6b7',
  eyeWhite: '#fffaf3',
  nose: '#fff5ed',
  temper: '#e98a84',
  pressed: '#8fb6ea',
  chalk: [101, 96, 92],
});
export const AWAKE_ON_ACTIVITY_MS = 950;
export const AWAKE_ON_OPTIONS_MS = 400;
export const REST_FRAME_MS = 80;
export const ZOOM_LIMITS = Object.freeze([0.7, 1.4]);
const REST = (s) => new THREE.Vector3(16 + 11.6 * s, 47, 19);
const requireThree = () => {
  if (!THREE) throw new Error('需要先加载 Three.js r187');
};

// The visible height of the design view for a canvas, at least 232 units.
export const visibleHeight = (w, h) => Math.max(232, (295 * h) / Math.max(1, w));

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

// The foreleg coat: ink with two chalk-grey stripes that taper towards the
// toes.
function legCoat() {
  const size = 128;
  const data = new Uint8Array(size * size * 4);
  const ink = [20, 20, 20];
  const band = (v, from, to) => Math.min(1, Math.max(0, (v - from) / 0.17), Math.max(0, (to - v) / 0.08));
  for (let j = 0; j < size; j += 1) {
    const v = j / (size - 1);
    for (let i = 0; i < size; i += 1) {
      const u = i / (size - 1);
      let k = 0;
      if (v >= 0.24 && v <= 0.97 && Math.abs(u - (0.105 + 0.036 * Math.sin(Math.PI * v))) < 0.049)
        k = band(v, 0.24, 0.97);
      if (v >= 0.34 && v <= 0.93 && Math.abs(u - (0.915 - 0.024 * v)) < 0.036)
        k = Math.max(k, 0.69 * band(v, 0.34, 0.93));
      const o = (j * size + i) * 4;
      for (let c = 0; c < 3; c += 1) data[o + c] = Math.round(ink[c] + (COLORS.chalk[c] - ink[c]) * k);
      data[o + 3] = 255;
    }
  }
  const texture = new THREE.DataTexture(data, size, size);
  texture.colorSpace = THREE.SRGBColorSpace;
  texture.needsUpdate = true;
  return texture;
}

// A sleeve from a to b (world points): a quadratic bend whose cross-section
// lies in the screen plane, thicker in the middle, buried at both ends.
function sleevePositions(a, b, side, rear, out = 0) {
  const steps = 18;
  const sides = 12;
  const mid = new THREE.Vector3().addVectors(a, b).multiplyScalar(0.5);
  const control = new THREE.Vector2(mid.x + 6 * side + out, rear ? Math.max(a.y, b.y) + 4 : mid.y - 5);
  const positions = [];
  const uvs = [];
  for (let i = 0; i <= steps; i += 1) {
    const t = i / steps;
    const q = 1 - t;
    const px = q * q * a.x + 2 * q * t * control.x + t * t * b.x;
    const py = q * q * a.y + 2 * q * t * control.y + t * t * b.y;
    const dx = 2 * q * (control.x - a.x) + 2 * t * (b.x - control.x);
    const dy = 2 * q * (control.y - a.y) + 2 * t * (b.y - control.y);
    const len = Math.hypot(dx, dy) || 1;
    const nx = -dy / len;
    const ny = dx / len;
    const radius = (rear ? 4.8 : 6.2) + (rear ? 2.6 : 3.7) * Math.sin(Math.PI * t) ** 0.85 + 1.4 * (1 - t);
    const depth = a.z + (b.z - a.z) * t;
    for (let k = 0; k <= sides; k += 1) {
      const phi = (k / sides) * Math.PI * 2;
      positions.push(
        px + nx * radius * Math.cos(phi),
        py + ny * radius * Math.cos(phi),
        depth + radius * Math.sin(phi),
      );
      uvs.push(k / sides, t);
    }
  }
  return { positions, uvs, steps, sides };
}

function sleeveGeometry() {
  const geometry = new THREE.BufferGeometry();
  const { positions, uvs, steps, sides } = sleevePositions(new THREE.Vector3(), new THREE.Vector3(0, -10, 0), 1, false);
  const index = [];
  for (let i = 0; i < steps; i += 1) {
    for (let k = 0; k < sides; k += 1) {
      const a = i * (sides + 1) + k;
      const b = a + sides + 1;
      index.push(a, b, a + 1, b, b + 1, a + 1);
    }
  }
  geometry.setIndex(index);
  geometry.setAttribute('position', new THREE.Float32BufferAttribute(positions, 3));
  geometry.setAttribute('uv', new THREE.Float32BufferAttribute(uvs, 2));
  return geometry;
}

function bendSleeve(mesh, a, b, side, rear, out) {
  const { positions } = sleevePositions(a, b, side, rear, out);
  const attribute = mesh.geometry.getAttribute('position');
  attribute.array.set(positions);
  attribute.needsUpdate = true;
  mesh.geometry.computeBoundingSphere();
  mesh.geometry.computeBoundingBox();
}

// The tail slaps the space bar: each point moves towards the bar's contact
// (in the tail's own space) by a share growing along the tail, on an arc.
function bendTail(model, contact, t) {
  const key = contact && t > 0 ? `${t.toFixed(3)}` : 'rest';
  if (key === model.tailKey) return;
  model.tailKey = key;
  const points = model.tailPoints.map((p, i) => {
    if (key === 'rest') return p.clone();
    const f = i / 6;
    return new THREE.Vector3(
      p.x + (contact.x - p.x) * f ** 1.3 * t + 30 * Math.sin(Math.PI * f) * t,
      p.y + (contact.y - p.y) * f ** 1.2 * t + 25 * Math.sin(Math.PI * f) * t,
      p.z + (contact.z - p.z) * f * t,
    );
  });
  model.tailTube.geometry.dispose();
  model.tailTube.geometry = new THREE.TubeGeometry(new THREE.CatmullRomCurve3(points), 40, 7.4, 10);
  model.tailCap.position.copy(points[6]);
}

// The model: every part as a mesh of an unlit, per-colour material.
function sculpt(scene, dispose) {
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
  const model = { keys: [], materials: material };

  for (const s of [-1, 1]) {
    ellipsoid(scene, [18, 27, 18], [16 + s * 19, 76, -6], COLORS.ink);
    model[s < 0 ? 'padRight' : 'padLeft'] = ellipsoid(scene, [8.4, 6.1, 9], [16 + s * 24, 45, 0], COLORS.ink);
  }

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
    material(COLORS.ink),
  );
  model.tailKey = 'rest';
  tail.add(model.tailTube);
  model.tailCap = ellipsoid(tail, [7.4, 7.4, 7.4], tailPoints[6].toArray(), COLORS.ink);
  scene.add(tail);
  model.tail = tail;

  const spine = new THREE.Group();
  spine.position.set(16, 82, 0);
  const pear = new THREE.Shape();
  pear.moveTo(0, -2);
  pear.bezierCurveTo(22, -2, 30, 10, 26, 24);
  pear.bezierCurveTo(22, 38, 16, 50, 0, 56);
  pear.bezierCurveTo(-16, 50, -22, 38, -26, 24);
  pear.bezierCurveTo(-30, 10, -22, -2, 0, -2);
  const chest = new THREE.Mesh(
    dispose(
      new THREE.ExtrudeGeometry(pear, {
        depth: 17,
        bevelEnabled: true,
        bevelThickness: 1.8,
        bevelSize: 1.8,
        bevelSegments: 2,
      }),
    ),
    material(COLORS.ink),
  );
  chest.position.z = -12;
  spine.add(chest);
  scene.add(spine);
  model.spine = spine;

  const head = new THREE.Group();
  head.position.set(0, 85, 4);
  head.scale.setScalar(1.05);
  ellipsoid(head, [37, 37, 32], [0, 0, 0], COLORS.ink);
  const earShape = new THREE.Shape();
  earShape.moveTo(-13, 0);
  earShape.lineTo(0, 24);
  earShape.lineTo(11, 0);
  earShape.lineTo(-13, 0);
  const innerShape = new THREE.Shape();
  innerShape.moveTo(-7, 3);
  innerShape.lineTo(-0.5, 16);
  innerShape.lineTo(5.5, 3);
  innerShape.lineTo(-7, 3);
  const earGeometry = dispose(
    new THREE.ExtrudeGeometry(earShape, {
      depth: 8,
      bevelEnabled: true,
      bevelThickness: 1,
      bevelSize: 1,
      bevelSegments: 1,
    }),
  );
  const innerGeometry = dispose(new THREE.ShapeGeometry(innerShape));
  for (const s of [-1, 1]) {
    const ear = new THREE.Group();
    ear.position.set(s * 20, 25, -4);
    ear.rotation.z = -s * 0.32;
    ear.scale.x = s;
    ear.add(new THREE.Mesh(earGeometry, material(COLORS.ink)));
    const inner = new THREE.Mesh(innerGeometry, material(COLORS.earPink));
    inner.position.z = 9.6;
    ear.add(inner);
    head.add(ear);
  }
  model.eyes = [];
  const ring = dispose(new THREE.TorusGeometry(8.1, 1.4, 8, 32));
  const lidGeometry = dispose(new THREE.TorusGeometry(8.1, 1.4, 8, 24, Math.PI + 0.26));
  for (const s of [-1, 1]) {
    const socket = new THREE.Group();
    socket.rotation.set(-0.09, s * 0.33, 0);
    const eye = new THREE.Mesh(ring, material(COLORS.eyeWhite));
    eye.scale.y = 1.14;
    const lid = new THREE.Mesh(lidGeometry, material(COLORS.eyeWhite));
    lid.rotation.z = s * 0.35 + Math.PI + 0.13;
    lid.visible = false;
    socket.add(eye, lid);
    head.add(socket);
    model.eyes.push({ socket, eye, lid, side: s });
  }
  ellipsoid(head, [1.65, 1.8, 1], [0, -3.6, 32], COLORS.nose);
  const temper = new THREE.Group();
  temper.position.set(-20, 51, 16);
  const arc = dispose(new THREE.TorusGeometry(3.2, 1.05, 6, 10, Math.PI * 0.6));
  for (let k = 0; k < 4; k += 1) {
    const mark = new THREE.Mesh(arc, material(COLORS.temper));
    mark.rotation.z = k * (Math.PI / 2);
    mark.position.set(Math.cos((k * Math.PI) / 2) * 4, Math.sin((k * Math.PI) / 2) * 4, 0);
    temper.add(mark);
  }
  temper.visible = false;
  head.add(temper);
  model.temper = temper;
  spine.add(head);
  model.head = head;

  const keyboard = new THREE.Group();
  keyboard.position.set(KEYBOARD_AT.x, KEYBOARD_AT.y, KEYBOARD_AT.z);
  keyboard.rotation.x = -0.99;
  const plate = new THREE.Mesh(
    dispose(new THREE.ExtrudeGeometry(roundedRect(191, 67, 5), { depth: 4, bevelEnabled: false })),
    material(COLORS.base),
  );
  keyboard.add(plate);
  const capCache = new Map();
  for (const sw of switches) {
    if (!capCache.has(sw.width))
      capCache.set(
        sw.width,
        dispose(new THREE.ExtrudeGeometry(roundedRect(sw.width, 10.1, 1.6), { depth: 3.2, bevelEnabled: false })),
      );
    const color = sw.code === 'Escape' ? COLORS.accent : sw.width > 11 ? COLORS.deepKey : COLORS.key;
    const cap = new THREE.Mesh(capCache.get(sw.width), material(color));
    cap.position.set(sw.x, sw.y, 4);
    keyboard.add(cap);
    model.keys.push({ cap, color, code: sw.code });
  }
  scene.add(keyboard);
  model.keyboard = keyboard;

  const mouse = new THREE.Group();
  mouse.position.set(MOUSE_AT.x, MOUSE_AT.y, MOUSE_AT.z);
  model.mouseShell = ellipsoid(mouse, [12, 15.6, 5], [0, 0, 0], COLORS.base);
  ellipsoid(mouse, [10.8, 14.1, 4.8], [0, 0.7, 2], COLORS.key);
  model.wheel = ellipsoid(mouse, [1.5, 3.3, 1.3], [-0.3, 6, 6.4], COLORS.accent);
  scene.add(mouse);
  model.mouse = mouse;

  const coat = dispose(legCoat());
  const sleeveMaterial = dispose(new THREE.MeshBasicMaterial({ map: coat }));
  model.legs = [-1, 1].map((s) => {
    const pad = ellipsoid(scene, [9.4, 7.2, 7.3], REST(s).toArray(), COLORS.ink);
    const sleeve = new THREE.Mesh(dispose(sleeveGeometry()), sleeveMaterial);
    scene.add(sleeve);
    return { side: s, pad, sleeve, from: REST(s), tip: REST(s), id: null };
  });
  const hind = new THREE.Mesh(dispose(sleeveGeometry()), material(COLORS.ink));
  hind.visible = false;
  scene.add(hind);
  model.hindSleeve = hind;
  return model;
}

export function mountPortrait(canvas, onLoss, afterFrame) {
  requireThree();
  const win = canvas.ownerDocument.defaultView || globalThis;
  const doc = canvas.ownerDocument;
  const disposables = [];
  const dispose = (thing) => {
    disposables.push(thing);
    return thing;
  };
  const renderer = new THREE.WebGLRenderer({ canvas, alpha: true, antialias: true, powerPreference: 'low-power' });
  renderer.setClearColor(0x000000, 0);
  const scene = new THREE.Scene();
  const camera = new THREE.OrthographicCamera(-160, 160, 120, -120, 0.1, 900);
  camera.position.set(0, 112, 500);
  camera.lookAt(0, 112, 0);
  const model = sculpt(scene, dispose);
  const input = createInput();
  const space = createSpaceAction((event, now) => input.input(event, now));
  const eyes = createEyePlayer({});
  const pose = createPoseState();
  const motion = typeof win.matchMedia === 'function' ? win.matchMedia('(prefers-reduced-motion: reduce)') : null;
  const calm = () => Boolean(motion && motion.matches);
  const raycaster = new THREE.Raycaster();
  const s = {
    alive: true,
    painted: false,
    frame: 0,
    timer: 0,
    awakeUntil: 0,
    last: null,
    size: null,
    zoom: 1,
    keyboardX: KEYBOARD_AT.x,
  };
  let contacts = [];

  function computeContacts() {
    model.keyboard.updateMatrixWorld(true);
    contacts = model.keys.map(({ cap }) => cap.localToWorld(new THREE.Vector3(0, 0, 3.2 + 6)));
  }
  computeContacts();
  const contactX = (index) => (contacts[index] ? contacts[index].x : 0);

  function schedule() {
    if (!s.alive || s.frame || doc.visibilityState === 'hidden') return;
    if (s.timer) {
      win.clearTimeout(s.timer);
      s.timer = 0;
    }
    s.frame = win.requestAnimationFrame((now) => {
      s.frame = 0;
      draw(now);
    });
  }

  function resize() {
    const w = canvas.clientWidth || canvas.width || 1;
    const h = canvas.clientHeight || canvas.height || 1;
    const ratio = Math.min(2, win.devicePixelRatio || 1);
    const key = `${w}x${h}@${ratio}`;
    if (key === s.size) return;
    s.size = key;
    const height = visibleHeight(w, h);
    const width = (height * w) / h;
    camera.left = -width / 2;
    camera.right = width / 2;
    camera.top = height / 2;
    camera.bottom = -height / 2;
    camera.updateProjectionMatrix();
    renderer.setPixelRatio(ratio);
    renderer.setSize(w, h, false);
  }

  function apply(now, dt, quiet) {
    const sample = input.sample(now, quiet);
    const action = space.sample(now, quiet);
    const eyeState = eyes.update(now, false);
    const p = stepPose(pose, { input: sample, space: action, now, dt, calm: quiet, contactX, eyeState });
    model.spine.position.set(p.spine.x, p.spine.y, 0);
    model.spine.rotation.set(p.spine.pitch, 0, p.spine.roll);
    model.head.position.set(0, p.head.y, p.head.z);
    model.head.rotation.set(p.head.rx, p.head.ry, p.head.rz, 'ZXY');
    model.tail.rotation.z = p.tailRoll;
    for (const e of model.eyes) {
      const x = e.side * 14.2 + 1.8 * p.eyes.gazeX + p.eyes.tremble;
      const y = 4 - 2.5 * p.eyes.gazeY;
      e.socket.position.set(x, y, 32 * Math.sqrt(Math.max(0, 1 - (x / 37) ** 2 - (y / 37) ** 2)) + 1.35);
      e.socket.scale.set(p.eyes.scaleX, p.eyes.scaleY, 1);
      e.eye.visible = !p.eyes.angry;
      e.lid.visible = p.eyes.angry;
    }
    model.temper.visible = sample.temper > 0.12;
    model.temper.scale.setScalar(0.6 + 0.4 * sample.temper);
    model.mouse.position.set(
      MOUSE_AT.x + (s.mouseOffset || 0) * 120 + 6 * p.eyes.gazeX,
      29 - 3.8 * p.eyes.gazeY,
      MOUSE_AT.z,
    );
    model.mouseShell.scale.y = 15.6 * (1 - 0.09 * p.press);
    model.wheel.position.y = 6 - p.press;
    const down = new Set();
    for (const lane of [sample.left, sample.right]) if (lane && lane.hit) down.add(lane.index);
    if (action && action.hit && action.mode !== 'hand') down.add(switches.findIndex((sw) => sw.code === 'Space'));
    model.keys.forEach((k, i) => {
      const pressed = down.has(i);
      k.cap.position.z = pressed ? 2.6 : 4;
      k.cap.material = model.materials(pressed ? COLORS.pressed : k.color);
    });
    model.spine.updateMatrixWorld(true);
    const lanes = { [-1]: sample.left, [1]: sample.right };
    for (const leg of model.legs) {
      const lane = lanes[leg.side];
      const base = REST(leg.side);
      let tip = base;
      if (leg.side === -1 && p.grip > 0) {
        const m = model.mouse.position;
        const lift = quiet ? 0 : 14 * Math.sin(Math.PI * p.grip);
        tip = base
          .clone()
          .lerp(new THREE.Vector3(m.x + 3 * p.buttonSide, m.y + 5 - 2 * p.press + lift, m.z + 16), p.grip);
      }
      if (lane) {
        if (lane.index !== leg.id) {
          leg.id = lane.index;
          leg.from = leg.tip.clone();
        }
        const contact = contacts[lane.index] || base;
        tip = (lane.returning ? tip : leg.from).clone().lerp(contact, lane.t);
        tip.y += lane.arc;
      } else {
        leg.id = null;
      }
      leg.tip = tip;
      const squash = lane && lane.hit ? 1 : leg.side === -1 ? p.press : 0;
      leg.pad.position.copy(tip);
      leg.pad.scale.set(9.4 + 0.7 * squash, 7.2 - squash, 7.3);
      leg.pad.rotation.z = 0.15 * leg.side + (leg.side === -1 ? 0.24 * p.grip : 0);
      const socket = model.spine.localToWorld(new THREE.Vector3(SHOULDER.x * leg.side, SHOULDER.y, SHOULDER.z));
      bendSleeve(leg.sleeve, socket, tip, leg.side, false, 0);
    }
    // The space bar with a hind foot or the tail.
    const spaceIndex = switches.findIndex((sw) => sw.code === 'Space');
    const bar = contacts[spaceIndex];
    model.hindSleeve.visible = Boolean(action && action.mode === 'foot' && action.t > 0.12);
    if (action && action.mode === 'foot' && bar) {
      const side = action.side === 'left' ? -1 : 1;
      const pad = side < 0 ? model.padRight : model.padLeft;
      const foot = bar.clone();
      foot.x =
        side > 0
          ? bar.x + switches[spaceIndex].width / 3
          : Math.max(bar.x - switches[spaceIndex].width / 3, bar.x - switches[spaceIndex].width / 2 + 8.4);
      const rest = new THREE.Vector3(16 + side * 24, 45, 0);
      const at = rest.clone().lerp(foot, action.t);
      at.y += 9 * Math.sin(Math.PI * action.t);
      pad.position.copy(at);
      pad.rotation.x = 0.26 * action.t;
      pad.scale.set(8.4 * (1 + 0.04 * action.t), 6.1 * (1 - 0.16 * action.t), 9 * (1 + 0.05 * action.t));
      bendSleeve(model.hindSleeve, new THREE.Vector3(16 + side * 19, 69, -5), at, side, true, side * 8);
    } else if (action && action.mode === 'tail' && bar) {
      bendTail(model, model.tail.worldToLocal(bar.clone()), action.t);
    }
    if (!action || action.mode !== 'tail') bendTail(model, null, 0);
    if (!action || action.mode !== 'foot') {
      for (const [pad, side] of [
        [model.padRight, -1],
        [model.padLeft, 1],
      ]) {
        pad.position.set(16 + side * 24, 45, 0);
        pad.rotation.x = 0;
        pad.scale.set(8.4, 6.1, 9);
      }
    }
    return { p, sample, action };
  }

  function draw(now) {
    if (!s.alive || doc.visibilityState === 'hidden') return;
    const w = canvas.clientWidth || canvas.width;
    const h = canvas.clientHeight || canvas.height;
    if (!w || !h) return;
    resize();
    const quiet = calm();
    const dt = s.last === null ? 0 : Math.min(80, Math.max(0, now - s.last));
    s.last = now;
    const { sample } = apply(now, dt, quiet);
    renderer.render(scene, camera);
    s.painted = true;
    if (typeof afterFrame === 'function') {
      try {
        afterFrame();
      } catch (error) {
        console.error(error);
      }
    }
    if (now < s.awakeUntil) {
      schedule();
      return;
    }
    const pending = sample.temper > 0 || s.customEyes;
    if (quiet && !pending) return;
    s.timer = win.setTimeout(() => {
      s.timer = 0;
      schedule();
    }, REST_FRAME_MS);
  }

  const wake = (ms) => {
    s.awakeUntil = Math.max(s.awakeUntil, win.performance.now() + ms);
    schedule();
  };
  const onVisibility = () => {
    input.clear();
    schedule();
  };
  const lost = (event) => {
    event.preventDefault();
    if (typeof onLoss === 'function') onLoss();
  };
  const observer = typeof win.ResizeObserver === 'function' ? new win.ResizeObserver(() => schedule()) : null;
  if (observer) observer.observe(canvas);
  doc.addEventListener('visibilitychange', onVisibility);
  canvas.addEventListener('webglcontextlost', lost);
  if (motion && motion.addEventListener) motion.addEventListener('change', schedule);

  const portrait = {
    activity(event) {
      if (!s.alive) return false;
      const accepted = space.input(event, win.performance.now());
      if (accepted) wake(AWAKE_ON_ACTIVITY_MS);
      return accepted;
    },
    setOptions(options = {}) {
      if (!s.alive || !options || typeof options !== 'object') return;
      space.setOptions(options, win.performance.now());
      if (Number.isFinite(options.overallScale)) {
        s.zoom = Math.min(ZOOM_LIMITS[1], Math.max(ZOOM_LIMITS[0], options.overallScale));
        camera.zoom = s.zoom;
        camera.updateProjectionMatrix();
      }
      if (Number.isFinite(options.keyboardOffset)) {
        model.keyboard.position.x = 16 + 180 * options.keyboardOffset;
        computeContacts();
      }
      if (Number.isFinite(options.mouseOffset)) s.mouseOffset = options.mouseOffset;
      eyes.setOptions(options);
      if (typeof options.eyeState === 'string') s.customEyes = options.eyeState === 'custom';
      wake(AWAKE_ON_OPTIONS_MS);
    },
    setOrbit(yawDeg) {
      const yaw = ((Number(yawDeg) || 0) * Math.PI) / 180;
      camera.position.set(500 * Math.sin(yaw), 112, 500 * Math.cos(yaw));
      camera.lookAt(0, 112, 0);
      schedule();
    },
    eyeActionStatus: () => eyes.status(),
    setEyeState(mode) {
      if (mode === 'custom') return;
      eyes.setOptions({ eyeState: mode });
      schedule();
    },
    hitCat(u, v) {
      if (!s.alive || !s.painted || !Number.isFinite(u) || !Number.isFinite(v) || u < 0 || u > 1 || v < 0 || v > 1)
        return false;
      raycaster.setFromCamera(new THREE.Vector2(u * 2 - 1, 1 - v * 2), camera);
      const first = raycaster.intersectObjects(scene.children, true).find((hit) => {
        let node = hit.object;
        while (node) {
          if (!node.visible) return false;
          node = node.parent;
        }
        return true;
      });
      if (!first) return false;
      let node = first.object;
      while (node) {
        if (node === model.keyboard || node === model.mouse || node === model.temper) return false;
        node = node.parent;
      }
      return true;
    },
    dispose() {
      if (!s.alive) return;
      s.alive = false;
      if (s.timer) win.clearTimeout(s.timer);
      if (s.frame) win.cancelAnimationFrame(s.frame);
      if (observer) observer.disconnect();
      doc.removeEventListener('visibilitychange', onVisibility);
      canvas.removeEventListener('webglcontextlost', lost);
      if (motion && motion.removeEventListener) motion.removeEventListener('change', schedule);
      for (const thing of disposables) thing.dispose();
      model.tailTube.geometry.dispose();
      renderer.dispose();
      try {
        renderer.forceContextLoss();
      } catch (_) {
        /* already gone */
      }
    },
    get state() {
      return s;
    },
  };
  schedule();
  return portrait;
}
