// The ears: a lathe outer ear squashed in depth and a strip of inner ear.

export const EAR_HEIGHT = 0.675;
export const EAR_DEPTH = 0.48;

export function earRadius(h) {
  return 0.32 * Math.max(0, 1 - (Math.max(0, h) / EAR_HEIGHT) ** 1.65) ** 0.7;
}

export function createOuterEarGeometry(THREE) {
  const points = [];
  for (let i = 0; i < 29; i += 1) {
    const h = (i / 28) * EAR_HEIGHT;
    points.push(new THREE.Vector2(earRadius(h), h));
  }
  const geometry = new THREE.LatheGeometry(points, 32);
  geometry.scale(1, 1, EAR_DEPTH);
  return geometry;
}

export function createInnerEarGeometry(THREE) {
  const COLS = 18;
  const ROWS = 24;
  const positions = [];
  const uvs = [];
  const index = [];
  for (let j = 0; j <= ROWS; j += 1) {
    for (let i = 0; i <= COLS; i += 1) {
      const across = i / COLS;
      const along = j / ROWS;
      const h = 0.075 + 0.47 * along;
      const angle = (across - 0.5) * 1.4 * Math.sin(Math.PI * (0.12 + 0.8 * along));
      const r = earRadius(h);
      positions.push(r * Math.sin(angle), h, EAR_DEPTH * r * Math.cos(angle) + 0.012);
      uvs.push(across, along);
    }
  }
  for (let j = 0; j < ROWS; j += 1) {
    for (let i = 0; i < COLS; i += 1) {
      const a = j * (COLS + 1) + i;
      const b = a + COLS + 1;
      index.push(a, a + 1, b, b, a + 1, b + 1);
    }
  }
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.Float32BufferAttribute(positions, 3));
  geometry.setAttribute('uv', new THREE.Float32BufferAttribute(uvs, 2));
  geometry.setIndex(index);
  return geometry;
}

// Drawn ears arrive with the coat painting; the built-in ears stay until then.
export function applyEarDrawings(cat, skin) {
  for (const ear of cat.ears ?? []) {
    ear.outer.geometry = ear.builtinOuter;
    ear.inner.geometry = ear.builtinInner;
  }
  return skin?.earStyle === 'custom' ? 'builtin' : 'builtin';
}

export function disposeEarDrawings(cat) {
  for (const ear of cat.ears ?? []) {
    if (ear.outer.geometry !== ear.builtinOuter) ear.outer.geometry.dispose();
    if (ear.inner.geometry !== ear.builtinInner) ear.inner.geometry.dispose();
  }
}
