// The behaviour editors' plain logic: the shared preset pattern over every
// editor's presets, plan edits, the status lines, the feeding shortcut field
// and the data view's time texts.
import test from 'node:test';
import assert from 'node:assert/strict';

import { normalizeBehavior, DEFAULT_BEHAVIOR } from '../../../../web/pages/pets/cat/behavior/cat-behavior.js';
import * as presets from '../../../../web/pages/pets/preset-model.js';
import {
  IDLE_ADAPTER,
  addAction,
  removeStep,
  setStepSeconds,
  planOf,
  visibleSteps,
  idleProgressText,
} from '../../../../web/pages/pets/idle-editor.js';
import { TOUCH_ADAPTER, commitDraft, loadDraft } from '../../../../web/pages/pets/touch-editor.js';
import { countRules } from '../../../../web/pages/pets/touch-presets.js';
import { TYPING_ADAPTER } from '../../../../web/pages/pets/typing-preset-editor.js';
import { typingStatusText } from '../../../../web/pages/pets/typing-anger-editor.js';
import { longIdleAdapter, longIdleStatusText } from '../../../../web/pages/pets/long-idle-editor.js';
import { eyePresetSequence, eyePresetSignature, EYE_PRESETS } from '../../../../web/pages/pets/eye-presets.js';
import { addExpression, eyeProgressText } from '../../../../web/pages/pets/eye-editor.js';
import { createEyePlayer, normalizeEyeSequence } from '../../../../web/pages/pets/cat/behavior/eye-sequence.js';
import { settingsFor, previewBlocked } from '../../../../web/pages/pets/state-controls.js';
import { shortcutFromKey, shortcutFromClick, mealLine, bowlButtons } from '../../../../web/pages/pets/life-view.js';
import { durationText, minutesText, headerStatus, inputCards } from '../../../../web/pages/pets/activity-stats-view.js';

const fresh = () => normalizeBehavior(null);
let n = 0;
const key = () => `k${(n += 1)}`;

const ADAPTERS = [
  ['idle', IDLE_ADAPTER],
  ['touch', TOUCH_ADAPTER],
  ['typing', TYPING_ADAPTER],
  ['long idle', longIdleAdapter(() => DEFAULT_BEHAVIOR.stateControls)],
];

test('every system preset still matches itself after the stored round trip', async (t) => {
  for (const [name, adapter] of ADAPTERS) {
    for (const preset of adapter.presets) {
      await t.test(`${name} ${preset.id}`, () => {
        const applied = presets.applySystem(adapter, fresh(), preset.id);
        const stored = normalizeBehavior(JSON.parse(JSON.stringify(applied)));
        assert.equal(presets.selectedSystemPreset(adapter, stored), preset.id);
        assert.equal(presets.systemCards(adapter, stored).find((c) => c.preset.id === preset.id).state, 'current');
        // Saving it again keeps no override: the preset is not marked changed.
        const again = normalizeBehavior(presets.reconcile(adapter, stored));
        assert.equal(presets.systemCards(adapter, again).find((c) => c.preset.id === preset.id).restore, false);
      });
    }
  }
});

test('a changed preset is kept as its override; "恢复默认" drops it; another preset loads fresh', () => {
  let b = normalizeBehavior(presets.applySystem(IDLE_ADAPTER, fresh(), 'quiet'));
  const plan = setStepSeconds(planOf(b.idle), 'loaf', 9);
  b = {
    ...b,
    idle: {
      ...b.idle,
      ...plan,
      profiles: b.idle.profiles.map((p) => (p.id === b.idle.selectedProfileId ? { ...p, ...plan } : p)),
    },
  };
  b = normalizeBehavior(presets.reconcile(IDLE_ADAPTER, b));
  assert.equal(presets.systemCards(IDLE_ADAPTER, b).find((c) => c.preset.id === 'quiet').state, 'modified');
  assert.equal(b.idle.systemPresetOverrides.quiet.profiles[0].durations.loaf, 9);
  const other = normalizeBehavior(presets.applySystem(IDLE_ADAPTER, b, 'cozy'));
  assert.deepEqual(
    other.idle.profiles.map((p) => p.name),
    ['准备歇一会', '迷迷糊糊', '慢慢醒神'],
  );
  assert.equal(presets.systemCards(IDLE_ADAPTER, other).find((c) => c.preset.id === 'quiet').state, 'override');
  const back = normalizeBehavior(presets.applySystem(IDLE_ADAPTER, other, 'quiet'));
  assert.equal(back.idle.durations.loaf, 9, 'the stored change comes back');
  const restored = normalizeBehavior(presets.applySystem(IDLE_ADAPTER, back, 'quiet', { restore: true }));
  assert.equal(restored.idle.durations.loaf, 15);
  assert.deepEqual(restored.idle.systemPresetOverrides, {});
});

test("user presets: a blank name is refused, or named by the editor's fallback; update and delete", () => {
  const b = normalizeBehavior(presets.chooseCustom(IDLE_ADAPTER, fresh()));
  assert.deepEqual(
    b.idle.profiles.map((p) => p.name),
    ['方案 1'],
  );
  assert.deepEqual(presets.saveCustom(IDLE_ADAPTER, b, '   ', 'a'), { error: '请先输入自定义方案名称。' });
  const li = longIdleAdapter(() => DEFAULT_BEHAVIOR.stateControls);
  const saved = presets.saveCustom(li, fresh(), '', 'x', { fallbackName: (i) => `自定义方案 ${i}` });
  assert.equal(saved.name, '自定义方案 1');
  const named = presets.saveCustom(TYPING_ADAPTER, fresh(), `  ${'长'.repeat(50)}  `, 'typing-1');
  assert.equal(named.name.length, 40);
  const stored = normalizeBehavior(named.behavior);
  assert.equal(presets.customStatus(TYPING_ADAPTER, stored), 'same');
  const changed = { ...stored, typingAnger: { ...stored.typingAnger, keyRate: 12 } };
  assert.equal(presets.customStatus(TYPING_ADAPTER, changed), 'changed');
  const updated = normalizeBehavior(presets.updateCustom(TYPING_ADAPTER, changed, '').behavior);
  assert.equal(updated.typingCustomPresets[0].keyRate, 12);
  const removed = presets.deleteCustom(TYPING_ADAPTER, updated);
  assert.equal(normalizeBehavior(removed.behavior).typingCustomPresets.length, 0);
});

test("a click on the card already current keeps the user's edits; another card or restore loads", () => {
  const li = longIdleAdapter(() => DEFAULT_BEHAVIOR.stateControls);
  const first = li.presets[0].id;
  const applied = normalizeBehavior(presets.applySystem(li, fresh(), first));
  // The trigger set to 10 seconds: not part of the preset's signature, so still "current".
  const edited = normalizeBehavior({
    ...applied,
    longIdle: { ...applied.longIdle, afterValue: 10, afterUnit: 'seconds' },
  });
  assert.equal(presets.systemCards(li, edited)[0].state, 'current');
  assert.equal(presets.keepsEdits(li, edited, first), true);
  const again = normalizeBehavior(presets.pickSystem(li, edited, first));
  assert.deepEqual(again.longIdle, edited.longIdle, 'the edits stay');
  const other = normalizeBehavior(presets.pickSystem(li, edited, li.presets[1].id));
  assert.equal(other.longIdle.selectedSystemPresetId, li.presets[1].id);
  const restored = normalizeBehavior(presets.pickSystem(li, edited, first, { restore: true }));
  assert.deepEqual([restored.longIdle.afterValue, restored.longIdle.afterUnit], [5, 'minutes']);
  // The same rule for a changed idle plan (its override is the user's set).
  const idle = normalizeBehavior(presets.applySystem(IDLE_ADAPTER, fresh(), 'quiet'));
  const changed = { ...idle, idle: { ...idle.idle, durations: { ...idle.idle.durations, loaf: 30 } } };
  assert.deepEqual(normalizeBehavior(presets.pickSystem(IDLE_ADAPTER, changed, 'quiet')).idle.durations.loaf, 30);
  assert.equal(presets.keepsEdits(IDLE_ADAPTER, changed, 'cozy'), false);
});

test('idle plan edits: a repeated action gets its own step; removing its last step leaves the group', () => {
  const empty = planOf(normalizeBehavior(presets.chooseCustom(IDLE_ADAPTER, fresh())).idle);
  const once = addAction(empty, 'lookL', key);
  const twice = addAction(once, 'lookL', key);
  assert.deepEqual(visibleSteps(twice), ['lookL', `lookL~k${n}`]);
  assert.deepEqual(twice.head, ['lookL']);
  const gone = removeStep(removeStep(twice, 1), 0);
  assert.deepEqual(gone.head, []);
  assert.deepEqual(visibleSteps(gone), []);
  assert.equal(setStepSeconds(once, 'lookL', 75).durations.lookL, 60);
  assert.equal(setStepSeconds(once, 'lookL', 0.04).durations.lookL, 1);
});

test('touch drafts: gaps and durations are bounded; no action plays "idle"; the daily preset has 7 rules', () => {
  const b = fresh();
  const { draft } = loadDraft(b, 'head', 'click');
  const cases = [
    [5000, 2000],
    ['x', 0],
    [-4, 0],
    [250, 250],
  ];
  for (const [gap, stored] of cases) {
    assert.equal(
      commitDraft(b, 'head', 'click', 'happy', { ...draft, gapMs: gap }).touchDetails.head.click.gapMs,
      stored,
    );
  }
  const zero = commitDraft(b, 'head', 'click', 'happy', { ...draft, actions: ['yawn'], durations: { yawn: 0 } });
  assert.equal(zero.touchDetails.head.click.durations.yawn, 1);
  const none = commitDraft(b, 'head', 'click', 'happy', { ...draft, actions: [] });
  assert.equal(none.touchDetails.head.click.action, 'idle');
  assert.equal(countRules(presets.applySystem(TOUCH_ADAPTER, b, 'daily')), 7);
});

test('eye presets and added expressions', () => {
  const daily = eyePresetSequence(EYE_PRESETS[0]);
  assert.equal(
    eyePresetSignature(daily),
    JSON.stringify([
      ['normal', 3],
      ['relaxed', 2],
      ['happy', 2],
    ]),
  );
  const added = addExpression(daily, 'normal', null, () => 'ab12');
  assert.deepEqual(added.order, ['normal', 'relaxed', 'happy', 'normal~ab12']);
  assert.equal(added.durations['normal~ab12'], 3);
});

test('the eye progress reads the eye player status: current, time left and the next step with its seconds', () => {
  const sequence = normalizeEyeSequence({
    order: ['normal', 'curious~a1'],
    durations: { normal: 3, 'curious~a1': 2.5 },
  });
  const player = createEyePlayer({ eyeState: 'custom', eyeSequence: sequence });
  const lines = (status, source = '桌面') =>
    eyeProgressText({ source, status, order: sequence.order, durations: sequence.durations });
  assert.deepEqual(lines(player.status()), { now: '等待播放状态同步', next: '下一个动作 —' }, 'not played yet');
  player.update(0, false);
  player.update(1800, false);
  assert.deepEqual(lines(player.status()), {
    now: '桌面正在播放 · 正常 · 剩余 1.2 秒',
    next: '下一个动作 好奇 · 2.5 秒',
  });
  player.update(2000, true);
  assert.equal(lines(player.status(), '预览').now, '循环暂停 · 正常 · 剩余 1.0 秒');
  assert.equal(lines({}, null).now, '开启桌面小猫或预览后显示播放进度');
});

test('status lines of the typing, long idle and idle editors', async (t) => {
  const order = ['slam_key', 'sweep'];
  const durations = { slam_key: 1.5, sweep: 2 };
  const typing = [
    [{ enabled: false }, '桌面小猫 · 敲键盘生气已关闭'],
    [{ enabled: true, pause: '桌面小猫尚未运行', keyRate: 7 }, '桌面小猫 · 桌面小猫尚未运行'],
    [{ enabled: true, keyRate: 4 }, '桌面小猫 · 等待触发（每秒 4 次）'],
    [{ enabled: true, playback: { active: true, key: null }, keyRate: 4 }, '桌面小猫 · 生气中 · 等待下一个尾巴动作…'],
    [
      { enabled: true, playback: { active: true, key: 'sweep', step: 2, total: 2, remainingMs: 1250 } },
      '桌面小猫 · 正在执行 2/2：甩尾 · 剩余 1.3 秒',
    ],
  ];
  for (const [input, now] of typing) {
    await t.test(now, () =>
      assert.equal(typingStatusText({ order, durations, repeat: 'whileActive', ...input }).now, now),
    );
  }
  assert.equal(
    typingStatusText({
      enabled: true,
      order,
      durations,
      repeat: 'whileActive',
      playback: { active: true, key: 'sweep', step: 2, total: 2 },
    }).next,
    '下一个动作 · 尾巴拍地 · 1.5 秒',
  );
  const long = [
    [{ phase: 'stopped' }, true, '桌面小猫 · 桌面小猫尚未运行'],
    [{ phase: 'playing' }, false, '桌面小猫 · 长时间待机已关闭'],
    [{ phase: 'waiting', remainingMs: 2100 }, true, '桌面小猫 · 等待空闲 · 3 秒后开始'],
    [{ phase: 'blocked', blockReason: '拖动中' }, true, '桌面小猫 · 等待当前互动结束（拖动中）'],
    [{ phase: 'transitioning', action: 'jump', nextAction: 'doze' }, true, '桌面小猫 · 正在收势：跳上窗口 → 窗口打盹'],
    [
      { phase: 'playing', profileName: '巡逻', step: 1, total: 2, action: 'desktopWander', remainingMs: 5000 },
      true,
      '桌面小猫 · 巡逻 · 正在执行 1/2：桌面闲逛 · 剩余 5.0 秒',
    ],
  ];
  for (const [status, enabled, now] of long) {
    await t.test(now, () => assert.equal(longIdleStatusText(status, { enabled, hasSteps: true }).now, now));
  }
  const label = (k) => k;
  assert.equal(
    idleProgressText({ source: '桌面小猫', status: { reason: 'waiting', remainingMs: 1200 }, enabled: true, label })
      .now,
    '桌面小猫 · 等待空闲 · 2 秒后开始',
  );
  assert.equal(
    idleProgressText({ source: '预览小猫', status: null, enabled: false, label }).now,
    '预览小猫 · 待机行为已关闭',
  );
  assert.equal(
    idleProgressText({ source: '桌面小猫', status: { reason: 'strikeTired' }, enabled: true, label }).now,
    '桌面小猫 · 小猫太累罢工休息中，待机循环暂停',
  );
});

test('state panel: which settings show and where a state may run', () => {
  assert.deepEqual(settingsFor('desktopRun', { runMode: 'follow' }), [
    'runMode',
    'footprints',
    'actionSeconds',
    'viewerInteraction',
  ]);
  assert.deepEqual(settingsFor('jump', { windowRun: true }), ['windowStay', 'windowRun', 'windowSpeed']);
  assert.deepEqual(settingsFor('wash', {}), ['windowStay', 'windowTarget']);
  assert.deepEqual(settingsFor('yawn', {}), []);
  assert.equal(previewBlocked('desktopRun', { runMode: 'follow' }), true);
  assert.equal(previewBlocked('desktopRun', { runMode: 'random' }), false);
  assert.equal(previewBlocked('taskbar', {}), true);
});

test('the feeding shortcut field reads presses and clicks', () => {
  const key = (k, code, mods = {}) => ({
    key: k,
    code,
    ctrlKey: false,
    altKey: false,
    shiftKey: false,
    metaKey: false,
    repeat: false,
    ...mods,
  });
  const cases = [
    [key('K', 'KeyK', { ctrlKey: true, shiftKey: true }), 'Ctrl+Shift+K'],
    [key('K', 'KeyK', { shiftKey: true }), 'Shift+K'],
    [key('5', 'Digit5', { altKey: true }), 'Alt+5'],
    [key('F5', 'F5', { metaKey: true }), 'Super+F5'],
    [key('Control', 'ControlLeft', { ctrlKey: true }), null],
    [key('k', 'KeyK', { ctrlKey: true, repeat: true }), null],
  ];
  for (const [event, expected] of cases) assert.equal(shortcutFromKey(event), expected);
  assert.equal(shortcutFromClick({ button: 0, ctrlKey: true }), 'Ctrl+MouseLeft');
  assert.equal(shortcutFromClick({ button: 0, shiftKey: true }), null);
});

test('life view lines and bowl buttons', () => {
  assert.equal(mealLine({ remaining: 2 }), '待吃 2 份');
  assert.equal(mealLine({ eatingKind: 'water' }), '正在喝水');
  assert.equal(mealLine({ meals: 3, drinks: 1 }), '吃饭 3 顿 · 喝水 1 次');
  const full = bowlButtons({ config: { foodBowlEnabled: true }, bowls: { food: { amount: 4 } } }, 'food');
  assert.deepEqual(
    [full.addDisabled, full.addTitle, full.removeDisabled, full.text],
    [true, '猫碗已满', false, '4 / 4 份'],
  );
  const off = bowlButtons({ config: {}, bowls: { water: { amount: 2 } } }, 'water');
  assert.deepEqual([off.addDisabled, off.addTitle, off.removeDisabled], [true, '开启水碗后加水', false]);
});

test('data view time texts and header', () => {
  const cases = [
    [59000, '59 秒'],
    [3725000, '1小时 2分'],
    [125000, '2分 5秒'],
  ];
  for (const [ms, text] of cases) assert.equal(durationText(ms), text);
  assert.deepEqual([minutesText(45), minutesText(60), minutesText(135)], ['45 分钟', '1 小时', '2 小时 15 分钟']);
  assert.equal(
    headerStatus({ enabled: false, input: { available: true, recording: true } }),
    '桌面小猫未开启 · 键鼠输入仍在后台统计',
  );
  assert.equal(headerStatus({ enabled: true }), '正在记录 · 桌面小猫与键鼠统计同步运行中');
  assert.equal(headerStatus({ enabled: false, input: { recording: false } }), '开启桌面小猫后开始累计情绪与打字时长');
});

test("the pet's input card names its most used key as the statistics ranking does", () => {
  const line = (key, platform) =>
    inputCards({ platform, today: { keyboard: 9, topKey: { key, count: 5 } }, totals: { keyboard: 9 } }).cards[0].line;
  const cases = [
    ['CtrlLeft', 'win32', 'Ctrl'],
    ['ShiftRight', 'win32', 'Shift'],
    ['MetaLeft', 'darwin', 'Cmd'],
    ['KeyA', 'win32', 'KeyA'],
  ];
  for (const [key, platform, name] of cases) assert.equal(line(key, platform), `累计 9 次 · 最常用 ${name}`, key);
});
