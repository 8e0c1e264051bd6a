// What the workshop's tab builders share: the brush tools, the coat region
// labels and small helpers for choice lists and region colours.

import { COAT_EDIT_REGIONS } from '../core/coat-grooming-data.js';

export const BRUSH_TOOLS = Object.freeze([
  { id: 'gradient', label: '画渐变毛发' },
  { id: 'color', label: '画毛色' },
  { id: 'grow', label: '局部留长' },
  { id: 'trim', label: '局部修短' },
]);
export const partLabel = (id) => COAT_EDIT_REGIONS.find((r) => r.id === id)?.label ?? id;
// [id, label] pairs as choice entries.
export const opts = (list) => list.map(([id, label]) => ({ id, label }));
// Restores region colours of `keys` from the defaults (dropping those the defaults lack).
export function restoreColors(x, f, keys) {
  for (const k of keys) {
    if (f.colors[k]) x.colors[k] = f.colors[k];
    else delete x.colors[k];
  }
}
