import test from 'node:test';
import assert from 'node:assert/strict';

import {
  DEFAULT_BEHAVIOR,
  normalizeBehavior,
  idleSequence,
  idleProfiles,
} from '../../../../web/pages/pets/cat/behavior/cat-behavior.js';
import { typingPresetSignature, typingTailSeconds } from '../../../../web/pages/pets/cat/behavior/typing-tail.js';
import { touchActionSelection } from '../../../../web/pages/pets/cat/behavior/touch-config.js';
import { normalizeEyeSequence, createEyePlayer } from '../../../../web/pages/pets/cat/behavior/eye-sequence.js';
import { normalizeAudio } from '../../../../web/pages/pets/cat/audio/catalog.js';

test('normalizeBehavior of null (or garbage) equals the default, with one default profile', () => {
  assert.deepEqual(normalizeBehavior(null), DEFAULT_BEHAVIOR);
  assert.deepEqual(normalizeBehavior('x', 42), DEFAULT_BEHAVIOR);
  assert.deepEqual(normalizeBehavior(DEFAULT_BEHAVIOR), DEFAULT_BEHAVIOR);
  assert.deepEqual(
    DEFAULT_BEHAVIOR.idle.profiles.map((p) => [p.id, p.name]),
    [['default', '方案 1']],
  );
  assert.equal(DEFAULT_BEHAVIOR.idle.order[0], 'lookL');
  assert.deepEqual(DEFAULT_BEHAVIOR.typingAnger, {
    enabled: true,
    keyRate: 7,
    tail: ['slam_key'],
    repeat: 'whileActive',
    gapMs: 900,
  });
  assert.deepEqual(DEFAULT_BEHAVIOR.touchPlayback, { repeat: 'whileActive', gapMs: 300 });
});

// Each stored shape of an earlier version, and what it becomes.
const LEGACY = [
  {
    name: 'paired lick and ear ids with an old lick duration',
    input: { idle: { head: ['lick', 'ear'], durations: { lick: 4 } } },
    check: (b) => {
      assert.deepEqual(b.idle.head, ['lickL', 'lickR', 'earL', 'earR']);
      assert.equal(b.idle.durations.lickL, 4);
      assert.equal(b.idle.durations.lickR, 4);
      assert.deepEqual(
        b.idle.order.slice(0, 4),
        ['lickL', 'lickR', 'earL', 'earR'],
        'the order is rebuilt from the groups',
      );
    },
  },
  {
    name: 'repeated order entries',
    input: { idle: { order: ['sweep', 'sweep'], durations: { sweep: 2, 'sweep~copy': 7 } } },
    check: (b) => {
      assert.deepEqual(b.idle.order, ['sweep', 'sweep~copy']);
      assert.equal(b.idle.durations['sweep~copy'], 7);
    },
  },
  {
    name: 'a window walk without jump',
    input: { idle: { window: ['window:walk'], order: ['window:walk'], durations: { 'window:walk': 12 } } },
    check: (b) => {
      assert.deepEqual(b.idle.window, ['window:jump']);
      assert.deepEqual(b.idle.order, ['window:jump']);
      assert.equal(b.idle.durations['window:jump'], 12);
      assert.equal(b.stateControls.windowRun, true);
    },
  },
  {
    name: 'a window walk beside a jump, in a stored profile',
    input: {
      idle: {
        profiles: [
          {
            id: 'p',
            window: ['window:jump', 'window:walk'],
            order: ['window:jump', 'window:walk'],
            durations: { 'window:walk': 9 },
          },
        ],
      },
    },
    check: (b) => {
      assert.deepEqual(b.idle.profiles[0].order, ['window:jump', 'window:jump~walk']);
      assert.equal(b.idle.profiles[0].durations['window:jump~walk'], 9);
      assert.equal(b.stateControls.windowRun, true);
    },
  },
  {
    name: 'walking, but windowRun set explicitly',
    input: { idle: { window: ['window:walk'] }, stateControls: { windowRun: false } },
    check: (b) => assert.equal(b.stateControls.windowRun, false),
  },
  {
    name: 'the old global eyes object',
    input: { idle: { eyes: { follow: false, blink: true } } },
    check: (b) => assert.deepEqual(b.idle.eyeActions, ['eyes:calm', 'eyes:blink']),
  },
  {
    name: 'the old angry tail list before the typing plan',
    input: { angryTail: ['flick', 'bogus', 'sweep'] },
    check: (b) => {
      assert.deepEqual(b.typingAnger.tail, ['flick', 'sweep']);
      assert.deepEqual(b.angryTail, ['flick', 'sweep']);
    },
  },
  {
    name: 'out-of-range typing numbers',
    input: { typingAnger: { keyRate: 0, gapMs: 5000, repeat: 'forever' } },
    check: (b) =>
      assert.deepEqual([b.typingAnger.keyRate, b.typingAnger.gapMs, b.typingAnger.repeat], [1, 2000, 'whileActive']),
  },
  {
    name: 'a typing order with repeats and a short tap',
    input: { typingAnger: { order: ['tap_key', 'tap_key', 'nope'], durations: { tap_key: 0.28 } } },
    check: (b) => {
      assert.deepEqual(b.typingAnger.order, ['tap_key', 'tap_key~copy']);
      assert.deepEqual(b.typingAnger.tail, ['tap_key']);
      assert.equal(b.typingAnger.durations['tap_key~copy'], 1);
    },
  },
  {
    name: 'touch moods stored only in the old per-part object',
    input: { touch: { belly: 'angry', headHover: 'happy' } },
    check: (b) => {
      assert.equal(b.touchRules.belly.click, 'angry');
      assert.equal(b.touchRules.head.hover, 'happy');
      assert.equal(b.touchRules.tail.click, 'none');
    },
  },
  {
    name: 'old moods are ignored once touch rules exist',
    input: { touch: { belly: 'angry' }, touchRules: { head: { click: 'happy' } } },
    check: (b) => {
      assert.equal(b.touchRules.belly.click, 'none');
      assert.equal(b.touchRules.head.click, 'happy');
    },
  },
  {
    name: 'the old head mood without a hover mood',
    input: { touch: { head: 'angry' } },
    check: (b) => assert.equal(b.touch.headHover, 'angry'),
  },
  {
    name: 'the paired "ear" reaction state',
    input: { angryState: 'ear', happyState: 'nonsense' },
    check: (b) => assert.deepEqual([b.angryState, b.happyState], ['ear', 'pet']),
  },
  {
    name: 'retired synthetic sounds',
    input: { audio: { actions: { yawn: { enabled: true, sound: 'yawn' }, __proto__x: {} } } },
    check: (b) => assert.deepEqual(b.audio.actions.yawn, { enabled: true, sound: 'auto' }),
  },
  {
    name: 'saved typing and touch plans without ids',
    input: {
      typingCustomPresets: [{ name: '  快  ', keyRate: 30 }, { id: 'x' }, { id: 'x' }, 'junk'],
      selectedTypingPresetId: 'x',
      touchCustomPresets: [{ touch: { belly: 'angry' } }],
    },
    check: (b) => {
      assert.deepEqual(
        b.typingCustomPresets.map((p) => [p.id, p.name, p.keyRate]),
        [
          ['typing-1', '快', 20],
          ['x', '自定义 2', 7],
          ['x-copy', '自定义 3', 7],
        ],
      );
      assert.equal(b.selectedTypingPresetId, 'x');
      assert.equal(b.touchCustomPresets[0].id, 'touch-1');
      assert.equal(b.touchCustomPresets[0].touchRules.belly.click, 'angry');
    },
  },
  {
    name: 'touch details with a timed list and a tail',
    input: {
      touchDetails: {
        head: {
          click: {
            actions: ['lookL', 'lookL', 'bad', 'yawn'],
            durations: { lookL: 90 },
            tail: ['sweep', 'x'],
            repeat: 'once',
          },
        },
      },
    },
    check: (b) =>
      assert.deepEqual(b.touchDetails.head.click, {
        action: 'lookL',
        actions: ['lookL', 'yawn'],
        durations: { lookL: 60, yawn: 3 },
        repeat: 'once',
        gapMs: 0,
        tail: ['sweep'],
        tailRepeat: 'once',
        tailGapMs: 0,
      }),
  },
];

for (const { name, input, check } of LEGACY) {
  test(`legacy settings migrate: ${name}`, () => {
    const b = normalizeBehavior(input);
    check(b);
    assert.deepEqual(normalizeBehavior(b, b), b, 'normalising again changes nothing');
  });
}

test('the base fills what the input lacks; saved idle collections are normalised without nesting', () => {
  const base = normalizeBehavior({ interactionEnabled: false, idle: { playbackMode: 'sequence' } });
  const next = normalizeBehavior({ effects: { pet: 'heart' } }, base);
  assert.equal(next.interactionEnabled, false);
  assert.equal(next.idle.playbackMode, 'sequence');
  assert.equal(next.effects.pet, 'heart');
  const withPresets = normalizeBehavior({
    idle: { customPresets: [{ profiles: [{ head: ['lookL'] }], customPresets: [{}] }] },
  });
  const [preset] = withPresets.idle.customPresets;
  assert.deepEqual(Object.keys(preset).sort(), ['id', 'name', 'playbackMode', 'profiles', 'selectedProfileId']);
  assert.equal(preset.id, 'custom-1');
  assert.deepEqual(preset.profiles[0].head, ['lookL']);
});

test('profile selection and the idle sequence', () => {
  const b = normalizeBehavior({
    idle: {
      profiles: [
        { id: 'a', head: ['lookL'], order: ['yawn'] },
        { id: 'b', tail: ['sweep'], toy: { mode: 'ball' } },
      ],
      selectedProfileId: 'b',
    },
  });
  assert.equal(b.idle.selectedProfileId, 'b');
  assert.deepEqual(b.idle.tail, ['sweep'], 'the top-level plan shows the selected profile');
  assert.deepEqual(idleSequence(idleProfiles(b.idle)[0]), ['lookL']);
  assert.deepEqual(idleSequence(idleProfiles(b.idle)[1]), ['sweep', 'toy']);
  assert.deepEqual(idleSequence({ head: ['lookL', 'lookR'], order: ['lookR~x', 'lookR', 'yawn'] }), [
    'lookR~x',
    'lookR',
    'lookL',
  ]);
});

test('typing plan helpers', () => {
  assert.equal(typingTailSeconds('tap_key'), 1);
  assert.equal(typingTailSeconds('sweep'), 2.4);
  assert.equal(
    typingPresetSignature({ tail: ['sweep'] }),
    typingPresetSignature({ order: ['sweep'], durations: { sweep: 2.4 } }),
  );
  assert.notEqual(typingPresetSignature({ tail: ['sweep'] }), typingPresetSignature({ tail: ['flick'] }));
  assert.deepEqual(
    touchActionSelection({ action: 'pet', tail: ['slam_key', 'tap_key'] }).map((s) => s.id),
    ['pet', 'slamKey', 'tapKey'],
  );
});

test('eye sequences keep lower-case hex suffixes only; the player loops and pauses', () => {
  const seq = normalizeEyeSequence({
    order: ['normal~AB12', 'normal~ab12', 'happy', 'bogus', 'happy'],
    durations: { happy: 1.26 },
  });
  assert.deepEqual(seq.order, ['normal~ab12', 'happy']);
  assert.equal(seq.durations.happy, 1.3);
  assert.equal(seq.durations['normal~ab12'], 3);

  const player = createEyePlayer({
    eyeState: 'custom',
    eyeSequence: { order: ['happy', 'angry'], durations: { happy: 1, angry: 2 } },
  });
  assert.equal(player.status().next, 'happy');
  assert.equal(player.update(0), 'happy');
  assert.equal(player.update(1500), 'angry');
  assert.equal(player.update(1600, true), 'auto');
  assert.equal(player.update(5600), 'angry', 'a paused sequence resumes where it stopped');
  assert.equal(player.update(7100), 'happy');
  assert.equal(player.setOptions({ eyeState: 'custom' }), false);
  assert.equal(player.setOptions({ eyeState: 'happy' }), true);
  assert.equal(player.update(9000), 'happy');
  const empty = createEyePlayer({ eyeState: 'custom', eyeSequence: { order: [] } });
  assert.equal(empty.update(0), 'auto');
});

test('audio settings', () => {
  assert.deepEqual(normalizeAudio({ keyboard: { volume: 3, sound: 'green' } }, null).keyboard, {
    enabled: false,
    sound: 'brown',
    volume: 1,
  });
  const a = normalizeAudio(
    { actions: { constructor: { enabled: true }, '1x': {}, pet: { enabled: true, sound: 'meow' } } },
    { actions: { yawn: { enabled: true } } },
  );
  assert.deepEqual(Object.keys(a.actions).sort(), ['pet', 'yawn']);
});
