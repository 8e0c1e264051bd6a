import test from 'node:test';
import assert from 'node:assert/strict';

import {
  normalizeLongIdle,
  longIdleDuration,
  longIdleDelayMs,
  resolveLongIdle,
  DEFAULT_LONG_IDLE,
  longIdleUsesWalk,
} from '../../../../web/pages/pets/cat/behavior/long-idle.js';

test('the default plan has one empty profile and window stays of 20 s', () => {
  assert.equal(DEFAULT_LONG_IDLE.enabled, false);
  assert.deepEqual(DEFAULT_LONG_IDLE.profiles, [{ id: 'default', name: '方案 1', actions: [], durations: {} }]);
  assert.equal(DEFAULT_LONG_IDLE.settings.windowStay, 20);
  assert.deepEqual(normalizeLongIdle(null), DEFAULT_LONG_IDLE);
  assert.deepEqual(
    normalizeLongIdle(DEFAULT_LONG_IDLE, DEFAULT_LONG_IDLE),
    DEFAULT_LONG_IDLE,
    'normalising is idempotent',
  );
});

test('an old plan normalises into the current shape', () => {
  const plan = normalizeLongIdle({
    enabled: true,
    afterMinutes: 12,
    actions: ['walk', 'desktopRun', 'desktopRun', 'return', 'fly', 'desktopBird~a1', 7],
    durations: JSON.parse('{"walk": 14, "desktopRun": 90, "desktopBird~a1": 0.25, "fly": 3, "__proto__": 5}'),
    settings: { windowStay: 0, runSpeed: 9 },
  });
  assert.deepEqual(plan.actions, ['jump', 'desktopRun', 'desktopBird~a1']);
  assert.deepEqual(plan.durations, { jump: 14, desktopRun: 60, 'desktopBird~a1': 1 });
  assert.equal(plan.afterValue, 12);
  assert.equal(plan.afterUnit, 'minutes');
  assert.equal(plan.enabled, true);
  assert.equal(plan.playbackMode, 'sequence');
  assert.equal(plan.settings.windowStay, 1, "the plan's own window stay is at least a second");
  assert.equal(plan.settings.runSpeed, 2);
  assert.deepEqual(plan.profiles, [
    { id: 'default', name: '方案 1', actions: plan.actions, durations: plan.durations },
  ]);
  assert.equal(Object.getPrototypeOf(plan.durations), Object.prototype);
  assert.ok(longIdleUsesWalk({ actions: ['walk~x'] }));
});

test('profiles, selection and custom presets', () => {
  const profiles = Array.from({ length: 25 }, (_, i) => ({
    id: i === 3 ? ' ' : `p${i}`,
    name: i === 1 ? '' : `  Plan ${i}  `,
    actions: ['doze'],
  }));
  const plan = normalizeLongIdle({
    profiles,
    selectedProfileId: 'p2',
    customPresets: [
      {
        name: 'mine',
        playbackMode: 'random',
        afterValue: 99999,
        afterUnit: 'hours',
        profiles: [{ actions: ['wash'] }],
      },
      { id: 'empty', profiles: [] },
      'junk',
    ],
    systemPresetOverrides: JSON.parse('{"patrol": {"afterValue": 3}, "__proto__": {"polluted": true}}'),
    selectedSystemPresetId: 7,
  });
  assert.equal(plan.profiles.length, 20);
  assert.equal(plan.profiles[1].name, '方案 2');
  assert.equal(plan.profiles[3].id, 'long-profile-4');
  assert.equal(plan.profiles[0].name, 'Plan 0');
  assert.equal(plan.selectedProfileId, 'p2');
  assert.deepEqual(plan.actions, ['doze']);
  assert.deepEqual(plan.customPresets, [
    {
      id: 'custom-1',
      name: 'mine',
      playbackMode: 'random',
      afterValue: 7200,
      afterUnit: 'hours',
      profiles: [{ id: 'cp-1-1', name: '方案 1', actions: ['wash'], durations: {} }],
    },
  ]);
  assert.deepEqual(plan.systemPresetOverrides, { patrol: { afterValue: 3 } });
  assert.equal(Object.getPrototypeOf(plan.systemPresetOverrides), Object.prototype);
  assert.equal(plan.systemPresetOverrides.polluted, undefined);
  assert.equal(plan.selectedSystemPresetId, null);
  const again = normalizeLongIdle({ selectedProfileId: 'gone' }, plan);
  assert.equal(again.selectedProfileId, 'p2', "an unknown selection falls back to the base's");
});

test('delay by unit', async (t) => {
  const cases = [
    [{ afterValue: 90, afterUnit: 'seconds' }, 90000],
    [{ afterValue: 5, afterUnit: 'minutes' }, 300000],
    [{ afterValue: 2, afterUnit: 'hours' }, 7200000],
    [{ afterValue: 2, afterUnit: 'days' }, 120000],
  ];
  for (const [config, ms] of cases)
    await t.test(JSON.stringify(config), () => assert.equal(longIdleDelayMs(config), ms));
});

test('step durations', async (t) => {
  const config = { durations: { desktopWander: 20, 'jump~b': 75, taskbar: 0.2 } };
  const cases = [
    ['saved value', 'desktopWander', {}, 20],
    ['saved value is capped at 60', 'jump~b', {}, 60],
    ["saved value of the entry's action", 'taskbar~x', {}, 1],
    ['bird at speed 2 without a saved value', 'desktopBird', { birdSpeed: 2 }, 7.5],
    ['run in follow mode uses the action seconds', 'desktopRun', { runMode: 'follow', actionSeconds: 42 }, 42],
    ['run at normal speed', 'desktopRun', { runSpeed: 1 }, 12],
    ['window step from the window stay', 'wash', { windowStay: 33 }, 33],
    ['window stay 0 means the window default', 'doze', { windowStay: 0 }, 20],
    ['long window stays are capped', 'doze', { windowStay: 300 }, 60],
  ];
  for (const [name, entry, settings, want] of cases) {
    await t.test(name, () => assert.equal(longIdleDuration(entry, config, settings), want));
  }
});

test('the resolved plan takes the action properties from the state controls', () => {
  const behavior = {
    stateControls: { birdSpeed: 2, windowStay: 0, actionSeconds: 45 },
    longIdle: { enabled: true, actions: ['desktopBird', 'doze'], settings: { birdSpeed: 0.5, windowStay: 50 } },
  };
  const plan = resolveLongIdle(behavior);
  assert.equal(plan.settings.birdSpeed, 2);
  assert.equal(plan.actionSeconds, 45);
  assert.equal(longIdleDuration('desktopBird', plan, plan.settings), 7.5);
  assert.equal(
    longIdleDuration('doze', plan, plan.settings),
    20,
    'stay-until-returned falls back to the window default',
  );
});
