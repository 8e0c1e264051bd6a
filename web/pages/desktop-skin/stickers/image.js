// Sticker picture preparation: the pixel passes work on plain RGBA buffers
// ({data, width, height}); prepareSticker runs them on a canvas and adds the
// coloured outline.

export const MAX_SPRITE_SIDE = 512;
export const CROP_ALPHA = 20;
export const OUTLINE_STEPS = 48;

// Clears the white (or transparent) that reaches the border, 4-connected;
// white enclosed by the picture stays.
export function removeOuterWhite(image, threshold) {
  const { data, width, height } = image;
  const seen = new Uint8Array(width * height);
  const open = (i) => data[i * 4 + 3] === 0 || Math.min(data[i * 4], data[i * 4 + 1], data[i * 4 + 2]) >= threshold;
  const stack = [];
  const push = (x, y) => {
    const i = y * width + x;
    if (seen[i] || !open(i)) return;
    seen[i] = 1;
    stack.push(i);
  };
  for (let x = 0; x < width; x += 1) {
    push(x, 0);
    push(x, height - 1);
  }
  for (let y = 0; y < height; y += 1) {
    push(0, y);
    push(width - 1, y);
  }
  while (stack.length) {
    const i = stack.pop();
    data[i * 4 + 3] = 0;
    const x = i % width;
    const y = (i - x) / width;
    if (x > 0) push(x - 1, y);
    if (x < width - 1) push(x + 1, y);
    if (y > 0) push(x, y - 1);
    if (y < height - 1) push(x, y + 1);
  }
  return image;
}

// One erosion pass per step: each alpha becomes the least of itself and its
// four neighbours; the border becomes transparent.
export function erodeAlpha(image, passes) {
  const { data, width, height } = image;
  const alpha = new Uint8Array(width * height);
  for (let pass = 0; pass < passes; pass += 1) {
    for (let i = 0; i < width * height; i += 1) alpha[i] = data[i * 4 + 3];
    for (let y = 0; y < height; y += 1) {
      for (let x = 0; x < width; x += 1) {
        const i = y * width + x;
        if (x === 0 || y === 0 || x === width - 1 || y === height - 1) {
          data[i * 4 + 3] = 0;
          continue;
        }
        data[i * 4 + 3] = Math.min(alpha[i], alpha[i - 1], alpha[i + 1], alpha[i - width], alpha[i + width]);
      }
    }
  }
  return image;
}

// The box of pixels with alpha ≥ 20, or null when there are none.
export function alphaBox(image) {
  const { data, width, height } = image;
  let x0 = width;
  let y0 = height;
  let x1 = -1;
  let y1 = -1;
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      if (data[(y * width + x) * 4 + 3] < CROP_ALPHA) continue;
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
      if (y < y0) y0 = y;
      if (y > y1) y1 = y;
    }
  }
  return x1 < 0 ? null : { x: x0, y: y0, width: x1 - x0 + 1, height: y1 - y0 + 1 };
}

export function fitSide(width, height, max = MAX_SPRITE_SIDE) {
  const scale = Math.min(1, max / Math.max(width, height, 1));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

function loadPicture(source) {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error('贴纸图片无法读取'));
    img.src = source;
  });
}

function canvasOf(width, height) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

// The prepared picture of an item: a canvas with the cleaned, cropped and
// outlined sticker.
export async function prepareSticker(item) {
  const img = await loadPicture(item.source);
  const size = fitSide(img.naturalWidth || img.width || 1, img.naturalHeight || img.height || 1);
  let canvas = canvasOf(size.width, size.height);
  let ctx = canvas.getContext('2d', { willReadFrequently: true });
  ctx.drawImage(img, 0, 0, size.width, size.height);
  if (item.removeWhite || item.trim > 0) {
    const pixels = ctx.getImageData(0, 0, size.width, size.height);
    if (item.removeWhite) removeOuterWhite(pixels, item.threshold);
    if (item.trim > 0) erodeAlpha(pixels, Math.round(item.trim));
    ctx.putImageData(pixels, 0, 0);
  }
  const box = alphaBox(ctx.getImageData(0, 0, size.width, size.height));
  if (!box) return canvas;
  const pad = Math.ceil(item.outline) + 2;
  const out = canvasOf(box.width + pad * 2, box.height + pad * 2);
  const octx = out.getContext('2d');
  if (item.outline > 0) {
    for (let k = 0; k < OUTLINE_STEPS; k += 1) {
      const a = (k * Math.PI * 2) / OUTLINE_STEPS;
      octx.drawImage(
        canvas,
        box.x,
        box.y,
        box.width,
        box.height,
        pad + Math.cos(a) * item.outline,
        pad + Math.sin(a) * item.outline,
        box.width,
        box.height,
      );
    }
    octx.globalCompositeOperation = 'source-in';
    octx.fillStyle = item.outlineColor;
    octx.fillRect(0, 0, out.width, out.height);
    octx.globalCompositeOperation = 'source-over';
  }
  octx.drawImage(canvas, box.x, box.y, box.width, box.height, pad, pad, box.width, box.height);
  return out;
}
