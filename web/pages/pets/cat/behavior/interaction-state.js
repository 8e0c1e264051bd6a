// Touch reactions: the mood and state a touched part plays, renewed by input
// and paced by the frame clock, so a reaction never stutters when requests
// arrive at irregular intervals. The steps are in interaction-steps.js; this
// shell holds their context.

import { createInteractionTail } from './interaction-tail.js';
import { play, reset, update } from './interaction-steps.js';

export function createInteractionState(renderer, controller, actions) {
  const x = {
    r: renderer ?? {},
    c: controller,
    actions,
    tail: createInteractionTail(controller),
    request: null, // {id, mood, rule, signature, at}
    current: null,
  };
  return {
    reset: () => reset(x),
    play: (now, mood, rule) => play(x, now, mood, rule),
    update: (now) => update(x, now),
    get active() {
      return Boolean(x.current) && x.current.until > (x.current.lastFrame ?? 0);
    },

    // The reaction playing: its state id and mood (null when none).
    get state() {
      return x.current ? { id: x.current.id, mood: x.current.mood } : null;
    },
  };
}
