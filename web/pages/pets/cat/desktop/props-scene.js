// The props layer's three.js scene: the lights and camera, one group of
// pellets and a shadow per kibble pile, and the frames. Functions of the
// props page context `p` (see desktop-props-renderer.js).

import { SHADOW, fallHeight, pelletsShown, shadowScale } from './props-model.js';

const PELLET_SIZE = 8.5;
const PILE_TILT = 0.62;

function shadowMaterial(T) {
  return new T.ShaderMaterial({
    transparent: true,
    depthWrite: false,
    uniforms: { strength: { value: 0.32 } },
    vertexShader:
      'varying vec2 vUv; void main() { vUv = uv; gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0); }',
    fragmentShader:
      'uniform float strength; varying vec2 vUv; void main() {' +
      ' float d = length((vUv - 0.5) * 2.0); float a = strength * (1.0 - smoothstep(0.35, 1.0, d));' +
      ' gl_FragColor = vec4(0.22, 0.16, 0.1, a); }',
  });
}

// env: { win, doc, THREE, kit (CatKibble3D), createTrail (createCatFootprintTrail), api (desktopProps), now() }
export function setup(p) {
  p.renderer = new p.T.WebGLRenderer({ canvas: p.canvas, alpha: true, antialias: true, powerPreference: 'low-power' });
  p.renderer.setClearColor(0x000000, 0);
  p.renderer.setPixelRatio(Math.min(2, p.win.devicePixelRatio || 1));
  p.scene = new p.T.Scene();
  p.camera = new p.T.OrthographicCamera(0, 1, 1, 0, -500, 500);
  p.camera.position.set(0, 0, 220);
  p.scene.add(new p.T.HemisphereLight(0xfffaf2, 0xbba898, 0.82));
  const sun = new p.T.DirectionalLight(0xfffdf8, 0.65);
  sun.position.set(-160, 260, 340);
  p.scene.add(sun);
  p.kit = p.env.kit.createKibbleKit(p.T);
  p.trail = p.env.createTrail(p.T, p.scene, { now: p.now });
  p.shadowGeometry = new p.T.PlaneGeometry(1, 1);
  p.shadowShader = shadowMaterial(p.T);
  resize(p);
}

export function resize(p) {
  p.width = Math.max(1, p.win.innerWidth);
  p.height = Math.max(1, p.win.innerHeight);
  if (!p.renderer) return;
  p.renderer.setSize(p.width, p.height, false);
  p.camera.left = 0;
  p.camera.right = p.width;
  p.camera.top = p.height;
  p.camera.bottom = 0;
  p.camera.updateProjectionMatrix();
}

export function makeVisual(p) {
  const root = new p.T.Group();
  const shadow = new p.T.Mesh(p.shadowGeometry, p.shadowShader);
  shadow.scale.set(SHADOW.width, SHADOW.height, 1);
  shadow.position.set(0, 0, -40);
  shadow.renderOrder = 0;
  root.add(shadow);
  const fall = new p.T.Group();
  const tilt = new p.T.Group();
  tilt.rotation.x = PILE_TILT;
  fall.add(tilt);
  const pellets = p.layout.map((q) => {
    const mesh = p.kit.mesh(q.shape, q.tone);
    mesh.position.set(q.x, q.y, q.z);
    mesh.rotation.set(q.rx, q.ry, q.rz);
    mesh.scale.setScalar(PELLET_SIZE);
    tilt.add(mesh);
    return mesh;
  });
  root.add(fall);
  p.scene.add(root);
  return { root, fall, pellets, shadow };
}

export function place(p, entry, visual) {
  visual.root.position.set(entry.x, p.height - entry.y, 0);
  visual.root.scale.setScalar(entry.scale);
  const shown = pelletsShown(entry.progress);
  visual.pellets.forEach((mesh, i) => {
    mesh.visible = i < shown;
  });
  const s = shadowScale(entry.progress);
  visual.shadow.scale.set(SHADOW.width * s, SHADOW.height * s, 1);
}

export function upsert(p, pile) {
  const entry = p.store.upsert(pile);
  if (!entry || !p.renderer) return;
  let visual = p.visuals.get(entry.id);
  if (!visual) {
    visual = makeVisual(p);
    p.visuals.set(entry.id, visual);
  }
  place(p, entry, visual);
  request(p);
}

export function remove(p, id) {
  const key = String(id);
  p.store.remove(key);
  const visual = p.visuals.get(key);
  if (visual) {
    p.scene.remove(visual.root);
    p.visuals.delete(key);
  }
  request(p);
}

export function paint(p) {
  p.frame = 0;
  if (p.stopped || !p.renderer) return;
  const t = p.now();
  for (const entry of p.store.list()) {
    const visual = p.visuals.get(entry.id);
    if (visual) visual.fall.position.y = fallHeight(t - entry.since);
  }
  const prints = p.trail.update(t, p.height);
  p.renderer.render(p.scene, p.camera);
  p.painted += 1;
  p.paintedAt = t;
  if (prints || p.store.falling(t)) request(p);
}

export function request(p) {
  if (p.frame || p.stopped) return;
  p.frame = p.win.requestAnimationFrame(() => paint(p));
}
