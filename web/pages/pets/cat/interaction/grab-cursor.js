// One owner of the canvas cursor: "grab" at rest, "grabbing" while pressed.

const owners = new WeakMap();

export function installGrabCursor(canvas, view = globalThis.window ?? null) {
  if (!canvas?.style || owners.has(canvas)) return () => {};
  const previous = canvas.style.cursor;
  let pressed = null;
  const set = (v) => {
    canvas.style.cursor = v;
  };
  const release = () => {
    pressed = null;
    set('grab');
  };
  const handlers = [
    [
      canvas,
      'pointerdown',
      (e) => {
        if (e.isPrimary) {
          pressed = e.pointerId;
          set('grabbing');
        }
      },
    ],
    [
      canvas,
      'pointerup',
      (e) => {
        if (e.pointerId === pressed) release();
      },
    ],
    [
      canvas,
      'pointercancel',
      (e) => {
        if (e.pointerId === pressed) release();
      },
    ],
    [
      canvas,
      'lostpointercapture',
      (e) => {
        if (e.pointerId === pressed) release();
      },
    ],
    [
      canvas,
      'pointermove',
      (e) => {
        if (e.pointerId === pressed && e.buttons === 0) release();
      },
    ],
    [
      view,
      'blur',
      () => {
        if (pressed !== null) release();
      },
    ],
  ];
  for (const [t, type, fn] of handlers) t?.addEventListener?.(type, fn);
  set('grab');
  const remove = () => {
    if (owners.get(canvas) !== remove) return;
    owners.delete(canvas);
    for (const [t, type, fn] of handlers) t?.removeEventListener?.(type, fn);
    set(previous);
  };
  owners.set(canvas, remove);
  return remove;
}
