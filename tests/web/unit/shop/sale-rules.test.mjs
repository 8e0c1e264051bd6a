// The shop's sale rules and their texts, as functions of (item, now).
import test from 'node:test';
import assert from 'node:assert/strict';

import {
  accessoryBadge,
  availablePlans,
  buyable,
  catBadge,
  catHint,
  eventCountdown,
  eventGroups,
  holidayPhase,
  productSaleWindow,
  remainingText,
  saleCountdown,
  unavailableLabel,
  phaseSignature,
} from '../../../../web/pages/pets/store-sale.js';
import { listedAccessory, equipCall, isEquipped, tryOnAction } from '../../../../web/pages/pets/accessory-shop.js';
import { listedCat, ownedCatMatches, ownedQuery, shopQuery } from '../../../../web/pages/pets/cat-catalogue.js';
import { refusalBefore, successText } from '../../../../web/pages/pets/store-purchase.js';
import { speedText } from '../../../../web/pages/pets/store-cards.js';

const NOW = 1_800_000_000_000;
const H = 3_600_000;
const plan = (key, price, extra = {}) => ({ key, pricePoints: price, enabled: true, ...extra });
const item = (extra = {}) => ({
  id: 'cat.headwear.x',
  productId: '1',
  onSale: true,
  purchasePlans: [plan('permanent', 30)],
  ...extra,
});

test('badges, hints and the unavailable label', () => {
  const cases = [
    [item(), '30 积分起', '点击购买', '暂无可购套餐'],
    [item({ owned: true, permanent: true }), '永久拥有', '点击使用', null],
    [item({ owned: true }), '限时拥有', '点击使用', null],
    [item({ purchasePlans: [plan('permanent', 0), plan('days-7', 5)] }), '免费', '点击购买', null],
    [item({ onSale: false }), '30 积分起', '暂不可购买', '已下架'],
    [item({ purchasePlans: [] }), '暂无可购套餐', '暂不可购买', '暂无可购套餐'],
    [item({ holidayId: '9', holidayEndTime: NOW - 1 }), '已绝版', '活动已结束', '已绝版'],
    [item({ holidayId: '9', holidayStartTime: NOW + H }), '即将开售', '等待开售', '未开始'],
    [item({ activityStartTime: String(NOW + H) }), '即将开售', '等待开售', '未开始'],
    [item({ activityEndTime: NOW - 1 }), '30 积分起', '暂不可购买', '已结束'],
    [item({ purchasePlans: [plan('permanent', 30, { endTime: NOW - 1 })] }), '30 积分起', '暂不可购买', '已结束'],
    [
      item({ purchasePlans: [plan('permanent', 30, { enabled: false })] }),
      '暂无可购套餐',
      '暂不可购买',
      '暂无可购套餐',
    ],
  ];
  for (const [it, badge, hint, unavailable] of cases) {
    const what = JSON.stringify(it).slice(0, 90);
    assert.equal(accessoryBadge(it, NOW), badge, `badge ${what}`);
    assert.equal(catHint(it, NOW), hint, `hint ${what}`);
    if (unavailable) assert.equal(unavailableLabel(it, NOW), unavailable, `label ${what}`);
  }
  assert.equal(catBadge(item({ onSale: false, purchasePlans: [] }), NOW), '已下架');
  assert.equal(
    catBadge(item({ purchasePlans: [plan('permanent', 30, { startTime: NOW + H, endTime: NOW + 2 * H })] }), NOW),
    '即将开售',
  );
});

test('holiday phases and what can be bought', () => {
  assert.equal(holidayPhase(item(), NOW), null);
  assert.equal(holidayPhase(item({ holidayId: 1, holidayStatus: 'offline' }), NOW), 'offline');
  assert.equal(holidayPhase(item({ holidayId: 1, holidayStartTime: NOW - H, holidayEndTime: NOW + H }), NOW), 'active');
  assert.equal(
    holidayPhase(item({ holidayId: 1, holidayEndTime: NOW }), NOW),
    'ended',
    'the end time itself has ended',
  );
  assert.equal(buyable(item({ holidayId: 1, holidayEndTime: NOW + H }), NOW), true);
  assert.equal(buyable(item({ holidayId: 1, holidayStatus: 'offline' }), NOW), false);
  assert.equal(
    availablePlans(item({ purchasePlans: [plan('a', 1, { startTime: NOW }), plan('b', 1, { endTime: NOW })] }), NOW)
      .map((p) => p.key)
      .join(),
    'a',
  );
});

test('the sale window a card counts down to', () => {
  const own = item({ activityEndTime: NOW + H, purchasePlans: [plan('p', 1, { endTime: NOW + 2 * H })] });
  assert.deepEqual(productSaleWindow(own, NOW), { start: null, end: NOW + H });
  const plans = item({
    purchasePlans: [
      plan('a', 1, { endTime: NOW + 3 * H }),
      plan('b', 1, { endTime: NOW + H }),
      plan('c', 1, { startTime: NOW + H }),
    ],
  });
  assert.deepEqual(productSaleWindow(plans, NOW), { start: null, end: NOW + H }, 'the active one that ends first');
  const later = item({
    purchasePlans: [plan('a', 1, { startTime: NOW + 5 * H }), plan('b', 1, { startTime: NOW + 2 * H })],
  });
  assert.deepEqual(
    productSaleWindow(later, NOW),
    { start: NOW + 2 * H, end: null },
    'the upcoming one that starts first',
  );
  assert.equal(productSaleWindow(item(), NOW), null);
});

test('countdown texts', () => {
  assert.equal(remainingText(2 * 86400000 + 3 * H + 4 * 60000 + 5000), '2天 03:04:05');
  assert.equal(remainingText(59_999), '00:00:59');
  const cases = [
    [{ start: null, end: NOW + 2 * H }, '距结束 02:00:00', true],
    [{ start: null, end: NOW + 30 * H }, '距结束 1天 06:00:00', false],
    [{ start: NOW + H, end: null }, '距开始 01:00:00', false],
    [{ start: NOW - H, end: null }, '正在销售', false],
    [{ start: null, end: NOW }, '活动已结束', false],
  ];
  for (const [w, text, urgent] of cases) {
    const c = saleCountdown(w, NOW);
    assert.equal(c.text, text);
    assert.equal(c.urgent, urgent, text);
  }
  assert.match(saleCountdown({ start: null, end: null }, NOW).title, /^不限开始时间 至 不限结束时间$/);
  const event = (extra) => eventCountdown(item({ holidayId: 1, ...extra }), NOW);
  assert.equal(event({ holidayStatus: 'offline' }), '活动已下架');
  assert.equal(event({ holidayEndTime: NOW - 1 }), '已结束 · 已绝版');
  assert.equal(event({ holidayStartTime: NOW + H }), '01:00:00后开售');
  assert.equal(event({ holidayEndTime: NOW + 26 * H }), '距绝版 1天 02:00:00');
  // A sale that ends changes the phase signature, so the ticker repaints.
  const ending = [item({ activityEndTime: NOW + 1000 })];
  assert.notEqual(phaseSignature(ending, NOW), phaseSignature(ending, NOW + 1000));
  assert.equal(phaseSignature(ending, NOW), phaseSignature(ending, NOW + 500));
});

test('event sections: one per event, across categories', () => {
  const hat = item({
    id: 'cat.headwear.a',
    holidayId: '1',
    holidayName: '冬日',
    petType: 'cat',
    holidayStartTime: 1,
    holidayEndTime: 2,
  });
  const rug = item({
    id: 'cat.rug.b',
    holidayId: '7',
    holidayName: '冬日',
    petType: 'cat',
    holidayStartTime: 1,
    holidayEndTime: 2,
  });
  const other = item({
    id: 'cat.rug.c',
    holidayId: '8',
    holidayName: '新春',
    petType: 'cat',
    holidayStartTime: 1,
    holidayEndTime: 2,
  });
  const bare = item({ id: 'cat.toy.d', holidayId: '9' });
  assert.deepEqual(
    eventGroups([hat, rug, other, bare]).map((g) => g.items.map((i) => i.id)),
    [['cat.headwear.a', 'cat.rug.b'], ['cat.rug.c'], ['cat.toy.d']],
  );
});

test('which accessories and cats are listed', () => {
  const view = { mine: false, filter: 'all', category: 'all', myCategory: 'all' };
  const cases = [
    [item(), view, true],
    [item({ onSale: false }), view, false],
    [item({ onSale: false, owned: true }), { ...view, filter: 'permanent' }, false, 'not permanent'],
    [item({ onSale: false, owned: true, permanent: true }), { ...view, filter: 'permanent' }, true],
    [item({ activityEndTime: NOW - 1 }), view, false],
    [item({ purchasePlans: [] }), view, false],
    [item({ purchasePlans: [], owned: true, category: 'rug' }), { ...view, mine: true, myCategory: 'rug' }, true],
    [item({ owned: true, category: 'rug' }), { ...view, mine: true, myCategory: 'headwear' }, false],
    [item({ category: 'rug' }), { ...view, category: 'headwear' }, false],
    [item({ purchasePlans: [plan('permanent', 0)] }), { ...view, filter: 'free' }, true],
    [item(), { ...view, filter: 'free' }, false],
    [item({ holidayId: '3' }), { ...view, filter: 'limited' }, true],
    [item({ owned: true }), { ...view, filter: 'unowned' }, false],
  ];
  for (const [it, v, expected] of cases)
    assert.equal(listedAccessory(it, v, NOW), expected, JSON.stringify([it, v]).slice(0, 140));
  assert.equal(listedCat(item({ holidayId: 1, holidayStatus: 'offline' }), NOW), false);
  assert.equal(listedCat(item({ onSale: false, holidayId: 1 }), NOW), true);
  const bought = item({ owned: true, holidayId: '5', sourceType: 'user' });
  assert.equal(ownedCatMatches(bought, { source: 'user', rights: 'temporary', event: '5' }), true);
  assert.equal(ownedCatMatches(bought, { source: 'official', rights: 'all', event: 'all' }), false);
  assert.equal(ownedCatMatches(bought, { source: 'all', rights: 'all', event: 'regular' }), false);
  assert.deepEqual(ownedQuery({ source: 'user', rights: 'temporary', event: 'limited' }), {
    ownedOnly: true,
    source: 'user',
    rights: 'temporary',
    event: 'limited',
  });
  assert.deepEqual(shopQuery('builtin', 'free'), { event: 'limited' });
  assert.deepEqual(shopQuery('user', 'free'), { source: 'user', rights: 'free' });
});

test('wearing accessories, refusals before the dialog, success texts, speeds', () => {
  const cfg = {
    showSantaHat: true,
    hatStyle: 'beret',
    neckwearStyle: 'none',
    keyboardStyle: 'base',
    showRug: false,
    rugStyle: 'cloud',
    rugLayout: { scale: 1, x: 0, z: 0 },
  };
  assert.deepEqual(equipCall({ category: 'rug', style: 'moon' }, cfg), [
    'setBuddyV2Rug',
    [true, 'moon', cfg.rugLayout],
  ]);
  assert.deepEqual(equipCall({ category: 'headwear', style: 'crown' }, cfg), ['setBuddyV2ShowSantaHat', ['crown']]);
  assert.equal(isEquipped({ category: 'headwear', style: 'beret' }, cfg), true);
  assert.equal(isEquipped({ category: 'rug', style: 'cloud' }, cfg), false, 'a hidden rug is not worn');
  assert.equal(refusalBefore(item(), NOW, { loggedIn: false }), '请先登录');
  assert.equal(
    refusalBefore(item({ holidayId: 1, holidayEndTime: NOW }), NOW, { loggedIn: true }),
    '活动已结束，该商品已绝版',
  );
  assert.equal(
    refusalBefore(item({ holidayId: 1, holidayStartTime: NOW + 1 }), NOW, { loggedIn: true }),
    '限定活动尚未开始',
  );
  assert.equal(
    refusalBefore(item({ purchasePlans: [plan('permanent', 1, { endTime: NOW })] }), NOW, { loggedIn: true }),
    '商品或套餐不在购买时间内，请刷新商店',
  );
  assert.equal(refusalBefore(item(), NOW, { loggedIn: true }), null);
  assert.equal(successText({ alreadyPermanent: true, expiresAt: 5 }), '已拥有永久权益');
  assert.equal(successText({}), '购买成功，永久有效');
  assert.match(successText({ expiresAt: NOW }), /^购买成功，有效至 \d{4}年\d+月\d+日 \d\d:\d\d$/);
  assert.equal(speedText(1536), '1.5 KB/s');
  assert.equal(speedText(3 * 1048576), '3.0 MB/s');
});

test("the try-on's main button: use an owned cat accessory, else the plans when they can be bought", () => {
  const use = () => 'use';
  const viewPlans = () => 'plans';
  for (const [what, it, label, disabled, runs] of [
    ['an owned cat hat', item({ owned: true }), '使用配件', false, 'use'],
    ['an owned cat hat for good', item({ owned: true, permanent: true }), '使用配件', false, 'use'],
    ['a cat hat on sale', item(), '查看套餐', false, 'plans'],
    ['a cat hat off sale', item({ onSale: false }), '查看套餐', true, 'plans'],
    ['a cat hat without plans', item({ purchasePlans: [] }), '查看套餐', true, 'plans'],
    ['a dog hat on sale', item({ id: 'dog.headwear.x', petType: 'dog' }), '查看套餐', false, 'plans'],
    [
      'a dog hat owned for a while',
      item({ id: 'dog.headwear.x', petType: 'dog', owned: true }),
      '查看套餐',
      false,
      'plans',
    ],
    [
      'a dog hat owned for good',
      item({ id: 'dog.headwear.x', petType: 'dog', owned: true, permanent: true }),
      '查看套餐',
      true,
      'plans',
    ],
  ]) {
    const action = tryOnAction(it, NOW, { use, viewPlans });
    assert.deepEqual([action.label, action.disabled, action.run()], [label, disabled, runs], what);
  }
});
