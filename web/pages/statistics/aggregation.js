// Period reports over the stored statistics days: which calendar window a
// query names (a day, a week from Monday, a month, a year, everything, or a
// custom range, counted back by an offset) and the totals, series, hourly
// rhythm, activity calendar and key ranking inside it. Pure: the clock is a
// parameter, days are the tracker's day summaries.

export const PERIODS = Object.freeze(['day', 'week', 'month', 'year', 'all', 'custom']);
export const MAX_OFFSET = 100;
export const MAX_CUSTOM_DAYS = 3660;

const DATE_KEY = /^\d{4}-\d{2}-\d{2}$/;
const DAY_MS = 86400000;
const collator = new Intl.Collator();
const pad2 = (n) => String(n).padStart(2, '0');

export function dateKeyOf(date) {
  return `${String(date.getFullYear()).padStart(4, '0')}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

const midnight = (d) => new Date(d.getFullYear(), d.getMonth(), d.getDate());
const addDays = (d, n) => new Date(d.getFullYear(), d.getMonth(), d.getDate() + n);
// Whole calendar days from a to b (daylight saving changes round away).
const daysBetween = (a, b) => Math.round((b - a) / DAY_MS);

function nowOf(clock) {
  if (typeof clock === 'function') return clock();
  if (clock instanceof Date) return clock;
  return new Date();
}

// The local midnight a "YYYY-MM-DD" text names, or null when it is not a real date.
export function parseCalendar(text) {
  if (typeof text !== 'string' || !DATE_KEY.test(text)) return null;
  const [y, m, d] = text.split('-').map(Number);
  const date = new Date(y, m - 1, d);
  date.setFullYear(y);
  return dateKeyOf(date) === text ? date : null;
}

function clampOffset(value) {
  const n = Math.floor(Number(value));
  if (typeof value !== 'number' || !Number.isFinite(n)) return 0;
  return Math.min(MAX_OFFSET, Math.max(0, n));
}

// {mode, from, until} as local midnights; throws with the user's message.
export function resolveWindow(query, clock) {
  const q = query && typeof query === 'object' ? query : {};
  const today = midnight(nowOf(clock));
  const mode = PERIODS.includes(q.period) ? q.period : 'week';
  const offset = clampOffset(q.offset);
  let from;
  let until;
  switch (mode) {
    case 'day':
      from = addDays(today, -offset);
      break;
    case 'week':
      from = addDays(today, -((today.getDay() + 6) % 7) - 7 * offset);
      until = addDays(from, 6);
      break;
    case 'month':
      from = new Date(today.getFullYear(), today.getMonth() - offset, 1);
      until = new Date(today.getFullYear(), today.getMonth() - offset + 1, 0);
      break;
    case 'year':
      from = new Date(today.getFullYear() - offset, 0, 1);
      until = new Date(today.getFullYear() - offset, 11, 31);
      break;
    case 'all':
      from = today;
      until = today;
      break;
    default: {
      from = parseCalendar(q.from);
      until = parseCalendar(q.until);
      if (!from || !until) throw new Error('请选择有效的起止日期。');
      if (from > until) throw new Error('开始日期不能晚于结束日期。');
      if (daysBetween(from, until) > MAX_CUSTOM_DAYS) throw new Error('日期范围不能超过 10 年。');
    }
  }
  if (mode === 'day') until = from;
  if (until > today) until = today;
  if (from > today) throw new Error('开始日期不能晚于今天。');
  return { mode, from, until };
}

// A count as stored numbers should be: finite, floored, at least 0.
function count(value) {
  const n = Number(value);
  return typeof value === 'number' && Number.isFinite(n) ? Math.max(0, Math.floor(n)) : 0;
}

// The report of a query over day summaries ({date, keyboard, mouseTotal,
// hourly: [{hour, mouse, keyboard}], keyMap}).
export function buildInsights(days, query, clock) {
  const list = Array.isArray(days) ? days.filter((d) => d && typeof d.date === 'string') : [];
  const span = resolveWindow(query, clock);
  const today = midnight(nowOf(clock));
  let { from } = span;
  const { until, mode } = span;
  if (mode === 'all') {
    let earliest = null;
    for (const day of list) {
      const date = parseCalendar(day.date);
      if (date && date <= today && (!earliest || date < earliest)) earliest = date;
    }
    if (earliest) from = earliest;
  }
  const fromKey = dateKeyOf(from);
  const untilKey = dateKeyOf(until);

  const rhythm = Array.from({ length: 24 }, (_, h) => ({ label: `${pad2(h)}:00`, keyboard: 0, mouse: 0 }));
  const keyCounts = {};
  const byDate = new Map();
  let keyboard = 0;
  let mouse = 0;
  let activeDays = 0;
  let missingHours = 0;
  for (const day of list) {
    if (day.date < fromKey || day.date > untilKey) continue;
    const k = count(day.keyboard);
    const m = count(day.mouseTotal);
    keyboard += k;
    mouse += m;
    if (k + m > 0) activeDays += 1;
    let hourlySum = 0;
    for (const entry of Array.isArray(day.hourly) ? day.hourly : []) {
      const hour = entry && Number.isInteger(entry.hour) ? entry.hour : -1;
      if (hour < 0 || hour > 23) continue;
      const hk = count(entry.keyboard);
      const hm = count(entry.mouse);
      rhythm[hour].keyboard += hk;
      rhythm[hour].mouse += hm;
      hourlySum += hk + hm;
    }
    missingHours += Math.max(0, k + m - hourlySum);
    if (day.keyMap && typeof day.keyMap === 'object') {
      for (const [name, presses] of Object.entries(day.keyMap)) {
        const n = count(presses);
        if (n > 0) keyCounts[name] = (keyCounts[name] || 0) + n;
      }
    }
    const seen = byDate.get(day.date) || { keyboard: 0, mouse: 0 };
    byDate.set(day.date, { keyboard: seen.keyboard + k, mouse: seen.mouse + m });
  }

  const activity = [];
  for (let d = from; d <= until; d = addDays(d, 1)) {
    const key = dateKeyOf(d);
    const found = byDate.get(key) || { keyboard: 0, mouse: 0 };
    activity.push({ date: key, keyboard: found.keyboard, mouse: found.mouse });
  }

  let series;
  if (mode === 'day') {
    series = rhythm.map((r) => ({ ...r }));
  } else if (mode === 'year' || activity.length > 366) {
    const months = new Map();
    for (const a of activity) {
      const label = a.date.slice(0, 7);
      const bucket = months.get(label) || { label, keyboard: 0, mouse: 0 };
      bucket.keyboard += a.keyboard;
      bucket.mouse += a.mouse;
      months.set(label, bucket);
    }
    series = [...months.values()];
  } else {
    series = activity.map((a) => ({ label: a.date, keyboard: a.keyboard, mouse: a.mouse }));
  }

  const ranking = Object.entries(keyCounts)
    .filter(([, presses]) => presses > 0)
    .sort((a, b) => b[1] - a[1] || collator.compare(a[0], b[0]))
    .slice(0, 10)
    .map(([code, presses]) => ({ code, presses }));

  const combined = keyboard + mouse;
  return {
    from: fromKey,
    until: untilKey,
    period: mode,
    totals: {
      keyboard,
      mouse,
      combined,
      activeDays,
      dailyAverage: Math.round(combined / Math.max(1, activity.length)),
    },
    series,
    rhythm,
    activity,
    ranking,
    keyCounts,
    missingHours,
  };
}
