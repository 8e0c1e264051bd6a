import test from 'node:test';
import assert from 'node:assert/strict';

import { COMPANION_ACTIONS } from '../../../../web/pages/pets/cat/behavior/companion-actions.js';
import {
  IDLE_ACTIONS,
  IDLE_HEAD_ACTIONS,
  IDLE_BODY_ACTIONS,
  IDLE_WINDOW_ACTIONS,
  TOY_KINDS,
  TOY_MODES,
} from '../../../../web/pages/pets/cat/behavior/cat-behavior.js';
import {
  catStates,
  REACTION_STATE_IDS,
  REACTION_STATE_GROUPS,
} from '../../../../web/pages/pets/cat/behavior/demo-catalog.js';
import {
  STATE_GROUPS,
  BASIC_STATE_GROUPS,
  normalizeStateControls,
  desktopActionOptions,
  DEFAULT_STATE_CONTROLS,
} from '../../../../web/pages/pets/cat/behavior/state-controls.js';
import { supportsFootprints, desktopAdventure } from '../../../../web/pages/pets/cat/behavior/desktop-adventures.js';
import { idleWindowAction, isWindowInteraction } from '../../../../web/pages/pets/cat/behavior/window-actions.js';

test('catalogue sizes and ids are consistent', () => {
  assert.equal(COMPANION_ACTIONS.length, 20);
  assert.equal(IDLE_HEAD_ACTIONS.length, 10 + 8);
  assert.equal(IDLE_BODY_ACTIONS.length, 3 + 12);
  assert.deepEqual(
    IDLE_WINDOW_ACTIONS.map((a) => a.id),
    ['window:jump', 'window:taskbar', 'window:wash', 'window:doze'],
  );
  assert.equal(new Set(IDLE_ACTIONS.map((a) => a.id)).size, IDLE_ACTIONS.length, 'idle ids are unique');
  assert.equal(IDLE_ACTIONS.at(-1).id, 'toy');
  assert.equal(TOY_KINDS.length, 17);
  assert.deepEqual(TOY_MODES.slice(0, 3), ['off', 'random', 'ball']);
  assert.equal(catStates.length, 17 + 20 + 8);
  assert.ok(
    REACTION_STATE_IDS.includes('ear') &&
      REACTION_STATE_IDS.includes('desktopPoop') &&
      REACTION_STATE_IDS.includes('wake'),
  );
  assert.equal(REACTION_STATE_GROUPS.length, 3);
});

test('state panel groups', () => {
  const basic = STATE_GROUPS.find((g) => g.id === 'basic').actions.map((a) => a.id);
  assert.ok(!basic.includes('tumbler') && !basic.includes('ballToy') && basic.includes('idle'));
  assert.deepEqual(
    BASIC_STATE_GROUPS.find((g) => g.id === 'mood').actions.map((a) => a.id),
    ['pet', 'angry'],
  );
  const grouped = BASIC_STATE_GROUPS.flatMap((g) => g.actions.map((a) => a.id));
  assert.deepEqual(
    [...grouped].sort(),
    basic.filter((id) => id !== 'idle').sort(),
    'sub-groups cover the basic states',
  );
  assert.equal(STATE_GROUPS.find((g) => g.id === 'desktop').actions.length, 6 + 5);
});

test('state controls normalise each key on its own', async (t) => {
  assert.deepEqual(normalizeStateControls({ runSpeed: 3 }), { ...DEFAULT_STATE_CONTROLS, runSpeed: 2 });
  const cases = [
    [{ birdSpeed: 0.1 }, undefined, 'birdSpeed', 0.5],
    [{ windowSpeed: 1.234 }, undefined, 'windowSpeed', 1.23],
    [{ actionSeconds: 'x' }, { actionSeconds: 45 }, 'actionSeconds', 45],
    [{ windowStay: 900 }, undefined, 'windowStay', 600],
    [{ runMode: 'zigzag' }, { runMode: 'follow' }, 'runMode', 'follow'],
    [{ windowTarget: 'fixed' }, undefined, 'windowTarget', 'fixed'],
    [{ viewerInteraction: 0 }, undefined, 'viewerInteraction', true],
    [{}, { footprints: true }, 'footprints', true],
    [null, null, 'windowRun', false],
  ];
  for (const [input, base, key, want] of cases) {
    await t.test(`${JSON.stringify(input)} -> ${key} ${want}`, () =>
      assert.equal(normalizeStateControls(input, base)[key], want),
    );
  }
});

test('desktop action options pick the speed of the trip', async (t) => {
  const settings = { runSpeed: 1.5, wanderSpeed: 0.75, birdSpeed: 2, runMode: 'follow', footprints: true };
  const cases = [
    ['desktopWander', 0.75],
    ['desktopBird', 2],
    ['desktopRun', 1.5],
    ['desktopFollow', 1.5],
    ['desktopFeed', 1.5],
    ['desktopRoll', 1],
  ];
  for (const [id, speed] of cases) {
    await t.test(id, () =>
      assert.deepEqual(desktopActionOptions(id, settings), {
        runMode: 'follow',
        viewerInteraction: true,
        footprints: true,
        speed,
      }),
    );
  }
});

test('adventure and window helpers', () => {
  assert.equal(desktopAdventure('desktopBird').seconds, 15);
  assert.equal(desktopAdventure('nope'), null);
  assert.ok(supportsFootprints('desktopFollow') && !supportsFootprints('desktopRoll'));
  assert.equal(idleWindowAction('window:wash'), 'wash');
  assert.equal(idleWindowAction('window:return'), null);
  assert.equal(idleWindowAction('wash'), null);
  assert.equal(isWindowInteraction({ phase: 'sit' }), true);
  assert.equal(isWindowInteraction({ phase: 'off' }), false);
  assert.equal(isWindowInteraction({ phase: 'walk', action: 'desktopWander' }), false);
  assert.equal(isWindowInteraction(null), false);
});
