// The pet window as the motion modules see it: the screen and window shim
// over the last layout the table reported, window poses, and the props
// layer's food piles and footprint trail. Functions of the driver's context
// (see activity.js).

import { isObject } from '../utils/values.js';
import { displayNearest, displayOfRect } from '../pages/pets/cat/desktop/window-geometry.js';

export function refresh(ctx, layout) {
  const { state } = ctx;
  state.layout = layout;
  if (layout && layout.pet) {
    state.bounds = { ...layout.pet };
    Object.assign(state.size, layout.pet);
  }
}

export const layoutScale = (ctx) => (ctx.state.layout && Number(ctx.state.layout.scale)) || 1;

// → { screen, win }: the display and window calls the motion modules make.
export function createWindowShim(ctx) {
  const { state } = ctx;
  const screen = {
    getAllDisplays: () => (state.layout && state.layout.displays) || [],
    getCursorScreenPoint: () => (state.layout && state.layout.cursor) || { x: 0, y: 0 },
    getDisplayNearestPoint: (point) => displayNearest(screen.getAllDisplays(), point),
    getDisplayMatching: (rect) => displayOfRect(screen.getAllDisplays(), rect),
  };
  const win = {
    isDestroyed: () => !ctx.available(),
    getBounds: () => state.bounds,
    getContentBounds: () => state.bounds,
    setBounds(rect) {
      state.bounds = { ...rect };
      Object.assign(state.size, rect);
      ctx.table('move', rect).catch((error) => ctx.log(error));
    },
  };
  return { screen, win };
}

// Window poses: footprints need the window's origin in props-layer pixels.
export function sendPose(ctx, pose) {
  let packet = pose;
  if (isObject(pose) && pose.footprints && ctx.state.bounds) {
    const scale = layoutScale(ctx);
    packet = { ...pose, footprintOrigin: { x: ctx.state.bounds.x / scale, y: ctx.state.bounds.y / scale } };
  }
  return ctx.send('window-pose', packet).catch((error) => ctx.log(error));
}

export function redraw(ctx, marks) {
  const food = Array.from(ctx.state.piles.values());
  ctx.table('props', { food, trail: ctx.state.trail, marks: marks || [] }).catch((error) => ctx.log(error));
}
