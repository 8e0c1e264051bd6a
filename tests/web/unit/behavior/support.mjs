// A controller on a manual clock with a seeded random source and manual timers.
import { CatBehaviorController } from '../../../../web/pages/pets/cat/behavior/cat-state.js';

// Deterministic uniform numbers in [0, 1).
export function seededRandom(seed = 1) {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

export function manualTimers() {
  const timers = new Map();
  let next = 1;
  return {
    setInterval(fn, ms) {
      timers.set(next, { fn, ms });
      return next++;
    },
    clearInterval(id) {
      timers.delete(id);
    },
    active: () => timers.size,
  };
}

export function makeController(config = {}, extra = {}) {
  const clock = { t: 0 };
  const timers = manualTimers();
  const c = new CatBehaviorController(config, {
    now: () => clock.t,
    random: seededRandom(7),
    timers,
    viewSize: () => ({ width: 400, height: 300 }),
    ...extra,
  });
  // Advances the clock frame by frame (60 per second) up to `until`.
  const runTo = (until, each) => {
    while (clock.t < until) {
      const step = Math.min(1000 / 60, until - clock.t);
      clock.t += step;
      const flags = c.tick(step / 1000, clock.t);
      each?.(flags, clock.t);
    }
  };
  return { c, clock, timers, runTo };
}
