// The live previews' view math: orbit, zoom about a point, pan limits, the
// wheel and the zoom keys.

export const ORBIT_RANGE = Object.freeze({ min: -180, max: 180, step: 1 });
export const ZOOM_RANGE = Object.freeze({ min: 0.5, max: 6, step: 0.01 });
export const PAN_LIMIT = 2;
export const WHEEL_CLAMP = 300;

export const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

export const clampPan = (v) => clamp(Number.isFinite(v) ? v : 0, -PAN_LIMIT, PAN_LIMIT);

// Yaw after dragging dx pixels from a start yaw, wrapped into -180..180.
export function orbitFromDrag(startYaw, dx) {
  return ((((startYaw + dx * 0.55 + 540) % 360) + 360) % 360) - 180;
}

// A wheel event's delta in pixels (lines × 16, pages × the canvas height), clamped.
export function wheelPixels(deltaY, deltaMode, pageHeight) {
  const factor = deltaMode === 1 ? 16 : deltaMode === 2 ? pageHeight : 1;
  return clamp(deltaY * factor, -WHEEL_CLAMP, WHEEL_CLAMP);
}

export const wheelZoom = (zoom, pixels) => zoom * Math.exp(-0.002 * pixels);

// Zooming from `from` to `to` about the point (x, y) in centred unit canvas
// coordinates keeps that point where it is.
export function zoomAbout(pan, from, to, x = 0, y = 0) {
  const k = from > 0 ? to / from : 1;
  return { x: clampPan(x - (x - pan.x) * k), y: clampPan(y - (y - pan.y) * k) };
}

// Keys that zoom or reset with Ctrl or Meta held.
export function zoomKey(event) {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
  if (event.key === '=' || event.key === '+' || event.code === 'NumpadAdd') return 'in';
  if (event.key === '-' || event.code === 'NumpadSubtract') return 'out';
  if (event.key === '0' || event.code === 'Numpad0') return 'reset';
  return null;
}

export const isFormField = (target) =>
  Boolean(
    target &&
    target.closest &&
    target.closest('input, textarea, select, [contenteditable=""], [contenteditable="true"]'),
  );
