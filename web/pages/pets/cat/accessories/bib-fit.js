// The seated fitting of the two bibs. A bib is a cord round the neck and a
// panel on the chest, and each part has its own rule: the cord, from the
// panel's corner to the bow at the back, is straightened onto a line that
// rises gently towards the bow and pressed onto the neck; the panel is
// lowered to a neckline below the chin and laid on the chest, its lower rows
// standing a little away from it (the flare). The two blend across the seam
// where the cord meets the panel.
//
// createBibFit(T, style, profile) -> null for other garments, else
//   {learn(points), fit(point, rest, angle, toBody, normal, torso, chin)}
//   learn(points): the garment's stitches in its root space ([x, y, z, ...]);
//     the back of the panel under each lattice column is remembered, so a
//     panel keeps its thickness when it is laid on the chest
//   fit: point is the body-space point to fit (moved in place), rest the same
//     point in the garment root's space, angle its angle round the collar

import { LATTICE_SPACING } from './neck-deformation.js';

const clamp = (v, a, b) => Math.min(b, Math.max(a, v));
const smoothstep = (a, b, v) => {
  const t = clamp((v - a) / (b - a), 0, 1);
  return t * t * (3 - 2 * t);
};
const arch = (u) => 1 - (1 - u) ** 2;
const ROW_STEPS = 4;
const PANEL_BLEND = 0.13;
const MAX_ROW = 1.35;

// The modelled bib (cord height along u, panel width and row) and where it is fitted to.
export const BIBS = Object.freeze({
  santaBib: {
    seam: 0.31,
    span: 1.06,
    cord: (u) => 1.716 + 0.164 * arch(u),
    cordFit: (u) => 1.786 + 0.094 * u - 0.12,
    width: (t) => 0.76 + 0.09 * t,
    neckline: (front) => 1.78 - 0.19 * front,
    rowLength: (front) => 0.22 + 0.24 * front,
    necklineFit: (front) => 1.93 - 0.13 * front - 0.1 - 0.12,
    flare: (t) => 0.18 * t,
    gap: 0.018,
  },
  counterBib: {
    seam: 0.13,
    span: 0.898,
    cord: (u) => 1.893 + 0.097 * arch(u),
    cordFit: (u) => 1.793 + 0.087 * u,
    width: (t) => 0.72 + 0.06 * t,
    neckline: (front) => 1.93 - 0.13 * front,
    rowLength: (front) => 0.065 + 0.39 * front ** 0.66,
    necklineFit: (front) => 1.93 - 0.13 * front - 0.1,
    flare: (t) => 0.3 * Math.sin(1.4 * t),
    gap: 0.035,
  },
});

// The panel's row t and front weight of a root-space point (x, y), by four fixed-point steps.
export function panelRow(bib, x, y) {
  let t = 0;
  let front = 1;
  for (let i = 0; i < ROW_STEPS; i += 1) {
    const width = bib.width(t);
    front = Math.sqrt(Math.max(0.08, 1 - (x / width) ** 2));
    t = clamp((bib.neckline(front) - y) / bib.rowLength(front), 0, MAX_ROW);
  }
  return { t, front };
}

// The cord's height change at a root-space depth z.
export function cordShift(bib, z) {
  const u = clamp((bib.seam - z) / bib.span, 0, 1);
  return bib.cordFit(u) - bib.cord(u);
}

export function createBibFit(T, style, profile) {
  const bib = BIBS[style];
  if (!bib || !profile) return null;
  const h = LATTICE_SPACING;
  const back = new Map(); // lattice column "i,j" -> the panel's back (smallest z)
  const key = (i, j) => `${i},${j}`;
  const node = new T.Vector3();
  const ref = new T.Vector3();
  const out = new T.Vector3();
  const cordAt = new T.Vector3();
  const panelAt = new T.Vector3();
  const neck = new T.Vector3();

  function learn(points) {
    for (let k = 0; k < points.length; k += 3) {
      const [x, y, z] = [points[k], points[k + 1], points[k + 2]];
      if (z < bib.seam - PANEL_BLEND - h) continue;
      for (const i of [Math.floor(x / h), Math.ceil(x / h)])
        for (const j of [Math.floor(y / h), Math.ceil(y / h)]) {
          const id = key(i, j);
          const seen = back.get(id);
          if (seen === undefined || z < seen) back.set(id, z);
        }
    }
  }
  const backOf = (x, y, z) => back.get(key(Math.round(x / h), Math.round(y / h))) ?? z;

  // The outward direction at the angle, in the body's space.
  const outward = (angle, normal) => out.set(Math.sin(angle), 0, Math.cos(angle)).applyMatrix3(normal).normalize();

  // The cord: lowered onto its line and carried with the opening point pressed onto the neck.
  function fitCord(rest, angle, toBody, normal, torso, into) {
    const dy = cordShift(bib, rest.z);
    into.set(rest.x, rest.y + dy, rest.z).applyMatrix4(toBody);
    ref
      .set(profile.innerX * Math.sin(angle), rest.y + dy, profile.centerZ + profile.innerZ * Math.cos(angle))
      .applyMatrix4(toBody);
    node.copy(ref);
    if (torso?.project(node, true)) into.add(node.sub(ref));
    return into;
  }

  // The panel: its neckline lowered (and kept under the chin), laid on the chest and flared.
  function fitPanel(rest, angle, toBody, normal, torso, chin, into) {
    const { t, front } = panelRow(bib, rest.x, rest.y);
    const dy = bib.necklineFit(front) - bib.neckline(front);
    const backZ = backOf(rest.x, rest.y, rest.z);
    neck.set(rest.x, bib.necklineFit(front), backZ).applyMatrix4(toBody);
    const y0 = neck.y;
    chin?.project(neck);
    const drop = Math.min(0, neck.y - y0);
    into.set(rest.x, rest.y + dy, rest.z).applyMatrix4(toBody);
    into.y += drop;
    ref.set(rest.x, rest.y + dy, backZ).applyMatrix4(toBody);
    ref.y += drop;
    node.copy(ref);
    if (torso?.project(node, true)) {
      node.addScaledVector(outward(angle, normal), bib.gap + bib.flare(t));
      into.add(node.sub(ref));
    }
    return into;
  }

  function fit(point, rest, angle, toBody, normal, torso, chin) {
    const w = smoothstep(bib.seam - PANEL_BLEND, bib.seam, rest.z);
    if (w < 1) fitCord(rest, angle, toBody, normal, torso, cordAt);
    if (w > 0) fitPanel(rest, angle, toBody, normal, torso, chin, panelAt);
    if (w <= 0) point.copy(cordAt);
    else if (w >= 1) point.copy(panelAt);
    else point.copy(cordAt).lerp(panelAt, w);
    return point;
  }

  return { bib, learn, fit };
}
