import test from 'node:test';
import assert from 'node:assert/strict';

import {
  validFeedingShortcut,
  feedingShortcutLabel,
  matchesFeedingClick,
  lifeMovementSpeed,
  lifeStatusLabels,
  normalizeLife,
  DEFAULT_LIFE_CONFIG,
} from '../../../../web/pages/pets/cat/behavior/life.js';
import { normalizeCompanionship, relationship } from '../../../../web/pages/pets/cat/behavior/companionship.js';

test('feeding shortcut grammar', async (t) => {
  const cases = [
    ['Ctrl+MouseLeft', true],
    ['Alt+Shift+F12', true],
    ['Super+A', true],
    ['Ctrl+Alt+Shift+Super+9', true],
    ['Alt+F1', true],
    ['Ctrl+F24', true],
    ['Shift+A', false],
    ['Ctrl+Ctrl+A', false],
    ['Ctrl+a', false],
    ['Ctrl+F25', false],
    ['Ctrl+F0', false],
    ['A', false],
    ['MouseLeft', false],
    ['Shift+MouseLeft', false],
    ['Win+A', false],
    ['Ctrl++A', false],
    ['Ctrl+AB', false],
    ['Ctrl+MouseRight', false],
    [`${'Ctrl+'.repeat(12)}A`, false],
    [42, false],
  ];
  for (const [value, ok] of cases) await t.test(String(value), () => assert.equal(validFeedingShortcut(value), ok));
});

test('shortcut labels and the mouse form', () => {
  assert.equal(feedingShortcutLabel('Ctrl+MouseLeft'), 'Ctrl + 鼠标左键');
  assert.equal(feedingShortcutLabel('Alt+Shift+F12'), 'Alt + Shift + F12');
  const click = (flags) => ({ ctrlKey: false, altKey: false, shiftKey: false, metaKey: false, ...flags });
  assert.equal(matchesFeedingClick('Ctrl+MouseLeft', click({ ctrlKey: true })), true);
  assert.equal(matchesFeedingClick('Ctrl+MouseLeft', click({ ctrlKey: true, shiftKey: true })), false);
  assert.equal(matchesFeedingClick('Ctrl+MouseLeft', click({})), false);
  assert.equal(matchesFeedingClick('Super+Alt+MouseLeft', click({ metaKey: true, altKey: true })), true);
  assert.equal(
    matchesFeedingClick('Ctrl+A', click({ ctrlKey: true })),
    false,
    'keyboard shortcuts are hotkeys, not clicks',
  );
});

test('movement speed and status words', () => {
  assert.equal(lifeMovementSpeed({ satiety: 100, hydration: 100, happiness: 100, energy: 100 }), 1.35);
  assert.equal(lifeMovementSpeed({ satiety: 0, hydration: 0, happiness: 0, energy: 0 }), 0.6);
  assert.ok(lifeMovementSpeed({ satiety: 100, hydration: 100, happiness: 100, energy: 10 }) <= 0.7);
  assert.equal(lifeMovementSpeed(null), lifeMovementSpeed({ satiety: 60, hydration: 70, happiness: 75, energy: 80 }));
  assert.equal(
    lifeMovementSpeed({ happiness: 500, energy: 100, satiety: 100, hydration: 100 }),
    1.35,
    'meters are clamped',
  );
  assert.deepEqual(lifeStatusLabels({ satiety: 20, hydration: 45, happiness: 80, energy: 50 }), {
    hunger: '很饿',
    thirst: '口渴',
    happiness: '超开心',
    energy: '正常',
  });
  assert.deepEqual(lifeStatusLabels({ satiety: 80, hydration: 60, happiness: 30, energy: 20 }), {
    hunger: '饱饱的',
    thirst: '舒适',
    happiness: '一般',
    energy: '犯困',
  });
});

test('stored life normalises', () => {
  const life = normalizeLife({
    config: {
      enabled: 1,
      soundVolume: 3,
      shortcut: 'Shift+A',
      dropMode: 'multiple',
      dropTarget: 'sky',
      foodBowlEnabled: true,
    },
    satiety: -5,
    hydration: 'full',
    energy: 120,
    meals: 3.5,
    drinks: 4,
    bowls: { food: { amount: 7, x: 10.6, y: 'a' }, water: null },
    lastFedAt: 0,
    lastDrankAt: 1700000000000,
  });
  assert.deepEqual(life.config, {
    ...DEFAULT_LIFE_CONFIG,
    soundVolume: 1,
    dropMode: 'multiple',
    foodBowlEnabled: true,
  });
  assert.equal(life.satiety, 0);
  assert.equal(life.hydration, 70);
  assert.equal(life.happiness, 75);
  assert.equal(life.energy, 100);
  assert.equal(life.meals, 0);
  assert.equal(life.drinks, 4);
  assert.deepEqual(life.bowls, { food: { amount: 4, x: 11, y: null }, water: { amount: 0, x: null, y: null } });
  assert.equal(life.lastFedAt, null);
  assert.equal(life.lastDrankAt, 1700000000000);
  assert.deepEqual(normalizeLife(life), life, 'normalising is idempotent');
});

test('the old default shortcut of the portion-era config becomes the new default', () => {
  assert.equal(normalizeLife({ config: { portions: 2, shortcut: 'Ctrl+Alt+F' } }).config.shortcut, 'Ctrl+MouseLeft');
  assert.equal(normalizeLife({ config: { shortcut: 'Ctrl+Alt+F' } }).config.shortcut, 'Ctrl+Alt+F');
});

test('companionship counts, inventory and history', () => {
  const c = normalizeCompanionship({
    bond: 3e9,
    hearts: -4,
    inventory: JSON.parse('{"friend-badge": 3, "love-food": 250, "trust-badge": 0, "__proto__": 9, "ghost": 1}'),
    badge: 'trust-badge',
    day: 20261218,
    daily: { pet: 4, nope: 1 },
    awardedAt: { pet: 1700000000000, play: -3 },
    companyMs: 900000,
    history: [...Array.from({ length: 14 }, (_, i) => ({ text: 'x'.repeat(200), at: i })), { text: 1, at: 0 }],
  });
  assert.equal(c.bond, 1e9);
  assert.equal(c.hearts, 0);
  assert.deepEqual(c.inventory, { 'love-food': 99, 'friend-badge': 1, 'trust-badge': 0 });
  assert.equal(c.badge, null, 'a badge that is not held is not shown');
  assert.equal(
    normalizeCompanionship({ inventory: { 'friend-badge': 1 }, badge: 'friend-badge' }).badge,
    'friend-badge',
  );
  assert.equal(normalizeCompanionship({ inventory: { 'love-food': 1 }, badge: 'love-food' }).badge, null);
  assert.equal(c.day, '');
  assert.deepEqual(Object.keys(c.daily), ['pet', 'play', 'meal', 'drink', 'company']);
  assert.equal(c.daily.pet, 4);
  assert.deepEqual(c.awardedAt, { pet: 1700000000000, play: 0, meal: 0, drink: 0, company: 0 });
  assert.equal(c.companyMs, 599999);
  assert.equal(c.history.length, 12);
  assert.equal(c.history[0].text.length, 160);
});

test('companionship counts take only non-negative safe integers', async (t) => {
  const cases = [
    [3, 3],
    [3.5, 0],
    [0.2, 0],
    [-1, 0],
    [2 ** 53, 0],
    [2e9, 1e9],
    ['7', 0],
    [null, 0],
    [Number.NaN, 0],
  ];
  for (const [value, expected] of cases) {
    await t.test(String(value), () => {
      const c = normalizeCompanionship({
        bond: value,
        hearts: value,
        daily: { pet: value },
        inventory: { 'love-food': value },
      });
      assert.equal(c.bond, expected);
      assert.equal(c.hearts, expected);
      assert.equal(c.daily.pet, expected);
      assert.equal(c.inventory['love-food'], Math.min(99, expected));
    });
  }
});

test('relationship levels', async (t) => {
  const cases = [
    [0, { name: '初次相识', next: '渐渐熟悉', remaining: 50, progress: 0 }],
    [100, { name: '渐渐熟悉', next: '亲密伙伴', remaining: 50, progress: 50 }],
    [400, { name: '彼此信赖', next: '形影不离', remaining: 500, progress: 0 }],
    [900, { name: '形影不离', next: null, remaining: 0, progress: 100 }],
    [5000, { name: '形影不离', next: null, remaining: 0, progress: 100 }],
    [-3, { name: '初次相识', next: '渐渐熟悉', remaining: 53, progress: 0 }],
  ];
  for (const [bond, want] of cases) await t.test(String(bond), () => assert.deepEqual(relationship(bond), want));
});
