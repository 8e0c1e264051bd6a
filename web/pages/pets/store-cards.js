// What the accessory shop and the cat catalogue draw alike: covers,
// countdowns (kept current by the one-second ticker), holiday event
// sections, the sale details popover and the download progress of a card.
// Server texts (names, descriptions, event texts) always go in as text.

import { nodeBuilder } from '../../utils/dom.js';
import {
  eventCountdown,
  holidayPhase,
  holidayWindow,
  planWindow,
  productWindow,
  saleCountdown,
  timeOf,
  timeText,
  displayedPlans,
} from './store-sale.js';

// The element builder of the shop views (utils/dom's, bound to `doc`).
export const nodeMaker = nodeBuilder;

// Server text as shown: nothing for a missing value.
export const text = (value) =>
  typeof value === 'string' ? value : value === undefined || value === null ? '' : String(value);
export const itemName = (item) => text(item.name) || text(item.id);

export function coverOf(doc, item, fallback = '暂无封面') {
  const node = nodeMaker(doc);
  const box = node('span', 'pet-store-cover-art');
  if (item.style === 'none') {
    box.append(node('span', 'pet-store-cover-empty', '不佩戴围饰'));
    return box;
  }
  const url = text(item.coverUrl);
  if (!url) {
    box.append(node('span', 'pet-store-cover-empty', fallback));
    return box;
  }
  const img = node('img');
  img.loading = 'lazy';
  img.alt = '';
  img.decoding = 'async';
  img.addEventListener('error', () => img.replaceWith(node('span', 'pet-store-cover-empty', '封面加载失败')), {
    once: true,
  });
  img.src = url;
  box.append(img);
  return box;
}

// A sale countdown for a window {start, end}.
export function saleCountdownNode(doc, w, now) {
  const span = nodeMaker(doc)('span', 'pet-sale-countdown');
  span.dataset.saleCountdown = '';
  if (w.start !== null) span.dataset.start = String(w.start);
  if (w.end !== null) span.dataset.end = String(w.end);
  paintSaleCountdown(span, now);
  return span;
}

function windowOfNode(el) {
  return {
    start: el.dataset.start ? Number(el.dataset.start) : null,
    end: el.dataset.end ? Number(el.dataset.end) : null,
  };
}

export function paintSaleCountdown(el, now) {
  const c = saleCountdown(windowOfNode(el), now);
  if (el.textContent !== c.text) el.textContent = c.text;
  el.title = c.title;
  el.classList.toggle('is-urgent', c.urgent);
  el.classList.toggle('is-ended', c.ended);
}

export function eventCountdownNode(doc, item, now) {
  const span = nodeMaker(doc)('span', 'pet-event-countdown');
  span.dataset.eventCountdown = '';
  const w = holidayWindow(item);
  if (w.start !== null) span.dataset.start = String(w.start);
  if (w.end !== null) span.dataset.end = String(w.end);
  if (item.holidayStatus === 'offline') span.dataset.offline = 'true';
  span.dataset.holidayId = text(item.holidayId);
  paintEventCountdown(span, now);
  return span;
}

function eventOfNode(el) {
  return {
    holidayId: el.dataset.holidayId || 'event',
    holidayStatus: el.dataset.offline ? 'offline' : undefined,
    holidayStartTime: el.dataset.start ? Number(el.dataset.start) : undefined,
    holidayEndTime: el.dataset.end ? Number(el.dataset.end) : undefined,
  };
}

export function paintEventCountdown(el, now) {
  const item = eventOfNode(el);
  const value = eventCountdown(item, now);
  if (el.textContent !== value) el.textContent = value;
  el.dataset.phase = holidayPhase(item, now) || '';
}

// Every countdown under root, brought to `now`; answers true when an event
// clock changed its phase (the caller repaints then).
export function tickCountdowns(root, now) {
  for (const el of root.querySelectorAll('[data-sale-countdown]')) paintSaleCountdown(el, now);
  let changed = false;
  for (const el of root.querySelectorAll('[data-event-countdown]')) {
    const before = el.dataset.phase;
    paintEventCountdown(el, now);
    if (before !== el.dataset.phase) changed = true;
  }
  return changed;
}

// A holiday event section: a disclosure with the eyebrows, the name, the
// member count, the countdown and the end time, then the descriptions and
// the grid the caller fills.
export function eventSection(doc, group, { now, noun, collapsed, onToggle }) {
  const node = nodeMaker(doc);
  const first = group.items[0];
  const details = node('details', 'pet-store-event');
  details.dataset.eventKey = group.key;
  details.dataset.phase = holidayPhase(first, now) || '';
  details.open = !collapsed;
  const summary = node('summary', 'pet-store-event-head');
  const eyebrows = [...new Set(group.items.map((i) => text(i.holidayEyebrow)).filter(Boolean))];
  if (eyebrows.length) summary.append(node('span', 'pet-store-event-eyebrow', eyebrows.join(' / ')));
  summary.append(node('strong', 'pet-store-event-name', text(first.holidayName) || '限定活动'));
  summary.append(node('span', 'pet-store-event-count', `${group.items.length}${noun}`));
  summary.append(eventCountdownNode(doc, first, now));
  const end = timeOf(first.holidayEndTime);
  if (end !== null) summary.append(node('span', 'pet-store-event-end', `${timeText(end)} 到期绝版`));
  details.append(summary);
  const descriptions = [...new Set(group.items.map((i) => text(i.holidayDescription)).filter(Boolean))];
  for (const d of descriptions) details.append(node('p', 'pet-store-event-description', d));
  const grid = node('div', 'pet-store-grid');
  details.append(grid);
  details.addEventListener('toggle', () => onToggle(group.key, !details.open));
  return { section: details, grid };
}

// The "限时" button and its popover: the product window and every plan
// window, each with its countdown and its start and end.
export function saleDetails(doc, item, now) {
  const node = nodeMaker(doc);
  const rows = [];
  const own = productWindow(item);
  if (own.start !== null || own.end !== null) rows.push(['限时活动', own]);
  for (const plan of displayedPlans(item)) {
    const w = planWindow(plan);
    if (w.start === null && w.end === null) continue;
    const days = Number(plan.durationDays);
    const label =
      plan.key === 'permanent' || plan.type === 'permanent'
        ? '永久'
        : `${Number.isFinite(days) && days > 0 ? days : text(plan.key)}天`;
    rows.push([`${label}套餐 · 限时购买`, w]);
  }
  if (!rows.length) return null;
  const wrap = node('span', 'pet-sale-details');
  const trigger = node('button', 'pet-sale-trigger', '限时');
  trigger.type = 'button';
  trigger.setAttribute('aria-haspopup', 'true');
  trigger.setAttribute('aria-expanded', 'false');
  const pop = node('div', 'pet-sale-popover');
  pop.setAttribute('role', 'tooltip');
  pop.hidden = true;
  for (const [label, w] of rows) {
    const row = node('div', 'pet-sale-row');
    row.append(node('strong', '', label), saleCountdownNode(doc, w, now));
    if (w.start !== null) row.append(node('span', '', `开始 ${timeText(w.start)}`));
    if (w.end !== null) row.append(node('span', '', `结束 ${timeText(w.end)}`));
    pop.append(row);
  }
  wrap.append(trigger, pop);
  const win = doc.defaultView;
  const place = () => {
    const r = trigger.getBoundingClientRect();
    pop.style.position = 'fixed';
    const width = pop.offsetWidth;
    const height = pop.offsetHeight;
    let top = r.bottom + 6;
    if (top + height > win.innerHeight - 8) top = Math.max(8, r.top - 6 - height);
    const left = Math.min(Math.max(8, r.left), Math.max(8, win.innerWidth - 8 - width));
    pop.style.top = `${top}px`;
    pop.style.left = `${left}px`;
  };
  const open = () => {
    pop.hidden = false;
    trigger.setAttribute('aria-expanded', 'true');
    place();
  };
  const close = () => {
    pop.hidden = true;
    trigger.setAttribute('aria-expanded', 'false');
  };
  trigger.addEventListener('mouseenter', open);
  trigger.addEventListener('focus', open);
  trigger.addEventListener('click', (event) => {
    event.stopPropagation();
    if (pop.hidden) open();
    else close();
  });
  wrap.addEventListener('mouseleave', () => {
    if (doc.activeElement !== trigger) close();
  });
  trigger.addEventListener('blur', close);
  return wrap;
}

export function speedText(bytesPerSecond) {
  const bps = Number(bytesPerSecond) || 0;
  return bps >= 1048576 ? `${(bps / 1048576).toFixed(1)} MB/s` : `${(bps / 1024).toFixed(1)} KB/s`;
}

// The download progress of a card (event = the last "resource-progress").
export function progressNode(doc, name, event) {
  const node = nodeMaker(doc);
  const box = node('div', 'pet-store-progress');
  const preparing = event.phase === 'preparing';
  const head = node('div', 'pet-store-progress-head');
  head.append(node('span', '', preparing ? '正在解压资源…' : '资源下载中'));
  if (!preparing) head.append(node('span', 'pet-store-progress-speed', speedText(event.bytesPerSecond)));
  const bar = node('div', 'pet-store-progress-bar');
  bar.setAttribute('role', 'progressbar');
  bar.setAttribute('aria-label', `${name}资源下载进度`);
  const fill = node('span');
  const total = Number(event.total);
  if (preparing) {
    fill.style.width = '100%';
    bar.setAttribute('aria-valuenow', '100');
  } else if (total > 0) {
    const percent = Math.min(100, Math.round(((Number(event.received) || 0) / total) * 100));
    fill.style.width = `${percent}%`;
    bar.setAttribute('aria-valuenow', String(percent));
  } else {
    bar.classList.add('is-indeterminate');
  }
  bar.setAttribute('aria-valuemin', '0');
  bar.setAttribute('aria-valuemax', '100');
  bar.append(fill);
  box.append(head, bar);
  return box;
}

// The page globals of the main window the shop relies on.
export function pageShell(win) {
  return {
    toast: (message, kind = '') => {
      if (typeof win.showToast === 'function') win.showToast(message, kind);
    },
    modal: (options) => win.openModal(options),
    errorText: (error) =>
      typeof win.errorMessage === 'function' ? win.errorMessage(error) : (error && error.message) || String(error),
    loggedIn: () => Boolean(win.state && win.state.session),
    scope: () => (win.state && win.state.session && win.state.session.subAccountId) || 0,
    points: () => {
      const session = win.state && win.state.session;
      return session && session.points !== undefined && session.points !== null ? session.points : null;
    },
    login: () => {
      if (typeof win.showLoginModal === 'function') win.showLoginModal();
    },
    now: () => Date.now(),
  };
}

// The page shell as the shop sees it: the account scope of the last
// account change wins, since the page's state may follow a moment later.
export function scopedShell(shell) {
  let known = null;
  return {
    ...shell,
    loggedIn: () => (known !== null ? Boolean(known) : shell.loggedIn()),
    scope: () => (known !== null ? known : shell.scope()),
    // A list answer without a sub-account id says nothing about the account.
    setScope(scope) {
      if (scope !== undefined && scope !== null) known = scope;
    },
  };
}

export const needsLogin = (message, loggedIn) =>
  !loggedIn || /登录|token|unauthorized|401/i.test(String(message || ''));
