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
//   ctx: {getPet(), getTab(), getMode(), getDraft(), preview(draft),
//         commit(draft), state (the editor's state: brush, layer, tattoo),
//         setStatus(text), setMessage(text), canEdit(), interacting(),
//         controls (the shared preview controls)}

import { brushAt, dragSpot } from './brush-paint.js';
import { spotContains } from '../core/spot-shapes.js';
import { partLabel, BRUSH_TOOLS } from './workshop-tabs.js';
import { orbitFromDrag } from '../../preview-controls.js';

const EDIT_TABS = new Set(['layers', 'fur', 'tattoos']);
const textTarget = (el) => el && (el.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(el.tagName));
const copy = (v) => JSON.parse(JSON.stringify(v));
const LENGTH_TOOLS = new Set(['grow', 'trim']);

// The brush cursor's colour: the tip colour of a gradient, the brush colour,
// or the colour of the length tool.
export function brushCursorColor(brush) {
  if (brush.tool === 'gradient') return brush.gradient.tipColor;
  if (brush.tool === 'color') return brush.color;
  return brush.tool === 'grow' ? '#34b7a1' : '#eb9a48';
}

// Where a brush drag that left the cat's silhouette keeps working: with the
// fluffy lock style of long fur and a known direction it keeps grooming the
// last visible roots; otherwise it stops until the pointer comes back.
export function groomsBeyondSilhouette(gesture, furStyle) {
  return (
    (gesture.tool === 'grow' || gesture.tool === 'gradient') &&
    furStyle === 'long' &&
    gesture.lockStyle === 'fluffy' &&
    Array.isArray(gesture.direction) &&
    Boolean(gesture.groom)
  );
}

// Gives the grow dabs from index `from` on that have no direction yet the
// drag's direction (the first dabs of a gesture are laid before it is known).
export function directFirstDabs(fur, from, direction) {
  const groom = Array.isArray(fur?.groom) ? fur.groom : [];
  for (let i = Math.max(0, Math.min(from, groom.length)); i < groom.length; i += 1) {
    const dab = groom[i];
    if (dab && dab.mode === 'grow' && !Array.isArray(dab.direction)) dab.direction = [...direction];
  }
  return fur;
}

export function hintWhenMissing(part) {
  return part === 'auto'
    ? '这里不能画 · 请移到小猫可见的表面；配饰和眼睛不能落笔。'
    : `仅绘制${partLabel(part)} · 请移到该部位的可见表面，可旋转小猫寻找位置。`;
}

export function installGestures(stage, ctx) {
  const win = stage.ownerDocument.defaultView;
  let g = null;
  let space = false;
  let holdFrame = 0;

  const pet = () => ctx.getPet();
  const rect = () => stage.getBoundingClientRect();
  const uv = (e) => {
    const r = rect();
    return { u: (e.clientX - r.left) / r.width, v: (e.clientY - r.top) / r.height };
  };

  // The brush cursor: a disc in the brush colour (a hollow ring for the
  // length tools), red-ringed where the brush cannot paint.
  const cursor = stage.ownerDocument.createElement('div');
  cursor.className = 'cw-brush-cursor';
  cursor.hidden = true;
  cursor.setAttribute('aria-hidden', 'true');
  stage.append(cursor);
  const brushing = () => ctx.getTab() === 'fur' && ctx.getMode() === 'move' && !ctx.interacting() && ctx.canEdit();
  function showCursor(e, ready) {
    if (!brushing() || !e) {
      hideCursor();
      return;
    }
    const b = ctx.state.brush;
    const r = rect();
    cursor.hidden = false;
    cursor.classList.toggle('is-length', LENGTH_TOOLS.has(b.tool));
    cursor.classList.toggle('is-blocked', !ready);
    cursor.style.setProperty('--brush-color', brushCursorColor(b));
    cursor.style.left = `${e.clientX - r.left}px`;
    cursor.style.top = `${e.clientY - r.top}px`;
    stage.classList.add('has-brush-cursor');
  }
  function hideCursor() {
    cursor.hidden = true;
    stage.classList.remove('has-brush-cursor');
  }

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
    showCursor(e, ready);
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
      firstDab: (ctx.getDraft()?.fur?.groom || []).length,
      directed: false,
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
    if (dt > 0 && g.groom && !g.outside) {
      g.last = null;
      applyBrush(g.groom, 3 * dt);
    }
    holdFrame = win.requestAnimationFrame(holdStep);
  }

  function down(e) {
    if (g || !ctx.canEdit()) return;
    const p = pet();
    // Panning and orbiting are the shared controls' own; the cat stops being petted.
    if (e.button === 1 || e.button === 2 || (e.button === 0 && space)) {
      p?.endInteraction?.();
      p?.activity?.({ type: 'clear' });
      return;
    }
    const tab = ctx.getTab();
    // Outside the editing tabs, or with interaction on, the press is the preview cat's.
    if (e.button !== 0 || !EDIT_TABS.has(tab) || ctx.interacting()) return;
    if (ctx.getMode() === 'rotate') g = { kind: 'rotate', startX: e.clientX, yaw: ctx.controls.view.orbit };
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
      if (LENGTH_TOOLS.has(g.tool)) holdFrame = win.requestAnimationFrame(holdStep);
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
    p?.endInteraction?.();
    p?.activity?.({ type: 'clear' });
    e.preventDefault();
    e.stopPropagation();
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
  // Hovering: the brush hit is taken again at most once per animation frame.
  let hoverEvent = null;
  let hoverFrame = 0;
  function hover() {
    hoverFrame = 0;
    const e = hoverEvent;
    hoverEvent = null;
    if (!e || g || !hovered) return;
    if (ctx.getTab() === 'fur' && brushing()) {
      const hit = brushHit(e);
      if (ctx.state.brush.tool === 'color')
        pet()?.setBrushPreview?.(
          hit ? { ...hit, radius: ctx.state.brush.sizes.color, color: ctx.state.brush.color } : null,
        );
    } else hideCursor();
  }
  function move(e) {
    if (!g) {
      hoverEvent = { clientX: e.clientX, clientY: e.clientY };
      if (!hoverFrame) hoverFrame = win.requestAnimationFrame(hover);
      return;
    }
    if (e.pointerId !== g.pointer) return;
    e.stopPropagation();
    if (g.kind === 'rotate') ctx.controls.setOrbit(orbitFromDrag(g.yaw, e.clientX - g.startX));
    else if (g.kind === 'tattoo') moveTattoo(e);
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
      const style = g.work.fur?.style === 'short' ? 'short' : 'long';
      if (moved) {
        g.outward = dy > Math.abs(dx) ? 0 : 1;
        // Long fur takes the drag's direction with its lock style (the gradient
        // and grow tools carry one), short fur always.
        if (style === 'short' || g.tool !== 'trim') {
          const dir = pet()?.coatDragDirection?.(g.part, dx, dy);
          if (dir) {
            g.direction = dir;
            if (!g.directed && g.work.fur) {
              g.directed = true;
              directFirstDabs(g.work.fur, g.firstDab, dir);
            }
          }
        }
        g.screen = { x: e.clientX, y: e.clientY };
      }
      if (!hit) {
        const beyond = groomsBeyondSilhouette(g, style);
        g.outside = !beyond;
        if (beyond && moved) applyBrush(g.groom);
        else if (!beyond) g.last = null;
        return;
      }
      g.outside = false;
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
  let hovered = false;
  // Space held makes a left press pan (the shared controls do the panning).
  function key(e) {
    const focusOnStage = stage.contains(e.target);
    if ((!hovered && !focusOnStage) || textTarget(e.target) || !ctx.canEdit()) return;
    if (e.code !== 'Space' || e.ctrlKey || e.metaKey || e.altKey) return;
    if (ctx.interacting() && focusOnStage) return;
    e.preventDefault();
    if (e.type === 'keydown' && !space) {
      space = true;
      pet()?.activity?.({ type: 'clear' });
    }
    if (e.type === 'keyup') space = false;
    stage.classList.toggle('is-pan', space);
  }
  function blur() {
    cancel();
    win.cancelAnimationFrame(hoverFrame);
    hoverFrame = 0;
    hideCursor();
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
    if (!g) hideCursor();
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
  const up = (e) => end(e);
  const lost = (e) => end(e, true);
  // Captured before the preview cat's own handlers (petting) on the canvas.
  stage.addEventListener('pointerdown', down, true);
  stage.addEventListener('pointermove', move, true);
  stage.addEventListener('pointerup', up, true);
  stage.addEventListener('pointercancel', lost, true);
  stage.addEventListener('pointerenter', enter);
  stage.addEventListener('pointerleave', leave);
  win.addEventListener('keydown', key);
  win.addEventListener('keyup', key);
  win.addEventListener('blur', blur);
  return {
    cancel,
    hideCursor,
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
      win.cancelAnimationFrame(hoverFrame);
      cursor.remove();
      win.removeEventListener('keydown', key);
      win.removeEventListener('keyup', key);
      win.removeEventListener('blur', blur);
    },
  };
}

export { copy as copyDraft };
