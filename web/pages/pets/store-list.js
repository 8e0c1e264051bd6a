// The list parts the accessory shop and the cat catalogue share: the list
// frame (empty state, holiday events, the grid, the "more" row), chip rows,
// the empty-state box, a card's rating and sales line, and the holiday event
// sections with their remembered collapsed state.

import { phaseSignature } from './store-sale.js';
import { eventSection, nodeMaker, tickCountdowns } from './store-cards.js';

// The list frame: `className` names the scrolling list, `gridClass` the grid.
export function storeList(doc, className, gridClass) {
  const node = nodeMaker(doc);
  const list = node('div', className);
  const empty = node('div', 'pet-shop-empty');
  const events = node('div', 'pet-shop-events');
  const grid = node('div', `pet-store-grid ${gridClass}`);
  const more = node('div');
  list.append(empty, events, grid, more);
  return { list, empty, events, grid, more };
}

// The group a chip row sits in, labelled for assistive technology.
export function chipRow(doc, className, label) {
  const row = nodeMaker(doc)('div', className);
  row.setAttribute('role', 'group');
  row.setAttribute('aria-label', label);
  return row;
}

// A row of filter chips, one button per [id, label], each with data-<attr>=id.
export function chipButtons(doc, row, entries, attr) {
  const node = nodeMaker(doc);
  return entries.map(([id, label]) => {
    const b = node('button', 'pet-shop-chip', label);
    b.type = 'button';
    b.dataset[attr] = id;
    row.append(b);
    return b;
  });
}

export function emptyState(doc, heading, text, actionLabel, action) {
  const node = nodeMaker(doc);
  const box = node('div', 'pet-store-empty');
  box.append(node('strong', '', heading));
  if (text) box.append(node('p', '', text));
  if (actionLabel) {
    const b = node('button', 'primary-button', actionLabel);
    b.type = 'button';
    b.addEventListener('click', action);
    box.append(b);
  }
  return box;
}

// "★4.5 分" and the sales count; a missing rating shows as 5.
export function ratingStats(doc, item) {
  const node = nodeMaker(doc);
  const rating =
    Number.isFinite(Number(item.rating)) && item.rating !== null ? Math.min(5, Math.max(0, Number(item.rating))) : 5;
  const stats = node('p', 'pet-store-stats');
  stats.append(
    node('span', '', `★${rating.toFixed(1)} 分`),
    node('span', '', `销量 ${Math.round(Number(item.salesCount) || 0).toLocaleString('zh-CN')}`),
  );
  return stats;
}

// One section per holiday group into `events`; `collapsed` keeps the keys of
// the sections the user closed, `card(item)` draws a member.
export function paintEventSections(doc, events, groups, { now, noun, collapsed, card }) {
  for (const group of groups) {
    const { section, grid } = eventSection(doc, group, {
      now,
      noun,
      collapsed: collapsed.has(group.key),
      onToggle: (key, closed) => {
        if (closed) collapsed.add(key);
        else collapsed.delete(key);
      },
    });
    for (const item of group.items) grid.append(card(item));
    events.append(section);
  }
}

// The one-second tick: whether the list must be painted again because a
// sale or event phase changed since `signature`; else the countdowns under
// root are brought to `now` in place.
export function listNeedsRepaint(root, items, signature, now) {
  if (phaseSignature(items, now) !== signature) return true;
  return tickCountdowns(root, now);
}
