// The tube surface shared by the legs, the tail and the walking legs:
// 48 segments along the path, 14 sides, and 5 rings of rounded end cap.

export const TUBE_SEGMENTS = 48;
export const TUBE_SIDES = 14;
export const TUBE_CAP_RINGS = 5;
export const TUBE_RINGS = TUBE_SEGMENTS + 1 + TUBE_CAP_RINGS;

// Index of the tube layout: quads between rings, wrapping around; the last
// cap ring has radius 0, so its vertices meet at the end point.
export function tubeIndex() {
  const index = [];
  for (let r = 0; r < TUBE_RINGS - 1; r += 1) {
    for (let k = 0; k < TUBE_SIDES; k += 1) {
      const a = r * TUBE_SIDES + k;
      const b = r * TUBE_SIDES + ((k + 1) % TUBE_SIDES);
      const c = a + TUBE_SIDES;
      const d = b + TUBE_SIDES;
      index.push(a, b, c, b, d, c);
    }
  }
  return index;
}

export function tubeUvs() {
  const uv = new Float32Array(TUBE_RINGS * TUBE_SIDES * 2);
  for (let r = 0; r < TUBE_RINGS; r += 1) {
    for (let k = 0; k < TUBE_SIDES; k += 1) {
      const i = (r * TUBE_SIDES + k) * 2;
      uv[i] = k / TUBE_SIDES;
      uv[i + 1] = r / (TUBE_RINGS - 1);
    }
  }
  return uv;
}

export function createFlexibleTube(THREE, material, order = 0) {
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(new Float32Array(TUBE_RINGS * TUBE_SIDES * 3), 3));
  geometry.setAttribute('uv', new THREE.BufferAttribute(tubeUvs(), 2));
  geometry.setIndex(tubeIndex());
  const mesh = new THREE.Mesh(geometry, material);
  mesh.frustumCulled = false;
  mesh.renderOrder = order;
  return mesh;
}

// A unit normal to the tangent, as close to `ref` as possible. When the
// tangent runs along the reference, another axis stands in, so the frame is
// always defined. With `out` the frame is written into it (no allocation).
const AXES = [null, [0, 0, 1], [1, 0, 0], [0, 1, 0]];
export function ringFrame(tangent, ref, out = null) {
  const f = out ?? { tangent: [0, 0, 0], normal: [0, 0, 0], binormal: [0, 0, 0] };
  const t = f.tangent;
  const n = f.normal;
  const b = f.binormal;
  const tl = Math.hypot(tangent[0], tangent[1], tangent[2]);
  if (tl > 1e-9) {
    t[0] = tangent[0] / tl;
    t[1] = tangent[1] / tl;
    t[2] = tangent[2] / tl;
  } else {
    t[0] = 0;
    t[1] = 1;
    t[2] = 0;
  }
  let found = false;
  for (let i = 0; i < AXES.length && !found; i += 1) {
    const axis = i === 0 ? ref : AXES[i];
    if (!axis) continue;
    const dot = axis[0] * t[0] + axis[1] * t[1] + axis[2] * t[2];
    const x = axis[0] - dot * t[0];
    const y = axis[1] - dot * t[1];
    const z = axis[2] - dot * t[2];
    const l = Math.hypot(x, y, z);
    if (l > 1e-9 && Math.abs(dot) < 0.999) {
      n[0] = x / l;
      n[1] = y / l;
      n[2] = z / l;
      found = true;
    }
  }
  if (!found) {
    n[0] = 1;
    n[1] = 0;
    n[2] = 0;
  }
  b[0] = t[1] * n[2] - t[2] * n[1];
  b[1] = t[2] * n[0] - t[0] * n[2];
  b[2] = t[0] * n[1] - t[1] * n[0];
  return f;
}

const asArray = (v) => (Array.isArray(v) ? v : [v.x, v.y, v.z]);
const scratchFrame = { tangent: [0, 0, 0], normal: [0, 0, 0], binormal: [0, 0, 0] };
const scratchCentre = [0, 0, 0];
const scratchEnd = [0, 0, 0];
const scratchEndTangent = [0, 1, 0];
const scratchVec = [0, 0, 0];
const read = (v, out) => {
  if (Array.isArray(v) || ArrayBuffer.isView(v)) {
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
  } else {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
  }
  return out;
};

// path: {point(t) -> [x,y,z] | Vector3, tangent(t)}; radiusFn(t);
// ref: reference direction; clearance(centre, radius) -> moved centre
// (optional): moves a ring of that radius out of a volume (the head).
export function writeTube(positions, path, radiusFn, ref, clearance) {
  const refA = ref ? asArray(ref) : [0, 0, 1];
  const end = scratchEnd;
  const endTangent = scratchEndTangent;
  let endRadius = 0;
  const frame = scratchFrame;
  const centre = scratchCentre;
  for (let r = 0; r < TUBE_RINGS; r += 1) {
    let radius;
    if (r <= TUBE_SEGMENTS) {
      const t = r / TUBE_SEGMENTS;
      read(path.point(t), centre);
      ringFrame(read(path.tangent(t), scratchVec), refA, frame);
      radius = Math.max(0, Number(radiusFn(t)) || 0);
      if (r === TUBE_SEGMENTS) {
        end[0] = centre[0];
        end[1] = centre[1];
        end[2] = centre[2];
        endTangent[0] = frame.tangent[0];
        endTangent[1] = frame.tangent[1];
        endTangent[2] = frame.tangent[2];
        endRadius = radius;
      }
    } else {
      const angle = (((r - TUBE_SEGMENTS) / TUBE_CAP_RINGS) * Math.PI) / 2;
      const lift = endRadius * Math.sin(angle);
      centre[0] = end[0] + endTangent[0] * lift;
      centre[1] = end[1] + endTangent[1] * lift;
      centre[2] = end[2] + endTangent[2] * lift;
      radius = r === TUBE_RINGS - 1 ? 0 : endRadius * Math.cos(angle);
    }
    let c0 = centre[0];
    let c1 = centre[1];
    let c2 = centre[2];
    if (clearance) {
      const moved = clearance(centre, radius);
      if (moved && moved !== centre) {
        const m = read(moved, scratchVec);
        c0 = m[0];
        c1 = m[1];
        c2 = m[2];
      } else {
        c0 = centre[0];
        c1 = centre[1];
        c2 = centre[2];
      }
    }
    const n = frame.normal;
    const b = frame.binormal;
    for (let k = 0; k < TUBE_SIDES; k += 1) {
      const c = COS[k] * radius;
      const s = SIN[k] * radius;
      const i = (r * TUBE_SIDES + k) * 3;
      positions[i] = c0 + n[0] * c + b[0] * s;
      positions[i + 1] = c1 + n[1] * c + b[1] * s;
      positions[i + 2] = c2 + n[2] * c + b[2] * s;
    }
  }
  return positions;
}

const COS = Array.from({ length: TUBE_SIDES }, (_, k) => Math.cos((2 * Math.PI * k) / TUBE_SIDES));
const SIN = Array.from({ length: TUBE_SIDES }, (_, k) => Math.sin((2 * Math.PI * k) / TUBE_SIDES));

export function createTubeDeformer() {
  return (mesh, path, radiusFn, ref, clearance) => {
    const attribute = mesh.geometry.getAttribute('position');
    writeTube(attribute.array, path, radiusFn, ref, clearance);
    attribute.needsUpdate = true;
    mesh.geometry.computeBoundingSphere?.();
  };
}

// A path over a three.js curve (getPointAt/getTangentAt), or over plain
// functions.
export function curvePath(curve) {
  return {
    point: (t) => {
      const p = curve.getPoint(t);
      return [p.x, p.y, p.z];
    },
    tangent: (t) => {
      const p = curve.getTangent(t);
      return [p.x, p.y, p.z];
    },
  };
}

// A uniform Catmull-Rom spline through (y, radius) points, pre-sampled at
// 121 parameters; lookup by y, clamped at both ends.
export function sampleRadiusProfile(points) {
  const pts = points.map(([y, r]) => [y, r]);
  const n = pts.length;
  const samples = [];
  const at = (i) => pts[Math.max(0, Math.min(n - 1, i))];
  for (let s = 0; s <= 120; s += 1) {
    const u = (s / 120) * (n - 1);
    const i = Math.min(n - 2, Math.floor(u));
    const t = u - i;
    const p0 = at(i - 1);
    const p1 = at(i);
    const p2 = at(i + 1);
    const p3 = at(i + 2);
    const cr = (a, b, c, d) =>
      0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t * t + (-a + 3 * b - 3 * c + d) * t * t * t);
    samples.push([cr(p0[0], p1[0], p2[0], p3[0]), cr(p0[1], p1[1], p2[1], p3[1])]);
  }
  return (y) => {
    if (y <= samples[0][0]) return samples[0][1];
    for (let i = 1; i < samples.length; i += 1) {
      const [y1, r1] = samples[i];
      if (y <= y1) {
        const [y0, r0] = samples[i - 1];
        return y1 > y0 ? r0 + (r1 - r0) * ((y - y0) / (y1 - y0)) : r1;
      }
    }
    return samples[samples.length - 1][1];
  };
}
