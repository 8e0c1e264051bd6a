// The grid of the neck deformation lattice: nodes every LATTICE_SPACING in
// the garment root's space, each cell split into six tetrahedra by the order
// of a point's fractional coordinates (Kuhn subdivision), and the affine map
// of a tetrahedron that carries a dense mesh's vertices with its nodes.
//
// createLatticeGrid(T, profile) -> {nodes, tets, tetAt(pendant, point)}
// tetCoefficients(grid, tet, meshToRoot, rootToMesh) -> 12 coefficients (rows of [L | c])
// mapVertices(base, out, tetOf, coefficientsOf, press) -> the bounds of the mapped vertices

import { profileAngle, profileRow } from './snug-collars.js';

export const LATTICE_SPACING = 0.055;

// The six axis orders of the Kuhn subdivision.
const ORDERS = [
  [0, 1, 2],
  [0, 2, 1],
  [1, 0, 2],
  [1, 2, 0],
  [2, 0, 1],
  [2, 1, 0],
];
function orderOf(f) {
  const [a, b, c] = f;
  if (a >= b) {
    if (b >= c) return 0;
    return a >= c ? 1 : 4;
  }
  if (a >= c) return 2;
  return b >= c ? 3 : 5;
}

// Nodes are shared by key; a pendant (a charm hanging as one body) has nodes of its own.
export function createLatticeGrid(T, profile) {
  const h = LATTICE_SPACING;
  const nodes = [];
  const nodeIndex = new Map();
  const tets = [];
  const tetIndex = new Map();

  function node(pendant, x, y, z) {
    const key = `${pendant ? 'p' : ''}${x},${y},${z}`;
    let index = nodeIndex.get(key);
    if (index !== undefined) return index;
    const rest = new T.Vector3(x * h, y * h, z * h);
    const angle = profile ? profileAngle(profile, rest.x, rest.z) : 0;
    const t = profile ? profileRow(profile, angle, rest.y) : 0;
    index = nodes.length;
    nodes.push({ rest, angle, t, pendant, offset: new T.Vector3(), committed: new T.Vector3() });
    nodeIndex.set(key, index);
    return index;
  }

  function tet(pendant, cell, order) {
    const key = `${pendant ? 'p' : ''}${cell[0]},${cell[1]},${cell[2]}/${order}`;
    let index = tetIndex.get(key);
    if (index !== undefined) return index;
    const axes = ORDERS[order];
    const corner = [...cell];
    const corners = [node(pendant, ...corner)];
    for (const axis of axes) {
      corner[axis] += 1;
      corners.push(node(pendant, ...corner));
    }
    index = tets.length;
    tets.push({ corners, axes, origin: cell.map((c) => c * h) });
    tetIndex.set(key, index);
    return index;
  }

  const f = [0, 0, 0];
  const cell = [0, 0, 0];
  // The tetrahedron holding a root-space point ({x, y, z}).
  function tetAt(pendant, point) {
    const x = point.x / h;
    const y = point.y / h;
    const z = point.z / h;
    cell[0] = Math.floor(x);
    cell[1] = Math.floor(y);
    cell[2] = Math.floor(z);
    f[0] = x - cell[0];
    f[1] = y - cell[1];
    f[2] = z - cell[2];
    return tet(pendant, cell, orderOf(f));
  }

  return { nodes, tets, tetAt };
}

// The affine map of one tetrahedron (root space): displacement d0 + A (p - r0),
// from its corners' committed displacements.
function affine(grid, t, out) {
  const h = LATTICE_SPACING;
  const [n0, n1, n2, n3] = t.corners.map((i) => grid.nodes[i].committed);
  out.d0 = n0;
  out.cols = [null, null, null];
  const steps = [
    [n1, n0],
    [n2, n1],
    [n3, n2],
  ];
  for (let k = 0; k < 3; k += 1) {
    const [b, a] = steps[k];
    out.cols[t.axes[k]] = [(b.x - a.x) / h, (b.y - a.y) / h, (b.z - a.z) / h];
  }
  return out;
}

// Per tetrahedron: v' = L v + c in the mesh's own space, composed from
// mesh -> root, the tetrahedron's affine map and root -> mesh (elements of
// the two matrices, column-major).
export function tetCoefficients(grid, t, e, ie) {
  const map = affine(grid, t, {});
  // A * M_lin, then L = I + inv_lin * A * M_lin
  const A = map.cols; // A[col][row]
  const am = new Float64Array(9); // row-major 3x3 of A * M_lin
  for (let r = 0; r < 3; r += 1)
    for (let col = 0; col < 3; col += 1) {
      let s = 0;
      for (let k = 0; k < 3; k += 1) s += A[k][r] * e[col * 4 + k];
      am[r * 3 + col] = s;
    }
  // translation part of the displacement in root space: d0 + A (M_t - r0)
  const mt = [e[12] - t.origin[0], e[13] - t.origin[1], e[14] - t.origin[2]];
  const dt = [map.d0.x, map.d0.y, map.d0.z];
  for (let r = 0; r < 3; r += 1) for (let k = 0; k < 3; k += 1) dt[r] += A[k][r] * mt[k];
  const c = new Float64Array(12);
  for (let r = 0; r < 3; r += 1) {
    for (let col = 0; col < 3; col += 1) {
      let s = r === col ? 1 : 0;
      for (let k = 0; k < 3; k += 1) s += ie[k * 4 + r] * am[k * 3 + col];
      c[r * 4 + col] = s;
    }
    let s = 0;
    for (let k = 0; k < 3; k += 1) s += ie[k * 4 + r] * dt[k];
    c[r * 4 + 3] = s;
  }
  return c;
}

// Maps every vertex from its immutable base position with its tetrahedron's
// coefficients into `out`; press (i), when given, may move vertex i after.
// Returns the bounding box [x0, y0, z0, x1, y1, z1], collected on the way.
export function mapVertices(base, out, tetOf, coefficientsOf, press) {
  let x0 = Infinity;
  let y0 = Infinity;
  let z0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  let z1 = -Infinity;
  for (let i = 0; i < tetOf.length; i += 1) {
    const c = coefficientsOf(tetOf[i]);
    const j = i * 3;
    const x = base[j];
    const y = base[j + 1];
    const z = base[j + 2];
    out[j] = c[0] * x + c[1] * y + c[2] * z + c[3];
    out[j + 1] = c[4] * x + c[5] * y + c[6] * z + c[7];
    out[j + 2] = c[8] * x + c[9] * y + c[10] * z + c[11];
    if (press) press(i);
    x0 = Math.min(x0, out[j]);
    x1 = Math.max(x1, out[j]);
    y0 = Math.min(y0, out[j + 1]);
    y1 = Math.max(y1, out[j + 1]);
    z0 = Math.min(z0, out[j + 2]);
    z1 = Math.max(z1, out[j + 2]);
  }
  return [x0, y0, z0, x1, y1, z1];
}
