// Wearables fitted to the head an appearance draws. Rigid headphones keep
// their proportions: the head's width and height stretch the head group
// they ride on, so the headphones take the inverse of that stretch times the
// largest of the two (and 1), spanning the largest head dimension. Soft
// headwear simply inherits the head's scale; neckwear is refitted every frame
// by its drape.

const dimension = (v) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : 1);

// The headphones' scale for a head `width` x `height` (relative to the usual head).
export function headphoneFit(width, height) {
  const w = dimension(width);
  const h = dimension(height);
  const fit = Math.max(w, h, 1);
  return [fit / w, fit / h, fit];
}

// appearance: an appearance or a resolved coat; its `shape` carries
// headWidth and headHeight (default 1).
export function fitAppearanceAccessories(cat, appearance) {
  const shape = appearance?.shape ?? {};
  const [x, y, z] = headphoneFit(shape.headWidth, shape.headHeight);
  cat.headphonesGroup?.scale.set(x, y, z);
}
