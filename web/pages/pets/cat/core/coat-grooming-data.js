// Fur, paint and grooming data of a cat appearance: coat styles and their
// shape fields, the fur colour gradient, paint strokes, grooming dabs and the
// baked 64 x 64 grooming maps, plus the textures the fur renderer samples and
// the brush helpers of the workshop.

import { clamp, roundTo, smooth } from './math.js';
import { isPlainObject, isFiniteNumber, hexColor } from './values.js';

const region = ([id, label]) => Object.freeze({ id, label });

export const COAT_EDIT_REGIONS = Object.freeze(
  [
    ['head', '头部'],
    ['body', '身体'],
    ['tail', '尾巴'],
    ['earLeft', '左耳外侧'],
    ['earRight', '右耳外侧'],
    ['earInnerLeft', '左耳内侧'],
    ['earInnerRight', '右耳内侧'],
    ['armLeft', '左前臂'],
    ['armRight', '右前臂'],
    ['pawFrontLeft', '左前爪'],
    ['pawFrontRight', '右前爪'],
    ['pawBackLeft', '左后爪'],
    ['pawBackRight', '右后爪'],
  ].map(region),
);

export const COAT_EDIT_REGION_IDS = Object.freeze(COAT_EDIT_REGIONS.map((r) => r.id));

export function isCoatEditRegion(id) {
  return COAT_EDIT_REGION_IDS.includes(id);
}

export const COAT_STYLES = Object.freeze([region(['long', '蓬松长毛']), region(['short', '细密短毛'])]);
export const COAT_LOCK_STYLES = Object.freeze([region(['fluffy', '蓬松长毛（旧版）']), region(['flat', '贴伏窄毛片'])]);
const STYLE_IDS = ['long', 'short'];
const LOCK_IDS = ['fluffy', 'flat'];

const field = ([key, label, min, max, def]) => Object.freeze({ key, label, min, max, default: def });

export const COAT_SHAPE_FIELDS = Object.freeze(
  [
    ['length', '整体毛长', 0.15, 1.5, 0.85],
    ['fullness', '蓬松程度', 0, 1, 0.72],
    ['softness', '柔顺程度', 0, 1, 0.65],
    ['curl', '卷曲程度', 0, 1, 0],
    ['cheeks', '脸颊长毛', 0, 1.5, 1],
    ['chest', '胸前围脖', 0, 1.5, 1.2],
    ['tail', '尾巴蓬松', 0, 1.5, 1.25],
  ].map(field),
);

export const SHORT_COAT_SHAPE_FIELDS = Object.freeze(
  [
    ['length', '短毛长度', 0.15, 2, 1.5],
    ['fullness', '底绒厚度', 0, 1, 0.65],
    ['softness', '贴伏程度', 0, 1, 0.55],
    ['curl', '毛流起伏', 0, 1, 0.12],
    ['cheeks', '脸颊厚度', 0, 2, 1],
    ['chest', '胸前厚度', 0, 2, 1],
    ['tail', '尾巴厚度', 0, 2, 1],
  ].map(field),
);

export const COAT_GRADIENT_FIELDS = Object.freeze([
  Object.freeze({ key: 'mode', options: Object.freeze(['natural', 'custom']), default: 'natural' }),
  Object.freeze({ key: 'strength', label: '渐变强度', min: 0, max: 1, default: 0.65 }),
  Object.freeze({ key: 'rootShade', label: '毛根明暗', min: -1, max: 1, default: -0.18 }),
  Object.freeze({ key: 'tipShade', label: '毛尖明暗', min: -1, max: 1, default: 0.28 }),
  Object.freeze({ key: 'variation', label: '毛丝色差', min: 0, max: 1, default: 0.3 }),
  Object.freeze({ key: 'rootColor', color: true, default: '#625b55' }),
  Object.freeze({ key: 'tipColor', color: true, default: '#e4ded4' }),
]);

export const GROOM_LIMIT = 512;
export const PAINT_LIMIT = 128;
export const GRADIENT_PAINT_LIMIT = 128;
export const PAINT_POINT_LIMIT = 256;
export const GROOM_SIZE = 64;
const GROOM_TEXELS = GROOM_SIZE * GROOM_SIZE;

const BASE_MAPS = Object.freeze({
  groomBase: { length: GROOM_TEXELS, ok: (x) => x >= 0 },
  groomFlowBase: { length: GROOM_TEXELS, ok: (x) => x >= 0 && x <= 1 },
  groomLockBase: { length: GROOM_TEXELS, ok: (x) => x >= 0 && x <= 1 },
  groomDirectionBase: { length: GROOM_TEXELS * 4, ok: (x) => x >= -1 && x <= 1 },
});

export function coatShapeFields(style) {
  return style === 'short' ? SHORT_COAT_SHAPE_FIELDS : COAT_SHAPE_FIELDS;
}

function styleOf(fur) {
  return isPlainObject(fur) && STYLE_IDS.includes(fur.style) ? fur.style : 'long';
}

function num(value, lo, hi, def) {
  return isFiniteNumber(value) ? clamp(value, lo, hi) : def;
}

export function normalizeGradient(value, fallback) {
  const v = isPlainObject(value) ? value : {};
  const f = isPlainObject(fallback) ? fallback : {};
  const out = {};
  for (const fd of COAT_GRADIENT_FIELDS) {
    if (fd.options)
      out[fd.key] = fd.options.includes(v[fd.key])
        ? v[fd.key]
        : fd.options.includes(f[fd.key])
          ? f[fd.key]
          : fd.default;
    else if (fd.color) out[fd.key] = hexColor(v[fd.key]) ?? hexColor(f[fd.key]) ?? fd.default;
    else out[fd.key] = num(v[fd.key], fd.min, fd.max, num(f[fd.key], fd.min, fd.max, fd.default));
  }
  return out;
}

function points(value) {
  if (!Array.isArray(value)) return [];
  const out = [];
  for (const p of value) {
    if (out.length >= PAINT_POINT_LIMIT) break;
    if (Array.isArray(p) && isFiniteNumber(p[0]) && isFiniteNumber(p[1]))
      out.push([clamp(p[0], 0, 1), clamp(p[1], 0, 1)]);
  }
  return out;
}

export function normalizePaint(value) {
  if (!Array.isArray(value)) return [];
  const out = [];
  for (const s of value) {
    if (out.length >= PAINT_LIMIT) break;
    if (!isPlainObject(s) || !isCoatEditRegion(s.part) || !hexColor(s.color) || !Array.isArray(s.points)) continue;
    const pts = points(s.points);
    if (!pts.length) continue;
    out.push({ part: s.part, color: hexColor(s.color), radius: num(s.radius, 0.005, 0.15, 0.025), points: pts });
  }
  return out;
}

export function normalizeGradientPaint(value) {
  if (!Array.isArray(value)) return [];
  const out = [];
  for (const s of value) {
    if (out.length >= GRADIENT_PAINT_LIMIT) break;
    if (
      !isPlainObject(s) ||
      !isCoatEditRegion(s.part) ||
      !hexColor(s.rootColor) ||
      !hexColor(s.tipColor) ||
      !Array.isArray(s.points)
    )
      continue;
    const pts = points(s.points);
    if (!pts.length) continue;
    out.push({
      part: s.part,
      rootColor: hexColor(s.rootColor),
      tipColor: hexColor(s.tipColor),
      strength: num(s.strength, 0, 1, 1),
      variation: num(s.variation, 0, 1, 0.3),
      radius: num(s.radius, 0.005, 0.15, 0.035),
      points: pts,
    });
  }
  return out;
}

export function normalizeGroomDab(d) {
  if (!isPlainObject(d) || !isCoatEditRegion(d.part)) return null;
  const out = {
    part: d.part,
    u: num(d.u, 0, 1, 0.25),
    v: num(d.v, 0, 1, 0.5),
    radius: num(d.radius, 0.01, 0.25, 0.06),
    length: num(d.length, 0, 1.5, 1),
  };
  if (d.mode === 'grow' || d.mode === 'trim') {
    out.mode = d.mode;
    out.strength = num(d.strength, 0.0001, 1, 0.25);
  }
  if (d.mode === 'grow') {
    if (isFiniteNumber(d.outward)) out.outward = clamp(d.outward, 0, 1);
    if (LOCK_IDS.includes(d.lockStyle)) out.lockStyle = d.lockStyle;
    if (Array.isArray(d.direction) && d.direction.length === 3 && d.direction.every(isFiniteNumber)) {
      out.direction = d.direction.map((x) => clamp(x, -1, 1));
    }
  }
  return out;
}

function normalizeDabs(value) {
  if (!Array.isArray(value)) return [];
  return value.slice(-GROOM_LIMIT).map(normalizeGroomDab).filter(Boolean);
}

function normalizeMaps(kind, value) {
  if (!isPlainObject(value)) return null;
  const rule = BASE_MAPS[kind];
  const out = {};
  for (const id of COAT_EDIT_REGION_IDS) {
    if (!Object.hasOwn(value, id)) continue;
    const map = value[id];
    if (!(Array.isArray(map) || ArrayBuffer.isView(map)) || map.length !== rule.length) continue;
    let ok = true;
    for (let i = 0; i < map.length; i += 1) {
      if (!isFiniteNumber(map[i]) || !rule.ok(map[i])) {
        ok = false;
        break;
      }
    }
    if (ok) out[id] = Array.from(map);
  }
  return Object.keys(out).length ? out : null;
}

// One style's profile: its shape fields, gradient, gradient paint, base maps and dabs.
function normalizeProfile(value, fallback, style) {
  const v = isPlainObject(value) ? value : {};
  const f = isPlainObject(fallback) && styleOf(fallback) === style ? fallback : {};
  const out = {};
  for (const fd of coatShapeFields(style))
    out[fd.key] = num(v[fd.key], fd.min, fd.max, num(f[fd.key], fd.min, fd.max, fd.default));
  out.gradient = normalizeGradient(v.gradient, isPlainObject(fallback) ? fallback.gradient : undefined);
  const gp = normalizeGradientPaint(Array.isArray(v.gradientPaint) ? v.gradientPaint : f.gradientPaint);
  if (gp.length) out.gradientPaint = gp;
  for (const kind of Object.keys(BASE_MAPS)) {
    const maps = normalizeMaps(kind, Object.hasOwn(v, kind) ? v[kind] : f[kind]);
    if (maps) out[kind] = maps;
  }
  out.groom = normalizeDabs(Array.isArray(v.groom) ? v.groom : f.groom);
  return out;
}

export function normalizeFur(value, fallback) {
  const v = isPlainObject(value) ? value : {};
  const f = isPlainObject(fallback) ? fallback : {};
  const style = STYLE_IDS.includes(v.style) ? v.style : STYLE_IDS.includes(f.style) ? f.style : 'long';
  const out = {
    enabled: typeof v.enabled === 'boolean' ? v.enabled : f.enabled === true,
    style,
    ...normalizeProfile(v, f, style),
  };
  const other = style === 'long' ? 'short' : 'long';
  const stored = isPlainObject(v.profiles) && isPlainObject(v.profiles[other]) ? v.profiles[other] : null;
  if (stored) out.profiles = { [other]: normalizeProfile(stored, null, other) };
  return out;
}

function profileOf(fur) {
  const { enabled, style, profiles, ...profile } = fur;
  return profile;
}

function defaultProfile(defaults, style) {
  return normalizeProfile(
    isPlainObject(defaults) && styleOf(defaults) === style ? { ...defaults, groom: [], gradientPaint: [] } : {},
    null,
    style,
  );
}

export function switchFurStyle(value, style, defaults) {
  const current = normalizeFur(value);
  if (!STYLE_IDS.includes(style) || style === current.style) return current;
  const next = current.profiles?.[style] ?? defaultProfile(defaults, style);
  return { enabled: current.enabled, style, ...next, profiles: { [current.style]: profileOf(current) } };
}

export function resetFurStyle(value, defaults) {
  const current = normalizeFur(value);
  const out = { enabled: current.enabled, style: current.style, ...defaultProfile(defaults, current.style) };
  if (current.profiles) out.profiles = current.profiles;
  return out;
}

// Brush points from the previous stroke point to the new one, taking the
// short way across the texture seam of the part.
export function brushSegment(from, to, spacing) {
  if (!isPlainObject(to)) return [];
  if (!isPlainObject(from) || from.part !== to.part || !isFiniteNumber(from.u) || !isFiniteNumber(from.v))
    return [{ ...to }];
  let du = to.u - from.u;
  du -= Math.round(du);
  const dv = to.v - from.v;
  const step = isFiniteNumber(spacing) && spacing > 0 ? spacing : 0.01;
  const steps = Math.min(64, Math.max(1, Math.ceil(Math.hypot(du, dv) / step)));
  const out = [];
  for (let i = 1; i <= steps; i += 1) {
    const u = from.u + (du * i) / steps;
    out.push({ ...to, u: ((u % 1) + 1) % 1, v: from.v + (dv * i) / steps });
  }
  return out;
}

// 0 lays the fur flat (a mostly downward stroke), 1 lifts it.
export function groomGesture(dx, dy, previous) {
  if (!isFiniteNumber(dx) || !isFiniteNumber(dy) || Math.hypot(dx, dy) < 3) return previous;
  return dy > Math.abs(dx) ? 0 : 1;
}

function furDabs(fur) {
  return isPlainObject(fur) && Array.isArray(fur.groom)
    ? fur.groom.filter((d) => isPlainObject(d) && isCoatEditRegion(d.part))
    : [];
}

function baseMap(fur, kind, part) {
  const maps = isPlainObject(fur) && isPlainObject(fur[kind]) ? fur[kind] : null;
  const map = maps && Object.hasOwn(maps, part) ? maps[part] : null;
  return map && map.length === BASE_MAPS[kind].length ? map : null;
}

function dabWeight(dab, tu, tv) {
  let du = tu - dab.u;
  du -= Math.round(du);
  const d = Math.hypot(du, tv - dab.v) / dab.radius;
  if (d >= 1) return 0;
  return 1 - smooth(0, 1, Math.max(0, (d - 0.55) / 0.45));
}

// Runs fn(texelIndex, weight, dab) for every texel of the grid each dab of the part touches.
function eachDab(fur, part, size, fn) {
  for (const raw of furDabs(fur)) {
    if (raw.part !== part) continue;
    const dab = normalizeGroomDab(raw);
    for (let y = 0; y < size; y += 1) {
      const tv = (y + 0.5) / size;
      if (Math.abs(tv - dab.v) >= dab.radius) continue;
      for (let x = 0; x < size; x += 1) {
        const w = dabWeight(dab, (x + 0.5) / size, tv);
        if (w > 0) fn(y * size + x, w, dab);
      }
    }
  }
}

function sampled(fur, kind, part, size, channels, def) {
  const map = baseMap(fur, kind, part);
  const out = new Float32Array(size * size * channels);
  for (let y = 0; y < size; y += 1) {
    const by = Math.min(GROOM_SIZE - 1, Math.floor(((y + 0.5) / size) * GROOM_SIZE));
    for (let x = 0; x < size; x += 1) {
      const bx = Math.min(GROOM_SIZE - 1, Math.floor(((x + 0.5) / size) * GROOM_SIZE));
      for (let c = 0; c < channels; c += 1) {
        out[(y * size + x) * channels + c] = map ? map[(by * GROOM_SIZE + bx) * channels + c] : def[c];
      }
    }
  }
  return out;
}

export function groomLengths(fur, part, size = GROOM_SIZE) {
  const out = sampled(fur, 'groomBase', part, size, 1, [1]);
  eachDab(fur, part, size, (i, w, dab) => {
    if (dab.mode === 'grow') out[i] += dab.strength * w;
    else if (dab.mode === 'trim') out[i] = Math.max(0, out[i] - dab.strength * w);
    else out[i] += (dab.length - out[i]) * w;
  });
  return out;
}

export function groomFlows(fur, part, size = GROOM_SIZE) {
  const out = sampled(fur, 'groomFlowBase', part, size, 1, [0]);
  eachDab(fur, part, size, (i, w, dab) => {
    if (dab.mode === 'grow' && dab.outward !== undefined) out[i] += (dab.outward - out[i]) * w;
  });
  return out;
}

export function groomLocks(fur, part, size = GROOM_SIZE) {
  const out = sampled(fur, 'groomLockBase', part, size, 1, [0]);
  eachDab(fur, part, size, (i, w, dab) => {
    if (dab.mode === 'grow' && dab.lockStyle) out[i] += ((dab.lockStyle === 'flat' ? 1 : 0) - out[i]) * w;
  });
  return out;
}

// Four channels per texel: direction x, y, z and its weight.
export function groomDirections(fur, part, size = GROOM_SIZE) {
  const out = sampled(fur, 'groomDirectionBase', part, size, 4, [0, 0, 0, 0]);
  eachDab(fur, part, size, (i, w, dab) => {
    if (dab.mode !== 'grow' || !dab.direction) return;
    for (let c = 0; c < 3; c += 1) out[i * 4 + c] += (dab.direction[c] - out[i * 4 + c]) * w;
    out[i * 4 + 3] += (1 - out[i * 4 + 3]) * w;
  });
  return out;
}

// The length that maps to full scale in the grooming texture.
export function groomScale(fur) {
  let base = 1;
  const maps = isPlainObject(fur) && isPlainObject(fur.groomBase) ? fur.groomBase : {};
  for (const id of COAT_EDIT_REGION_IDS) {
    const map = Object.hasOwn(maps, id) ? maps[id] : null;
    if (!map) continue;
    for (let i = 0; i < map.length; i += 1) if (map[i] > base) base = map[i];
  }
  let grow = 0;
  for (const d of furDabs(fur)) if (d.mode === 'grow') grow += normalizeGroomDab(d).strength;
  return Math.max(1.5, base + grow);
}

const byte = (x) => Math.round(clamp(x, 0, 1) * 255);

export function groomPixels(fur, part, size = GROOM_SIZE) {
  const scale = groomScale(fur);
  const lengths = groomLengths(fur, part, size);
  const flows = groomFlows(fur, part, size);
  const locks = groomLocks(fur, part, size);
  const out = new Uint8Array(size * size * 4);
  for (let i = 0; i < size * size; i += 1) {
    const l = Math.round(clamp(lengths[i] / scale, 0, 1) * 65535);
    out[i * 4] = l >> 8;
    out[i * 4 + 1] = l & 255;
    out[i * 4 + 2] = byte(flows[i]);
    out[i * 4 + 3] = byte(locks[i]);
  }
  return out;
}

export function groomDirectionPixels(fur, part) {
  const dirs = groomDirections(fur, part, GROOM_SIZE);
  const out = new Uint8Array(GROOM_TEXELS * 4);
  for (let i = 0; i < GROOM_TEXELS; i += 1) {
    for (let c = 0; c < 3; c += 1) out[i * 4 + c] = byte((dirs[i * 4 + c] + 1) / 2);
    out[i * 4 + 3] = byte(dirs[i * 4 + 3]);
  }
  return out;
}

const stored = (values) => Array.from(values, (x) => roundTo(x, 4));

// Bakes every pending dab into the base maps of its region and empties the dab list.
export function compactGroom(fur) {
  const src = normalizeFur(fur);
  const parts = [...new Set(src.groom.map((d) => d.part))];
  if (!parts.length) return src;
  const out = { ...src, groom: [] };
  for (const kind of Object.keys(BASE_MAPS)) out[kind] = { ...(src[kind] ?? {}) };
  for (const part of parts) {
    out.groomBase[part] = stored(groomLengths(src, part));
    out.groomFlowBase[part] = stored(groomFlows(src, part));
    out.groomLockBase[part] = stored(groomLocks(src, part));
    out.groomDirectionBase[part] = stored(groomDirections(src, part));
  }
  return out;
}
