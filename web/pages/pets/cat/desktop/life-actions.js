// The life mode's actions at a given time: food through the feeding
// shortcut, the bowls, the life page's commands and the pet's reports.
// Steps of the life state (see life-state.js); a refused action throws its
// message and leaves the stored life unchanged.

import { isPlainObject, isFiniteNumber } from '../core/values.js';
import { LIFE_ENERGY_KEYPRESS_COST, LIFE_FOOD_GAIN, LIFE_WATER_GAIN, LIFE_ITEMS } from '../behavior/life.js';
import {
  AUTO_SLEEP_COOLDOWN_MS,
  CAP,
  DRAG_GRACE_MS,
  LIFE_QUEUE_LIMIT,
  LIFE_RECENT_MS,
  LIFE_WANT_BELOW,
  PET_REWARD_MS,
  SLEEP_POSE,
  asleepNow,
  bowlEnabled,
  busy,
  commit,
  fail,
  feedingStatus,
  interacting,
  meter,
  persist,
  running,
  strikeReason,
} from './life-state.js';
import { addHistory, advance, reward } from './life-meters.js';
import { emitBowls, emitMood, snapshot } from './life-view.js';
import { errorText } from '../../../../utils/values.js';

export const NOT_RUNNING = '请先开启生活模式和桌面小猫。';
const BUSY = '小猫正在忙，稍等它完成当前动作。';
const METER_NAMES = { satiety: '干饭值', hydration: '喝水值', happiness: '开心度', energy: '精力值' };
export const WORDS = {
  food: {
    off: '请先开启猫碗开关。',
    full: `猫碗已经装满啦（${CAP} / ${CAP} 份）。`,
    empty: '猫碗已经是空的啦。',
    idle: (n) => `已往猫碗加入 1 份猫粮（当前 ${n} / ${CAP} 份），开启生活模式和桌面小猫后会去吃。`,
    going: (n) => `已加猫粮（${n} / ${CAP} 份），小猫正走向猫碗。`,
    sated: (n) => `已加猫粮（${n} / ${CAP} 份），小猫现在还不饿，饿了会自己去吃。`,
    added: (n) => `已往猫碗加入 1 份猫粮（当前 ${n} / ${CAP} 份）。`,
    removed: (n) => `已减少 1 份猫粮（剩余 ${n} / ${CAP} 份）。`,
    back: '小猫吃饱啦，回来接着上班！',
  },
  water: {
    off: '请先开启水碗开关。',
    full: `水碗已经倒满啦（${CAP} / ${CAP} 份）。`,
    empty: '水碗已经是空的啦。',
    idle: (n) => `已往水碗加入 1 份水（当前 ${n} / ${CAP} 份），开启生活模式和桌面小猫后会去喝。`,
    going: (n) => `已加水（${n} / ${CAP} 份），小猫正走向水碗。`,
    sated: (n) => `已加水（${n} / ${CAP} 份），小猫现在不渴，渴了会自己去喝。`,
    added: (n) => `已往水碗加入 1 份水（当前 ${n} / ${CAP} 份）。`,
    removed: (n) => `已减少 1 份水（剩余 ${n} / ${CAP} 份）。`,
    back: '小猫喝饱啦，回来接着上班！',
  },
};

// --- the feeding shortcut --------------------------------------------------------------
export function dropFood(s, t) {
  const { host } = s;
  if (!running(s)) fail(NOT_RUNNING);
  if (host.isPooping()) fail('小猫正在拉屎，等结束后再投喂。');
  if (interacting(s, t)) fail('小猫正在和你互动，稍等一下再投喂。');
  const f = feedingStatus(s);
  const { dropMode, dropTarget } = s.life.config;
  if (f.remaining > 0 && dropMode === 'single') fail('小猫正在吃上一份猫粮，请吃完后再投喂。');
  if (dropTarget === 'bowl') {
    commit(s, t, () => {
      if (!s.life.config.foodBowlEnabled) fail('当前投喂位置为猫碗，请先开启猫碗开关或切换为投放到桌面。');
      if (s.life.bowls.food.amount >= CAP) fail(WORDS.food.full);
      s.life.bowls.food.amount += 1;
    });
    emitBowls(s, t, 'food');
    if ((f.remaining === 0 || dropMode === 'multiple') && f.foodBowlRemaining < s.life.bowls.food.amount)
      host.feedBowl(1);
  } else {
    if (f.remaining + 1 > LIFE_QUEUE_LIMIT) fail('还有猫粮没吃完，最多可排队 20 份。');
    host.feed(1);
  }
  return snapshot(s, t);
}

// --- bowls -------------------------------------------------------------------------------
export function addToBowl(s, t, kind) {
  const words = WORDS[kind];
  commit(s, t, () => {
    if (!bowlEnabled(s, kind)) fail(words.off);
    if (s.life.bowls[kind].amount >= CAP) fail(words.full);
    s.life.bowls[kind].amount += 1;
  });
  emitBowls(s, t, kind);
  const amount = s.life.bowls[kind].amount;
  if (!running(s)) return words.idle(amount);
  const level = kind === 'food' ? s.life.satiety : s.life.hydration;
  if (level >= LIFE_WANT_BELOW) return words.sated(amount);
  if (!busy(s, t) && (!asleepNow(s, t) || s.life.energy >= 25)) {
    if (kind === 'food') s.host.feedBowl(1);
    else s.host.drinkBowl(1);
    return words.going(amount);
  }
  return words.added(amount);
}

export function takeFromBowl(s, t, kind) {
  const words = WORDS[kind];
  commit(s, t, () => {
    if (s.life.bowls[kind].amount <= 0) fail(words.empty);
    s.life.bowls[kind].amount -= 1;
  });
  emitBowls(s, t);
  return words.removed(s.life.bowls[kind].amount);
}

// The bowl windows' own refill button: the notice is published.
export function refillBowl(s, t, kind) {
  try {
    if (kind !== 'food' && kind !== 'water') fail('未知碗操作。');
    s.host.publish(addToBowl(s, t, kind));
    return snapshot(s, t);
  } catch (error) {
    s.host.publish(errorText(error));
    return null;
  }
}

// A bowl window was dragged to a point of the screen.
export function moveBowl(s, t, kind, point) {
  if ((kind !== 'food' && kind !== 'water') || !isPlainObject(point)) return;
  if (!isFiniteNumber(point.x) || !isFiniteNumber(point.y)) return;
  s.life.bowls[kind].x = Math.round(point.x);
  s.life.bowls[kind].y = Math.round(point.y);
  persist(s, t);
}

// Typing tires the cat a little.
export function keyPress(s) {
  if (running(s)) s.life.energy = meter(s.life.energy - LIFE_ENERGY_KEYPRESS_COST);
}

// --- the life page's actions --------------------------------------------------------------
function debug(s, t, id) {
  const match = typeof id === 'string' ? /^(satiety|hydration|happiness|energy):([+-]\d+)$/.exec(id) : null;
  if (!match) fail('未知调试操作。');
  const [, key, step] = match;
  commit(s, t, () => {
    s.life[key] = meter(s.life[key] + Number(step));
  });
  emitMood(s, t, true);
  return `已调整${METER_NAMES[key]}（当前 ${Math.round(s.life[key])} / 100）。`;
}

function interactWith(s, t, id) {
  const { host } = s;
  if (!['pet', 'play', 'rest'].includes(id)) fail('未知互动。');
  if (!running(s)) fail(NOT_RUNNING);
  if (host.isPooping() || feedingStatus(s).remaining > 0 || interacting(s, t)) fail(BUSY);
  if (id === 'rest') {
    if (asleepNow(s, t)) {
      s.autoSlept = false;
      s.autoSleepCooldownUntil = t + AUTO_SLEEP_COOLDOWN_MS;
      host.wake();
      return '已叫醒小猫。';
    }
    host.sleep(SLEEP_POSE);
    return '小猫去打盹休息啦，精力会慢慢恢复。';
  }
  if (id === 'play' && s.life.energy < 15) fail('小猫太困了，先让它打个盹恢复精力再玩吧。');
  const pet = id === 'pet';
  const rewarded = commit(s, t, () => {
    host.interact(id);
    s.interactionUntil = t + (pet ? 3000 : 8000);
    s.life.happiness = meter(s.life.happiness + (pet ? 10 : 15));
    s.life.energy = meter(s.life.energy - (pet ? 1 : 8));
    return reward(s, id, t);
  });
  return rewarded
    ? '小猫收到了你的心意，开心度、亲密度和心意值都增加了。'
    : '小猫很喜欢你的陪伴，开心度提升了；本次处于奖励冷却中或今日次数已满。';
}

const findItem = (id) => LIFE_ITEMS.find((item) => item.id === id) || fail('未知物品。');

function redeem(s, t, id) {
  const item = findItem(id);
  const c = s.life.companionship;
  if (c.bond < item.bond) fail('亲密度还未达到解锁条件。');
  if (c.hearts < item.price) fail('心意值不足，陪伴小猫可以获得。');
  if (item.kind === 'badge' && c.inventory[id] >= 1) fail('已经拥有这枚徽章。');
  if (item.kind !== 'badge' && c.inventory[id] >= 99) fail('背包里这件物品已满。');
  commit(s, t, () => {
    const k = s.life.companionship;
    k.hearts -= item.price;
    k.inventory[id] += 1;
    addHistory(s, `兑换了${item.name}，心意值 −${item.price}`, t);
  });
  return `${item.name}已放入背包。`;
}

function useItem(s, t, id) {
  const item = findItem(id);
  if (!(s.life.companionship.inventory[id] > 0)) fail('背包中没有这件物品。');
  if (item.kind === 'badge') {
    const shown = s.life.companionship.badge === id;
    commit(s, t, () => {
      s.life.companionship.badge = shown ? null : id;
    });
    return shown ? '已收起关系徽章。' : '已展示关系徽章。';
  }
  if (!running(s) || busy(s, t)) fail('请在生活模式和桌面小猫开启、且小猫空闲时使用猫粮。');
  const toBowl = s.life.config.dropTarget === 'bowl';
  commit(s, t, () => {
    if (toBowl) {
      if (!s.life.config.foodBowlEnabled) fail('当前投喂位置为猫碗，请先开启猫碗开关或切换为投放到桌面。');
      if (s.life.bowls.food.amount >= CAP) fail(WORDS.food.full);
      s.life.bowls.food.amount += 1;
    }
    s.life.companionship.inventory[id] -= 1;
    addHistory(s, toBowl ? `将${item.name}加入猫碗` : `使用了${item.name}`, t);
  });
  try {
    if (toBowl) {
      emitBowls(s, t, 'food');
      s.host.feedBowl(1);
    } else {
      s.host.feed(1);
    }
  } catch (error) {
    commit(s, t, () => {
      if (toBowl) s.life.bowls.food.amount = Math.max(0, s.life.bowls.food.amount - 1);
      s.life.companionship.inventory[id] += 1;
      addHistory(s, '猫粮投放失败，已退回背包', t);
    });
    if (toBowl) emitBowls(s, t);
    throw error;
  }
  return toBowl ? '爱心猫粮已加入猫碗，小猫会走过去吃。' : '爱心猫粮已投放，小猫会走过去吃。';
}

// One action of the life page → its snapshot with the notice to show.
export function command(s, t, action, id) {
  let notice;
  switch (action) {
    case 'bowl':
      if (id === 'add-food') notice = addToBowl(s, t, 'food');
      else if (id === 'add-water') notice = addToBowl(s, t, 'water');
      else if (id === 'remove-food') notice = takeFromBowl(s, t, 'food');
      else if (id === 'remove-water') notice = takeFromBowl(s, t, 'water');
      else fail('未知碗操作。');
      break;
    case 'debug':
      notice = debug(s, t, id);
      break;
    case 'interact':
      notice = interactWith(s, t, id);
      break;
    case 'redeem':
      notice = redeem(s, t, id);
      break;
    case 'use':
      notice = useItem(s, t, id);
      break;
    default:
      fail('未知生活操作。');
  }
  return { ...snapshot(s, t), notice };
}

// --- reports of the pet and the feeding walk ---------------------------------------------
export function sample(s, t, flags) {
  if (!isPlainObject(flags)) return;
  const prev = s.activity;
  const age = t - s.activityAt;
  if (s.autoSlept && prev && prev.asleep && !flags.asleep) {
    s.autoSlept = false;
    s.autoSleepCooldownUntil = t + AUTO_SLEEP_COOLDOWN_MS;
  }
  if (running(s) && prev && prev.petting && flags.petting && age >= 1 && age <= LIFE_RECENT_MS && !interacting(s, t)) {
    s.petMs += age;
    if (s.petMs >= PET_REWARD_MS) {
      s.petMs = 0;
      commit(s, t, () => {
        s.life.happiness = meter(s.life.happiness + 8);
        reward(s, 'pet', t);
      });
    }
  } else {
    s.petMs = 0;
  }
  if (flags.dragging) s.dragGraceUntil = t + DRAG_GRACE_MS;
  s.activity = {
    happy: Boolean(flags.happy),
    angry: Boolean(flags.angry),
    petting: Boolean(flags.petting),
    awake: flags.awake === undefined ? undefined : Boolean(flags.awake),
    asleep: Boolean(flags.asleep),
    dragging: Boolean(flags.dragging),
  };
  s.activityAt = t;
}

// A portion was finished; answers whether pooping starts.
export function eaten(s, t, portion) {
  if (!running(s) || !isPlainObject(portion)) return false;
  advance(s, t);
  const { host } = s;
  const state = s.life;
  const water = portion.kind === 'water';
  const fromBowl = portion.source === 'bowl';
  if (water) {
    state.hydration = meter(state.hydration + LIFE_WATER_GAIN);
    state.happiness = meter(state.happiness + 5);
    state.energy = meter(state.energy - 1);
    state.drinks = Math.min(Number.MAX_SAFE_INTEGER, state.drinks + 1);
    state.lastDrankAt = t;
    if (fromBowl) state.bowls.water.amount = Math.max(0, state.bowls.water.amount - 1);
    reward(s, 'drink', t);
  } else {
    state.satiety = meter(state.satiety + LIFE_FOOD_GAIN);
    state.happiness = meter(state.happiness + 6);
    state.energy = meter(state.energy - 2);
    state.meals = Math.min(Number.MAX_SAFE_INTEGER, state.meals + 1);
    state.lastFedAt = t;
    if (fromBowl) state.bowls.food.amount = Math.max(0, state.bowls.food.amount - 1);
    reward(s, 'meal', t);
  }
  persist(s, t);
  emitBowls(s, t);
  emitMood(s, t, true);
  if (s.strikeSlept && !strikeReason(s)) {
    s.strikeSlept = false;
    if (asleepNow(s, t)) host.wake();
    host.publish(WORDS[water ? 'water' : 'food'].back);
  }
  if (water || s.life.satiety !== 100 || host.isPooping()) return false;
  try {
    host.poop();
    return true;
  } catch (error) {
    host.publish(errorText(error));
    return false;
  }
}
