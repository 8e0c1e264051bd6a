// A new pet's behaviour is each editor's first system preset, selected and
// unchanged: the cards read "✓ 当前方案" and the settings hold what the
// preset lists; a stored behaviour is read as it is.
import test from 'node:test';
import assert from 'node:assert/strict';

import { normalizePet } from '../../../../web/bridge/pet-section.js';
import { normalizeBehavior } from '../../../../web/pages/pets/cat/behavior/cat-behavior.js';
import { systemCards } from '../../../../web/pages/pets/preset-model.js';
import { IDLE_ADAPTER } from '../../../../web/pages/pets/idle-editor.js';
import { TOUCH_ADAPTER } from '../../../../web/pages/pets/touch-editor.js';
import { TYPING_ADAPTER } from '../../../../web/pages/pets/typing-preset-editor.js';
import { longIdleAdapter } from '../../../../web/pages/pets/long-idle-editor.js';
import { countRules } from '../../../../web/pages/pets/touch-presets.js';

const adapters = (b) => [
  ['idle', IDLE_ADAPTER],
  ['touch', TOUCH_ADAPTER],
  ['typing', TYPING_ADAPTER],
  ['longIdle', longIdleAdapter(() => b.stateControls)],
];

test('a new pet section starts with every first preset selected and unchanged', () => {
  for (const stored of [undefined, {}, { enabled: true, petType: 'cat' }, { behavior: 'broken' }]) {
    const { behavior } = normalizePet(stored);
    for (const [name, adapter] of adapters(behavior)) {
      const cards = systemCards(adapter, behavior);
      assert.equal(cards[0].state, 'current', `${name} of ${JSON.stringify(stored)}`);
      assert.ok(
        cards.slice(1).every((c) => c.state === 'idle'),
        name,
      );
    }
    assert.equal(countRules(behavior), 7);
    assert.deepEqual(
      behavior.longIdle.profiles.map((p) => [p.name, p.actions.length]),
      [
        ['领地巡逻', 3],
        ['窗边放风', 2],
      ],
    );
    assert.deepEqual(
      behavior.idle.profiles.map((p) => p.name),
      ['看看周围', '爱干净', '活动一下'],
    );
    // Long idle stays off until the user turns it on.
    assert.equal(behavior.longIdle.enabled, false);
  }
  // The same behaviour on every read, and as the engine normalises it.
  const first = normalizePet({}).behavior;
  assert.deepEqual(normalizePet({}).behavior, first);
  assert.deepEqual(normalizeBehavior(first), first);
});

test('a stored behaviour is normalised as it is, without presets filled in', () => {
  const { behavior } = normalizePet({ behavior: {} });
  assert.deepEqual(behavior, normalizeBehavior({}));
  assert.equal(countRules(behavior), 0);
});
