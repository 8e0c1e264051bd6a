// The portrait cat for hosts whose engine's own modules cannot be loaded:
// one canvas in the host with the portrait renderer on it, and the few
// members every host expects of a pet.

import { mountPortrait, loadPortraitThree } from '../rendering/portrait.js';

// The portrait's own three.js build, loaded before the first mount.
export const prepareFallback = () => loadPortraitThree();

export const SOURCE = 'FernWick 自绘版（未安装本地资源）';

export function mountFallback(host, ...rest) {
  const doc = host.ownerDocument ?? globalThis.document;
  const canvas = doc.createElement('canvas');
  canvas.className = 'cat-3d-canvas';
  canvas.style.width = '100%';
  canvas.style.height = '100%';
  host.replaceChildren(canvas);
  const portrait = mountPortrait(canvas, ...rest);
  return {
    ...portrait,
    activity: (event) => portrait.activity(event),
    setOptions: (options) => portrait.setOptions(options),
    setOrbit: (yaw) => portrait.setOrbit(yaw),
    hitCat: (u, v) => portrait.hitCat(u, v),
    eyeActionStatus: () => portrait.eyeActionStatus(),
    setEyeState: (mode) => portrait.setEyeState(mode),
    canvas,
    source: SOURCE,
    states: [
      { id: 'idle', label: '待机' },
      { id: 'angry', label: '生气' },
    ],
    tailStates: [],
    demo(name) {
      if (name === 'idle') portrait.activity({ type: 'clear' });
      if (name === 'angry') {
        for (let i = 0; i < 6; i += 1) {
          portrait.activity({ type: 'key', code: 'KeyA', down: true });
          portrait.activity({ type: 'key', code: 'KeyA', down: false });
        }
      }
    },
    get state() {
      return portrait.state;
    },
    dispose() {
      portrait.dispose();
      host.replaceChildren();
    },
  };
}
