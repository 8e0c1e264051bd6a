// The widget pages' models: card actions per view, what can be cleared, the
// settings panel's shown values and fallbacks, the rope colour conversions
// and the pacing of live tuning.
import test from 'node:test';
import assert from 'node:assert/strict';

import {
  readWidgetState,
  widgetGridModel,
  removableIds,
  widgetPanelModel,
  shownMode,
  offsetsPatch,
  hexToHsl,
  hslToHex,
  customRopeColor,
  createPacer,
  clearConfirm,
} from '../../../../web/pages/widgets/widget-view.js';

const pkg = (id, installed, extra = {}) => ({
  id,
  name: id.toUpperCase(),
  version: '1.0.0',
  installed,
  preview: `/packages/${id}/a.png`,
  behavior: { mode: 'PENDANT', offsetX: 28, offsetY: 36, followSpeed: 0.16 },
  leftClick: { nudge: false, distance: 18, durationMs: 220 },
  ...extra,
});
const ws = (settings, packages = [pkg('a', true), pkg('b', true), pkg('c', false)], running = false) =>
  readWidgetState({ packages, settings, status: { running } });

test('card actions by view and state', () => {
  const state = ws({ petId: 'a', enabled: true });
  const actions = (model, id) => model.cards.find((c) => c.id === id).actions.map((a) => a.label);
  const store = widgetGridModel(state, { store: true });
  assert.equal(store.countText, '3 个挂件');
  assert.deepEqual(actions(store, 'a'), ['使用中（前往配置）']);
  assert.deepEqual(actions(store, 'b'), ['使用']);
  assert.deepEqual(actions(store, 'c'), ['安装']);
  const own = widgetGridModel(state, { store: false });
  assert.deepEqual(
    own.cards.map((c) => c.id),
    ['a', 'b'],
  );
  assert.deepEqual(actions(own, 'a'), ['使用中', '停止使用']);
  assert.deepEqual(actions(own, 'b'), ['使用', '移除']);
  assert.equal(own.cards[0].actions[0].disabled, true);
  assert.deepEqual(widgetGridModel(ws(null, []), { store: true }).empty.title, '暂无挂件');
  assert.deepEqual(widgetGridModel(ws(null, [pkg('c', false)]), { store: false }).empty, {
    title: '还没有安装挂件',
    text: '去产品商店的「光标挂件」挑选一个吧。',
    action: '前往挂件商店',
  });
});

test('what can be cleared: installed or chosen, never the chosen one unless it is switched off', () => {
  const cases = [
    [{ petId: 'a', enabled: true }, ['b']],
    [{ petId: 'a' }, ['b']],
    [{ petId: 'a', enabled: false }, ['a', 'b']],
    [{ petId: 'c', enabled: false }, ['a', 'b', 'c']],
    [null, ['a', 'b']],
  ];
  for (const [settings, ids] of cases) assert.deepEqual(removableIds(ws(settings)), ids, JSON.stringify(settings));
  const grid = widgetGridModel(ws({ petId: 'a', enabled: true }), {
    store: false,
    clearMode: true,
    selection: new Set(['b']),
  });
  assert.deepEqual(
    grid.cards.map((c) => [c.id, c.selectable, c.selected]),
    [
      ['a', false, false],
      ['b', true, true],
    ],
  );
  assert.equal(clearConfirm(2, true).message, '确定清空这 2 个挂件吗？\n使用中的挂件会保留，其余挂件会移入回收站。');
});

test('the settings panel: badge, mode, fallbacks and what is shown per mode', () => {
  const base = { petId: 'a', enabled: true, hidden: false };
  const badge = (settings, running) => widgetPanelModel(ws(settings, undefined, running)).badge;
  assert.equal(badge(base, true), '运行中');
  assert.equal(badge({ ...base, enabled: false }, false), '已停止使用');
  assert.equal(badge({ ...base, hidden: true }, false), '已隐藏');
  assert.equal(badge(base, false), '未运行');
  assert.equal(widgetPanelModel(ws(null)).title, '未选择挂件');

  assert.equal(shownMode({ mode: 'auto' }, pkg('x', true, { behavior: { mode: 'ASCEND' } })), 'ASCEND');
  assert.equal(shownMode({ mode: 'weird' }, pkg('x', true)), 'PENDANT');

  const hanging = widgetPanelModel(ws({ ...base, ropeColor: 'RED', offsets: { ASCEND: { x: 5, y: 6 } } }));
  assert.deepEqual(
    [hanging.values.offsetX, hanging.values.offsetY],
    [0, 0],
    'no entry and no flat offsets: 0 outside follower mode',
  );
  assert.equal(hanging.values.ropeColor, '#000000');
  assert.equal(hanging.values.nudge, false, 'the package says false');
  assert.deepEqual([hanging.values.size, hanging.values.length, hanging.values.speed], [104, 90, '1.0']);
  assert.deepEqual(
    [hanging.show.length, hanging.show.followSpeed, hanging.show.clickValues, hanging.show.config],
    [true, false, false, false],
  );
  assert.equal(hanging.offscreenLabel, '是否悬挂出屏幕外');

  const follower = widgetPanelModel(ws({ ...base, mode: 'FOLLOWER', nudge: true, ropeColor: '#ABCDEF' }), {
    apiEnvKey: 'local',
  });
  assert.deepEqual([follower.values.offsetX, follower.values.offsetY, follower.values.followSpeed], [28, 36, '0.16']);
  assert.deepEqual(
    [
      follower.show.length,
      follower.show.ropeColor,
      follower.show.swing,
      follower.show.offscreen,
      follower.show.followSpeed,
    ],
    [false, false, false, false, true],
  );
  assert.deepEqual(
    [follower.show.clickValues, follower.show.config, follower.values.ropeColor, follower.customColor],
    [true, true, '#abcdef', true],
  );
  assert.equal(
    widgetPanelModel(ws({ ...base, mode: 'ASCEND', offsets: { ASCEND: { x: 5, y: 6 } } })).values.offsetY,
    6,
  );
  assert.deepEqual(offsetsPatch({ offsets: { ASCEND: { x: 1, y: 2 } } }, 'PENDANT', 3, 4), {
    offsets: { ASCEND: { x: 1, y: 2 }, PENDANT: { x: 3, y: 4 } },
  });
});

test('rope colours: hex to whole HSL and back', () => {
  const cases = [
    ['#000000', { h: 0, s: 0, l: 0 }],
    ['#ffffff', { h: 0, s: 0, l: 100 }],
    ['#ef4444', { h: 0, s: 84, l: 60 }],
    ['#3b82f6', { h: 217, s: 91, l: 60 }],
    ['#22c55e', { h: 142, s: 71, l: 45 }],
  ];
  for (const [hex, hsl] of cases) assert.deepEqual(hexToHsl(hex), hsl, hex);
  assert.equal(hslToHex(0, 100, 50), '#ff0000');
  assert.equal(hslToHex(120, 100, 25), '#008000');
  assert.equal(hslToHex(240, 0, 50), '#808080');
  assert.equal(customRopeColor(0, 50, 0), hslToHex(0, 75, 50), 'grey picks up 75 % saturation');
});

test('live tuning: at most one preview per 60 ms, one save 120 ms after the last move or at release', () => {
  let t = 0;
  const timers = [];
  const live = [],
    saved = [];
  const p = createPacer({
    now: () => t,
    setTimer: (fn, ms) => {
      const h = { fn, at: t + ms };
      timers.push(h);
      return h;
    },
    clearTimer: (h) => {
      h.cancelled = true;
    },
    onLive: (v) => live.push(v),
    onSave: (v) => saved.push(v),
  });
  for (const [at, v] of [
    [0, 1],
    [20, 2],
    [59, 3],
    [60, 4],
    [100, 5],
  ]) {
    t = at;
    p.live(v);
  }
  assert.deepEqual(live, [1, 4]);
  p.flush(5);
  assert.deepEqual(saved, [5]);
  for (const [at, v] of [
    [200, 6],
    [250, 7],
    [300, 8],
  ]) {
    t = at;
    p.settle(v);
  }
  const due = timers.filter((h) => !h.cancelled);
  assert.equal(due.length, 1);
  assert.equal(due[0].at, 420);
  due[0].fn();
  assert.deepEqual(saved, [5, 8]);
});
