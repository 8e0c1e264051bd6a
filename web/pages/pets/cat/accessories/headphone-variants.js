// The two drawn headphone variants (the classic over-ear pair is a model):
// "retro", a thin wire band with flat side discs, and "glasses", a pair of
// round spectacles. Both are built in the head's frame and coloured from one
// palette: main, accent and cushion (rim) from the chosen colour, and metal.
//
// createRetroHeadphones(T, palette) / createGlassesHeadphones(T, palette) -> group
// headphonePalette(colourText, T) -> {main, accent, cushion} or null
// paintHeadphones(group, palette): recolours a built variant (metal too when
// the palette has it)

const METAL = '#c8ccd2';

const HEX = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i;

export function headphonePalette(text, T) {
  if (typeof text !== 'string' || !HEX.test(text.trim())) return null;
  const { h, s, l } = new T.Color(text.trim()).getHSL({});
  return {
    main: new T.Color().setHSL(h, s, l),
    accent: new T.Color().setHSL(h, 0.65 * s, Math.min(0.92, l + 0.23)),
    cushion: new T.Color().setHSL(h, 0.1, l < 0.24 ? 0.27 : 0.14),
  };
}

function material(T, role, extra = {}) {
  const m = new T.MeshBasicMaterial({ color: role === 'metal' ? METAL : '#888888', ...extra });
  m.userData.headphoneRole = role;
  return m;
}

export function paintHeadphones(group, palette) {
  if (!palette) return;
  group.traverse((node) => {
    const role = node.material?.userData?.headphoneRole;
    if (role === 'main') node.material.color.copy(palette.main);
    else if (role === 'accent') node.material.color.copy(palette.accent);
    else if (role === 'rim') node.material.color.copy(palette.cushion);
    else if (role === 'metal' && palette.metal) node.material.color.copy(palette.metal);
  });
}

// The rim disc is an open band round the cushion, so the main face shows inside it.
const sideDisc = (T, radius, thickness, x, mat, open = false) => {
  const mesh = new T.Mesh(new T.CylinderGeometry(radius, radius, thickness, 32, 1, open), mat);
  mesh.rotation.z = Math.PI / 2;
  mesh.position.set(x, -0.06, 0);
  return mesh;
};

export function createRetroHeadphones(T, palette) {
  const group = new T.Group();
  group.name = 'headphones-retro';
  const metal = material(T, 'metal');
  const main = material(T, 'main');
  const rim = material(T, 'rim', { side: T.DoubleSide });
  const points = [];
  for (let i = 0; i < 17; i += 1) {
    const a = (i / 16) * Math.PI;
    points.push(new T.Vector3(-0.9 * Math.cos(a), -0.04 + 0.98 * Math.sin(a), 0));
  }
  for (const depth of [-0.04, 0.04]) {
    const curve = new T.CatmullRomCurve3(points.map((p) => p.clone().setZ(depth)));
    const wire = new T.Mesh(new T.TubeGeometry(curve, 48, 0.015, 6, false), metal);
    wire.name = 'retro-band';
    group.add(wire);
  }
  for (const side of [-1, 1]) {
    group.add(
      sideDisc(T, 0.215, 0.1, side * 0.89, rim, true),
      sideDisc(T, 0.195, 0.085, side * 0.895, main),
      sideDisc(T, 0.13, 0.035, side * 0.95, metal),
    );
  }
  paintHeadphones(group, palette);
  return group;
}

function tube(T, points, radius, mat, order) {
  const curve = new T.CatmullRomCurve3(points.map((p) => new T.Vector3(...p)));
  const mesh = new T.Mesh(new T.TubeGeometry(curve, 24, radius, 8, false), mat);
  if (order !== undefined) mesh.renderOrder = order;
  return mesh;
}

export function createGlassesHeadphones(T, palette) {
  const group = new T.Group();
  group.name = 'headphones-glasses';
  const main = material(T, 'main');
  const rim = material(T, 'rim');
  const accent = material(T, 'accent');
  const lens = new T.MeshBasicMaterial({ color: '#fffdf8', transparent: true, opacity: 0.14, depthWrite: false });
  const gleam = new T.MeshBasicMaterial({
    color: '#ffffff',
    transparent: true,
    opacity: 0.44,
    depthWrite: false,
    side: T.DoubleSide,
  });
  for (const side of [-1, 1]) {
    const g = new T.Group();
    g.name = side < 0 ? 'glasses-lens-left' : 'glasses-lens-right';
    g.position.set(side * 0.365, 0.125, 0.728);
    g.rotation.set(0.04, -side * 0.22, 0);
    // the frame sits just in front of the thicker rim, which outlines it
    const frame = new T.Mesh(new T.TorusGeometry(0.268, 0.0165, 10, 48), main);
    frame.position.z = 0.007;
    frame.renderOrder = 8;
    const ring = new T.Mesh(new T.TorusGeometry(0.268, 0.0215, 10, 48), rim);
    ring.renderOrder = 7;
    const disc = new T.Mesh(new T.CircleGeometry(0.255, 40), lens);
    const strips = [
      [0.038, 0.17, -0.09, 0.076],
      [0.017, 0.135, -0.046, 0.052],
    ].map(([w, h, x, y]) => {
      const strip = new T.Mesh(new T.PlaneGeometry(w, h), gleam);
      strip.position.set(x, y, 0.004);
      strip.rotation.z = -0.6;
      return strip;
    });
    const rivet = new T.Mesh(new T.SphereGeometry(1, 10, 8), accent);
    rivet.scale.set(0.023, 0.023, 0.018);
    rivet.position.set(side * 0.276, 0.026, 0.012);
    g.add(ring, frame, disc, ...strips, rivet);
    group.add(g);
    const temple = [
      [side * 0.62, 0.145, 0.665],
      [side * 0.835, 0.145, 0.36],
      [side * 0.855, 0.14, 0.04],
      [side * 0.79, 0.115, -0.22],
    ];
    group.add(tube(T, temple, 0.0175, rim), tube(T, temple, 0.0125, main));
  }
  const bridge = [
    [-0.105, 0.142, 0.788],
    [0, 0.172, 0.808],
    [0.105, 0.142, 0.788],
  ];
  group.add(tube(T, bridge, 0.019, rim), tube(T, bridge, 0.014, main));
  paintHeadphones(group, palette);
  return group;
}
