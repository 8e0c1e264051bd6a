// The cursor library's page rules: cards, detail rows and their actions,
// hotspot marks, the pointer size draft, and dialog texts.
import test from 'node:test';
import assert from 'node:assert/strict';

import {
  clearConfirm,
  createCursorSizeDraft,
  cursorSizeView,
  customProductName,
  detailModel,
  hotspotPosition,
  importStatus,
  localGridModel,
  productStatusText,
  sidePanelModel,
} from '../../../../web/pages/cursor/library.js';

test('local grid: count, cards, selection and clear marks', () => {
  const state = {
    products: [
      { name: 'A', displayName: '甲', enabled: true, includedCount: 17, previewUrl: 'data:image/png;base64,AA==' },
      { name: 'B', displayName: '', enabled: false, includedCount: 3, custom: true },
    ],
  };
  const model = localGridModel(state, { selectedName: 'B' });
  assert.equal(model.countText, '2 个产品');
  assert.deepEqual(
    model.cards.map((c) => [c.title, c.pill, c.stateCountText, c.custom, c.active]),
    [
      ['甲', '已启用', '17 个光标状态', false, false],
      ['B', '可启用', '3 个光标状态', true, true],
    ],
  );
  const clearing = localGridModel(state, { selectedName: 'B', clearMode: true, clearSelection: new Set(['A']) });
  assert.deepEqual(
    clearing.cards.map((c) => [c.active, c.checked]),
    [
      [false, true],
      [false, false],
    ],
  );
  assert.equal(localGridModel({ products: [] }).empty, true);
  assert.equal(localGridModel(null).countText, '0 个产品');
  assert.equal(productStatusText(state.products[0]), '当前产品：甲，状态：已启用');
});

test('side panel: badge and enable button through a switch', () => {
  const cases = [
    [null, null, ['未选择产品', '未启用', '启用当前配置', true]],
    [{ name: 'A', enabled: false }, null, ['A', '未启用', '启用当前配置', false]],
    [{ name: 'A', enabled: true }, null, ['A', '已启用', '停用当前配置', false]],
    [{ name: 'A', enabled: false }, 'enable', ['A', '未启用', '启用中…', true]],
    [{ name: 'A', enabled: true }, 'disable', ['A', '已启用', '停用中…', true]],
  ];
  for (const [product, action, expect] of cases) {
    const m = sidePanelModel(product, action);
    assert.deepEqual([m.title, m.badge, m.enable.text, m.enable.disabled || !m.hasSelection], expect);
  }
});

const item = (registryName, hasCursor, isActive = false, extra = {}) => ({
  registryName,
  title: registryName,
  description: 'd',
  hasCursor,
  isActive,
  cursorFilename: hasCursor ? `${registryName}.cur` : '',
  iconDataUrl: hasCursor ? 'data:x' : '',
  hotspot: null,
  ...extra,
});

test('detail rows: actions by product state, counts and file lines', () => {
  const items = [item('Arrow', true, true), item('Help', true, false), item('Wait', false)];
  const actions = (detail) => detailModel({ ...detail, items }).rows.map((r) => r.actions.map((a) => a.text).join('+'));
  assert.deepEqual(
    actions({ enabled: true, custom: false }),
    ['自定义', '恢复默认+自定义', '自定义'],
    'restore only where the system value differs from the product file',
  );
  assert.deepEqual(actions({ enabled: true, custom: true }), ['替换', '恢复默认+替换', '替换']);
  assert.deepEqual(
    actions({ enabled: false, custom: false }),
    ['', '', ''],
    'neither custom nor enabled: no customise',
  );
  assert.deepEqual(actions({ enabled: false, custom: true }), ['替换', '替换', '替换']);

  const model = detailModel({
    name: 'A',
    enabled: false,
    items: [...items, item('Hand', true, false, { hotspot: { x: 5, y: 7, width: 32, height: 32 } })],
  });
  assert.deepEqual([model.countText, model.matchedText, model.missingText], ['4 个状态', '已匹配 3', '缺 cur 1']);
  assert.deepEqual(
    model.rows.map((r) => r.number),
    ['01', '02', '03', '04'],
  );
  assert.equal(model.rows[2].fileText, '当前文件：未找到对应光标文件');
  assert.equal(model.rows[2].badge, '缺 cur');
  assert.equal(model.rows[3].fileText, '当前文件：Hand.cur  ·  热点 5,7');
  assert.deepEqual(model.enableButton, { text: '启用该产品', disabled: false });
  assert.equal(detailModel({ enabled: true, items: [item('Arrow', true)] }).missingText, '');
  assert.deepEqual(detailModel({ enabled: true, items: [] }).enableButton, { text: '已启用', disabled: true });
});

test('hotspot marks sit at x / (width - 1) and y / (height - 1); none without a size', () => {
  assert.deepEqual(hotspotPosition({ x: 0, y: 31, width: 32, height: 32 }), { left: 0, top: 1 });
  assert.deepEqual(hotspotPosition({ x: 1, y: 0, width: 1, height: 1 }), { left: 1, top: 0 });
  for (const bad of [null, { x: 1, y: 1, width: 0, height: 32 }, { x: 1, y: 1, width: 32, height: -2 }]) {
    assert.equal(hotspotPosition(bad), null);
  }
});

function manualTimers() {
  let now = 0;
  const queue = [];
  return {
    setTimeout: (fn, ms) => {
      const h = { fn, at: now + ms };
      queue.push(h);
      return h;
    },
    clearTimeout: (h) => {
      const i = queue.indexOf(h);
      if (i >= 0) queue.splice(i, 1);
    },
    advance(ms) {
      now += ms;
      for (const h of queue.filter((q) => q.at <= now)) {
        queue.splice(queue.indexOf(h), 1);
        h.fn();
      }
    },
  };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

function sizeRig(startLevel = 3) {
  const timers = manualTimers();
  const sent = [];
  const applied = [];
  const errors = [];
  let level = startLevel;
  let release = null;
  let fail = false;
  const draft = createCursorSizeDraft({
    send: (l) => {
      sent.push(l);
      return new Promise((resolve, reject) => {
        release = () =>
          fail ? reject(new Error('拒绝')) : resolve({ level: l, baseSize: 16 * l + 16, available: true });
      });
    },
    currentLevel: () => level,
    onApplied: (size, latest) => {
      level = size.level;
      applied.push([size.level, latest]);
    },
    onError: (error) => errors.push(error.message),
    setTimeout: timers.setTimeout,
    clearTimeout: timers.clearTimeout,
  });
  return {
    draft,
    timers,
    sent,
    applied,
    errors,
    answer: async () => {
      release();
      await settle();
    },
    failNext: () => {
      fail = true;
    },
  };
}

test('pointer size: one send 350 ms after the last movement, one send at a time', async () => {
  const rig = sizeRig(3);
  for (const v of [4, 5, 6, 7, 8, 9]) {
    rig.draft.apply(v);
    rig.timers.advance(100);
  }
  assert.deepEqual(rig.sent, [], 'nothing while the slider moves');
  rig.timers.advance(250);
  await settle();
  assert.deepEqual(rig.sent, [9]);

  rig.draft.apply(12);
  rig.timers.advance(350);
  await settle();
  assert.deepEqual(rig.sent, [9], 'no second send while one is in flight');
  await rig.answer();
  assert.deepEqual(rig.applied[0], [9, false], 'a newer draft exists: no status for 9');
  assert.deepEqual(rig.sent, [9, 12], 'the draft made during the send goes next');
  await rig.answer();
  assert.deepEqual(rig.applied[1], [12, true]);

  rig.draft.apply(12);
  rig.timers.advance(350);
  await settle();
  assert.deepEqual(rig.sent, [9, 12], 'the current level is not sent again');
  assert.equal(rig.draft.apply(99), 15, 'clamped to 15');
  assert.equal(rig.draft.apply(-3), 1, 'clamped to 1');
});

test('pointer size: a failed send drops the draft and reports', async () => {
  const rig = sizeRig(3);
  rig.failNext();
  rig.draft.apply(8);
  rig.timers.advance(350);
  await settle();
  await rig.answer();
  assert.deepEqual(rig.errors, ['拒绝']);
  assert.equal(rig.draft.draft, null);
  assert.deepEqual(rig.sent, [8]);
});

test('pointer size view: "--" when the size is not available', () => {
  assert.deepEqual(cursorSizeView({ cursorSize: { level: 8, baseSize: 144, available: true } }), {
    available: true,
    level: 8,
    text: '8',
    fill: 0.5,
  });
  assert.equal(cursorSizeView({}).text, '--');
  assert.equal(cursorSizeView({ cursorSize: { level: 8, available: true } }, 15).fill, 1);
});

test('dialog texts: custom names, import results, clear confirmations', () => {
  assert.deepEqual(customProductName('   '), { error: '产品名称不能为空。' });
  assert.deepEqual(customProductName('  我的  '), { name: '我的' });
  assert.equal(importStatus({ selectedName: 'A', importedDirs: ['/p/A'] }), '已导入鼠标包：A');
  assert.equal(importStatus({ selectedName: 'A', importedDirs: ['/p/A', '/p/B'] }), '已导入 2 个鼠标包，当前选中：A');
  assert.deepEqual(clearConfirm(2, false), {
    title: '清空所选产品',
    message: '确定清空这 2 个产品吗？\n产品会移入回收站，可随时恢复。',
    confirmText: '清空',
    danger: true,
  });
  assert.equal(clearConfirm(5, true).message, '确定清空全部 5 个产品吗？\n产品会移入回收站，可随时恢复。');
  assert.equal(clearConfirm(5, true).confirmText, '全部清空');
});
