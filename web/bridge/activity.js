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
//   restoreInput, petWindowChanged, onPetReport, dispose }

import { createStatsService, statsEventFromDom, isPrivateKeyTarget, summarizeDay } from '../utils/stats.js';
import { buildInsights } from '../pages/statistics/aggregation.js';
import { createActivityStats } from '../pages/pets/cat/behavior/activity-stats.js';
import { STATE_GROUPS, desktopActionOptions } from '../pages/pets/cat/behavior/state-controls.js';
import { isDesktopAdventureId } from '../pages/pets/cat/behavior/desktop-adventures.js';
import { idleWindowAction, windowAction } from '../pages/pets/cat/behavior/window-actions.js';
import { matchesFeedingClick } from '../pages/pets/cat/behavior/life.js';
import { createLife } from '../pages/pets/cat/desktop/life.js';
import { createFeeding, createFeedingRunner } from '../pages/pets/cat/desktop/feeding.js';
import { createWindowPlay } from '../pages/pets/cat/desktop/window-play.js';
import { createSurfaceWatcher } from '../pages/pets/cat/desktop/surface-watcher.js';
import { createDesktopAdventures } from '../pages/pets/cat/desktop/desktop-adventures.js';
import { createLongIdle } from '../pages/pets/cat/desktop/long-idle.js';
import { resolveLongIdle } from '../pages/pets/cat/behavior/long-idle.js';
import { isObject, errorText } from '../utils/values.js';

export const ACTIVITY_SAVE_MS = 10000;

// The window action an idle request names ("jump" or "window:jump"), or null.
export function requestedWindowAction(id) {
  const prefixed = idleWindowAction(id);
  if (prefixed) return prefixed;
  return typeof id === 'string' && id !== 'return' && windowAction(id) ? id : null;
}

// The display nearest to a point (distance 0 inside; the first wins a tie).
export function displayNearestPoint(displays, point) {
  let best = null;
  let bestDistance = Infinity;
  for (const display of displays || []) {
    const b = display && display.bounds;
    if (!b) continue;
    const dx = Math.max(b.x - point.x, 0, point.x - (b.x + b.width));
    const dy = Math.max(b.y - point.y, 0, point.y - (b.y + b.height));
    const distance = Math.hypot(dx, dy);
    if (distance < bestDistance) { best = display; bestDistance = distance; }
  }
  return best;
}

function defaultPlatform() {
  const fw = typeof globalThis !== 'undefined' ? globalThis.__FERNWICK__ : null;
  return fw && fw.platform ? fw.platform : { os: 'unknown', supports: () => false };
}

export async function createActivity(context, env = {}) {
  const { save, listen, invoke, focus, send } = context;
  const currentPet = context.pet;
  const now = env.now || (() => Date.now());
  const setTimer = env.setTimeout || ((fn, ms) => setTimeout(fn, ms));
  const clearTimer = env.clearTimeout || ((handle) => clearTimeout(handle));
  const setTicker = env.setInterval || ((fn, ms) => setInterval(fn, ms));
  const clearTicker = env.clearInterval || ((handle) => clearInterval(handle));
  const target = env.target !== undefined ? env.target : (typeof window !== 'undefined' ? window : null);
  const platform = env.platform || defaultPlatform();
  const isWindows = env.isWindows !== undefined ? Boolean(env.isWindows)
    : platform.os === 'windows' || (typeof platform.supports === 'function' && platform.supports('raw-input'));
  const log = env.log || ((...args) => console.error(...args));
  const dispatch = (name, detail) => {
    if (!target || typeof target.dispatchEvent !== 'function') return;
    const Custom = target.CustomEvent || globalThis.CustomEvent;
    if (typeof Custom === 'function') target.dispatchEvent(new Custom(name, { detail }));
  };

  const state = {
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
  };
  const reportHooks = [];

  const available = () => {
    const pet = currentPet();
    return Boolean(pet.enabled) && pet.petType !== 'dog';
  };
  const table = (action, data = null) => invoke('table', { action, data });
  const chainTable = (step) => {
    const run = state.tableReady.then(step);
    state.tableReady = run.catch(() => {});
    return run;
  };

  // --- the screen and window shim of the motion modules -----------------------
  const screen = {
    getAllDisplays: () => (state.layout && state.layout.displays) || [],
    getCursorScreenPoint: () => (state.layout && state.layout.cursor) || { x: 0, y: 0 },
    getDisplayNearestPoint: (point) => displayNearestPoint(screen.getAllDisplays(), point),
    getDisplayMatching: (rect) => displayNearestPoint(screen.getAllDisplays(),
      { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 }),
  };
  const win = {
    isDestroyed: () => !available(),
    getBounds: () => state.bounds,
    getContentBounds: () => state.bounds,
    setBounds(rect) {
      state.bounds = { ...rect };
      Object.assign(state.size, rect);
      table('move', rect).catch((error) => log(error));
    },
  };

  function refresh(layout) {
    state.layout = layout;
    if (layout && layout.pet) {
      state.bounds = { ...layout.pet };
      Object.assign(state.size, layout.pet);
    }
  }

  const layoutScale = () => (state.layout && Number(state.layout.scale)) || 1;

  // Window poses: footprints need the window's origin in props-layer pixels.
  function sendPose(pose) {
    let packet = pose;
    if (isObject(pose) && pose.footprints && state.bounds) {
      const scale = layoutScale();
      packet = { ...pose, footprintOrigin: { x: state.bounds.x / scale, y: state.bounds.y / scale } };
    }
    return send('window-pose', packet).catch((error) => log(error));
  }

  function redraw(marks) {
    const food = Array.from(state.piles.values());
    table('props', { food, trail: state.trail, marks: marks || [] }).catch((error) => log(error));
  }

  // --- the plugged-in modules ---------------------------------------------------
  const publish = (message) => { currentPet().message = message; };
  const modules = {};
  const make = (name, options) => (typeof env[name] === 'function' ? env[name](options) : null);

  const makeWindowPlay = typeof env.createWindowPlay === 'function' ? env.createWindowPlay : createWindowPlay;
  modules.windowPlay = makeWindowPlay({
    size: state.size, screen, win, publish, now,
    send: (pose) => sendPose(state.idleRequest ? { ...pose, idleRequest: state.idleRequest } : pose),
    onStop: (error) => answerIdle(error),
    watch: createSurfaceWatcher({ list: () => invoke('surfaces', {}), setInterval: setTicker, clearInterval: clearTicker }),
    supported: isWindows || (typeof platform.supports === 'function' && platform.supports('surfaces')),
    setInterval: setTicker, clearInterval: clearTicker, setTimeout: setTimer, clearTimeout: clearTimer,
  });
  const makeFeeding = typeof env.createFeeding === 'function' ? env.createFeeding : createFeeding;
  modules.feeding = makeFeeding({
    size: state.size, win, send: sendPose, now,
    getBowlBounds: (kind) => bowlGeometry(kind),
    getBowlObstacles: () => ['food', 'water'].map(bowlGeometry).filter(Boolean),
    props: {
      upsert(pile) {
        const scale = layoutScale();
        const prior = state.piles.get(pile.id);
        if (prior && prior.progress === pile.progress) return;
        state.piles.set(pile.id, { ...pile, x: pile.x / scale, y: pile.y / scale, scale: (pile.scale ?? 1) / scale });
        redraw();
      },
      remove(id) {
        if (!state.piles.delete(id)) return;
        redraw();
      },
    },
    onBowlProgress: (kind, consumeProgress, consuming) => chainTable(() => table('progress', { kind, consumeProgress, consuming }))
      .catch((e) => log(e)),
    onConsumed: (portion) => Boolean(modules.life && modules.life.eaten && modules.life.eaten(portion)),
    onEmpty: () => stopFeeding(),
  });
  const makeAdventures = typeof env.createAdventures === 'function' ? env.createAdventures
    : (o) => (o.feeding ? createDesktopAdventures(o) : null);
  modules.adventures = makeAdventures({
    win, screen, send: sendPose, publish, feeding: modules.feeding, now,
    setInterval: setTicker, clearInterval: clearTicker,
    stamp(marks) {
      state.trail = true;
      const at = now();
      redraw((marks || []).map((mark) => ({ ...mark, at })));
    },
    clear() {
      if (!state.trail) return;
      state.trail = false;
      redraw();
    },
  }) || createFeedingRunner({
    feeding: modules.feeding, send: sendPose, now, isGone: () => !available(),
    setInterval: setTicker, clearInterval: clearTicker,
  });

  const feedingStatus = () => {
    const f = modules.feeding;
    return f && typeof f.status === 'function' ? f.status() : { remaining: 0, eating: false, kind: null, foodBowlRemaining: 0 };
  };
  const adventure = (name) => Boolean(modules.adventures && modules.adventures[name]);
  const makeLife = typeof env.createLife === 'function' ? env.createLife : createLife;
  modules.life = makeLife({
    initial: currentPet().life,
    isAvailable: available,
    now,
    setInterval: setTicker,
    clearInterval: clearTicker,
    globalShortcut: {
      register(key, fn) { state.shortcut = { key, fn }; return true; },
      unregister(key) { if (state.shortcut && state.shortcut.key === key) state.shortcut = null; },
    },
    feeding: feedingStatus,
    feed: (count) => feed('food', 'desktop', count),
    feedBowl: (count) => feed('food', 'bowl', count),
    drinkBowl: (count) => feed('water', 'bowl', count),
    stopFeeding: () => stopFeeding(),
    isMoving: () => adventure('active') || Boolean(modules.windowPlay && modules.windowPlay.active),
    isPooping: () => adventure('pooping'),
    poop: () => {
      if (!modules.adventures) throw new Error('桌面动作暂不可用');
      modules.adventures.start('desktopPoop', { preserveFood: true, resumeFeeding: true });
    },
    interact: (id) => send('action', id === 'pet' ? 'pet' : 'belly').catch((e) => log(e)),
    sleep: (id) => send('action', id).catch((e) => log(e)),
    wake: () => send('action', 'wake').catch((e) => log(e)),
    yawn: () => send('action', 'yawn').catch((e) => log(e)),
    onBowlsChange: (payload) => chainTable(async () => {
      const answer = await table('bowls', payload);
      if (answer && answer.pet) refresh(answer);
      else if (state.layout) { delete state.layout.food; delete state.layout.water; }
      return answer;
    }).catch((e) => log(e)),
    onMoodState: (mood) => onMood(mood),
    save: (life) => save('pet', { life }),
    publish: (text) => log(text),
  });

  function bowlGeometry(kind) {
    const r = state.layout && state.layout[kind];
    if (!r || !(r.width > 0)) return null;
    return {
      ...r, kind,
      center: { x: r.x + 0.5 * r.width, y: r.y + 0.58 * r.height },
      mouth: { x: r.x + 0.5 * r.width, y: r.y + 0.5 * r.height },
      rx: 0.43 * r.width,
      ry: 0.3 * r.height,
      innerRx: 0.28 * r.width,
      innerRy: 0.16 * r.height,
    };
  }

  const motionActive = () => ['windowPlay', 'adventures'].some((k) => modules[k] && modules[k].active && !modules[k].complete);
  const strikes = () => Boolean(state.lifeMood && state.lifeMood.strike);
  const userInput = () => { if (state.idle && state.idle.input) state.idle.input(); };

  function onMood(mood) {
    const struck = Boolean(state.lifeMood && state.lifeMood.strike) !== Boolean(mood && mood.strike);
    state.lifeMood = mood;
    if (struck) userInput();
    if (available()) send('life-state', mood).catch((e) => log(e));
  }

  function stopMotion(options = {}) {
    state.generation += 1;
    for (const key of ['adventures', 'windowPlay']) {
      const m = modules[key];
      if (m && (m.active || m.complete) && m.stop) m.stop(options);
    }
  }

  function startMotion(id, settings = {}, seconds) {
    const continuous = seconds !== undefined && seconds !== 0;
    const pet = currentPet();
    const speed = (modules.life && modules.life.movementSpeed && modules.life.movementSpeed()) || 1;
    if (isDesktopAdventureId(id)) {
      if (!modules.adventures) throw new Error('桌面动作暂不可用');
      if (modules.windowPlay && modules.windowPlay.active) modules.windowPlay.stop({ restore: !continuous });
      const controls = pet.behavior.stateControls;
      const actual = (id === 'desktopRun' || id === 'desktopWander') && controls.runMode === 'follow' ? 'desktopFollow' : id;
      const options = desktopActionOptions(actual, controls);
      if (actual !== 'desktopBird') options.speed *= speed;
      return modules.adventures.start(actual, { ...options, continuous, durationMs: (seconds || 0) * 1000 });
    }
    if (!modules.windowPlay) throw new Error('窗口动作暂不可用');
    if (modules.adventures && modules.adventures.active) modules.adventures.stop({ restore: !continuous });
    return modules.windowPlay.start(id, {
      ...settings,
      continuous,
      idle: continuous,
      windowStay: seconds !== undefined ? seconds : settings.windowStay,
      windowSpeed: id === 'taskbar' ? (settings.windowSpeed ?? 1) * speed : settings.windowSpeed,
    });
  }

  // --- input options -----------------------------------------------------------
  let stats = null;
  async function applyInput(withKey = true) {
    if (!isWindows) return;
    const pet = currentPet();
    await invoke('desktop_input', {
      count: Boolean(stats && stats.tracker.recording && stats.background),
      pet: Boolean(pet.enabled),
      key: withKey && state.shortcut ? state.shortcut.key : null,
    });
  }
  stats = await createStatsService({
    invoke,
    now: env.statsNow || (() => new Date(now())),
    setTimer, clearTimer,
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
    buildInsights: env.buildInsights || ((tracker, query) => buildInsights(
      Object.entries(tracker.days).map(([key, day]) => summarizeDay(key, day)), query, tracker.now)),
    log,
  });

  // --- feeding ---------------------------------------------------------------
  // The feeding walk is the adventure "desktopFeed".
  const feedingNow = () => Boolean(modules.adventures && modules.adventures.feeding);

  function startFeedingWalk() {
    const speed = (modules.life && modules.life.movementSpeed && modules.life.movementSpeed()) || 1;
    const footprints = Boolean(currentPet().behavior.stateControls.footprints);
    modules.adventures.start('desktopFeed', { speed, footprints });
  }

  function stopFeeding() {
    if (feedingNow()) modules.adventures.stop({ restore: false });
    else if (modules.feeding) modules.feeding.clear(false);
  }

  function feedPortions(point, count) {
    return modules.adventures.feedPortions(point, count);
  }

  function feedBowlPortions(kind, count) {
    return modules.adventures.feedBowlPortions(kind, count);
  }

  function feed(kind, source, count = 1) {
    if (!available()) throw new Error('请先开启桌面小猫');
    userInput();
    const generation = state.generation;
    chainTable(async () => {
      const layout = await table('layout');
      if (!available() || generation !== state.generation || !layout || !layout.pet) return;
      refresh(layout);
      if (!modules.feeding || !modules.adventures) return;
      if (modules.windowPlay && modules.windowPlay.active) modules.windowPlay.stop({ restore: false });
      if (!feedingNow()) startFeedingWalk();
      if (source === 'desktop') {
        const cursor = layout.cursor || { x: 0, y: 0 };
        const display = displayNearestPoint(layout.displays, cursor);
        const area = (display && (display.workArea || display.bounds)) || { x: cursor.x, y: cursor.y, width: 0, height: 0 };
        const x = Math.min(Math.max(cursor.x, area.x + 48), area.x + area.width - 48);
        const y = Math.min(Math.max(cursor.y, area.y + 100), area.y + area.height - 36);
        feedPortions({ x, y }, count);
      } else if (!bowlGeometry(kind) || !feedBowlPortions(kind, count)) {
        stopFeeding();
        throw new Error('餐碗尚未显示');
      }
    }).catch((error) => log(error));
  }

  // --- the pet page's window-action requests ---------------------------------
  function answerIdle(error) {
    const token = state.idleRequest;
    if (token === null) return;
    state.idleRequest = null;
    const data = error ? { token, error: errorText(error) } : { token };
    send('idle-done', data).catch((e) => log(e));
  }
  const refuse = (token, text) => send('idle-done', { token, error: text }).catch((e) => log(e));
  const busy = () => strikes() || state.idleRequest !== null || !available()
    || Boolean(modules.windowPlay && modules.windowPlay.active) || Boolean(modules.adventures && modules.adventures.active);

  async function onIdleRequest(request) {
    if (!isObject(request)) return;
    const { token } = request;
    if (request.cancel) {
      if (token === state.idleRequest && modules.windowPlay) modules.windowPlay.stop({ restore: true });
      return;
    }
    const action = requestedWindowAction(request.id);
    if (!action || typeof request.seconds !== 'number' || !Number.isFinite(request.seconds)) {
      refuse(token, '无效的窗口动作');
      return;
    }
    if (busy()) { refuse(token, '正在执行其他动作'); return; }
    if (!modules.windowPlay) { refuse(token, '窗口动作暂不可用'); return; }
    state.idleRequest = token;
    let layout = null;
    try { layout = await table('layout'); } catch (error) { log(error); }
    if (state.idleRequest !== token) return;
    state.idleRequest = null;
    if (busy() || !layout || !layout.pet) { refuse(token, '窗口动作已中断'); return; }
    state.idleRequest = token;
    refresh(layout);
    try {
      // Not a long-idle step: the stay ends the play, which answers the request.
      if (modules.adventures && modules.adventures.active) modules.adventures.stop({ restore: true });
      modules.windowPlay.start(action, { ...currentPet().behavior.stateControls, windowStay: request.seconds, idle: true });
    } catch (error) {
      answerIdle(error);
    }
  }

  // --- desktop life -----------------------------------------------------------
  async function restoreInput() {
    await applyInput(true);
  }

  async function syncLife() {
    if (state.idle && state.idle.dispose) state.idle.dispose();
    state.idle = null;
    stopMotion({ restore: false });
    if (!available()) {
      if (modules.life && modules.life.pause) modules.life.pause();
      activityTotals.stop(now());
      await applyInput(true).catch((error) => log(error));
      await state.tableReady;
      return;
    }
    try { refresh(await table('layout')); } catch (error) { log(error); }
    if (modules.life && modules.life.sync) modules.life.sync();
    await state.tableReady;
    try {
      await applyInput(true);
    } catch (error) {
      if (modules.life && modules.life.shortcutFailed) modules.life.shortcutFailed(errorText(error));
      await applyInput(false).catch((e) => log(e));
    }
    const makeLongIdle = typeof env.createLongIdle === 'function' ? env.createLongIdle : createLongIdle;
    state.idle = makeLongIdle({
      getConfig: () => resolveLongIdle(currentPet().behavior),
      // Inactivity counts from the driver's inputs ("desktop-active" and the rest).
      idleSeconds: () => Infinity,
      isBlocked: () => strikes() || !available() || !state.bounds || motionActive(),
      blockReason: () => idleBlockReason(),
      isPlaying: () => ['windowPlay', 'adventures'].some((k) => modules[k] && modules[k].active),
      isComplete: () => ['windowPlay', 'adventures'].some((k) => modules[k] && modules[k].complete),
      prepareStart: () => table('layout'),
      start: (id, config, seconds, layout) => {
        // A hand-over between steps comes without a layout: the motion holds the window.
        if (layout !== undefined) {
          if (!layout || !layout.pet) throw new Error('桌面小猫已关闭');
          refresh(layout);
        }
        return startMotion(id, { ...config.settings }, seconds);
      },
      stop: (options) => stopMotion(options),
      finish: (next) => {
        if (modules.windowPlay && modules.windowPlay.active) modules.windowPlay.finish(next);
        else if (modules.adventures && modules.adventures.finish) modules.adventures.finish(next);
      },
      // Window play keeps its last error after it stopped; a trip reports none.
      getActionStatus: (step) => (isDesktopAdventureId(step.id) || !modules.windowPlay ? null : modules.windowPlay.status()),
      publish,
      onProgress: (longIdlePlayback) => {
        currentPet().longIdlePlayback = longIdlePlayback;
        dispatch('buddy', { runtimeOnly: true, longIdlePlayback });
      },
      now,
      random: env.random || Math.random,
      setInterval: setTicker,
      clearInterval: clearTicker,
    });
  }

  function idleBlockReason() {
    if (!available()) return '桌面小猫已关闭';
    if (strikes()) return '小猫正在罢工';
    if (!state.bounds) return '尚未取得小猫窗口位置';
    if (motionActive()) return '正在执行其他动作';
    return null;
  }

  // --- the activity totals -----------------------------------------------------
  const activityTotals = createActivityStats(currentPet().activityStats);

  function onActivity(status) {
    if (!isObject(status)) return;
    activityTotals.sample(status, now());
    if (modules.life && modules.life.sample) modules.life.sample(status);
    if (available() && state.lifeMood && Boolean(status.strike) !== Boolean(state.lifeMood.strike)) {
      send('life-state', state.lifeMood).catch((e) => log(e));
    } else if (state.freshWindow && available() && state.lifeMood) {
      // The first life state may have been sent before the new page listened.
      send('life-state', state.lifeMood).catch((e) => log(e));
    }
    if (state.freshWindow) {
      state.freshWindow = false;
      for (const hook of reportHooks) hook();
    }
    const t = now();
    if (t - state.lastActivitySave >= ACTIVITY_SAVE_MS) {
      state.lastActivitySave = t;
      save('pet', { activityStats: activityTotals.snapshot() }).catch((e) => log(e));
    }
  }

  // --- state catalogue ---------------------------------------------------------
  async function runBuddyV2State(id, category) {
    if (!available()) throw new Error('请先开启桌面小猫。');
    const group = STATE_GROUPS.find((g) => (!category || g.id === category) && g.actions.some((a) => a.id === id));
    if (!group) throw new Error('未知小猫状态');
    userInput();
    const controls = currentPet().behavior.stateControls;
    if (group.id === 'desktop') {
      refresh(await table('layout'));
      if (!state.bounds) throw new Error('桌面小猫已关闭');
      return startMotion(id, { ...controls });
    }
    const following = modules.adventures && modules.adventures.active
      && ['desktopFollow', 'desktopFeed'].includes(modules.adventures.current);
    stopMotion({ restore: !following });
    await send('action', id);
    const label = group.actions.find((a) => a.id === id).label;
    return { message: id === 'idle' ? '已恢复待机。' : `已执行：${label}` };
  }

  // --- listeners ---------------------------------------------------------------
  const unsubscribe = [];
  const on = (name, fn) => {
    const off = listen(name, (payload) => {
      try {
        const result = fn(payload);
        if (result && typeof result.catch === 'function') result.catch((e) => log(e));
      } catch (error) {
        log(error);
      }
    });
    if (typeof off === 'function') unsubscribe.push(off);
  };
  const lifeKeyPress = () => { if (modules.life && modules.life.onKeyPress) modules.life.onKeyPress(); };

  on('feeding-hotkey', () => { if (state.shortcut) state.shortcut.fn(); });
  on('background-count', (payload) => {
    if (isObject(payload) && payload.keyboard && currentPet().enabled) {
      lifeKeyPress();
      send('input', { type: 'tap' }).catch((e) => log(e));
    }
    stats.backgroundCount(payload);
  });
  on('pet-idle', onIdleRequest);
  on('pet-anchor', (data) => modules.feeding && modules.feeding.setAnchor && modules.feeding.setAnchor(data));
  on('pet-foot', (data) => modules.windowPlay && modules.windowPlay.setFoot && modules.windowPlay.setFoot(data));
  on('pet-prints', (data) => modules.adventures && modules.adventures.stampFootprints && modules.adventures.stampFootprints(data));
  on('pet-follow', (data) => modules.adventures && modules.adventures.setFollowBody && modules.adventures.setFollowBody(data));
  on('pet-pointer', (point) => { if (isObject(point)) state.layout = { ...(state.layout || {}), cursor: point }; });
  on('desktop-active', () => userInput());
  on('pet-grab', () => { userInput(); stopMotion({ restore: false }); });
  on('desktop-click', (data) => modules.life && modules.life.click && modules.life.click(data));
  on('refill', (kind) => modules.life && modules.life.refillBowl && modules.life.refillBowl(isObject(kind) ? kind.kind : kind));
  on('bowl-position', (data) => {
    if (!isObject(data) || typeof data.kind !== 'string') return;
    state.layout = { ...(state.layout || {}), [data.kind]: data.point ?? data };
    if (modules.life && modules.life.moveBowl) modules.life.moveBowl(data.kind, data.point);
  });
  on('activity', onActivity);

  // In-app capture: counting and the pet's mirrored keys.
  const domListeners = [];
  if (target && typeof target.addEventListener === 'function') {
    const capture = (type) => (event) => {
      if (type === 'keydown' && isPrivateKeyTarget(event.target)) return;
      const data = statsEventFromDom(type, event);
      if (data) stats.tracker.handleEvent(type, data);
      const pet = currentPet();
      if (type === 'keydown' && !event.repeat) {
        lifeKeyPress();
        if (!isWindows && state.shortcut && shortcutMatchesKey(state.shortcut.key, event)) state.shortcut.fn();
      }
      if (type === 'mousedown' && !isWindows && event.button === 0) {
        if (modules.life && modules.life.click) modules.life.click({ ctrlKey: event.ctrlKey, altKey: event.altKey, shiftKey: event.shiftKey, metaKey: event.metaKey });
        if (state.shortcut && matchesFeedingClick(state.shortcut.key, event)) state.shortcut.fn();
      }
      if ((type === 'keydown' || type === 'keyup') && data && pet.enabled && !event.repeat) {
        send('input', { type: 'key', scan: data.keycode, down: type === 'keydown' }).catch((e) => log(e));
      }
    };
    for (const type of ['keydown', 'keyup', 'mousedown', 'wheel']) {
      const fn = capture(type);
      target.addEventListener(type, fn, { passive: true });
      domListeners.push([type, fn]);
    }
    const blur = () => {
      stats.tracker.pressedKeys.clear();
      if (currentPet().enabled) send('input', { type: 'clear' }).catch((e) => log(e));
    };
    target.addEventListener('blur', blur);
    domListeners.push(['blur', blur]);
  }

  // --- members -------------------------------------------------------------------
  const allowQuickTest = async () => {
    try {
      const s = await invoke('snapshot');
      return Boolean(s && s.authConfig && s.authConfig.apiEnvKey === 'local');
    } catch (_) {
      return false;
    }
  };
  const lifeSnapshot = () => (modules.life && modules.life.snapshot ? modules.life.snapshot() : { enabled: false });

  const members = {
    syncLife,
    setFootprints: (on) => { if (modules.adventures && modules.adventures.setFootprints) modules.adventures.setFootprints(on); },
    runBuddyV2State,
    restoreInput,
    async getBuddyV2Life() {
      return { ...lifeSnapshot(), allowQuickTest: await allowQuickTest() };
    },
    async configureBuddyV2Life(value) {
      if (!modules.life || !modules.life.configure) throw new Error('小猫生活暂不可用');
      const before = lifeSnapshot().config;
      await modules.life.configure(value);
      try {
        await applyInput(true);
      } catch (error) {
        // The native side refused the new shortcut: the old settings come back.
        if (before !== undefined) await Promise.resolve(modules.life.configure(before)).catch((e) => log(e));
        await applyInput(true).catch((e) => log(e));
        throw error;
      }
      await state.tableReady;
      return { ...lifeSnapshot(), allowQuickTest: await allowQuickTest() };
    },
    async controlBuddyV2Life(action, id) {
      const quick = await allowQuickTest();
      if (!modules.life || !modules.life.command) throw new Error('小猫生活暂不可用');
      const answer = action !== 'debug' || quick ? await modules.life.command(action, id) : null;
      return { ...(isObject(answer) ? answer : lifeSnapshot()), allowQuickTest: quick };
    },
    getBuddyV2Stats() {
      const input = stats.getStats();
      const today = input.today || {};
      const keyMap = today.keyMap || {};
      let topKey = null;
      for (const [key, count] of Object.entries(keyMap)) if (!topKey || count > topKey.count) topKey = { key, count };
      const focusSnapshot = focus.snapshot() || {};
      const life = lifeSnapshot();
      return {
        totals: activityTotals.snapshot(),
        enabled: available(),
        input: {
          ...input,
          today: {
            ...today,
            mouseLeft: today.mouse ? today.mouse.left || 0 : today.mouseLeft || 0,
            mouseRight: today.mouse ? today.mouse.right || 0 : today.mouseRight || 0,
            topKey,
            topShortcut: Array.isArray(today.shortcutTop) ? today.shortcutTop[0] ?? null : null,
          },
        },
        focus: {
          ...focusSnapshot,
          ...(focusSnapshot.config || {}),
          activeTasks: Array.isArray(focusSnapshot.tasks) ? focusSnapshot.tasks.filter((t) => t && t.enabled !== false).length : 0,
        },
        life: {
          enabled: Boolean(modules.life && modules.life.enabled ? modules.life.enabled() : life.enabled),
          meals: life.meals, drinks: life.drinks, mood: life.mood,
          ...(life.companionship || {}),
          relationship: life.relationship && life.relationship.name,
        },
      };
    },
    getStats: stats.getStats,
    getStatsDay: stats.getStatsDay,
    resetStats: stats.resetStats,
    getInputInsights: stats.getInputInsights,
    setStatsRecording: stats.setStatsRecording,
  };

  return {
    members,
    state,
    stats,
    syncLife,
    restoreInput,
    setFootprints: members.setFootprints,
    // A new pet window (created, or reloaded for another pet type) is coming:
    // its first report re-sends what it may have missed.
    petWindowChanged() { state.freshWindow = true; },
    onPetReport(hook) { reportHooks.push(hook); },
    dispose() {
      for (const off of unsubscribe.splice(0)) off();
      for (const [type, fn] of domListeners.splice(0)) target.removeEventListener(type, fn);
    },
  };
}

// A feeding shortcut such as "Ctrl+Alt+F" against a key event (off Windows,
// where no hotkey is registered).
export function shortcutMatchesKey(shortcut, event) {
  if (typeof shortcut !== 'string' || !event || typeof event.code !== 'string') return false;
  const parts = shortcut.split('+').map((p) => p.trim()).filter(Boolean);
  const key = parts.pop();
  if (!key || key.startsWith('Mouse')) return false;
  const mods = [];
  if (event.ctrlKey) mods.push('Ctrl');
  if (event.altKey) mods.push('Alt');
  if (event.metaKey) mods.push('Win');
  if (event.shiftKey) mods.push('Shift');
  const pressed = event.code.replace(/^Key|^Digit/, '');
  return pressed === key && [...mods].sort().join('+') === [...parts].sort().join('+');
}
