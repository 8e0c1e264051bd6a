// Editing operations on a cat appearance shared by the workshop page and the
// MCP tools. Each takes the appearance (a plain object, already normalised)
// and returns the edited copy; errors are thrown with the text the user or
// the AI client sees. The cat model (templates, ranges, normalisers) is
// passed in, so these stay free of any page state.

import { isObject, copy } from '../../utils/values.js';

export const LAYER_LIMIT = 96;
export const TATTOO_LIMIT = 12;
export const PAINT_LIMIT = 128;
export const GRADIENT_PAINT_LIMIT = 128;
export const GROOM_LIMIT = 512;
export const WORK_LIMIT = 100;
export const WORK_NAME_LIMIT = 40;
export const DEFAULT_WORK_NAME = '我的小猫';

const MERGED_OBJECTS = [
  'colors',
  'shape',
  'mouthPosition',
  'whiskers',
  'tailShape',
  'customParts',
  'customDrawings',
  'earDrawings',
];
const FUR_SHAPE_KEYS = ['length', 'fullness', 'softness', 'curl', 'cheeks', 'chest', 'tail'];

// The default appearance of the draft's own template or downloaded coat.
export function defaultsOf(model, draft) {
  if (draft && isObject(draft.baseSkin)) {
    const base = model.createAppearance(draft.template, draft.baseSkin);
    if (draft.productId !== undefined) base.productId = draft.productId;
    return base;
  }
  return model.createAppearance(draft && draft.template);
}

// Fur defaults of a style: long fur follows the template's own fur.
export function furDefaults(model, draft, style) {
  if (style === 'long') {
    const base = defaultsOf(model, draft).fur || {};
    if (base.style === 'long' || base.style === undefined) return { ...base, style: 'long' };
    return model.normalizeFur({ style: 'long', enabled: true }, null);
  }
  return model.normalizeFur({ style, enabled: true }, null);
}

function formatRange(value) {
  return String(value);
}

// cat_set_fur and the `fur` member of an appearance patch.
export function applyFurPatch(model, draft, patch) {
  const next = copy(draft);
  let fur = copy(next.fur || {});
  if (patch.style !== undefined) {
    fur = model.switchFurStyle(fur, patch.style, furDefaults(model, next, patch.style));
    fur.enabled = true;
  }
  const style = fur.style || 'long';
  const fields = model.furFields[style] || [];
  for (const key of FUR_SHAPE_KEYS) {
    if (patch[key] === undefined) continue;
    const field = fields.find((f) => f.id === key);
    if (field && (patch[key] < field.min || patch[key] > field.max)) {
      throw new Error(`${style} 毛发的 ${key} 范围为 ${formatRange(field.min)}–${formatRange(field.max)}`);
    }
    fur[key] = patch[key];
  }
  if (patch.enabled !== undefined) fur.enabled = patch.enabled;
  if (patch.gradient !== undefined) fur.gradient = { ...(fur.gradient || {}), ...patch.gradient };
  next.fur = model.normalizeFur(fur, next.fur);
  return next;
}

// cat_update_appearance: objects merge key by key, everything else (arrays
// included) is replaced.
export function mergeAppearancePatch(model, draft, patch) {
  let next = copy(draft);
  for (const [key, value] of Object.entries(patch)) {
    if (key === 'fur' || key === 'tailShape') continue;
    if (MERGED_OBJECTS.includes(key) && isObject(value)) {
      next[key] = { ...(isObject(next[key]) ? next[key] : {}), ...copy(value) };
    } else {
      next[key] = copy(value);
    }
  }
  // Picking a built-in head, nose or mouth style means the drawn part is off,
  // unless the patch says otherwise.
  const parts = isObject(patch.customParts) ? patch.customParts : {};
  for (const [styleKey, part] of [
    ['headStyle', 'head'],
    ['noseStyle', 'nose'],
    ['mouthStyle', 'mouth'],
  ]) {
    if (patch[styleKey] !== undefined && parts[part] === undefined) {
      next.customParts = { ...(next.customParts || {}), [part]: false };
    }
  }
  if (isObject(patch.tailShape)) {
    let tail = { ...(next.tailShape || {}) };
    const preset = model.tailPresets.find((p) => p.id === patch.tailShape.preset);
    if (preset) {
      tail = { ...tail, preset: preset.id, length: preset.length, lift: preset.lift, curl: preset.curl };
      delete tail.drawMode;
    }
    tail = { ...tail, ...copy(patch.tailShape) };
    if (tail.drawMode === false) delete tail.drawMode;
    next.tailShape = tail;
  }
  if (isObject(patch.fur)) next = applyFurPatch(model, next, patch.fur);
  return next;
}

// The layer that "mirror" appends: the other side of the body.
export function mirrorLayer(layer) {
  const mirrored = copy(layer);
  const u = (((1.5 - Number(layer.u)) % 1) + 1) % 1;
  mirrored.u = Math.round(u * 1e9) / 1e9;
  mirrored.rotation = -(Number(layer.rotation) || 0);
  if (mirrored.rotation === 0) mirrored.rotation = 0;
  if (layer.mirrored) delete mirrored.mirrored;
  else mirrored.mirrored = true;
  return mirrored;
}

function needIndex(list, index) {
  if (!Number.isInteger(index) || index < 0 || index >= list.length) throw new Error('index 不存在，请重新读取草稿。');
}

// cat_edit_layers. `layerSchema` validates a complete layer for "add".
export function editLayers(draft, { action, index, toIndex, layer }, validateLayer) {
  const next = copy(draft);
  const layers = Array.isArray(next.layers) ? next.layers : [];
  if (action === 'clear') {
    next.layers = [];
    return next;
  }
  if ((action === 'add' || action === 'duplicate' || action === 'mirror') && layers.length >= LAYER_LIMIT) {
    throw new Error('花色图层数量已满。');
  }
  if (action === 'add') {
    if (!layer) throw new Error('请提供 layer 参数。');
    layers.push(validateLayer(layer));
    next.layers = layers;
    return next;
  }
  needIndex(layers, index);
  if (action === 'update') {
    if (!layer) throw new Error('请提供 layer 参数。');
    layers[index] = validateLayer({ ...layers[index], ...copy(layer) });
  } else if (action === 'delete') {
    layers.splice(index, 1);
  } else if (action === 'move') {
    needIndex(layers, toIndex);
    const [moved] = layers.splice(index, 1);
    layers.splice(toIndex, 0, moved);
  } else if (action === 'duplicate') {
    layers.push(copy(layers[index]));
  } else if (action === 'mirror') {
    layers.push(mirrorLayer(layers[index]));
  }
  next.layers = layers;
  return next;
}

// cat_edit_tattoos.
export function editTattoos(draft, { action, index, tattoo }, validateTattoo) {
  const next = copy(draft);
  const tattoos = Array.isArray(next.tattoos) ? next.tattoos : [];
  if (action === 'clear') {
    next.tattoos = [];
    return next;
  }
  if (action === 'add') {
    if (tattoos.length >= TATTOO_LIMIT) throw new Error('图片纹身数量已满。');
    if (!tattoo) throw new Error('请提供 tattoo 参数。');
    tattoos.push(validateTattoo(tattoo));
    next.tattoos = tattoos;
    return next;
  }
  needIndex(tattoos, index);
  if (action === 'update') {
    if (!tattoo) throw new Error('请提供 tattoo 参数。');
    tattoos[index] = validateTattoo({ ...tattoos[index], ...copy(tattoo) });
  } else if (action === 'delete') {
    tattoos.splice(index, 1);
  }
  next.tattoos = tattoos;
  return next;
}

// cat_paint: strokes are appended unless `replace`.
export function paintStrokes(draft, strokes, replace) {
  const next = copy(draft);
  const existing = replace ? [] : Array.isArray(next.paint) ? next.paint : [];
  if (existing.length + strokes.length > PAINT_LIMIT) {
    throw new Error('笔画总数超过 128，请减少笔画或明确使用 replace 替换。');
  }
  next.paint = [...existing, ...copy(strokes)];
  return next;
}

// cat_paint_fur: turns brush strokes into groom dabs (and gradient paint).
export function paintFur(model, draft, strokes) {
  const next = copy(draft);
  const fur = copy(next.fur || {});
  if (!fur.enabled) throw new Error('请先用 cat_set_fur 开启长毛或短毛。');
  for (const stroke of strokes) {
    if (stroke.mode === 'gradient' && (!stroke.rootColor || !stroke.tipColor)) {
      throw new Error('渐变毛发笔画需要 rootColor 和 tipColor。');
    }
  }
  let current = fur;
  let groom = Array.isArray(current.groom) ? current.groom : [];
  let gradientPaint = Array.isArray(current.gradientPaint) ? current.gradientPaint : [];
  const addDab = (dab) => {
    if (groom.length >= GROOM_LIMIT) {
      current = model.compactGroom({ ...current, groom, gradientPaint });
      groom = Array.isArray(current.groom) ? current.groom : [];
    }
    groom.push(dab);
  };
  for (const stroke of strokes) {
    const spacing = stroke.radius * 0.35;
    const samples = [];
    let previous = null;
    for (const [u, v] of stroke.points) {
      const point = { part: stroke.part, u, v };
      const segment = previous ? model.brushSegment(previous, point, spacing) : [point];
      for (const sample of segment) {
        const dab = {
          part: stroke.part,
          u: sample.u,
          v: sample.v,
          radius: stroke.radius,
          length: 1,
          mode: stroke.mode === 'trim' ? 'trim' : 'grow',
          strength: stroke.strength / segment.length,
        };
        if (dab.mode === 'grow') {
          dab.outward = stroke.outward;
          if (current.style === 'long') dab.lockStyle = stroke.lockStyle;
          if (stroke.direction) dab.direction = copy(stroke.direction);
        }
        addDab(dab);
        samples.push([sample.u, sample.v]);
      }
      previous = point;
    }
    if (stroke.mode === 'gradient') {
      for (let start = 0; start < samples.length; start += 256) {
        if (gradientPaint.length >= GRADIENT_PAINT_LIMIT) {
          throw new Error('渐变笔画已满，请清空局部渐变色或减少笔画。');
        }
        gradientPaint.push({
          part: stroke.part,
          radius: stroke.radius,
          rootColor: stroke.rootColor,
          tipColor: stroke.tipColor,
          strength: stroke.colorStrength,
          variation: stroke.variation,
          points: samples.slice(start, start + 256),
        });
      }
    }
  }
  next.fur = model.normalizeFur({ ...current, groom, gradientPaint }, next.fur);
  return next;
}

// cat_draw_part: the drawing of a head, nose, mouth, ear or tail.
export function drawPart(model, draft, { part, points, erase, radius = 0.12 }) {
  if (points === undefined && erase === undefined) throw new Error('请提供 points 或 erase。');
  const line = part === 'mouth';
  if (!line && points !== undefined && (points.length > 128 || points.some((p) => p === null))) {
    throw new Error('此部位最多 128 个连续坐标点，不支持 null 分段。');
  }
  const next = copy(draft);
  const ear = part === 'earLeft' ? 'left' : part === 'earRight' ? 'right' : null;
  let current;
  if (part === 'tail') current = (next.tailShape && next.tailShape.drawing) || [];
  else if (ear) current = (next.earDrawings && next.earDrawings[ear]) || [];
  else current = (next.customDrawings && next.customDrawings[part]) || [];

  let drawing = points !== undefined ? copy(points) : copy(current);
  if (erase !== undefined) {
    drawing = model.eraseDrawing(drawing, erase[0], erase[1], radius);
    if (part === 'tail') {
      const strokes = model.drawingStrokes(drawing);
      drawing = strokes.reduce((best, s) => (s.length > best.length ? s : best), []);
    } else if (!line) {
      drawing = drawing.filter((p) => p !== null);
    }
  }
  drawing = line ? model.normalizeLineDrawing(drawing) : model.normalizeDrawing(drawing);
  const empty = drawing.length === 0;

  if ((part === 'head' || part === 'nose') && !empty && !model.enclosesCentre(drawing)) {
    throw new Error('头型和鼻子需要围住中心的闭合轮廓。');
  }
  if (ear) {
    if (!empty && drawing.length < 3) throw new Error('耳朵轮廓至少需要 3 个点。');
    next.earDrawings = { ...(next.earDrawings || {}), [ear]: drawing };
    if (!empty) next.earStyle = 'custom';
  } else if (part === 'tail') {
    next.tailShape = { ...(next.tailShape || {}), drawing, preset: 'custom' };
    if (empty) delete next.tailShape.drawing;
    else next.tailShape.drawMode = true;
  } else {
    next.customDrawings = { ...(next.customDrawings || {}), [part]: drawing };
    next.customParts = { ...(next.customParts || {}), [part]: !empty };
    if (part === 'mouth' && !empty && next.mouthStyle === 'none') next.mouthStyle = 'smile';
  }
  return next;
}

function restoreColors(next, defaults, keys) {
  next.colors = { ...(next.colors || {}) };
  for (const key of keys) {
    if (defaults.colors && defaults.colors[key] !== undefined) next.colors[key] = defaults.colors[key];
    else delete next.colors[key];
  }
}

// cat_reset_section.
export function resetSection(model, draft, section) {
  const next = copy(draft);
  const defaults = defaultsOf(model, draft);
  const shape = () => (next.shape = { ...(next.shape || {}) });
  const parts = () => (next.customParts = { ...(next.customParts || {}) });
  switch (section) {
    case 'fur':
      next.fur = model.resetFurStyle(next.fur, furDefaults(model, next, (next.fur && next.fur.style) || 'long'));
      break;
    case 'groom': {
      const fur = { ...(next.fur || {}) };
      delete fur.groom;
      delete fur.groomBase;
      delete fur.groomFlowBase;
      delete fur.groomLockBase;
      delete fur.groomDirectionBase;
      next.fur = model.normalizeFur(fur, null);
      break;
    }
    case 'gradient': {
      const fur = { ...(next.fur || {}) };
      delete fur.gradientPaint;
      next.fur = model.normalizeFur(fur, null);
      break;
    }
    case 'paint':
      next.paint = [];
      break;
    case 'tattoos':
      next.tattoos = [];
      break;
    case 'layers':
      next.layers = [];
      break;
    case 'whiskers':
      next.whiskers = copy(defaults.whiskers);
      break;
    case 'tail':
      next.tailShape = copy(defaults.tailShape);
      break;
    case 'eyes':
      next.eyeStyle = defaults.eyeStyle;
      next.eyeState = defaults.eyeState;
      delete next.heterochromia;
      restoreColors(next, defaults, ['eyeLeft', 'eyeRight', 'eyeColor', 'pupilColor', 'shutColor']);
      break;
    case 'mouth':
      parts().mouth = false;
      next.mouthStyle = defaults.mouthStyle;
      next.mouthPosition = copy(defaults.mouthPosition);
      restoreColors(next, defaults, ['mouthColor']);
      break;
    case 'nose':
      parts().nose = false;
      next.noseStyle = defaults.noseStyle;
      shape().noseSize = 1;
      restoreColors(next, defaults, ['noseColor']);
      break;
    case 'ears':
      next.earStyle = defaults.earStyle;
      next.earDrawings = copy(defaults.earDrawings);
      shape().earSize = 1;
      restoreColors(next, defaults, ['earLeft', 'earRight', 'earInnerLeft', 'earInnerRight']);
      break;
    case 'head':
      parts().head = false;
      next.headStyle = 'default';
      Object.assign(shape(), { headSize: 1, headWidth: 1, headHeight: 1 });
      break;
    case 'body':
      shape().bodyWidth = 1;
      restoreColors(next, defaults, ['fur']);
      break;
    case 'paws':
      restoreColors(next, defaults, ['paw', 'pawFrontLeft', 'pawFrontRight', 'pawBackLeft', 'pawBackRight']);
      break;
    default:
      throw new Error('未知的重置项');
  }
  return next;
}

// A work's name: trimmed, cut to 40, "我的小猫" when nothing is left.
export function workName(value, fallback = DEFAULT_WORK_NAME) {
  const text = Array.from(String(value ?? '').trim())
    .slice(0, WORK_NAME_LIMIT)
    .join('')
    .trim();
  return text || fallback;
}
