// How a host obtains the beagle: the mount module plus the three.js
// revision 128 global build, loaded once and shared by every caller; a
// failed load is tried again on the next call.

import { loadThreeScript, sharedLoad } from '../shared/three-r128.js';

function loadThree() {
  if (globalThis.THREE) {
    return globalThis.THREE.REVISION === '128'
      ? Promise.resolve(globalThis.THREE)
      : Promise.reject(new Error('需要 Three.js r128'));
  }
  return loadThreeScript('本地 3D 引擎加载失败');
}

async function load() {
  const [module] = await Promise.all([import('./runtime/mount-dog.js'), loadThree()]);
  return module.mountDog;
}

export const loadDogSource = sharedLoad(load);
