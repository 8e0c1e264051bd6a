import test from 'node:test';
import assert from 'node:assert/strict';

import { createCatConfig, parseCatConfig, CAT_CONFIG_FORMAT } from '../../../../web/pages/pets/cat/core/work-config.js';
import { createAppearance } from '../../../../web/pages/pets/cat/core/appearance-config.js';
import { createWorkshopStore } from '../../../../web/bridge/workshop-store.js';

test('export then import yields the same work, also behind a byte order mark', () => {
  const appearance = createAppearance('calico');
  appearance.colors.fur = '#FFEEDD';
  const document = createCatConfig({ name: '  三花  ', appearance });
  assert.equal(document.format, 'fernwick-cat');
  assert.equal(CAT_CONFIG_FORMAT, 'fernwick-cat');
  assert.equal(document.version, 1);
  assert.equal(document.name, '三花');
  assert.equal(document.appearance.colors.fur, '#ffeedd');
  const text = JSON.stringify(document, null, 2);
  const back = parseCatConfig('\uFEFF' + text);
  assert.deepEqual(back, { name: '三花', appearance: document.appearance });
  assert.deepEqual(parseCatConfig(JSON.stringify(createCatConfig(back))), back);
});

test('names are cut to 40 characters on export and import; blanks become the default', () => {
  const long = '猫'.repeat(50);
  assert.equal(createCatConfig({ name: long, appearance: null }).name, '猫'.repeat(40));
  assert.equal(createCatConfig({ name: '   ', appearance: null }).name, '我的小猫');
  assert.equal(createCatConfig({ appearance: null }).name, '我的小猫');
  const document = createCatConfig({ name: 'x', appearance: createAppearance() });
  assert.equal(parseCatConfig(JSON.stringify({ ...document, name: long })).name, '猫'.repeat(40));
  assert.equal(parseCatConfig(JSON.stringify({ ...document, name: '  ' })).name, '我的小猫');
});

test('documents that are not cat configurations are refused with their messages', () => {
  const good = createCatConfig({ name: 'a', appearance: createAppearance() });
  const cases = [
    ['{oops', '配置文件不是有效的 JSON 文件。'],
    ['[]', '请选择导出的“小猫配置”文件。'],
    [JSON.stringify({ ...good, format: 'fernwick-widget' }), '请选择导出的“小猫配置”文件。'],
    [JSON.stringify({ ...good, version: 2 }), '暂不支持此版本的小猫配置。'],
    [
      JSON.stringify({ ...good, appearance: { ...good.appearance, template: 'no_such_cat' } }),
      '小猫外观配置不完整或模板不受支持。',
    ],
    [
      JSON.stringify({ ...good, appearance: { ...good.appearance, colors: undefined } }),
      '小猫外观配置不完整或模板不受支持。',
    ],
    [JSON.stringify({ ...good, appearance: { ...good.appearance, layers: {} } }), '小猫外观配置不完整或模板不受支持。'],
    [
      JSON.stringify({ ...good, appearance: { ...good.appearance, baseModel: 'dog-v1' } }),
      '小猫外观配置不完整或模板不受支持。',
    ],
    [JSON.stringify({ format: 'fernwick-cat', version: 1 }), '小猫外观配置不完整或模板不受支持。'],
  ];
  for (const [text, message] of cases) {
    assert.throws(
      () => parseCatConfig(text),
      (error) => error instanceof TypeError && error.message === message,
      text.slice(0, 80),
    );
  }
});

test('the bridge operations go through settings and files', async () => {
  const calls = [];
  let stored = { _revision: '4', version: 1, draft: createAppearance('cow'), works: [] };
  const store = createWorkshopStore({
    async settings(section, patch) {
      calls.push(['settings', section, patch === undefined ? null : Object.keys(patch).sort()]);
      if (patch) stored = { ...patch, _revision: String(Number(patch._revision) + 1) };
      return stored;
    },
    async files(action, data) {
      calls.push(['files', action]);
      if (action === 'exportCat') return { canceled: false, filePath: '/tmp/FernWick-cat.json', data };
      return action === 'importCat' && calls.length > 4
        ? null
        : JSON.stringify(createCatConfig({ name: 'b', appearance: createAppearance() }));
    },
  });
  const section = await store.getCatWorkshop();
  assert.equal(section._revision, '4');
  assert.equal(section.draft.template, 'cow');
  const saved = await store.saveCatWorkshop(section, section._revision);
  assert.equal(saved._revision, '5');
  const exported = await store.exportCatConfig({ name: 'c', appearance: section.draft });
  assert.equal(exported.data.format, 'fernwick-cat');
  const imported = await store.importCatConfig();
  assert.equal(imported.canceled, false);
  assert.equal(imported.work.name, 'b');
  assert.deepEqual(await store.importCatConfig(), { canceled: true });
});
