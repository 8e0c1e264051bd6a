// The shop's sale rules and the texts they give: sale windows and phases,
// the plans on offer, holiday events, what a card's badge, hint and
// countdown say. Plain functions of (item, now); times in ms since the epoch.

import { isObject } from '../../utils/values.js';

export const DAY_MS = 86400000;

// A time field: a number, or a text of decimal digits; else none (null).
export function timeOf(value) {
  if (typeof value === 'number' && Number.isFinite(value)) return value;
  if (typeof value === 'string' && /^[0-9]{1,16}$/.test(value)) return Number(value);
  return null;
}

const bound = (start, end) => ({ start: timeOf(start), end: timeOf(end) });
const hasBound = (w) => Boolean(w) && (w.start !== null || w.end !== null);

export const inSaleWindow = (w, now) => (w.start === null || now >= w.start) && (w.end === null || now < w.end);

export function salePhase(w, now) {
  if (w.end !== null && now >= w.end) return 'ended';
  if (w.start !== null && now < w.start) return 'upcoming';
  return 'active';
}

export const productWindow = (item) => bound(item.activityStartTime, item.activityEndTime);
export const planWindow = (plan) => bound(plan.startTime, plan.endTime);
export const productInWindow = (item, now) => inSaleWindow(productWindow(item), now);
export function productVisible(item, now) {
  const end = timeOf(item.activityEndTime);
  return end === null || now < end;
}

export const displayedPlans = (item) =>
  Array.isArray(item.purchasePlans) ? item.purchasePlans.filter((p) => isObject(p) && p.enabled !== false) : [];
export const availablePlans = (item, now) => displayedPlans(item).filter((p) => inSaleWindow(planWindow(p), now));

// The window a card counts down to: the product's own, else the plan
// window that ends first among the active ones, else the one that starts
// first among the upcoming ones, else the first plan window.
export function productSaleWindow(item, now) {
  const own = productWindow(item);
  if (hasBound(own)) return own;
  const windows = displayedPlans(item).map(planWindow).filter(hasBound);
  if (!windows.length) return null;
  const active = windows
    .filter((w) => salePhase(w, now) === 'active')
    .sort((a, b) => (a.end ?? Infinity) - (b.end ?? Infinity));
  if (active.length) return active[0];
  const upcoming = windows.filter((w) => salePhase(w, now) === 'upcoming').sort((a, b) => a.start - b.start);
  return upcoming.length ? upcoming[0] : windows[0];
}

export const isHoliday = (item) => item.holidayId !== undefined && item.holidayId !== null && item.holidayId !== '';
export const holidayWindow = (item) => bound(item.holidayStartTime, item.holidayEndTime);

export function holidayPhase(item, now) {
  if (!isHoliday(item)) return null;
  if (item.holidayStatus === 'offline') return 'offline';
  const w = holidayWindow(item);
  if (w.start !== null && now < w.start) return 'upcoming';
  if (w.end !== null && now >= w.end) return 'ended';
  return 'active';
}

export const onSale = (item) => item.onSale !== false;

export function buyable(item, now) {
  const holiday = holidayPhase(item, now);
  return (
    onSale(item) &&
    productInWindow(item, now) &&
    availablePlans(item, now).length > 0 &&
    (holiday === null || holiday === 'active')
  );
}

export const isOwned = (item) => item.owned === true;
export const isPermanent = (item) => item.permanent === true;
const priceOf = (plan) => Number(plan.pricePoints) || 0;
export function cheapest(plans) {
  return plans.length ? Math.min(...plans.map(priceOf)) : null;
}

// Something of the offer starts later: the event, the product or a plan.
export function upcoming(item, now) {
  if (holidayPhase(item, now) === 'upcoming') return true;
  if (salePhase(productWindow(item), now) === 'upcoming') return true;
  return (
    availablePlans(item, now).length === 0 &&
    displayedPlans(item).some((p) => salePhase(planWindow(p), now) === 'upcoming')
  );
}

export function unavailableLabel(item, now) {
  const holiday = holidayPhase(item, now);
  if (holiday === 'ended') return '已绝版';
  const plans = displayedPlans(item);
  if (!productVisible(item, now) || (plans.length && plans.every((p) => salePhase(planWindow(p), now) === 'ended')))
    return '已结束';
  if (!onSale(item) || holiday === 'offline') return '已下架';
  if (upcoming(item, now)) return '未开始';
  return '暂无可购套餐';
}

export function accessoryBadge(item, now) {
  if (isOwned(item)) return isPermanent(item) ? '永久拥有' : '限时拥有';
  if (holidayPhase(item, now) === 'ended') return '已绝版';
  const canBuy = buyable(item, now);
  if (upcoming(item, now) && !canBuy) return '即将开售';
  const price = cheapest(displayedPlans(item));
  if (price === 0) return '免费';
  if (price !== null) return `${price} 积分起`;
  return unavailableLabel(item, now);
}

export function catBadge(item, now) {
  if (isOwned(item)) return isPermanent(item) ? '永久拥有' : '限时拥有';
  const holiday = holidayPhase(item, now);
  if (holiday === 'ended') return '已绝版';
  if (holiday === 'upcoming') return '即将开售';
  const w = productSaleWindow(item, now);
  if (w && salePhase(w, now) === 'upcoming') return '即将开售';
  const price = cheapest(displayedPlans(item));
  if (price === 0) return '免费';
  if (price !== null) return `${price} 积分起`;
  return onSale(item) ? '暂无可购套餐' : '已下架';
}

export function catHint(item, now) {
  if (isOwned(item)) return '点击使用';
  if (buyable(item, now)) return '点击购买';
  if (upcoming(item, now)) return '等待开售';
  if (holidayPhase(item, now) === 'ended') return '活动已结束';
  return '暂不可购买';
}

// --- time texts -----------------------------------------------------------------------

const two = (n) => String(n).padStart(2, '0');

export function remainingText(msLeft) {
  const total = Math.max(0, Math.floor(msLeft / 1000));
  const days = Math.floor(total / 86400);
  const rest = total % 86400;
  const clock = `${two(Math.floor(rest / 3600))}:${two(Math.floor((rest % 3600) / 60))}:${two(rest % 60)}`;
  return days > 0 ? `${days}天 ${clock}` : clock;
}

export function timeText(ms) {
  const d = new Date(ms);
  return `${d.getFullYear()}年${d.getMonth() + 1}月${d.getDate()}日 ${two(d.getHours())}:${two(d.getMinutes())}`;
}

// {text, title, urgent, ended} of a sale window's countdown.
export function saleCountdown(w, now) {
  const phase = salePhase(w, now);
  const title = `${w.start !== null ? timeText(w.start) : '不限开始时间'} 至 ${w.end !== null ? timeText(w.end) : '不限结束时间'}`;
  if (phase === 'ended') return { text: '活动已结束', title, urgent: false, ended: true };
  if (phase === 'upcoming')
    return { text: `距开始 ${remainingText(w.start - now)}`, title, urgent: false, ended: false };
  if (w.end === null) return { text: '正在销售', title, urgent: false, ended: false };
  return { text: `距结束 ${remainingText(w.end - now)}`, title, urgent: w.end - now <= DAY_MS, ended: false };
}

export function eventCountdown(item, now) {
  const phase = holidayPhase(item, now);
  const w = holidayWindow(item);
  if (phase === 'offline') return '活动已下架';
  if (phase === 'ended') return '已结束 · 已绝版';
  if (phase === 'upcoming') return `${remainingText(w.start - now)}后开售`;
  return w.end !== null ? `距绝版 ${remainingText(w.end - now)}` : '限定活动进行中';
}

// A text that changes whenever a phase of the loaded items changes; the
// ticker repaints the list when it does.
export function phaseSignature(items, now) {
  return items
    .map((item) => {
      const w = productSaleWindow(item, now);
      const plans = displayedPlans(item)
        .map((p) => salePhase(planWindow(p), now))
        .join(',');
      return `${item.id}:${w ? salePhase(w, now) : '-'}:${holidayPhase(item, now) || '-'}:${plans}:${buyable(item, now)}`;
    })
    .join('|');
}

// Holiday items grouped by their event: name, pet type, dates and status,
// or the event id when those are missing. [{key, items}] in first-seen order.
export function eventGroups(items) {
  const groups = new Map();
  for (const item of items) {
    const named = item.holidayName && (item.holidayStartTime !== undefined || item.holidayEndTime !== undefined);
    const key = named
      ? [
          item.holidayName,
          item.petType || '',
          timeOf(item.holidayStartTime),
          timeOf(item.holidayEndTime),
          item.holidayStatus === 'offline' ? 'offline' : 'published',
        ].join('|')
      : `id:${item.holidayId}`;
    if (!groups.has(key)) groups.set(key, { key, items: [] });
    groups.get(key).items.push(item);
  }
  return [...groups.values()];
}

export const PHASE_ORDER = Object.freeze({ active: 0, upcoming: 1, ended: 2, offline: 3 });

// The rights filter of both shop lists.
export const RIGHTS_FILTERS = Object.freeze([
  ['all', '全部'],
  ['temporary', '限时拥有'],
  ['permanent', '永久拥有'],
  ['unowned', '未拥有'],
  ['free', '免费'],
  ['limited', '限时'],
]);
