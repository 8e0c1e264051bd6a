// The drape of a loaded wearable. Neckwear is bent every frame to the
// animated body: a sparse lattice fitted under the chin and onto the torso
// while the cat sits, types and lies down, and a small cloth cage that lets
// the garment hang and swing while it walks. The named scarf and bow nodes
// also swing with the body and flutter a little (accessory-swing.js); the
// per-point fitting is drape-fit.js.
//
// createAccessoryDrape(T, root, {neck, counterBib, santaBib, houndstooth, style})
//   -> updater(torsoClearance, chinClearance, context), with updater.swing(motion)
//   motion: {now, reduced, lean, sway, flutter, tilt, nod, asleep}; the swing also blinks a hat's fairy lights
// (the torso envelope, createTorsoClearance, is below)

import { collarProfile, authoredCollar } from './snug-collars.js';
import { createNeckCloth } from './neck-cloth.js';
import { createNeckDeformation } from './neck-deformation.js';
import { createBibFit } from './bib-fit.js';
import { createAccessorySwing } from './accessory-swing.js';
import { createDrapeWork, useField, fitSeated, fitDirect, updateHatMeshes, isShown } from './drape-fit.js';

// ---- wearable updater -------------------------------------------------------------------------
function collarNodeOf(mesh, root) {
  for (let n = mesh; n && n !== root; n = n.parent) if (authoredCollar(n)) return n;
  return root;
}

// Every mesh with positions, with its immutable base positions and its
// collar node; geometry shared with another mesh or another copy of the
// garment is cloned first, so each copy bends its own stitches.
function recordMeshes(root, neck) {
  const meshes = [];
  const seen = new Set();
  root.updateMatrixWorld(true);
  root.traverse((node) => {
    const pos = node.isMesh && node.geometry?.getAttribute('position');
    if (!pos) return;
    const owner = node.geometry.userData.drapeOwner;
    if (seen.has(node.geometry) || (owner && owner !== root)) node.geometry = node.geometry.clone();
    seen.add(node.geometry);
    node.geometry.userData = { ...node.geometry.userData, drapeOwner: root };
    const geometry = node.geometry;
    meshes.push({
      mesh: node,
      base: Float32Array.from(geometry.getAttribute('position').array),
      collar: neck ? collarNodeOf(node, root) : root,
      morphs: Object.keys(geometry.morphAttributes ?? {}).length > 0,
      lit: !(node.material?.isMeshBasicMaterial ?? false),
    });
  });
  return meshes;
}

// A mesh's base positions in its collar node's space.
function inCollarSpace(T, m) {
  const toCollar = new T.Matrix4().copy(m.collar.matrixWorld).invert().multiply(m.mesh.matrixWorld);
  const v = new T.Vector3();
  const out = new Float32Array(m.base.length);
  for (let i = 0; i < m.base.length; i += 3) v.fromArray(m.base, i).applyMatrix4(toCollar).toArray(out, i);
  return out;
}

// Neckline points the model marks ({node, field, point}): how far the chin
// pushes them lowers the whole garment.
function chinAnchorsOf(T, root, fieldOf) {
  const anchors = [];
  root.traverse((node) => {
    const list = node.userData?.drapeChinAnchors;
    if (!Array.isArray(list)) return;
    const field = fieldOf(collarNodeOf(node, root));
    for (const a of list)
      if (Array.isArray(a) && a.length === 3 && a.every(Number.isFinite))
        anchors.push({ node, field, point: new T.Vector3(...a) });
  });
  return anchors;
}

export function createAccessoryDrape(T, root, options = {}) {
  const { neck = false, style = '' } = options;
  // bibs hang on the chest below the chin: pressed out of the head, never squeezed under it
  const bib = Boolean(options.counterBib || options.santaBib);
  // the garment's own stitches, with their immutable base positions
  const meshes = recordMeshes(root, neck);
  // one field per collar node
  const fields = new Map();
  const fieldOf = (collar) => {
    let f = fields.get(collar);
    if (f) return f;
    // hats keep to the body without a collar profile
    const profile = neck ? (authoredCollar(collar) ?? collarProfile(style, root, T)) : null;
    const lattice = profile || !neck ? createNeckDeformation(T, profile) : null;
    const bibFit = neck ? createBibFit(T, style, profile) : null;
    f = { collar, profile, lattice, cloth: null, bibFit };
    fields.set(collar, f);
    return f;
  };
  for (const m of meshes) {
    m.field = fieldOf(m.collar);
    if (!m.morphs && m.field.lattice) m.field.lattice.bind(m.mesh, m.base, m.collar);
    if (m.field.bibFit) m.field.bibFit.learn(inCollarSpace(T, m));
  }
  const chinAnchors = neck ? chinAnchorsOf(T, root, fieldOf) : [];
  const anchor = new T.Vector3();
  function chinDrops(torso, chin) {
    for (const field of fields.values()) field.chinDrop = null;
    for (const a of chinAnchors) {
      a.node.updateMatrixWorld(true);
      anchor.copy(a.point).applyMatrix4(a.node.matrixWorld).applyMatrix4(torso.inverse);
      if (a.field.profile) torso.project(anchor, false);
      const y0 = anchor.y;
      chin?.project(anchor);
      a.field.chinDrop = Math.min(a.field.chinDrop ?? 0, anchor.y - y0);
    }
  }

  const work = createDrapeWork(T, bib);

  const updater = (torso, chin = null, context = null) => {
    if (!torso) return;
    if (!neck) return updateHatMeshes(work, fields, meshes, torso);
    if (context) for (const field of fields.values()) field.chinDrop = null;
    else chinDrops(torso, chin);
    for (const field of fields.values()) {
      field.collar.updateMatrixWorld(true);
      useField(work, field, torso);
      if (context) {
        field.cloth ??= createNeckCloth(T, field.profile);
        field.cloth.update(work.toBody, torso, chin, context);
      }
      const project = (p, node) => fitSeated(work, field, p, node.rest, node.angle, node.t, torso, chin);
      field.lattice?.update(field.collar, torso, context ? field.cloth : null, context, project);
    }
    for (const m of meshes) {
      if (!isShown(m.mesh)) continue;
      const field = m.field;
      if (!field.profile) continue;
      if (field.lattice?.canApply(m.mesh)) {
        if (field.lattice.apply(m.mesh, m.base, field.collar, torso, chin) && m.lit)
          m.mesh.geometry.computeVertexNormals();
        continue;
      }
      fitDirect(work, m, torso, chin, context);
    }
  };

  updater.swing = createAccessorySwing(root, neck);
  updater.fields = fields;
  return updater;
}

// The torso as a stack of elliptical rings, refreshed from the posed body
// mesh: points of a garment inside it are pushed out onto its surface. The
// seated body's rings run up its y axis with z the radial coordinate; the
// walking body's run along z with y radial. Points are in the body mesh's
// local space (`inverse` converts world points).
//
// createTorsoClearance(T) -> {inverse, walking, pawContact, rings, update(body, walking), project(point, snug)}

const TORSO_PAD = 0.045;
const SEATED_ROW = 57; // the seated body's vertices around one row

// One ring per row of `rowLength` vertices, sorted along the axis.
export function torsoRings(array, rowLength, walking) {
  const axis = walking ? 2 : 1;
  const radial = walking ? 1 : 2;
  const rings = [];
  const count = Math.floor(array.length / 3);
  for (let start = 0; start + rowLength <= count; start += rowLength) {
    let along = 0;
    let minX = Infinity;
    let maxX = -Infinity;
    let minR = Infinity;
    let maxR = -Infinity;
    for (let i = start; i < start + rowLength; i += 1) {
      const x = array[i * 3];
      const r = array[i * 3 + radial];
      along += array[i * 3 + axis];
      if (x < minX) minX = x;
      if (x > maxX) maxX = x;
      if (r < minR) minR = r;
      if (r > maxR) maxR = r;
    }
    rings.push({
      along: along / rowLength,
      x: (minX + maxX) / 2,
      r: (minR + maxR) / 2,
      rx: (maxX - minX) / 2 + TORSO_PAD,
      rr: (maxR - minR) / 2 + TORSO_PAD,
    });
  }
  return rings.sort((a, b) => a.along - b.along);
}

// Moves `point` ({x, y, z}) out of the rings; true when it moved. With
// `snug` a point outside is drawn onto the surface too.
export function projectOnRings(rings, walking, point, snug = false) {
  if (rings.length < 2) return false;
  const axis = walking ? 'z' : 'y';
  const radial = walking ? 'y' : 'z';
  const a = point[axis];
  if (!(a >= rings[0].along && a <= rings[rings.length - 1].along)) return false;
  let lo = 0;
  let hi = rings.length - 1;
  while (hi - lo > 1) {
    const mid = (lo + hi) >> 1;
    if (rings[mid].along <= a) lo = mid;
    else hi = mid;
  }
  const p = rings[lo];
  const q = rings[hi];
  const span = q.along - p.along;
  const t = span > 1e-9 ? (a - p.along) / span : 0;
  const cx = p.x + (q.x - p.x) * t;
  const cr = p.r + (q.r - p.r) * t;
  const rx = p.rx + (q.rx - p.rx) * t;
  const rr = p.rr + (q.rr - p.rr) * t;
  const dx = (point.x - cx) / rx;
  const dr = (point[radial] - cr) / rr;
  const d = Math.hypot(dx, dr);
  if (!snug && d >= 1 - 1e-6) return false;
  if (d < 1e-9) {
    point[radial] = cr + rr;
    return true;
  }
  point.x = cx + (dx / d) * rx;
  point[radial] = cr + (dr / d) * rr;
  return true;
}

export function createTorsoClearance(T) {
  const inverse = new T.Matrix4();
  let rings = [];
  let seen = { array: null, version: -1 };
  const clearance = {
    inverse,
    walking: false,
    pawContact: null,
    get rings() {
      return rings;
    },
    update(body, walking = false) {
      body.updateWorldMatrix(true, false);
      inverse.copy(body.matrixWorld).invert();
      const position = body.geometry.getAttribute('position');
      const flag = Boolean(walking);
      if (position.array === seen.array && position.version === seen.version && flag === clearance.walking) return;
      seen = { array: position.array, version: position.version };
      clearance.walking = flag;
      rings = torsoRings(position.array, body.geometry.userData?.rowLength ?? SEATED_ROW, flag);
    },
    project(point, snug = false) {
      return projectOnRings(rings, clearance.walking, point, snug);
    },
  };
  return clearance;
}
