// The behaviour a new pet starts with: the first system preset of every
// behaviour editor (idle plans, touch rules, typing anger, long idle), each
// selected, so that the editors show "✓ 当前方案" and list what the preset
// holds. Built from the preset tables alone (the editors are loaded on demand
// and a broken one must not take the pet settings with it), the way each
// editor applies a preset. The plans get stable ids, so every read of an
// unsaved section gives the same behaviour.

import { DEFAULT_BEHAVIOR, normalizeBehavior } from './cat/behavior/cat-behavior.js';
import { IDLE_PRESETS, createIdlePreset } from './idle-presets.js';
import { TOUCH_PRESETS, createTouchPreset } from './touch-presets.js';
import { TYPING_PRESETS, createTypingPreset } from './typing-presets.js';
import { LONG_IDLE_PRESETS, createLongIdlePreset } from './long-idle-presets.js';
import { copy as clone } from '../../utils/values.js';

// A plan set with stable profile ids ("<prefix>-" and the position), the first selected.
const stable = (profiles, prefix) => profiles.map((p, i) => ({ ...p, id: `${prefix}-${i + 1}` }));

function withIdle(b, id) {
  const preset = createIdlePreset(id);
  const profiles = stable(preset.profiles, 'idle');
  const { id: selected, name, ...plan } = profiles[0];
  return {
    ...b,
    idle: {
      ...b.idle,
      ...plan,
      playbackMode: preset.playbackMode,
      profiles,
      selectedProfileId: selected,
      presetKind: 'system',
      selectedSystemPresetId: id,
      selectedCustomPresetId: null,
    },
  };
}

function withTouch(b, id) {
  const { interactionEnabled, ...snapshot } = createTouchPreset(id);
  return {
    ...b,
    touchDetails: {},
    ...snapshot,
    interactionEnabled: true,
    touchPresetKind: 'system',
    selectedTouchSystemPresetId: id,
    selectedTouchPresetId: null,
  };
}

function withTyping(b, id) {
  return {
    ...b,
    typingAnger: { ...b.typingAnger, ...createTypingPreset(id) },
    typingPresetKind: 'system',
    selectedTypingSystemPresetId: id,
    selectedTypingPresetId: null,
  };
}

function withLongIdle(b, id) {
  const preset = createLongIdlePreset(id);
  const profiles = stable(preset.profiles, 'long-idle');
  return {
    ...b,
    longIdle: {
      ...b.longIdle,
      playbackMode: preset.playbackMode,
      afterValue: preset.afterValue,
      afterUnit: preset.afterUnit,
      profiles,
      selectedProfileId: profiles[0].id,
      actions: profiles[0].actions,
      durations: profiles[0].durations,
      presetKind: 'system',
      selectedSystemPresetId: id,
      selectedCustomPresetId: null,
    },
  };
}

let made = null;

export function presetBehavior() {
  if (!made) {
    let b = clone(DEFAULT_BEHAVIOR);
    b = withIdle(b, IDLE_PRESETS[0].id);
    b = withTouch(b, TOUCH_PRESETS[0].id);
    b = withTyping(b, TYPING_PRESETS[0].id);
    b = withLongIdle(b, LONG_IDLE_PRESETS[0].id);
    made = normalizeBehavior(b);
  }
  return clone(made);
}
