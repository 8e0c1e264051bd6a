// The eye cycle's presets: a few expression playlists with seconds per step.
import { normalizeEyeSequence } from './cat/behavior/eye-sequence.js';

export const EYE_PRESETS = Object.freeze(
  [
    [
      'daily',
      '日常陪伴',
      '正常、放松与开心自然轮换。',
      [
        ['normal', 3],
        ['relaxed', 2],
        ['happy', 2],
      ],
    ],
    [
      'quiet',
      '安静放松',
      '放松为主，偶尔露出困倦的眼神。',
      [
        ['relaxed', 5],
        ['normal', 3],
        ['sleepy', 2],
      ],
    ],
    [
      'playful',
      '活泼好奇',
      '好奇、开心和兴奋交替出现。',
      [
        ['curious', 3],
        ['happy', 3],
        ['excited', 2],
        ['normal', 2],
      ],
    ],
    [
      'focused',
      '专注观察',
      '保持正常眼神，间或好奇地张望。',
      [
        ['normal', 6],
        ['curious', 2],
        ['alert', 2],
      ],
    ],
  ].map(([id, name, description, steps]) => Object.freeze({ id, name, description, steps: Object.freeze(steps) })),
);

export function eyePresetSequence(preset) {
  return normalizeEyeSequence({ order: preset.steps.map(([id]) => id), durations: Object.fromEntries(preset.steps) });
}

// The JSON text of the normalised [step, seconds] pairs.
export function eyePresetSignature(sequence) {
  const s = normalizeEyeSequence(sequence);
  return JSON.stringify(s.order.map((key) => [key.split('~')[0], s.durations[key]]));
}

// The glyph of each expression, on its cards and in the eye select's grid.
export const EYE_GLYPHS = Object.freeze({
  normal: '◉',
  relaxed: '◒',
  happy: '⌒',
  curious: '◔',
  excited: '✦',
  alert: '⊙',
  fearful: '◎',
  sleepy: '◡',
  hunting: '◈',
  angry: '◣',
});
