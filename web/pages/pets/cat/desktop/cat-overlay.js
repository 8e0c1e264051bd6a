// The pet window's page: mounts the cat (or the beagle) into #cat-host,
// prepares the whole outfit while the window is hidden and asks to be shown
// only when a complete frame can be drawn, takes the mouse only while the
// cursor is over the pet, drags the window by the pet, forwards the relayed
// input and control messages to the pet interface and reports back to the
// brain in the main window.

import { isObject, errorText } from '../../../../utils/values.js';
import { report, setHit, startDrag, endDrag, wireCanvas, wireControls } from './pet-host-input.js';
import { stopReports, afterFrame, syncOptions, syncReportsToVisibility } from './pet-host-show.js';

export { optionsKey } from './pet-host-show.js';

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
    reportTimer: null,
    disposed: false,
    unsubscribe: [],
  };

  async function start() {
    try {
      if (!h.isDog)
        h.unsubscribe.push(
          h.api.onSnowEnabled((on) => {
            s.snowEnabled = on === true;
          }),
        );
      const onVisibility = () => syncReportsToVisibility(h);
      h.doc.addEventListener?.('visibilitychange', onVisibility);
      h.unsubscribe.push(() => h.doc.removeEventListener?.('visibilitychange', onVisibility));
      const [mount, options, audioModule, cancelModule] = await Promise.all([
        env.loadEngine(h.isDog),
        h.api.getStartupOptions(),
        env.loadAudio
          ? env.loadAudio().catch((e) => {
              console.error(e);
              return null;
            })
          : null,
        env.loadCancel
          ? env.loadCancel().catch((e) => {
              console.error(e);
              return null;
            })
          : null,
      ]);
      if (h.disposed) return;
      const startup = isObject(options) ? options : {};
      s.startupRevision = Number.isFinite(startup.startupRevision) ? startup.startupRevision : 0;
      if (audioModule && audioModule.createPetAudio) {
        try {
          let current = startup;
          h.audio = audioModule.createPetAudio(() => current);
          h.audio.options = (next) => {
            current = next;
          };
        } catch (error) {
          console.error(error);
        }
      }
      const name = h.isDog ? '比格犬' : '小猫';
      h.doc.title = '键盘蕨友 · ' + name;
      h.host.setAttribute('aria-label', name);
      h.unsubscribe.push(
        h.api.onAccessoryPreview((configs) => {
          for (const config of Array.isArray(configs) ? configs : [configs]) {
            try {
              if (h.pet && h.pet.applyAccessoryPreview) h.pet.applyAccessoryPreview(config);
            } catch (error) {
              console.error('桌面配件同步失败：' + errorText(error));
            }
          }
        }),
      );
      h.pet = mount(
        h.host,
        () => report(h.api.failed(undefined, s.revision)),
        () => afterFrame(h),
        { ...startup, overallScale: 1, externalKeyboardAudio: true, antialias: false, drawnHalo: true },
      );
      if (cancelModule && cancelModule.createDesktopPetCancel) {
        h.cancel = cancelModule.createDesktopPetCancel(h.pet, () => ({
          width: h.pet.canvas.clientWidth,
          height: h.pet.canvas.clientHeight,
        }));
      }
      if (h.api.idleWindowSupported && h.pet.setIdleWindowHandler) {
        h.pet.setIdleWindowHandler({ start: h.api.startIdleWindow, cancel: h.api.cancelIdleWindow });
      }
      if (h.pet.setInteractionDragHandler) {
        h.pet.setInteractionDragHandler((event) => {
          setHit(h, true);
          startDrag(h, event && event.pointerId);
          report(h.api.move());
        });
      }
      wireCanvas(h);
      wireControls(h);
      syncOptions(h, startup);
      const off = await h.api.onOptions((next) => {
        try {
          syncOptions(h, next);
        } catch (error) {
          console.error(error);
          report(h.api.failed(errorText(error), s.revision));
        }
      });
      if (typeof off === 'function') h.unsubscribe.push(off);
      await h.api.ready(s.revision);
    } catch (error) {
      console.error('桌宠启动失败', error);
      // The real reason, and the revision, so a stale page cannot close the current pet.
      const revision = s.revision >= 0 ? s.revision : s.startupRevision;
      report(h.api.failed(errorText(error), revision === null ? undefined : revision));
    }
  }

  function dispose() {
    if (h.disposed) return;
    s.preparation += 1;
    stopReports(h);
    endDrag(h);
    h.disposed = true;
    for (const off of h.unsubscribe.splice(0)) {
      try {
        off();
      } catch (_) {
        /* gone */
      }
    }
    try {
      if (h.audio && h.audio.dispose) h.audio.dispose();
    } catch (_) {
      /* gone */
    }
    try {
      if (h.pet) h.pet.dispose();
    } catch (_) {
      /* gone */
    }
  }

  return {
    start,
    dispose,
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
