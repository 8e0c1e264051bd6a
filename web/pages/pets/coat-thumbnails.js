// The coat cards' still pictures: one per appearance, made in batches by
// the coat preview renderer and kept by a digest of the appearance.

import { textDigestSync } from './cat/core/text-digest.js';

export const THUMB_BATCH = 6;
export const THUMB_CACHE_LIMIT = 128;

// Thumbnails keyed by a digest of the appearance's JSON text (the text itself
// can be megabytes of tattoo pictures), at most THUMB_CACHE_LIMIT kept.
export function createThumbnails(previews, onChange, { batch = THUMB_BATCH, limit = THUMB_CACHE_LIMIT } = {}) {
  const entries = new Map(); // key -> {state: 'pending' | 'ready' | 'failed', url}
  let running = null;
  const waiting = [];
  const keyOf = (appearance) => textDigestSync(JSON.stringify(appearance ?? null));
  const remember = (key, entry) => {
    entries.delete(key);
    entries.set(key, entry);
    while (entries.size > limit) entries.delete(entries.keys().next().value);
  };
  async function drain() {
    while (waiting.length) {
      const chunk = waiting.splice(0, batch);
      try {
        const urls = await previews(chunk.map((w) => w.appearance));
        chunk.forEach((w, i) =>
          remember(w.key, typeof urls?.[i] === 'string' ? { state: 'ready', url: urls[i] } : { state: 'failed' }),
        );
      } catch {
        for (const w of chunk) remember(w.key, { state: 'failed' });
      }
      onChange();
      // Yield between batches so the page stays responsive.
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    running = null;
  }
  return {
    keyOf,
    // The entry of an appearance, queueing its picture when it has none.
    get(appearance) {
      const key = keyOf(appearance);
      const hit = entries.get(key);
      if (hit) return hit;
      const entry = { state: 'pending' };
      remember(key, entry);
      waiting.push({ key, appearance });
      // Started after the caller's render, so one render's cards form one batch.
      if (!running) running = Promise.resolve().then(drain);
      return entry;
    },
    forget(appearance) {
      entries.delete(keyOf(appearance));
    },
    get size() {
      return entries.size;
    },
  };
}
