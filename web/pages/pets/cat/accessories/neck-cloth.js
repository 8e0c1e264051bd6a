// The cloth cage of a walking garment: 40 columns around the neck by 5 rows
// down the garment. The top row holds on to the neck, the rows below hang
// from it under gravity, swing after the body stops and settle; snug bands
// sit on the skin row by row. The cage gives each garment point an offset
// from where it was authored, read back through `offset`.
//
// createNeckCloth(T, profile) -> {update(collarMatrix, torso, chin, context), offset(a, t, out)}
//   collarMatrix: the collar's space -> the body's space
//   torso.project(point, snug) / chin.project(point): push a body-space point out (true when moved)
//   context: {now (ms), reduced, resolve(point, outward) -> bool, contact (the legs and the
//     floor, neck-contact.js; optional)}

import { profileSurface } from './snug-collars.js';

export const CLOTH_COLUMNS = 40;
export const CLOTH_ROWS = 5;
const ROW_SPAN = 1.35;
const MAX_STEP = 0.05;
const SUB_STEP = 0.008;
const RESET_GAP_MS = 250;
const TAU = Math.PI * 2;

const clamp = (v, a, b) => Math.min(b, Math.max(a, v));
const smoothstep = (a, b, v) => {
  const t = clamp((v - a) / (b - a), 0, 1);
  return t * t * (3 - 2 * t);
};

// Particles in rows down the garment and columns around the neck, at rest
// on the profile (the rear tie lowered towards the knot).
function createParticles(T, profile) {
  const particles = [];
  for (let r = 0; r < CLOTH_ROWS; r += 1)
    for (let c = 0; c < CLOTH_COLUMNS; c += 1) {
      const t = (r / (CLOTH_ROWS - 1)) * ROW_SPAN;
      const a = (c / CLOTH_COLUMNS) * TAU;
      const rest = new T.Vector3().fromArray(profileSurface(profile, a, t));
      const tie = profile.rearTieDrop ? clamp((0.28 - Math.cos(a)) / 1.28, 0, 1) : 0;
      rest.y -= tie * (profile.rearTieDrop ?? 0);
      particles.push({
        r,
        c,
        a,
        tie,
        rest,
        position: new T.Vector3(),
        velocity: new T.Vector3(),
        target: new T.Vector3(),
        offset: new T.Vector3(),
        smooth: new T.Vector3(),
      });
    }
  return particles;
}

// Distance along `dir` from `origin` to the first blocked point (within max), or null.
function castInward(origin, dir, max, blocked, probe) {
  const step = 0.03;
  let free = 0;
  let hit = null;
  for (let d = step; d <= max + 1e-9; d += step) {
    if (blocked(probe.copy(origin).addScaledVector(dir, d))) {
      hit = d;
      break;
    }
    free = d;
  }
  if (hit === null) return null;
  for (let i = 0; i < 10; i += 1) {
    const mid = (free + hit) / 2;
    if (blocked(probe.copy(origin).addScaledVector(dir, mid))) hit = mid;
    else free = mid;
  }
  return hit;
}

function resolve(point, dir, context) {
  context?.resolve?.(point, dir);
  context?.contact?.clampFloor(point);
}

// Steps the particles towards their targets (tmp, before: scratch vectors).
function integrate(particles, profile, dt, context, rigid, tmp, before) {
  for (const p of particles) {
    if (rigid || p.r === 0 || profile.snugBand) {
      p.position.copy(p.target);
      p.velocity.set(0, 0, 0);
      continue;
    }
    const free = p.r / (CLOTH_ROWS - 1);
    const limit = 0.025 + 0.12 * free;
    before.copy(p.position);
    let left = dt;
    while (left > 1e-9) {
      const step = Math.min(SUB_STEP, left);
      left -= step;
      tmp.copy(p.target).sub(p.position);
      p.velocity.addScaledVector(tmp, step * (240 - 90 * free));
      p.velocity.y -= 2.8 * free * step;
      p.velocity.multiplyScalar(Math.exp(-10 * step));
      p.position.addScaledVector(p.velocity, step);
    }
    tmp.copy(p.position).sub(p.target);
    if (tmp.length() > limit) p.position.copy(p.target).addScaledVector(tmp.normalize(), limit);
    resolve(p.position, null, context);
    if (dt > 0) p.velocity.copy(p.position).sub(before).divideScalar(dt);
  }
}

// The offsets smoothed round the ring (the rear tie).
function smoothTie(particles, at) {
  for (const p of particles) {
    p.smooth.set(0, 0, 0);
    for (let k = -5; k <= 5; k += 1) p.smooth.addScaledVector(at(p.r, p.c + k).offset, (6 - Math.abs(k)) / 36);
  }
}

export function createNeckCloth(T, profile) {
  const particles = createParticles(T, profile);
  const at = (r, c) => particles[r * CLOTH_COLUMNS + (((c % CLOTH_COLUMNS) + CLOTH_COLUMNS) % CLOTH_COLUMNS)];
  const toCollar = new T.Matrix4();
  const normal = new T.Matrix3();
  const tmp = new T.Vector3();
  const probe = new T.Vector3();
  const centre = new T.Vector3();
  const outward = new T.Vector3();
  const inward = new T.Vector3();
  const hang = new T.Vector3();
  const down = new T.Vector3(0, -1, 0);
  const before = new T.Vector3();
  let last = null;
  let wasWalking = null;

  function targets(collar, torso, chin, context, scale) {
    normal.setFromMatrix4(collar);
    const insideTorso = (p) => Boolean(torso?.project(tmp.copy(p), false));
    const insideBody = (p) => insideTorso(p) || Boolean(chin?.project(tmp.copy(p)));
    for (let c = 0; c < CLOTH_COLUMNS; c += 1) {
      const top = at(0, c);
      outward.set(Math.sin(top.a), 0, Math.cos(top.a)).applyMatrix3(normal).normalize();
      for (let r = 0; r < CLOTH_ROWS; r += 1) {
        const p = at(r, c);
        const restWorld = p.target.copy(p.rest).applyMatrix4(collar);
        if (profile.snugBand) {
          // every row fits the torso itself
          centre.set(0, p.rest.y, profile.centerZ).applyMatrix4(collar);
          const origin = before.copy(centre).addScaledVector(outward, 3);
          const hit = castInward(origin, inward.copy(outward).negate(), 3, insideTorso, probe);
          const radius = hit === null ? 0.22 * scale : 3 - hit + 0.026 * scale;
          p.target.copy(centre).addScaledVector(outward, radius);
        } else if (r === 0) {
          centre.set(0, p.rest.y, profile.centerZ).applyMatrix4(collar);
          const restRadius = restWorld.distanceTo(centre);
          const origin = before.copy(centre).addScaledVector(outward, 3.2);
          const hit = castInward(origin, inward.copy(outward).negate(), 3.2, insideBody, probe);
          let radius = restRadius;
          if (hit !== null) radius = 3.2 - hit + 0.075 * scale * (1 - p.tie);
          if (profile.openingRadius) {
            const opening = Math.min(profile.openingRadius * scale, radius);
            radius = opening + (restRadius - opening) * p.tie;
          }
          p.target.copy(centre).addScaledVector(outward, radius);
        } else {
          // hangs from its column's top particle, bent towards gravity, its length kept
          hang.copy(restWorld).sub(before.copy(top.rest).applyMatrix4(collar));
          const length = hang.length();
          const w = Math.min(0.65, profile.drop) * (r / (CLOTH_ROWS - 1));
          if (length > 1e-9) {
            hang.divideScalar(length).lerp(down, w).normalize().multiplyScalar(length);
          }
          p.target.copy(top.target).add(hang);
        }
        resolve(p.target, outward, context);
      }
    }
  }

  return {
    particles,
    update(collarMatrix, torso, chin, context = null) {
      const now = Number(context?.now) || 0;
      const walking = Boolean(context);
      const gap = last === null ? Infinity : now - last;
      const reset = last === null || walking !== wasWalking || gap > RESET_GAP_MS || gap < 0;
      const dt = reset ? 0 : clamp(gap / 1000, 0, MAX_STEP);
      last = now;
      wasWalking = walking;
      const scale = Math.max(
        tmp.setFromMatrixColumn(collarMatrix, 0).length(),
        tmp.setFromMatrixColumn(collarMatrix, 2).length(),
      );
      targets(collarMatrix, torso, chin, context, scale || 1);
      integrate(particles, profile, dt, context, reset || Boolean(context?.reduced), tmp, before);
      toCollar.copy(collarMatrix).invert();
      for (const p of particles) p.offset.copy(p.position).applyMatrix4(toCollar).sub(p.rest);
      if (profile.rearTieDrop) smoothTie(particles, at);
      return reset;
    },
    // The offset at angle a (radians, 0 at the front) and row t (0..1.35).
    offset(a, t, out = new T.Vector3()) {
      const u = ((((a / TAU) * CLOTH_COLUMNS) % CLOTH_COLUMNS) + CLOTH_COLUMNS) % CLOTH_COLUMNS;
      const v = clamp((t / ROW_SPAN) * (CLOTH_ROWS - 1), 0, CLOTH_ROWS - 1);
      const c0 = Math.floor(u);
      const r0 = Math.min(CLOTH_ROWS - 2, Math.floor(v));
      const fu = u - c0;
      const fv = v - r0;
      const back = profile.rearTieDrop ? smoothstep(-0.28, 0.18, -Math.cos(a)) : 0;
      out.set(0, 0, 0);
      const corner = (r, c, w) => {
        const p = at(r, c);
        out.addScaledVector(p.offset, w * (1 - back));
        if (back > 0) out.addScaledVector(p.smooth, w * back);
      };
      corner(r0, c0, (1 - fu) * (1 - fv));
      corner(r0, c0 + 1, fu * (1 - fv));
      corner(r0 + 1, c0, (1 - fu) * fv);
      corner(r0 + 1, c0 + 1, fu * fv);
      return out;
    },
  };
}

export const CLOTH_PARTICLES = CLOTH_COLUMNS * CLOTH_ROWS;
