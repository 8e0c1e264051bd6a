// The typing anger's system presets: trigger speed, tail strokes with their
// seconds, and how they repeat.
import { typingTailSeconds } from './cat/behavior/typing-tail.js';

export const TYPING_PRESETS = Object.freeze(
  [
    ['classic', '经典生气', '快速敲键时，尾巴拍地表达不满。', 7, [['slam_key', null]], 'whileActive', 900],
    [
      'gentle',
      '轻声抗议',
      '高速敲键才触发，甩尾、抖尾各播放一次。',
      10,
      [
        ['sweep', 2.5],
        ['flick', 1.5],
      ],
      'once',
      600,
    ],
    [
      'impatient',
      '急性子',
      '稍快就生气，拍地、甩尾、敲键轮流循环。',
      4,
      [
        ['slam_key', 1.5],
        ['sweep', 2],
        ['tap_key', 2],
      ],
      'whileActive',
      300,
    ],
  ].map(([id, name, description, keyRate, steps, repeat, gapMs]) =>
    Object.freeze({ id, name, description, keyRate, steps: Object.freeze(steps), repeat, gapMs }),
  ),
);

export function createTypingPreset(id) {
  const p = TYPING_PRESETS.find((x) => x.id === id);
  if (!p) return null;
  const order = p.steps.map(([a]) => a);
  return {
    keyRate: p.keyRate,
    tail: [...new Set(order)],
    order,
    durations: Object.fromEntries(p.steps.map(([a, s]) => [a, typingTailSeconds(a, s ?? undefined)])),
    repeat: p.repeat,
    gapMs: p.gapMs,
  };
}
