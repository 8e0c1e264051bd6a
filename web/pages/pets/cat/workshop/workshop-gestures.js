// The editing gestures on the workshop's preview stage: rotating in the
// "rotate" mode, placing a tattoo, dragging a spot and the fur brush with its
// cursor. At most one gesture runs; it edits a working copy of the draft that
// the engine shows live, and its end commits one history step (a cancel
// restores the draft from before). Panning, orbiting with the right button,
// the wheel, the zoom keys and the preview cat's own input belong to the
// shared preview controls, which listen on the same stage: a press taken here
// goes no further.
//
// installGestures(stage, ctx) → {dispose(), cancel(), busy}
//   ctx: {getPet(), getTab(), getMode(), getDraft(), preview(draft, change)
//         (change: {kind: "brush", tool} or {kind: "layer", index}, what
//         the working copy changed), commit(draft), state (the editor's state: brush, layer, tattoo),
//         setStatus(text), setMessage(text), canEdit(), interacting(),
//         controls (the shared preview controls)}
//
// The brush lives in gesture-brush.js, tattoos and spots in gesture-coat.js.

import { partLabel } from './tab-parts.js';
import { orbitFromDrag } from '../../preview-controls.js';
import {
  LENGTH_TOOLS,
  createBrushCursor,
  brushHit,
  brushGesture,
  applyBrush,
  holdStep,
  moveBrush,
} from './gesture-brush.js';
import { startTattoo, moveTattoo, startSpot, moveSpot } from './gesture-coat.js';
import { copy } from '../../../../utils/values.js';

export { brushCursorColor, groomsBeyondSilhouette, directFirstDabs, hintWhenMissing } from './gesture-brush.js';

const EDIT_TABS = new Set(['layers', 'fur', 'tattoos']);
const textTarget = (el) => el && (el.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(el.tagName));

// The gesture a left press starts in the current tab and mode, or null.
function startGesture(run, e) {
  const { ctx } = run;
  const tab = ctx.getTab();
  if (ctx.getMode() === 'rotate') return { kind: 'rotate', startX: e.clientX, yaw: ctx.controls.view.orbit };
  if (tab === 'tattoos') return startTattoo(run, e);
  if (tab === 'fur') {
    const hit = brushHit(run, e);
    if (!hit) return null;
    run.g = brushGesture(run, e, hit);
    applyBrush(run, hit);
    if (LENGTH_TOOLS.has(run.g.tool)) run.holdFrame = run.win.requestAnimationFrame(() => holdStep(run));
    return run.g;
  }
  return startSpot(run, e);
}

function press(run, e) {
  const { ctx, stage } = run;
  if (run.g || !ctx.canEdit()) return;
  const p = run.pet();
  // Panning and orbiting are the shared controls' own; the cat stops being petted.
  if (e.button === 1 || e.button === 2 || (e.button === 0 && run.space)) {
    p?.endInteraction?.();
    p?.activity?.({ type: 'clear' });
    return;
  }
  // Outside the editing tabs, or with interaction on, the press is the preview cat's.
  if (e.button !== 0 || !EDIT_TABS.has(ctx.getTab()) || ctx.interacting()) return;
  const g = startGesture(run, e);
  run.g = g;
  if (!g) return;
  p?.endInteraction?.();
  p?.activity?.({ type: 'clear' });
  e.preventDefault();
  e.stopPropagation();
  g.pointer = e.pointerId;
  stage.setPointerCapture?.(e.pointerId);
  stage.querySelector('canvas')?.focus?.({ preventScroll: true });
}

// Hovering: the brush hit is taken again at most once per animation frame.
function hover(run) {
  run.hoverFrame = 0;
  const e = run.hoverEvent;
  run.hoverEvent = null;
  if (!e || run.g || !run.hovered) return;
  const { ctx } = run;
  if (ctx.getTab() === 'fur' && run.brushing()) {
    const hit = brushHit(run, e);
    const b = ctx.state.brush;
    if (b.tool === 'color')
      run.pet()?.setBrushPreview?.(hit ? { ...hit, radius: b.sizes.color, color: b.color } : null);
  } else run.cursor.hide();
}

function move(run, e) {
  const g = run.g;
  if (!g) {
    run.hoverEvent = { clientX: e.clientX, clientY: e.clientY };
    if (!run.hoverFrame) run.hoverFrame = run.win.requestAnimationFrame(() => hover(run));
    return;
  }
  if (e.pointerId !== g.pointer) return;
  e.stopPropagation();
  if (g.kind === 'rotate') run.ctx.controls.setOrbit(orbitFromDrag(g.yaw, e.clientX - g.startX));
  else if (g.kind === 'tattoo') moveTattoo(run, e);
  else if (g.kind === 'spot') moveSpot(run, e);
  else if (g.kind === 'brush') moveBrush(run, e);
}

function end(run, e, cancelled = false) {
  const g = run.g;
  if (!g || (e && e.pointerId !== g.pointer)) return;
  run.g = null;
  run.win.cancelAnimationFrame(run.holdFrame);
  try {
    run.stage.releasePointerCapture?.(g.pointer);
  } catch {
    /* already released */
  }
  if (g.kind === 'pan' || g.kind === 'rotate') return;
  if (cancelled) run.ctx.preview(g.before);
  else run.ctx.commit(g.work);
}

// Space held makes a left press pan (the shared controls do the panning).
function spaceKey(run, e) {
  const { ctx, stage } = run;
  const focusOnStage = stage.contains(e.target);
  if ((!run.hovered && !focusOnStage) || textTarget(e.target) || !ctx.canEdit()) return;
  if (e.code !== 'Space' || e.ctrlKey || e.metaKey || e.altKey) return;
  if (ctx.interacting() && focusOnStage) return;
  e.preventDefault();
  if (e.type === 'keydown' && !run.space) {
    run.space = true;
    run.pet()?.activity?.({ type: 'clear' });
  }
  if (e.type === 'keyup') run.space = false;
  stage.classList.toggle('is-pan', run.space);
}

// Leaving the stage: the cursor and the colour brush's disc go, and the
// status line says where the brush would paint.
function leave(run) {
  run.hovered = false;
  if (run.g) return;
  run.cursor.hide();
  if (run.ctx.getTab() !== 'fur') return;
  run.pet()?.setBrushPreview?.(null);
  const part = run.ctx.state.brush.part;
  run.ctx.setStatus(
    part === 'auto' ? '把鼠标移到小猫身上，查看当前部位和落笔范围。' : `仅绘制${partLabel(part)}，其他部位不会落笔。`,
  );
}

export function installGestures(stage, ctx) {
  const win = stage.ownerDocument.defaultView;
  const brushing = () => ctx.getTab() === 'fur' && ctx.getMode() === 'move' && !ctx.interacting() && ctx.canEdit();
  // The running gesture and the stage's flags, shared with the gesture modules.
  const run = {
    stage,
    win,
    ctx,
    g: null,
    space: false,
    hovered: false,
    holdFrame: 0,
    hoverEvent: null,
    hoverFrame: 0,
    brushing,
    pet: () => ctx.getPet(),
    uv(e) {
      const r = stage.getBoundingClientRect();
      return { u: (e.clientX - r.left) / r.width, v: (e.clientY - r.top) / r.height };
    },
    cursor: createBrushCursor(stage, { brushing, brush: () => ctx.state.brush }),
  };
  const cancel = () => end(run, null, true);
  function blur() {
    cancel();
    win.cancelAnimationFrame(run.hoverFrame);
    run.hoverFrame = 0;
    run.cursor.hide();
    run.space = false;
    stage.classList.remove('is-pan');
    run.pet()?.setBrushPreview?.(null);
    run.pet()?.activity?.({ type: 'clear' });
  }
  // Captured before the preview cat's own handlers (petting) on the canvas.
  const stageListeners = [
    ['pointerdown', (e) => press(run, e), true],
    ['pointermove', (e) => move(run, e), true],
    ['pointerup', (e) => end(run, e), true],
    ['pointercancel', (e) => end(run, e, true), true],
    [
      'pointerenter',
      () => {
        run.hovered = true;
      },
      false,
    ],
    ['pointerleave', () => leave(run), false],
  ];
  const key = (e) => spaceKey(run, e);
  const winListeners = [
    ['keydown', key],
    ['keyup', key],
    ['blur', blur],
  ];
  for (const [type, fn, capture] of stageListeners) stage.addEventListener(type, fn, capture);
  for (const [type, fn] of winListeners) win.addEventListener(type, fn);
  return {
    cancel,
    hideCursor: () => run.cursor.hide(),
    get busy() {
      return run.g !== null;
    },
    dispose() {
      cancel();
      for (const [type, fn, capture] of stageListeners) stage.removeEventListener(type, fn, capture);
      win.cancelAnimationFrame(run.hoverFrame);
      run.cursor.remove();
      for (const [type, fn] of winListeners) win.removeEventListener(type, fn);
    },
  };
}

export { copy as copyDraft };
