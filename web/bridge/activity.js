// The pet's desktop life driver in the main window: listens to the relayed
// reports of the pet window and the tracking loop, counts input (the
// statistics service), sends poses and input to the pet, answers the pet
// page's window-action requests, runs the settings page's state catalogue
// and (re)starts the desktop life when the pet is switched. The motion
// modules (life simulation, feeding walks, adventures, window play, long
// idle) plug in through `env` factories; all are built in (a factory in
// `env` replaces one). Window play runs where the native layer lists the
// application windows (the "surfaces" feature).
//
// createActivity(context, env) → { members, syncLife, setFootprints,
//   refreshIdle, restoreInput, petWindowChanged, onPetReport, dispose }

import { createStatsService, summarizeDay } from '../utils/stats.js';
import { buildInsights } from '../pages/statistics/aggregation.js';
import { createActivityStats } from '../pages/pets/cat/behavior/activity-stats.js';
import { createWindowShim } from './activity-window.js';
import { plugModules } from './activity-plug.js';
import { createMembers } from './activity-members.js';
import { listenAll } from './activity-listen.js';
import { applyInput, syncLife } from './activity-idle.js';
import { dispatchDetail } from '../utils/dom.js';

export { ACTIVITY_SAVE_MS } from './activity-listen.js';
export { requestedWindowAction, shortcutMatchesKey } from './activity-geometry.js';

function defaultPlatform() {
  const fw = typeof globalThis !== 'undefined' ? globalThis.__FERNWICK__ : null;
  return fw && fw.platform ? fw.platform : { os: 'unknown', supports: () => false };
}

// The driver's context: the main window's bridge calls, the clock and
// timers, the plain state of the driver and the plugged-in modules. The
// activity-*.js modules beside this file are functions of it; this shell
// builds it, plugs the modules in and starts listening.
export async function createActivity(context, env = {}) {
  const { save, listen, invoke, focus, send } = context;
  const currentPet = context.pet;
  const target = env.target !== undefined ? env.target : typeof window !== 'undefined' ? window : null;
  const platform = env.platform || defaultPlatform();
  const ctx = {
    env,
    save,
    listen,
    invoke,
    focus,
    send,
    currentPet,
    target,
    platform,
    now: env.now || (() => Date.now()),
    setTimer: env.setTimeout || ((fn, ms) => setTimeout(fn, ms)),
    clearTimer: env.clearTimeout || ((handle) => clearTimeout(handle)),
    setTicker: env.setInterval || ((fn, ms) => setInterval(fn, ms)),
    clearTicker: env.clearInterval || ((handle) => clearInterval(handle)),
    isWindows:
      env.isWindows !== undefined
        ? Boolean(env.isWindows)
        : platform.os === 'windows' || (typeof platform.supports === 'function' && platform.supports('raw-input')),
    log: env.log || ((...args) => console.error(...args)),
    state: {
      layout: null,
      bounds: null,
      size: { x: 0, y: 0, width: 0, height: 0 },
      piles: new Map(),
      trail: false,
      shortcut: null,
      generation: 0,
      tableReady: Promise.resolve(),
      idle: null,
      idleRequest: null,
      lifeMood: null,
      freshWindow: false,
      lastActivitySave: -Infinity,
    },
    reportHooks: [],
    modules: {},
    stats: null,
    activityTotals: null,
  };
  const { state, isWindows, log } = ctx;
  ctx.dispatch = (name, detail) => dispatchDetail(target, name, detail);
  ctx.available = () => {
    const pet = currentPet();
    return Boolean(pet.enabled) && pet.petType !== 'dog';
  };
  ctx.table = (action, data = null) => invoke('table', { action, data });
  ctx.chainTable = (step) => {
    const run = state.tableReady.then(step);
    state.tableReady = run.catch(() => {});
    return run;
  };
  ctx.publish = (message) => {
    currentPet().message = message;
  };
  Object.assign(ctx, createWindowShim(ctx));

  plugModules(ctx);

  ctx.stats = await createStatsService({
    invoke,
    now: env.statsNow || (() => new Date(ctx.now())),
    setTimer: ctx.setTimer,
    clearTimer: ctx.clearTimer,
    platform: isWindows ? 'win32' : 'linux',
    isWindows,
    inputOptions: async (on, includeDesktop) => {
      if (!isWindows) return;
      await invoke('desktop_input', {
        count: Boolean(on && includeDesktop),
        pet: Boolean(currentPet().enabled),
        key: state.shortcut ? state.shortcut.key : null,
      });
    },
    buildInsights:
      env.buildInsights ||
      ((tracker, query) =>
        buildInsights(
          Object.entries(tracker.days).map(([key, day]) => summarizeDay(key, day)),
          query,
          tracker.now,
        )),
    log,
  });
  ctx.activityTotals = createActivityStats(currentPet().activityStats);

  const stopListening = listenAll(ctx);
  const members = createMembers(ctx);
  const restoreInput = () => applyInput(ctx, true);

  return {
    members,
    state,
    stats: ctx.stats,
    syncLife: () => syncLife(ctx),
    restoreInput,
    setFootprints: members.setFootprints,
    // The behaviour changed: the long idle looks at its plan now rather than
    // at its next tick, which is a second away while the plan is off.
    refreshIdle() {
      if (state.idle && state.idle.refresh) state.idle.refresh();
    },
    // A new pet window (created, or reloaded for another pet type) is coming:
    // its first report re-sends what it may have missed.
    petWindowChanged() {
      state.freshWindow = true;
    },
    onPetReport(hook) {
      ctx.reportHooks.push(hook);
    },
    dispose: stopListening,
  };
}
