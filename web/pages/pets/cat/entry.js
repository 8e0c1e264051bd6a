// How a host obtains the cat engine: the mount module plus the three.js
// revision 128 global build, with the portrait cat only when the engine's
// own modules are missing.

const ENGINE_BASE = new URL('./', import.meta.url);
const THREE_URL = new URL('../../../vendor/three/three.min.js', ENGINE_BASE).href;

let memo = null;

function loadThree() {
  const doc = globalThis.document;
  if (globalThis.THREE?.REVISION === '128') return Promise.resolve(globalThis.THREE);
  return new Promise((resolve, reject) => {
    const script = doc.createElement('script');
    script.src = THREE_URL;
    script.async = false;
    script.onload = () => {
      script.remove();
      if (globalThis.THREE?.REVISION !== '128') reject(new Error('需要 Three.js r128'));
      else resolve(globalThis.THREE);
    };
    script.onerror = () => {
      script.remove();
      reject(new Error('缺少本地 Three.js r128'));
    };
    doc.head.appendChild(script);
  });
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

export function loadCatSource() {
  if (!memo) {
    memo = load();
    memo.catch(() => {
      memo = null;
    });
  }
  return memo;
}
