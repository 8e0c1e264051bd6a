// Geometry of window play: which application window top the cat can stand
// on, which part of it is exposed, the taskbar's top edge, and where the
// cat's feet meet the surface under a falling cat. Plain data in, plain data
// out: surface rows are {id, x, y, width, height} in physical pixels, front
// to back; displays are {id, bounds, workArea}.

const right = (r) => r.x + r.width;
const bottom = (r) => r.y + r.height;

export const EDGE_TOLERANCE_PX = 2;
export const COVER_BELOW_PX = 2;
export const USABLE_WIDTH_SHARE = 0.7;

export const workAreaOf = (display) => (display && (display.workArea || display.bounds)) || null;

// The display whose bounds are nearest to a point (0 inside; first wins a tie).
export function displayNearest(displays, point) {
  let best = null;
  let bestDistance = Infinity;
  for (const display of displays || []) {
    const b = display && (display.bounds || display.workArea);
    if (!b) continue;
    const dx = Math.max(b.x - point.x, 0, point.x - right(b));
    const dy = Math.max(b.y - point.y, 0, point.y - bottom(b));
    const distance = Math.hypot(dx, dy);
    if (distance < bestDistance) {
      best = display;
      bestDistance = distance;
    }
  }
  return best;
}

export const displayOfRect = (displays, rect) =>
  displayNearest(displays, { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 });

const overlaps = (a, b) => a.x < right(b) && right(a) > b.x && a.y < bottom(b) && bottom(a) > b.y;

const sameRect = (a, b, tolerance = EDGE_TOLERANCE_PX) =>
  Boolean(a && b) &&
  Math.abs(a.x - b.x) <= tolerance &&
  Math.abs(a.y - b.y) <= tolerance &&
  Math.abs(right(a) - right(b)) <= tolerance &&
  Math.abs(bottom(a) - bottom(b)) <= tolerance;

// A row that covers its display's work area or its whole screen.
export function isFullScreen(row, displays) {
  const display = displayOfRect(displays, row);
  if (!display) return false;
  return sameRect(row, display.workArea) || sameRect(row, display.bounds);
}

// This program's own windows (the main window, a pop-up) hide what lies
// behind them, but are never a ledge.
const isOwn = (row) => Boolean(row && row.own);

// The frontmost application row on a display (its bounds, else its work area).
export function frontRowOn(rows, display) {
  const area = display && (display.bounds || display.workArea);
  if (!area) return null;
  return (rows || []).find((row) => !isOwn(row) && overlaps(row, area)) || null;
}

// The jump's ledge: the frontmost application row on the display whose top
// edge shows an exposed span as wide as the pet (a top hidden under a window
// in front, this program's own included, is no ledge); the span nearest the
// cat's foot. → {id, x, y, width, height, partial, row} or null.
export function frontLedgeOn(rows, display, displays, pet, footX) {
  const area = display && (display.bounds || display.workArea);
  if (!area) return null;
  const list = rows || [];
  for (let i = 0; i < list.length; i += 1) {
    const row = list[i];
    if (isOwn(row) || !overlaps(row, area)) continue;
    const found = ledgeOf(list, i, displays, pet, footX);
    if (found) return found;
  }
  return null;
}

function ledgeOf(list, i, displays, pet, footX) {
  const row = list[i];
  const spans = exposedSpans(list, i, displays, pet.catHeight).filter((s) => s.width >= pet.width);
  if (!spans.length) return null;
  let best = spans[0];
  for (const s of spans) {
    if (Math.abs(s.x + s.width / 2 - footX) < Math.abs(best.x + best.width / 2 - footX)) best = s;
  }
  const partial = best.x > row.x || best.x + best.width < right(row);
  return { id: row.id, x: best.x, y: row.y, width: best.width, height: row.height, partial, row };
}

// Wide enough for the cat and with its top strictly inside its display's work area.
export function isUsable(row, displays, petWidth) {
  if (!(row.width >= USABLE_WIDTH_SHARE * petWidth)) return false;
  const area = workAreaOf(displayOfRect(displays, row));
  return Boolean(area) && row.y > area.y && row.y < bottom(area);
}

// The parts of a row's top edge not covered by the windows in front of it
// that reach from just below the edge up to the cat's height above it,
// limited to the work area: [{x, width}], left to right.
export function exposedSpans(rows, index, displays, catHeight) {
  const row = rows[index];
  const area = workAreaOf(displayOfRect(displays, row));
  let spans = [{ from: row.x, to: right(row) }];
  if (area) spans = [{ from: Math.max(row.x, area.x), to: Math.min(right(row), right(area)) }];
  const bandTop = row.y - catHeight;
  const bandBottom = row.y + COVER_BELOW_PX;
  for (let i = 0; i < index; i += 1) {
    const front = rows[i];
    if (!(front.y < bandBottom && bottom(front) > bandTop)) continue;
    const next = [];
    for (const span of spans) {
      if (front.x >= span.to || right(front) <= span.from) {
        next.push(span);
        continue;
      }
      if (front.x > span.from) next.push({ from: span.from, to: front.x });
      if (right(front) < span.to) next.push({ from: right(front), to: span.to });
    }
    spans = next;
  }
  return spans.filter((s) => s.to > s.from).map((s) => ({ x: s.from, width: s.to - s.from }));
}

// The ledge the cat plays on outside "jump": the first usable row, front to
// back, with an exposed span at least as wide as the pet (of several spans,
// the one centred nearest the cat's foot). `only` restricts it to one window.
// → {id, x, y, width, height, partial, row} or null.
export function chooseLedge(rows, displays, pet, footX, only = null) {
  const list = rows || [];
  for (let i = 0; i < list.length; i += 1) {
    const row = list[i];
    if (isOwn(row) || (only !== null && row.id !== only)) continue;
    if (!isUsable(row, displays, pet.width)) continue;
    const found = ledgeOf(list, i, displays, pet, footX);
    if (found) return found;
  }
  return null;
}

// The taskbar's top edge on a display: the bar at the bottom, the screen's
// bottom when the bar hides itself, none when the bar sits on another edge.
export function taskbarSurface(display) {
  if (!display || !display.bounds || !display.workArea) return null;
  const b = display.bounds;
  const w = display.workArea;
  const base = { id: `taskbar:${display.id}`, displayId: display.id, x: w.x, width: w.width, height: 1 };
  if (bottom(b) - bottom(w) > EDGE_TOLERANCE_PX) return { ...base, y: bottom(w) };
  const otherEdge =
    Math.abs(w.x - b.x) > EDGE_TOLERANCE_PX ||
    Math.abs(w.y - b.y) > EDGE_TOLERANCE_PX ||
    Math.abs(right(b) - right(w)) > EDGE_TOLERANCE_PX;
  if (otherEdge) return null;
  return { ...base, y: bottom(b) };
}

// The floor under a display: its taskbar's top edge, else its work area's bottom.
export function floorSurface(display) {
  const bar = taskbarSurface(display);
  if (bar) return { ...bar, floor: true };
  const w = workAreaOf(display);
  if (!w) return null;
  return {
    id: `floor:${display.id}`,
    displayId: display.id,
    x: w.x,
    y: bottom(w),
    width: w.width,
    height: 1,
    floor: true,
  };
}

// The highest window top below `fromY` under the paw line x that no window in
// front of it covers at that height (`excluded` never counts), else null.
export function ledgeBelow(rows, x, fromY, excluded = null) {
  const list = (rows || []).filter((row) => row.id !== excluded);
  let best = null;
  for (let i = 0; i < list.length; i += 1) {
    const row = list[i];
    if (isOwn(row) || row.y < fromY || x < row.x || x > right(row)) continue;
    const covered = list.slice(0, i).some((f) => x >= f.x && x <= right(f) && row.y >= f.y && row.y <= bottom(f));
    if (covered) continue;
    if (!best || row.y < best.y) best = row;
  }
  return best;
}
