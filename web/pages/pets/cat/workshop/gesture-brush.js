// The fur brush on the workshop's preview: its cursor, the hit test with the
// status line, and a brush gesture's dabs and strokes (drag, hold to grow or
// trim, grooming beyond the silhouette). `run` is the gesture runner of
// workshop-gestures.js: {ctx, win, g (the running gesture), pet(), uv(e),
// cursor, brushing(), holdFrame}.

import { brushAt } from './brush-paint.js';
import { partLabel, BRUSH_TOOLS } from './tab-parts.js';

export const LENGTH_TOOLS = new Set(['grow', 'trim']);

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

// The brush cursor: a disc in the brush colour (a hollow ring for the
// length tools), red-ringed where the brush cannot paint.
export function createBrushCursor(stage, { brushing, brush }) {
  const el = stage.ownerDocument.createElement('div');
  el.className = 'cw-brush-cursor';
  el.hidden = true;
  el.setAttribute('aria-hidden', 'true');
  stage.append(el);
  const hide = () => {
    el.hidden = true;
    stage.classList.remove('has-brush-cursor');
  };
  const show = (e, ready) => {
    if (!brushing() || !e) {
      hide();
      return;
    }
    const b = brush();
    const r = stage.getBoundingClientRect();
    el.hidden = false;
    el.classList.toggle('is-length', LENGTH_TOOLS.has(b.tool));
    el.classList.toggle('is-blocked', !ready);
    el.style.setProperty('--brush-color', brushCursorColor(b));
    el.style.left = `${e.clientX - r.left}px`;
    el.style.top = `${e.clientY - r.top}px`;
    stage.classList.add('has-brush-cursor');
  };
  return { show, hide, remove: () => el.remove() };
}

// The status line of a brush hit (or of its absence).
function hitText(b, hit, ready) {
  const tool = BRUSH_TOOLS.find((t) => t.id === b.tool)?.label ?? b.tool;
  if (!hit) return hintWhenMissing(b.part);
  if (!ready) return '先开启毛发，再调整局部毛长。';
  if (b.tool === 'gradient')
    return `${partLabel(hit.part)} · ${tool} · ${b.gradient.rootColor} → ${b.gradient.tipColor}`;
  if (b.tool === 'color') return `${partLabel(hit.part)} · ${tool} · ${b.color} · 按住左键涂色`;
  return `${partLabel(hit.part)} · ${tool} · 按住左键调整毛长，不改变颜色`;
}

// The coat point under the pointer where the brush may paint, or null; the
// status line and the cursor show the answer.
export function brushHit(run, e) {
  const { ctx } = run;
  const b = ctx.state.brush;
  const length = b.tool === 'grow' || b.tool === 'trim';
  const { u, v } = run.uv(e);
  const hit = run.pet()?.pickCoat?.(u, v, { part: b.part, furSurface: length }) ?? null;
  const furOn = Boolean(ctx.getDraft()?.fur?.enabled);
  const ready = Boolean(hit) && (b.tool === 'color' || furOn);
  ctx.setStatus(hitText(b, hit, ready));
  run.cursor.show(e, ready);
  return ready ? hit : null;
}

// A brush gesture from the press at `hit`, with the brush settings of now.
export function brushGesture(run, e, hit) {
  const { ctx } = run;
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
    groomAt: run.win.performance.now(),
    firstDab: (ctx.getDraft()?.fur?.groom || []).length,
    directed: false,
  };
}

export function applyBrush(run, point, effortScale = 1) {
  const g = run.g;
  const r = brushAt(g.work, g, point, { effortScale });
  g.work = r.draft;
  if (r.message) run.ctx.setMessage(r.message);
  run.ctx.preview(g.work, { kind: 'brush', tool: g.tool });
}

// Holding the grow or trim brush still: every frame grows or trims the last
// groom point by three strengths per second (at most a second a frame).
export function holdStep(run) {
  const g = run.g;
  if (!g || g.kind !== 'brush' || (g.tool !== 'grow' && g.tool !== 'trim')) return;
  const t = run.win.performance.now();
  const dt = Math.min(1, (t - g.groomAt) / 1000);
  g.groomAt = t;
  if (dt > 0 && g.groom && !g.outside) {
    g.last = null;
    applyBrush(run, g.groom, 3 * dt);
  }
  run.holdFrame = run.win.requestAnimationFrame(() => holdStep(run));
}

// A movement of 3 pixels or more: outward or not, and the drag's direction
// (long fur takes it with its lock style, the gradient and grow tools carry
// one; short fur always).
function steer(run, dx, dy, style) {
  const g = run.g;
  g.outward = dy > Math.abs(dx) ? 0 : 1;
  if (style === 'short' || g.tool !== 'trim') {
    const dir = run.pet()?.coatDragDirection?.(g.part, dx, dy);
    if (dir) {
      g.direction = dir;
      if (!g.directed && g.work.fur) {
        g.directed = true;
        directFirstDabs(g.work.fur, g.firstDab, dir);
      }
    }
  }
}

export function moveBrush(run, e) {
  const g = run.g;
  const dx = e.clientX - g.screen.x;
  const dy = e.clientY - g.screen.y;
  const moved = Math.hypot(dx, dy) >= 3;
  const hit = brushHit(run, e);
  const style = g.work.fur?.style === 'short' ? 'short' : 'long';
  if (moved) {
    steer(run, dx, dy, style);
    g.screen = { x: e.clientX, y: e.clientY };
  }
  if (!hit) {
    const beyond = groomsBeyondSilhouette(g, style);
    g.outside = !beyond;
    if (beyond && moved) applyBrush(run, g.groom);
    else if (!beyond) g.last = null;
    return;
  }
  g.outside = false;
  g.groom = hit;
  if (g.tool === 'color' || g.tool === 'gradient' || moved) applyBrush(run, hit);
}
