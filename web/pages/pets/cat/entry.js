// How a host obtains the cat engine: the mount module plus the three.js
// revision 128 global build, with the portrait cat only when the engine's
// own modules are missing.

import { loadThreeScript, sharedLoad } from '../shared/three-r128.js';

function loadThree() {
  if (globalThis.THREE?.REVISION === '128') return Promise.resolve(globalThis.THREE);
  return loadThreeScript('缺少本地 Three.js r128');
}

async function load() {
  const results = await Promise.allSettled([import('./runtime/mount-cat.js'), loadThree()]);
  const failed = results.find((r) => r.status === 'rejected');
  if (!failed) return results[0].value.mountCat;
  try {
    await import('./core/cat-config.js');
  } catch {
    const { mountFallback, prepareFallback } = await import('./runtime/fallback.js');
    await prepareFallback();
    return mountFallback;
  }
  throw failed.reason;
}

export const loadCatSource = sharedLoad(load);
