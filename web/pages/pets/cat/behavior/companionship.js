// The bond between the user and the cat: relationship levels, daily rewards
// and the items that hearts buy.

import { clamp } from '../core/math.js';
import { isPlainObject, isFiniteNumber, cutText } from '../core/values.js';

export const RELATIONSHIPS = Object.freeze(
  [
    ['初次相识', 0],
    ['渐渐熟悉', 50],
    ['亲密伙伴', 150],
    ['彼此信赖', 400],
    ['形影不离', 900],
  ].map(([name, bond]) => Object.freeze({ name, bond })),
);

export const LIFE_REWARDS = Object.freeze(
  [
    ['pet', '温柔抚摸', 3, 2, 10, 30000],
    ['play', '一起玩耍', 5, 3, 6, 60000],
    ['meal', '吃完猫粮', 4, 3, 5, 0],
    ['drink', '乖乖喝水', 3, 2, 5, 0],
    ['company', '陪伴十分钟', 2, 2, 6, 0],
  ].map(([id, label, bond, hearts, perDay, cooldownMs]) =>
    Object.freeze({ id, label, bond, hearts, perDay, cooldownMs }),
  ),
);

export const LIFE_ITEMS = Object.freeze(
  [
    ['love-food', '爱心猫粮', '一份猫粮，按当前投喂位置投放到桌面或猫碗中，小猫会走过去吃。', 20, 0, 'food', '♡'],
    ['friend-badge', '好朋友徽章', '永久收藏，可展示在生活页的关系卡上。', 60, 50, 'badge', '✿'],
    ['trust-badge', '心有灵犀徽章', '属于彼此信赖的你们，可展示在关系卡上。', 150, 400, 'badge', '✧'],
  ].map(([id, name, description, price, bond, kind, icon]) =>
    Object.freeze({ id, name, description, price, bond, kind, icon }),
  ),
);

export const COMPANION_COUNT_MAX = 1_000_000_000;
export const COMPANY_REWARD_MS = 600_000;
export const LIFE_HISTORY_LIMIT = 12;
const ITEM_LIMITS = { badge: 1, food: 99 };

// A non-negative safe integer up to the cap; anything else (a fraction, a
// number past the safe range, a text) is 0, as stored files written
// elsewhere expect.
function count(value, max = COMPANION_COUNT_MAX) {
  return Number.isSafeInteger(value) && value >= 0 ? Math.min(max, value) : 0;
}

export function normalizeCompanionship(value) {
  const v = isPlainObject(value) ? value : {};
  const inv = isPlainObject(v.inventory) ? v.inventory : {};
  const inventory = {};
  for (const it of LIFE_ITEMS)
    inventory[it.id] = count(Object.hasOwn(inv, it.id) ? inv[it.id] : 0, ITEM_LIMITS[it.kind]);
  const badge =
    LIFE_ITEMS.some((it) => it.kind === 'badge' && it.id === v.badge) && inventory[v.badge] > 0 ? v.badge : null;
  const dailyIn = isPlainObject(v.daily) ? v.daily : {};
  const awardedIn = isPlainObject(v.awardedAt) ? v.awardedAt : {};
  const daily = {};
  const awardedAt = {};
  for (const r of LIFE_REWARDS) {
    daily[r.id] = count(Object.hasOwn(dailyIn, r.id) ? dailyIn[r.id] : 0);
    const at = Object.hasOwn(awardedIn, r.id) ? awardedIn[r.id] : 0;
    awardedAt[r.id] = Number.isSafeInteger(at) && at > 0 ? at : 0;
  }
  const history = (Array.isArray(v.history) ? v.history : [])
    .filter((h) => isPlainObject(h) && typeof h.text === 'string' && isFiniteNumber(h.at))
    .slice(0, LIFE_HISTORY_LIMIT)
    .map((h) => ({ text: cutText(h.text, 160), at: h.at }));
  return {
    bond: count(v.bond),
    hearts: count(v.hearts),
    inventory,
    badge,
    day: typeof v.day === 'string' ? v.day : '',
    daily,
    awardedAt,
    companyMs: isFiniteNumber(v.companyMs) ? clamp(Math.round(v.companyMs), 0, COMPANY_REWARD_MS - 1) : 0,
    history,
  };
}

// The relationship level a bond has reached and the way to the next one.
export function relationship(bond) {
  const b = isFiniteNumber(bond) ? bond : 0;
  let index = 0;
  RELATIONSHIPS.forEach((level, i) => {
    if (level.bond <= b) index = i;
  });
  const level = RELATIONSHIPS[index];
  const next = RELATIONSHIPS[index + 1] ?? null;
  if (!next) return { name: level.name, next: null, remaining: 0, progress: 100 };
  return {
    name: level.name,
    next: next.name,
    remaining: Math.max(0, next.bond - b),
    progress: clamp(((b - level.bond) / (next.bond - level.bond)) * 100, 0, 100),
  };
}
