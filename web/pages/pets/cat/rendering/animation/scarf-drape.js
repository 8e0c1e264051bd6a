// The scarf drape: hanging neckwear leans with the body's forward lean,
// sways with its sideways lean and the drag swing, and flutters, more while
// the cat types. The drape lean and sway follow their targets; the flutter
// is worn as it is. The named cloth nodes take these values
// (accessories/accessory-swing.js).

import { follow, num } from './follow.js';

// forward, sideways: the body's final lean; swing: the drag swing; typing:
// the typing weight 0..1; thump: the typing thump. Oscillations are 0 under
// reduced motion.
export function scarfDrapeTargets({ now, forward, sideways, swing, typing, thump, reduced }) {
  const t = num(typing);
  const wave = (period, phase = 0) => (reduced ? 0 : Math.sin(now / period + phase));
  return {
    lean: 0.78 * num(forward) + wave(265) * (0.012 + 0.022 * t) + 0.012 * num(thump),
    sway: 0.65 * num(sideways) + 0.22 * num(swing) + wave(390, 0.6) * (0.018 + 0.06 * t),
    flutter: wave(175, 0.9) * (0.025 + 0.095 * t) + 0.025 * t * wave(95),
  };
}

// After the body pass: the renderer's `scarfTyping`, `bodyLean`, `bodySway`
// and `scarfFlutter`.
export function updateScarfDrape(r, frame) {
  r.scarfTyping = follow(num(r.scarfTyping), frame.typing ? 1 : 0, frame, 5);
  const target = scarfDrapeTargets({
    now: frame.now,
    forward: frame.fwd,
    sideways: frame.sx,
    swing: r.dragSwing,
    typing: r.scarfTyping,
    thump: frame.thump,
    reduced: Boolean(r.reduceMotion),
  });
  r.bodyLean = follow(num(r.bodyLean), target.lean, frame, 8);
  r.bodySway = follow(num(r.bodySway), target.sway, frame, 6.5);
  r.scarfFlutter = target.flutter;
}
