// Image tattoos: pictures placed on a coat region.

import { clamp } from './math.js';
import { isPlainObject, isFiniteNumber, cutText } from './values.js';
import { isCoatEditRegion } from './coat-grooming-data.js';

export const TATTOO_LIMIT = 12;
export const TATTOO_IMAGE_MAX_CHARS = 1_500_000;
const IMAGE_URL = /^data:image\/(?:png|jpeg|webp);base64,([A-Za-z0-9+/=]*)$/;

export function isTattooImage(value) {
  return typeof value === 'string' && value.length <= TATTOO_IMAGE_MAX_CHARS && IMAGE_URL.test(value);
}

const num = (value, lo, hi, def) => (isFiniteNumber(value) ? clamp(value, lo, hi) : def);

export function normalizeTattoo(t) {
  if (!isPlainObject(t) || !isCoatEditRegion(t.part) || !isTattooImage(t.image)) return null;
  return {
    part: t.part,
    image: t.image,
    name: cutText(t.name, 80, '图片纹身'),
    u: num(t.u, 0, 1, 0.25),
    v: num(t.v, 0, 1, 0.5),
    width: num(t.width, 0.02, 1, 0.25),
    height: num(t.height, 0.02, 1, 0.25),
    rotation: num(t.rotation, -Math.PI, Math.PI, 0),
    opacity: num(t.opacity, 0, 1, 1),
    mirrored: t.mirrored === true,
  };
}

export function normalizeTattoos(value) {
  if (!Array.isArray(value)) return [];
  return value.slice(0, TATTOO_LIMIT).map(normalizeTattoo).filter(Boolean);
}
