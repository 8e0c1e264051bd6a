// Kneading during a meal (not while drinking).

import { smooth } from '../core/math.js';

// state: {eating, eatTime (s), mealKind}; side "L" or "R".
export function sampleFeedingKnead(state, side, reduced = false) {
  const s = state ?? {};
  const none = { weight: 0, lift: 0, reach: 0, press: 0, fold: 0 };
  if (reduced || s.mealKind === 'water' || !Number.isFinite(s.eatTime)) return none;
  const eating = Number.isFinite(s.eating) ? s.eating : s.eating ? 1 : 0;
  const time = s.eatTime;
  const weight = smooth(0.9, 1.5, time) * (1 - smooth(4.45, 5.15, time)) * eating;
  if (weight <= 0) return none;
  const phase = ((time - 1.15) / 1.3) * 2 * Math.PI + (side === 'R' ? Math.PI : 0);
  const sine = Math.sin(phase);
  const lift = sine > 0 ? sine * sine : 0;
  const press = sine < 0 ? sine * sine : 0;
  return {
    weight,
    lift: 0.13 * lift * weight,
    reach: 0.055 * lift * weight,
    press: press * weight,
    fold: 0.32 * lift * weight,
  };
}
