// The exposed top edges of application windows, seen from the snow layer.
//
// rows: the visible top-level windows front to back, {id, x, y, width,
// height} in physical pixels; view: the layer window's {left, top, width,
// height} in CSS pixels; scale: the device pixel ratio. Each row's top edge,
// cut to the layer and by every window in front of it that covers that
// height, leaves pieces of at least MIN_LEDGE_WIDTH px: {id, x1, x2, y}.

export const MIN_LEDGE_WIDTH = 40;

export function visibleLedges(rows, view, scale = 1) {
  const ratio = Number.isFinite(scale) && scale > 0 ? scale : 1;
  const front = [];
  const ledges = [];
  for (const row of Array.isArray(rows) ? rows : []) {
    if (!row || typeof row !== 'object') continue;
    const { x, y, width, height } = row;
    if (![x, y, width, height].every(Number.isFinite)) continue;
    const left = Math.max(0, x / ratio - view.left);
    const right = Math.min(view.width, (x + width) / ratio - view.left);
    const top = y / ratio - view.top;
    if (right <= left) continue;
    let pieces = [[left, right]];
    for (const cover of front) {
      if (!(cover.top <= top && top < cover.bottom)) continue;
      const next = [];
      for (const [a, b] of pieces) {
        if (cover.right <= a || cover.left >= b) {
          next.push([a, b]);
          continue;
        }
        if (cover.left > a) next.push([a, cover.left]);
        if (cover.right < b) next.push([cover.right, b]);
      }
      pieces = next;
    }
    for (const [a, b] of pieces) {
      if (b - a >= MIN_LEDGE_WIDTH) ledges.push({ id: row.id, x1: a, x2: b, y: top });
    }
    front.push({ left, right, top, bottom: (y + height) / ratio - view.top });
  }
  return ledges;
}
