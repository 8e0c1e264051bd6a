// Showing the pet: the outfit prepared while the window is hidden, the show
// handshake, the options the main window sends, and the reports back to it.
// Functions of the pet host context `h` (see cat-overlay.js).

import { isObject, errorText } from '../../../../utils/values.js';
import { clearAudio, syncAudio, report, setHit, updateHover, endDrag } from './pet-host-input.js';

const REPORT_MS = 200;
const BODY_MS = 80;
// --- reports ------------------------------------------------------------------------
export function startReports(h) {
  const { s } = h;
  // A minimised or hidden window reports nothing: its pet does not move.
  if (h.reportTimer !== null || h.doc.hidden) return;
  h.reportTimer = h.every(() => {
    if (!s.shown || !h.pet) return;
    try {
      const status = h.pet.idleActionStatus ? h.pet.idleActionStatus() : {};
      report(
        h.api.playback({ ...(status || {}), eyes: h.pet.eyeActionStatus ? (h.pet.eyeActionStatus() ?? null) : null }),
      );
      // The foot changes only with the view; it is sent when it does.
      const foot = h.pet.footAnchor ? h.pet.footAnchor() : null;
      const footText = foot ? `${foot.u.toFixed(4)},${foot.v.toFixed(4)},${foot.stridePixels.toFixed(1)}` : null;
      if (foot && footText !== s.footSent) {
        s.footSent = footText;
        report(h.api.footAnchor(foot));
      }
      if (!h.isDog && h.pet.activityStatus) report(h.api.activity(h.pet.activityStatus()));
    } catch (error) {
      console.error(error);
    }
  }, REPORT_MS);
}

export function stopReports(h) {
  const { s } = h;
  if (h.reportTimer !== null) h.stopEvery(h.reportTimer);
  h.reportTimer = null;
}

// The reports follow the page's visibility once the pet is shown.
export function syncReportsToVisibility(h) {
  if (h.doc.hidden) stopReports(h);
  else if (h.s.shown && h.pet) startReports(h);
}

export function afterFrame(h) {
  const { s } = h;
  if (!s.shown || !h.pet) return;
  if (h.cancel) h.cancel.sync(s.point);
  updateHover(h);
  const anchor = h.pet.foodAnchor ? h.pet.foodAnchor() : null;
  if (anchor) report(h.api.foodAnchor(anchor));
  const prints = h.pet.takeFootprints ? h.pet.takeFootprints() : null;
  if (prints && (!Array.isArray(prints) || prints.length)) report(h.api.footprints(prints));
  const t = h.now();
  if (t - s.bodySentAt >= BODY_MS) {
    s.bodySentAt = t;
    const body = h.pet.followBody ? h.pet.followBody() : null;
    if (body) report(h.api.followBody(body));
    if (s.snowEnabled && h.pet.snowSurface) report(h.api.snowSurface(h.pet.snowSurface()));
  }
}

// --- outfit and the show handshake ------------------------------------------------------
export async function prepareOutfit(h) {
  const { s } = h;
  const number = ++s.preparation;
  const stale = () => number !== s.preparation || h.disposed;
  try {
    if (!s.outfitReady) s.outfitReady = Promise.resolve(h.pet.waitForAccessories(undefined, { visibleOnly: true }));
    try {
      await s.outfitReady;
    } catch (error) {
      // One accessory that cannot load: the pet is shown without it.
      s.outfitReady = null;
      if (stale()) return;
      console.error('桌宠配件加载失败：' + errorText(error));
      report(h.api.reportError('桌宠配件加载失败：' + errorText(error)));
    }
    if (stale()) return;
    h.pet.renderNow();
    if (!s.active) return;
    const answer = await h.api.visualReady(s.revision);
    if (stale() || !s.active) return;
    if (answer !== true) return; // null or false: the revision moved on, wait for the next options
    s.shown = true;
    h.pet.setDesktopPaused(false);
    syncAudio(h);
    updateHover(h);
    startReports(h);
  } catch (error) {
    if (stale()) return;
    s.outfitReady = null;
    s.optionsKey = null;
    console.error('桌宠整套外观加载失败', error);
    if (s.active) report(h.api.failed(errorText(error), s.revision));
  }
}

export function syncOptions(h, options) {
  const { s } = h;
  if (!isObject(options) || !h.pet) return;
  const revision = Number.isFinite(options.startupRevision) ? options.startupRevision : 0;
  if (revision <= s.revision) return;
  if ((options.petType === 'dog') !== h.isDog) return;
  s.revision = revision;
  s.active = options.enabled === true;
  if (h.audio && h.audio.options) h.audio.options(options);
  syncAudio(h);
  const key = h.optionsKey(options);
  if (key !== s.optionsKey) {
    s.optionsKey = key;
    s.outfitReady = null;
    if (h.isDog || revision !== s.startupRevision) h.pet.setOptions({ ...options, overallScale: 1 });
  }
  h.doc.body.style.background =
    options.showDesktopBackground && typeof options.desktopBackgroundColor === 'string'
      ? options.desktopBackgroundColor
      : 'transparent';
  if (!s.active) {
    s.shown = false;
    stopReports(h);
    endDrag(h);
    s.point = null;
    setHit(h, false);
    clearAudio(h);
  }
  if (!s.shown) {
    h.pet.setDesktopPaused(true);
    prepareOutfit(h);
  } else {
    syncAudio(h);
    updateHover(h);
  }
}
