// The portrait cat's three.js: revision 187's module build, loaded once before
// the first mount and shared by the portrait's modules as a live binding.

import { forgetThreeMarker } from '../../../../utils/three-marker.js';

export let THREE = null;

export async function loadPortraitThree() {
  if (!THREE) {
    THREE = await import('/vendor/three-module/three.module.js');
    forgetThreeMarker();
  }
  return THREE;
}

export const requireThree = () => {
  if (!THREE) throw new Error('需要先加载 Three.js r187');
};
