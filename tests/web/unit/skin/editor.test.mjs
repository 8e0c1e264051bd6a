// The skin editor page's logic: colours, recent colours, apply plans, the
// winter labels and shapes, removing a sticker and the autosave timer.
import test from 'node:test';
import assert from 'node:assert/strict';

import {
  parseHex,
  readRecentColors,
  rememberColor,
  applyPlan,
  applyLabel,
  cardState,
  canApply,
  configOf,
  windLabel,
  gravityLabel,
  toggleFlakeShape,
  restoreSnowDefaults,
  removeSticker,
  createSaveScheduler,
  TEXT,
} from '../../../../web/pages/desktop-skin/editor-model.js';
import { normalize } from '../../../../web/pages/desktop-skin/model.js';
import { readDocument, skinOptions } from '../../../../web/bridge/skin.js';

test('HEX field: three digits double, six pass, anything else is refused', () => {
  for (const [input, want] of [
    ['#abc', '#aabbcc'],
    ['FfF', '#ffffff'],
    ['#A9BCE8', '#a9bce8'],
    ['  8ddacb ', '#8ddacb'],
    ['#abcd', null],
    ['12345', null],
    ['#ggg', null],
    ['', null],
    [null, null],
    ['##abc', null],
  ])
    assert.equal(parseHex(input), want, String(input));
});

test('recent colours: five at most, newest first, lower case, no repeats, junk dropped', () => {
  assert.deepEqual(readRecentColors('not json'), []);
  assert.deepEqual(readRecentColors('{"a":1}'), []);
  assert.deepEqual(readRecentColors(null), []);
  assert.deepEqual(readRecentColors(JSON.stringify(['#ABCDEF', 'red', '#abcdef', 7, '#123', '#000000'])), [
    '#abcdef',
    '#000000',
  ]);
  let list = [];
  for (const c of ['#111111', '#222222', '#333333', '#444444', '#555555', '#666666']) list = rememberColor(list, c);
  assert.deepEqual(list, ['#666666', '#555555', '#444444', '#333333', '#222222']);
  assert.deepEqual(rememberColor(list, '#333'), ['#333333', '#666666', '#555555', '#444444', '#222222']);
  assert.deepEqual(rememberColor(list, 'nope'), list);
});

const optionsOf = (config, enabled) =>
  skinOptions(readDocument({ config, images: { x: { original: 'data:image/png;base64,AA' } } }), enabled);

test('apply plans: the running app closes, the other one turns on with its activeSkin', () => {
  const cases = [
    // config, enabled, app → on, activeSkin sent, text, label before
    [{ activeSkin: 'stickers' }, false, 'stickers', true, 'stickers', TEXT.stickersApplied, TEXT.apply],
    [{ activeSkin: 'stickers' }, true, 'stickers', false, 'stickers', TEXT.closed, TEXT.close],
    // turning one on while the other runs says which one it replaced
    [
      { activeSkin: 'stickers' },
      true,
      'christmas-snow',
      true,
      'christmas-snow',
      '圣诞下雪已应用到桌面，保留原壁纸且不影响桌面点击。原先在桌面运行的「互动贴纸」已被替换。',
      TEXT.apply,
    ],
    [
      { activeSkin: 'christmas-snow' },
      true,
      'stickers',
      true,
      'stickers',
      '互动贴纸已应用到桌面，移动鼠标靠近贴纸即可将它们弹飞。原先在桌面运行的「圣诞下雪」已被替换。',
      TEXT.apply,
    ],
    [{ activeSkin: 'christmas-snow' }, true, 'christmas-snow', false, 'christmas-snow', TEXT.closed, TEXT.close],
    [{ activeSkin: 'christmas-snow' }, false, 'stickers', true, 'stickers', TEXT.stickersApplied, TEXT.apply],
  ];
  for (const [config, enabled, app, on, active, done, label] of cases) {
    const options = optionsOf(config, enabled);
    const plan = applyPlan(options, app);
    const name = `${config.activeSkin}/${enabled}/${app}`;
    assert.equal(plan.on, on, name);
    assert.equal(plan.config.activeSkin, active, name);
    assert.equal(plan.done, done, name);
    assert.equal(plan.saveFirst, app === 'christmas-snow', name);
    assert.equal(applyLabel(options, app), label, name);
    assert.equal(cardState(options, app), label === TEXT.close ? TEXT.running : TEXT.enter, name);
    assert.ok(!('enabled' in plan.config) && !('customWallpaperSource' in plan.config), name);
    assert.ok(plan.config.items.length > 0 && plan.config.items.every((item) => !('source' in item)), name);
  }
});

test('the sticker apply needs stickers unless the sticker skin runs', () => {
  const none = { items: [], defaultMaterialsVersion: 2 };
  assert.equal(canApply(optionsOf(none, false), 'stickers'), false);
  assert.equal(canApply(optionsOf(none, true), 'stickers'), true);
  assert.equal(canApply(optionsOf(none, false), 'christmas-snow'), true);
  assert.equal(canApply(optionsOf({}, false), 'stickers'), true);
  const config = configOf(optionsOf({ gravity: 300 }, true));
  assert.deepEqual(config, normalize(config), 'what is saved is a normal configuration');
  assert.equal(config.gravity, 300);
});

test('winter labels and the last flake shape', () => {
  for (const [wind, want] of [
    [0, '无风'],
    [0.04, '无风'],
    [-0.04, '无风'],
    [0.05, '微风向右'],
    [-0.59, '微风向左'],
    [0.6, '和风向右'],
    [-1.29, '和风向左'],
    [1.3, '强风向右'],
    [-2, '强风向左'],
  ])
    assert.equal(windLabel(wind), want, String(wind));
  assert.equal(gravityLabel(0), '失重');
  assert.equal(gravityLabel(450), '50%');
  assert.equal(gravityLabel(1800), '200%');
  assert.deepEqual(toggleFlakeShape([0, 3], 3), [0]);
  assert.deepEqual(toggleFlakeShape([0], 0), [0], 'the last shape stays on');
  assert.deepEqual(toggleFlakeShape([4, 1], 2), [1, 2, 4]);
  const restored = restoreSnowDefaults({
    ...normalize({}).christmasSnow,
    density: 200,
    flakeShapes: [2],
    clearNonce: 4,
    companions: [3, 3, 0, 0, 0, 0],
  });
  assert.equal(restored.density, 110);
  assert.deepEqual(restored.flakeShapes, [0, 1, 2, 3, 4, 5]);
  assert.equal(restored.clearNonce, 4, 'counters are kept');
  assert.deepEqual(restored.companions, [3, 3, 0, 0, 0, 0]);
});

test('removing the sticker a level shows moves that level to the first remaining sticker', () => {
  const config = normalize({
    defaultMaterialsVersion: 2,
    items: [{ id: 'a' }, { id: 'b' }, { id: 'c' }],
    game: { levels: ['a', 'b', 'c', 'c', 'a', 'b'] },
  });
  const { config: after, selected } = removeSticker(config, 'c');
  assert.deepEqual(after.game.levels, ['a', 'b', 'a', 'a', 'a', 'b']);
  assert.equal(selected, 'a');
  const { config: removedFirst, selected: next } = removeSticker(config, 'a');
  assert.deepEqual(removedFirst.game.levels, ['b', 'b', 'c', 'c', 'b', 'b']);
  assert.equal(next, 'b');
});

function fakeTimers() {
  const timers = new Map();
  let id = 0;
  return {
    setTimer: (fn, ms) => {
      id += 1;
      timers.set(id, { fn, ms });
      return id;
    },
    clearTimer: (handle) => {
      timers.delete(handle);
    },
    fire() {
      const all = [...timers.entries()];
      timers.clear();
      for (const [, t] of all) t.fn();
    },
    count: () => timers.size,
    delays: () => [...timers.values()].map((t) => t.ms),
  };
}

test('autosave: changes within the delay are saved once, saves run in order, failures are reported', async () => {
  const clock = fakeTimers();
  const saved = [];
  const results = [];
  let release;
  const gate = new Promise((resolve) => {
    release = resolve;
  });
  const scheduler = createSaveScheduler({
    delay: 350,
    setTimer: clock.setTimer,
    clearTimer: clock.clearTimer,
    save: async (config) => {
      if (config.n === 1) await gate;
      if (config.n === 3) throw new Error('磁盘已满');
      saved.push(config.n);
    },
    onResult: (error) => results.push(error ? error.message : 'ok'),
  });
  scheduler.schedule({ n: 0 });
  scheduler.schedule({ n: 1 });
  assert.equal(clock.count(), 1);
  assert.deepEqual(clock.delays(), [350]);
  clock.fire();
  scheduler.schedule({ n: 2 });
  clock.fire();
  scheduler.schedule({ n: 3 });
  const flushed = scheduler.flush();
  assert.equal(clock.count(), 0);
  assert.deepEqual(saved, [], 'the second save waits for the first');
  release();
  await flushed;
  assert.deepEqual(saved, [1, 2]);
  assert.deepEqual(results, ['ok', 'ok', '磁盘已满']);
  scheduler.schedule({ n: 4 });
  scheduler.cancel();
  clock.fire();
  await scheduler.idle();
  assert.deepEqual(saved, [1, 2], 'a cancelled change is not saved');
});

test('settings tabs: keys move between the open tabs, the game leaves only 游戏 open', async () => {
  const { enabledTabs, shownTab, tabAfterKey } = await import('../../../../web/pages/desktop-skin/editor-model.js');
  assert.deepEqual(enabledTabs(false), ['materials', 'mood', 'interaction', 'sticker', 'game']);
  assert.deepEqual(enabledTabs(true), ['game']);
  for (const [current, key, gameOn, want] of [
    ['materials', 'ArrowRight', false, 'mood'],
    ['game', 'ArrowRight', false, 'materials'],
    ['materials', 'ArrowLeft', false, 'game'],
    ['sticker', 'Home', false, 'materials'],
    ['mood', 'End', false, 'game'],
    ['game', 'ArrowLeft', true, 'game'],
    ['mood', 'a', false, null],
  ])
    assert.equal(tabAfterKey(current, key, gameOn), want, `${current} ${key} ${gameOn}`);
  assert.equal(shownTab('sticker', true), 'game');
  assert.equal(shownTab('sticker', false), 'sticker', 'turning the game off gives the tabs back');
  assert.equal(shownTab('nope', false), 'materials');
});
