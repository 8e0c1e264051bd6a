// The generated base markings of some coats (the tabby's stripes and white
// masks, the plush coat's shading, the muzzle patch). Each marking is an
// ordinary editable layer of shape "custom" whose drawing is its outline.

import { isPlainObject, hexColor } from './values.js';
import { normalizeCoatLayer } from './coat-layers.js';

const TURN = Math.PI * 2;
const TRACE_DIRECTIONS = 96;

export function hasBaseMarkings(coat) {
  if (!isPlainObject(coat)) return false;
  return coat.pattern === 'silver_tabby_bi' || coat.pattern === 'british_plush' || coat.hasMuzzle === true;
}

// A layer from an outline given in texture coordinates of its part.
function markingLayer(part, outline, color, name) {
  let minU = Infinity;
  let maxU = -Infinity;
  let minV = Infinity;
  let maxV = -Infinity;
  for (const [u, v] of outline) {
    minU = Math.min(minU, u);
    maxU = Math.max(maxU, u);
    minV = Math.min(minV, v);
    maxV = Math.max(maxV, v);
  }
  const cu = (minU + maxU) / 2;
  const cv = (minV + maxV) / 2;
  const rx = Math.max(0.015, (maxU - minU) / 2);
  const ry = Math.max(0.015, (maxV - minV) / 2);
  return normalizeCoatLayer({
    part,
    u: ((cu % 1) + 1) % 1,
    v: cv,
    rx,
    ry,
    rotation: 0,
    roughness: 0,
    color,
    shape: 'custom',
    drawing: outline.map(([u, v]) => [(u - cu) / rx, (v - cv) / ry]),
    name,
  });
}

// The outline of a union of ellipses [x, y, rx, ry], traced from a centre
// point: the farthest ellipse exit in each direction.
function traceUnion(ellipses, [px, py]) {
  const out = [];
  for (let k = 0; k < TRACE_DIRECTIONS; k += 1) {
    const a = (k / TRACE_DIRECTIONS) * TURN;
    const dx = Math.cos(a);
    const dy = Math.sin(a);
    let far = 0;
    for (const [cx, cy, rx, ry] of ellipses) {
      const ox = (px - cx) / rx;
      const oy = (py - cy) / ry;
      const ex = dx / rx;
      const ey = dy / ry;
      const A = ex * ex + ey * ey;
      const B = 2 * (ox * ex + oy * ey);
      const C = ox * ox + oy * oy - 1;
      const disc = B * B - 4 * A * C;
      if (disc < 0) continue;
      const t = (-B + Math.sqrt(disc)) / (2 * A);
      if (t > far) far = t;
    }
    out.push([px + dx * far, py + dy * far]);
  }
  return out;
}

function ellipseOutline(cx, cy, rx, ry, n = 64) {
  return Array.from({ length: n }, (_, i) => {
    const a = (i / n) * TURN;
    return [cx + Math.cos(a) * rx, cy + Math.sin(a) * ry];
  });
}

// Texture coordinates of a direction from the head's centre.
function headUV(x, y, z) {
  const len = Math.hypot(x, y, z) || 1;
  const nx = x / len;
  const ny = y / len;
  const nz = z / len;
  const u = Math.atan2(nz, -nx) / TURN;
  return [((u % 1) + 1) % 1, 1 - Math.acos(Math.max(-1, Math.min(1, ny))) / Math.PI];
}

// Keeps an outline's u continuous across the seam so its bounding box is tight.
function unwrap(outline) {
  const out = [];
  for (const [u, v] of outline) {
    if (!out.length) {
      out.push([u, v]);
      continue;
    }
    const prev = out[out.length - 1][0];
    out.push([u + Math.round(prev - u), v]);
  }
  return out;
}

function muzzleMarking(coat) {
  const outline = traceUnion(
    [
      [-0.105, -0.185, 0.16, 0.11],
      [0.105, -0.185, 0.16, 0.11],
      [0, -0.245, 0.12, 0.085],
    ],
    [0, -0.2],
  ).map(([x, y]) => {
    // Onto the front of the head ellipsoid (radii 0.88 across, 0.68 up).
    const nx = x / 0.88;
    const ny = y / 0.68;
    const nz = Math.sqrt(Math.max(0, 1 - nx * nx - ny * ny));
    return headUV(nx, ny, nz);
  });
  return [markingLayer('head', unwrap(outline), hexColor(coat.patch) ?? hexColor(coat.fur) ?? '#f7f5ef', '嘴边毛色')];
}

function plushMarkings() {
  return [
    markingLayer('body', ellipseOutline(0.25, 0.52, 0.18, 0.3), '#797d85', '胸腹浅灰'),
    markingLayer('head', ellipseOutline(0.25, 0.62, 0.19, 0.16), '#787c84', '嘴边浅灰'),
    markingLayer(
      'tail',
      [
        [0, 0.86],
        [1, 0.86],
        [1, 1],
        [0, 1],
      ],
      '#5c6067',
      '尾尖深灰',
    ),
  ];
}

function bezier(p0, p1, p2, p3, t) {
  const s = 1 - t;
  return [
    s * s * s * p0[0] + 3 * s * s * t * p1[0] + 3 * s * t * t * p2[0] + t * t * t * p3[0],
    s * s * s * p0[1] + 3 * s * s * t * p1[1] + 3 * s * t * t * p2[1] + t * t * t * p3[1],
  ];
}

function bezierTangent(p0, p1, p2, p3, t) {
  const s = 1 - t;
  return [
    3 * s * s * (p1[0] - p0[0]) + 6 * s * t * (p2[0] - p1[0]) + 3 * t * t * (p3[0] - p2[0]),
    3 * s * s * (p1[1] - p0[1]) + 6 * s * t * (p2[1] - p1[1]) + 3 * t * t * (p3[1] - p2[1]),
  ];
}

// One tabby stripe: a band along a cubic curve from the spine outwards, with rounded ends.
function stripeOutline(index, side) {
  const level = 0.27 + 0.105 * index;
  const half = (0.017 + 0.005 * (index % 2)) / 2;
  const u0 = 0.75 + side * 0.055;
  const u1 = 0.75 + side * 0.26;
  const span = u1 - u0;
  const p0 = [u0, level];
  const p1 = [u0 + span * 0.35, level + 0.012];
  const p2 = [u0 + span * 0.7, level - 0.01];
  const p3 = [u1, level - 0.035];
  const samples = 32;
  const upper = [];
  const lower = [];
  for (let i = 0; i < samples; i += 1) {
    const t = i / (samples - 1);
    const [x, y] = bezier(p0, p1, p2, p3, t);
    const [tx, ty] = bezierTangent(p0, p1, p2, p3, t);
    const len = Math.hypot(tx, ty) || 1;
    const nx = -ty / len;
    const ny = tx / len;
    upper.push([x + nx * half, y + ny * half]);
    lower.push([x - nx * half, y - ny * half]);
  }
  const cap = (centre, from, steps = 8) => {
    const out = [];
    const a0 = Math.atan2(from[1] - centre[1], from[0] - centre[0]);
    for (let k = 1; k < steps; k += 1) {
      const a = a0 - (k / steps) * Math.PI;
      out.push([centre[0] + Math.cos(a) * half, centre[1] + Math.sin(a) * half]);
    }
    return out;
  };
  return [...upper, ...cap(p3, upper[samples - 1]), ...lower.reverse(), ...cap(p0, lower[samples - 1])];
}

// An ellipse drawn in the tangent plane of the head ellipsoid and projected to texture coordinates.
function faceMark(x, y, rx, ry, turn) {
  const R = [0.88, 0.68, 0.72];
  const nx = x / R[0];
  const ny = y / R[1];
  const z = R[2] * Math.sqrt(Math.max(0, 1 - nx * nx - ny * ny));
  const normal = [x / R[0] ** 2, y / R[1] ** 2, z / R[2] ** 2];
  const nl = Math.hypot(...normal);
  const N = normal.map((c) => c / nl);
  // Tangent "across" (perpendicular to up and the normal) and tangent "up".
  let T1 = [N[2], 0, -N[0]];
  const t1l = Math.hypot(...T1) || 1;
  T1 = T1.map((c) => c / t1l);
  const T2 = [N[1] * T1[2] - N[2] * T1[1], N[2] * T1[0] - N[0] * T1[2], N[0] * T1[1] - N[1] * T1[0]];
  const cos = Math.cos(turn);
  const sin = Math.sin(turn);
  const outline = [];
  for (let i = 0; i < 64; i += 1) {
    const a = (i / 64) * TURN;
    const ex = Math.cos(a) * rx;
    const ey = Math.sin(a) * ry;
    const px = ex * cos - ey * sin;
    const py = ex * sin + ey * cos;
    const p = [x + T1[0] * px + T2[0] * py, y + T1[1] * px + T2[1] * py, z + T1[2] * px + T2[2] * py];
    outline.push(headUV(p[0] / R[0], p[1] / R[1], p[2] / R[2]));
  }
  return unwrap(outline);
}

const FACE_MARKS = [
  ['额头条纹 1', 0.12, 0.47, 0.025, 0.12, -0.13],
  ['额头条纹 2', 0.29, 0.41, 0.03, 0.09, -0.42],
  ['脸颊条纹 1', 0.62, 0.02, 0.09, 0.022, 0.22],
  ['脸颊条纹 2', 0.6, -0.08, 0.07, 0.018, 0.32],
];

function tabbyMarkings(coat) {
  const stripe = hexColor(coat.stripe) ?? '#585652';
  const white = hexColor(coat.patch) ?? '#f7f5ef';
  const layers = [];
  const sides = [
    [1, '右'],
    [-1, '左'],
  ];
  for (const [part, count, name] of [
    ['body', 5, '身体条纹'],
    ['head', 3, '头部条纹'],
  ]) {
    for (const [side, label] of sides) {
      for (let i = 0; i < count; i += 1)
        layers.push(markingLayer(part, stripeOutline(i, side), stripe, `${name} ${label}${i + 1}`));
    }
  }
  layers.push(
    markingLayer(
      'body',
      traceUnion(
        [
          [0.25, 0.56, 0.175, 0.36],
          [0.25, 0.28, 0.12, 0.15],
        ],
        [0.25, 0.41],
      ),
      white,
      '胸腹白毛',
    ),
  );
  layers.push(
    markingLayer(
      'head',
      traceUnion(
        [
          [0.25, 0.72, 0.175, 0.155],
          [0.25, 0.84, 0.24, 0.13],
        ],
        [0.25, 0.79],
      ),
      white,
      '嘴边白毛',
    ),
  );
  for (const [side, label] of sides) {
    for (const [name, x, y, rx, ry, turn] of FACE_MARKS) {
      layers.push(markingLayer('head', faceMark(side * x, y, rx, ry, side * turn), stripe, `${label}${name}`));
    }
  }
  return layers;
}

export function createBaseMarkingLayers(coat) {
  if (!hasBaseMarkings(coat)) return [];
  let layers;
  if (coat.pattern === 'silver_tabby_bi') layers = tabbyMarkings(coat);
  else if (coat.pattern === 'british_plush') layers = plushMarkings();
  else layers = muzzleMarking(coat);
  return layers.filter(Boolean);
}
