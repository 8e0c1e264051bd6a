// The pet's motions in the desktop life driver: starting and stopping window
// play and desktop trips, the feeding walk and the life mood it reacts to.
// Functions of the driver's context (see activity.js).

import { desktopActionOptions } from '../pages/pets/cat/behavior/state-controls.js';
import { isDesktopAdventureId } from '../pages/pets/cat/behavior/desktop-adventures.js';
import { bowlGeometry } from './activity-geometry.js';
import { displayNearest } from '../pages/pets/cat/desktop/window-geometry.js';
import { refresh } from './activity-window.js';

const MOTIONS = ['windowPlay', 'adventures'];

export const motionActive = (ctx) =>
  MOTIONS.some((k) => ctx.modules[k] && ctx.modules[k].active && !ctx.modules[k].complete);
export const strikes = (ctx) => Boolean(ctx.state.lifeMood && ctx.state.lifeMood.strike);
export const userInput = (ctx) => {
  if (ctx.state.idle && ctx.state.idle.input) ctx.state.idle.input();
};
const lifeSpeed = (ctx) =>
  (ctx.modules.life && ctx.modules.life.movementSpeed && ctx.modules.life.movementSpeed()) || 1;

export function onMood(ctx, mood) {
  const { state } = ctx;
  const struck = Boolean(state.lifeMood && state.lifeMood.strike) !== Boolean(mood && mood.strike);
  state.lifeMood = mood;
  if (struck) userInput(ctx);
  if (ctx.available()) ctx.send('life-state', mood).catch((e) => ctx.log(e));
}

export function stopMotion(ctx, options = {}) {
  ctx.state.generation += 1;
  for (const key of ['adventures', 'windowPlay']) {
    const m = ctx.modules[key];
    if (m && (m.active || m.complete) && m.stop) m.stop(options);
  }
}

export function startMotion(ctx, id, settings = {}, seconds) {
  const { modules } = ctx;
  const continuous = seconds !== undefined && seconds !== 0;
  const pet = ctx.currentPet();
  const speed = lifeSpeed(ctx);
  if (isDesktopAdventureId(id)) {
    if (!modules.adventures) throw new Error('桌面动作暂不可用');
    if (modules.windowPlay && modules.windowPlay.active) modules.windowPlay.stop({ restore: !continuous });
    const controls = pet.behavior.stateControls;
    const actual =
      (id === 'desktopRun' || id === 'desktopWander') && controls.runMode === 'follow' ? 'desktopFollow' : id;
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

// --- feeding ---------------------------------------------------------------
// The feeding walk is the adventure "desktopFeed".
const feedingNow = (ctx) => Boolean(ctx.modules.adventures && ctx.modules.adventures.feeding);

function startFeedingWalk(ctx) {
  const speed = lifeSpeed(ctx);
  const footprints = Boolean(ctx.currentPet().behavior.stateControls.footprints);
  ctx.modules.adventures.start('desktopFeed', { speed, footprints });
}

export function stopFeeding(ctx) {
  if (feedingNow(ctx)) ctx.modules.adventures.stop({ restore: false });
  else if (ctx.modules.feeding) ctx.modules.feeding.clear(false);
}

// Food at the cursor ("desktop") or in a bowl, once the layout is fresh.
export function feed(ctx, kind, source, count = 1) {
  const { state, modules } = ctx;
  if (!ctx.available()) throw new Error('请先开启桌面小猫');
  userInput(ctx);
  const generation = state.generation;
  ctx
    .chainTable(async () => {
      const layout = await ctx.table('layout');
      if (!ctx.available() || generation !== state.generation || !layout || !layout.pet) return;
      refresh(ctx, layout);
      if (!modules.feeding || !modules.adventures) return;
      // A bowl the walk lately gave up on is not walked to again until it moves.
      if (source !== 'desktop' && typeof modules.feeding.reachable === 'function' && !modules.feeding.reachable(kind))
        return;
      if (modules.windowPlay && modules.windowPlay.active) modules.windowPlay.stop({ restore: false });
      if (!feedingNow(ctx)) startFeedingWalk(ctx);
      if (source === 'desktop') {
        const cursor = layout.cursor || { x: 0, y: 0 };
        const display = displayNearest(layout.displays, cursor);
        const area = (display && (display.workArea || display.bounds)) || {
          x: cursor.x,
          y: cursor.y,
          width: 0,
          height: 0,
        };
        const x = Math.min(Math.max(cursor.x, area.x + 48), area.x + area.width - 48);
        const y = Math.min(Math.max(cursor.y, area.y + 100), area.y + area.height - 36);
        modules.adventures.feedPortions({ x, y }, count);
      } else if (!bowlGeometry(state.layout, kind) || !modules.adventures.feedBowlPortions(kind, count)) {
        stopFeeding(ctx);
        throw new Error('餐碗尚未显示');
      }
    })
    .catch((error) => ctx.log(error));
}
