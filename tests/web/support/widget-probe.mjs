// Measures a cursor widget's page from inside it (a page function for the
// browser and the real-app tiers): where the rope ends on the picture.

// Where the rope ends on the picture, once the widget hangs still: the end in
// the picture's own pixels (through the pose canvas's placement), that
// pixel's alpha, and the end as a share of the picture's box.
export const ropeEndOnPicture = (size) => {
  const state = window.__widgetRenderer.inspect();
  if (state.config.size !== size) return null;
  const c = document.querySelector('.widget-pose.is-current');
  if (!state.ropeEnd || !c || Math.abs(state.body.vx) > 0.02) return null;
  const last = window.__lastEnd;
  window.__lastEnd = state.ropeEnd;
  if (!last || Math.hypot(last.x - state.ropeEnd.x, last.y - state.ropeEnd.y) > 0.05) return null;
  const box = { w: parseFloat(c.style.width), h: parseFloat(c.style.height) };
  const local = new DOMMatrix(getComputedStyle(c).transform).inverse().transformPoint(state.ropeEnd);
  const px = Math.floor((local.x / box.w) * c.width);
  const py = Math.floor((local.y / box.h) * c.height);
  const inside = px >= 0 && py >= 0 && px < c.width && py < c.height;
  const alpha = inside ? c.getContext('2d').getImageData(px, py, 1, 1).data[3] : 0;
  return {
    size: state.config.size,
    pose: state.pose,
    end: state.ropeEnd,
    u: local.x / box.w,
    v: local.y / box.h,
    alpha,
    box,
  };
};
