// The halo around the painted cat: four 1 px drop shadows (right, left,
// down, up) on the canvas element, a crisp outline around the silhouette.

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
