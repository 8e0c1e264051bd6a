// What the desktop life driver listens to: the relayed reports of the pet
// window and the tracking loop, and the main window's own keys and clicks
// (counted, and mirrored to the pet). Wired to the driver's context (see
// activity.js); → dispose().

import { isObject } from '../utils/values.js';
import { statsEventFromDom, isPrivateKeyTarget } from '../utils/stats.js';
import { shortcutMatchesKey } from './activity-geometry.js';
import { stopMotion, userInput } from './activity-motion.js';
import { onIdleRequest } from './activity-idle.js';

export const ACTIVITY_SAVE_MS = 10000;

function onActivity(ctx, status) {
  const { state, modules } = ctx;
  if (!isObject(status)) return;
  ctx.activityTotals.sample(status, ctx.now());
  if (modules.life && modules.life.sample) modules.life.sample(status);
  if (ctx.available() && state.lifeMood && Boolean(status.strike) !== Boolean(state.lifeMood.strike)) {
    ctx.send('life-state', state.lifeMood).catch((e) => ctx.log(e));
  } else if (state.freshWindow && ctx.available() && state.lifeMood) {
    // The first life state may have been sent before the new page listened.
    ctx.send('life-state', state.lifeMood).catch((e) => ctx.log(e));
  }
  if (state.freshWindow) {
    state.freshWindow = false;
    for (const hook of ctx.reportHooks) hook();
  }
  const t = ctx.now();
  if (t - state.lastActivitySave >= ACTIVITY_SAVE_MS) {
    state.lastActivitySave = t;
    ctx.save('pet', { activityStats: ctx.activityTotals.snapshot() }).catch((e) => ctx.log(e));
  }
}

function listenRelayed(ctx, unsubscribe) {
  const { state, modules, stats, log } = ctx;
  const on = (name, fn) => {
    const off = ctx.listen(name, (payload) => {
      try {
        const result = fn(payload);
        if (result && typeof result.catch === 'function') result.catch((e) => log(e));
      } catch (error) {
        log(error);
      }
    });
    if (typeof off === 'function') unsubscribe.push(off);
  };
  const lifeKeyPress = () => {
    if (modules.life && modules.life.onKeyPress) modules.life.onKeyPress();
  };

  on('feeding-hotkey', () => {
    if (state.shortcut) state.shortcut.fn();
  });
  // A counted key press reaches the live pet as a tap from the native side
  // with this event, so the page does not send it back.
  on('background-count', (payload) => {
    if (isObject(payload) && payload.keyboard && ctx.currentPet().enabled) lifeKeyPress();
    stats.backgroundCount(payload);
  });
  on('pet-idle', (request) => onIdleRequest(ctx, request));
  on('pet-anchor', (data) => modules.feeding && modules.feeding.setAnchor && modules.feeding.setAnchor(data));
  on('pet-foot', (data) => modules.windowPlay && modules.windowPlay.setFoot && modules.windowPlay.setFoot(data));
  on(
    'pet-prints',
    (data) => modules.adventures && modules.adventures.stampFootprints && modules.adventures.stampFootprints(data),
  );
  on(
    'pet-follow',
    (data) => modules.adventures && modules.adventures.setFollowBody && modules.adventures.setFollowBody(data),
  );
  on('pet-pointer', (point) => {
    if (isObject(point)) state.layout = { ...(state.layout || {}), cursor: point };
  });
  on('desktop-active', () => userInput(ctx));
  on('pet-grab', () => {
    userInput(ctx);
    stopMotion(ctx, { restore: false });
  });
  on('desktop-click', (data) => modules.life && modules.life.click && modules.life.click(data));
  on(
    'refill',
    (kind) => modules.life && modules.life.refillBowl && modules.life.refillBowl(isObject(kind) ? kind.kind : kind),
  );
  on('bowl-position', (data) => {
    if (!isObject(data) || typeof data.kind !== 'string') return;
    state.layout = { ...(state.layout || {}), [data.kind]: data.point ?? data };
    if (modules.life && modules.life.moveBowl) modules.life.moveBowl(data.kind, data.point);
  });
  on('activity', (status) => onActivity(ctx, status));
  return lifeKeyPress;
}

// In-app capture: counting and the pet's mirrored keys.
function listenDom(ctx, lifeKeyPress, domListeners) {
  const { target, state, modules, stats, isWindows, log } = ctx;
  if (!target || typeof target.addEventListener !== 'function') return;
  const capture = (type) => (event) => {
    // Keys typed into a password or code field are neither counted nor
    // mirrored to the pet, pressed or released.
    if ((type === 'keydown' || type === 'keyup') && isPrivateKeyTarget(event.target)) return;
    const data = statsEventFromDom(type, event);
    if (data) stats.tracker.handleEvent(type, data);
    const pet = ctx.currentPet();
    if (type === 'keydown' && !event.repeat) {
      lifeKeyPress();
      if (!isWindows && state.shortcut && shortcutMatchesKey(state.shortcut.key, event)) state.shortcut.fn();
    }
    // A feeding shortcut on the mouse is never registered: the life rules
    // match it on the click themselves.
    if (type === 'mousedown' && !isWindows && event.button === 0 && modules.life && modules.life.click) {
      modules.life.click({
        ctrlKey: event.ctrlKey,
        altKey: event.altKey,
        shiftKey: event.shiftKey,
        metaKey: event.metaKey,
      });
    }
    if ((type === 'keydown' || type === 'keyup') && data && pet.enabled && !event.repeat) {
      ctx.send('input', { type: 'key', scan: data.keycode, down: type === 'keydown' }).catch((e) => log(e));
    }
  };
  for (const type of ['keydown', 'keyup', 'mousedown', 'wheel']) {
    const fn = capture(type);
    target.addEventListener(type, fn, { passive: true });
    domListeners.push([type, fn]);
  }
  const blur = () => {
    stats.tracker.pressedKeys.clear();
    if (ctx.currentPet().enabled) ctx.send('input', { type: 'clear' }).catch((e) => log(e));
  };
  target.addEventListener('blur', blur);
  domListeners.push(['blur', blur]);
}

export function listenAll(ctx) {
  const unsubscribe = [];
  const domListeners = [];
  const lifeKeyPress = listenRelayed(ctx, unsubscribe);
  listenDom(ctx, lifeKeyPress, domListeners);
  return () => {
    for (const off of unsubscribe.splice(0)) off();
    for (const [type, fn] of domListeners.splice(0)) ctx.target.removeEventListener(type, fn);
  };
}
