// The pet window's page: mounts the cat (or the beagle) into #cat-host,
// prepares the whole outfit while the window is hidden and asks to be shown
// only when a complete frame can be drawn, takes the mouse only while the
// cursor is over the pet, drags the window by the pet, forwards the relayed
// input and control messages to the pet interface and reports back to the
// brain in the main window.

import { startPetHost, disposePetHost } from './pet-host-start.js';

// env: { win, doc, api, loadEngine(isDog), loadAudio(), loadCancel(), now(), setTimeout, setInterval, clearInterval }
export function createPetHost(env) {
  const { win, doc, api } = env;
  const now = env.now || (() => win.performance.now());
  const later = env.setTimeout || ((fn, ms) => win.setTimeout(fn, ms));
  const every = env.setInterval || ((fn, ms) => win.setInterval(fn, ms));
  const stopEvery = env.clearInterval || ((id) => win.clearInterval(id));
  const isDog = new URLSearchParams(win.location.search).get('petType') === 'dog';
  const host = doc.getElementById('cat-host');

  const s = {
    isDog,
    snowEnabled: false,
    revision: -1,
    startupRevision: null,
    active: false,
    shown: false,
    preparation: 0,
    outfitReady: null,
    optionsKey: null,
    point: null,
    hit: false,
    pointer: null,
    bodySentAt: -Infinity,
    tapSide: 0,
  };
  // The pet host context: the page's parts, the plain state and what start
  // mounts; the steps in pet-host-input.js and pet-host-show.js work on it.
  const h = {
    s,
    win,
    doc,
    api,
    env,
    now,
    later,
    every,
    stopEvery,
    isDog,
    host,
    pet: null,
    audio: null,
    cancel: null,
    optionsKey: null,
    reportTimer: null,
    disposed: false,
    unsubscribe: [],
  };

  return {
    start: () => startPetHost(h),
    dispose: () => disposePetHost(h),
    state: s,
    get pet() {
      return h.pet;
    },
  };
}

// The page itself: started only inside the pet window, whose bridge object exists.
export function startPetPage(win) {
  const doc = win.document;
  const petHost = createPetHost({
    win,
    doc,
    api: { ...win.buddyDesktop, reportError: (text) => win.__FERNWICK__.reportError(text) },
    loadEngine: async (dog) => {
      if (dog) return (await import('../../dog/entry.js')).loadDogSource();
      return (await import('../entry.js')).loadCatSource();
    },
    loadAudio: () => import('../audio/runtime.js'),
    loadCancel: () => import('../interaction/desktop-pet-cancel.js'),
  });
  win.addEventListener('pagehide', () => petHost.dispose());
  win.__petHost = petHost;
  petHost.start();
  return petHost;
}

if (globalThis.buddyDesktop) startPetPage(globalThis);
