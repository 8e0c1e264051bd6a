// The halo around the painted cat: four 1 px drop shadows (right, left,
// down, up), a crisp outline around the silhouette. A renderer with a drawn
// halo (the desktop pet, see halo-pass.js) paints them itself; any other
// carries them as the canvas element's filter.

export const DEFAULT_HALO = '#efe9dc';

export function haloFilter(color = DEFAULT_HALO) {
  return [
    [1, 0],
    [-1, 0],
    [0, 1],
    [0, -1],
  ]
    .map(([x, y]) => `drop-shadow(${x}px ${y}px 0 ${color})`)
    .join(' ');
}

// Shows the halo in `color`, or takes it away (null).
export function applyHalo(cat, color) {
  const pass = cat.haloPass;
  if (pass) {
    pass.enabled = color !== null;
    if (color !== null) pass.color.set(color);
    if (cat.canvas?.style) cat.canvas.style.filter = 'none';
    return;
  }
  if (cat.canvas?.style) cat.canvas.style.filter = color === null ? 'none' : haloFilter(color);
}
