// A small cat model with the shape the workshop tools expect (see
// web/pages/workshop/cat-model.js): two templates, the editing ranges, and
// normalisers that keep what they are given. Enough to drive every tool.
const copy = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));
const isPair = (p) => Array.isArray(p) && p.length === 2 && p.every(Number.isFinite);

const LONG = [
  ['length', 0.15, 1.5, 0.85],
  ['fullness', 0, 1, 0.72],
  ['softness', 0, 1, 0.65],
  ['curl', 0, 1, 0],
  ['cheeks', 0, 1.5, 1],
  ['chest', 0, 1.5, 1.2],
  ['tail', 0, 1.5, 1.25],
].map(([id, min, max, d]) => ({ id, label: id, min, max, default: d }));
const SHORT = [
  ['length', 0.15, 2, 1.5],
  ['fullness', 0, 1, 0.65],
  ['softness', 0, 1, 0.55],
  ['curl', 0, 1, 0.12],
  ['cheeks', 0, 2, 1],
  ['chest', 0, 2, 1],
  ['tail', 0, 2, 1],
].map(([id, min, max, d]) => ({ id, label: id, min, max, default: d }));

function profile(style, source = {}) {
  const out = {};
  for (const f of style === 'short' ? SHORT : LONG)
    out[f.id] = Number.isFinite(source[f.id]) ? source[f.id] : f.default;
  return out;
}

function normalizeFur(value, fallback) {
  const v = value && typeof value === 'object' ? value : {};
  const style = v.style === 'short' || v.style === 'long' ? v.style : (fallback && fallback.style) || 'long';
  const out = {
    enabled: typeof v.enabled === 'boolean' ? v.enabled : Boolean(fallback && fallback.enabled),
    style,
    ...profile(style, v),
  };
  out.gradient = { mode: 'natural', rootColor: '#625b55', tipColor: '#e4ded4', ...(v.gradient || {}) };
  for (const key of ['gradientPaint', 'groom', 'groomBase', 'profiles'])
    if (v[key] !== undefined) out[key] = copy(v[key]);
  if (Array.isArray(out.groom)) out.groom = out.groom.slice(-512);
  if (Array.isArray(out.gradientPaint) && !out.gradientPaint.length) delete out.gradientPaint;
  return out;
}

const TEMPLATES = [
  { id: 'midnight_cat', name: '墨夜黑猫', fur: '#111111', furSettings: { enabled: false, style: 'long' } },
  { id: 'persian', name: '波斯猫', fur: '#f2e6d8', furSettings: { enabled: true, style: 'long', length: 0.9 } },
];

function createAppearance(template = 'midnight_cat', coat = null) {
  const t = TEMPLATES.find((x) => x.id === template) || TEMPLATES[0];
  const base = {
    version: 1,
    baseModel: 'cat-v1',
    template: t.id,
    fur: normalizeFur(t.furSettings, null),
    paint: [],
    tattoos: [],
    colors: {
      fur: t.fur,
      paw: t.fur,
      earInner: '#e7a6b7',
      eyeColor: '#ffffff',
      pupilColor: '#25262b',
      shutColor: '#373238',
      noseColor: '#ffffff',
      mouthColor: '#ffffff',
    },
    shape: { headSize: 1, headWidth: 1, headHeight: 1, bodyWidth: 1, earSize: 1, noseSize: 1 },
    earStyle: 'sleek',
    eyeStyle: 'hollow_ring',
    eyeState: 'auto',
    earDrawings: { left: [], right: [] },
    customDrawings: { nose: [], mouth: [], head: [] },
    customParts: { nose: false, mouth: false, head: false },
    headStyle: 'default',
    noseStyle: 'default',
    layers: [],
    mouthStyle: 'smile',
    mouthPosition: { x: 0, y: -0.1 },
    whiskers: { visible: true, count: 3 },
    tailShape: { preset: 'classic', length: 1, lift: 1, curl: 1 },
  };
  if (coat) base.baseSkin = copy(coat);
  return base;
}

function normalizeAppearance(value) {
  if (!value || typeof value !== 'object') return createAppearance();
  if (value.version !== undefined && value.version !== 1) throw new TypeError('不支持的猫咪外观版本');
  const base = createAppearance(value.template, value.baseSkin || null);
  const out = { ...base, ...copy(value), template: base.template };
  out.fur = normalizeFur(value.fur, base.fur);
  out.layers = Array.isArray(out.layers) ? out.layers.slice(0, 96) : [];
  return out;
}

function normalizeWorkshop(value) {
  const v = value && typeof value === 'object' ? value : {};
  const seen = new Set();
  const works = (Array.isArray(v.works) ? v.works : [])
    .filter((w) => w && typeof w.id === 'string' && !seen.has(w.id) && seen.add(w.id))
    .slice(0, 100)
    .map((w) => ({
      id: w.id.slice(0, 80),
      name: typeof w.name === 'string' ? w.name.slice(0, 40) : '我的小猫',
      appearance: normalizeAppearance(w.appearance),
    }));
  return { version: 1, draft: normalizeAppearance(v.draft), works };
}

function drawingStrokes(value) {
  const strokes = [];
  let run = [];
  for (const p of Array.isArray(value) ? value : []) {
    if (p === null) {
      if (run.length) strokes.push(run);
      run = [];
    } else if (isPair(p)) run.push(p);
  }
  if (run.length) strokes.push(run);
  return strokes;
}

function pointInOutline(points, x, y) {
  let inside = false;
  for (let i = 0, j = points.length - 1; i < points.length; j = i++) {
    const [xi, yi] = points[i];
    const [xj, yj] = points[j];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

export function createFixtureModel() {
  return {
    templates: TEMPLATES.map(({ id, name }) => ({ id, name })),
    regions: ['head', 'body', 'tail', 'earLeft', 'earRight', 'pawFrontLeft'].map((id) => ({ id, label: id })),
    colorControls: [
      'fur',
      'paw',
      'earInner',
      'eyeColor',
      'pupilColor',
      'shutColor',
      'noseColor',
      'mouthColor',
      'earLeft',
      'pawFrontLeft',
    ].map((id) => ({ id, label: id })),
    shapeControls: [
      { id: 'headSize', label: '头部大小', min: 0.85, max: 1.15 },
      { id: 'bodyWidth', label: '身体胖瘦', min: 0.9, max: 1.12 },
      { id: 'noseSize', label: '鼻子大小', min: 0.5, max: 1.8 },
    ],
    furFields: { long: LONG, short: SHORT },
    furGradient: [{ id: 'strength', min: 0, max: 1 }],
    furStyles: [
      { id: 'long', label: '蓬松长毛' },
      { id: 'short', label: '细密短毛' },
    ],
    lockStyles: [
      { id: 'fluffy', label: '蓬松' },
      { id: 'flat', label: '贴伏' },
    ],
    spotShapes: ['round', 'heart', 'star', 'custom'].map((id) => ({ id, label: id })),
    mouthStyles: ['smile', 'happy', 'neutral', 'none'].map((id) => ({ id, label: id })),
    mouthLimits: { x: [-0.12, 0.12], y: [-0.2, 0.04] },
    eyeExpressions: ['normal', 'happy', 'sleepy'],
    eyeStyles: ['hollow_ring', 'solid_iris', 'round'],
    earStyles: ['sleek', 'british', 'folded', 'custom'],
    headStyles: ['default', 'round', 'oval', 'square'],
    noseStyles: ['default', 'round', 'triangle', 'diamond'],
    whiskers: { length: [0.5, 1.5], thickness: [0.5, 2] },
    tailPresets: [
      { id: 'classic', label: '经典弯钩', length: 1, lift: 1, curl: 1 },
      { id: 'relaxed', label: '松弛垂尾', length: 1.08, lift: 0.58, curl: 0.25 },
    ],
    tailControls: [
      { id: 'length', min: 0.7, max: 1.3 },
      { id: 'lift', min: 0.55, max: 1.4 },
      { id: 'curl', min: 0.2, max: 1.5 },
    ],
    createAppearance,
    normalizeAppearance,
    normalizeWorkshop,
    normalizeFur,
    switchFurStyle(value, style, defaults) {
      const current = normalizeFur(value);
      if (style === current.style) return current;
      const stored = current.profiles && current.profiles[style];
      const { profiles, enabled, style: old, gradient, ...own } = current;
      return { enabled, style, gradient, ...(stored || profile(style, defaults)), profiles: { [old]: own } };
    },
    resetFurStyle(value, defaults) {
      const current = normalizeFur(value);
      return { ...current, ...profile(current.style, defaults) };
    },
    brushSegment(from, to, spacing) {
      if (!from || from.part !== to.part) return [{ ...to }];
      let du = to.u - from.u;
      du -= Math.round(du);
      const dv = to.v - from.v;
      const steps = Math.min(64, Math.max(1, Math.ceil(Math.hypot(du, dv) / spacing)));
      const out = [];
      for (let i = 1; i <= steps; i += 1)
        out.push({ ...to, u: (((from.u + (du * i) / steps) % 1) + 1) % 1, v: from.v + (dv * i) / steps });
      return out;
    },
    compactGroom(fur) {
      return { ...fur, groom: [], groomBase: { ...(fur.groomBase || {}), baked: (fur.groom || []).length } };
    },
    normalizeDrawing: (points) => (Array.isArray(points) ? points.filter(isPair).slice(0, 128) : []),
    normalizeLineDrawing(value) {
      const strokes = drawingStrokes(value);
      return strokes.flatMap((s, i) => (i ? [null, ...s] : s));
    },
    eraseDrawing(value, from, to) {
      // removes points within 0.12 of the eraser's first point
      const kept = (Array.isArray(value) ? value : []).map((p) =>
        p && Math.hypot(p[0] - from[0], p[1] - from[1]) < 0.12 ? null : p,
      );
      return kept;
    },
    drawingStrokes,
    enclosesCentre: (points) => points.length >= 3 && pointInOutline(points, 0, 0),
  };
}
