// The cut-out mask of a sticker picture: one byte per pixel (255 keep,
// 0 removed) over the untouched original. Plain functions on RGBA buffers
// ({data, width, height}) so the dialog, the tests and any later tool share
// the same rules.

export const UNDO_LIMIT = 15;
export const TOLERANCE = { min: 5, max: 90, start: 32 };
export const BRUSH = { min: 4, max: 120, start: 30 };
const SAMPLE_ALPHA = 20;
const SAMPLE_BLOCK = 5;

export const fullMask = (width, height) => new Uint8Array(width * height).fill(255);

// The mask a stored cut-out implies over its original (both the same size):
// the share of the original's alpha that the cut-out kept.
export function maskFromCutout(original, cutout) {
  const n = original.width * original.height;
  const mask = new Uint8Array(n);
  for (let i = 0; i < n; i += 1) {
    const a = original.data[i * 4 + 3];
    mask[i] = a === 0 ? 255 : Math.min(255, Math.round((cutout.data[i * 4 + 3] / a) * 255));
  }
  return mask;
}

function median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// The median colour of the opaque-enough pixels of each corner's 5 × 5
// block; a corner without such pixels gives no sample.
export function cornerSamples(image) {
  const { data, width, height } = image;
  const bw = Math.min(SAMPLE_BLOCK, width);
  const bh = Math.min(SAMPLE_BLOCK, height);
  const corners = [
    [0, 0],
    [width - bw, 0],
    [0, height - bh],
    [width - bw, height - bh],
  ];
  const samples = [];
  for (const [x0, y0] of corners) {
    const channels = [[], [], []];
    for (let y = y0; y < y0 + bh; y += 1) {
      for (let x = x0; x < x0 + bw; x += 1) {
        const i = (y * width + x) * 4;
        if (data[i + 3] < SAMPLE_ALPHA) continue;
        channels[0].push(data[i]);
        channels[1].push(data[i + 1]);
        channels[2].push(data[i + 2]);
      }
    }
    if (channels[0].length) samples.push(channels.map(median));
  }
  return samples;
}

export const colourDistance = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]) / Math.sqrt(3);

// The background colours: the samples that at least two samples (themselves
// included) lie close to; the first sample alone when none do.
export function backgroundPalette(samples, tolerance) {
  const palette = samples.filter((s) => samples.filter((t) => colourDistance(s, t) <= tolerance).length >= 2);
  if (palette.length) return palette;
  return samples.length ? [samples[0]] : [];
}

// The automatic cut: flood from the border over transparent pixels and the
// background colours; those are removed, everything else kept.
export function backgroundMask(image, tolerance) {
  const { data, width, height } = image;
  const palette = backgroundPalette(cornerSamples(image), tolerance);
  const mask = fullMask(width, height);
  const open = (i) => {
    if (data[i * 4 + 3] === 0) return true;
    const colour = [data[i * 4], data[i * 4 + 1], data[i * 4 + 2]];
    return palette.some((p) => colourDistance(colour, p) <= tolerance);
  };
  const seen = new Uint8Array(width * height);
  const stack = [];
  const push = (x, y) => {
    const i = y * width + x;
    if (seen[i]) return;
    seen[i] = 1;
    if (open(i)) stack.push(i);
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
    mask[i] = 0;
    const x = i % width;
    const y = (i - x) / width;
    if (x > 0) push(x - 1, y);
    if (x < width - 1) push(x + 1, y);
    if (y > 0) push(x, y - 1);
    if (y < height - 1) push(x, y + 1);
  }
  return mask;
}

// One brush movement from `from` to `to` (pixels of the picture): soft-edged
// discs along the segment pull the mask towards `target` (0 or 255).
export function paintMask(mask, width, height, from, to, radius, target) {
  const length = Math.hypot(to.x - from.x, to.y - from.y);
  const steps = Math.max(1, Math.ceil(length / Math.max(1, radius / 3)));
  const edge = Math.max(1, 0.15 * radius);
  for (let s = 0; s <= steps; s += 1) {
    const cx = from.x + ((to.x - from.x) * s) / steps;
    const cy = from.y + ((to.y - from.y) * s) / steps;
    const x0 = Math.max(0, Math.floor(cx - radius));
    const x1 = Math.min(width - 1, Math.ceil(cx + radius));
    const y0 = Math.max(0, Math.floor(cy - radius));
    const y1 = Math.min(height - 1, Math.ceil(cy + radius));
    for (let y = y0; y <= y1; y += 1) {
      for (let x = x0; x <= x1; x += 1) {
        const distance = Math.hypot(x - cx, y - cy);
        if (distance > radius) continue;
        const weight = Math.min(1, Math.max(0, (radius - distance) / edge));
        if (weight <= 0) continue;
        const i = y * width + x;
        mask[i] = Math.round(mask[i] * (1 - weight) + target * weight);
      }
    }
  }
  return mask;
}

// The shown and saved picture: the original with alpha × mask / 255.
export function maskedPixels(original, mask) {
  const data = new Uint8ClampedArray(original.data);
  for (let i = 0; i < mask.length; i += 1) data[i * 4 + 3] = Math.round((data[i * 4 + 3] * mask[i]) / 255);
  return { data, width: original.width, height: original.height };
}

export const keepsAll = (mask) => mask.every((v) => v === 255);

export function anyVisible(pixels) {
  for (let i = 3; i < pixels.data.length; i += 4) if (pixels.data[i] > 0) return true;
  return false;
}

// Earlier masks, the oldest dropped beyond the limit.
export function pushUndo(history, mask) {
  history.push(mask.slice());
  while (history.length > UNDO_LIMIT) history.shift();
  return history;
}
