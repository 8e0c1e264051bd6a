// Whisker settings of an appearance.

import { clamp } from './math.js';
import { hexColor, isFiniteNumber, isPlainObject } from './values.js';

export const MAX_WHISKERS = 5;
export const DEFAULT_WHISKER_COLOR = '#f7f5ef';
export const DEFAULT_WHISKER_TIP_COLOR = '#7d7a74';

export const WHISKER_CONTROLS = Object.freeze([
  Object.freeze({ key: 'length', label: '胡子长度', min: 0.5, max: 1.5 }),
  Object.freeze({ key: 'thickness', label: '胡子粗细', min: 0.5, max: 2 }),
]);

export function normalizeWhiskers(value, coat) {
  const src = isPlainObject(value) ? value : {};
  const c = isPlainObject(coat) ? coat : {};
  const out = {
    visible: typeof src.visible === 'boolean' ? src.visible : true,
    count: isFiniteNumber(src.count) ? clamp(Math.round(src.count), 1, MAX_WHISKERS) : 3,
    color: hexColor(src.color) ?? hexColor(c.whiskerColor) ?? DEFAULT_WHISKER_COLOR,
    tipColor: hexColor(src.tipColor) ?? hexColor(c.whiskerOut) ?? DEFAULT_WHISKER_TIP_COLOR,
  };
  for (const { key, min, max } of WHISKER_CONTROLS) {
    out[key] = isFiniteNumber(src[key]) ? clamp(src[key], min, max) : 1;
  }
  return out;
}
