// The pet page's window-action requests, the desktop input options and the
// (re)start of the desktop life with its long idle. Functions of the
// driver's context (see activity.js).

import { isObject, errorText } from '../utils/values.js';
import { isDesktopAdventureId } from '../pages/pets/cat/behavior/desktop-adventures.js';
import { createLongIdle } from '../pages/pets/cat/desktop/long-idle.js';
import { resolveLongIdle } from '../pages/pets/cat/behavior/long-idle.js';
import { requestedWindowAction } from './activity-geometry.js';
import { refresh } from './activity-window.js';
import { motionActive, startMotion, stopMotion, strikes } from './activity-motion.js';

// --- the pet page's window-action requests ---------------------------------
export function answerIdle(ctx, error) {
  const token = ctx.state.idleRequest;
  if (token === null) return;
  ctx.state.idleRequest = null;
  const data = error ? { token, error: errorText(error) } : { token };
  ctx.send('idle-done', data).catch((e) => ctx.log(e));
}

const refuse = (ctx, token, text) => ctx.send('idle-done', { token, error: text }).catch((e) => ctx.log(e));
const busy = (ctx) =>
  strikes(ctx) ||
  ctx.state.idleRequest !== null ||
  !ctx.available() ||
  Boolean(ctx.modules.windowPlay && ctx.modules.windowPlay.active) ||
  Boolean(ctx.modules.adventures && ctx.modules.adventures.active);

export async function onIdleRequest(ctx, request) {
  const { state, modules } = ctx;
  if (!isObject(request)) return;
  const { token } = request;
  if (request.cancel) {
    if (token === state.idleRequest && modules.windowPlay) modules.windowPlay.stop({ restore: true });
    return;
  }
  const action = requestedWindowAction(request.id);
  if (!action || typeof request.seconds !== 'number' || !Number.isFinite(request.seconds)) {
    refuse(ctx, token, '无效的窗口动作');
    return;
  }
  if (busy(ctx)) {
    refuse(ctx, token, '正在执行其他动作');
    return;
  }
  if (!modules.windowPlay) {
    refuse(ctx, token, '窗口动作暂不可用');
    return;
  }
  state.idleRequest = token;
  let layout = null;
  try {
    layout = await ctx.table('layout');
  } catch (error) {
    ctx.log(error);
  }
  if (state.idleRequest !== token) return;
  state.idleRequest = null;
  if (busy(ctx) || !layout || !layout.pet) {
    refuse(ctx, token, '窗口动作已中断');
    return;
  }
  state.idleRequest = token;
  refresh(ctx, layout);
  try {
    // Not a long-idle step: the stay ends the play, which answers the request.
    modules.windowPlay.start(action, {
      ...ctx.currentPet().behavior.stateControls,
      windowStay: request.seconds,
      idle: true,
    });
  } catch (error) {
    answerIdle(ctx, error);
  }
}

export function idleBlockReason(ctx) {
  if (!ctx.available()) return '桌面小猫已关闭';
  if (strikes(ctx)) return '小猫正在罢工';
  if (!ctx.state.bounds) return '尚未取得小猫窗口位置';
  if (motionActive(ctx)) return '正在执行其他动作';
  return null;
}

// --- input options -----------------------------------------------------------
export async function applyInput(ctx, withKey = true) {
  if (!ctx.isWindows) return;
  const pet = ctx.currentPet();
  const { stats, state } = ctx;
  await ctx.invoke('desktop_input', {
    count: Boolean(stats && stats.tracker.recording && stats.background),
    pet: Boolean(pet.enabled),
    key: withKey && state.shortcut ? state.shortcut.key : null,
  });
}

// --- desktop life -----------------------------------------------------------
export async function syncLife(ctx) {
  const { state, modules, env } = ctx;
  if (state.idle && state.idle.dispose) state.idle.dispose();
  state.idle = null;
  stopMotion(ctx, { restore: false });
  if (!ctx.available()) {
    if (modules.life && modules.life.pause) modules.life.pause();
    ctx.activityTotals.stop(ctx.now());
    await applyInput(ctx, true).catch((error) => ctx.log(error));
    await state.tableReady;
    return;
  }
  try {
    refresh(ctx, await ctx.table('layout'));
  } catch (error) {
    ctx.log(error);
  }
  if (modules.life && modules.life.sync) modules.life.sync();
  await state.tableReady;
  try {
    await applyInput(ctx, true);
  } catch (error) {
    if (modules.life && modules.life.shortcutFailed) modules.life.shortcutFailed(errorText(error));
    await applyInput(ctx, false).catch((e) => ctx.log(e));
  }
  const makeLongIdle = typeof env.createLongIdle === 'function' ? env.createLongIdle : createLongIdle;
  let resolvedFor = {};
  let resolvedConfig = null;
  const playing = (key) => ['windowPlay', 'adventures'].some((k) => modules[k] && modules[k][key]);
  // The motion that plays the running step: only its own end completes the
  // step. Window play stays complete after its jump home, and that must not
  // end the trip that follows it before it moved.
  let stepMotion = null;
  const stepComplete = () => {
    const m = stepMotion && modules[stepMotion];
    return Boolean(m && m.complete);
  };
  state.idle = makeLongIdle({
    // Read on every 100 ms tick: resolved again only when the behaviour
    // object is replaced (the settings replace it; nothing edits it in place).
    getConfig: () => {
      const behavior = ctx.currentPet().behavior;
      if (behavior !== resolvedFor) {
        resolvedFor = behavior;
        resolvedConfig = resolveLongIdle(behavior);
      }
      return resolvedConfig;
    },
    // Inactivity counts from the driver's inputs ("desktop-active" and the rest).
    idleSeconds: () => Infinity,
    isBlocked: () => strikes(ctx) || !ctx.available() || !state.bounds || motionActive(ctx),
    blockReason: () => idleBlockReason(ctx),
    isPlaying: () => playing('active'),
    isComplete: stepComplete,
    prepareStart: () => ctx.table('layout'),
    start: (id, config, seconds, layout) => {
      // A hand-over between steps comes without a layout: the motion holds the window.
      if (layout !== undefined) {
        if (!layout || !layout.pet) throw new Error('桌面小猫已关闭');
        refresh(ctx, layout);
      }
      stepMotion = isDesktopAdventureId(id) ? 'adventures' : 'windowPlay';
      return startMotion(ctx, id, { ...config.settings }, seconds);
    },
    stop: (options) => {
      stepMotion = null;
      stopMotion(ctx, options);
    },
    finish: (next) => {
      if (modules.windowPlay && modules.windowPlay.active) modules.windowPlay.finish(next);
      else if (modules.adventures && modules.adventures.finish) modules.adventures.finish(next);
    },
    // Window play keeps its last error after it stopped; a trip reports none.
    getActionStatus: (step) =>
      isDesktopAdventureId(step.id) || !modules.windowPlay ? null : modules.windowPlay.status(),
    publish: ctx.publish,
    onProgress: (longIdlePlayback) => {
      ctx.currentPet().longIdlePlayback = longIdlePlayback;
      ctx.dispatch('buddy', { runtimeOnly: true, longIdlePlayback });
    },
    now: ctx.now,
    random: env.random || Math.random,
    setInterval: ctx.setTicker,
    clearInterval: ctx.clearTicker,
  });
}
