// The four meters over time and the companionship rewards: steps of the life
// state (see life-state.js) at a given time.

import { clamp } from '../core/math.js';
import {
  LIFE_HUNGER_PER_MINUTE,
  LIFE_HUNGER_MOVE_PER_MINUTE,
  LIFE_THIRST_PER_MINUTE,
  LIFE_THIRST_MOVE_PER_MINUTE,
  LIFE_HAPPINESS_DECAY_PER_MINUTE,
  LIFE_HAPPINESS_MOVE_GAIN_PER_MINUTE,
  LIFE_ENERGY_DECAY_PER_MINUTE,
  LIFE_ENERGY_MOVE_DECAY_PER_MINUTE,
  LIFE_ENERGY_SLEEP_RECOVERY_PER_MINUTE,
  LIFE_REWARDS,
} from '../behavior/life.js';
import { COMPANION_COUNT_MAX, COMPANY_REWARD_MS, LIFE_HISTORY_LIMIT } from '../behavior/companionship.js';
import { LIFE_MAX_STEP_MS, lifeDayKey, meter, recent, running } from './life-state.js';

// The meters since the last step, at most LIFE_MAX_STEP_MS of them at once.
export function advance(s, t) {
  const elapsed = clamp(t - s.lastAt, 0, LIFE_MAX_STEP_MS);
  s.lastAt = t;
  if (!running(s) || !(elapsed > 0)) return;
  const minutes = elapsed / 60000;
  const r = recent(s, t);
  const asleep = Boolean(r && r.asleep);
  const moving = !asleep && Boolean(s.host.isMoving());
  const state = s.life;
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
      reward(s, 'company', t);
    }
  }
}

// --- companionship -------------------------------------------------------------------
export function resetDay(s, t) {
  const c = s.life.companionship;
  const key = lifeDayKey(t);
  if (c.day === key) return;
  c.day = key;
  for (const r of LIFE_REWARDS) c.daily[r.id] = 0;
}

export function addHistory(s, text, t) {
  const c = s.life.companionship;
  c.history.unshift({ text, at: t });
  c.history.length = Math.min(c.history.length, LIFE_HISTORY_LIMIT);
}

export function reward(s, id, t) {
  const rule = LIFE_REWARDS.find((r) => r.id === id);
  if (!rule) return false;
  resetDay(s, t);
  const c = s.life.companionship;
  if (c.daily[id] >= rule.perDay) return false;
  if (rule.cooldownMs > 0 && c.awardedAt[id] > 0 && t - c.awardedAt[id] < rule.cooldownMs) return false;
  c.bond = Math.min(COMPANION_COUNT_MAX, c.bond + rule.bond);
  c.hearts = Math.min(COMPANION_COUNT_MAX, c.hearts + rule.hearts);
  c.daily[id] += 1;
  c.awardedAt[id] = t;
  addHistory(s, `${rule.label}：亲密度 +${rule.bond}，心意值 +${rule.hearts}`, t);
  return true;
}
