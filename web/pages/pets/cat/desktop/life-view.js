// What the life mode tells the driver and the life page: the bowls, the mood
// flags and the page's snapshot, read from the life state at a given time.

import { LIFE_DROWSY_THRESHOLD, lifeStatusLabels, relationship } from '../behavior/life.js';
import {
  CAP,
  asleepNow,
  feedingStatus,
  interacting,
  recent,
  running,
  strikeReason,
  bowlEnabled,
} from './life-state.js';
import { advance, resetDay } from './life-meters.js';
import { copy } from '../../../../utils/values.js';

const STRIKE_MOODS = { hungry: '饿坏罢工', thirsty: '渴坏罢工', tired: '累瘫罢工' };

export function bowlsState(s, t, refill = null) {
  const on = running(s);
  const bowl = (kind) => {
    const b = s.life.bowls[kind];
    return { visible: on && Boolean(bowlEnabled(s, kind)), amount: b.amount, x: b.x, y: b.y, capacity: CAP };
  };
  const payload = { running: on, capacity: CAP, food: bowl('food'), water: bowl('water') };
  if (refill) {
    payload.refill = refill;
    payload.refillAt = t;
  }
  return payload;
}

export const emitBowls = (s, t, refill = null) => s.host.onBowlsChange(bowlsState(s, t, refill));

export function moodState(s, t) {
  const reason = strikeReason(s);
  const asleep = asleepNow(s, t);
  return {
    drowsy: running(s) && s.life.energy <= LIFE_DROWSY_THRESHOLD && !asleep,
    asleep,
    strike: Boolean(reason),
    strikeReason: reason,
    energy: Math.round(s.life.energy),
    happiness: Math.round(s.life.happiness),
  };
}

// Tells the driver the mood flags when they changed, or always when forced.
export function emitMood(s, t, force = false) {
  const mood = moodState(s, t);
  const key = `${mood.drowsy}|${mood.strike}|${mood.strikeReason}`;
  if (!force && key === s.lastMoodKey) return;
  s.lastMoodKey = key;
  s.host.onMoodState(mood);
}

// The mood line of the life page.
export function moodText(s, t, reason, f) {
  const state = s.life;
  const r = recent(s, t);
  if (!running(s)) return '已暂停';
  if (s.host.isPooping()) return '正在拉屎';
  if (f.eating) return f.kind === 'water' ? '正在喝水' : '正在吃饭';
  if (f.remaining > 0) return f.kind === 'water' ? '想去喝水' : '期待开饭';
  if (reason) return STRIKE_MOODS[reason];
  if (r && r.asleep) return '正在打盹';
  if (r && r.angry) return '生气';
  if (state.energy <= LIFE_DROWSY_THRESHOLD) return '犯困了';
  if (state.satiety <= 25) return '饿坏了';
  if (state.hydration <= 25) return '口渴了';
  const recentMeal = (at) => at !== null && t - at <= 60000;
  if ((r && r.happy) || state.happiness >= 80 || recentMeal(state.lastFedAt) || recentMeal(state.lastDrankAt))
    return '开心';
  if (state.happiness <= 30) return '有点低落';
  if (state.energy <= 40) return '有点累';
  return '平静';
}

// The life page's view; brings the meters up to the time first.
export function snapshot(s, t) {
  advance(s, t);
  resetDay(s, t);
  const state = s.life;
  const reason = strikeReason(s);
  const f = feedingStatus(s);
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
    asleep: asleepNow(s, t),
    strike: Boolean(reason),
    strikeReason: reason,
    running: running(s),
    desktopAvailable: Boolean(s.host.isAvailable()),
    relationship: relationship(state.companionship.bond),
    interactionBusy: interacting(s, t),
    remaining: f.remaining,
    eatingKind: f.eating ? f.kind : null,
    shortcutActive: s.registered !== null,
    shortcutError: s.shortcutError,
    mood: moodText(s, t, reason, f),
  };
}
