// The bowl window's three.js parts: the glazed ceramic bowl turned from its
// profile in the food or water colours, the kibble pieces inside it, and the
// water with its level, ripples and the pouring stream.

import { STREAM_MS, kibbleLayout } from './bowl-model.js';

export const THEMES = {
  food: { body: 0xb65a3f, accent: 0x663428, glaze: 0xf4e7d4, emblem: 0xf7ead8 },
  water: { body: 0x4a86ad, accent: 0x1e4a63, glaze: 0xe6f2f7, emblem: 0xeef6fa },
};
// Inner wall: the water surface at fill f sits at WATER_BASE + 0.06 + 0.39 f
// with the radius SURFACE_RADIUS (0.76 + 0.24 f), so the wall follows it.
export const WATER_BASE = 0.13;
const SURFACE_RADIUS = 0.86;
const PROFILE_INNER = [
  [0, 0.13],
  [0.46, 0.13],
  [0.58, 0.14],
  [0.636, 0.165],
  [SURFACE_RADIUS * 0.76, 0.19],
  [SURFACE_RADIUS * 0.88, 0.385],
  [SURFACE_RADIUS, 0.58],
  [0.9, 0.615],
];
const PROFILE_OUTER = [
  [0.95, 0.64],
  [0.995, 0.62],
  [1.0, 0.56],
  [0.95, 0.38],
  [0.88, 0.2],
  [0.8, 0.045],
  [0.77, 0.005],
  [0, 0],
];

function profileRadius(y) {
  const pts = PROFILE_INNER;
  for (let i = 1; i < pts.length; i += 1) {
    const [r1, y1] = pts[i];
    const [r0, y0] = pts[i - 1];
    if (y <= y1 && y1 > y0) return r0 + (r1 - r0) * Math.max(0, (y - y0) / (y1 - y0));
  }
  return pts[pts.length - 1][0];
}

export function buildBowl(T, theme, kind) {
  const group = new T.Group();
  const points = [...PROFILE_INNER, ...PROFILE_OUTER].map(([r, y]) => new T.Vector2(r, y));
  const lathe = new T.LatheGeometry(points, 72);
  // Inner glaze and outer body by the profile position.
  const uv = lathe.getAttribute('uv');
  const colors = new Float32Array(uv.count * 3);
  const inner = new T.Color(theme.glaze);
  const outer = new T.Color(theme.body);
  const split = (PROFILE_INNER.length - 0.5) / (points.length - 1);
  for (let i = 0; i < uv.count; i += 1) {
    const c = uv.getY(i) < split ? inner : outer;
    colors[i * 3] = c.r;
    colors[i * 3 + 1] = c.g;
    colors[i * 3 + 2] = c.b;
  }
  lathe.setAttribute('color', new T.BufferAttribute(colors, 3));
  lathe.computeVertexNormals();
  const ceramic = new T.MeshPhongMaterial({
    vertexColors: true,
    shininess: 70,
    specular: 0x4a4a4a,
    side: T.DoubleSide,
  });
  group.add(new T.Mesh(lathe, ceramic));

  const accent = new T.MeshPhongMaterial({ color: theme.accent, shininess: 60, specular: 0x3a3a3a });
  const band = new T.Mesh(new T.TorusGeometry(0.972, 0.028, 10, 72), accent);
  band.rotation.x = Math.PI / 2;
  band.position.y = 0.6;
  group.add(band);
  const foot = new T.Mesh(new T.TorusGeometry(0.775, 0.022, 8, 64), accent);
  foot.rotation.x = Math.PI / 2;
  foot.position.y = 0.02;
  group.add(foot);

  // The ears on the back rim.
  const earGeometry = new T.ConeGeometry(0.15, 0.25, 18);
  earGeometry.scale(1, 1, 0.42);
  for (const side of [-1, 1]) {
    const ear = new T.Mesh(earGeometry, accent);
    const a = side * 0.72;
    ear.position.set(Math.sin(a) * 0.95, 0.72, -Math.cos(a) * 0.95);
    ear.rotation.y = -a;
    ear.rotation.z = -side * 0.22;
    group.add(ear);
  }

  // The front emblem: a paw print on the outer wall.
  const emblemMaterial = new T.MeshPhongMaterial({ color: theme.emblem, shininess: 80, specular: 0x444444 });
  const emblem = new T.Group();
  const pad = new T.CircleGeometry(1, 20);
  const main = new T.Mesh(pad, emblemMaterial);
  main.scale.set(0.085, 0.07, 1);
  emblem.add(main);
  for (const [x, y] of [
    [-0.09, 0.08],
    [-0.035, 0.118],
    [0.035, 0.118],
    [0.09, 0.08],
  ]) {
    const toe = new T.Mesh(pad, emblemMaterial);
    toe.scale.set(0.03, 0.036, 1);
    toe.position.set(x, y, 0);
    emblem.add(toe);
  }
  emblem.position.set(0, 0.27, 0.93);
  emblem.rotation.x = -0.36;
  group.add(emblem);

  const parts = {
    group,
    disposables: [lathe, ceramic, accent, band.geometry, foot.geometry, earGeometry, emblemMaterial, pad],
  };
  if (kind === 'water') {
    // The fish on the bottom, seen through the water.
    const fish = new T.Shape();
    fish.moveTo(0.2, 0);
    fish.quadraticCurveTo(0.1, 0.11, -0.06, 0.06);
    fish.lineTo(-0.2, 0.1);
    fish.lineTo(-0.15, 0);
    fish.lineTo(-0.2, -0.1);
    fish.lineTo(-0.06, -0.06);
    fish.quadraticCurveTo(0.1, -0.11, 0.2, 0);
    const fishGeometry = new T.ShapeGeometry(fish, 10);
    const fishMaterial = new T.MeshPhongMaterial({ color: theme.accent, shininess: 30 });
    const fishMesh = new T.Mesh(fishGeometry, fishMaterial);
    fishMesh.rotation.x = -Math.PI / 2;
    fishMesh.rotation.z = 0.35;
    fishMesh.scale.setScalar(1.5);
    fishMesh.position.set(0.04, WATER_BASE + 0.004, -0.2);
    group.add(fishMesh);
    parts.disposables.push(fishGeometry, fishMaterial);
  }
  return parts;
}

export function buildKibble(T, kit, group) {
  const pieces = kibbleLayout();
  const meshes = pieces.map((p) => {
    const mesh = kit.mesh(p.shape, p.tone);
    mesh.position.set(p.x, p.y, p.z);
    mesh.rotation.set(p.rx, p.ry, p.rz);
    mesh.visible = false;
    group.add(mesh);
    return mesh;
  });
  return { pieces, meshes };
}

export function buildWater(T, group) {
  const waterMaterial = new T.MeshPhongMaterial({
    color: 0x6fb8de,
    transparent: true,
    opacity: 0.5,
    shininess: 90,
    specular: 0xffffff,
    depthWrite: false,
  });
  const surfaceMaterial = new T.MeshPhongMaterial({
    color: 0x9fd6f0,
    transparent: true,
    opacity: 0.62,
    shininess: 120,
    specular: 0xffffff,
    depthWrite: false,
    side: T.DoubleSide,
  });
  const surfaceGeometry = new T.CircleGeometry(1, 56);
  const surfaceRest = Float32Array.from(surfaceGeometry.getAttribute('position').array);
  const surface = new T.Mesh(surfaceGeometry, surfaceMaterial);
  surface.rotation.x = -Math.PI / 2;
  surface.visible = false;
  group.add(surface);
  const streamMaterial = new T.MeshPhongMaterial({
    color: 0x8fd0ef,
    transparent: true,
    opacity: 0.7,
    shininess: 100,
    depthWrite: false,
  });
  const stream = new T.Mesh(new T.CylinderGeometry(0.045, 0.06, 1, 12, 1, true), streamMaterial);
  stream.visible = false;
  group.add(stream);
  const dropGeometry = new T.SphereGeometry(0.028, 8, 6);
  const drops = Array.from({ length: 7 }, (_, i) => {
    const d = new T.Mesh(dropGeometry, streamMaterial);
    d.userData.angle = (i / 7) * Math.PI * 2 + 0.3;
    d.visible = false;
    group.add(d);
    return d;
  });
  let body = null;
  let bodyHeight = -1;
  return {
    disposables: [waterMaterial, surfaceMaterial, surfaceGeometry, streamMaterial, stream.geometry, dropGeometry],
    level(level) {
      if (!level) {
        if (body) body.visible = false;
        surface.visible = false;
        return;
      }
      if (Math.abs(level.height - bodyHeight) > 1e-4) {
        bodyHeight = level.height;
        if (body) {
          group.remove(body);
          body.geometry.dispose();
        }
        const top = WATER_BASE + level.height;
        const pts = [new T.Vector2(0, WATER_BASE + 0.003)];
        const steps = 8;
        for (let i = 0; i <= steps; i += 1) {
          const y = WATER_BASE + 0.003 + (top - WATER_BASE - 0.003) * (i / steps);
          pts.push(new T.Vector2(Math.max(0.01, profileRadius(y) - 0.006), y));
        }
        body = new T.Mesh(new T.LatheGeometry(pts, 56), waterMaterial);
        group.add(body);
      }
      body.visible = true;
      surface.visible = true;
      const r = SURFACE_RADIUS * level.surfaceScale - 0.006;
      surface.scale.set(r, r, 1);
      surface.position.y = WATER_BASE + level.height + 0.001;
    },
    // Ripples of strength `amp` at time t (s).
    ripple(amp, t) {
      const pos = surfaceGeometry.getAttribute('position');
      const a = pos.array;
      for (let i = 0; i < pos.count; i += 1) {
        const x = surfaceRest[i * 3];
        const y = surfaceRest[i * 3 + 1];
        const d = Math.hypot(x, y);
        a[i * 3 + 2] = amp > 0 ? amp * 0.03 * Math.sin(d * 18 - t * 9) * (1 - d) : 0;
      }
      pos.needsUpdate = true;
      surfaceGeometry.computeVertexNormals();
    },
    stream(since, top) {
      const on = since >= 0 && since < STREAM_MS;
      stream.visible = on;
      const k = on ? since / STREAM_MS : 1;
      if (on) {
        const from = 1.6;
        const to = top;
        stream.scale.set(1, from - to, 1);
        stream.position.set(0.02, (from + to) / 2, 0);
        streamMaterial.opacity = 0.7 * (1 - Math.max(0, k - 0.7) / 0.3);
      }
      for (const d of drops) {
        d.visible = on && k > 0.15;
        if (!d.visible) continue;
        const p = ((k - 0.15) / 0.85 + d.userData.angle * 0.05) % 1;
        const r = 0.08 + 0.28 * p;
        d.position.set(
          Math.cos(d.userData.angle) * r,
          top + 0.22 * Math.sin(Math.PI * p),
          Math.sin(d.userData.angle) * r,
        );
      }
    },
    dispose() {
      if (body) body.geometry.dispose();
    },
  };
}
