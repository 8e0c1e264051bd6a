// Starting and ending the pet host: the engine, the startup options, the
// options rules and the optional audio and cancel modules loaded together,
// the pet mounted with its handlers, then the options followed until the
// page goes. Functions of the pet host context `h` (see cat-overlay.js).

import { isObject, errorText } from '../../../../utils/values.js';
import { report, setHit, startDrag, endDrag, wireCanvas, wireControls } from './pet-host-input.js';
import { stopReports, afterFrame, syncOptions, syncReportsToVisibility } from './pet-host-show.js';

// An optional module: null when there is no loader or it fails.
const optional = (load) =>
  load
    ? load().catch((e) => {
        console.error(e);
        return null;
      })
    : null;

function startAudio(h, audioModule, startup) {
  if (!audioModule || !audioModule.createPetAudio) return;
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

// The page's own listeners: snow for the cat, the page's visibility, and the
// accessory previews of the settings page.
function listen(h) {
  const { s } = h;
  if (!h.isDog)
    h.unsubscribe.push(
      h.api.onSnowEnabled((on) => {
        s.snowEnabled = on === true;
      }),
    );
  const onVisibility = () => syncReportsToVisibility(h);
  h.doc.addEventListener?.('visibilitychange', onVisibility);
  h.unsubscribe.push(() => h.doc.removeEventListener?.('visibilitychange', onVisibility));
}

function followAccessoryPreviews(h) {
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
}

function mountPet(h, mount, startup, cancelModule) {
  const { s } = h;
  h.pet = mount(
    h.host,
    () => report(h.api.failed(undefined, s.revision)),
    () => afterFrame(h),
    {
      ...startup,
      overallScale: 1,
      externalKeyboardAudio: true,
      antialias: false,
      drawnHalo: true,
      reportError: (text) => h.api.reportError && report(h.api.reportError(text)),
    },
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
  // A drag the engine starts (a press that began as petting and moved on):
  // the host takes the mouse and moves the window as for its own.
  if (h.pet.setInteractionDragHandler) {
    h.pet.setInteractionDragHandler((event) => {
      if (!s.shown || s.pointer !== null) return;
      setHit(h, true);
      startDrag(h, event && event.pointerId);
      report(h.api.move());
    });
  }
}

export async function startPetHost(h) {
  const { s, env } = h;
  try {
    listen(h);
    const [mount, options, audioModule, cancelModule, { petOptions, optionsKey }] = await Promise.all([
      env.loadEngine(h.isDog),
      h.api.getStartupOptions(),
      optional(env.loadAudio),
      optional(env.loadCancel),
      import('./pet-options.js'),
    ]);
    h.optionsKey = optionsKey;
    if (h.disposed) return;
    const startup = isObject(options) ? petOptions(options) : {};
    s.startupRevision = Number.isFinite(startup.startupRevision) ? startup.startupRevision : 0;
    startAudio(h, audioModule, startup);
    const name = h.isDog ? '比格犬' : '小猫';
    h.doc.title = '键盘蕨友 · ' + name;
    h.host.setAttribute('aria-label', name);
    followAccessoryPreviews(h);
    mountPet(h, mount, startup, cancelModule);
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
    report(h.api.failed(errorText(error), await failedStartRevision(h)));
  }
}

// The revision a failed start reports: the options stored now when they are
// for this page's pet type (a window opened at start-up gets the main page's
// options while it mounts, and this page cannot show those either), else the
// one the page started from.
async function failedStartRevision(h) {
  const { s } = h;
  try {
    const now = await h.api.getStartupOptions();
    if (isObject(now) && (now.petType === 'dog') === h.isDog && Number.isFinite(now.startupRevision))
      return now.startupRevision;
  } catch (_) {
    /* the revision the page knows */
  }
  const revision = s.revision >= 0 ? s.revision : s.startupRevision;
  return revision === null ? undefined : revision;
}

export function disposePetHost(h) {
  if (h.disposed) return;
  h.s.preparation += 1;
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
