import test from 'node:test';
import assert from 'node:assert/strict';
import { z } from 'zod';
import { zodToJsonSchema } from 'zod-to-json-schema';

import { WorkshopTools, UNKNOWN_TOOL, REVISION_CONFLICT } from '../../../../web/pages/workshop/tools.js';
import { createDispatcher, connect } from '../../../../web/bridge/mcp.js';
import { createFixtureModel } from './fixture-model.mjs';
import { createRevisionStore } from './revision-store.mjs';

const TOOL_NAMES = [
  'cat_get_guide',
  'cat_get_draft',
  'cat_reset_template',
  'cat_update_appearance',
  'cat_set_fur',
  'cat_paint_fur',
  'cat_draw_part',
  'cat_edit_layers',
  'cat_edit_tattoos',
  'cat_reset_section',
  'cat_history',
  'cat_paint',
  'cat_save_work',
  'cat_manage_work',
  'cat_apply_draft',
];

function setup({ draft, works = [] } = {}) {
  const model = createFixtureModel();
  const store = createRevisionStore({ version: 1, draft: draft || model.createAppearance(), works });
  const applied = [];
  const invoked = [];
  let uuid = 0;
  const api = {
    async getCatWorkshop() {
      const stored = store.stored;
      return { ...model.normalizeWorkshop(stored), _revision: stored._revision };
    },
    saveCatWorkshop: (value, revision) => store.saveCatWorkshop(value, revision),
    async setBuddyV2Appearance(value) {
      applied.push(value);
    },
  };
  const tools = new WorkshopTools({
    z,
    zodToJsonSchema,
    model,
    randomId: () => `work-${++uuid}`,
    applyAppearance: (a) => api.setBuddyV2Appearance(a),
  });
  const invoke = async (command, args) => {
    invoked.push([command, args]);
    return null;
  };
  const dispatcher = createDispatcher({ tools, api, invoke });
  let nextId = 0;
  // Calls a tool the way the endpoint hands it over; answers the parsed result.
  async function callTool(name, args) {
    const reply = await dispatcher.handle({ id: nextId++, method: 'tools/call', params: { name, arguments: args } });
    const text = reply.content[0].text;
    return reply.isError ? { error: text } : JSON.parse(text);
  }
  return { model, store, tools, dispatcher, invoked, applied, callTool };
}

test('tools/list answers the 15 tools with strict, reference-free, non-empty schemas', async () => {
  const { dispatcher, invoked } = setup();
  const reply = await dispatcher.handle({ id: 1, method: 'tools/list', params: null });
  assert.deepEqual(
    reply.tools.map((t) => t.name),
    TOOL_NAMES,
  );
  for (const tool of reply.tools) {
    const schema = tool.inputSchema;
    assert.equal(schema.type, 'object', tool.name);
    assert.equal(schema.additionalProperties, false, tool.name);
    assert.ok(Object.keys(schema).length > 0, tool.name);
    assert.ok(!JSON.stringify(schema).includes('$ref'), tool.name);
    const readOnly = tool.name === 'cat_get_guide' || tool.name === 'cat_get_draft';
    assert.deepEqual(tool.annotations, { readOnlyHint: readOnly, destructiveHint: !readOnly, openWorldHint: false });
    if (!readOnly) {
      assert.ok(schema.properties.revision, `${tool.name} takes a revision`);
      assert.ok(schema.required.includes('revision'), tool.name);
    }
    assert.ok(tool.description.length > 0);
  }
  const patch = reply.tools.find((t) => t.name === 'cat_update_appearance').inputSchema.properties.patch;
  assert.equal(patch.additionalProperties, false);
  assert.deepEqual(Object.keys(patch.properties).sort(), [
    'colors',
    'customDrawings',
    'customParts',
    'earDrawings',
    'earStyle',
    'eyeState',
    'eyeStyle',
    'fur',
    'headStyle',
    'heterochromia',
    'layers',
    'mouthPosition',
    'mouthStyle',
    'noseStyle',
    'shape',
    'tailShape',
    'whiskers',
  ]);
  assert.deepEqual(invoked, [['mcp_reply', { id: 1, result: reply }]]);
});

test('unknown tools, unknown keys and bad values are errors with the validator text', async () => {
  const { callTool, store } = setup();
  assert.deepEqual(await callTool('cat_fly', {}), { error: UNKNOWN_TOOL });
  const extra = await callTool('cat_get_draft', { verbose: true });
  assert.match(extra.error, /verbose/);
  const colour = await callTool('cat_update_appearance', { revision: '0', patch: { colors: { fur: 'red' } } });
  assert.match(colour.error, /patch\.colors\.fur/);
  assert.equal(store.writes, 0);
});

test('two writes based on the same revision: the second gets the conflict text', async () => {
  const { callTool, store, invoked } = setup();
  const first = await callTool('cat_update_appearance', { revision: '0', patch: { colors: { fur: '#fff4df' } } });
  assert.equal(first.revision, '1');
  assert.equal(first.draft.colors.fur, '#fff4df');
  assert.deepEqual(first.history, { canUndo: true, canRedo: false });
  const second = await callTool('cat_update_appearance', { revision: '0', patch: { colors: { fur: '#000000' } } });
  assert.deepEqual(second, { error: REVISION_CONFLICT });
  assert.equal(store.stored.draft.colors.fur, '#fff4df');
  assert.equal(invoked.filter(([c]) => c === 'workshop_changed').length, 1);
});

test('a write tells the windows before it answers, without waiting for that answer', async () => {
  const model = createFixtureModel();
  const store = createRevisionStore({ version: 1, draft: model.createAppearance(), works: [] });
  const api = {
    getCatWorkshop: async () => ({ ...model.normalizeWorkshop(store.stored), _revision: store.stored._revision }),
    saveCatWorkshop: (value, revision) => store.saveCatWorkshop(value, revision),
  };
  // workshop_changed is answered only when the test says so.
  const sent = [];
  const held = [];
  const invoke = (command) => {
    sent.push(command);
    if (command !== 'workshop_changed') return Promise.resolve(null);
    return new Promise((resolve, reject) => held.push({ resolve, reject }));
  };
  const dispatcher = createDispatcher({ tools: new WorkshopTools({ z, zodToJsonSchema, model }), api, invoke });
  const write = (id, revision) =>
    dispatcher.handle({
      id,
      method: 'tools/call',
      params: { name: 'cat_update_appearance', arguments: { revision, patch: { colors: { fur: '#123456' } } } },
    });
  const first = await write(1, '0');
  assert.equal(JSON.parse(first.content[0].text).revision, '1');
  assert.deepEqual(sent, ['workshop_changed', 'mcp_reply']);
  // A broadcast that fails afterwards changes nothing for the saved write or the next call.
  held[0].reject(new Error('emit failed'));
  const second = await write(2, '1');
  assert.equal(JSON.parse(second.content[0].text).revision, '2');
  assert.deepEqual(sent, ['workshop_changed', 'mcp_reply', 'workshop_changed', 'mcp_reply']);
  assert.equal(store.stored.draft.colors.fur, '#123456');
});

test('a stale write refused by storage answers its text and leaves the history as it was', async () => {
  const { callTool, store, tools } = setup();
  await callTool('cat_update_appearance', { revision: '0', patch: { colors: { fur: '#aaaaaa' } } });
  const api = { revision: '1' };
  // The page writes between the read and the write of the next call.
  const realSave = store.saveCatWorkshop.bind(store);
  store.saveCatWorkshop = async (value, revision) => {
    store.writeElsewhere({});
    return realSave(value, revision);
  };
  const undo = await callTool('cat_history', { revision: api.revision, action: 'undo' });
  assert.deepEqual(undo, { error: '草稿已被其他编辑更新，请重新读取。' });
  assert.equal(tools.history.canUndo, true, 'the undo step was reversed');
  assert.equal(tools.history.value.colors.fur, '#aaaaaa');
});

test('undo and redo move the draft and keep the works', async () => {
  const { callTool, store } = setup();
  const saved = await callTool('cat_save_work', { revision: '0', name: '  小橘  ' });
  assert.deepEqual(saved.works, [{ id: 'work-1', name: '小橘' }]);
  const edit = await callTool('cat_update_appearance', {
    revision: saved.revision,
    patch: { colors: { fur: '#e5a24c' } },
  });
  const undo = await callTool('cat_history', { revision: edit.revision, action: 'undo' });
  assert.equal(undo.draft.colors.fur, '#111111');
  assert.deepEqual(undo.history, { canUndo: false, canRedo: true });
  assert.equal(store.stored.works.length, 1);
  const redo = await callTool('cat_history', { revision: undo.revision, action: 'redo' });
  assert.equal(redo.draft.colors.fur, '#e5a24c');
  const nothing = await callTool('cat_history', { revision: redo.revision, action: 'redo' });
  assert.deepEqual(nothing, { error: '没有可重做的修改。' });
});

test('mirroring a layer puts it on the other side', async () => {
  const { callTool } = setup();
  const layer = { part: 'body', u: 0.1, v: 0.5, rx: 0.12, ry: 0.16, color: '#e5a24c', rotation: 0.4 };
  let r = await callTool('cat_edit_layers', { revision: '0', action: 'add', layer });
  r = await callTool('cat_edit_layers', { revision: r.revision, action: 'mirror', index: 0 });
  assert.equal(r.draft.layers.length, 2);
  assert.ok(Math.abs(r.draft.layers[1].u - 0.4) < 1e-9);
  assert.equal(r.draft.layers[1].rotation, -0.4);
  assert.equal(r.draft.layers[1].mirrored, true);
  r = await callTool('cat_edit_layers', { revision: r.revision, action: 'update', index: 0, layer: { u: 0.3 } });
  r = await callTool('cat_edit_layers', { revision: r.revision, action: 'mirror', index: 0 });
  assert.ok(Math.abs(r.draft.layers[2].u - 0.2) < 1e-9);
  // mirroring the mirrored copy turns the flag off again
  r = await callTool('cat_edit_layers', { revision: r.revision, action: 'mirror', index: 1 });
  assert.equal(r.draft.layers[3].mirrored, undefined);
  const missing = await callTool('cat_edit_layers', { revision: r.revision, action: 'delete', index: 9 });
  assert.deepEqual(missing, { error: 'index 不存在，请重新读取草稿。' });
  const partial = await callTool('cat_edit_layers', { revision: r.revision, action: 'add', layer: { part: 'body' } });
  assert.match(partial.error, /u/);
});

test('the stroke limit of cat_paint counts the strokes already there', async () => {
  const { callTool } = setup();
  const stroke = {
    part: 'body',
    color: '#ffffff',
    radius: 0.02,
    points: [
      [0.2, 0.2],
      [0.3, 0.3],
    ],
  };
  let r = await callTool('cat_paint', { revision: '0', strokes: Array(100).fill(stroke) });
  assert.equal(r.draft.paint.length, 100);
  const over = await callTool('cat_paint', { revision: r.revision, strokes: Array(40).fill(stroke) });
  assert.deepEqual(over, { error: '笔画总数超过 128，请减少笔画或明确使用 replace 替换。' });
  r = await callTool('cat_paint', { revision: r.revision, strokes: Array(40).fill(stroke), replace: true });
  assert.equal(r.draft.paint.length, 40);
  const tooMany = await callTool('cat_paint', {
    revision: r.revision,
    strokes: Array(129).fill(stroke),
    replace: true,
  });
  assert.match(tooMany.error, /strokes/);
});

test('fur ranges follow the resulting style', async () => {
  const { callTool } = setup();
  const onShort = await callTool('cat_set_fur', { revision: '0', patch: { style: 'short', length: 1.8 } });
  assert.equal(onShort.draft.fur.style, 'short');
  assert.equal(onShort.draft.fur.enabled, true);
  assert.equal(onShort.draft.fur.length, 1.8);
  const back = await callTool('cat_set_fur', { revision: onShort.revision, patch: { style: 'long' } });
  const onLong = await callTool('cat_set_fur', { revision: back.revision, patch: { length: 1.8 } });
  assert.deepEqual(onLong, { error: 'long 毛发的 length 范围为 0.15–1.5' });
  const again = await callTool('cat_set_fur', { revision: back.revision, patch: { style: 'short' } });
  assert.equal(again.draft.fur.length, 1.8, 'the short profile was remembered');
});

test('fur painting needs fur and both colours for gradients', async () => {
  const { callTool } = setup();
  const brush = {
    part: 'body',
    mode: 'grow',
    radius: 0.05,
    points: [
      [0.98, 0.5],
      [0.02, 0.5],
    ],
  };
  assert.deepEqual(await callTool('cat_paint_fur', { revision: '0', strokes: [brush] }), {
    error: '请先用 cat_set_fur 开启长毛或短毛。',
  });
  const on = await callTool('cat_set_fur', { revision: '0', patch: { enabled: true } });
  const gradient = await callTool('cat_paint_fur', {
    revision: on.revision,
    strokes: [{ ...brush, mode: 'gradient', rootColor: '#000000' }],
  });
  assert.deepEqual(gradient, { error: '渐变毛发笔画需要 rootColor 和 tipColor。' });
  const grown = await callTool('cat_paint_fur', { revision: on.revision, strokes: [brush] });
  const dabs = grown.draft.fur.groom;
  // 0.98 -> 0.02 crosses the seam: 0.04 wide at spacing 0.0175 gives 3 samples after the first point
  assert.equal(dabs.length, 4);
  assert.ok(dabs.every((d) => d.mode === 'grow' && d.lockStyle === 'fluffy' && d.outward === 0));
  assert.ok(dabs.slice(1).every((d) => Math.abs(d.strength - 0.35 / 3) < 1e-12));
  assert.ok(dabs.every((d) => d.u > 0.97 || d.u < 0.03));
});

test('drawing a head that does not enclose the centre fails; an empty list clears it', async () => {
  const { callTool } = setup();
  const off = await callTool('cat_draw_part', {
    revision: '0',
    part: 'head',
    points: [
      [0.5, 0.5],
      [0.9, 0.5],
      [0.7, 0.9],
    ],
  });
  assert.deepEqual(off, { error: '头型和鼻子需要围住中心的闭合轮廓。' });
  const ring = [
    [-1, -1],
    [1, -1],
    [1, 1],
    [-1, 1],
  ];
  const drawn = await callTool('cat_draw_part', { revision: '0', part: 'head', points: ring });
  assert.equal(drawn.draft.customParts.head, true);
  const cleared = await callTool('cat_draw_part', { revision: drawn.revision, part: 'head', points: [] });
  assert.equal(cleared.draft.customParts.head, false);
  assert.deepEqual(cleared.draft.customDrawings.head, []);
  const nulls = await callTool('cat_draw_part', {
    revision: cleared.revision,
    part: 'nose',
    points: [[0, 0], null, [1, 1]],
  });
  assert.deepEqual(nulls, { error: '此部位最多 128 个连续坐标点，不支持 null 分段。' });
  assert.deepEqual(await callTool('cat_draw_part', { revision: cleared.revision, part: 'tail' }), {
    error: '请提供 points 或 erase。',
  });
});

test('results summarise tattoo pictures while the stored section keeps them whole', async () => {
  const { callTool, store } = setup();
  const image = 'data:image/png;base64,' + 'A'.repeat(200000);
  const added = await callTool('cat_edit_tattoos', {
    revision: '0',
    action: 'add',
    tattoo: { part: 'head', image, u: 0.25, v: 0.5, width: 0.2, height: 0.2 },
  });
  assert.ok(JSON.stringify(added).length < 10000);
  assert.match(added.draft.tattoos[0].image, /200022 字符/);
  assert.equal(store.stored.draft.tattoos[0].image, image);
  const draft = await callTool('cat_get_draft', {});
  assert.ok(JSON.stringify(draft).length < 10000);
  const bad = await callTool('cat_edit_tattoos', {
    revision: added.revision,
    action: 'add',
    tattoo: { part: 'head', image: 'data:image/gif;base64,AAAA', u: 0.25, v: 0.5, width: 0.2, height: 0.2 },
  });
  assert.match(bad.error, /image/);
});

test('works: save, rename, duplicate with the copy suffix, load, delete and apply', async () => {
  const { callTool, applied } = setup();
  let r = await callTool('cat_save_work', {
    revision: '0',
    name: '一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十',
  });
  const id = r.works[0].id;
  r = await callTool('cat_manage_work', { revision: r.revision, id, action: 'duplicate' });
  assert.equal(r.works[1].name.length, 40);
  assert.ok(r.works[1].name.startsWith('一二三'));
  r = await callTool('cat_manage_work', { revision: r.revision, id, action: 'rename', name: '黑球' });
  r = await callTool('cat_manage_work', { revision: r.revision, id, action: 'duplicate' });
  assert.equal(r.works[2].name, '黑球 副本');
  const missing = await callTool('cat_manage_work', { revision: r.revision, id: 'nope', action: 'get' });
  assert.deepEqual(missing, { error: '作品不存在，请重新读取列表。' });
  const got = await callTool('cat_manage_work', { revision: r.revision, id, action: 'get' });
  assert.equal(got.work.name, '黑球');
  r = await callTool('cat_manage_work', { revision: r.revision, id, action: 'delete' });
  assert.equal(r.works.length, 2);
  const apply = await callTool('cat_apply_draft', { revision: r.revision });
  assert.deepEqual(apply, { applied: true, revision: r.revision });
  assert.equal(applied.length, 1);
});

test('calls run one at a time in arrival order, each answered before the next starts', async () => {
  const { dispatcher, invoked } = setup();
  const order = [];
  const a = dispatcher
    .handle({ id: 10, method: 'tools/call', params: { name: 'cat_get_draft' } })
    .then(() => order.push(10));
  const b = dispatcher.handle({ id: 11, method: 'tools/list', params: null }).then(() => order.push(11));
  const c = dispatcher
    .handle({ id: 12, method: 'tools/call', params: { name: 'cat_get_guide', arguments: {} } })
    .then(() => order.push(12));
  await Promise.all([a, b, c]);
  assert.deepEqual(order, [10, 11, 12]);
  assert.deepEqual(
    invoked.map(([, args]) => args.id),
    [10, 11, 12],
  );
  const guide = JSON.parse(invoked[2][1].result.content[0].text);
  assert.equal(guide.instructions.length, 10);
  assert.deepEqual(guide.limits, { paint: 128, gradientPaint: 128, layers: 96, tattoos: 12 });
});

test('connect listens for mcp-call before restoring the server', async () => {
  const model = createFixtureModel();
  const steps = [];
  let listener = null;
  const invoke = async (command, args) => {
    steps.push([command, args]);
    return command === 'mcp' ? { enabled: true, url: 'http://127.0.0.1:39287/mcp', error: '' } : null;
  };
  const event = (name, callback) => {
    steps.push(['listen', name]);
    listener = callback;
    return () => {};
  };
  const state = await connect({}, invoke, event, { z, zodToJsonSchema, model, WorkshopTools });
  assert.deepEqual(steps.slice(0, 2), [
    ['listen', 'mcp-call'],
    ['mcp', { restore: true }],
  ]);
  assert.equal(state.enabled, true);
  listener({ id: 3, method: 'tools/list', params: null });
  await new Promise((resolve) => setTimeout(resolve, 10));
  assert.equal(steps[2][0], 'mcp_reply');
  assert.equal(steps[2][1].result.tools.length, 15);
});
