// A small software 2D canvas for painting the cat's coat canvases in node at
// build time: the part of CanvasRenderingContext2D the coat painters use
// (rectangles, paths of lines, Bézier curves and arcs, nonzero fills, strokes
// with round or butt caps, the transform stack, global alpha, image data).
// Pixel centres are sampled once (no antialiasing); gradients paint their
// first stop; anything else is a no-op.

const CURVE_STEPS = 16;

export function parseColor(value) {
  if (value && typeof value === 'object' && value.stops) return parseColor(value.stops[0]?.[1] ?? '#000');
  const s = String(value ?? '').trim();
  let m = /^#([0-9a-f]{3,8})$/i.exec(s);
  if (m) {
    let h = m[1];
    if (h.length === 3 || h.length === 4) h = [...h].map((c) => c + c).join('');
    const n = (i) => parseInt(h.slice(i, i + 2), 16);
    return [n(0), n(2), n(4), h.length === 8 ? n(6) / 255 : 1];
  }
  m = /^rgba?\(([^)]*)\)$/i.exec(s);
  if (m) {
    const parts = m[1]
      .split(/[\s,/]+/)
      .filter(Boolean)
      .map(Number);
    return [parts[0] || 0, parts[1] || 0, parts[2] || 0, parts.length > 3 ? parts[3] : 1];
  }
  if (s === 'transparent') return [0, 0, 0, 0];
  if (s === 'white') return [255, 255, 255, 1];
  return [0, 0, 0, 1];
}

class Gradient {
  constructor() {
    this.stops = [];
  }
  addColorStop(offset, color) {
    this.stops.push([offset, color]);
    this.stops.sort((a, b) => a[0] - b[0]);
  }
}

const multiply = (m, n) => [
  m[0] * n[0] + m[2] * n[1],
  m[1] * n[0] + m[3] * n[1],
  m[0] * n[2] + m[2] * n[3],
  m[1] * n[2] + m[3] * n[3],
  m[0] * n[4] + m[2] * n[5] + m[4],
  m[1] * n[4] + m[3] * n[5] + m[5],
];

class SoftContext2D {
  constructor(canvas) {
    this.canvas = canvas;
    this.state = {
      matrix: [1, 0, 0, 1, 0, 0],
      fillStyle: '#000000',
      strokeStyle: '#000000',
      globalAlpha: 1,
      lineWidth: 1,
      lineCap: 'butt',
    };
    this.stack = [];
    this.paths = [];
  }
  // state
  save() {
    this.stack.push({ ...this.state, matrix: [...this.state.matrix] });
  }
  restore() {
    if (this.stack.length) this.state = this.stack.pop();
  }
  setTransform(a = 1, b = 0, c = 0, d = 1, e = 0, f = 0) {
    this.state.matrix = typeof a === 'object' ? [a.a, a.b, a.c, a.d, a.e, a.f] : [a, b, c, d, e, f];
  }
  resetTransform() {
    this.setTransform();
  }
  transform(a, b, c, d, e, f) {
    this.state.matrix = multiply(this.state.matrix, [a, b, c, d, e, f]);
  }
  translate(x, y) {
    this.transform(1, 0, 0, 1, x, y);
  }
  scale(x, y) {
    this.transform(x, 0, 0, y, 0, 0);
  }
  rotate(angle) {
    const c = Math.cos(angle);
    const s = Math.sin(angle);
    this.transform(c, s, -s, c, 0, 0);
  }
  // paths (points are kept in canvas pixels, transformed when given)
  point(x, y) {
    const m = this.state.matrix;
    return [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];
  }
  beginPath() {
    this.paths = [];
  }
  moveTo(x, y) {
    this.paths.push({ points: [this.point(x, y)], closed: false, from: [x, y] });
  }
  current() {
    if (!this.paths.length) this.moveTo(0, 0);
    return this.paths[this.paths.length - 1];
  }
  lineTo(x, y) {
    if (!this.paths.length) return this.moveTo(x, y);
    const p = this.current();
    p.points.push(this.point(x, y));
    p.from = [x, y];
  }
  bezierCurveTo(x1, y1, x2, y2, x, y) {
    const p = this.current();
    const [x0, y0] = p.from;
    for (let i = 1; i <= CURVE_STEPS; i += 1) {
      const t = i / CURVE_STEPS;
      const u = 1 - t;
      p.points.push(
        this.point(
          u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x,
          u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y,
        ),
      );
    }
    p.from = [x, y];
  }
  quadraticCurveTo(x1, y1, x, y) {
    const p = this.current();
    const [x0, y0] = p.from;
    for (let i = 1; i <= CURVE_STEPS; i += 1) {
      const t = i / CURVE_STEPS;
      const u = 1 - t;
      p.points.push(this.point(u * u * x0 + 2 * u * t * x1 + t * t * x, u * u * y0 + 2 * u * t * y1 + t * t * y));
    }
    p.from = [x, y];
  }
  ellipse(x, y, rx, ry, rotation, a0, a1, ccw = false) {
    let sweep = a1 - a0;
    if (!ccw && sweep < 0) sweep = (sweep % (2 * Math.PI)) + 2 * Math.PI;
    if (ccw && sweep > 0) sweep = (sweep % (2 * Math.PI)) - 2 * Math.PI;
    if (Math.abs(a1 - a0) >= 2 * Math.PI) sweep = ccw ? -2 * Math.PI : 2 * Math.PI;
    const steps = Math.max(8, Math.ceil((Math.abs(sweep) / (2 * Math.PI)) * 48));
    const cr = Math.cos(rotation);
    const sr = Math.sin(rotation);
    for (let i = 0; i <= steps; i += 1) {
      const a = a0 + (sweep * i) / steps;
      const ex = rx * Math.cos(a);
      const ey = ry * Math.sin(a);
      const px = x + ex * cr - ey * sr;
      const py = y + ex * sr + ey * cr;
      if (i === 0 && !this.paths.length) this.moveTo(px, py);
      else this.lineTo(px, py);
    }
  }
  arc(x, y, r, a0, a1, ccw = false) {
    this.ellipse(x, y, r, r, 0, a0, a1, ccw);
  }
  rect(x, y, w, h) {
    this.moveTo(x, y);
    this.lineTo(x + w, y);
    this.lineTo(x + w, y + h);
    this.lineTo(x, y + h);
    this.closePath();
  }
  closePath() {
    const p = this.paths[this.paths.length - 1];
    if (p) p.closed = true;
  }
  // painting
  fill() {
    this.paint(
      nonzeroMask(
        this.canvas,
        this.paths.map((p) => p.points),
      ),
      this.state.fillStyle,
    );
  }
  fillRect(x, y, w, h) {
    const polygon = [this.point(x, y), this.point(x + w, y), this.point(x + w, y + h), this.point(x, y + h)];
    this.paint(nonzeroMask(this.canvas, [polygon]), this.state.fillStyle);
  }
  clearRect(x, y, w, h) {
    const polygon = [this.point(x, y), this.point(x + w, y), this.point(x + w, y + h), this.point(x, y + h)];
    const mask = nonzeroMask(this.canvas, [polygon]);
    const data = this.canvas.pixels();
    for (let i = 0; i < mask.length; i += 1) if (mask[i]) data.fill(0, i * 4, i * 4 + 4);
  }
  stroke() {
    const m = this.state.matrix;
    const half = (this.state.lineWidth * Math.sqrt(Math.abs(m[0] * m[3] - m[1] * m[2]))) / 2;
    const round = this.state.lineCap === 'round';
    const pieces = [];
    for (const { points, closed } of this.paths) {
      const list = closed ? [...points, points[0]] : points;
      for (let i = 0; i + 1 < list.length; i += 1) {
        const [ax, ay] = list[i];
        const [bx, by] = list[i + 1];
        const len = Math.hypot(bx - ax, by - ay);
        if (len === 0) continue;
        const nx = (-(by - ay) / len) * half;
        const ny = ((bx - ax) / len) * half;
        pieces.push([
          [ax + nx, ay + ny],
          [bx + nx, by + ny],
          [bx - nx, by - ny],
          [ax - nx, ay - ny],
        ]);
      }
      // the joins, and round caps
      const joints = round || closed ? list : list.slice(1, -1);
      for (const [cx, cy] of joints) {
        const circle = [];
        for (let k = 0; k < 16; k += 1)
          circle.push([cx + half * Math.cos((k * Math.PI) / 8), cy + half * Math.sin((k * Math.PI) / 8)]);
        pieces.push(circle);
      }
    }
    const mask = new Uint8Array(this.canvas.width * this.canvas.height);
    for (const piece of pieces) {
      const one = nonzeroMask(this.canvas, [piece]);
      for (let i = 0; i < mask.length; i += 1) mask[i] |= one[i];
    }
    this.paint(mask, this.state.strokeStyle);
  }
  paint(mask, style) {
    const [r, g, b, a] = parseColor(style);
    const alpha = Math.max(0, Math.min(1, a * this.state.globalAlpha));
    if (alpha <= 0) return;
    const data = this.canvas.pixels();
    for (let i = 0; i < mask.length; i += 1) {
      if (!mask[i]) continue;
      const k = i * 4;
      const da = data[k + 3] / 255;
      const oa = alpha + da * (1 - alpha);
      for (const [c, v] of [
        [0, r],
        [1, g],
        [2, b],
      ])
        data[k + c] = oa > 0 ? (v * alpha + data[k + c] * da * (1 - alpha)) / oa : 0;
      data[k + 3] = oa * 255;
    }
  }
  getImageData(x, y, w, h) {
    const out = new Uint8ClampedArray(w * h * 4);
    const data = this.canvas.pixels();
    for (let row = 0; row < h; row += 1)
      for (let col = 0; col < w; col += 1) {
        const sx = x + col;
        const sy = y + row;
        if (sx < 0 || sy < 0 || sx >= this.canvas.width || sy >= this.canvas.height) continue;
        out.set(
          data.subarray((sy * this.canvas.width + sx) * 4, (sy * this.canvas.width + sx) * 4 + 4),
          (row * w + col) * 4,
        );
      }
    return { width: w, height: h, data: out };
  }
  createImageData(w, h) {
    if (typeof w === 'object') ({ width: w, height: h } = w);
    return { width: w, height: h, data: new Uint8ClampedArray(w * h * 4) };
  }
  putImageData(image, x, y) {
    const data = this.canvas.pixels();
    for (let row = 0; row < image.height; row += 1)
      for (let col = 0; col < image.width; col += 1) {
        const dx = x + col;
        const dy = y + row;
        if (dx < 0 || dy < 0 || dx >= this.canvas.width || dy >= this.canvas.height) continue;
        data.set(
          image.data.subarray((row * image.width + col) * 4, (row * image.width + col) * 4 + 4),
          (dy * this.canvas.width + dx) * 4,
        );
      }
  }
  createLinearGradient() {
    return new Gradient();
  }
  createRadialGradient() {
    return new Gradient();
  }
  createConicGradient() {
    return new Gradient();
  }
  createPattern() {
    return '#000000';
  }
  measureText(text) {
    return { width: String(text ?? '').length * 8 };
  }
}

// The drawing state is read and written through the context's own members,
// as on a page (ctx.fillStyle = ...), and kept by save() and restore().
for (const name of [
  'fillStyle',
  'strokeStyle',
  'globalAlpha',
  'lineWidth',
  'lineCap',
  'lineJoin',
  'globalCompositeOperation',
]) {
  Object.defineProperty(SoftContext2D.prototype, name, {
    get() {
      return this.state[name];
    },
    set(value) {
      this.state[name] = value;
    },
  });
}

// Which pixel centres lie inside the polygons (nonzero winding).
function nonzeroMask(canvas, polygons) {
  const { width, height } = canvas;
  const mask = new Uint8Array(width * height);
  let minY = Infinity;
  let maxY = -Infinity;
  for (const poly of polygons) for (const [, y] of poly) ((minY = Math.min(minY, y)), (maxY = Math.max(maxY, y)));
  const y0 = Math.max(0, Math.floor(minY));
  const y1 = Math.min(height - 1, Math.ceil(maxY));
  for (let y = y0; y <= y1; y += 1) {
    const py = y + 0.5;
    const crossings = [];
    for (const poly of polygons) {
      for (let i = 0; i < poly.length; i += 1) {
        const [ax, ay] = poly[i];
        const [bx, by] = poly[(i + 1) % poly.length];
        if (ay === by) continue;
        if ((py >= ay && py < by) || (py >= by && py < ay)) {
          crossings.push([ax + ((py - ay) / (by - ay)) * (bx - ax), by > ay ? 1 : -1]);
        }
      }
    }
    if (!crossings.length) continue;
    crossings.sort((a, b) => a[0] - b[0]);
    let winding = 0;
    for (let i = 0; i < crossings.length - 1; i += 1) {
      winding += crossings[i][1];
      if (winding === 0) continue;
      const from = Math.max(0, Math.ceil(crossings[i][0] - 0.5));
      const to = Math.min(width - 1, Math.floor(crossings[i + 1][0] - 0.5));
      for (let x = from; x <= to; x += 1) mask[y * width + x] = 1;
    }
  }
  return mask;
}

export class SoftCanvas {
  constructor(width = 300, height = 150) {
    this._width = width;
    this._height = height;
    this._data = null;
    this._context = null;
    this.style = {};
  }
  get width() {
    return this._width;
  }
  set width(v) {
    this._width = Math.max(0, Math.floor(v));
    this._data = null;
  }
  get height() {
    return this._height;
  }
  set height(v) {
    this._height = Math.max(0, Math.floor(v));
    this._data = null;
  }
  pixels() {
    this._data ??= new Uint8ClampedArray(this._width * this._height * 4);
    return this._data;
  }
  getContext(kind) {
    if (kind !== '2d') return null;
    this._context ??= new SoftContext2D(this);
    return this._context;
  }
  // RGBA 0..255 at texture coordinates (u right, v down from the top row), wrapping.
  sample(u, v) {
    const w = this._width;
    const h = this._height;
    if (!w || !h) return [255, 255, 255, 255];
    const x = ((Math.floor(u * w) % w) + w) % w;
    const y = ((Math.floor(v * h) % h) + h) % h;
    const data = this.pixels();
    const k = (y * w + x) * 4;
    return [data[k], data[k + 1], data[k + 2], data[k + 3]];
  }
}
