// Collar profiles: the cloth cage shape of each neckwear garment, in the
// garment root's space (the seated neck opening sits around y 1.85), and the
// profile geometry shared by the cloth cage and the deformation lattice.

import { NEW_YEAR_STYLES } from '../../new-year-styles.js';

export const SNUG_COLLARS = Object.freeze([
  'starLace',
  'luckyRuffle',
  'citrusLace',
  'pinkBlossom',
  'peachLace',
  'redPetals',
  'daisyNet',
  ...NEW_YEAR_STYLES.filter((s) => s !== 'nyWish' && s !== 'nyCrimson'),
]);
const SNUG = new Set(SNUG_COLLARS);

export const isSnugCollar = (style) => SNUG.has(style);
// The front legs must be fitted around these garments.
export const needsPawFit = (style) => style === 'houndstooth' || SNUG.has(style);

const FIELDS = ['top', 'frontDrop', 'centerZ', 'innerX', 'innerZ', 'drop', 'frontLength', 'spreadX', 'spreadZ'];
const row = (values, extra = {}) => ({ ...Object.fromEntries(FIELDS.map((k, i) => [k, values[i]])), ...extra });
// Ruffles and petals widen with their spread and hang by their drop.
const ruffle = (top, spread, drop, extra) =>
  row([top, 0.08, -0.08, 0.74, 0.67, 0.53 * drop, 0.47 * drop, spread, 0.86 * spread], extra);

const TABLE = {
  luckyRuffle: ruffle(2.04, 0.26, 0.3, { snugBand: true }),
  redPetals: ruffle(2.05, 0.47, 0.43, { snugBand: true }),
  hollyBell: row([2.02, 0.08, -0.08, 0.73, 0.65, 0.1484, 0.1316, 0.23, 0.1978], { snugBand: true, bell: true }),
  treePom: row([1.83, 0.15, -0.085, 0.65, 0.585, 0.37, 0.055, 0.15, 0.06], { snugBand: true, pom: true }),
  houndstooth: row([1.91, 0.15, -0.07, 0.704, 0.626, 0.26, 0.075, 0.065, 0.065], {
    snugBand: true,
    hangingEnds: true,
    anchor: [0, 1.835, -0.07],
  }),
  counterBib: row([1.99, 0.19, -0.07, 0.72, 0.71, 0.18, 0.275, 0.06, 0.3], {
    openingRadius: 0.49,
    rearTieDrop: 0.38,
    anchor: [0, 1.89, -0.07],
  }),
  santaBib: row([1.88, 0.29, -0.055, 0.8, 0.695, 0.22, 0.24, 0.09, 0.18], {
    openingRadius: 0.46,
    rearTieDrop: 0.48,
    checkTorso: true,
    anchor: [0, 1.68, -0.055],
  }),
};
const SNUG_DEFAULT = row([1.95, 0.15, -0.085, 0.58, 0.5, 0.17, 0.13, 0.23, 0.105], { snugBand: true });

function complete(p) {
  const out = { frontDrop: 0, frontLength: 0, spreadX: 0, spreadZ: 0, ...p };
  if (!out.anchor) out.anchor = out.snugBand ? [0, out.top - out.frontDrop / 2, out.centerZ] : [0, 1.85, -0.06];
  return out;
}

// Authored collar values on a node: {top, centerZ, innerX, innerZ, drop, ...}.
export function authoredCollar(node) {
  const v = node?.userData?.fittedCollar;
  if (!v || typeof v !== 'object') return null;
  for (const k of ['top', 'centerZ', 'innerX', 'innerZ', 'drop']) if (!Number.isFinite(v[k])) return null;
  const p = {};
  for (const k of FIELDS) if (Number.isFinite(v[k])) p[k] = v[k];
  for (const k of ['openingRadius', 'rearTieDrop']) if (Number.isFinite(v[k])) p[k] = v[k];
  for (const k of ['snugBand', 'bell', 'pom', 'hangingEnds', 'checkTorso']) if (v[k] === true) p[k] = true;
  if (Array.isArray(v.anchor) && v.anchor.length === 3 && v.anchor.every(Number.isFinite)) p.anchor = [...v.anchor];
  return complete(p);
}

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.max(0, Math.round(q * (sorted.length - 1))))];

// A profile read from the model itself: samples of every mesh in the root's space.
export function inferCollarProfile(T, root) {
  const points = [];
  root.updateMatrixWorld(true);
  const toRoot = new T.Matrix4().copy(root.matrixWorld).invert();
  const m = new T.Matrix4();
  const v = new T.Vector3();
  root.traverse((node) => {
    const pos = node.isMesh && node.geometry?.getAttribute('position');
    if (!pos) return;
    m.multiplyMatrices(toRoot, node.matrixWorld);
    const step = Math.max(1, Math.floor(pos.count / 1500));
    for (let i = 0; i < pos.count; i += step) points.push(v.fromBufferAttribute(pos, i).applyMatrix4(m).toArray());
  });
  if (points.length === 0) return null;
  const ys = points.map((p) => p[1]).sort((a, b) => a - b);
  const top = quantile(ys, 0.98);
  const band = points.filter((p) => p[1] > top - 0.18);
  const xs = band.map((p) => Math.abs(p[0])).sort((a, b) => a - b);
  const zs = band.map((p) => p[2]).sort((a, b) => a - b);
  const z0 = quantile(zs, 0.03);
  const z1 = quantile(zs, 0.97);
  const centerZ = (z0 + z1) / 2;
  return complete({
    top,
    centerZ,
    innerX: Math.max(0.2, quantile(xs, 0.94)),
    innerZ: Math.max(0.2, (z1 - z0) / 2),
    drop: Math.max(0.25, top - quantile(ys, 0.05)),
    anchor: [0, top - 0.08, centerZ],
    inferred: true,
  });
}

// The profile of a neckwear style; `root` is the loaded garment (authored
// values and the inferred profile come from it).
export function collarProfile(style, root, T = globalThis.THREE) {
  if (TABLE[style]) return complete(TABLE[style]);
  let authored = null;
  root?.traverse?.((node) => {
    authored ??= authoredCollar(node);
  });
  if (SNUG.has(style)) return authored ? { ...authored, snugBand: true } : complete(SNUG_DEFAULT);
  if (authored) return authored;
  return root && T ? inferCollarProfile(T, root) : null;
}

// ---- profile geometry ------------------------------------------------------------------------
const clamp = (v, a, b) => Math.min(b, Math.max(a, v));

// The angle of a point around the opening (0 at the front).
export const profileAngle = (p, x, z) => Math.atan2(x / p.innerX, (z - p.centerZ) / p.innerZ);
export const frontOf = (a) => (1 + Math.cos(a)) / 2;

// The row of a point down the garment, 0 at the upper edge, up to 1.35 below it.
export function profileRow(p, a, y) {
  const front = frontOf(a);
  const length = p.drop + p.frontLength * front;
  return clamp((p.top - p.frontDrop * front - y) / (length > 1e-6 ? length : 1e-6), 0, 1.35);
}

// The cloth surface at (a, t) as [x, y, z].
export function profileSurface(p, a, t, out = [0, 0, 0]) {
  const front = frontOf(a);
  out[0] = (p.innerX + p.spreadX * t) * Math.sin(a);
  out[1] = p.top - p.frontDrop * front - t * (p.drop + p.frontLength * front);
  out[2] = p.centerZ + (p.innerZ + p.spreadZ * t) * Math.cos(a);
  return out;
}
