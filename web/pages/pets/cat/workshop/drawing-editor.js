// The small outline editor of a custom head, nose, mouth, ear, tail or spot:
// a 320 × 220 canvas with a pen and an eraser. Only a complete outline
// reaches `onChange`; an incomplete one stays on the canvas with a hint.
//
// createDrawingEditor(parent, {part, points, onChange}) → its element

import { drawingStrokes, normalizeDrawing } from '../core/hand-drawing.js';
import { OPEN_PARTS, SAVED_NOTE, addPoint, erase, joinLine, release, startStroke } from './drawing-outline.js';
import { nodeBuilder } from '../../../../utils/dom.js';

const INSTRUCTIONS = {
  mouth: '松开后可再次落笔补画；从线条端点附近落笔可接着画。橡皮擦可擦除局部线条，断开的部分会分别保留。',
  tail: '从尾根向尾尖绘制，可从端点接着画；橡皮擦用于裁短曲线，擦断时保留最长的一段。',
  other: '从已有轮廓的端点接着补画；橡皮擦移除局部后会重新闭合轮廓。头型与鼻子需围住中心十字。',
};
const toCanvas = ([x, y]) => [160 + 110 * x, 110 - 75 * y];
const fromCanvas = (cx, cy) => [
  Math.max(-1.3, Math.min(1.3, (cx - 160) / 110)),
  Math.max(-1.3, Math.min(1.3, (110 - cy) / 75)),
];

export function createDrawingEditor(parent, { part, points = [], onChange = () => {} }) {
  const doc = parent.ownerDocument;
  const node = nodeBuilder(doc);
  const root = node('div', 'cw-drawing');
  root.dataset.part = part;
  const canvas = node('canvas', 'cw-drawing-canvas');
  canvas.width = 320;
  canvas.height = 220;
  const tools = node('div', 'cw-row');
  const pen = node('button', 'cw-button active', '画笔');
  const eraser = node('button', 'cw-button', '橡皮擦');
  const clear = node('button', 'cw-button', '清空重画');
  for (const b of [pen, eraser, clear]) b.type = 'button';
  pen.dataset.tool = 'pen';
  eraser.dataset.tool = 'eraser';
  clear.dataset.tool = 'clear';
  tools.append(pen, eraser, clear);
  const hint = node('p', 'cw-drawing-hint');
  hint.setAttribute('role', 'status');
  root.append(node('p', 'cw-note', INSTRUCTIONS[part] || INSTRUCTIONS.other), canvas, tools, hint);

  const open = OPEN_PARTS.has(part);
  let saved = part === 'mouth' ? [...points] : normalizeDrawing(points);
  let drawing = saved;
  let tool = 'pen';
  let active = null; // {pointer, prefix, stroke, last}

  function draw() {
    const ctx = canvas.getContext('2d');
    ctx.clearRect(0, 0, 320, 220);
    ctx.setLineDash([4, 4]);
    ctx.strokeStyle = '#b9b2aa';
    ctx.beginPath();
    ctx.moveTo(150, 110);
    ctx.lineTo(170, 110);
    ctx.moveTo(160, 100);
    ctx.lineTo(160, 120);
    ctx.stroke();
    ctx.setLineDash([]);
    ctx.strokeStyle = '#3b342f';
    ctx.lineWidth = 2;
    ctx.fillStyle = 'rgba(142, 126, 116, 0.35)';
    const strokes = part === 'mouth' ? drawingStrokes(drawing) : [drawing];
    for (const s of strokes) {
      if (!s.length) continue;
      ctx.beginPath();
      s.forEach((p, i) => {
        const [x, y] = toCanvas(p);
        if (i) ctx.lineTo(x, y);
        else ctx.moveTo(x, y);
      });
      if (!open) {
        ctx.closePath();
        ctx.fill();
      }
      ctx.stroke();
    }
    if (part === 'tail' && drawing.length) {
      const [x, y] = toCanvas(drawing[0]);
      ctx.fillStyle = '#d94a58';
      ctx.beginPath();
      ctx.arc(x, y, 4, 0, Math.PI * 2);
      ctx.fill();
    }
  }
  const point = (e) => {
    const r = canvas.getBoundingClientRect();
    return fromCanvas(((e.clientX - r.left) / r.width) * 320, ((e.clientY - r.top) / r.height) * 220);
  };
  const current = () => (part === 'mouth' ? joinLine(active.prefix, active.stroke) : active.stroke);
  canvas.addEventListener('pointerdown', (e) => {
    if (active) return;
    e.preventDefault();
    canvas.setPointerCapture?.(e.pointerId);
    const p = point(e);
    if (tool === 'pen') {
      const start = startStroke(part, saved, p);
      active = { pointer: e.pointerId, ...start, last: p };
      drawing = current();
    } else {
      active = { pointer: e.pointerId, last: p };
      drawing = erase(part, drawing, p, p);
    }
    draw();
  });
  canvas.addEventListener('pointermove', (e) => {
    if (!active || e.pointerId !== active.pointer) return;
    const p = point(e);
    if (tool === 'pen') {
      active.stroke = addPoint(active.stroke, p);
      drawing = current();
    } else {
      drawing = erase(part, drawing, active.last, p);
    }
    active.last = p;
    draw();
  });
  const finish = (e, cancel) => {
    if (!active || e.pointerId !== active.pointer) return;
    active = null;
    if (cancel) {
      drawing = saved;
      draw();
      return;
    }
    const r = release(part, drawing);
    drawing = r.points;
    if (r.hint) {
      hint.textContent = r.hint;
      hint.dataset.kind = 'hint';
      draw();
      return;
    }
    saved = r.points;
    hint.textContent = SAVED_NOTE;
    hint.dataset.kind = 'saved';
    draw();
    onChange(r.points);
  };
  canvas.addEventListener('pointerup', (e) => finish(e, false));
  canvas.addEventListener('pointercancel', (e) => finish(e, true));
  const setTool = (t) => {
    tool = t;
    pen.classList.toggle('active', t === 'pen');
    eraser.classList.toggle('active', t === 'eraser');
  };
  pen.addEventListener('click', () => setTool('pen'));
  eraser.addEventListener('click', () => setTool('eraser'));
  clear.addEventListener('click', () => {
    saved = [];
    drawing = [];
    hint.textContent = '画布已清空，请重新绘制。';
    draw();
    onChange([]);
  });
  draw();
  return root;
}
