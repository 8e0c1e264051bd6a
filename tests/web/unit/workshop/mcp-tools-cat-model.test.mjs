// The workshop tools on the real cat model of the engine.
import test from 'node:test';
import assert from 'node:assert/strict';
import { z } from 'zod';
import { zodToJsonSchema } from 'zod-to-json-schema';

import { WorkshopTools } from '../../../../web/pages/workshop/tools.js';
import { createCatModel } from '../../../../web/pages/workshop/cat-model.js';
import { createDispatcher } from '../../../../web/bridge/mcp.js';
import { createRevisionStore } from './revision-store.mjs';

function setup() {
  const model = createCatModel();
  const store = createRevisionStore({ version: 1, draft: model.createAppearance('calico'), works: [] });
  const api = {
    async getCatWorkshop() {
      const stored = store.stored;
      return { ...model.normalizeWorkshop(stored), _revision: stored._revision };
    },
    saveCatWorkshop: (value, revision) => store.saveCatWorkshop(value, revision),
    async setBuddyV2Appearance() {},
  };
  let n = 0;
  const tools = new WorkshopTools({ z, zodToJsonSchema, model, randomId: () => `id-${++n}` });
  const dispatcher = createDispatcher({ tools, api, invoke: async () => null });
  let id = 0;
  const callTool = async (name, args) => {
    const reply = await dispatcher.handle({ id: id++, method: 'tools/call', params: { name, arguments: args } });
    return reply.isError ? { error: reply.content[0].text } : JSON.parse(reply.content[0].text);
  };
  return { model, store, tools, callTool };
}

test('every schema built from the cat model is non-empty and reference-free', () => {
  const { tools } = setup();
  assert.equal(tools.infos.length, 15);
  for (const info of tools.infos) {
    const text = JSON.stringify(info.inputSchema);
    assert.ok(!text.includes('$ref'), info.name);
    assert.equal(info.inputSchema.additionalProperties, false, info.name);
    assert.ok(text.length > 40, info.name);
  }
  const patch = tools.infos.find((t) => t.name === 'cat_update_appearance').inputSchema.properties.patch;
  assert.deepEqual(Object.keys(patch.properties.colors.properties).sort(), [
    'earInner',
    'earInnerLeft',
    'earInnerRight',
    'earLeft',
    'earRight',
    'eyeColor',
    'eyeLeft',
    'eyeRight',
    'fur',
    'mouthColor',
    'noseColor',
    'paw',
    'pawBackLeft',
    'pawBackRight',
    'pawFrontLeft',
    'pawFrontRight',
    'pupilColor',
    'shutColor',
  ]);
  assert.deepEqual(patch.properties.shape.properties.noseSize, { type: 'number', minimum: 0.5, maximum: 1.8 });
});

test('the guide lists the 31 templates and the coat regions', async () => {
  const { callTool } = setup();
  const guide = await callTool('cat_get_guide', {});
  assert.equal(guide.templates.length, 31);
  assert.deepEqual(guide.templates[0], { id: 'midnight_cat', name: '墨夜黑猫' });
  assert.equal(guide.parts.length, 13);
  assert.equal(guide.colors.at(-1).label, '异瞳右眼');
  assert.equal(guide.instructions.length, 10);
  assert.deepEqual(guide.example.patch.layers[0].shape, 'heart');
});

test('edits go through the appearance normaliser', async () => {
  const { callTool, store } = setup();
  const draft = await callTool('cat_get_draft', {});
  const r = await callTool('cat_update_appearance', {
    revision: draft.revision,
    patch: { colors: { fur: '#FFF4DF' }, headStyle: 'round', tailShape: { preset: 'relaxed' } },
  });
  assert.equal(r.draft.colors.fur, '#fff4df');
  assert.equal(r.draft.customParts.head, false);
  assert.equal(r.draft.tailShape.preset, 'relaxed');
  assert.equal(store.stored.draft.template, 'calico');
  const reset = await callTool('cat_reset_template', { revision: r.revision, template: 'persian' });
  assert.equal(reset.draft.template, 'persian');
  assert.equal(reset.draft.fur.enabled, true);
});

test('fur ranges and mirrored layers on the real model', async () => {
  const { callTool } = setup();
  const short = await callTool('cat_set_fur', { revision: '0', patch: { style: 'short', length: 1.8 } });
  assert.equal(short.draft.fur.style, 'short');
  assert.equal(short.draft.fur.length, 1.8);
  const long = await callTool('cat_set_fur', { revision: short.revision, patch: { style: 'long' } });
  assert.deepEqual(await callTool('cat_set_fur', { revision: long.revision, patch: { length: 1.8 } }), {
    error: 'long 毛发的 length 范围为 0.15–1.5',
  });
  const added = await callTool('cat_edit_layers', {
    revision: long.revision,
    action: 'add',
    layer: { part: 'body', u: 0.1, v: 0.5, rx: 0.12, ry: 0.16, color: '#e5a24c', rotation: 0.5 },
  });
  const before = added.draft.layers.length;
  const mirrored = await callTool('cat_edit_layers', { revision: added.revision, action: 'mirror', index: before - 1 });
  const copy = mirrored.draft.layers.at(-1);
  assert.ok(Math.abs(copy.u - 0.4) < 1e-9);
  assert.equal(copy.rotation, -0.5);
  assert.equal(copy.mirrored, true);
});

test('fur brushing past the dab limit compacts into the base maps', async () => {
  const { callTool, store } = setup();
  const on = await callTool('cat_set_fur', { revision: '0', patch: { enabled: true, style: 'long' } });
  const points = Array.from({ length: 256 }, (_, i) => [i / 256, 0.5]);
  const stroke = { part: 'body', mode: 'grow', radius: 0.12, points };
  let r = on;
  for (let i = 0; i < 3; i += 1) r = await callTool('cat_paint_fur', { revision: r.revision, strokes: [stroke] });
  const fur = store.stored.draft.fur;
  assert.ok(fur.groom.length <= 512);
  assert.ok(fur.groomBase && fur.groomBase.body && fur.groomBase.body.length === 4096);
  // the result summarises the maps instead of echoing 4,096 numbers
  assert.equal(typeof r.draft.fur.groomBase.body, 'string');
  assert.ok(JSON.stringify(r).length < 20000);
});

test('a head drawing must enclose the centre', async () => {
  const { callTool } = setup();
  const outside = await callTool('cat_draw_part', {
    revision: '0',
    part: 'head',
    points: [
      [0.5, 0.5],
      [1, 0.5],
      [0.8, 1],
    ],
  });
  assert.deepEqual(outside, { error: '头型和鼻子需要围住中心的闭合轮廓。' });
  const ring = Array.from({ length: 24 }, (_, i) => [
    Math.cos((i / 24) * 2 * Math.PI),
    Math.sin((i / 24) * 2 * Math.PI),
  ]);
  const drawn = await callTool('cat_draw_part', { revision: '0', part: 'head', points: ring });
  assert.equal(drawn.draft.customParts.head, true);
  const ear = await callTool('cat_draw_part', {
    revision: drawn.revision,
    part: 'earLeft',
    points: [
      [0, 0],
      [0.5, 0.5],
    ],
  });
  assert.deepEqual(ear, { error: '耳朵轮廓至少需要 3 个点。' });
});
