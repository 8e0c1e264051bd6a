// The main window's pet controller: owns the pet configuration (settings
// section "pet"), opens, updates and closes the pet window through `display`,
// saves every change, keeps a hidden cat warm while the pet settings page is
// open, drives the focus timer's overlay, restores the pet at start-up and
// reacts to a failing pet window. The desktop life driver (bridge/activity)
// and the other feature controllers merge their members into it.
//
// createControls(helpers, api, env): helpers are the main bridge's
// ({get, save, invoke, listen, request, files, accessoryResource}); env
// carries the clock, timers, event target and the later feature factories so
// that tests drive them exactly.

import { normalizePetSelection } from '../pages/pets/shared/pet-selection.js';
import { createWorkshopStore } from './workshop-store.js';
import { createActivity } from './activity.js';
import { createCursors } from './cursors.js';
import { createRecycle } from './recycle.js';
import { createStorePurchases } from './store.js';
import { createFocusTimer } from '../pages/pets/focus-timer.js';
import { PET_SETTERS, hatPatch, normalizePet } from './pet-section.js';
import {
  WARM_RELEASE_MS,
  change,
  clearWarmTimer,
  createPetWindow,
  petWindowFailed,
  prepareWarm,
  resendOverlay,
  restorePet,
  setAppearance,
  tickFocus,
} from './pet-window.js';
import { dispatchDetail } from '../utils/dom.js';

export const FOCUS_TICK_MS = 1000;

export { PET_DEFAULTS, PET_SETTERS, normalizePet, hatPatch } from './pet-section.js';
export { WARM_RELEASE_MS, normalizePetSelection };

// The clock's timers and the log, from env or the page's own; called
// unbound, as the page's timer functions must be.
function environment(env) {
  const target = env.target !== undefined ? env.target : typeof window !== 'undefined' ? window : null;
  const own = (name, fallback) => {
    const fn = typeof env[name] === 'function' ? env[name] : fallback;
    return (...args) => fn(...args);
  };
  return {
    setTimer: own('setTimeout', (fn, ms) => setTimeout(fn, ms)),
    clearTimer: own('clearTimeout', (handle) => clearTimeout(handle)),
    setTicker: own('setInterval', (fn, ms) => setInterval(fn, ms)),
    clearTicker: own('clearInterval', (handle) => clearInterval(handle)),
    log: own('log', (...args) => console.error(...args)),
    dispatch: (name, detail) => dispatchDetail(target, name, detail),
  };
}

// The feature controllers whose members the controller carries, made in
// this order: the widgets, the focus timer, the desktop life driver, the
// skin, the shop and the workshop store.
async function createParts(w, helpers, api, env) {
  const { get, save, invoke, listen } = helpers;
  const widget = env.createWidgets ? await env.createWidgets(helpers, api) : null;
  const makeFocus = typeof env.createFocusTimer === 'function' ? env.createFocusTimer : createFocusTimer;
  const focus = makeFocus({
    initial: w.pet.focusTimer,
    now: env.now || (() => Date.now()),
    save: (focusTimer) => save('pet', { focusTimer }),
    log: w.log,
  });
  const life = { get, save, listen, invoke, focus, send: w.send };
  const activity = await createActivity(
    {
      ...life,
      pet: () => w.pet,
      setPet: (next) => {
        w.pet = next;
      },
    },
    env,
  );
  const skin = env.createSkin ? await env.createSkin(helpers, api) : null;
  const shop = env.createShop ? await env.createShop(helpers, api) : null;
  const workshop = createWorkshopStore({
    settings: (section, patch) => (patch === undefined ? get(section) : save(section, patch)),
    files: helpers.files || ((action, data) => invoke('files', { action, data })),
  });
  return { widget, focus, activity, skin, shop, workshop };
}

function petMembers(w, focus) {
  const members = {
    getBuddyV2: () => w.pet,
    showBuddyV2: (enabled) => change(w, { enabled: Boolean(enabled) }),
    prepareBuddyV2: (open) => prepareWarm(w, open),
    setBuddyV2ShowSantaHat: (value) => change(w, hatPatch(value, w.pet)),
    setBuddyV2Appearance: (value) => setAppearance(w, value),
    getBuddyV2Focus: () => focus.snapshot(),
    controlBuddyV2Focus: async (action, value) => focus.command(action, value),
  };
  for (const [name, fields] of Object.entries(PET_SETTERS)) {
    members[name] = (...values) => {
      const patch = {};
      fields.forEach((field, i) => {
        if (values[i] !== undefined) patch[field] = values[i];
      });
      return change(w, patch);
    };
  }
  return members;
}

export async function createControls(helpers, api = {}, env = {}) {
  const { get, invoke, listen } = helpers;
  const io = environment(env);
  const stored = await get('pet').catch((error) => {
    io.log(error);
    return {};
  });
  const w = createPetWindow(normalizePet(stored), { ...io, invoke, save: helpers.save });
  const { widget, focus, activity, skin, shop, workshop } = await createParts(w, helpers, api, env);
  w.activity = activity;

  listen('overlay-error', (payload) => petWindowFailed(w, payload));
  const focusTicker = io.setTicker(() => tickFocus(w, focus), FOCUS_TICK_MS);
  activity.onPetReport(() => resendOverlay(w));

  return {
    ...(widget || {}),
    ...(skin || {}),
    ...(shop || {}),
    ...workshop,
    ...activity.members,
    ...createCursors(invoke),
    ...createStorePurchases({
      request: helpers.request || ((action, data = null) => invoke('network', { action, data })),
      log: io.log,
    }),
    ...createRecycle({ invoke, widgets: widget }),
    ...petMembers(w, focus),
    restore: () => restorePet(w, [widget, skin]),
    // For tests and the page's teardown.
    get queue() {
      return w.queue;
    },
    dispose() {
      clearWarmTimer(w);
      io.clearTicker(focusTicker);
      if (typeof focus.dispose === 'function') focus.dispose();
      activity.dispose();
    },
  };
}
