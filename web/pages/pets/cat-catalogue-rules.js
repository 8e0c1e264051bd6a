// The cat catalogue's rules, apart from its view: the source and rights
// choices of both tabs, which loaded cats each tab lists, and the page
// queries they send.

import {
  RIGHTS_FILTERS,
  displayedPlans,
  holidayPhase,
  isHoliday,
  isOwned,
  isPermanent,
  onSale,
  productVisible,
} from './store-sale.js';

export const ALL_OWNED = Object.freeze({ source: 'all', rights: 'all', event: 'all' });

export const SHOP_SOURCES = Object.freeze([
  ['builtin', '内置小猫'],
  ['official', '官方发布'],
  ['user', '用户发布'],
]);
export const SHOP_FILTERS = RIGHTS_FILTERS;
export const OWNED_SOURCES = Object.freeze([
  ['all', '全部'],
  ['official', '官方发布'],
  ['user', '用户发布'],
]);
export const OWNED_RIGHTS = Object.freeze([
  ['all', '全部'],
  ['permanent', '永久拥有'],
  ['temporary', '限时拥有'],
]);

export const isUserWork = (item) => item.sourceType === 'user';

// The shop tab's listing rule: what the server sent, filtered again.
export function listedCat(item, now) {
  const holiday = isHoliday(item);
  if (!(isOwned(item) || item.purchased === true || holiday || displayedPlans(item).length)) return false;
  return (onSale(item) || holiday) && productVisible(item, now) && holidayPhase(item, now) !== 'offline';
}

// The bought tab's filters on the loaded items.
export function ownedCatMatches(item, { source, rights, event }) {
  if (!(isOwned(item) || item.purchased === true)) return false;
  if (source === 'user' && !isUserWork(item)) return false;
  if (source === 'official' && isUserWork(item)) return false;
  if (rights === 'permanent' && !isPermanent(item)) return false;
  if (rights === 'temporary' && isPermanent(item)) return false;
  if (event === 'regular' && isHoliday(item)) return false;
  if (event === 'limited' && !isHoliday(item)) return false;
  if (event !== 'all' && event !== 'regular' && event !== 'limited' && String(item.holidayId) !== event) return false;
  return true;
}

export const ownedQuery = ({ source, rights, event }) => ({
  ownedOnly: true,
  source,
  rights: rights === 'temporary' || rights === 'permanent' ? rights : 'all',
  event,
});

export const shopQuery = (source, filter) => (source === 'builtin' ? { event: 'limited' } : { source, rights: filter });
