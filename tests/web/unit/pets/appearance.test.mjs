import test from 'node:test';
import assert from 'node:assert/strict';

import {
  createAppearance,
  normalizeAppearance,
  resolveAppearance,
  isPresetAppearance,
  normalizeWorkshop,
  CAT_TEMPLATES,
  resolveCatCoat,
  createBaseMarkingLayers,
} from '../../../../web/pages/pets/cat/core/appearance-config.js';
import { validateDownloadedSkin } from '../../../../web/pages/pets/cat/core/downloaded-skin.js';
import { downloadedAppearance } from '../../../../web/pages/pets/cat/core/appearance-config.js';
import { DEFAULT_DESK_THEME } from '../../../../web/pages/pets/cat/core/desk-config.js';
import { normalizeTailShape, shapeTailPoints } from '../../../../web/pages/pets/cat/behavior/tail-shape.js';

const skin = (over = {}) => ({
  species: 'cat',
  id: 'user_0123456789abcdef0123456789abcdef',
  fur: '#AA8844',
  headScale: [0.9, 0.9, 0.9],
  bodyScale: [0.9, 1, 1],
  noseScale: [0.04, 0.03],
  ...over,
});

test('the 31 templates in order, each appearance a fixed point of the normaliser', () => {
  assert.equal(CAT_TEMPLATES.length, 31);
  assert.deepEqual(
    CAT_TEMPLATES.slice(0, 5).map((c) => c.id),
    ['midnight_cat', 'silver_fold', 'british_blue', 'cloud_ragdoll', 'maine_coon'],
  );
  assert.deepEqual(
    CAT_TEMPLATES.slice(-2).map((c) => c.id),
    ['cow', 'calico'],
  );
  assert.equal(new Set(CAT_TEMPLATES.map((c) => c.id)).size, 31);
  for (const coat of CAT_TEMPLATES) {
    const a = createAppearance(coat.id);
    assert.deepEqual(normalizeAppearance(a), a, coat.id);
    assert.equal(isPresetAppearance(a), true, coat.id);
  }
  assert.equal(isPresetAppearance({ template: 'cow', colors: { fur: '#000001' } }), false);
  assert.equal(isPresetAppearance({ version: 5 }), false);
  assert.deepEqual(
    resolveCatCoat('midnight_cat').deskTheme,
    DEFAULT_DESK_THEME,
    "the default desk theme is the midnight cat's",
  );
  assert.equal(resolveCatCoat('nope').id, 'midnight_cat');
});

test('template data compiles from the palettes and designs', () => {
  const midnight = resolveCatCoat('midnight_cat');
  assert.equal(midnight.eyeStyle, 'hollow_ring');
  assert.equal(midnight.hasMuzzle, false);
  assert.equal(midnight.hitColor, '#9cc2f0');
  const fold = resolveCatCoat('silver_fold');
  assert.equal(fold.paw, fold.patch, 'the silver tabby has light paws');
  assert.equal(fold.earStyle, 'folded');
  const calico = resolveCatCoat('calico');
  assert.equal(calico.fur, '#faf7ef');
  assert.ok(
    calico.coatLayers.some((l) => l.color === '#d98a3e') && calico.coatLayers.some((l) => l.color === '#29262b'),
  );
  assert.ok(calico.coatLayers.every((l) => l.roughness === 0.22));
  const persian = resolveCatCoat('persian');
  assert.equal(persian.mouthColor, '#51463f');
  assert.equal(persian.furSettings.enabled, true);
  assert.ok(persian.coatLayers.every((l) => l.roughness === 0.16));
  const stars = resolveCatCoat('christmas_starry_night');
  assert.ok(stars.coatLayers.filter((l) => l.shape).every((l) => l.roughness === 0));
  assert.ok(stars.coatLayers.filter((l) => !l.shape).every((l) => l.roughness === 0.12));
});

test('null is the default midnight cat; unknown templates become it', () => {
  const a = normalizeAppearance(null);
  assert.equal(a.template, 'midnight_cat');
  assert.deepEqual(a, createAppearance());
  assert.equal(normalizeAppearance({ template: 'unicorn' }).template, 'midnight_cat');
  assert.equal(a.colors.mouthColor, '#ffffff');
  assert.equal(createAppearance('cow').colors.paw, '#f7f5ef');
});

test('version and base model checks', async (t) => {
  const cases = [
    [{ version: 2 }, '不支持的猫咪外观版本'],
    [{ version: '1' }, '不支持的猫咪外观版本'],
    [{ version: 1, baseModel: 'cat-v2' }, '不支持的小猫基础模型'],
    [{ baseSkin: { species: 'dog' } }, '小猫模型配置无效'],
    [{ baseSkin: skin({ headScale: [1, 1] }) }, '小猫体型配置无效'],
  ];
  for (const [value, message] of cases) {
    await t.test(message, () => assert.throws(() => normalizeAppearance(value), { name: 'TypeError', message }));
  }
  assert.equal(normalizeAppearance({ baseModel: 'cat-v1' }).version, 1, 'an appearance without version is accepted');
});

test('the generated markings are added exactly once', () => {
  const own = { part: 'body', u: 0.5, v: 0.5, color: '#123456' };
  const a = normalizeAppearance({ template: 'silver_fold', layers: [own] });
  assert.equal(a.layers.length, 27);
  assert.equal(a.baseMarkingsVersion, 1);
  assert.equal(a.layers[26].color, '#123456');
  assert.equal(a.layers[0].shape, 'custom');
  assert.equal(normalizeAppearance(a).layers.length, 27, 'normalising again does not add them a second time');
  assert.equal(createBaseMarkingLayers(resolveCatCoat('british_blue')).length, 3);
  assert.equal(createAppearance('midnight_cat').layers.length, 0);
});

test('layers and fields clamp', () => {
  const layers = Array.from({ length: 100 }, (_, i) => ({
    part: i === 0 ? 'ear' : 'head',
    rx: 5,
    ry: 0,
    shape: i % 2 ? 'natural' : 'star',
    name: 'n'.repeat(50),
  }));
  const a = normalizeAppearance({
    layers,
    shape: { headSize: 3, noseSize: 'x' },
    colors: { fur: '#ABCDEF', eyeLeft: '#00ff00', earLeft: 'blue' },
    whiskers: { count: 7.6 },
    mouthStyle: 'grin',
    eyeState: 'sleepy',
    headStyle: 'triangle',
    heterochromia: 'yes',
  });
  assert.equal(a.layers.length, 95, 'cut to 96, then the ear layer dropped');
  assert.equal(a.layers[0].rx, 0.65);
  assert.equal(a.layers[0].ry, 0.015);
  assert.equal(a.layers[0].shape, undefined, 'natural is the absent shape');
  assert.equal(a.layers[1].shape, 'star');
  assert.equal(a.layers[0].name.length, 40);
  assert.equal(a.shape.headSize, 1.15);
  assert.equal(a.shape.noseSize, 1);
  assert.equal(a.colors.fur, '#abcdef');
  assert.equal(a.colors.eyeLeft, '#00ff00');
  assert.equal(a.colors.earLeft, undefined);
  assert.equal(a.whiskers.count, 5);
  assert.equal(a.mouthStyle, 'smile');
  assert.equal(a.eyeState, 'sleepy');
  assert.equal(a.headStyle, 'default');
  assert.equal(a.heterochromia, false);
});

test('resolveAppearance scales the head by style and size', () => {
  const coat = resolveCatCoat('calico');
  const r = resolveAppearance({
    template: 'calico',
    headStyle: 'round',
    noseStyle: 'round',
    shape: { headSize: 1.1, headHeight: 1.05, bodyWidth: 1.1, noseSize: 1.5 },
  });
  const close = (a, b) => Math.abs(a - b) < 1e-9;
  assert.ok(close(r.headScale[0], coat.headScale[0] * 0.94 * 1.1));
  assert.ok(close(r.headScale[1], coat.headScale[1] * 1.12 * 1.1 * 1.05));
  assert.ok(close(r.headScale[2], coat.headScale[2] * 1.1));
  assert.ok(close(r.bodyScale[0], coat.bodyScale[0] * 1.1));
  assert.ok(close(r.noseScale[1], coat.noseScale[0] * 1.5), 'a round nose takes the first axis twice');
  assert.equal(r.coatLayers.length, coat.coatLayers.length);
  assert.equal(r.eyeLeft, r.eyeColor);
  assert.equal(r.headProfile, null);
  const hetero = resolveAppearance({ heterochromia: true, colors: { eyeLeft: '#00ff00' } });
  assert.equal(hetero.eyeLeft, '#00ff00');
  assert.equal(hetero.eyeRight, hetero.eyeColor);
  assert.equal(resolveAppearance({ version: 9 }).id, 'midnight_cat', 'an unreadable appearance draws the default cat');
});

test('a workshop with one bad work keeps the rest', () => {
  const good = createAppearance('cow');
  const ws = normalizeWorkshop({
    draft: { version: 3 },
    works: [
      { id: 'a', name: '  ', appearance: good },
      { id: 'bad', name: 'broken', appearance: { version: 2 } },
      { id: 'skin', appearance: { baseSkin: { species: 'cat' } } },
      { id: 'a', name: 'second a', appearance: good },
      { id: 'b', name: 'x'.repeat(60), appearance: { template: 'calico' } },
      { id: 7 },
      'junk',
    ],
  });
  assert.equal(ws.version, 1);
  assert.deepEqual(ws.draft, createAppearance(), 'an unreadable draft starts from the default cat');
  assert.deepEqual(
    ws.works.map((w) => w.id),
    ['a', 'b'],
  );
  assert.equal(ws.works[0].name, '我的小猫');
  assert.equal(ws.works[1].name.length, 40);
  assert.deepEqual(normalizeWorkshop(ws), ws);
  const many = normalizeWorkshop({ works: Array.from({ length: 120 }, (_, i) => ({ id: `w${i}` })) });
  assert.equal(many.works.length, 100);
});

test('downloaded coats keep known fields checked and further coat fields as they came', () => {
  const raw = skin({
    name: 'Mine',
    eyeColor: '#ABCDEF',
    noseColor: 'javascript:alert(1)',
    coatLayers: [{ part: 'body', u: 7, color: '#000000', onload: 'x' }, { part: 'paw' }],
    furSettings: { enabled: true, groom: [{ part: 'body', evil: 1 }] },
    deskTheme: { base: '#010203', mouseWheel: 'nope', script: '#000000' },
    earStyle: 'bat',
    shader: 'void main() {}',
    sheen: { strength: 0.4, tint: '#ffeedd' },
    ...JSON.parse('{"__proto__": {"polluted": true}}'),
  });
  const model = validateDownloadedSkin(raw);
  assert.equal(model.fur, '#aa8844');
  assert.equal(model.eyeColor, '#abcdef');
  assert.equal(model.noseColor, undefined);
  assert.equal(model.shader, 'void main() {}', 'an unknown coat field is kept');
  assert.deepEqual(model.sheen, { strength: 0.4, tint: '#ffeedd' });
  assert.notEqual(model.sheen, raw.sheen, 'as a copy');
  assert.equal(model.earStyle, undefined);
  assert.deepEqual(model.deskTheme, { base: '#010203' });
  assert.equal(model.coatLayers.length, 1);
  assert.equal(model.coatLayers[0].u, 1);
  assert.equal(model.coatLayers[0].onload, undefined);
  assert.deepEqual(model.furSettings.groom, [{ part: 'body', u: 0.25, v: 0.5, radius: 0.06, length: 1 }]);
  assert.equal(Object.getPrototypeOf(model), Object.prototype);
  assert.equal(model.polluted, undefined);
  assert.throws(() => validateDownloadedSkin(skin({ id: 'bad id' })), { message: '小猫模型配置无效' });
  assert.throws(() => validateDownloadedSkin([]), { message: '小猫模型配置无效' });
  assert.throws(() => validateDownloadedSkin(skin({ noseScale: [0, 1] })), { message: '小猫体型配置无效' });
  assert.throws(() => validateDownloadedSkin(skin({ bodyScale: [1, 1, 11] })), { message: '小猫体型配置无效' });
});

test("a bought cat's appearance from its published configuration", () => {
  const id = 'user_0123456789abcdef0123456789abcdef';
  const config = {
    format: 'fernwick-cat',
    version: 1,
    name: 'x',
    templateId: id,
    skin: skin({ coatLayers: [{ part: 'head', color: '#FF0000' }] }),
    appearance: { version: 1, baseModel: 'cat-v1', template: id, colors: { fur: '#334455' } },
  };
  const a = downloadedAppearance(config, '12345');
  assert.equal(a.productId, '12345');
  assert.equal(a.template, id);
  assert.equal(a.baseSkin.id, id);
  assert.equal(a.colors.fur, '#334455');
  assert.equal(isPresetAppearance(a), false);
  assert.deepEqual(normalizeAppearance(a), a);
  assert.equal(resolveAppearance(a).id, id);
  const bad = [
    { ...config, skin: { ...config.skin, id: 'user_other' } },
    { ...config, templateId: 'other' },
    { ...config, format: 'cat' },
    { ...config, appearance: { ...config.appearance, version: 2 } },
  ];
  for (const c of bad) assert.throws(() => downloadedAppearance(c, '1'), { message: '下载的小猫配置不匹配' });
  assert.throws(() => downloadedAppearance(config, '12a'), { message: '下载的小猫配置不匹配' });
  assert.throws(() => downloadedAppearance(config, '1'.repeat(20)), { message: '下载的小猫配置不匹配' });
});

test('tail shapes', () => {
  assert.deepEqual(normalizeTailShape({ preset: 'wavy', length: 2, lift: 0.123, drawing: [[0, 0]], drawMode: 1 }), {
    preset: 'classic',
    length: 1.3,
    lift: 0.55,
    curl: 1,
  });
  const rest = Array.from({ length: 5 }, (_, i) => ({ x: 0, y: i * 0.1, z: 0 }));
  const classic = shapeTailPoints([], rest, { preset: 'classic' });
  assert.deepEqual(classic[0], { x: 0, y: 0, z: 0 }, 'the root stays put');
  assert.ok(Math.abs(classic[4].x - 0.36) < 1e-9, 'clearance sideways at the tip');
  const drawn = shapeTailPoints([], rest, {
    preset: 'custom',
    drawMode: true,
    drawing: [
      [0, 0],
      [0, 1],
    ],
  });
  assert.ok(Math.abs(drawn[4].y - 0.85) < 1e-9);
  assert.ok(Math.abs(drawn[4].z - 0.43) < 1e-9);
  const lowered = shapeTailPoints([], rest, { preset: 'upright' }, true);
  assert.equal(lowered[3].y, rest[3].y, 'the lowered tail keeps its height');
});
