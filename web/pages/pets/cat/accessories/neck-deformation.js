// A sparse deformation lattice for dense garments: a grid of nodes (spacing
// 0.055 in the garment root's space) that is fitted to the body instead of
// every stitch. Each grid cell is split into six tetrahedra by the order of
// a vertex's fractional coordinates (Kuhn subdivision); the tetrahedra tile
// the cell continuously and reproduce affine motion exactly, so each vertex
// is moved by one affine map of its tetrahedron (12 coefficients). The grid
// and the maps are neck-lattice.js.
//
// createNeckDeformation(T, profile) ->
//   {bind(mesh, base, root), canApply(mesh), update(root, torso, cloth, context, project), apply(mesh, base, root, torso, head)}
//   torso: {inverse (the body's inverse world matrix), project(point, snug)}; points in the body's space
//   project(point, node): the drape's seated fitting of a body-space point (defaults to the torso projection)

import { profileSurface } from './snug-collars.js';
import { LATTICE_SPACING, createLatticeGrid, tetCoefficients, mapVertices } from './neck-lattice.js';

export { LATTICE_SPACING };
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
// A snug band's nodes keep a little further off the legs than a charm: the
// stitches between two nodes follow a straight line that would cut into
// the round leg where the band wraps the top of the walking foreleg.
const BAND_LEG_PADDING = 0.035;
const COMMIT_EPSILON = 0.001;
const MOVE_EPSILON = 0.000001;
const APPLY_EPSILON = 0.001;

const clamp = (v, a, b) => Math.min(b, Math.max(a, v));
const smoothstep = (a, b, v) => {
  const t = clamp((v - a) / (b - a), 0, 1);
  return t * t * (3 - 2 * t);
};

const matrixClose = (a, b, eps) => {
  for (let i = 0; i < 16; i += 1) if (Math.abs(a.elements[i] - b.elements[i]) > eps) return false;
  return true;
};

function isPendant(mesh) {
  const list = Array.isArray(mesh.material) ? mesh.material : [mesh.material];
  return list.some((m) => m && PENDANT_MATERIALS.has(m.name));
}

// (world matrices are refreshed once per bind and update, not per mesh)
const meshToRoot = (mesh, root, out) => out.copy(root.matrixWorld).invert().multiply(mesh.matrixWorld);

// Writes the mapped vertices' bounding box and the sphere derived from it.
function setBounds(T, geometry, [x0, y0, z0, x1, y1, z1]) {
  geometry.boundingBox ??= new T.Box3();
  geometry.boundingBox.min.set(x0, y0, z0);
  geometry.boundingBox.max.set(x1, y1, z1);
  geometry.boundingSphere ??= new T.Sphere();
  geometry.boundingBox.getCenter(geometry.boundingSphere.center);
  geometry.boundingSphere.radius = geometry.boundingBox.max.distanceTo(geometry.boundingSphere.center) + 0.000001;
}

// The scratch state one lattice's update works in: the root <-> body
// matrices of this frame, the charm's shift and the hem the ends hang from.
function createFitState(T, profile) {
  return {
    profile,
    rootToBody: new T.Matrix4(),
    bodyToRoot: new T.Matrix4(),
    normal: new T.Matrix3(),
    point: new T.Vector3(),
    moved: new T.Vector3(),
    dir: new T.Vector3(),
    clothOffset: new T.Vector3(),
    pendantRest: new T.Vector3(),
    pendantShift: new T.Vector3(),
    hem: new T.Vector3(),
    hemRest: profile ? new T.Vector3().fromArray(profileSurface(profile, 0, 1)) : null,
    endPoint: new T.Vector3(),
    axisX: new T.Vector3(),
    axisY: new T.Vector3(),
    axisZ: new T.Vector3(),
  };
}

const offsetAt = (s, cloth, a, t) => (cloth ? cloth.offset(a, t, s.clothOffset) : s.clothOffset.set(0, 0, 0));

// Walking: the charm's centre follows the cloth's front hem and stays above
// the floor and outside the legs; pendantShift is then its shift in body space.
function placeCharm(s, charm, cloth, context) {
  const scale = Math.cbrt(Math.abs(s.rootToBody.determinant())) || 1;
  offsetAt(s, cloth, 0, 1.35);
  s.pendantRest.fromArray(charm.centre).applyMatrix4(s.rootToBody);
  s.pendantShift.fromArray(charm.centre).add(s.clothOffset).applyMatrix4(s.rootToBody);
  context.contact?.clampFloor(s.pendantShift, charm.radius * scale);
  context.contact?.project(s.pendantShift, charm.radius * scale + LEG_PADDING, false);
  s.pendantShift.sub(s.pendantRest);
}

// Walking houndstooth: the fitted front hem and the body's axes (garment scale) the ends hang along.
function placeHem(s, cloth) {
  const scale = Math.cbrt(Math.abs(s.rootToBody.determinant())) || 1;
  offsetAt(s, cloth, 0, 1);
  s.hem.copy(s.hemRest).add(s.clothOffset).applyMatrix4(s.rootToBody);
  s.axisX.set(scale, 0, 0);
  s.axisY.set(0, -scale, 0);
  s.axisZ.set(0, 0, scale);
}

// The ends hang from the hem along the body's down direction (p in body space).
function hangEnd(s, n, p) {
  if (n.rest.y >= ENDS_BELOW || n.rest.z <= ENDS_BEYOND) return;
  const below = s.hemRest.y - n.rest.y;
  const w = smoothstep(-0.1, 0.14, below) * smoothstep(ENDS_BEYOND, 0.56, n.rest.z);
  if (w <= 0) return;
  s.endPoint
    .copy(s.hem)
    .addScaledVector(s.axisX, 0.82 * n.rest.x)
    .addScaledVector(s.axisY, 0.68 * below)
    .addScaledVector(s.axisZ, 0.024 + 0.45 * (n.rest.z - s.hemRest.z));
  p.lerp(s.endPoint, w);
}

// Walking: the node leaves the body outward, unless it belongs to the rear braid.
function resolveWalking(s, n, p, context) {
  const profile = s.profile;
  const keep = profile?.rearTieDrop ? smoothstep(-0.28, 0.18, -Math.cos(n.angle)) : 0;
  if (keep >= 1) return;
  s.moved.copy(p);
  s.dir.set(Math.sin(n.angle), 0, Math.cos(n.angle)).applyMatrix3(s.normal).normalize();
  context.resolve?.(s.moved, s.dir);
  if (profile?.snugBand) context.contact?.project(s.moved, BAND_LEG_PADDING, false);
  context.contact?.clampFloor(s.moved);
  p.lerp(s.moved, 1 - keep);
}

// The node's fitted position in body space, left in s.point.
function fitNode(s, n, { cloth, context, project, charm, ends }) {
  const point = s.point;
  offsetAt(s, cloth, n.angle, n.t);
  if (charm && n.pendant) {
    point.copy(n.rest).applyMatrix4(s.rootToBody).add(s.pendantShift);
    return;
  }
  point.copy(n.rest).add(s.clothOffset);
  if (charm) {
    // the collar front folds up over the charm
    const front = smoothstep(0.25, 0.58, n.rest.z);
    const fold = s.profile.bell ? 1 - smoothstep(1.52, 1.96, n.rest.y) : smoothstep(1.03, 1.68, n.rest.y);
    point.y += charm.lift * front * fold;
    point.z -= charm.back * front * fold;
  }
  point.applyMatrix4(s.rootToBody);
  if (ends) hangEnd(s, n, point);
  if (context) resolveWalking(s, n, point, context);
  else if (project) project(point, n);
}

// Walking garments press each vertex out of the chin (and the Santa bib out of the torso).
function pressOf(T, s, mesh, out, torso, head) {
  if (!head?.walking || !torso?.inverse) return null;
  const toBody = new T.Matrix4().multiplyMatrices(torso.inverse, mesh.matrixWorld);
  const fromBody = new T.Matrix4().copy(toBody).invert();
  const checkTorso = Boolean(s.profile?.checkTorso);
  const point = s.point;
  return (i) => {
    point.fromArray(out, i * 3).applyMatrix4(toBody);
    const pushed = head.project(point) | (checkTorso && torso.project(point, false));
    if (pushed) point.applyMatrix4(fromBody).toArray(out, i * 3);
  };
}

export function createNeckDeformation(T, profile) {
  const grid = createLatticeGrid(T, profile);
  const { nodes, tets } = grid;
  const bindings = new Map();
  const s = createFitState(T, profile);
  const current = new T.Matrix4();
  let revision = 0;
  let committedOnce = false;
  let lastActivity = null;

  // A mesh that moved relative to the field root takes the direct path this frame.
  function markMoving(root) {
    for (const [mesh, b] of bindings) {
      meshToRoot(mesh, root, current);
      b.moving = !matrixClose(current, b.last, MOVE_EPSILON);
      b.last.copy(current);
    }
  }

  // Copies the node offsets to the displacement field when something moved enough.
  function commit(largest, walking) {
    if (committedOnce && walking === lastActivity && largest <= COMMIT_EPSILON) return false;
    for (const n of nodes) n.committed.copy(n.offset);
    committedOnce = true;
    lastActivity = walking;
    revision += 1;
    return true;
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
      for (let i = 0; i < count; i += 1) tetOf[i] = grid.tetAt(pendant, s.point.fromArray(base, i * 3).applyMatrix4(m));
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
      markMoving(root);
      if (torso?.inverse) s.rootToBody.multiplyMatrices(torso.inverse, root.matrixWorld);
      else s.rootToBody.identity();
      s.bodyToRoot.copy(s.rootToBody).invert();
      s.normal.setFromMatrix4(s.rootToBody);
      const walking = Boolean(context);
      const charm = walking ? (profile?.bell ? PENDANTS.bell : profile?.pom ? PENDANTS.pom : null) : null;
      if (charm) placeCharm(s, charm, cloth, context);
      const ends = walking && Boolean(profile?.hangingEnds);
      if (ends) placeHem(s, cloth);
      const how = { cloth, context, project: project ?? ((p) => torso?.project(p, false)), charm, ends };
      let largest = 0;
      for (const n of nodes) {
        fitNode(s, n, how);
        n.offset.copy(s.point).applyMatrix4(s.bodyToRoot).sub(n.rest);
        largest = Math.max(largest, n.offset.distanceTo(n.committed));
      }
      return commit(largest, walking);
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
      const e = m.elements;
      const ie = new T.Matrix4().copy(m).invert().elements;
      // each tetrahedron's map is built once per pass
      const coefficients = new Map();
      const coefficientsOf = (ti) => {
        let c = coefficients.get(ti);
        if (!c) coefficients.set(ti, (c = tetCoefficients(grid, tets[ti], e, ie)));
        return c;
      };
      const attr = mesh.geometry.getAttribute('position');
      const out = attr.array;
      const bounds = mapVertices(base, out, b.tetOf, coefficientsOf, pressOf(T, s, mesh, out, torso, head));
      attr.needsUpdate = true;
      if (b.tetOf.length > 0) setBounds(T, mesh.geometry, bounds);
      return true;
    },
  };
}
