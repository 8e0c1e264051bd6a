// Eye contours on the head: an angry eyelid is drawn by trimming the eye's
// own patches rather than covering patterned fur with a solid lid.

import { headFront } from './head-surface.js';

// Every vertex of a patch above the line y = top + (x - cx) * slope moves
// down onto that line and back onto the head surface (of `radii` and head
// `power`) plus `lift`.
export function trimEyeTop(mesh, radii, cx, top, slope, lift, power) {
  const pos = mesh.geometry.getAttribute('position');
  const a = pos.array;
  for (let i = 0; i < a.length; i += 3) {
    const line = top + (a[i] - cx) * slope;
    if (a[i + 1] > line) {
      a[i + 1] = line;
      a[i + 2] = headFront(radii, a[i], line, power) + lift;
    }
  }
  pos.needsUpdate = true;
}
