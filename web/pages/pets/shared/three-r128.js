// The three.js revision 128 global build that the cat and the beagle draw
// with, loaded as a classic script from the vendor folder, and the shared
// once-per-page promise of an engine that is tried again after a failure.

import { forgetThreeMarker } from '../../../utils/three-marker.js';

const THREE_URL = new URL('../../../vendor/three/three.min.js', import.meta.url).href;

// The script being added: the cat and the beagle ask for the engine at the
// same moment in one page, and a second copy of the library would replace the
// first one's global under the models made with it.
let pending = null;

// Adds the script (once while it loads); resolves with the global once it is
// revision 128. A script that does not load rejects with `failText`.
export function loadThreeScript(failText) {
  if (globalThis.THREE?.REVISION === '128') return Promise.resolve(globalThis.THREE);
  if (!pending) {
    pending = addThreeScript().finally(() => {
      pending = null;
    });
  }
  return pending.catch((error) => {
    throw error === NOT_LOADED ? new Error(failText) : error;
  });
}

const NOT_LOADED = Symbol('the script did not load');

function addThreeScript() {
  const doc = globalThis.document;
  return new Promise((resolve, reject) => {
    const script = doc.createElement('script');
    script.src = THREE_URL;
    script.async = false;
    script.onload = () => {
      script.remove();
      forgetThreeMarker();
      if (globalThis.THREE?.REVISION !== '128') reject(new Error('需要 Three.js r128'));
      else resolve(globalThis.THREE);
    };
    script.onerror = () => {
      script.remove();
      reject(NOT_LOADED);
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
