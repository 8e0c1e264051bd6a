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

// Drawn ears: with the ear style "custom", a side with an outline of at
// least 3 points wears that outline. The outline (x * 0.25, 0.3375 + y * 0.26)
// is extruded 0.12 deep, centred on the ear's plane, for the outer ear and
// the rim; scaled by 0.65 and moved to (0, 0.118, 0.065) it is filled for the
// inner ear. Both take planar UVs normalised to their bounding box, so the
// region paint stays within 0..1. Built geometries are cached by the
// drawing's JSON text; a side without a drawing wears the built-in ear.
const DRAWN_EAR_DEPTH = 0.12;
const DRAWN_INNER_SCALE = 0.65;
const DRAWN_INNER_AT = Object.freeze([0, 0.118, 0.065]);

export function drawnEarOutline(points) {
  if (!Array.isArray(points)) return null;
  const outline = points.filter(
    (p) => Array.isArray(p) && p.length >= 2 && Number.isFinite(p[0]) && Number.isFinite(p[1]),
  );
  if (outline.length < 3) return null;
  return outline.map(([x, y]) => [x * 0.25, 0.3375 + y * 0.26]);
}

// u, v = x, y over the geometry's bounding box.
function planarUvs(THREE, geometry) {
  const pos = geometry.getAttribute('position');
  geometry.computeBoundingBox();
  const { min, max } = geometry.boundingBox;
  const w = max.x - min.x || 1;
  const h = max.y - min.y || 1;
  const uv = new Float32Array(pos.count * 2);
  for (let i = 0; i < pos.count; i += 1) {
    uv[i * 2] = (pos.getX(i) - min.x) / w;
    uv[i * 2 + 1] = (pos.getY(i) - min.y) / h;
  }
  geometry.setAttribute('uv', new THREE.BufferAttribute(uv, 2));
  return geometry;
}

function earShape(THREE, outline, scale = 1, dx = 0, dy = 0) {
  const shape = new THREE.Shape();
  outline.forEach(([x, y], i) => {
    const px = x * scale + dx;
    const py = y * scale + dy;
    if (i === 0) shape.moveTo(px, py);
    else shape.lineTo(px, py);
  });
  shape.closePath();
  return shape;
}

function createDrawnOuterEar(THREE, outline) {
  const geometry = new THREE.ExtrudeGeometry(earShape(THREE, outline), {
    depth: DRAWN_EAR_DEPTH,
    bevelEnabled: false,
    curveSegments: 1,
  });
  geometry.translate(0, 0, -DRAWN_EAR_DEPTH / 2);
  geometry.computeVertexNormals();
  return planarUvs(THREE, geometry);
}

function createDrawnInnerEar(THREE, outline) {
  // scaled about the outline's own origin, then moved in front of the outer ear
  const geometry = new THREE.ShapeGeometry(
    earShape(THREE, outline, DRAWN_INNER_SCALE, DRAWN_INNER_AT[0], DRAWN_INNER_AT[1]),
  );
  geometry.translate(0, 0, DRAWN_INNER_AT[2]);
  return planarUvs(THREE, geometry);
}

function drawingOf(skin, side) {
  const drawings = skin?.earStyle === 'custom' ? skin.earDrawings : null;
  if (!drawings || typeof drawings !== 'object') return null;
  return side < 0 ? drawings.left : drawings.right;
}

// Returns, per side, whether the drawn ear is worn ("drawn") or the built-in one.
export function applyEarDrawings(cat, skin) {
  const THREE = cat.THREE;
  const worn = {};
  for (const ear of cat.ears ?? []) {
    const outline = drawnEarOutline(drawingOf(skin, ear.side));
    const key = outline ? JSON.stringify(outline) : null;
    if (key && ear.drawn?.key !== key) {
      releaseDrawn(ear);
      ear.drawn = { key, outer: createDrawnOuterEar(THREE, outline), inner: createDrawnInnerEar(THREE, outline) };
    } else if (!key) releaseDrawn(ear);
    const outer = ear.drawn?.outer ?? ear.builtinOuter;
    ear.outer.geometry = outer;
    ear.rim.geometry = outer;
    ear.inner.geometry = ear.drawn?.inner ?? ear.builtinInner;
    worn[ear.side < 0 ? 'left' : 'right'] = ear.drawn ? 'drawn' : 'builtin';
  }
  return worn;
}

function releaseDrawn(ear) {
  if (!ear.drawn) return;
  ear.outer.geometry = ear.builtinOuter;
  ear.rim.geometry = ear.builtinOuter;
  ear.inner.geometry = ear.builtinInner;
  ear.drawn.outer.dispose();
  ear.drawn.inner.dispose();
  ear.drawn = null;
}

export function disposeEarDrawings(cat) {
  for (const ear of cat.ears ?? []) releaseDrawn(ear);
}
