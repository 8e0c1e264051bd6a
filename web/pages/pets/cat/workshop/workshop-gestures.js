// Pointer, key and wheel gestures on the workshop's preview stage: panning,
// rotating, placing a tattoo, dragging a spot and the fur brush. At most one
// gesture runs; it edits a working copy of the draft that the engine shows
// live, and its end commits one history step (a cancel restores the draft
// from before).
//
// installGestures(stage, ctx) → {dispose(), cancel(), get view()}
//   ctx: {getPet(), getTab(), getMode(), getDraft(), preview(draft),
//         commit(draft), state (the editor's state: brush, layer, tattoo),
//         setStatus(text), setMessage(text), canEdit(), onViewChange(view)}

import { brushAt, dragSpot } from './brush-paint.js';
import { spotContains } from '../core/spot-shapes.js';
import { partLabel, BRUSH_TOOLS } from './workshop-tabs.js';

const EDIT_TABS = new Set(['layers', 'fur', 'tattoos']);
const textTarget = (el) => el && (el.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(el.tagName));
const wrapDegrees = (d) => ((((d + 180) % 360) + 360) % 360) - 180;
const copy = (v) => JSON.parse(JSON.stringify(v));

export function hintWhenMissing(part) {
  return part === 'auto'
    ? '这里不能画 · 请移到小猫可见的表面；配饰和眼睛不能落笔。'
    : `仅绘制${partLabel(part)} · 请移到该部位的可见表面，可旋转小猫寻找位置。`;
}

export function installGestures(stage, ctx) {
  const win = stage.ownerDocument.defaultView;
  const view = { zoom: 1, x: 0, y: 0, yaw: 0, pitch: 0 };
  let g = null;
  let space = false;
  let holdFrame = 0;

  const pet = () => ctx.getPet();
  const rect = () => stage.getBoundingClientRect();
  const uv = (e) => {
    const r = rect();
    return { u: (e.clientX - r.left) / r.width, v: (e.clientY - r.top) / r.height };
  };
  const applyView = () => {
    const p = pet();
    p?.setPreviewZoom?.(view.zoom);
    p?.setPreviewPan?.(view.x, view.y);
    p?.setOrbit?.(view.yaw, view.pitch);
    ctx.onViewChange?.(view);
  };

  function brushHit(e) {
    const b = ctx.state.brush;
    const length = b.tool === 'grow' || b.tool === 'trim';
    const { u, v } = uv(e);
    const hit = pet()?.pickCoat?.(u, v, { part: b.part, furSurface: length }) ?? null;
    const furOn = Boolean(ctx.getDraft()?.fur?.enabled);
    const ready = Boolean(hit) && (b.tool === 'color' || furOn);
    const tool = BRUSH_TOOLS.find((t) => t.id === b.tool)?.label ?? b.tool;
    let text;
    if (!hit) text = hintWhenMissing(b.part);
    else if (!ready) text = '先开启毛发，再调整局部毛长。';
    else if (b.tool === 'gradient')
      text = `${partLabel(hit.part)} · ${tool} · ${b.gradient.rootColor} → ${b.gradient.tipColor}`;
    else if (b.tool === 'color') text = `${partLabel(hit.part)} · ${tool} · ${b.color} · 按住左键涂色`;
    else text = `${partLabel(hit.part)} · ${tool} · 按住左键调整毛长，不改变颜色`;
    ctx.setStatus(text);
    return ready ? hit : null;
  }

  function brushGesture(e, hit) {
    const b = ctx.state.brush;
    return {
      kind: 'brush',
      before: ctx.getDraft(),
      work: ctx.getDraft(),
      tool: b.tool,
      part: hit.part,
      radius: b.sizes[b.tool],
      strength: b.strengths[b.tool],
      color: b.color,
      gradient: { ...b.gradient },
      lockStyle: b.lockStyle,
      outward: 0,
      direction: null,
      last: null,
      paintIndex: null,
      gradientIndex: null,
      start: { x: e.clientX, y: e.clientY },
      screen: { x: e.clientX, y: e.clientY },
      groom: hit,
      groomAt: win.performance.now(),
    };
  }
  function applyBrush(point, effortScale = 1) {
    const r = brushAt(g.work, g, point, { effortScale });
    g.work = r.draft;
    if (r.message) ctx.setMessage(r.message);
    ctx.preview(g.work);
  }
  function holdStep() {
    if (!g || g.kind !== 'brush' || (g.tool !== 'grow' && g.tool !== 'trim')) return;
    const t = win.performance.now();
    const dt = Math.min(1, (t - g.groomAt) / 1000);
    g.groomAt = t;
    if (dt > 0 && g.groom) {
      g.last = null;
      applyBrush(g.groom, 3 * dt);
    }
    holdFrame = win.requestAnimationFrame(holdStep);
  }

  function down(e) {
    if (g || !ctx.canEdit()) return;
    const tab = ctx.getTab();
    const editing = EDIT_TABS.has(tab);
    let kind = null;
    if (e.button === 1 || (e.button === 0 && space)) kind = 'pan';
    else if (e.button === 2 || (editing && ctx.getMode() === 'rotate')) kind = 'rotate';
    else if (!editing || e.button !== 0) return;
    const p = pet();
    p?.endInteraction?.();
    p?.activity?.({ type: 'clear' });
    if (kind === 'pan') g = { kind, start: { x: e.clientX, y: e.clientY }, pan: { x: view.x, y: view.y } };
    else if (kind === 'rotate') g = { kind, startX: e.clientX, yaw: view.yaw };
    else if (tab === 'tattoos') {
      const i = ctx.state.tattoo;
      if (!(ctx.getDraft().tattoos || [])[i]) return;
      g = { kind: 'tattoo', before: ctx.getDraft(), work: ctx.getDraft() };
      moveTattoo(e);
    } else if (tab === 'fur') {
      const hit = brushHit(e);
      if (!hit) return;
      g = brushGesture(e, hit);
      applyBrush(hit);
      if (g.tool === 'grow' || g.tool === 'trim') holdFrame = win.requestAnimationFrame(holdStep);
    } else {
      const { u, v } = uv(e);
      const hit = p?.pickCoat?.(u, v, { part: 'auto' });
      if (!hit) return;
      const draft = ctx.getDraft();
      const layers = draft.layers || [];
      for (let i = layers.length - 1; i >= 0; i -= 1) {
        if (layers[i].part === hit.part && spotContains(layers[i], hit.u, hit.v)) {
          ctx.state.layer = i;
          break;
        }
      }
      const layer = layers[ctx.state.layer];
      if (!layer || layer.part !== hit.part) return;
      g = { kind: 'spot', index: ctx.state.layer, start: hit, before: draft, work: draft, su: layer.u, sv: layer.v };
    }
    e.preventDefault();
    g.pointer = e.pointerId;
    stage.setPointerCapture?.(e.pointerId);
    stage.querySelector('canvas')?.focus?.({ preventScroll: true });
  }
  function moveTattoo(e) {
    const { u, v } = uv(e);
    const hit = pet()?.pickCoat?.(u, v, { part: 'auto', furSurface: true });
    if (!hit) return;
    const t = g.work.tattoos[ctx.state.tattoo];
    Object.assign(t, { part: hit.part, u: hit.u, v: hit.v });
    ctx.preview(g.work);
  }
  function move(e) {
    if (!g) {
      if (ctx.getTab() === 'fur' && ctx.canEdit()) {
        const hit = brushHit(e);
        if (ctx.state.brush.tool === 'color')
          pet()?.setBrushPreview?.(
            hit ? { ...hit, radius: ctx.state.brush.sizes.color, color: ctx.state.brush.color } : null,
          );
      }
      return;
    }
    if (e.pointerId !== g.pointer) return;
    const r = rect();
    if (g.kind === 'pan') {
      view.x = g.pan.x + (e.clientX - g.start.x) / r.width;
      view.y = g.pan.y - (e.clientY - g.start.y) / r.height;
      applyView();
    } else if (g.kind === 'rotate') {
      view.yaw = wrapDegrees(g.yaw + 0.55 * (e.clientX - g.startX));
      applyView();
    } else if (g.kind === 'tattoo') moveTattoo(e);
    else if (g.kind === 'spot') {
      const { u, v } = uv(e);
      const hit = pet()?.pickCoat?.(u, v, { part: 'auto' });
      if (!hit || hit.part !== g.start.part) return;
      const next = dragSpot({ u: g.su, v: g.sv }, hit.u - g.start.u, hit.v - g.start.v);
      Object.assign(g.work.layers[g.index], next);
      ctx.preview(g.work, { layerMoved: true });
    } else if (g.kind === 'brush') {
      const dx = e.clientX - g.screen.x;
      const dy = e.clientY - g.screen.y;
      const moved = Math.hypot(dx, dy) >= 3;
      const hit = brushHit(e);
      if (moved) {
        g.outward = dy > Math.abs(dx) ? 0 : 1;
        const dir = pet()?.coatDragDirection?.(g.part, dx, dy);
        if (dir) g.direction = dir;
        g.screen = { x: e.clientX, y: e.clientY };
      }
      if (!hit) return;
      g.groom = hit;
      if (g.tool === 'color' || g.tool === 'gradient' || moved) applyBrush(hit);
    }
  }
  function end(e, cancelled = false) {
    if (!g || (e && e.pointerId !== g.pointer)) return;
    const done = g;
    g = null;
    win.cancelAnimationFrame(holdFrame);
    try {
      stage.releasePointerCapture?.(done.pointer);
    } catch {
      /* already released */
    }
    if (done.kind === 'pan' || done.kind === 'rotate') return;
    if (cancelled) ctx.preview(done.before);
    else ctx.commit(done.work);
  }
  function cancel() {
    end(null, true);
  }
  function wheel(e) {
    if (!ctx.canEdit()) return;
    e.preventDefault();
    const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? rect().height : 1;
    const delta = Math.max(-300, Math.min(300, e.deltaY * unit));
    const before = view.zoom;
    view.zoom = Math.min(4, Math.max(0.5, view.zoom * Math.exp(-0.002 * delta)));
    // Zoom around the pointer: the point under it stays put.
    const r = rect();
    const px = (e.clientX - r.left) / r.width - 0.5;
    const py = 0.5 - (e.clientY - r.top) / r.height;
    const k = view.zoom / before;
    view.x = px - (px - view.x) * k;
    view.y = py - (py - view.y) * k;
    applyView();
  }
  let hovered = false;
  function key(e) {
    const focusOnStage = stage.contains(e.target);
    if ((!hovered && !focusOnStage) || textTarget(e.target) || !ctx.canEdit()) return;
    const mod = e.ctrlKey || e.metaKey;
    if (e.code === 'Space' && !mod) {
      e.preventDefault();
      if (e.type === 'keydown' && !space) {
        space = true;
        pet()?.activity?.({ type: 'clear' });
      }
      if (e.type === 'keyup') space = false;
      stage.classList.toggle('is-pan', space);
      return;
    }
    if (e.type !== 'keydown' || !mod) return;
    if (e.key === '=' || e.code === 'NumpadAdd') view.zoom = Math.min(4, view.zoom * 1.1);
    else if (e.key === '-' || e.code === 'NumpadSubtract') view.zoom = Math.max(0.5, view.zoom / 1.1);
    else if (e.key === '0' || e.code === 'Numpad0') Object.assign(view, { zoom: 1, x: 0, y: 0, yaw: 0, pitch: 0 });
    else return;
    e.preventDefault();
    applyView();
  }
  function blur() {
    cancel();
    space = false;
    stage.classList.remove('is-pan');
    pet()?.setBrushPreview?.(null);
    pet()?.activity?.({ type: 'clear' });
  }
  const enter = () => {
    hovered = true;
  };
  const leave = () => {
    hovered = false;
    if (!g && ctx.getTab() === 'fur') {
      pet()?.setBrushPreview?.(null);
      const part = ctx.state.brush.part;
      ctx.setStatus(
        part === 'auto'
          ? '把鼠标移到小猫身上，查看当前部位和落笔范围。'
          : `仅绘制${partLabel(part)}，其他部位不会落笔。`,
      );
    }
  };
  const menu = (e) => e.preventDefault();
  const up = (e) => end(e);
  const lost = (e) => end(e, true);
  // Captured before the preview cat's own handlers (petting) on the canvas.
  stage.addEventListener('pointerdown', down, true);
  stage.addEventListener('pointermove', move, true);
  stage.addEventListener('pointerup', up, true);
  stage.addEventListener('pointercancel', lost, true);
  stage.addEventListener('pointerenter', enter);
  stage.addEventListener('pointerleave', leave);
  stage.addEventListener('wheel', wheel, { passive: false });
  stage.addEventListener('contextmenu', menu);
  win.addEventListener('keydown', key);
  win.addEventListener('keyup', key);
  win.addEventListener('blur', blur);
  return {
    cancel,
    applyView,
    get view() {
      return { ...view };
    },
    get busy() {
      return g !== null;
    },
    dispose() {
      cancel();
      stage.removeEventListener('pointerdown', down, true);
      stage.removeEventListener('pointermove', move, true);
      stage.removeEventListener('pointerup', up, true);
      stage.removeEventListener('pointercancel', lost, true);
      stage.removeEventListener('pointerenter', enter);
      stage.removeEventListener('pointerleave', leave);
      stage.removeEventListener('wheel', wheel);
      stage.removeEventListener('contextmenu', menu);
      win.removeEventListener('keydown', key);
      win.removeEventListener('keyup', key);
      win.removeEventListener('blur', blur);
    },
  };
}

export { copy as copyDraft };
