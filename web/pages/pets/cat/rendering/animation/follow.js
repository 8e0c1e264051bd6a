// Exponential followers shared by the pose passes: value moves towards its
// target by (target - value) x (1 - e^(-dt x rate)), with separate rates for
// rising and falling where a blend eases in and out at different speeds.

export function follow(value, target, frame, rate) {
  return value + (target - value) * frame.ease(rate);
}

export function followAsym(value, target, frame, up, down) {
  return follow(value, target, frame, target > value ? up : down);
}

// A number, or the fallback for anything else (NaN included).
export const num = (v, fallback = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);
