// The pet's life in the life mode, run by the main window's desktop life
// driver: the four meters over time, the two bowls, meals and drinks, the
// feeding shortcut, strikes and naps, trips to the bowls, pooping after a
// full meal and the companionship rewards and items. No DOM: the clock, the
// timer, the shortcut registry, storage and every effect on the pet are the
// driver's callbacks.
//
// createLife(options) → { snapshot, configure, command, drop, sync, pause,
//   shortcutFailed, bowlsState, moveBowl, refillBowl, enabled, audio,
//   movementSpeed, onKeyPress, click, sample, eaten }

import { clamp } from '../core/math.js';
import { isPlainObject, isFiniteNumber } from '../core/values.js';
import {
  LIFE_FOOD_GAIN, LIFE_WATER_GAIN, LIFE_BOWL_CAPACITY, LIFE_HUNGER_PER_MINUTE, LIFE_HUNGER_MOVE_PER_MINUTE,
  LIFE_THIRST_PER_MINUTE, LIFE_THIRST_MOVE_PER_MINUTE, LIFE_HAPPINESS_DECAY_PER_MINUTE,
  LIFE_HAPPINESS_MOVE_GAIN_PER_MINUTE, LIFE_ENERGY_DECAY_PER_MINUTE, LIFE_ENERGY_MOVE_DECAY_PER_MINUTE,
  LIFE_ENERGY_KEYPRESS_COST, LIFE_ENERGY_SLEEP_RECOVERY_PER_MINUTE, LIFE_DROWSY_THRESHOLD,
  LIFE_AUTO_SLEEP_THRESHOLD, LIFE_STRIKE_THRESHOLD, LIFE_STRIKE_RECOVER_ENERGY, LIFE_AUTO_BOWL_THRESHOLD,
  FEEDING_SHORTCUT_HINT, LIFE_REWARDS, LIFE_ITEMS, normalizeLife, validFeedingShortcut, matchesFeedingClick,
  lifeMovementSpeed, lifeStatusLabels, relationship,
} from '../behavior/life.js';
import { COMPANION_COUNT_MAX, COMPANY_REWARD_MS, LIFE_HISTORY_LIMIT } from '../behavior/companionship.js';
import { errorText } from '../../../../utils/values.js';

export const LIFE_TICK_MS = 1000;
export const LIFE_SAVE_MS = 60000;
export const LIFE_MAX_STEP_MS = 5000;
export const LIFE_RECENT_MS = 2000;
export const LIFE_QUEUE_LIMIT = 20;
export const LIFE_EXHAUSTED_ENERGY = 10;
export const LIFE_WAKE_ENERGY = 95;
export const LIFE_WANT_BELOW = 85;
export const PET_REWARD_MS = 3000;
const AUTO_SLEEP_COOLDOWN_MS = 60000;
const BOWL_COOLDOWN_MS = 8000;
const YAWN_EVERY_MS = 45000;
const DRAG_GRACE_MS = 3000;
const SLEEP_POSE = 'sleepProne';
const METER_NAMES = { satiety: '干饭值', hydration: '喝水值', happiness: '开心度', energy: '精力值' };
const CAP = LIFE_BOWL_CAPACITY;

const NOT_RUNNING = '请先开启生活模式和桌面小猫。';
const BUSY = '小猫正在忙，稍等它完成当前动作。';
const WORDS = {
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
const STRIKE_WORDS = {
  hungry: '小猫饿坏了，躺平罢工不敲键盘啦！快给它喂点猫粮吧。',
  thirsty: '小猫渴坏了，躺平罢工不敲键盘啦！快给它加点水吧。',
  tired: '小猫累坏了，躺平罢工休息中，等恢复精力再上班。',
};
const STRIKE_MOODS = { hungry: '饿坏罢工', thirsty: '渴坏罢工', tired: '累瘫罢工' };
const IDLE_FEEDING = Object.freeze({ remaining: 0, eating: false, kind: null, foodBowlRemaining: 0 });

const fail = (text) => { throw new Error(text); };
const copy = (value) => JSON.parse(JSON.stringify(value));
const meter = (value) => clamp(value, 0, 100);

// The local calendar day of a time, as the key of the daily reward counters.
export function lifeDayKey(time) {
  const d = new Date(time);
  return `${d.getFullYear()}-${d.getMonth() + 1}-${d.getDate()}`;
}

export function createLife(options = {}) {
  const noop = () => {};
  const {
    globalShortcut = { register: () => true, unregister: noop },
    initial = null,
    isAvailable = () => true,
    feeding = () => IDLE_FEEDING,
    feed = noop, feedBowl = noop, drinkBowl = noop,
    poop = noop, isPooping = () => false, isMoving = () => false,
    interact = noop, sleep = noop, wake = noop, yawn = noop,
    onBowlsChange = noop, onMoodState = noop, stopFeeding = noop,
    save = noop, publish = noop,
    now = () => Date.now(),
  } = options;
  const startTimer = options.setInterval || ((fn, ms) => setInterval(fn, ms));
  const stopTimer = options.clearInterval || ((handle) => clearInterval(handle));

  let state = normalizeLife(initial);
  const rt = {
    registered: null,
    shortcutError: null,
    lastAt: now(),
    savedAt: now(),
    timer: null,
    activity: null,
    activityAt: 0,
    petMs: 0,
    interactionUntil: 0,
    lastYawnAt: -Infinity,
    autoSleepCooldownUntil: 0,
    bowlAutoCooldownUntil: 0,
    autoSlept: false,
    strikeSlept: false,
    tiredStrike: false,
    dragGraceUntil: 0,
    lastMoodKey: null,
  };

  // --- small readers ---------------------------------------------------------------
  const running = () => state.config.enabled === true && Boolean(isAvailable());
  const recent = () => (rt.activity && now() - rt.activityAt < LIFE_RECENT_MS ? rt.activity : null);
  const asleepNow = () => Boolean(recent() && recent().asleep);
  const interacting = () => now() < rt.interactionUntil;
  function feedingStatus() {
    const s = feeding();
    return isPlainObject(s) ? { ...IDLE_FEEDING, ...s } : IDLE_FEEDING;
  }
  const bowlEnabled = (kind) => (kind === 'food' ? state.config.foodBowlEnabled : state.config.waterBowlEnabled);

  function strikeReason() {
    if (!running()) return null;
    if (state.energy <= LIFE_STRIKE_THRESHOLD) rt.tiredStrike = true;
    else if (state.energy > LIFE_STRIKE_RECOVER_ENERGY) rt.tiredStrike = false;
    if (state.satiety <= LIFE_STRIKE_THRESHOLD) return 'hungry';
    if (state.hydration <= LIFE_STRIKE_THRESHOLD) return 'thirsty';
    return rt.tiredStrike ? 'tired' : null;
  }

  // --- saving and commits ------------------------------------------------------------
  function persist() {
    rt.savedAt = now();
    try {
      const result = save(copy(state));
      if (result && typeof result.catch === 'function') result.catch((error) => publish(errorText(error)));
    } catch (error) {
      publish(errorText(error));
    }
  }

  // A change of the stored state: all of it or nothing, saved on success.
  function commit(change) {
    const before = copy(state);
    try {
      const result = change();
      persist();
      return result;
    } catch (error) {
      state = before;
      throw error;
    }
  }

  // --- meters over time ----------------------------------------------------------------
  function advance() {
    const t = now();
    const elapsed = clamp(t - rt.lastAt, 0, LIFE_MAX_STEP_MS);
    rt.lastAt = t;
    if (!running() || !(elapsed > 0)) return;
    const minutes = elapsed / 60000;
    const r = recent();
    const asleep = Boolean(r && r.asleep);
    const moving = !asleep && Boolean(isMoving());
    const rate = (rest, move) => (asleep ? rest * 0.5 : moving ? move : rest);
    state.satiety = meter(state.satiety - minutes * rate(LIFE_HUNGER_PER_MINUTE, LIFE_HUNGER_MOVE_PER_MINUTE));
    state.hydration = meter(state.hydration - minutes * rate(LIFE_THIRST_PER_MINUTE, LIFE_THIRST_MOVE_PER_MINUTE));
    let mood = asleep ? -0.1 : -LIFE_HAPPINESS_DECAY_PER_MINUTE;
    if (moving) mood += LIFE_HAPPINESS_MOVE_GAIN_PER_MINUTE;
    if (state.satiety <= 25) mood -= 0.45;
    if (state.hydration <= 25) mood -= 0.45;
    if (state.energy <= 20 && !asleep) mood -= 0.25;
    if (r && r.angry) mood -= 2;
    else if (r && (r.petting || r.happy)) mood += 1.2;
    state.happiness = meter(state.happiness + minutes * mood);
    if (asleep) state.energy += minutes * LIFE_ENERGY_SLEEP_RECOVERY_PER_MINUTE;
    else if (moving) state.energy -= minutes * LIFE_ENERGY_MOVE_DECAY_PER_MINUTE;
    else if (!(r && r.awake === false)) state.energy -= minutes * LIFE_ENERGY_DECAY_PER_MINUTE;
    state.energy = meter(state.energy);
    if (r && r.awake) {
      const c = state.companionship;
      c.companyMs += elapsed;
      while (c.companyMs >= COMPANY_REWARD_MS) {
        c.companyMs -= COMPANY_REWARD_MS;
        reward('company');
      }
    }
  }

  // --- companionship -------------------------------------------------------------------
  function resetDay() {
    const c = state.companionship;
    const key = lifeDayKey(now());
    if (c.day === key) return;
    c.day = key;
    for (const r of LIFE_REWARDS) c.daily[r.id] = 0;
  }

  function addHistory(text) {
    const c = state.companionship;
    c.history.unshift({ text, at: now() });
    c.history.length = Math.min(c.history.length, LIFE_HISTORY_LIMIT);
  }

  function reward(id) {
    const rule = LIFE_REWARDS.find((r) => r.id === id);
    if (!rule) return false;
    resetDay();
    const c = state.companionship;
    const t = now();
    if (c.daily[id] >= rule.perDay) return false;
    if (rule.cooldownMs > 0 && c.awardedAt[id] > 0 && t - c.awardedAt[id] < rule.cooldownMs) return false;
    c.bond = Math.min(COMPANION_COUNT_MAX, c.bond + rule.bond);
    c.hearts = Math.min(COMPANION_COUNT_MAX, c.hearts + rule.hearts);
    c.daily[id] += 1;
    c.awardedAt[id] = t;
    addHistory(`${rule.label}：亲密度 +${rule.bond}，心意值 +${rule.hearts}`);
    return true;
  }

  // --- what the driver is told ------------------------------------------------------------
  function bowlsState(refill = null) {
    const on = running();
    const bowl = (kind) => {
      const b = state.bowls[kind];
      return { visible: on && Boolean(bowlEnabled(kind)), amount: b.amount, x: b.x, y: b.y, capacity: CAP };
    };
    const payload = { running: on, capacity: CAP, food: bowl('food'), water: bowl('water') };
    if (refill) {
      payload.refill = refill;
      payload.refillAt = now();
    }
    return payload;
  }
  const emitBowls = (refill = null) => onBowlsChange(bowlsState(refill));

  function moodState() {
    const reason = strikeReason();
    const asleep = asleepNow();
    return {
      drowsy: running() && state.energy <= LIFE_DROWSY_THRESHOLD && !asleep,
      asleep,
      strike: Boolean(reason),
      strikeReason: reason,
      energy: Math.round(state.energy),
      happiness: Math.round(state.happiness),
    };
  }

  function emitMood(force = false) {
    const mood = moodState();
    const key = `${mood.drowsy}|${mood.strike}|${mood.strikeReason}`;
    if (!force && key === rt.lastMoodKey) return;
    rt.lastMoodKey = key;
    onMoodState(mood);
  }

  // --- the feeding shortcut --------------------------------------------------------------
  const isMouseShortcut = (text) => typeof text === 'string' && text.endsWith('+MouseLeft');

  function release(text) {
    if (text && !isMouseShortcut(text)) globalShortcut.unregister(text);
  }

  // Binds the shortcut; the old one is released only once the new one holds.
  function bind(text) {
    if (rt.registered === text) return;
    if (!isMouseShortcut(text) && !globalShortcut.register(text, runShortcut)) fail('投喂快捷键已被占用，请换一个组合。');
    release(rt.registered);
    rt.registered = text;
  }

  function unbind() {
    release(rt.registered);
    rt.registered = null;
  }

  function runShortcut() {
    try {
      return dropFood();
    } catch (error) {
      publish(errorText(error));
      return null;
    }
  }

  function dropFood() {
    if (!running()) fail(NOT_RUNNING);
    if (isPooping()) fail('小猫正在拉屎，等结束后再投喂。');
    if (interacting()) fail('小猫正在和你互动，稍等一下再投喂。');
    const f = feedingStatus();
    const { dropMode, dropTarget } = state.config;
    if (f.remaining > 0 && dropMode === 'single') fail('小猫正在吃上一份猫粮，请吃完后再投喂。');
    if (dropTarget === 'bowl') {
      commit(() => {
        if (!state.config.foodBowlEnabled) fail('当前投喂位置为猫碗，请先开启猫碗开关或切换为投放到桌面。');
        if (state.bowls.food.amount >= CAP) fail(WORDS.food.full);
        state.bowls.food.amount += 1;
      });
      emitBowls('food');
      if ((f.remaining === 0 || dropMode === 'multiple') && f.foodBowlRemaining < state.bowls.food.amount) feedBowl(1);
    } else {
      if (f.remaining + 1 > LIFE_QUEUE_LIMIT) fail(`还有猫粮没吃完，最多可排队 ${LIFE_QUEUE_LIMIT} 份。`);
      feed(1);
    }
    return snapshot();
  }

  // --- bowls -------------------------------------------------------------------------------
  const busy = () => isPooping() || interacting() || feedingStatus().remaining > 0;

  function addToBowl(kind) {
    const words = WORDS[kind];
    commit(() => {
      if (!bowlEnabled(kind)) fail(words.off);
      if (state.bowls[kind].amount >= CAP) fail(words.full);
      state.bowls[kind].amount += 1;
    });
    emitBowls(kind);
    const amount = state.bowls[kind].amount;
    if (!running()) return words.idle(amount);
    const level = kind === 'food' ? state.satiety : state.hydration;
    if (level >= LIFE_WANT_BELOW) return words.sated(amount);
    if (!busy() && (!asleepNow() || state.energy >= 25)) {
      if (kind === 'food') feedBowl(1);
      else drinkBowl(1);
      return words.going(amount);
    }
    return words.added(amount);
  }

  function takeFromBowl(kind) {
    const words = WORDS[kind];
    commit(() => {
      if (state.bowls[kind].amount <= 0) fail(words.empty);
      state.bowls[kind].amount -= 1;
    });
    emitBowls();
    return words.removed(state.bowls[kind].amount);
  }

  // The cat walks to a filled bowl by itself when it wants it.
  function autoBowl(t) {
    if (t < rt.bowlAutoCooldownUntil) return;
    const wants = (kind, level) => bowlEnabled(kind) && state.bowls[kind].amount > 0 && level <= LIFE_AUTO_BOWL_THRESHOLD;
    if (wants('food', state.satiety)) {
      rt.bowlAutoCooldownUntil = t + BOWL_COOLDOWN_MS;
      feedBowl(1);
    } else if (wants('water', state.hydration)) {
      rt.bowlAutoCooldownUntil = t + BOWL_COOLDOWN_MS;
      drinkBowl(1);
    }
  }

  // --- autonomy ------------------------------------------------------------------------------
  function autonomy() {
    emitMood(false);
    const t = now();
    const r = recent();
    if (isPooping() || interacting() || (r && r.dragging) || t < rt.dragGraceUntil || feedingStatus().remaining > 0) return;
    const reason = strikeReason();
    if (state.energy <= LIFE_EXHAUSTED_ENERGY && isMoving()) {
      rt.strikeSlept = true;
      sleep(SLEEP_POSE);
      publish('小猫太累了（精力 ≤ 10），已停止活动回到角落趴着罢工休息。');
      emitMood(true);
      return;
    }
    if (r && r.asleep) {
      if (rt.strikeSlept && !reason) {
        rt.strikeSlept = false;
        rt.autoSlept = false;
        wake();
        publish('小猫吃饱喝足精神满满，回来接着上班啦！');
        emitMood(true);
      } else if (rt.autoSlept && !reason && state.energy >= LIFE_WAKE_ENERGY) {
        rt.autoSlept = false;
        wake();
        publish('小猫睡饱醒来啦，精力满满！');
      } else if (rt.strikeSlept) {
        autoBowl(t);
      }
      return;
    }
    if (reason) {
      if (!rt.strikeSlept) {
        rt.strikeSlept = true;
        publish(STRIKE_WORDS[reason]);
      }
      sleep(SLEEP_POSE);
      emitMood(true);
      return;
    }
    rt.strikeSlept = false;
    if (state.energy <= LIFE_AUTO_SLEEP_THRESHOLD && t >= rt.autoSleepCooldownUntil) {
      rt.autoSleepCooldownUntil = t + AUTO_SLEEP_COOLDOWN_MS;
      rt.autoSlept = true;
      sleep(SLEEP_POSE);
      publish('小猫精力很低，犯困打盹去啦。');
      emitMood(true);
      return;
    }
    if (state.energy <= LIFE_DROWSY_THRESHOLD + 5 && t - rt.lastYawnAt >= YAWN_EVERY_MS) {
      rt.lastYawnAt = t;
      yawn();
    }
    autoBowl(t);
  }

  function tick() {
    try {
      advance();
      if (!running()) return;
      autonomy();
      if (now() - rt.savedAt >= LIFE_SAVE_MS) persist();
    } catch (error) {
      publish(errorText(error));
    }
  }

  // --- lifecycle ------------------------------------------------------------------------------
  function clearMarks() {
    rt.activity = null;
    rt.activityAt = 0;
    rt.petMs = 0;
    rt.autoSlept = false;
    rt.strikeSlept = false;
    rt.tiredStrike = false;
  }

  function sync() {
    rt.lastAt = now();
    const on = running();
    if (on) {
      try {
        bind(state.config.shortcut);
        rt.shortcutError = null;
      } catch (error) {
        rt.shortcutError = errorText(error);
      }
    } else {
      unbind();
      stopFeeding();
    }
    if (on) {
      if (rt.timer === null) rt.timer = startTimer(tick, LIFE_TICK_MS);
    } else {
      if (rt.timer !== null) stopTimer(rt.timer);
      rt.timer = null;
      clearMarks();
    }
    emitBowls();
    emitMood(true);
  }

  function pause() {
    advance();
    if (rt.timer !== null) stopTimer(rt.timer);
    rt.timer = null;
    unbind();
    rt.activity = null;
    rt.activityAt = 0;
    stopFeeding();
    emitBowls();
    emitMood(true);
    persist();
  }

  function configure(value) {
    if (!isPlainObject(value)) fail('无效的生活模式设置。');
    if (Object.hasOwn(value, 'shortcut') && !validFeedingShortcut(value.shortcut)) fail(FEEDING_SHORTCUT_HINT);
    advance();
    const next = normalizeLife({ ...copy(state), config: { ...state.config, ...value } });
    const previous = rt.registered;
    if (next.config.enabled && isAvailable()) bind(next.config.shortcut);
    const restore = (error) => {
      try {
        if (previous) bind(previous);
        else unbind();
      } catch (_) {
        unbind();
      }
      throw error;
    };
    const finish = () => {
      state = next;
      rt.savedAt = now();
      sync();
      return snapshot();
    };
    let pending;
    try {
      pending = save(copy(next));
    } catch (error) {
      return restore(error);
    }
    if (pending && typeof pending.then === 'function') return pending.then(finish, restore);
    return finish();
  }

  // --- the life page's actions --------------------------------------------------------------
  function debug(id) {
    const match = typeof id === 'string' ? /^(satiety|hydration|happiness|energy):([+-]\d+)$/.exec(id) : null;
    if (!match) fail('未知调试操作。');
    const [, key, step] = match;
    commit(() => { state[key] = meter(state[key] + Number(step)); });
    emitMood(true);
    return `已调整${METER_NAMES[key]}（当前 ${Math.round(state[key])} / 100）。`;
  }

  function interactWith(id) {
    if (!['pet', 'play', 'rest'].includes(id)) fail('未知互动。');
    if (!running()) fail(NOT_RUNNING);
    if (isPooping() || feedingStatus().remaining > 0 || interacting()) fail(BUSY);
    if (id === 'rest') {
      if (asleepNow()) {
        rt.autoSlept = false;
        rt.autoSleepCooldownUntil = now() + AUTO_SLEEP_COOLDOWN_MS;
        wake();
        return '已叫醒小猫。';
      }
      sleep(SLEEP_POSE);
      return '小猫去打盹休息啦，精力会慢慢恢复。';
    }
    if (id === 'play' && state.energy < 15) fail('小猫太困了，先让它打个盹恢复精力再玩吧。');
    const pet = id === 'pet';
    const rewarded = commit(() => {
      interact(id);
      rt.interactionUntil = now() + (pet ? 3000 : 8000);
      state.happiness = meter(state.happiness + (pet ? 10 : 15));
      state.energy = meter(state.energy - (pet ? 1 : 8));
      return reward(id);
    });
    return rewarded
      ? '小猫收到了你的心意，开心度、亲密度和心意值都增加了。'
      : '小猫很喜欢你的陪伴，开心度提升了；本次处于奖励冷却中或今日次数已满。';
  }

  const findItem = (id) => LIFE_ITEMS.find((item) => item.id === id) || fail('未知物品。');

  function redeem(id) {
    const item = findItem(id);
    const c = state.companionship;
    if (c.bond < item.bond) fail('亲密度还未达到解锁条件。');
    if (c.hearts < item.price) fail('心意值不足，陪伴小猫可以获得。');
    if (item.kind === 'badge' && c.inventory[id] >= 1) fail('已经拥有这枚徽章。');
    if (item.kind !== 'badge' && c.inventory[id] >= 99) fail('背包里这件物品已满。');
    commit(() => {
      const k = state.companionship;
      k.hearts -= item.price;
      k.inventory[id] += 1;
      addHistory(`兑换了${item.name}，心意值 −${item.price}`);
    });
    return `${item.name}已放入背包。`;
  }

  function useItem(id) {
    const item = findItem(id);
    if (!(state.companionship.inventory[id] > 0)) fail('背包中没有这件物品。');
    if (item.kind === 'badge') {
      const shown = state.companionship.badge === id;
      commit(() => { state.companionship.badge = shown ? null : id; });
      return shown ? '已收起关系徽章。' : '已展示关系徽章。';
    }
    if (!running() || busy()) fail('请在生活模式和桌面小猫开启、且小猫空闲时使用猫粮。');
    const toBowl = state.config.dropTarget === 'bowl';
    commit(() => {
      if (toBowl) {
        if (!state.config.foodBowlEnabled) fail('当前投喂位置为猫碗，请先开启猫碗开关或切换为投放到桌面。');
        if (state.bowls.food.amount >= CAP) fail(WORDS.food.full);
        state.bowls.food.amount += 1;
      }
      state.companionship.inventory[id] -= 1;
      addHistory(toBowl ? `将${item.name}加入猫碗` : `使用了${item.name}`);
    });
    try {
      if (toBowl) {
        emitBowls('food');
        feedBowl(1);
      } else {
        feed(1);
      }
    } catch (error) {
      commit(() => {
        if (toBowl) state.bowls.food.amount = Math.max(0, state.bowls.food.amount - 1);
        state.companionship.inventory[id] += 1;
        addHistory('猫粮投放失败，已退回背包');
      });
      if (toBowl) emitBowls();
      throw error;
    }
    return toBowl ? '爱心猫粮已加入猫碗，小猫会走过去吃。' : '爱心猫粮已投放，小猫会走过去吃。';
  }

  function command(action, id) {
    let notice;
    switch (action) {
      case 'bowl':
        if (id === 'add-food') notice = addToBowl('food');
        else if (id === 'add-water') notice = addToBowl('water');
        else if (id === 'remove-food') notice = takeFromBowl('food');
        else if (id === 'remove-water') notice = takeFromBowl('water');
        else fail('未知碗操作。');
        break;
      case 'debug': notice = debug(id); break;
      case 'interact': notice = interactWith(id); break;
      case 'redeem': notice = redeem(id); break;
      case 'use': notice = useItem(id); break;
      default: fail('未知生活操作。');
    }
    return { ...snapshot(), notice };
  }

  // --- reports of the pet and the feeding walk ---------------------------------------------
  function sample(flags) {
    if (!isPlainObject(flags)) return;
    const t = now();
    const prev = rt.activity;
    const age = t - rt.activityAt;
    if (rt.autoSlept && prev && prev.asleep && !flags.asleep) {
      rt.autoSlept = false;
      rt.autoSleepCooldownUntil = t + AUTO_SLEEP_COOLDOWN_MS;
    }
    if (running() && prev && prev.petting && flags.petting && age >= 1 && age <= LIFE_RECENT_MS && !interacting()) {
      rt.petMs += age;
      if (rt.petMs >= PET_REWARD_MS) {
        rt.petMs = 0;
        commit(() => {
          state.happiness = meter(state.happiness + 8);
          reward('pet');
        });
      }
    } else {
      rt.petMs = 0;
    }
    if (flags.dragging) rt.dragGraceUntil = t + DRAG_GRACE_MS;
    rt.activity = {
      happy: Boolean(flags.happy),
      angry: Boolean(flags.angry),
      petting: Boolean(flags.petting),
      awake: flags.awake === undefined ? undefined : Boolean(flags.awake),
      asleep: Boolean(flags.asleep),
      dragging: Boolean(flags.dragging),
    };
    rt.activityAt = t;
  }

  // A portion was finished; answers whether pooping starts.
  function eaten(portion) {
    if (!running() || !isPlainObject(portion)) return false;
    advance();
    const water = portion.kind === 'water';
    const fromBowl = portion.source === 'bowl';
    const t = now();
    if (water) {
      state.hydration = meter(state.hydration + LIFE_WATER_GAIN);
      state.happiness = meter(state.happiness + 5);
      state.energy = meter(state.energy - 1);
      state.drinks = Math.min(Number.MAX_SAFE_INTEGER, state.drinks + 1);
      state.lastDrankAt = t;
      if (fromBowl) state.bowls.water.amount = Math.max(0, state.bowls.water.amount - 1);
      reward('drink');
    } else {
      state.satiety = meter(state.satiety + LIFE_FOOD_GAIN);
      state.happiness = meter(state.happiness + 6);
      state.energy = meter(state.energy - 2);
      state.meals = Math.min(Number.MAX_SAFE_INTEGER, state.meals + 1);
      state.lastFedAt = t;
      if (fromBowl) state.bowls.food.amount = Math.max(0, state.bowls.food.amount - 1);
      reward('meal');
    }
    persist();
    emitBowls();
    emitMood(true);
    if (rt.strikeSlept && !strikeReason()) {
      rt.strikeSlept = false;
      if (asleepNow()) wake();
      publish(WORDS[water ? 'water' : 'food'].back);
    }
    if (water || state.satiety !== 100 || isPooping()) return false;
    try {
      poop();
      return true;
    } catch (error) {
      publish(errorText(error));
      return false;
    }
  }

  // --- the view of the life page ---------------------------------------------------------------
  function mood(reason, f) {
    const r = recent();
    if (!running()) return '已暂停';
    if (isPooping()) return '正在拉屎';
    if (f.eating) return f.kind === 'water' ? '正在喝水' : '正在吃饭';
    if (f.remaining > 0) return f.kind === 'water' ? '想去喝水' : '期待开饭';
    if (reason) return STRIKE_MOODS[reason];
    if (r && r.asleep) return '正在打盹';
    if (r && r.angry) return '生气';
    if (state.energy <= LIFE_DROWSY_THRESHOLD) return '犯困了';
    if (state.satiety <= 25) return '饿坏了';
    if (state.hydration <= 25) return '口渴了';
    const t = now();
    const recentMeal = (at) => at !== null && t - at <= 60000;
    if ((r && r.happy) || state.happiness >= 80 || recentMeal(state.lastFedAt) || recentMeal(state.lastDrankAt)) return '开心';
    if (state.happiness <= 30) return '有点低落';
    if (state.energy <= 40) return '有点累';
    return '平静';
  }

  function snapshot() {
    advance();
    resetDay();
    const reason = strikeReason();
    const f = feedingStatus();
    const labels = lifeStatusLabels(state);
    return {
      ...copy(state),
      satiety: Math.round(state.satiety),
      hydration: Math.round(state.hydration),
      happiness: Math.round(state.happiness),
      energy: Math.round(state.energy),
      hunger: labels.hunger,
      thirst: labels.thirst,
      happinessLabel: labels.happiness,
      energyLabel: labels.energy,
      bowlCapacity: CAP,
      drowsy: state.energy <= LIFE_DROWSY_THRESHOLD,
      asleep: asleepNow(),
      strike: Boolean(reason),
      strikeReason: reason,
      running: running(),
      desktopAvailable: Boolean(isAvailable()),
      relationship: relationship(state.companionship.bond),
      interactionBusy: interacting(),
      remaining: f.remaining,
      eatingKind: f.eating ? f.kind : null,
      shortcutActive: rt.registered !== null,
      shortcutError: rt.shortcutError,
      mood: mood(reason, f),
    };
  }

  return {
    snapshot,
    configure,
    command,
    drop: runShortcut,
    sync,
    pause,
    shortcutFailed(message) {
      unbind();
      rt.shortcutError = typeof message === 'string' ? message : errorText(message);
    },
    bowlsState: () => bowlsState(),
    moveBowl(kind, point) {
      if ((kind !== 'food' && kind !== 'water') || !isPlainObject(point)) return;
      if (!isFiniteNumber(point.x) || !isFiniteNumber(point.y)) return;
      state.bowls[kind].x = Math.round(point.x);
      state.bowls[kind].y = Math.round(point.y);
      persist();
    },
    refillBowl(kind) {
      try {
        if (kind !== 'food' && kind !== 'water') fail('未知碗操作。');
        publish(addToBowl(kind));
        return snapshot();
      } catch (error) {
        publish(errorText(error));
        return null;
      }
    },
    enabled: () => state.config.enabled,
    audio: () => ({ enabled: state.config.soundEnabled, volume: state.config.soundVolume }),
    movementSpeed: () => (running() ? lifeMovementSpeed(state) : 1),
    onKeyPress() {
      if (running()) state.energy = meter(state.energy - LIFE_ENERGY_KEYPRESS_COST);
    },
    click(event) {
      if (!running() || !matchesFeedingClick(state.config.shortcut, event)) return false;
      runShortcut();
      return true;
    },
    sample,
    eaten,
    // For the driver's teardown and tests.
    dispose() {
      if (rt.timer !== null) stopTimer(rt.timer);
      rt.timer = null;
      unbind();
    },
  };
}
