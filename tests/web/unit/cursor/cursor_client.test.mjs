// The cursor client: the page-side role mapping and what each method sends
// to the `cursor` command.
import test from 'node:test';
import assert from 'node:assert/strict';

import { createCursors, mapProductRoles } from '../../../../web/bridge/cursors.js';
import { CURSOR_ROLE_NAMES } from '../../../../web/utils/cursor-roles.js';

const files = (...names) => Object.fromEntries(names.map((name) => [name, { name, path: `/p/cur/${name}` }]));

test('role mapping: declared, direct and candidate names, by product kind', () => {
  const cases = [
    {
      what: 'a declared file in a role folder, written with a backslash in lower case',
      product: {
        custom: false,
        manifest: { items: [{ registry_name: 'Arrow', cur: 'arrow\\pointer.cur' }] },
        files: files('Arrow/Pointer.CUR', 'Help.cur'),
      },
      expect: { Arrow: 'Arrow/Pointer.CUR', Help: 'Help.cur' },
    },
    {
      what: 'a custom product prefers the file named after the role',
      product: {
        custom: true,
        manifest: { type: 'custom', items: [{ registry_name: 'Arrow', cur: 'other.cur' }] },
        files: files('Arrow.cur', 'other.cur'),
      },
      expect: { Arrow: 'Arrow.cur' },
    },
    {
      what: 'any other product prefers the declared file',
      product: {
        custom: false,
        manifest: { items: [{ registry_name: 'Arrow', cur: 'other.cur' }] },
        files: files('Arrow.cur', 'other.cur'),
      },
      expect: { Arrow: 'other.cur' },
    },
    {
      what: 'the role name before the candidates, candidates in their order',
      product: {
        manifest: {},
        files: files('01_arrow.cur', 'FERN_ARROW.cur', 'WAIT.ANI', 'pen.cur', 'help.cur', 'Help.ani'),
      },
      expect: { Arrow: 'FERN_ARROW.cur', Wait: 'WAIT.ANI', NWPen: 'pen.cur', Help: 'help.cur' },
    },
    {
      what: 'a declared name that matches nothing falls through to the role name',
      product: {
        manifest: { items: [{ registry_name: 'Hand', cur: 'missing.cur' }, 'junk'] },
        files: files('hand.ANI'),
      },
      expect: { Hand: 'hand.ANI' },
    },
    { what: 'no files at all', product: { manifest: {} }, expect: {} },
  ];
  for (const { what, product, expect } of cases) {
    const mapped = Object.fromEntries(
      Object.entries(mapProductRoles(product)).map(([role, file]) => [role, file.name]),
    );
    assert.deepEqual(mapped, expect, what);
  }
});

function fakeInvoke(answers) {
  const calls = [];
  const invoke = async (command, args) => {
    assert.equal(command, 'cursor');
    calls.push(args);
    const answer = answers[args.action];
    if (answer instanceof Error) throw answer;
    return typeof answer === 'function' ? answer(args.data) : (answer ?? null);
  };
  return { calls, invoke };
}

const product = (enabled) => ({
  name: 'Blue',
  displayName: '蓝色',
  enabled,
  custom: false,
  manifest: {},
  files: files('Arrow.cur', 'Help.cur', 'Wait.ani'),
});

test('productDetail: one item per role, active only where the system uses the file, failed previews give no icon', async () => {
  const { calls, invoke } = fakeInvoke({
    productDetail: product(true),
    getSystemCursors: { scheme: 'x', values: { Arrow: '/p/cur/Arrow.cur', Help: '/elsewhere/help.cur', Wait: null } },
    cursorPreview: (data) => {
      if (data.path.endsWith('Wait.ani')) throw new Error('光标格式无效');
      return { frames: ['data:image/x-icon;base64,AA=='], hotspot: { x: 5, y: 7, width: 32, height: 32 } };
    },
  });
  const detail = await createCursors(invoke).productDetail('Blue');
  assert.equal(detail.items.length, 17);
  assert.deepEqual(
    detail.items.map((i) => i.registryName),
    CURSOR_ROLE_NAMES,
  );
  const [arrow, help] = detail.items;
  const wait = detail.items.find((i) => i.registryName === 'Wait');
  assert.deepEqual([arrow.isActive, help.isActive, wait.isActive], [true, false, false]);
  assert.equal(arrow.title, '普通选择');
  assert.equal(arrow.iconDataUrl, 'data:image/x-icon;base64,AA==');
  assert.deepEqual(arrow.hotspot, { x: 5, y: 7, width: 32, height: 32 });
  assert.deepEqual([wait.hasCursor, wait.iconDataUrl, wait.hotspot], [true, '', null]);
  const pin = detail.items.find((i) => i.registryName === 'Pin');
  assert.deepEqual([pin.hasCursor, pin.cursorPath, pin.cursorFilename], [false, '', '']);
  assert.equal(calls.filter((c) => c.action === 'cursorPreview').length, 3, 'only mapped files are previewed');

  const off = fakeInvoke({ productDetail: product(false), cursorPreview: { frames: [] } });
  const plain = await createCursors(off.invoke).productDetail('Blue');
  assert.ok(!off.calls.some((c) => c.action === 'getSystemCursors'), 'the scheme is read only for the enabled product');
  assert.ok(plain.items.every((i) => !i.isActive));
});

test('switching and single roles send the mapped file names', async () => {
  const { calls, invoke } = fakeInvoke({ productDetail: product(false), cursorPreview: { frames: [] } });
  const cursors = createCursors(invoke);

  await cursors.setProductEnabled('Blue', true);
  const enable = calls.find((c) => c.action === 'setProductEnabled');
  assert.deepEqual(Object.keys(enable.data.files), CURSOR_ROLE_NAMES, 'every role is sent');
  assert.equal(enable.data.files.Arrow, 'Arrow.cur');
  assert.equal(enable.data.files.Wait, 'Wait.ani');
  assert.equal(enable.data.files.Pin, null);

  await cursors.setProductEnabled('Blue', false);
  assert.deepEqual(calls.at(-1), { action: 'disableProduct', data: {} });

  calls.length = 0;
  const detail = await cursors.applyProductCursor('Blue', 'Help');
  assert.deepEqual(calls.find((c) => c.action === 'applyProductCursor').data, {
    name: 'Blue',
    files: { Help: 'Help.cur' },
  });
  assert.equal(detail.items.length, 17, 'answers the redrawn detail');
});

test('system rows follow the role order; choosing and restoring answer the rows again', async () => {
  const { calls, invoke } = fakeInvoke({
    getSystemCursors: { scheme: 'Win', values: { Arrow: 'C:\\a.cur', Hand: null } },
  });
  const cursors = createCursors(invoke);
  const rows = await cursors.chooseSystemCursor('Wait');
  assert.deepEqual(
    calls.map((c) => c.action),
    ['chooseSystemCursor', 'getSystemCursors'],
  );
  assert.deepEqual(calls[0].data, { role: 'Wait' });
  assert.equal(rows.scheme, 'Win');
  assert.deepEqual(rows.rows[0], {
    registryName: 'Arrow',
    title: '普通选择',
    description: '默认鼠标指针，用于日常点击、选择和移动。',
    value: 'C:\\a.cur',
  });
  assert.equal(rows.rows.find((r) => r.registryName === 'Hand').value, '');
  await cursors.restoreSystemCursor('Hand');
  assert.deepEqual(
    calls.slice(2).map((c) => c.action),
    ['restoreSystemCursor', 'getSystemCursors'],
  );
});
