// Image tattoos on the coat canvases: a module-wide picture cache keyed by
// the picture's source (at most 64 pictures, the oldest evicted first) and
// the painting of the loaded ones. A picture that is not loaded yet is
// skipped; the next paint after prepareTattoos shows it.

import { eachWrap } from './coat-texture-compositor.js';

export const TATTOO_CACHE_LIMIT = 64;
export const TATTOO_LOAD_ERROR = '纹身图片无法读取，请重新上传。';

const cache = new Map(); // source -> {promise, image}

function decode(source) {
  const Img = globalThis.Image;
  if (typeof Img !== 'function') return Promise.reject(new Error(TATTOO_LOAD_ERROR));
  return new Promise((resolve, reject) => {
    const image = new Img();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(TATTOO_LOAD_ERROR));
    image.src = source;
  });
}

export function loadTattooImage(source) {
  const hit = cache.get(source);
  if (hit) return hit.promise;
  const entry = { promise: null, image: null };
  entry.promise = decode(source).then(
    (image) => {
      entry.image = image;
      return image;
    },
    (error) => {
      if (cache.get(source) === entry) cache.delete(source);
      throw error;
    },
  );
  cache.set(source, entry);
  while (cache.size > TATTOO_CACHE_LIMIT) cache.delete(cache.keys().next().value);
  return entry.promise;
}

// Waits for every picture of the list (rejects when one cannot load).
export function prepareTattoos(list) {
  const sources = [
    ...new Set((Array.isArray(list) ? list : []).map((t) => t?.image).filter((s) => typeof s === 'string')),
  ];
  return Promise.all(sources.map(loadTattooImage));
}

export function loadedTattooImage(source) {
  return cache.get(source)?.image ?? null;
}

// Whether some picture of the list is neither loaded nor known to fail.
export function tattoosPending(list) {
  return (Array.isArray(list) ? list : []).some((t) => typeof t?.image === 'string' && !loadedTattooImage(t.image));
}

export function paintTattoos(ctx, tattoos, part) {
  if (!Array.isArray(tattoos)) return;
  const size = ctx.canvas.width;
  for (const t of tattoos) {
    if (t?.part !== part) continue;
    const image = loadedTattooImage(t.image);
    if (!image) continue;
    const w = t.width * size;
    const h = t.height * size;
    eachWrap(ctx, () => {
      ctx.translate(t.u * size, (1 - t.v) * size);
      ctx.rotate(-(t.rotation ?? 0));
      if (t.mirrored) ctx.scale(-1, 1);
      ctx.globalAlpha = Number.isFinite(t.opacity) ? t.opacity : 1;
      ctx.drawImage(image, -w / 2, -h / 2, w, h);
    });
  }
}
