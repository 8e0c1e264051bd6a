// The three.js revision 128 global build that the cat and the beagle draw
// with, loaded as a classic script from the vendor folder, and the shared
// once-per-page promise of an engine that is tried again after a failure.

const THREE_URL = new URL('../../../vendor/three/three.min.js', import.meta.url).href;

// Adds the script; resolves with the global once it is revision 128. A
// script that does not load rejects with `failText`.
export function loadThreeScript(failText) {
  const doc = globalThis.document;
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
      reject(new Error(failText));
    };
    doc.head.appendChild(script);
  });
}

// One promise of load() shared by every caller until it fails.
export function sharedLoad(load) {
  let memo = null;
  return () => {
    if (!memo) {
      memo = load();
      memo.catch(() => {
        memo = null;
      });
    }
    return memo;
  };
}
