// The try-on cat of the shop: a mount with the desk shown and preview
// interaction off, disposed when the signal aborts.

import { loadCatSource } from './entry.js';

export async function mountStorePreview(host, appearance, signal) {
  const mount = await loadCatSource();
  if (signal?.aborted) return null;
  const pet = mount(host, null, null);
  const onAbort = () => pet.dispose();
  signal?.addEventListener('abort', onAbort, { once: true });
  try {
    pet.setOptions({
      appearance,
      overallScale: 1,
      santaHat: false,
      hatStyle: 'none',
      neckwearStyle: 'none',
      keyboardStyle: 'base',
      showRug: false,
      showKeyChips: false,
      showWhiskers: appearance?.whiskers?.visible !== false,
      eyeState: appearance?.eyeState ?? 'auto',
      tailShape: appearance?.tailShape,
      mouthStyle: appearance?.mouthStyle,
      mouthPosition: appearance?.mouthPosition,
      mouthColor: null,
      behavior: { interactionEnabled: false, idle: { enabled: false, eyes: { follow: true, blink: true } } },
    });
    pet.setPreviewDeskVisible(true);
    pet.setPreviewInteractionEnabled(false);
    pet.canvas.setAttribute('aria-label', '小猫预览，开启预览互动后可体验键鼠与抚摸');
  } catch (error) {
    signal?.removeEventListener('abort', onAbort);
    pet.dispose();
    throw error;
  }
  return pet;
}
