// The reminder clock's rules: its defaults and limits, the normalisers of the
// stored value, the daily-time and payday arithmetic, and the day's salary.
// Plain functions of their arguments; the clock is always passed in.

import { isObject } from '../../utils/values.js';

export const FOCUS_DEFAULTS = Object.freeze({
  showOverlay: false,
  showPaydayOverlay: true,
  paydayDay: 15,
  monthlySalary: 0,
  salaryEnabled: true,
  showSalaryOverlay: true,
  hideSalaryAmount: false,
  dailySalary: 500,
  workStart: '09:00',
  workEnd: '18:00',
  workDays: Object.freeze([0, 1, 2, 3, 4, 5, 6]),
  sound: true,
  catReminder: true,
});

export const TASK_TYPES = Object.freeze(['interval', 'daily', 'once']);
export const TASK_ICON_KEYS = Object.freeze(['water', 'offwork', 'stretch', 'eye', 'coffee', 'pill', 'bell', 'clock']);

export const MAX_TASKS = 20;
export const ALERT_MS = 25000;
export const HISTORY_KEEP = 100;
export const HISTORY_SHOWN = 20;
export const SAVE_EVERY_MS = 30000;
export const MISSED_GRACE_MS = 60000;
export const DAY_MS = 86400000;

export const FOCUS_ERRORS = Object.freeze({
  tooMany: '最多可以添加 20 个定时提醒。',
  missing: '找不到对应的提醒任务。',
  unknown: '未知的提醒任务操作。',
});

// Emoji stored by older versions.
const LEGACY_ICONS = new Map([
  ['💧', 'water'],
  ['🌇', 'offwork'],
  ['🧘', 'stretch'],
  ['👀', 'eye'],
  ['👁', 'eye'],
  ['☕', 'coffee'],
  ['💊', 'pill'],
  ['🔔', 'bell'],
  ['⏰', 'clock'],
]);

const DEFAULT_TASKS = Object.freeze([
  {
    id: 'water',
    title: '喝水',
    icon: 'water',
    type: 'interval',
    intervalMinutes: 45,
    dailyTime: '18:00',
    reminderText: '喝水时间到啦，记得补充水分。',
  },
  {
    id: 'offwork',
    title: '下班',
    icon: 'offwork',
    type: 'daily',
    intervalMinutes: 60,
    dailyTime: '18:00',
    reminderText: '下班时间到啦，辛苦一天了。',
  },
]);

const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const pad2 = (n) => String(n).padStart(2, '0');
// Cut by characters, never inside a surrogate pair.
const cut = (text, max) => Array.from(text).slice(0, max).join('');
const trimmed = (v, max) => (typeof v === 'string' ? cut(v.trim(), max) : '');

// "H:M" with one or two digits each → {hour, minute, text}; anything else the fallback.
export function parseDailyTime(value, fallbackHour = 18, fallbackMinute = 0) {
  const match = typeof value === 'string' ? /^(\d{1,2}):(\d{1,2})$/.exec(value.trim()) : null;
  const hour = match ? clamp(Number(match[1]), 0, 23) : fallbackHour;
  const minute = match ? clamp(Number(match[2]), 0, 59) : fallbackMinute;
  return { hour, minute, text: `${pad2(hour)}:${pad2(minute)}` };
}

// Local time `minutes` after the midnight of the day `offset` days from `now`.
function dayAt(now, offset, minutes) {
  const d = new Date(now);
  return new Date(
    d.getFullYear(),
    d.getMonth(),
    d.getDate() + offset,
    Math.floor(minutes / 60),
    minutes % 60,
  ).getTime();
}

const minutesOf = (time) => time.hour * 60 + time.minute;

// Today at that time, or tomorrow when that moment is not after now.
export function computeNextDailyAt(text, now) {
  const minutes = minutesOf(parseDailyTime(text));
  const today = dayAt(now, 0, minutes);
  return today > now ? today : dayAt(now, 1, minutes);
}

export function computePaydayInfo(paydayDay, now) {
  const day = clamp(Math.round(isNumber(paydayDay) ? paydayDay : 15), 1, 31);
  const d = new Date(now);
  const midnight = new Date(d.getFullYear(), d.getMonth(), d.getDate());
  const inMonth = (year, month) => new Date(year, month, Math.min(day, new Date(year, month + 1, 0).getDate()));
  let target = inMonth(d.getFullYear(), d.getMonth());
  if (target < midnight) target = inMonth(d.getFullYear(), d.getMonth() + 1);
  // Rounded: a day across a daylight-saving change is not 24 hours long.
  const daysLeft = Math.round((target - midnight) / DAY_MS);
  return {
    paydayDay: day,
    daysLeft,
    targetDate: `${target.getMonth() + 1}月${target.getDate()}日`,
    isToday: daysLeft === 0,
  };
}

// Integers 0-6 (0 = Sunday) without repeats, sorted; nothing valid → all seven.
export function normalizeWorkDays(value) {
  const days = Array.isArray(value) ? value.filter((d) => Number.isInteger(d) && d >= 0 && d <= 6) : [];
  const unique = [...new Set(days)].sort((a, b) => a - b);
  return unique.length ? unique : [...FOCUS_DEFAULTS.workDays];
}

const normalizeDailySalary = (v) => (isNumber(v) ? clamp(Math.round(v * 100) / 100, 0, 999999) : 500);

// The salary earned so far today and what the salary views show.
export function computeDailySalaryInfo(config, now) {
  const c = isObject(config) ? config : {};
  const dailySalary = normalizeDailySalary(c.dailySalary);
  const start = parseDailyTime(c.workStart, 9, 0);
  const end = parseDailyTime(c.workEnd, 18, 0);
  const workDays = normalizeWorkDays(c.workDays);
  const startMin = minutesOf(start);
  const endMin = minutesOf(end);
  const dow = new Date(now).getDay();
  const works = (offset) => workDays.includes((((dow + offset) % 7) + 7) % 7);

  let status;
  let progress = 0;
  let remainingMs = 0;
  let daysUntilWork = 0;
  let totalMinutes = 0;
  const off = () => {
    status = 'off';
    for (let k = 1; k <= 7; k += 1) {
      if (works(k)) {
        daysUntilWork = k;
        break;
      }
    }
    remainingMs = Math.max(0, dayAt(now, daysUntilWork, startMin) - now);
  };

  if (startMin === endMin) {
    status = 'invalid';
  } else if (startMin < endMin) {
    totalMinutes = endMin - startMin;
    const todayStart = dayAt(now, 0, startMin);
    const todayEnd = dayAt(now, 0, endMin);
    if (!works(0)) off();
    else if (now < todayStart) {
      status = 'before';
      remainingMs = todayStart - now;
    } else if (now >= todayEnd) {
      status = 'done';
      progress = 1;
    } else {
      status = 'working';
      progress = (now - todayStart) / (totalMinutes * 60000);
      remainingMs = todayEnd - now;
    }
  } else {
    // A night shift crosses midnight.
    totalMinutes = 1440 - startMin + endMin;
    const totalMs = totalMinutes * 60000;
    const todayStart = dayAt(now, 0, startMin);
    const todayEnd = dayAt(now, 0, endMin);
    if (now < todayEnd && works(-1)) {
      status = 'working';
      progress = (now - dayAt(now, -1, startMin)) / totalMs;
      remainingMs = todayEnd - now;
    } else if (now >= todayStart && works(0)) {
      status = 'working';
      progress = (now - todayStart) / totalMs;
      remainingMs = dayAt(now, 1, endMin) - now;
    } else if (works(0) && now < todayStart) {
      status = 'before';
      remainingMs = todayStart - now;
    } else {
      off();
    }
  }

  progress = clamp(progress, 0, 1);
  const earned = clamp(dailySalary * progress, 0, dailySalary);
  const remainingSalary = dailySalary - earned;
  const totalMs = totalMinutes * 60000;
  const perSecond = totalMs > 0 ? dailySalary / (totalMs / 1000) : 0;
  return {
    status,
    enabled: c.salaryEnabled !== false && dailySalary > 0 && totalMs > 0,
    dailySalary,
    earned,
    earnedText: earned.toFixed(3),
    targetText: dailySalary.toFixed(3),
    remainingSalary,
    remainingSalaryText: remainingSalary.toFixed(3),
    perSecond,
    perHour: perSecond * 3600,
    totalHours: Math.round((totalMs / 3600000) * 10) / 10,
    progress,
    progressPercent: Math.round(progress * 1000) / 10,
    workStart: start.text,
    workEnd: end.text,
    workDays,
    daysUntilWork,
    remainingMs,
    totalMs,
  };
}

// "H:MM:SS" from one hour on, else "MM:SS"; whole seconds rounded up.
export function formatCountdown(ms) {
  const seconds = Math.max(0, Math.ceil((isNumber(ms) ? ms : 0) / 1000));
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  const s = seconds % 60;
  return h > 0 ? `${h}:${pad2(m)}:${pad2(s)}` : `${pad2(m)}:${pad2(s)}`;
}

export function normalizeTaskIcon(value) {
  if (typeof value !== 'string') return 'clock';
  const text = value.trim();
  if (TASK_ICON_KEYS.includes(text)) return text;
  if (LEGACY_ICONS.has(text)) return LEGACY_ICONS.get(text);
  const first = Array.from(text)[0];
  return (first && LEGACY_ICONS.get(first)) || 'clock';
}

export function normalizeConfig(value, base = FOCUS_DEFAULTS) {
  const v = isObject(value) ? value : {};
  const b = isObject(base) ? base : FOCUS_DEFAULTS;
  const bool = (key) =>
    typeof v[key] === 'boolean' ? v[key] : typeof b[key] === 'boolean' ? b[key] : FOCUS_DEFAULTS[key];
  const num = (key) => (isNumber(v[key]) ? v[key] : isNumber(b[key]) ? b[key] : FOCUS_DEFAULTS[key]);
  const time = (key, hour, minute) => {
    const raw = typeof v[key] === 'string' ? v[key] : typeof b[key] === 'string' ? b[key] : FOCUS_DEFAULTS[key];
    return parseDailyTime(raw, hour, minute).text;
  };
  return {
    showOverlay: bool('showOverlay'),
    showPaydayOverlay: bool('showPaydayOverlay'),
    paydayDay: clamp(Math.round(num('paydayDay')), 1, 31),
    monthlySalary: clamp(Math.round(num('monthlySalary')), 0, 9999999),
    salaryEnabled: bool('salaryEnabled'),
    showSalaryOverlay: bool('showSalaryOverlay'),
    hideSalaryAmount: bool('hideSalaryAmount'),
    dailySalary: normalizeDailySalary(num('dailySalary')),
    workStart: time('workStart', 9, 0),
    workEnd: time('workEnd', 18, 0),
    workDays: normalizeWorkDays(Array.isArray(v.workDays) ? v.workDays : b.workDays),
    sound: bool('sound'),
    catReminder: bool('catReminder'),
  };
}

export const randomChars = (random, count) => {
  let text = '';
  for (let i = 0; i < count; i += 1) text += Math.floor(clamp(random(), 0, 0.999999) * 36).toString(36);
  return text;
};

const epoch = (v) => (isNumber(v) && v > 0 ? v : 0);

export function normalizeTask(value, random = Math.random) {
  const v = isObject(value) ? value : {};
  const title = trimmed(v.title, 24) || '提醒任务';
  return {
    id: trimmed(v.id, 48) || `task-${randomChars(random, 8)}`,
    title,
    icon: normalizeTaskIcon(v.icon),
    type: TASK_TYPES.includes(v.type) ? v.type : 'interval',
    intervalMinutes: isNumber(v.intervalMinutes) ? clamp(Math.round(v.intervalMinutes * 10) / 10, 0.1, 720) : 45,
    dailyTime: parseDailyTime(v.dailyTime).text,
    reminderText: trimmed(v.reminderText, 60) || `${title}时间到啦！`,
    enabled: v.enabled !== false,
    showOnCat: v.showOnCat !== false,
    nextAt: epoch(v.nextAt),
    lastTriggeredAt: epoch(v.lastTriggeredAt),
    completedCount: isNumber(v.completedCount) && v.completedCount > 0 ? Math.floor(v.completedCount) : 0,
  };
}

function normalizeHistory(value) {
  if (!Array.isArray(value)) return [];
  return value
    .filter((e) => isObject(e) && isNumber(e.at) && typeof e.title === 'string')
    .map((e) => ({
      at: e.at,
      taskId: typeof e.taskId === 'string' ? cut(e.taskId, 48) : '',
      title: cut(e.title, 24),
      icon: normalizeTaskIcon(e.icon),
      done: e.done === true,
    }))
    .slice(-HISTORY_KEEP);
}

// The stored value → {config, tasks, history}; never fails.
export function normalizeFocus(value, now = Date.now(), random = Math.random) {
  void now;
  const v = isObject(value) ? value : {};
  const tasks = Array.isArray(v.tasks) ? v.tasks : DEFAULT_TASKS;
  return {
    config: normalizeConfig(v.config),
    tasks: tasks.map((t) => normalizeTask(t, random)),
    history: normalizeHistory(v.history),
  };
}

// When a task fires next if it is scheduled at `t`.
export function scheduledAt(task, t) {
  return task.type === 'daily' ? computeNextDailyAt(task.dailyTime, t) : t + Math.round(task.intervalMinutes * 60000);
}

export const sameDay = (a, b) => {
  const x = new Date(a);
  const y = new Date(b);
  return x.getFullYear() === y.getFullYear() && x.getMonth() === y.getMonth() && x.getDate() === y.getDate();
};
