// A sparse deformation lattice for dense garments: a grid of nodes (spacing
// 0.055 in the garment root's space) that is fitted to the body instead of
// every stitch. Each grid cell is split into six tetrahedra by the order of
// a vertex's fractional coordinates (Kuhn subdivision); the tetrahedra tile
// the cell continuously and reproduce affine motion exactly, so each vertex
// is moved by one affine map of its tetrahedron (12 coefficients).
//
// createNeckDeformation(T, profile) ->
//   {bind(mesh, base, root), canApply(mesh), update(root, torso, cloth, context, project), apply(mesh, base, root, torso, head)}
//   torso: {inverse (the body's inverse world matrix), project(point, snug)}; points in the body's space
//   project(point, node): the drape's seated fitting of a body-space point (defaults to the torso projection)

import { profileAngle, profileRow, profileSurface } from './snug-collars.js';

export const LATTICE_SPACING = 0.055;
const PENDANT_MATERIALS = new Set(['tree_pom_fluffy_ball', 'bell_brass', 'bell_opening']);
// Charms that hang as one sphere from the collar's crossover while walking:
// centre and hang point in the garment's space, radius, and the fold of the
// collar front above them.
const PENDANTS = {
  pom: { centre: [-0.3, 0.88, 0.8], hang: [-0.11, 1.19, 0.73], radius: 0.31, lift: 0.23, back: 0.05 },
  bell: { centre: [0, 1.34, 1], hang: [0, 1.58, 0.94], radius: 0.15, lift: 0.2, back: 0.075 },
};
// The houndstooth scarf's two ends, re-hung from the front hem while walking:
// the nodes below ENDS_BELOW and in front of ENDS_BEYOND.
const ENDS_BELOW = 1.53;
const ENDS_BEYOND = 0.25;
const LEG_PADDING = 0.025;
const COMMIT_EPSILON = 0.001;
const MOVE_EPSILON = 0.000001;
const APPLY_EPSILON = 0.001;

const clamp = (v, a, b) => Math.min(b, Math.max(a, v));
const smoothstep = (a, b, v) => {
  const t = clamp((v - a) / (b - a), 0, 1);
  return t * t * (3 - 2 * t);
};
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

const matrixClose = (a, b, eps) => {
  for (let i = 0; i < 16; i += 1) if (Math.abs(a.elements[i] - b.elements[i]) > eps) return false;
  return true;
};

function isPendant(mesh) {
  const list = Array.isArray(mesh.material) ? mesh.material : [mesh.material];
  return list.some((m) => m && PENDANT_MATERIALS.has(m.name));
}

export function createNeckDeformation(T, profile) {
  const h = LATTICE_SPACING;
  const nodes = [];
  const nodeIndex = new Map();
  const tets = [];
  const tetIndex = new Map();
  const bindings = new Map();
  const rootToBody = new T.Matrix4();
  const bodyToRoot = new T.Matrix4();
  const normal = new T.Matrix3();
  const point = new T.Vector3();
  const moved = new T.Vector3();
  const dir = new T.Vector3();
  const clothOffset = new T.Vector3();
  const pendantRest = new T.Vector3();
  const pendantShift = new T.Vector3();
  const hem = new T.Vector3();
  const hemRest = profile ? new T.Vector3().fromArray(profileSurface(profile, 0, 1)) : null;
  const endPoint = new T.Vector3();
  const axisX = new T.Vector3();
  const axisY = new T.Vector3();
  const axisZ = new T.Vector3();
  let revision = 0;
  let committedOnce = false;
  let lastActivity = null;

  // (world matrices are refreshed once per bind and update, not per mesh)
  const meshToRoot = (mesh, root, out) => out.copy(root.matrixWorld).invert().multiply(mesh.matrixWorld);
  const current = new T.Matrix4();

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

  // The affine map of one tetrahedron (root space): displacement d0 + A (p - r0).
  function affine(t, out) {
    const [n0, n1, n2, n3] = t.corners.map((i) => nodes[i].committed);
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

  return {
    nodes,
    tets,
    get revision() {
      return revision;
    },
    bind(mesh, base, root) {
      root.updateMatrixWorld(true);
      const m = meshToRoot(mesh, root, new T.Matrix4());
      const pendant = isPendant(mesh);
      const count = base.length / 3;
      const tetOf = new Uint32Array(count);
      const f = [0, 0, 0];
      const cell = [0, 0, 0];
      for (let i = 0; i < count; i += 1) {
        point
          .fromArray(base, i * 3)
          .applyMatrix4(m)
          .divideScalar(h);
        cell[0] = Math.floor(point.x);
        cell[1] = Math.floor(point.y);
        cell[2] = Math.floor(point.z);
        f[0] = point.x - cell[0];
        f[1] = point.y - cell[1];
        f[2] = point.z - cell[2];
        tetOf[i] = tet(pendant, cell, orderOf(f));
      }
      bindings.set(mesh, {
        tetOf,
        last: m.clone(),
        applied: new T.Matrix4(),
        appliedRevision: -1,
        appliedChin: null,
        moving: false,
      });
    },
    canApply(mesh) {
      const b = bindings.get(mesh);
      return Boolean(b && !b.moving);
    },
    // Fits every node; true when the committed field changed.
    update(root, torso, cloth, context = null, project = null) {
      root.updateMatrixWorld(true);
      for (const [mesh, b] of bindings) {
        meshToRoot(mesh, root, current);
        b.moving = !matrixClose(current, b.last, MOVE_EPSILON);
        b.last.copy(current);
      }
      if (torso?.inverse) rootToBody.multiplyMatrices(torso.inverse, root.matrixWorld);
      else rootToBody.identity();
      bodyToRoot.copy(rootToBody).invert();
      normal.setFromMatrix4(rootToBody);
      const walking = Boolean(context);
      const charm = walking ? (profile?.bell ? PENDANTS.bell : profile?.pom ? PENDANTS.pom : null) : null;
      if (charm) {
        // the charm's centre follows the cloth's front hem and stays above the floor
        const scale = Math.cbrt(Math.abs(rootToBody.determinant())) || 1;
        if (cloth) cloth.offset(0, 1.35, clothOffset);
        else clothOffset.set(0, 0, 0);
        pendantRest.fromArray(charm.centre).applyMatrix4(rootToBody);
        pendantShift.fromArray(charm.centre).add(clothOffset).applyMatrix4(rootToBody);
        const lowest = Number(context.floor) + charm.radius * scale;
        if (Number.isFinite(lowest) && pendantShift.y < lowest) pendantShift.y = lowest;
        context.contact?.project(pendantShift, charm.radius * scale + LEG_PADDING, false);
        pendantShift.sub(pendantRest);
      }
      const ends = walking && profile?.hangingEnds;
      let scale = 1;
      if (ends) {
        // the ends hang from the fitted front hem along the body's down direction
        scale = Math.cbrt(Math.abs(rootToBody.determinant())) || 1;
        if (cloth) cloth.offset(0, 1, clothOffset);
        else clothOffset.set(0, 0, 0);
        hem.copy(hemRest).add(clothOffset).applyMatrix4(rootToBody);
        axisX.set(scale, 0, 0);
        axisY.set(0, -scale, 0);
        axisZ.set(0, 0, scale);
      }
      let largest = 0;
      for (const n of nodes) {
        if (cloth) cloth.offset(n.angle, n.t, clothOffset);
        else clothOffset.set(0, 0, 0);
        if (charm && n.pendant) {
          point.copy(n.rest).applyMatrix4(rootToBody).add(pendantShift);
          n.offset.copy(point).applyMatrix4(bodyToRoot).sub(n.rest);
          largest = Math.max(largest, n.offset.distanceTo(n.committed));
          continue;
        }
        point.copy(n.rest).add(clothOffset);
        if (charm) {
          // the collar front folds up over the charm
          const front = smoothstep(0.25, 0.58, n.rest.z);
          const fold = profile.bell ? 1 - smoothstep(1.52, 1.96, n.rest.y) : smoothstep(1.03, 1.68, n.rest.y);
          point.y += charm.lift * front * fold;
          point.z -= charm.back * front * fold;
        }
        point.applyMatrix4(rootToBody);
        if (ends && n.rest.y < ENDS_BELOW && n.rest.z > ENDS_BEYOND) {
          const below = hemRest.y - n.rest.y;
          const w = smoothstep(-0.1, 0.14, below) * smoothstep(ENDS_BEYOND, 0.56, n.rest.z);
          if (w > 0) {
            endPoint
              .copy(hem)
              .addScaledVector(axisX, 0.82 * n.rest.x)
              .addScaledVector(axisY, 0.68 * below)
              .addScaledVector(axisZ, 0.024 + 0.45 * (n.rest.z - hemRest.z));
            point.lerp(endPoint, w);
          }
        }
        if (walking) {
          // the rear braid keeps to the cloth; everything else leaves the body outward
          const keep = profile?.rearTieDrop ? smoothstep(-0.28, 0.18, -Math.cos(n.angle)) : 0;
          if (keep < 1) {
            moved.copy(point);
            dir.set(Math.sin(n.angle), 0, Math.cos(n.angle)).applyMatrix3(normal).normalize();
            context.resolve?.(moved, dir);
            if (profile?.snugBand) context.contact?.project(moved, LEG_PADDING, false);
            if (Number.isFinite(context.floor) && moved.y < context.floor) moved.y = context.floor;
            point.lerp(moved, 1 - keep);
          }
        } else if (project) project(point, n);
        else torso?.project(point, false);
        n.offset.copy(point).applyMatrix4(bodyToRoot).sub(n.rest);
        largest = Math.max(largest, n.offset.distanceTo(n.committed));
      }
      if (committedOnce && walking === lastActivity && largest <= COMMIT_EPSILON) return false;
      for (const n of nodes) n.committed.copy(n.offset);
      committedOnce = true;
      lastActivity = walking;
      revision += 1;
      return true;
    },
    // Rewrites a bound mesh from its immutable base positions (world matrices as
    // refreshed by the frame's update); false when skipped.
    apply(mesh, base, root, torso = null, head = null) {
      const b = bindings.get(mesh);
      if (!b) return false;
      const m = meshToRoot(mesh, root, new T.Matrix4());
      const chin = head?.revision ?? null;
      if (b.appliedRevision === revision && b.appliedChin === chin && matrixClose(m, b.applied, APPLY_EPSILON))
        return false;
      b.applied.copy(m);
      b.appliedRevision = revision;
      b.appliedChin = chin;
      const inv = new T.Matrix4().copy(m).invert();
      const e = m.elements;
      const ie = inv.elements;
      // per tetrahedron: v' = L v + c, composed from mesh -> root, the affine map and root -> mesh
      const coefficients = new Map();
      const map = {};
      const coefficientsOf = (ti) => {
        let c = coefficients.get(ti);
        if (c) return c;
        const t = tets[ti];
        affine(t, map);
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
        c = new Float64Array(12);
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
        coefficients.set(ti, c);
        return c;
      };
      const attr = mesh.geometry.getAttribute('position');
      const out = attr.array;
      const count = b.tetOf.length;
      let press = null;
      if (head?.walking && torso?.inverse) {
        const toBody = new T.Matrix4().multiplyMatrices(torso.inverse, mesh.matrixWorld);
        const fromBody = new T.Matrix4().copy(toBody).invert();
        const checkTorso = Boolean(profile?.checkTorso);
        press = (i) => {
          point.fromArray(out, i * 3).applyMatrix4(toBody);
          const pushed = head.project(point) | (checkTorso && torso.project(point, false));
          if (pushed) point.applyMatrix4(fromBody).toArray(out, i * 3);
        };
      }
      let x0 = Infinity;
      let y0 = Infinity;
      let z0 = Infinity;
      let x1 = -Infinity;
      let y1 = -Infinity;
      let z1 = -Infinity;
      for (let i = 0; i < count; i += 1) {
        const c = coefficientsOf(b.tetOf[i]);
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
      attr.needsUpdate = true;
      const g = mesh.geometry;
      if (count > 0) {
        g.boundingBox ??= new T.Box3();
        g.boundingBox.min.set(x0, y0, z0);
        g.boundingBox.max.set(x1, y1, z1);
        g.boundingSphere ??= new T.Sphere();
        g.boundingBox.getCenter(g.boundingSphere.center);
        g.boundingSphere.radius = g.boundingBox.max.distanceTo(g.boundingSphere.center) + 0.000001;
      }
      return true;
    },
  };
}
