import test from 'node:test';
import assert from 'node:assert/strict';

import {
  normalize,
  normalizeItem,
  normalizeChristmasSnow,
  builtinOriginal,
  BUILTIN_STICKERS,
} from '../../../../web/pages/desktop-skin/model.js';
import { visibleLedges } from '../../../../web/pages/desktop-skin/ledges.js';

const current = (items, extra = {}) => normalize({ defaultMaterialsVersion: 2, items, ...extra });

test('an empty or broken input gives the defaults with all built-in stickers', () => {
  for (const input of [undefined, null, 7, 'x', [], {}]) {
    const config = normalize(input);
    assert.equal(config.version, 1);
    assert.equal(config.activeSkin, 'stickers');
    assert.equal(config.background, 'gingham');
    assert.equal(config.color, '#ffad22');
    assert.equal(config.gravity, 900);
    assert.equal(config.bounce, 0.55);
    assert.equal(config.interactive, true);
    assert.equal(config.defaultMaterialsVersion, 2);
    assert.equal(config.items.length, 18);
    assert.equal(config.game.enabled, false);
    assert.deepEqual(config.christmasSnow.companions, [1, 1, 1, 1, 1, 1]);
    assert.deepEqual(config.christmasSnow.flakeShapes, [0, 1, 2, 3, 4, 5]);
  }
});

test('built-ins lie on a six-column grid with their names, sizes and outline 7', () => {
  const { items } = normalize({});
  assert.deepEqual(
    items.map((i) => i.id),
    BUILTIN_STICKERS.map((s) => `builtin-${s.key}`),
  );
  const cases = [
    // index, x, y
    [0, 0.12, 0.16],
    [5, 0.87, 0.16],
    [6, 0.12, 0.38],
    [17, 0.87, 0.6],
  ];
  for (const [i, x, y] of cases) {
    assert.ok(Math.abs(items[i].x - x) < 1e-9, `x of ${i}`);
    assert.ok(Math.abs(items[i].y - y) < 1e-9, `y of ${i}`);
    assert.equal(items[i].outline, 7);
  }
  assert.equal(items[0].name, '代码编辑器');
  assert.equal(items[0].size, 180);
  assert.equal(items[17].name, '兔耳少女');
});

test('older materials versions get only the built-ins they have not had, up to 24 items', () => {
  const own = (n) => Array.from({ length: n }, (_, i) => ({ id: `own-${i}` }));
  const firstSix = BUILTIN_STICKERS.slice(0, 6).map((s) => ({ id: `builtin-${s.key}` }));
  const cases = [
    // input, expected item count, expected first ids, built-ins present
    [{ defaultMaterialsVersion: 1, items: firstSix }, 18, null, 18],
    [{ defaultMaterialsVersion: 1, items: [] }, 12, null, 12],
    [{ defaultMaterialsVersion: 0, items: own(30) }, 24, 'own-23', 0],
    [{ defaultMaterialsVersion: 0, items: own(20) }, 24, 'own-19', 4],
    [{ defaultMaterialsVersion: 0, items: [{ id: 'builtin-editor', name: 'mine' }] }, 18, null, 18],
    [{ defaultMaterialsVersion: 2, items: own(3) }, 3, 'own-2', 0],
  ];
  for (const [input, length, lastOwn, builtins] of cases) {
    const config = normalize(input);
    assert.equal(config.items.length, length, JSON.stringify(input).slice(0, 60));
    assert.equal(config.items.filter((i) => i.id.startsWith('builtin-')).length, builtins);
    if (lastOwn) assert.ok(config.items.some((i) => i.id === lastOwn));
    assert.equal(config.defaultMaterialsVersion, 2);
    assert.equal(new Set(config.items.map((i) => i.id)).size, config.items.length, 'no id twice');
  }
  // A stored built-in keeps its own fields.
  assert.equal(normalize(cases[4][0]).items[0].name, 'mine');
});

test('sticker items: ids cleaned, entries without an id or not objects dropped, fields clamped', () => {
  const config = current([{ id: 'ab/c d-1' }, { id: '/// ' }, 'text', null, [1], { id: 42, name: '' }]);
  assert.deepEqual(
    config.items.map((i) => i.id),
    ['abcd-1', '42'],
  );
  assert.equal(config.items[1].name, '我的贴纸');
  const item = normalizeItem({
    id: 'x'.repeat(70),
    name: '名'.repeat(90),
    cutoutRevision: 3.7,
    cutout: 1,
    x: 2,
    y: -1,
    size: 10,
    removeWhite: true,
    threshold: 300,
    trim: 9,
    outline: -2,
    outlineColor: '#ABCDEF',
  });
  assert.equal(item.id.length, 64);
  assert.equal(Array.from(item.name).length, 80);
  assert.deepEqual(
    [
      item.cutoutRevision,
      item.cutout,
      item.x,
      item.y,
      item.size,
      item.removeWhite,
      item.threshold,
      item.trim,
      item.outline,
      item.outlineColor,
    ],
    [3, false, 1, 0, 48, true, 254, 6, 0, '#abcdef'],
  );
  const plain = normalizeItem({ id: 'a', outlineColor: 'red', x: '0.3' });
  assert.deepEqual(
    [plain.outlineColor, plain.x, plain.y, plain.size, plain.threshold, plain.outline],
    ['#ffffff', 0.5, 0.2, 150, 235, 5],
  );
});

test('the merge game needs items and fills its six levels from them', () => {
  const items = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];
  const cases = [
    // game input, enabled, levels
    [{ enabled: true }, true, ['a', 'b', 'c', 'a', 'b', 'c']],
    [{ enabled: true, levels: ['c', 'zz', 'a', 3, 'b'] }, true, ['c', 'b', 'a', 'a', 'b', 'c']],
    [{ enabled: 'yes' }, false, ['a', 'b', 'c', 'a', 'b', 'c']],
  ];
  for (const [game, enabled, levels] of cases) {
    const config = current(items, { game });
    assert.equal(config.game.enabled, enabled);
    assert.deepEqual(config.game.levels, levels);
  }
  const empty = current([], { game: { enabled: true, areaWidth: 10, areaHeight: 200, showHints: 0 } });
  assert.equal(empty.game.enabled, false);
  assert.deepEqual(empty.game.levels, ['', '', '', '', '', '']);
  assert.deepEqual(
    [empty.game.areaWidth, empty.game.areaHeight, empty.game.showHints, empty.game.showGuides],
    [40, 100, true, true],
  );
});

test('winter scene fields: ranges, steps, companions within their budget', () => {
  const cases = [
    // input, field, expected
    [{ companions: [3, 3, 3, 3, 3, 3] }, 'companions', [3, 3, 3, 3, 2, 0]],
    [{ companions: [9, 'x', 0, -4] }, 'companions', [3, 1, 0, 0, 1, 1]],
    [{ wind: 0.37 }, 'wind', 0.35],
    [{ wind: -7 }, 'wind', -2],
    [{ speed: 0.44 }, 'speed', 0.4],
    [{ speed: 1.96 }, 'speed', 2],
    [{ size: 3 }, 'size', 1.8],
    [{ density: 300 }, 'density', 240],
    [{ density: 57.5 }, 'density', 58],
    [{ maxDepth: -1 }, 'maxDepth', 0],
    [{ sleighSize: 1.26 }, 'sleighSize', 1.3],
    [{ treePosition: 'left' }, 'treePosition', 0],
    [{ treePosition: 'right' }, 'treePosition', 100],
    [{ treePosition: 42.6 }, 'treePosition', 43],
    [{ flakeShapes: [5, 2, 2, 9, '1'] }, 'flakeShapes', [2, 5]],
    [{ flakeShapes: [] }, 'flakeShapes', [0, 1, 2, 3, 4, 5]],
    [{ wallpaperId: 'moon' }, 'wallpaperId', 'christmas-square'],
    [{ wallpaperId: 'snow-rail' }, 'wallpaperId', 'snow-rail'],
    [{ clearNonce: 2.9 }, 'clearNonce', 2],
    [{ parade: 0 }, 'parade', true],
    [{ accumulation: false }, 'accumulation', false],
    [{ buddySnow: 1 }, 'buddySnow', false],
  ];
  for (const [input, field, expected] of cases) {
    assert.deepEqual(normalizeChristmasSnow(input)[field], expected, `${field} of ${JSON.stringify(input)}`);
  }
  const defaults = normalizeChristmasSnow(null);
  assert.deepEqual(
    [
      defaults.density,
      defaults.speed,
      defaults.size,
      defaults.wind,
      defaults.maxDepth,
      defaults.treePosition,
      defaults.sleighSize,
      defaults.showSleigh,
      defaults.showWallpaper,
    ],
    [110, 1, 0.6, 0.35, 36, 100, 0.6, true, false],
  );
});

test('normalising is stable: a normalised configuration comes back unchanged', () => {
  const once = normalize({ activeSkin: 'christmas-snow', items: [{ id: 'q', x: 0.3 }], game: { enabled: true } });
  assert.deepEqual(normalize(JSON.parse(JSON.stringify(once))), once);
  assert.equal(once.activeSkin, 'christmas-snow');
});

test('built-in originals are page paths only for built-in ids', () => {
  assert.equal(builtinOriginal('builtin-dog-happy'), '/pages/desktop-skin/stickers/materials/dog-happy.svg');
  for (const id of ['builtin-../x', 'builtin-', 'own', 'builtin-Abc', 7]) assert.equal(builtinOriginal(id), null);
});

test('exposed ledges: windows in front cut the top edges of the ones behind', () => {
  const view = { left: 0, top: 0, width: 1000, height: 800 };
  const cases = [
    ['one window', [{ id: 1, x: 100, y: 200, width: 400, height: 300 }], 1, [{ id: 1, x1: 100, x2: 500, y: 200 }]],
    [
      'clipped to the layer, scaled',
      [{ id: 1, x: -200, y: 400, width: 2400, height: 200 }],
      2,
      [{ id: 1, x1: 0, x2: 1000, y: 200 }],
    ],
    [
      'two windows overlapping a lower edge leave exposed pieces of 40 px or more',
      [
        { id: 'a', x: 150, y: 100, width: 200, height: 300 },
        { id: 'b', x: 380, y: 150, width: 300, height: 300 },
        { id: 'c', x: 0, y: 200, width: 900, height: 300 },
      ],
      1,
      [
        { id: 'a', x1: 150, x2: 350, y: 100 },
        { id: 'b', x1: 380, x2: 680, y: 150 },
        { id: 'c', x1: 0, x2: 150, y: 200 },
        { id: 'c', x1: 680, x2: 900, y: 200 },
      ],
    ],
    [
      'a sliver under 40 px is dropped',
      [
        { id: 'a', x: 30, y: 0, width: 500, height: 500 },
        { id: 'b', x: 0, y: 100, width: 560, height: 50 },
      ],
      1,
      [{ id: 'a', x1: 30, x2: 530, y: 0 }],
    ],
    [
      'a window outside the layer and broken rows are skipped',
      [{ id: 'a', x: 1200, y: 10, width: 100, height: 100 }, { id: 'b', x: NaN, y: 0, width: 1, height: 1 }, null],
      1,
      [],
    ],
  ];
  for (const [name, rows, scale, expected] of cases) {
    assert.deepEqual(visibleLedges(rows, view, scale), expected, name);
  }
  // A window below the edge's height does not cut it; one whose bottom is the edge does not either.
  const rows = [
    { id: 'f', x: 0, y: 0, width: 300, height: 200 },
    { id: 'g', x: 0, y: 200, width: 600, height: 10 },
  ];
  assert.deepEqual(visibleLedges(rows, view, 1)[1], { id: 'g', x1: 0, x2: 600, y: 200 });
  assert.deepEqual(visibleLedges(rows, { ...view, left: 100, top: 50 }, 1)[1], { id: 'g', x1: 0, x2: 500, y: 150 });
});
