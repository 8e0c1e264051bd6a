// Coats of bought cats, as the server sends them: validated; the fields the
// appearance model knows are kept in their checked form (an invalid one is
// left out), any further coat field is kept as it came.

import { isPlainObject, isFiniteNumber, hexColor, cutText, jsonCopy, safeKeys } from './values.js';
import { normalizeCoatLayers } from './coat-layers.js';
import { normalizeFur } from './coat-grooming-data.js';
import { normalizeDrawing } from './hand-drawing.js';
import { EAR_STYLES, EYE_STYLES, COAT_PATTERNS } from './appearance-styles.js';
import { DEFAULT_DESK_THEME } from './desk-config.js';

export const CAT_CONFIG_FORMAT = 'fernwick-cat';
const MODEL_ID = /^[A-Za-z0-9_-]{1,64}$/;
const PRODUCT_ID = /^[0-9]{1,19}$/;

const COLOR_FIELDS = [
  'paw',
  'stripe',
  'patch',
  'swatch',
  'swatchRing',
  'line',
  'halo',
  'hitColor',
  'eyeColor',
  'pupilColor',
  'shutColor',
  'noseColor',
  'earInner',
  'earLeft',
  'earRight',
  'earInnerLeft',
  'earInnerRight',
  'armLeft',
  'armRight',
  'pawFrontLeft',
  'pawFrontRight',
  'pawBackLeft',
  'pawBackRight',
  'whiskerColor',
  'whiskerOut',
  'mouthColor',
];

function scale(value, n) {
  return Array.isArray(value) && value.length === n && value.every((x) => isFiniteNumber(x) && x > 0 && x <= 10);
}

// Optional coat fields: each kept only when valid, in its checked form.
const OPTIONAL_FIELDS = {
  name: (v) => (typeof v === 'string' ? cutText(v, 40) : undefined),
  pattern: (v) => (COAT_PATTERNS.includes(v) ? v : undefined),
  eyeStyle: (v) => (EYE_STYLES.includes(v) ? v : undefined),
  earStyle: (v) => (EAR_STYLES.includes(v) ? v : undefined),
  hasMuzzle: (v) => (typeof v === 'boolean' ? v : undefined),
  hasWhiskers: (v) => (typeof v === 'boolean' ? v : undefined),
  baseMarkingsVersion: (v) => (v === 1 ? 1 : undefined),
  coatLayers: (v) => (Array.isArray(v) ? normalizeCoatLayers(v) : undefined),
  furSettings: (v) => (isPlainObject(v) ? normalizeFur(v) : undefined),
  deskTheme: (v) => {
    if (!isPlainObject(v)) return undefined;
    const out = {};
    for (const key of Object.keys(DEFAULT_DESK_THEME)) if (hexColor(v[key])) out[key] = hexColor(v[key]);
    return Object.keys(out).length ? out : undefined;
  },
  earDrawings: (v) =>
    isPlainObject(v) ? { left: normalizeDrawing(v.left), right: normalizeDrawing(v.right) } : undefined,
};
for (const key of COLOR_FIELDS) OPTIONAL_FIELDS[key] = (v) => hexColor(v) ?? undefined;

export function validateDownloadedSkin(model) {
  if (
    !isPlainObject(model) ||
    model.species !== 'cat' ||
    typeof model.id !== 'string' ||
    !MODEL_ID.test(model.id) ||
    !hexColor(model.fur)
  ) {
    throw new TypeError('小猫模型配置无效');
  }
  if (!scale(model.headScale, 3) || !scale(model.bodyScale, 3) || !scale(model.noseScale, 2)) {
    throw new TypeError('小猫体型配置无效');
  }
  const out = {
    id: model.id,
    species: 'cat',
    fur: hexColor(model.fur),
    headScale: [...model.headScale],
    bodyScale: [...model.bodyScale],
    noseScale: [...model.noseScale],
  };
  for (const [key, check] of Object.entries(OPTIONAL_FIELDS)) {
    if (!Object.hasOwn(model, key)) continue;
    const value = check(model[key]);
    if (value !== undefined) out[key] = jsonCopy(value);
  }
  // Coat fields this version does not know (a newer server's): carried along
  // untouched, never as the object's prototype.
  for (const key of safeKeys(model)) {
    if (Object.hasOwn(out, key) || Object.hasOwn(OPTIONAL_FIELDS, key)) continue;
    const value = jsonCopy(model[key]);
    if (value !== undefined) out[key] = value;
  }
  return out;
}

export function isProductId(value) {
  return typeof value === 'string' && PRODUCT_ID.test(value);
}
