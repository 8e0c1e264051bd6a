// Plugs the motion modules into the desktop life driver: window play, the
// feeding walk, desktop trips and the life simulation, each from its `env`
// factory or the built-in one, wired to the driver's context (see
// activity.js). Fills ctx.modules.

import { createLife } from '../pages/pets/cat/desktop/life.js';
import { createFeeding } from '../pages/pets/cat/desktop/feeding.js';
import { createWindowPlay } from '../pages/pets/cat/desktop/window-play.js';
import { createSurfaceWatcher } from '../pages/pets/cat/desktop/surface-watcher.js';
import { createDesktopAdventures } from '../pages/pets/cat/desktop/desktop-adventures.js';
import { bowlGeometry } from './activity-geometry.js';
import { layoutScale, redraw, refresh, sendPose } from './activity-window.js';
import { feed, onMood, stopFeeding } from './activity-motion.js';
import { answerIdle } from './activity-idle.js';

const UNREACHABLE = {
  food: '小猫走不到猫碗，先不吃了；把猫碗挪开一点再试试。',
  water: '小猫走不到水碗，先不喝了；把水碗挪开一点再试试。',
  desktop: '小猫够不到这份猫粮，先不吃了。',
};

const IDLE_FEEDING = { remaining: 0, eating: false, kind: null, foodBowlRemaining: 0 };

function plugWindowPlay(ctx) {
  const { env, state, platform } = ctx;
  const make = typeof env.createWindowPlay === 'function' ? env.createWindowPlay : createWindowPlay;
  return make({
    size: state.size,
    screen: ctx.screen,
    win: ctx.win,
    publish: ctx.publish,
    now: ctx.now,
    send: (pose) => sendPose(ctx, state.idleRequest ? { ...pose, idleRequest: state.idleRequest } : pose),
    onStop: (error) => answerIdle(ctx, error),
    watch: createSurfaceWatcher({
      list: () => ctx.invoke('surfaces', {}),
      setInterval: ctx.setTicker,
      clearInterval: ctx.clearTicker,
    }),
    supported: ctx.isWindows || (typeof platform.supports === 'function' && platform.supports('surfaces')),
    setInterval: ctx.setTicker,
    clearInterval: ctx.clearTicker,
    setTimeout: ctx.setTimer,
    clearTimeout: ctx.clearTimer,
  });
}

function plugFeeding(ctx) {
  const { env, state, modules } = ctx;
  const make = typeof env.createFeeding === 'function' ? env.createFeeding : createFeeding;
  const bowl = (kind) => bowlGeometry(state.layout, kind);
  return make({
    size: state.size,
    win: ctx.win,
    send: (pose) => sendPose(ctx, pose),
    now: ctx.now,
    getBowlBounds: (kind) => bowl(kind),
    getBowlObstacles: () => ['food', 'water'].map(bowl).filter(Boolean),
    props: {
      upsert(pile) {
        const scale = layoutScale(ctx);
        const prior = state.piles.get(pile.id);
        if (prior && prior.progress === pile.progress) return;
        state.piles.set(pile.id, { ...pile, x: pile.x / scale, y: pile.y / scale, scale: (pile.scale ?? 1) / scale });
        redraw(ctx);
      },
      remove(id) {
        if (!state.piles.delete(id)) return;
        redraw(ctx);
      },
    },
    onBowlProgress: (kind, consumeProgress, consuming) =>
      ctx.chainTable(() => ctx.table('progress', { kind, consumeProgress, consuming })).catch((e) => ctx.log(e)),
    onConsumed: (portion) => Boolean(modules.life && modules.life.eaten && modules.life.eaten(portion)),
    onEmpty: () => stopFeeding(ctx),
    onUnreachable: ({ kind, source }) => ctx.publish(UNREACHABLE[source === 'bowl' ? kind : 'desktop']),
  });
}

function plugAdventures(ctx) {
  const { env, state, modules } = ctx;
  const send = (pose) => sendPose(ctx, pose);
  const make = typeof env.createAdventures === 'function' ? env.createAdventures : createDesktopAdventures;
  return make({
    win: ctx.win,
    screen: ctx.screen,
    send,
    publish: ctx.publish,
    feeding: modules.feeding,
    now: ctx.now,
    setInterval: ctx.setTicker,
    clearInterval: ctx.clearTicker,
    stamp(marks) {
      state.trail = true;
      // A mark keeps the time the pet page stamped it with (never later
      // than now), so the props window fades it from when the paw planted.
      const at = ctx.now();
      redraw(
        ctx,
        (marks || []).map((mark) => ({ ...mark, at: Number.isFinite(mark.at) ? Math.min(mark.at, at) : at })),
      );
    },
    clear() {
      if (!state.trail) return;
      state.trail = false;
      redraw(ctx);
    },
  });
}

function plugLife(ctx) {
  const { env, state, modules } = ctx;
  const { send, log } = ctx;
  const feedingStatus = () => {
    const f = modules.feeding;
    return f && typeof f.status === 'function' ? f.status() : { ...IDLE_FEEDING };
  };
  const adventure = (name) => Boolean(modules.adventures && modules.adventures[name]);
  const make = typeof env.createLife === 'function' ? env.createLife : createLife;
  return make({
    initial: ctx.currentPet().life,
    isAvailable: ctx.available,
    now: ctx.now,
    setInterval: ctx.setTicker,
    clearInterval: ctx.clearTicker,
    globalShortcut: {
      register(key, fn) {
        state.shortcut = { key, fn };
        return true;
      },
      unregister(key) {
        if (state.shortcut && state.shortcut.key === key) state.shortcut = null;
      },
    },
    feeding: feedingStatus,
    feed: (count) => feed(ctx, 'food', 'desktop', count),
    feedBowl: (count) => feed(ctx, 'food', 'bowl', count),
    drinkBowl: (count) => feed(ctx, 'water', 'bowl', count),
    stopFeeding: () => stopFeeding(ctx),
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
    onBowlsChange: (payload) =>
      ctx
        .chainTable(async () => {
          const answer = await ctx.table('bowls', payload);
          if (answer && answer.pet) refresh(ctx, answer);
          else if (state.layout) {
            delete state.layout.food;
            delete state.layout.water;
          }
          return answer;
        })
        .catch((e) => log(e)),
    onMoodState: (mood) => onMood(ctx, mood),
    save: (life) => ctx.save('pet', { life }),
    publish: (text) => log(text),
  });
}

export function plugModules(ctx) {
  const { modules } = ctx;
  modules.windowPlay = plugWindowPlay(ctx);
  modules.feeding = plugFeeding(ctx);
  modules.adventures = plugAdventures(ctx);
  modules.life = plugLife(ctx);
}
