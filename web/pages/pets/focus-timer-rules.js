// The reminder clock's rules: its defaults and limits, and the normalisers
// of the stored value. Plain functions of their arguments.

import { isObject } from '../../utils/values.js';
import { clamp, computeNextDailyAt, isNumber, parseDailyTime } from './focus-clock.js';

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

// Cut by characters, never inside a surrogate pair.
const cut = (text, max) => Array.from(text).slice(0, max).join('');
const trimmed = (v, max) => (typeof v === 'string' ? cut(v.trim(), max) : '');

// Integers 0-6 (0 = Sunday) without repeats, sorted; nothing valid → all seven.
export function normalizeWorkDays(value) {
  const days = Array.isArray(value) ? value.filter((d) => Number.isInteger(d) && d >= 0 && d <= 6) : [];
  const unique = [...new Set(days)].sort((a, b) => a - b);
  return unique.length ? unique : [...FOCUS_DEFAULTS.workDays];
}

export const normalizeDailySalary = (v) => (isNumber(v) ? clamp(Math.round(v * 100) / 100, 0, 999999) : 500);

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
