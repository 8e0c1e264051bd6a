// Still coat pictures for the catalogue and workshop cards: each appearance
// is painted on one shared off-screen mount and captured cat-only as a PNG
// data URL. Results are cached by a digest of the appearance's JSON text
// (a work can carry megabytes of tattoo pictures) and at most
// PREVIEW_CACHE_LIMIT stay cached, the oldest dropped first. Missing ones
// are rendered as one batch queued behind the previous batch; a failed batch
// does not block the next, and a failed picture leaves the cache.

import { textDigest } from '../core/text-digest.js';
import { prepareTattoos } from './coat-decal-compositor.js';

export const PREVIEW_CACHE_LIMIT = 128;
export const PREVIEW_SIZE = 240;

const cache = new Map(); // digest -> promise of a data URL
let queue = Promise.resolve();
let loadEngine = async () => (await import('../entry.js')).loadCatSource();

// Tests and hosts with their own engine loader.
export function setPreviewEngineLoader(loader) {
  loadEngine = loader;
}

export function previewCacheKeys() {
  return [...cache.keys()];
}

export function clearPreviewCache() {
  cache.clear();
}

function previewOptions(appearance) {
  const a = appearance ?? {};
  return {
    appearance: a,
    santaHat: false,
    hatStyle: 'none',
    neckwearStyle: 'none',
    showRug: false,
    showKeyChips: false,
    showWhiskers: a.whiskers?.visible !== false,
    eyeState: 'normal',
    tailShape: a.tailShape,
    mouthStyle: a.mouthStyle,
    mouthPosition: a.mouthPosition,
    mouthColor: null,
    behavior: { interactionEnabled: false, idle: { enabled: false, eyes: { follow: false, blink: false } } },
  };
}

async function renderBatch(appearances) {
  await prepareTattoos(appearances.flatMap((a) => (Array.isArray(a?.tattoos) ? a.tattoos : [])));
  const mount = await loadEngine();
  const doc = globalThis.document;
  const host = doc.createElement('div');
  host.className = 'buddy-cat-host';
  host.setAttribute('aria-hidden', 'true');
  host.style.cssText = `position:fixed;left:-10000px;top:0;width:${PREVIEW_SIZE}px;height:${PREVIEW_SIZE}px;pointer-events:none;`;
  doc.body.appendChild(host);
  let pet = null;
  try {
    pet = mount(host, null, null);
    pet.setOptions({
      santaHat: false,
      hatStyle: 'none',
      neckwearStyle: 'none',
      showRug: false,
      showKeyChips: false,
      showWhiskers: false,
      eyeState: 'normal',
      behavior: { interactionEnabled: false, idle: { enabled: false, eyes: { follow: false, blink: false } } },
    });
    pet.setPreviewDeskVisible?.(false);
    pet.setPreviewInteractionEnabled?.(false);
    const out = [];
    for (const appearance of appearances) {
      pet.setOptions(previewOptions(appearance));
      out.push(pet.capturePreview({ catOnly: true }));
    }
    return out;
  } finally {
    pet?.dispose();
    host.remove();
  }
}

function trim() {
  while (cache.size > PREVIEW_CACHE_LIMIT) cache.delete(cache.keys().next().value);
}

export async function createCoatPreviewImages(appearances) {
  const list = Array.isArray(appearances) ? appearances : [];
  const keys = await Promise.all(list.map((a) => textDigest(JSON.stringify(a ?? null))));
  const missing = [];
  const results = keys.map((key, i) => {
    const hit = cache.get(key);
    if (hit) {
      // Recently used pictures stay longest.
      cache.delete(key);
      cache.set(key, hit);
      return hit;
    }
    let settle;
    const promise = new Promise((resolve, reject) => {
      settle = { resolve, reject };
    });
    promise.catch(() => {
      if (cache.get(key) === promise) cache.delete(key);
    });
    cache.set(key, promise);
    missing.push({ appearance: list[i], settle });
    return promise;
  });
  if (missing.length) {
    const run = () =>
      renderBatch(missing.map((m) => m.appearance)).then(
        (urls) =>
          missing.forEach((m, i) =>
            typeof urls[i] === 'string' ? m.settle.resolve(urls[i]) : m.settle.reject(new Error('预览生成失败')),
          ),
        (error) => missing.forEach((m) => m.settle.reject(error)),
      );
    queue = queue.then(run, run);
  }
  try {
    return await Promise.all(results);
  } finally {
    trim();
  }
}
