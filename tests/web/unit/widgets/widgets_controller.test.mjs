// The main window's cursor-widget controller over the real built-in packages
// (read from web/), a settings store in memory and a recorded `display`.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { createWidgets, loadPackage, effectiveSettings, readSection } from '../../../../web/bridge/widgets.js';
import { readWidgetState, widgetPanelModel } from '../../../../web/pages/widgets/widget-view.js';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../../web');
const fetchJson = async (p) => JSON.parse(await readFile(path.join(web, p), 'utf8'));

async function rig(stored = {}, options = {}) {
  const saved = [];
  const calls = [];
  const clipboard = [];
  let section = stored;
  const helpers = {
    get: async (name) => {
      assert.equal(name, 'widget');
      return section;
    },
    save: async (name, patch) => {
      if (options.saveFails) throw new Error('无法写入设置');
      saved.push(patch);
      section = { ...section, ...patch };
    },
    invoke: async (command, args) => {
      calls.push([command, args]);
      if (command === 'display' && options.displayFails) throw new Error('窗口创建失败');
      if (command === 'files') return { canceled: false, filePath: '/tmp/FernWick-widget.json' };
      return null;
    },
  };
  const widgets = await createWidgets(helpers, null, {
    fetchJson: options.fetchJson || fetchJson,
    writeClipboard: async (text) => clipboard.push(text),
    now: () => 1700000000000,
  });
  const displays = () => calls.filter(([c]) => c === 'display').map(([, a]) => a);
  return { widgets, saved, calls, clipboard, displays, stored: () => section };
}

test('the catalogue loads the five built-ins in order with their poses, preview and follower values', async () => {
  const { widgets } = await rig();
  const snap = await widgets.getWidgets();
  assert.deepEqual(
    snap.packages.map((p) => [p.id, p.name]),
    [
      ['pond-frog', '小跳蛙'],
      ['poo-pal', '大便便'],
      ['honey-bee', '小蜜蜂'],
      ['sunny-doll', '晴天娃娃'],
      ['brave-roach', '打不死小强'],
    ],
  );
  const frog = snap.packages[0];
  assert.equal(frog.preview, '/packages/pond-frog/assets/active.png');
  assert.deepEqual(frog.poses.idle, {
    file: 'assets/idle.png',
    width: 256,
    height: 290,
    pivotX: 137,
    pivotY: 67,
    src: '/packages/pond-frog/assets/idle.png',
  });
  assert.deepEqual(frog.behavior, { mode: 'PENDANT', offsetX: 28, offsetY: 36, followSpeed: 0.16 });
  assert.deepEqual(frog.leftClick, { nudge: false, distance: 18, durationMs: 220 });
  assert.deepEqual(snap.status, { running: false });
  assert.equal(snap.settings, null);
  assert.ok(snap.packages.every((p) => p.installed === false));
});

test('packages with a bad id or picture path are refused and fail the creation', async () => {
  const manifest = await fetchJson('/packages/pond-frog/widget.json');
  const withPose = (active) => ({
    ...manifest,
    cursor: { ...manifest.cursor, poses: { ...manifest.cursor.poses, active } },
  });
  const cases = [
    ['Pond-Frog', manifest, '挂件 ID 无效'],
    ['pond_frog', manifest, '挂件 ID 无效'],
    ['pond-frog', withPose({ ...manifest.cursor.poses.active, file: '../secret.png' }), '挂件图片路径无效'],
    ['pond-frog', withPose({ ...manifest.cursor.poses.active, file: 'assets/active.gif' }), '挂件图片路径无效'],
    ['pond-frog', withPose(undefined), '挂件图片路径无效'],
    [
      'pond-frog',
      { ...manifest, cursor: { ...manifest.cursor, poses: { active: manifest.cursor.poses.active } } },
      '挂件图片路径无效',
    ],
  ];
  for (const [id, m, message] of cases) assert.throws(() => loadPackage(id, m), { message }, `${id}`);
  assert.equal(
    loadPackage('pond-frog', withPose({ ...manifest.cursor.poses.active, file: 'ASSETS/Active.PNG' })).preview,
    '/packages/pond-frog/ASSETS/Active.PNG',
  );
  await assert.rejects(rig({}, { fetchJson: async (p) => (p === '/widgets.json' ? ['Bad'] : fetchJson(p)) }), {
    message: '挂件 ID 无效',
  });
});

test('effective settings: stored overrides, "auto" mode, per-mode offsets and package fallbacks', async () => {
  const pkg = loadPackage('poo-pal', await fetchJson('/packages/poo-pal/widget.json'));
  const section = readSection({
    petId: 'poo-pal',
    enabled: true,
    packageSettings: { 'poo-pal': { mode: 'auto', size: 90 } },
  });
  const s = effectiveSettings(pkg, section);
  assert.equal(s.mode, 'PENDANT');
  assert.equal(s.size, 90);
  assert.deepEqual(s.behavior, { mode: 'PENDANT', offsetX: 0, offsetY: -34, followSpeed: 0.16 });
  assert.deepEqual(s.leftClick, { nudge: false, distance: 18, durationMs: 220 });
  assert.deepEqual([s.petId, s.enabled, s.hidden, s.autoStart], ['poo-pal', true, false, true]);
  const follower = effectiveSettings(pkg, section, { mode: 'FOLLOWER', clickDistance: 40 });
  assert.deepEqual(
    follower.behavior,
    { mode: 'FOLLOWER', offsetX: 28, offsetY: 36, followSpeed: 0.16 },
    'no FOLLOWER entry: the follower offsets',
  );
  assert.equal(follower.leftClick.distance, 40);
  const own = effectiveSettings(pkg, section, {
    mode: 'ASCEND',
    offsetX: 5,
    offsets: { ASCEND: { x: 7, y: null } },
    offsetY: 9,
  });
  assert.deepEqual([own.behavior.offsetX, own.behavior.offsetY], [7, 9], 'the entry wins; a null counts as missing');
});

test('using a widget opens the window with its settings and poses and saves the whole section', async () => {
  const { widgets, saved, displays, stored } = await rig({
    recycled: [{ id: 'honey-bee', type: 'widget', name: '小蜜蜂', deletedAt: 1, restorable: true }],
  });
  const snap = await widgets.useWidget('honey-bee');
  const [display] = displays();
  assert.equal(display.kind, 'widget');
  assert.equal(display.enabled, true);
  assert.deepEqual(Object.keys(display.options.assets.poses), ['active', 'idle']);
  assert.equal(display.options.assets.baseSize, 140, "the package's own size, at which its offsets were measured");
  assert.equal(display.options.settings.petId, 'honey-bee');
  assert.equal(display.options.settings.size, 140);
  assert.deepEqual(display.options.settings.behavior, {
    mode: 'PENDANT',
    offsetX: -4,
    offsetY: -21,
    followSpeed: 0.16,
  });
  assert.deepEqual(snap.status, { running: true });
  assert.equal(snap.packages.find((p) => p.id === 'honey-bee').installed, true);
  assert.deepEqual(stored().installed, ['honey-bee']);
  assert.deepEqual(stored().recycled, [], 'installing takes it out of the recycle bin');
  assert.equal(saved.length, 1);
  assert.deepEqual(Object.keys(saved[0]).sort(), [
    'autoStart',
    'enabled',
    'hidden',
    'installed',
    'packageSettings',
    'petId',
    'recycled',
  ]);
  await assert.rejects(widgets.useWidget('no-such'), { message: '挂件不存在' });
});

test('hiding keeps the choice but turns the window off; removing needs the widget stopped first', async () => {
  const { widgets, displays, stored } = await rig({
    petId: 'pond-frog',
    enabled: true,
    installed: ['pond-frog', 'poo-pal'],
  });
  const hidden = await widgets.updateWidgets({ hidden: true });
  assert.deepEqual(hidden.status, { running: false });
  assert.equal(displays().at(-1).enabled, false);
  assert.deepEqual([stored().petId, stored().enabled, stored().hidden], ['pond-frog', true, true]);
  await assert.rejects(widgets.removeWidget('pond-frog'), { message: '请先停止使用挂件' });
  await assert.rejects(widgets.removeWidget('nope'), { message: '请先停止使用挂件' });
  await widgets.updateWidgets({ enabled: false });
  const after = await widgets.removeWidget('pond-frog');
  assert.equal(after.packages.find((p) => p.id === 'pond-frog').installed, false);
  assert.deepEqual(await widgets.listRecycle(), [
    { id: 'pond-frog', type: 'widget', name: '小跳蛙', deletedAt: 1700000000000, restorable: true },
  ]);
  await widgets.restoreRecycle('pond-frog');
  assert.deepEqual(stored().installed, ['poo-pal', 'pond-frog']);
  assert.deepEqual(stored().recycled, []);
});

test('the settings panel follows the widget into the recycle bin and back', async () => {
  const { widgets } = await rig({ petId: 'pond-frog', enabled: true, installed: ['pond-frog'] });
  const panel = (snapshot) => widgetPanelModel(readWidgetState(snapshot));
  const inUse = panel(await widgets.getWidgets());
  assert.deepEqual([inUse.hasWidget, inUse.title], [true, '小跳蛙']);
  const stopped = panel(await widgets.updateWidgets({ enabled: false }));
  assert.deepEqual([stopped.hasWidget, stopped.title, stopped.badge], [true, '小跳蛙', '已停止使用']);
  const removed = panel(await widgets.removeWidget('pond-frog'));
  assert.deepEqual([removed.hasWidget, removed.title], [false, '未选择挂件']);
  const restored = panel(await widgets.restoreRecycle('pond-frog'));
  assert.deepEqual([restored.hasWidget, restored.title], [true, '小跳蛙']);
});

test('other update keys go to the package entry; reset and purge drop it; tune saves nothing', async () => {
  const { widgets, saved, displays, stored } = await rig({ petId: 'sunny-doll', enabled: true });
  await widgets.updateWidgets({ size: 120, offsets: { PENDANT: { x: 4, y: 2 } }, autoStart: false });
  assert.deepEqual(stored().packageSettings, { 'sunny-doll': { size: 120, offsets: { PENDANT: { x: 4, y: 2 } } } });
  assert.equal(stored().autoStart, false);
  const count = saved.length;
  await widgets.tuneWidgets({ length: 150 });
  assert.equal(saved.length, count, 'live preview is not saved');
  assert.equal(displays().at(-1).options.settings.length, 150);
  assert.equal(displays().at(-1).options.settings.size, 120);
  assert.equal((await widgets.getWidgets()).settings.length, 100, 'the stored value stays');
  await widgets.resetWidgets();
  assert.deepEqual(stored().packageSettings, {});
  await widgets.updateWidgets({ size: 60 });
  await widgets.updateWidgets({ enabled: false });
  await widgets.removeWidget('sunny-doll');
  await widgets.purgeRecycle('sunny-doll');
  assert.deepEqual([stored().packageSettings, stored().recycled], [{}, []]);
});

test('restore turns the widget on only with autoStart and a chosen package, without saving', async () => {
  const cases = [
    [{ petId: 'pond-frog', enabled: true, autoStart: false }, 0],
    [{ enabled: true }, 0],
    [{ petId: 'pond-frog', enabled: true }, 1],
    [{ petId: 'pond-frog', enabled: true, hidden: true }, 1],
  ];
  for (const [stored, count] of cases) {
    const { widgets, displays, saved } = await rig(stored);
    await widgets.restore();
    assert.equal(displays().length, count, JSON.stringify(stored));
    assert.equal(saved.length, 0);
    if (count) assert.equal(displays()[0].enabled, !stored.hidden);
  }
});

test('a failing display or save is passed on and the change stays in memory', async () => {
  const failing = await rig({ petId: 'pond-frog' }, { displayFails: true });
  await assert.rejects(failing.widgets.updateWidgets({ enabled: true }), { message: '窗口创建失败' });
  assert.equal((await failing.widgets.getWidgets()).settings.enabled, true);
  assert.equal(failing.saved.length, 0);
  const unsaved = await rig({ petId: 'pond-frog' }, { saveFails: true });
  await assert.rejects(unsaved.widgets.useWidget('pond-frog'), { message: '无法写入设置' });
  assert.deepEqual((await unsaved.widgets.getWidgets()).status, { running: true });
});

test('copy, export and kick', async () => {
  const { widgets, calls, clipboard } = await rig({ petId: 'brave-roach', enabled: true });
  await widgets.copyWidgetConfig();
  const copied = JSON.parse(clipboard[0]);
  assert.equal(copied.petId, 'brave-roach');
  assert.ok(clipboard[0].includes('\n  "autoStart"'), 'two-space indents');
  assert.deepEqual(await widgets.exportWidgetConfig(), { canceled: false, filePath: '/tmp/FernWick-widget.json' });
  const files = calls.find(([c]) => c === 'files')[1];
  assert.equal(files.action, 'exportWidget');
  assert.deepEqual(files.data, copied);
  await widgets.kickWidget();
  assert.deepEqual(calls.at(-1), ['pet_control', { action: 'kick' }]);
});
