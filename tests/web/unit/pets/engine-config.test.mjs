import test from 'node:test';
import assert from 'node:assert/strict';

import { FERNWICK_TIMING, CAT_RESPONSE_SETTINGS } from '../../../../web/pages/pets/cat/core/interaction-config.js';
import {
  resolveDeskTheme,
  DEFAULT_DESK_THEME,
  contrastRatio,
} from '../../../../web/pages/pets/cat/core/desk-config.js';
import { normalizeWhiskers } from '../../../../web/pages/pets/cat/core/whisker-config.js';
import {
  normalizeMouthStyle,
  normalizeMouthPosition,
  normalizeMouthColor,
  MOUTH_STYLES,
} from '../../../../web/pages/pets/cat/core/mouth-config.js';
import { normalizeRugLayout } from '../../../../web/pages/pets/cat/core/rug-config.js';
import { smooth } from '../../../../web/pages/pets/cat/core/math.js';

test('strike timing adds up: rise + fall is the whole strike', () => {
  assert.equal(FERNWICK_TIMING.RISE_MS + FERNWICK_TIMING.FALL_MS, FERNWICK_TIMING.STRIKE_MS);
  assert.ok(CAT_RESPONSE_SETTINGS.frustrationStop < CAT_RESPONSE_SETTINGS.frustrationStart);
  assert.ok(Object.isFrozen(FERNWICK_TIMING));
});

test('mouth styles carry their point counts', () => {
  const counts = Object.fromEntries(MOUTH_STYLES.map((s) => [s.id, s.points.length]));
  assert.deepEqual(counts, { smile: 9, happy: 5, neutral: 3, surprised: 7, none: 0 });
  assert.equal(MOUTH_STYLES.find((s) => s.id === 'surprised').closed, true);
});

test('normaliser clamps and defaults', async (t) => {
  const cases = [
    ['whisker count 7.6 -> 5', () => normalizeWhiskers({ count: 7.6 }).count, 5],
    ['whisker count 0.2 -> 1', () => normalizeWhiskers({ count: 0.2 }).count, 1],
    ['whisker count missing -> 3', () => normalizeWhiskers({}).count, 3],
    ['whisker length 9 -> 1.5', () => normalizeWhiskers({ length: 9 }).length, 1.5],
    ['whisker thickness 0.1 -> 0.5', () => normalizeWhiskers({ thickness: 0.1 }).thickness, 0.5],
    ['whisker colour upper case -> lower', () => normalizeWhiskers({ color: '#AABBCC' }).color, '#aabbcc'],
    [
      'whisker colour from coat',
      () => normalizeWhiskers({ color: 'red' }, { whiskerColor: '#123456' }).color,
      '#123456',
    ],
    ['whisker tip default', () => normalizeWhiskers(null).tipColor, '#7d7a74'],
    ['whisker visible false kept', () => normalizeWhiskers({ visible: false }).visible, false],
    ['mouth style unknown -> fallback', () => normalizeMouthStyle('grin'), 'smile'],
    ['mouth style explicit fallback', () => normalizeMouthStyle('grin', 'none'), 'none'],
    ['mouth x 0.5 -> 0.12', () => normalizeMouthPosition({ x: 0.5, y: 0 }).x, 0.12],
    ['mouth y -1 -> -0.2', () => normalizeMouthPosition({ x: 0, y: -1 }).y, -0.2],
    ['mouth y NaN -> default', () => normalizeMouthPosition({ y: NaN }).y, -0.1],
    ['mouth colour bad -> null', () => normalizeMouthColor('#12345'), null],
    ['mouth colour lower-cased', () => normalizeMouthColor('#ABCDEF'), '#abcdef'],
    ['rug scale 2 -> 1.3', () => normalizeRugLayout({ scale: 2 }).scale, 1.3],
    ['rug x from base', () => normalizeRugLayout({ x: 'a' }, { x: 0.4 }).x, 0.4],
    ['rug z -3 -> -1.5', () => normalizeRugLayout({ z: -3 }).z, -1.5],
  ];
  for (const [name, run, want] of cases) await t.test(name, () => assert.equal(run(), want));
});

test('smooth is a smoothstep between its edges', () => {
  assert.equal(smooth(0, 1, -1), 0);
  assert.equal(smooth(0, 1, 0.5), 0.5);
  assert.equal(smooth(0, 1, 2), 1);
  assert.equal(smooth(1, 1, 1), 1);
});

test('desk theme "auto" is the coat palette untouched', () => {
  const coat = { deskTheme: { base: '#101010', keyPlain: '#eeeeee' } };
  const theme = resolveDeskTheme(coat, { deskThemePreset: 'auto' });
  assert.deepEqual(theme, { ...DEFAULT_DESK_THEME, base: '#101010', keyPlain: '#eeeeee' });
  assert.deepEqual(resolveDeskTheme(null, {}), DEFAULT_DESK_THEME);
});

test('desk theme presets derive the modifier keys and mouse lines', () => {
  const noir = resolveDeskTheme({}, { deskThemePreset: 'noir_stealth' });
  assert.equal(noir.base, '#1c2532');
  assert.equal(noir.keyPlain, '#435167');
  assert.equal(noir.mouseBody, '#435167');
  assert.equal(noir.mouseWheel, '#8caed7');
  // keyPlain moved 20 % toward base, per channel.
  assert.equal(noir.keyMod, '#3b485c');
  // The dark mouse shell does not stand out from the dark chassis: a light line.
  assert.ok(contrastRatio('#435167', '#1c2532') < 2);
  assert.equal(noir.mouseLine, '#dce8f5');
  assert.equal(noir.mouseRim, '#dce8f5');
  // A cream shell on a brown chassis is outlined in the chassis colour.
  const cream = resolveDeskTheme({}, { deskThemePreset: 'cream_retro' });
  assert.ok(contrastRatio('#f5ead6', '#66544d') >= 2);
  assert.equal(cream.mouseLine, '#66544d');
  assert.equal(cream.mouseRim, '#66544d');

  // A custom theme whose mouse barely stands out from the chassis gets a contrasting line.
  const low = resolveDeskTheme(
    {},
    {
      deskThemePreset: 'custom',
      deskBaseColor: '#202020',
      deskKeyColor: '#FFFFFF',
      deskAccentColor: 'orange',
      deskMouseColor: '#282828',
    },
  );
  assert.equal(low.keyPlain, '#ffffff');
  assert.equal(low.keyAccent, DEFAULT_DESK_THEME.keyAccent, 'an invalid colour keeps the slot');
  assert.equal(low.mouseLine, '#dce8f5');
  const pale = resolveDeskTheme({}, { deskThemePreset: 'x', deskBaseColor: '#eeeeee', deskMouseColor: '#ffffff' });
  assert.equal(pale.mouseLine, '#34445c');
});
