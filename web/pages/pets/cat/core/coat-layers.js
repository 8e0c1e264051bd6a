// Coat layers: the spots painted on the head, body and tail.

import { clamp } from './math.js';
import { isPlainObject, isFiniteNumber, hexColor, cutText } from './values.js';
import { SPOT_SHAPE_IDS } from './spot-shapes.js';
import { normalizeDrawing } from './hand-drawing.js';

export const COAT_LAYER_LIMIT = 96;
export const COAT_LAYER_PARTS = Object.freeze(['head', 'body', 'tail']);
export const DEFAULT_LAYER_COLOR = '#25262b';

const num = (value, lo, hi, def) => (isFiniteNumber(value) ? clamp(value, lo, hi) : def);

export function normalizeCoatLayer(layer) {
  if (!isPlainObject(layer) || !COAT_LAYER_PARTS.includes(layer.part)) return null;
  const out = {
    part: layer.part,
    u: num(layer.u, 0, 1, 0.25),
    v: num(layer.v, 0, 1, 0.5),
    rx: num(layer.rx, 0.015, 0.65, 0.1),
    ry: num(layer.ry, 0.015, 0.5, 0.15),
    rotation: num(layer.rotation, -Math.PI, Math.PI, 0),
    roughness: num(layer.roughness, 0, 0.4, 0.22),
    color: hexColor(layer.color) ?? DEFAULT_LAYER_COLOR,
  };
  if (SPOT_SHAPE_IDS.includes(layer.shape) && layer.shape !== 'natural') out.shape = layer.shape;
  const drawing = normalizeDrawing(layer.drawing);
  if (drawing.length >= 3) out.drawing = drawing;
  if (layer.mirrored === true) out.mirrored = true;
  if (typeof layer.name === 'string') out.name = cutText(layer.name, 40);
  return out;
}

export function normalizeCoatLayers(value) {
  if (!Array.isArray(value)) return [];
  return value.slice(0, COAT_LAYER_LIMIT).map(normalizeCoatLayer).filter(Boolean);
}
