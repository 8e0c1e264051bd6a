// The appearance: the portable description of a cat's look (version 1, base
// model "cat-v1"), its normaliser, which is also its validator, and the coat
// object the renderer draws from it.

import { clamp } from './math.js';
import { isPlainObject, isFiniteNumber, hexColor, cutText, jsonCopy } from './values.js';
import { BUILTIN_CAT_COATS, resolveCatCoat, isBuiltinCoatId } from './cat-coat-catalog.js';
import { hasBaseMarkings, createBaseMarkingLayers } from './base-marking-layers.js';
import { normalizeCoatLayers, COAT_LAYER_LIMIT } from './coat-layers.js';
import { normalizeFur, normalizePaint } from './coat-grooming-data.js';
import { normalizeTattoos } from './coat-image-decals.js';
import { normalizeDrawing, normalizeLineDrawing, drawingProfile } from './hand-drawing.js';
import { normalizeMouthStyle, normalizeMouthPosition } from './mouth-config.js';
import { normalizeWhiskers } from './whisker-config.js';
import { normalizeTailShape } from '../behavior/tail-shape.js';
import { validateDownloadedSkin, isProductId, CAT_CONFIG_FORMAT } from './downloaded-skin.js';
import {
  EAR_STYLES,
  EYE_STYLES,
  HEAD_STYLES,
  NOSE_STYLES,
  EYE_STATES,
  HEAD_STYLE_SCALES,
} from './appearance-styles.js';

export { BUILTIN_CAT_COATS, CAT_TEMPLATES, resolveCatCoat, resolveCoatSpecies } from './cat-coat-catalog.js';
export { hasBaseMarkings, createBaseMarkingLayers } from './base-marking-layers.js';
export { COAT_LAYER_LIMIT } from './coat-layers.js';
export { EAR_STYLES, EYE_STYLES, HEAD_STYLES, NOSE_STYLES, EYE_STATES } from './appearance-styles.js';

export const APPEARANCE_VERSION = 1;
export const BASE_MODEL = 'cat-v1';
export const DEFAULT_TEMPLATE = 'midnight_cat';
export const WORKSHOP_WORK_LIMIT = 100;
export const DEFAULT_WORK_NAME = '我的小猫';

const control = ([key, label, min, max]) => Object.freeze({ key, label, min, max });
const label = ([key, text]) => Object.freeze({ key, label: text });

export const SHAPE_CONTROLS = Object.freeze(
  [
    ['headSize', '头部大小', 0.85, 1.15],
    ['headWidth', '头部宽度', 0.92, 1.08],
    ['headHeight', '头部高度', 0.92, 1.08],
    ['bodyWidth', '身体胖瘦', 0.9, 1.12],
    ['earSize', '耳朵大小', 0.9, 1.1],
    ['noseSize', '鼻子大小', 0.5, 1.8],
  ].map(control),
);

export const COLOR_CONTROLS = Object.freeze(
  [
    ['fur', '底色'],
    ['paw', '爪子'],
    ['earInner', '耳朵内侧'],
    ['eyeColor', '眼睛颜色'],
    ['pupilColor', '瞳孔颜色'],
    ['shutColor', '闭眼线条'],
    ['noseColor', '鼻子'],
    ['mouthColor', '嘴巴'],
  ].map(label),
);

// Left and right as seen in the front preview, matching the model's paws.
export const REGION_COLOR_CONTROLS = Object.freeze(
  [
    ['earLeft', '左耳外侧'],
    ['earRight', '右耳外侧'],
    ['earInnerLeft', '左耳内侧'],
    ['earInnerRight', '右耳内侧'],
    ['pawFrontLeft', '左前爪'],
    ['pawFrontRight', '右前爪'],
    ['pawBackLeft', '左后爪'],
    ['pawBackRight', '右后爪'],
  ].map(label),
);

const CUSTOM_PARTS = ['nose', 'mouth', 'head'];

function coatColors(coat) {
  const colors = {};
  for (const { key } of COLOR_CONTROLS)
    colors[key] = hexColor(coat[key]) ?? (key === 'mouthColor' ? '#ffffff' : hexColor(coat.fur));
  for (const { key } of REGION_COLOR_CONTROLS) if (hexColor(coat[key])) colors[key] = hexColor(coat[key]);
  return colors;
}

function emptyDrawings() {
  return { nose: [], mouth: [], head: [] };
}

export function createAppearance(template = DEFAULT_TEMPLATE, downloadedCoat = null) {
  const coat = downloadedCoat ? validateDownloadedSkin(downloadedCoat) : resolveCatCoat(template);
  const marked = hasBaseMarkings(coat);
  const ownLayers = Array.isArray(coat.coatLayers) ? coat.coatLayers : [];
  const layers =
    marked && coat.baseMarkingsVersion !== 1 ? [...createBaseMarkingLayers(coat), ...ownLayers] : ownLayers;
  const ears = isPlainObject(coat.earDrawings) ? coat.earDrawings : {};
  const out = {
    version: APPEARANCE_VERSION,
    baseModel: BASE_MODEL,
    template: coat.id,
  };
  if (downloadedCoat) out.baseSkin = coat;
  if (marked) out.baseMarkingsVersion = 1;
  Object.assign(out, {
    fur: normalizeFur(coat.furSettings),
    paint: [],
    tattoos: [],
    colors: coatColors(coat),
    shape: Object.fromEntries(SHAPE_CONTROLS.map((c) => [c.key, 1])),
    earStyle: EAR_STYLES.includes(coat.earStyle) ? coat.earStyle : 'sleek',
    eyeStyle: EYE_STYLES.includes(coat.eyeStyle) ? coat.eyeStyle : 'solid_iris',
    eyeState: 'auto',
    heterochromia: false,
    earDrawings: { left: normalizeDrawing(ears.left), right: normalizeDrawing(ears.right) },
    customDrawings: emptyDrawings(),
    customParts: { nose: false, mouth: false, head: false },
    headStyle: 'default',
    noseStyle: 'default',
    layers: normalizeCoatLayers(layers.slice(0, COAT_LAYER_LIMIT)),
    mouthStyle: 'smile',
    mouthPosition: normalizeMouthPosition(null),
    whiskers: normalizeWhiskers(null, coat),
    tailShape: normalizeTailShape(null),
  });
  return jsonCopy(out);
}

function pickStyle(value, list, fallback) {
  return list.includes(value) ? value : fallback;
}

export function normalizeAppearance(value) {
  const v = isPlainObject(value) ? value : null;
  const baseSkin = v && v.baseSkin !== undefined && v.baseSkin !== null ? validateDownloadedSkin(v.baseSkin) : null;
  const template = v && typeof v.template === 'string' && isBuiltinCoatId(v.template) ? v.template : DEFAULT_TEMPLATE;
  const base = createAppearance(template, baseSkin);
  if (baseSkin && v && isProductId(v.productId)) base.productId = v.productId;
  if (!v) return base;
  if (v.version !== undefined && v.version !== APPEARANCE_VERSION) throw new TypeError('不支持的猫咪外观版本');
  if (v.baseModel !== undefined && v.baseModel !== BASE_MODEL) throw new TypeError('不支持的小猫基础模型');

  const coat = baseSkin ?? resolveCatCoat(template);
  const out = { ...base };

  const colorsIn = isPlainObject(v.colors) ? v.colors : {};
  const colors = {};
  for (const { key } of COLOR_CONTROLS) colors[key] = hexColor(colorsIn[key]) ?? base.colors[key];
  for (const { key } of REGION_COLOR_CONTROLS) {
    const c = hexColor(colorsIn[key]) ?? base.colors[key];
    if (c) colors[key] = c;
  }
  for (const key of ['eyeLeft', 'eyeRight']) if (hexColor(colorsIn[key])) colors[key] = hexColor(colorsIn[key]);
  out.colors = colors;

  out.fur = normalizeFur(v.fur, base.fur);
  out.paint = normalizePaint(v.paint);
  out.tattoos = normalizeTattoos(v.tattoos);
  out.heterochromia = v.heterochromia === true;

  const shapeIn = isPlainObject(v.shape) ? v.shape : {};
  out.shape = Object.fromEntries(
    SHAPE_CONTROLS.map(({ key, min, max }) => [key, isFiniteNumber(shapeIn[key]) ? clamp(shapeIn[key], min, max) : 1]),
  );

  if (Array.isArray(v.layers)) {
    const prefix = hasBaseMarkings(coat) && v.baseMarkingsVersion !== 1 ? createBaseMarkingLayers(coat) : [];
    out.layers = normalizeCoatLayers([...prefix, ...v.layers]);
  }

  out.mouthStyle = normalizeMouthStyle(v.mouthStyle);
  const partsIn = isPlainObject(v.customParts) ? v.customParts : {};
  out.customParts = Object.fromEntries(CUSTOM_PARTS.map((p) => [p, partsIn[p] === true]));
  const drawingsIn = isPlainObject(v.customDrawings) ? v.customDrawings : {};
  out.customDrawings = {
    nose: normalizeDrawing(drawingsIn.nose),
    mouth: normalizeLineDrawing(drawingsIn.mouth),
    head: normalizeDrawing(drawingsIn.head),
  };
  out.headStyle = pickStyle(v.headStyle, HEAD_STYLES, base.headStyle);
  out.noseStyle = pickStyle(v.noseStyle, NOSE_STYLES, base.noseStyle);
  out.earStyle = pickStyle(v.earStyle, EAR_STYLES, base.earStyle);
  out.eyeStyle = pickStyle(v.eyeStyle, EYE_STYLES, base.eyeStyle);
  const earsIn = isPlainObject(v.earDrawings) ? v.earDrawings : {};
  out.earDrawings = {
    left: Array.isArray(earsIn.left) ? normalizeDrawing(earsIn.left) : base.earDrawings.left,
    right: Array.isArray(earsIn.right) ? normalizeDrawing(earsIn.right) : base.earDrawings.right,
  };
  out.eyeState = pickStyle(v.eyeState, EYE_STATES, 'auto');
  out.mouthPosition = normalizeMouthPosition(v.mouthPosition);
  out.whiskers = normalizeWhiskers(v.whiskers, coat);
  out.tailShape = normalizeTailShape(v.tailShape);
  return jsonCopy(out);
}

// normalizeAppearance without throwing: {appearance} or {error} with the message.
export function tryNormalizeAppearance(value) {
  try {
    return { appearance: normalizeAppearance(value), error: null };
  } catch (err) {
    return { appearance: null, error: err instanceof Error ? err.message : String(err) };
  }
}

export function isPresetAppearance(value) {
  const { appearance } = tryNormalizeAppearance(value);
  if (!appearance || appearance.baseSkin) return false;
  return JSON.stringify(appearance) === JSON.stringify(normalizeAppearance(createAppearance(appearance.template)));
}

// The coat object the renderer draws.
export function resolveAppearance(value) {
  const a = tryNormalizeAppearance(value).appearance ?? createAppearance();
  const coat = jsonCopy(a.baseSkin ?? resolveCatCoat(a.template));
  const shape = a.shape;
  const headFactor = HEAD_STYLE_SCALES[a.headStyle] ?? HEAD_STYLE_SCALES.default;
  const head = coat.headScale;
  const nose = coat.noseScale;
  const noseBase = a.noseStyle === 'round' ? [nose[0], nose[0]] : nose;
  const eye = a.colors.eyeColor;
  return {
    ...coat,
    ...a.colors,
    headStyle: a.headStyle,
    noseStyle: a.noseStyle,
    furSettings: a.fur,
    coatPaint: a.paint,
    coatTattoos: a.tattoos,
    baseMarkingsVersion: a.baseMarkingsVersion,
    eyeLeft: a.heterochromia ? (a.colors.eyeLeft ?? eye) : eye,
    eyeRight: a.heterochromia ? (a.colors.eyeRight ?? eye) : eye,
    headProfile: a.customParts.head ? drawingProfile(a.customDrawings.head) : null,
    noseProfile: a.customParts.nose ? drawingProfile(a.customDrawings.nose) : null,
    noseScale: noseBase.map((x) => x * shape.noseSize),
    earStyle: a.earStyle,
    earDrawings: a.earDrawings,
    eyeStyle: a.eyeStyle,
    coatLayers: a.layers,
    whiskers: a.whiskers,
    headScale: [
      head[0] * headFactor[0] * shape.headSize * shape.headWidth,
      head[1] * headFactor[1] * shape.headSize * shape.headHeight,
      head[2] * headFactor[2] * shape.headSize,
    ],
    bodyScale: [coat.bodyScale[0] * shape.bodyWidth, coat.bodyScale[1], coat.bodyScale[2]],
    earSize: shape.earSize,
    shape: { ...shape },
    eyeState: a.eyeState,
    mouthStyle: a.mouthStyle,
    mouthPosition: a.mouthPosition,
    customParts: a.customParts,
    customDrawings: a.customDrawings,
    tailShape: a.tailShape,
  };
}

function workName(value) {
  const name = typeof value === 'string' ? cutText(value.trim(), 40) : '';
  return name || DEFAULT_WORK_NAME;
}

// The workshop section: the draft and up to 100 works. A work whose
// appearance cannot be read is left out instead of failing the whole
// section, and an unreadable draft starts over from the default cat.
export function normalizeWorkshop(value) {
  const v = isPlainObject(value) ? value : {};
  const draft = tryNormalizeAppearance(v.draft).appearance ?? createAppearance();
  const works = [];
  const seen = new Set();
  const list = Array.isArray(v.works) ? v.works.filter((w) => isPlainObject(w) && typeof w.id === 'string') : [];
  for (const w of list.slice(0, WORKSHOP_WORK_LIMIT)) {
    const id = cutText(w.id, 80);
    if (seen.has(id)) continue;
    const { appearance } = tryNormalizeAppearance(w.appearance);
    if (!appearance) continue;
    seen.add(id);
    works.push({ id, name: workName(w.name), appearance });
  }
  return { version: 1, draft, works };
}

// The appearance of a bought cat from its published configuration.
export function downloadedAppearance(config, productId) {
  const mismatch = () => new TypeError('下载的小猫配置不匹配');
  if (!isPlainObject(config) || config.format !== CAT_CONFIG_FORMAT || config.version !== 1) throw mismatch();
  const appearance = config.appearance;
  if (!isPlainObject(appearance) || appearance.version !== 1 || appearance.baseModel !== 'cat-v1') throw mismatch();
  const templateId = config.templateId;
  if (typeof templateId !== 'string' || templateId !== appearance.template) throw mismatch();
  if (!isPlainObject(config.skin) || config.skin.id !== templateId) throw mismatch();
  const product =
    typeof productId === 'number' && Number.isSafeInteger(productId) && productId >= 0 ? String(productId) : productId;
  if (!isProductId(product)) throw mismatch();
  const baseSkin = validateDownloadedSkin(config.skin);
  return normalizeAppearance({ ...appearance, baseSkin, productId: product });
}

export { BUILTIN_CAT_COATS as CAT_COATS };
