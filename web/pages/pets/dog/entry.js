// How a host obtains the beagle: the mount module plus the three.js
// revision 128 global build, loaded once and shared by every caller; a
// failed load is tried again on the next call.

const THREE_URL = new URL('../../../vendor/three/three.min.js', import.meta.url).href;

let memo = null;

function loadThree() {
  const doc = globalThis.document;
  if (globalThis.THREE) {
    return globalThis.THREE.REVISION === '128'
      ? Promise.resolve(globalThis.THREE)
      : Promise.reject(new Error('需要 Three.js r128'));
  }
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
      reject(new Error('本地 3D 引擎加载失败'));
    };
    doc.head.appendChild(script);
  });
}

async function load() {
  const [module] = await Promise.all([import('./runtime/mount-dog.js'), loadThree()]);
  return module.mountDog;
}

export function loadDogSource() {
  if (!memo) {
    memo = load();
    memo.catch(() => {
      memo = null;
    });
  }
  return memo;
}
