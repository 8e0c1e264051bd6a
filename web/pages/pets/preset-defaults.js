// The behaviour a new pet starts with: the first system preset of every
// behaviour editor (idle plans, touch rules, typing anger, long idle), each
// selected, so that the editors show "✓ 当前方案" and list what the preset
// holds. The plans get stable ids, so every read of an unsaved section gives
// the same behaviour.

import { DEFAULT_BEHAVIOR, normalizeBehavior } from './cat/behavior/cat-behavior.js';
import { applySystem } from './preset-model.js';
import { IDLE_ADAPTER } from './idle-editor.js';
import { TOUCH_ADAPTER } from './touch-editor.js';
import { TYPING_ADAPTER } from './typing-preset-editor.js';
import { longIdleAdapter } from './long-idle-editor.js';

const clone = (v) => JSON.parse(JSON.stringify(v));

// Profile ids of a plan set made stable ("preset-" and the position), the selection kept.
function stableProfiles(plans, prefix) {
  const index = Math.max(
    0,
    plans.profiles.findIndex((p) => p.id === plans.selectedProfileId),
  );
  const profiles = plans.profiles.map((p, i) => ({ ...p, id: `${prefix}-${i + 1}` }));
  return { ...plans, profiles, selectedProfileId: profiles[index] ? profiles[index].id : null };
}

let made = null;

export function presetBehavior() {
  if (!made) {
    let b = clone(DEFAULT_BEHAVIOR);
    const longIdle = longIdleAdapter(() => b.stateControls);
    for (const adapter of [IDLE_ADAPTER, TOUCH_ADAPTER, TYPING_ADAPTER, longIdle])
      b = applySystem(adapter, b, adapter.presets[0].id);
    b.idle = stableProfiles(b.idle, 'idle');
    b.longIdle = stableProfiles(b.longIdle, 'long-idle');
    made = normalizeBehavior(b);
  }
  return clone(made);
}
