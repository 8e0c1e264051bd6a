// The fitting steps of a wearable's drape (accessory-drape.js): the seated
// fit of one point of a neck garment, the mesh pass of a hat, and the direct
// path that fits every vertex of an animated or morphing mesh on its own.
// They share one work state per drape (createDrapeWork): the collar -> body
// matrix of the field being fitted and scratch vectors.
//
// fitSeated(w, field, p, rest, angle, t, torso, chin): p in the body's space,
//   rest the same point in the collar's space, angle and row t round the collar
// updateHatMeshes(w, fields, meshes, torso); fitDirect(w, m, torso, chin, context)

import { profileAngle, profileRow, profileSurface, frontOf } from './snug-collars.js';

const FIT_PASSES = 4;
const LEG_PADDING = 0.025;
// Below a snug band, its ends are carried over the forelegs (the arm envelope).
const ARM_DRAPE_PADDING = 0.1;
const smoothstep = (a, b, v) => {
  const t = Math.min(1, Math.max(0, (v - a) / (b - a)));
  return t * t * (3 - 2 * t);
};

// bib: bibs hang on the chest below the chin, pressed out of the head, never squeezed under it.
export function createDrapeWork(T, bib) {
  return {
    bib,
    toBody: new T.Matrix4(),
    normal: new T.Matrix3(),
    surface: [0, 0, 0],
    s: new T.Vector3(),
    fitted: new T.Vector3(),
    out: new T.Vector3(),
    offset: new T.Vector3(),
    meshToBody: new T.Matrix4(),
    bodyToMesh: new T.Matrix4(),
    meshToCollar: new T.Matrix4(),
    v: new T.Vector3(),
    local: new T.Vector3(),
    rest: new T.Vector3(),
  };
}

// The field's collar space -> the body's space, for this frame.
export function useField(w, field, torso) {
  w.toBody.multiplyMatrices(torso.inverse, field.collar.matrixWorld);
  w.normal.setFromMatrix4(w.toBody);
}

export function isShown(node) {
  for (let n = node; n; n = n.parent) if (n.visible === false) return false;
  return true;
}

// A snug band: each column drops only as far as its own upper edge needs; the
// backing rides on the skin with the cloth surface, 0.03 outside it; the ends
// below the band are carried over the forelegs.
function fitSnugBand(w, profile, p, rest, angle, t, torso, chin) {
  const { s, fitted, out, surface, toBody, normal } = w;
  const front = frontOf(angle);
  const lift = 0.035 + (profile.hangingEnds ? 0.035 * Math.sin(angle) : 0);
  profileSurface(profile, angle, 0, surface);
  s.set(surface[0], profile.top - profile.frontDrop * front + lift, surface[2]).applyMatrix4(toBody);
  const y0 = s.y;
  torso?.project(s, true);
  chin?.project(s);
  const drop = Math.min(0, s.y - y0);
  profileSurface(profile, angle, t, surface);
  s.fromArray(surface).applyMatrix4(toBody);
  s.y += drop;
  fitted.copy(s);
  if (torso?.project(fitted, true)) {
    out.set(Math.sin(angle), 0, Math.cos(angle)).applyMatrix3(normal).normalize();
    fitted.addScaledVector(out, 0.03);
  }
  p.y += drop;
  p.add(fitted.sub(s));
  const arms = torso?.pawContact;
  const weight = arms ? smoothstep(0.18, 0.45, rest.z) * (1 - smoothstep(1.48, 1.75, rest.y)) : 0;
  if (weight > 0) {
    fitted.copy(p);
    if (arms.drape(fitted, ARM_DRAPE_PADDING)) p.lerp(fitted, weight);
  }
}

// Seated fitting of one body-space point p.
export function fitSeated(w, field, p, rest, angle, t, torso, chin) {
  const profile = field.profile;
  if (field.bibFit) {
    field.bibFit.fit(p, rest, angle, w.toBody, w.normal, torso, chin);
  } else if (profile?.snugBand) {
    fitSnugBand(w, profile, p, rest, angle, t, torso, chin);
  } else if (field.chinDrop !== null && field.chinDrop !== undefined) {
    p.y += field.chinDrop;
  } else if (!w.bib) {
    chin?.fit(p);
  }
  torso?.project(p, false);
  for (let i = 0; i < FIT_PASSES; i += 1) {
    const a = chin?.project(p) ?? false;
    const b = torso?.project(p, false) ?? false;
    if (!a && !b) break;
  }
}

// Headwear is only kept out of the torso (a hat brim over a lying cat's body).
export function updateHatMeshes(w, fields, meshes, torso) {
  const { meshToBody, bodyToMesh, local } = w;
  for (const field of fields.values()) field.lattice.update(field.collar, torso, null, null, null);
  for (const m of meshes) {
    if (!isShown(m.mesh)) continue;
    const lattice = m.field.lattice;
    if (lattice.canApply(m.mesh)) {
      if (lattice.apply(m.mesh, m.base, m.field.collar) && m.lit) m.mesh.geometry.computeVertexNormals();
      continue;
    }
    m.mesh.updateMatrixWorld(true);
    meshToBody.multiplyMatrices(torso.inverse, m.mesh.matrixWorld);
    bodyToMesh.copy(meshToBody).invert();
    const attr = m.mesh.geometry.getAttribute('position');
    let moved = false;
    for (let i = 0; i < attr.count; i += 1) {
      local.fromArray(m.base, i * 3).applyMatrix4(meshToBody);
      if (torso.project(local, false)) moved = true;
      local.applyMatrix4(bodyToMesh).toArray(attr.array, i * 3);
    }
    // rewritten from the base every frame; uploaded only when it differs from it or did last time
    if (moved || m.pushed) {
      attr.needsUpdate = true;
      m.mesh.geometry.computeBoundingSphere();
      if (m.lit) m.mesh.geometry.computeVertexNormals();
    }
    m.pushed = moved;
  }
}

// Animated and morphing meshes: every vertex fitted on its own.
export function fitDirect(w, m, torso, chin, context) {
  const { meshToBody, bodyToMesh, meshToCollar, v, local, rest, offset, out, toBody, normal } = w;
  const field = m.field;
  m.mesh.updateMatrixWorld(true);
  meshToBody.multiplyMatrices(torso.inverse, m.mesh.matrixWorld);
  bodyToMesh.copy(meshToBody).invert();
  meshToCollar.copy(field.collar.matrixWorld).invert().multiply(m.mesh.matrixWorld);
  useField(w, field, torso);
  const attr = m.mesh.geometry.getAttribute('position');
  const a = attr.array;
  for (let i = 0; i < attr.count; i += 1) {
    v.fromArray(m.base, i * 3);
    local.copy(v).applyMatrix4(meshToCollar);
    const angle = profileAngle(field.profile, local.x, local.z);
    const t = profileRow(field.profile, angle, local.y);
    if (context && field.cloth) {
      field.cloth.offset(angle, t, offset);
      local.add(offset).applyMatrix4(toBody);
      out.set(Math.sin(angle), 0, Math.cos(angle)).applyMatrix3(normal).normalize();
      context.resolve?.(local, out);
      if (field.profile.snugBand) context.contact?.project(local, LEG_PADDING, false);
      context.contact?.clampFloor(local);
      local.applyMatrix4(bodyToMesh);
    } else {
      rest.copy(local);
      local.copy(v).applyMatrix4(meshToBody);
      fitSeated(w, field, local, rest, angle, t, torso, chin);
      local.applyMatrix4(bodyToMesh);
    }
    local.toArray(a, i * 3);
  }
  attr.needsUpdate = true;
  m.mesh.geometry.computeBoundingSphere();
  if (m.lit) m.mesh.geometry.computeVertexNormals();
}
