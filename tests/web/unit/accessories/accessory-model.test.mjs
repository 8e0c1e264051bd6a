// The accessory model loader on three.js r128's own glTF loader with the
// generated models: a configuration is checked in full before anything is
// changed, drafts recolour every live copy, a changed configVersion drops the
// draft, and a cleared placeholder stays empty.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { THREE } from '../cat/support/accessory-models.mjs';
import { buildModels } from '../../../../tools/accessorygen/generate.mjs';
import {
  loadAccessory,
  accessoryPlaceholder,
  previewAccessoryConfig,
  applyAccessoryConfig,
  readAccessoryConfig,
} from '../../../../web/pages/pets/accessory-model.js';

const MODELS = buildModels();

// The bridge's accessoryResource over the generated files.
function serve(configs, { version = 1 } = {}) {
  const calls = [];
  globalThis.quorvaneApi = {
    async accessoryResource(id, options) {
      calls.push({ id, options });
      const file = MODELS[`${configs[id]?.file ?? id}.glb`];
      if (!file) throw new Error('未购买该配件');
      const config = { id, model: 'a'.repeat(32) + '.glb', ...(configs[id]?.config ?? {}) };
      return {
        config,
        configVersion: configs[id]?.version ?? version,
        bytes: new Uint8Array(file),
        modelVersion: 'a'.repeat(32),
      };
    },
  };
  return calls;
}

const colourOf = (root, name) => {
  let out = null;
  root.traverse((n) => {
    if (n.material?.name === name) out = `#${n.material.color.getHexString()}`;
  });
  return out;
};
const names = (root) => {
  const out = [];
  root.traverse((n) => out.push(n.name));
  return out;
};

test('a loaded hat keeps its node names under a root named by the id, with the configured transform', async () => {
  serve({
    'cat.headwear.tree': {
      config: { transform: { position: [0, 0.1, 0], rotation: [0, 0, 0], scale: [1.2, 1.2, 1.2] } },
    },
  });
  const model = await loadAccessory(THREE, 'cat.headwear.tree');
  assert.equal(model.root.name, 'cat.headwear.tree');
  assert.equal(model.root.children[0].name, 'hat-root');
  assert.ok(names(model.root).includes('Hanging_bow'));
  assert.deepEqual(model.root.scale.toArray(), [1.2, 1.2, 1.2]);
  model.dispose();
});

// Each bad configuration fails with its message and changes nothing: the
// valid colour listed before the bad entry is not applied either.
const BAD = [
  [{ materials: { hat_felt: { color: '#123456' }, no_such: { color: '#ffffff' } } }, 'GLB 中没有材质：no_such'],
  [{ materials: { hat_felt: { color: '#123456' }, hat_brim: { color: 'red' } } }, '无效颜色：hat_brim'],
  [{ materials: { hat_felt: { color: '#123456', roughness: 2 } } }, '无效的 roughness'],
  [{ transform: { position: [0, Number.NaN, 0] }, materials: { hat_felt: { color: '#123456' } } }, '无效的 position'],
  [{ materials: { hat_felt: { color: '#123456' } }, lights: { enabled: 'yes' } }, '无效的灯光配置'],
];
for (const [config, expected] of BAD) {
  test(`applying ${expected} leaves the model as it was`, async () => {
    serve({ 'cat.headwear.tree': {} });
    const model = await loadAccessory(THREE, 'cat.headwear.tree');
    const before = colourOf(model.root, 'hat_felt');
    const position = model.root.position.toArray();
    assert.throws(() => applyAccessoryConfig(model.root, { id: 'cat.headwear.tree', ...config }), {
      message: expected,
    });
    assert.equal(colourOf(model.root, 'hat_felt'), before);
    assert.deepEqual(model.root.position.toArray(), position);
    model.dispose();
  });
}

test('load errors: a cut-off GLB, a configuration naming a missing material, a mismatched id', async () => {
  serve({
    'cat.headwear.cut': { file: 'cat.headwear.damaged' },
    'cat.headwear.odd': { file: 'cat.headwear.tree', config: { materials: { velvet: { color: '#ffffff' } } } },
  });
  await assert.rejects(loadAccessory(THREE, 'cat.headwear.cut'), (e) => e instanceof Error && e.message.length > 0);
  await assert.rejects(loadAccessory(THREE, 'cat.headwear.odd'), { message: 'GLB 中没有材质：velvet' });
  globalThis.quorvaneApi = { accessoryResource: async () => ({ config: { id: 'cat.other', model: 'x.glb' } }) };
  await assert.rejects(loadAccessory(THREE, 'cat.headwear.tree'), { message: '配件配置无效：cat.headwear.tree' });
  delete globalThis.quorvaneApi;
  await assert.rejects(loadAccessory(THREE, 'cat.headwear.tree'), { message: '配件资源服务尚未就绪' });
});

test('a draft recolours both live copies; a new configVersion drops it', async () => {
  const configs = { 'cat.neckwear.classic': { version: 1 } };
  serve(configs);
  const a = await loadAccessory(THREE, 'cat.neckwear.classic');
  const b = await loadAccessory(THREE, 'cat.neckwear.classic');
  assert.notEqual(a.root, b.root);
  previewAccessoryConfig({
    id: 'cat.neckwear.classic',
    model: 'a'.repeat(32) + '.glb',
    materials: { scarf_wool: { color: '#ff0000' } },
  });
  assert.equal(colourOf(a.root, 'scarf_wool'), '#ff0000');
  assert.equal(colourOf(b.root, 'scarf_wool'), '#ff0000');
  assert.equal((await readAccessoryConfig('cat.neckwear.classic')).materials.scarf_wool.color, '#ff0000');
  configs['cat.neckwear.classic'].version = 2;
  assert.equal((await readAccessoryConfig('cat.neckwear.classic')).materials, undefined);
  a.dispose();
  b.dispose();
});

test('keyboard parts: the own representative colour keeps per-key colours, another paints the part', async () => {
  serve({ 'cat.keyboard.classic': {} });
  const model = await loadAccessory(THREE, 'cat.keyboard.classic');
  const capColour = model.root.userData.keyboardPalette.key_caps;
  assert.match(capColour, /^#[0-9a-f]{6}$/);
  applyAccessoryConfig(model.root, { materials: { key_caps: { color: '#00ff00', part: 'caps' } } });
  assert.equal(colourOf(model.root, 'key_caps'), '#00ff00');
  applyAccessoryConfig(model.root, { materials: { key_caps: { color: capColour, part: 'caps' } } });
  assert.equal(colourOf(model.root, 'key_caps'), capColour);
  model.dispose();
});

test('a placeholder holds the model once loaded; a cleared one stays empty; a failure is kept as loadError', async () => {
  serve({ 'cat.toy.ball': {}, 'cat.headwear.cut': { file: 'cat.headwear.damaged' } });
  const seen = [];
  const slot = accessoryPlaceholder(THREE, 'cat.toy.ball', (root) => seen.push(root.name));
  await slot.userData.ready;
  assert.deepEqual(seen, ['cat.toy.ball']);
  assert.ok(names(slot).includes('ball-tilt'));
  const late = accessoryPlaceholder(THREE, 'cat.toy.ball');
  const pending = late.userData.ready;
  late.userData.disposeAccessory();
  await pending;
  assert.equal(late.children.length, 0);
  const off = accessoryPlaceholder(THREE, 'cat.toy.ball', null, false);
  await off.userData.ready;
  assert.equal(off.children.length, 0);
  const bad = accessoryPlaceholder(THREE, 'cat.headwear.cut');
  const warn = console.warn;
  console.warn = () => {};
  try {
    await bad.userData.ready;
  } finally {
    console.warn = warn;
  }
  assert.ok(bad.userData.loadError.length > 0);
  assert.equal(bad.children.length, 0);
});

test('the desk rug asks the bridge only for a catalogue rug: "none" and "base" are the built-in rug', async () => {
  const { createDeskRug } = await import('../../../../web/pages/pets/cat/accessories/desk-rug.js');
  const calls = serve({ 'cat.rug.woven': { file: 'cat.headwear.tree' } });
  const rug = createDeskRug(THREE, new THREE.Scene());
  for (const style of ['none', 'base']) {
    rug.set(true, style);
    assert.equal(rug.modelSlot, null, style);
  }
  assert.deepEqual(calls, []);
  rug.set(true, 'woven');
  await rug.modelSlot.userData.ready;
  assert.deepEqual(
    calls.map((c) => c.id),
    ['cat.rug.woven'],
  );
  rug.dispose();
});
