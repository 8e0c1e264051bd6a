// Painting of one coat canvas (body, head or tail, or a region texture):
// the base fill with the older coats' built-in tabby and plush patterns, the
// coat layers (spots), the colour strokes and the workshop's brush preview.
// Every canvas is a u-wrapping texture space, so each stamp is drawn three
// times (u - 1, u, u + 1); canvas y = (1 - v) x size.

import { spotOutline } from '../core/spot-shapes.js';

const WRAPS = [-1, 0, 1];

// Runs draw(offsetX) once per wrap, the canvas translated by a whole width.
export function eachWrap(ctx, draw) {
  const size = ctx.canvas.width;
  for (const shift of WRAPS) {
    ctx.save();
    ctx.translate(shift * size, 0);
    draw(shift);
    ctx.restore();
  }
}

// Elliptical masks rasterised as one union of coverage: each pixel takes the
// largest coverage of any mask, so overlapping masks do not double the alpha.
export function paintMaskUnion(ctx, masks, color) {
  const size = ctx.canvas.width;
  const height = ctx.canvas.height;
  const [r, g, b] = rgbOf(color);
  const image = ctx.getImageData(0, 0, size, height);
  const data = image.data;
  for (let y = 0; y < height; y += 1) {
    const v = 1 - (y + 0.5) / height;
    for (let x = 0; x < size; x += 1) {
      const u = (x + 0.5) / size;
      let cover = 0;
      for (const [cx, cy, rx, ry] of masks) {
        for (const shift of WRAPS) {
          const dx = (u - cx - shift) / rx;
          const dy = (v - cy) / ry;
          const d = Math.sqrt(dx * dx + dy * dy);
          if (d >= 1 + 1 / (Math.min(rx, ry) * size)) continue;
          const c = Math.min(1, Math.max(0, (1 - d) * Math.min(rx, ry) * size + 0.5));
          if (c > cover) cover = c;
        }
      }
      if (cover <= 0) continue;
      const i = (y * size + x) * 4;
      data[i] = data[i] + (r - data[i]) * cover;
      data[i + 1] = data[i + 1] + (g - data[i + 1]) * cover;
      data[i + 2] = data[i + 2] + (b - data[i + 2]) * cover;
    }
  }
  ctx.putImageData(image, 0, 0);
}

export function rgbOf(color) {
  const m = /^#([0-9a-f]{6})$/i.exec(String(color ?? ''));
  const n = m ? parseInt(m[1], 16) : 0;
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

const TABBY_MASKS = {
  body: [
    [0.25, 0.56, 0.175, 0.36],
    [0.25, 0.28, 0.12, 0.15],
  ],
  head: [
    [0.25, 0.72, 0.175, 0.155],
    [0.25, 0.84, 0.24, 0.13],
  ],
};
const PLUSH_MASKS = {
  body: { color: '#797d85', masks: [[0.25, 0.52, 0.18, 0.3]] },
  head: { color: '#787c84', masks: [[0.25, 0.62, 0.19, 0.16]] },
};

function tabbyStripes(ctx, part, color) {
  const size = ctx.canvas.width;
  const rows = part === 'body' ? 5 : 3;
  ctx.strokeStyle = color;
  ctx.lineCap = 'round';
  for (let s = 0; s < rows; s += 1) {
    const level = 0.27 + 0.105 * s;
    ctx.lineWidth = (0.017 + 0.005 * (s % 2)) * size;
    for (const side of [-1, 1]) {
      eachWrap(ctx, () => {
        const p = (du, dv) => [(0.75 + side * du) * size, (1 - (level + dv)) * size];
        ctx.beginPath();
        ctx.moveTo(...p(0.055, 0));
        ctx.bezierCurveTo(...p(0.13, 0.025), ...p(0.2, 0.065), ...p(0.26, 0.04));
        ctx.stroke();
      });
    }
  }
}

// The base of one main canvas: the fur colour, then for the older tabby and
// plush coats (whose markings are not yet editable layers) their pattern.
export function paintCoatBase(ctx, skin, part) {
  const size = ctx.canvas.width;
  ctx.globalAlpha = 1;
  ctx.fillStyle = skin.fur ?? '#111111';
  ctx.fillRect(0, 0, size, ctx.canvas.height);
  if (skin.baseMarkingsVersion === 1) return;
  if (skin.pattern === 'silver_tabby_bi' && (part === 'body' || part === 'head')) {
    tabbyStripes(ctx, part, skin.stripe ?? '#585652');
    paintMaskUnion(ctx, TABBY_MASKS[part], skin.patch ?? '#f7f5ef');
  } else if (skin.pattern === 'british_plush') {
    if (PLUSH_MASKS[part]) paintMaskUnion(ctx, PLUSH_MASKS[part].masks, PLUSH_MASKS[part].color);
    if (part === 'tail') {
      ctx.fillStyle = '#5c6067';
      ctx.fillRect(0, 0, size, ctx.canvas.height * 0.14);
    }
  }
}

function layerPath(ctx, layer) {
  const size = ctx.canvas.width;
  const outline = spotOutline(layer);
  ctx.save();
  ctx.translate(layer.u * size, (1 - layer.v) * size);
  ctx.rotate(-(layer.rotation ?? 0));
  ctx.scale(layer.mirrored ? -1 : 1, 1);
  ctx.beginPath();
  outline.forEach(([x, y], i) => {
    // Outline y grows upwards; canvas y grows downwards.
    if (i === 0) ctx.moveTo(x * size, -y * size);
    else ctx.lineTo(x * size, -y * size);
  });
  ctx.closePath();
  ctx.restore();
}

// The coat layers of one part, in order; the highlighted layer (an index
// into the whole list) is outlined last.
export function paintCoatLayers(ctx, layers, part, highlight = -1) {
  if (!Array.isArray(layers)) return;
  const size = ctx.canvas.width;
  for (const layer of layers) {
    if (layer?.part !== part) continue;
    ctx.fillStyle = layer.color;
    eachWrap(ctx, () => {
      layerPath(ctx, layer);
      ctx.fill();
    });
  }
  const marked = Number.isInteger(highlight) ? layers[highlight] : null;
  if (marked?.part === part) {
    for (const [color, width] of [
      ['#083344', 0.012],
      ['#67e8f9', 0.006],
    ]) {
      ctx.strokeStyle = color;
      ctx.lineWidth = width * size;
      eachWrap(ctx, () => {
        layerPath(ctx, marked);
        ctx.stroke();
      });
    }
  }
}

// Colour strokes: every point is a filled circle of the stroke's radius.
export function paintCoatStrokes(ctx, strokes, part) {
  if (!Array.isArray(strokes)) return;
  const size = ctx.canvas.width;
  for (const stroke of strokes) {
    if (stroke?.part !== part) continue;
    ctx.fillStyle = stroke.color;
    const r = stroke.radius * size;
    eachWrap(ctx, () => {
      ctx.beginPath();
      for (const [u, v] of stroke.points) {
        ctx.moveTo(u * size + r, (1 - v) * size);
        ctx.arc(u * size, (1 - v) * size, r, 0, Math.PI * 2);
      }
      ctx.fill();
    });
  }
}

// The workshop brush: a translucent disc with a dark and a light rim.
export function paintBrushPreview(ctx, brush, part) {
  if (!brush || brush.part !== part || !Number.isFinite(brush.u) || !Number.isFinite(brush.v)) return;
  const size = ctx.canvas.width;
  const r = (Number.isFinite(brush.radius) ? brush.radius : 0.025) * size;
  eachWrap(ctx, () => {
    ctx.beginPath();
    ctx.arc(brush.u * size, (1 - brush.v) * size, r, 0, Math.PI * 2);
    ctx.globalAlpha = 0.35;
    ctx.fillStyle = typeof brush.color === 'string' ? brush.color : '#ffffff';
    ctx.fill();
    ctx.globalAlpha = 1;
    ctx.lineWidth = 2.5;
    ctx.strokeStyle = '#172b3a';
    ctx.stroke();
    ctx.lineWidth = 1;
    ctx.strokeStyle = '#ffffff';
    ctx.stroke();
  });
}
