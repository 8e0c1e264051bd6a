// The texts and form rules of the reminder clock's settings view, without a
// DOM: task rules and countdowns, the salary banner, glance card and day
// detail computed from a snapshot's config at a given time, the add-task and
// settings payloads, work-day editing and the reminder history lines.

import { computeDailySalaryInfo, computePaydayInfo, formatCountdown, parseDailyTime } from './focus-timer.js';

export const TASK_ICON_OPTIONS = Object.freeze([
  { key: 'water', label: '喝水' },
  { key: 'offwork', label: '下班' },
  { key: 'stretch', label: '活动' },
  { key: 'eye', label: '护眼' },
  { key: 'coffee', label: '休息' },
  { key: 'pill', label: '健康' },
  { key: 'bell', label: '提醒' },
  { key: 'clock', label: '定时' },
]);

export const TASK_TYPE_OPTIONS = Object.freeze([
  { key: 'interval', label: '间隔循环' },
  { key: 'daily', label: '每日定时' },
  { key: 'once', label: '单次倒计时' },
]);

export const QUICK_PRESETS = Object.freeze([
  {
    key: 'water',
    button: '喝水',
    title: '喝水',
    icon: 'water',
    type: 'interval',
    intervalMinutes: 45,
    dailyTime: '18:00',
    reminderText: '喝水时间到啦，记得补充水分。',
  },
  {
    key: 'offwork',
    button: '下班',
    title: '下班',
    icon: 'offwork',
    type: 'daily',
    intervalMinutes: 60,
    dailyTime: '18:00',
    reminderText: '下班时间到啦，收拾东西回家吧。',
  },
  {
    key: 'stretch',
    button: '活动',
    title: '起来活动',
    icon: 'stretch',
    type: 'interval',
    intervalMinutes: 60,
    dailyTime: '18:00',
    reminderText: '坐太久了，起来伸展活动一下吧。',
  },
  {
    key: 'eye',
    button: '护眼',
    title: '护眼休息',
    icon: 'eye',
    type: 'interval',
    intervalMinutes: 30,
    dailyTime: '18:00',
    reminderText: '远眺放松眼睛 20 秒吧。',
  },
]);

export const SHIFT_PRESETS = Object.freeze([
  { start: '09:00', end: '18:00' },
  { start: '09:30', end: '18:30' },
  { start: '10:00', end: '19:00' },
  { start: '08:30', end: '17:30' },
]);

export const WORKDAY_PRESETS = Object.freeze([
  { key: 'everyday', label: '每天', days: [0, 1, 2, 3, 4, 5, 6] },
  { key: 'weekdays', label: '周一至周五', days: [1, 2, 3, 4, 5] },
  { key: 'sixdays', label: '单休（周一至六）', days: [1, 2, 3, 4, 5, 6] },
]);

// Monday first.
export const DAY_BUTTONS = Object.freeze([
  { day: 1, label: '一' },
  { day: 2, label: '二' },
  { day: 3, label: '三' },
  { day: 4, label: '四' },
  { day: 5, label: '五' },
  { day: 6, label: '六' },
  { day: 0, label: '日' },
]);

export const FOCUS_MESSAGES = Object.freeze({
  offline: '日常提醒暂时无法连接，正在重试…',
  failed: '操作失败，请重试。',
  sameTimes: '上班时间和下班时间不能相同。',
  lastDay: '请至少保留 1 个工作日。',
  salarySaved: '薪水倒计时设置已保存。',
  paydaySaved: '发薪日设置已保存。',
  completed: '打卡成功。',
});

const pad2 = (n) => String(n).padStart(2, '0');
const numberText = (text) => (typeof text === 'string' ? text.trim() : text);

export function taskRule(task) {
  if (task.type === 'daily') return `每天 ${task.dailyTime}`;
  if (task.type === 'once') return `单次 · ${task.intervalMinutes} 分钟`;
  return `每 ${task.intervalMinutes} 分钟`;
}

// Where a reminder stands: "scheduled", "paused", or "fired" for a one-shot
// countdown that has run out (the timer switches it off when it fires, so a
// stored one comes back the same after a restart).
export function taskState(task) {
  if (task.enabled) return 'scheduled';
  return task.type === 'once' && task.lastTriggeredAt > 0 ? 'fired' : 'paused';
}

const STATE_LABELS = { paused: '已暂停', fired: '已提醒' };

export function taskCountdown(task, now) {
  const state = taskState(task);
  if (state !== 'scheduled') return STATE_LABELS[state];
  if (!(task.nextAt > 0)) return '--:--';
  return formatCountdown(task.nextAt - now);
}

// The add form's values → the "addTask" value; null without a title.
export function addTaskValue(form) {
  const title = String(form.title ?? '').trim();
  if (!title) return null;
  const minutes = Number(numberText(form.intervalMinutes));
  const text = String(form.reminderText ?? '').trim();
  return {
    title,
    icon: form.icon,
    type: form.type,
    intervalMinutes:
      Number.isFinite(minutes) && minutes !== 0 && numberText(form.intervalMinutes) !== '' ? minutes : 45,
    dailyTime: String(form.dailyTime ?? '').trim() || '18:00',
    reminderText: text || `${title}时间到啦！`,
    enabled: true,
    showOnCat: form.showOnCat !== false,
  };
}

const sameTime = (a, b) => parseDailyTime(a, 9, 0).text === parseDailyTime(b, 18, 0).text;

// The salary settings → {value} for "configure", or {error}.
export function salaryValue(form) {
  const workStart = String(form.workStart ?? '').trim() || '09:00';
  const workEnd = String(form.workEnd ?? '').trim() || '18:00';
  if (sameTime(workStart, workEnd)) return { error: FOCUS_MESSAGES.sameTimes };
  const raw = numberText(form.dailySalary);
  const n = Number(raw);
  const dailySalary =
    raw === '' || raw === null || raw === undefined || !Number.isFinite(n)
      ? 500
      : Math.min(999999, Math.max(0, Math.round(n * 100) / 100));
  return { value: { dailySalary, workStart, workEnd, workDays: [...form.workDays] } };
}

export function paydayValue(form) {
  const day = numberText(form.paydayDay);
  const monthly = numberText(form.monthlySalary);
  return {
    paydayDay: day === '' || day === undefined ? 15 : Number(day),
    monthlySalary: monthly === '' || monthly === undefined ? 0 : Number(monthly),
  };
}

// The daily salary a monthly one works out at (21.75 working days), or null.
export function monthlyEstimate(monthly) {
  const n = Number(numberText(monthly));
  return Number.isFinite(n) && n > 0 ? Math.round(n / 21.75) : null;
}

// Days after a day button was pressed, or {error} for the last one.
export function toggleWorkDay(days, day) {
  if (days.includes(day)) {
    if (days.length <= 1) return { days: [...days], error: FOCUS_MESSAGES.lastDay };
    return { days: days.filter((d) => d !== day) };
  }
  return { days: [...days, day].sort((a, b) => a - b) };
}

export function workdayPresetKey(days) {
  const key = [...days].sort((a, b) => a - b).join(',');
  const preset = WORKDAY_PRESETS.find((p) => p.days.join(',') === key);
  return preset ? preset.key : null;
}

export const shiftPresetIndex = (start, end) => SHIFT_PRESETS.findIndex((p) => p.start === start && p.end === end);

// Live hint under the salary fields.
export function salaryHint(form) {
  if (sameTime(String(form.workStart || '09:00'), String(form.workEnd || '18:00'))) return '上班时间与下班时间不能相同';
  const n = Number(numberText(form.dailySalary));
  if (!(Number.isFinite(n) && n > 0) || numberText(form.dailySalary) === '') return '输入大于 0 的日薪后开始计薪';
  const info = computeDailySalaryInfo({ dailySalary: n, workStart: form.workStart, workEnd: form.workEnd }, 0);
  return `工作 ${info.totalHours} 小时 · 每秒 +¥${info.perSecond.toFixed(3)}`;
}

// The salary read-out and the view's summary of it at `now`.
export function salaryView(config, now) {
  const info = computeDailySalaryInfo(config, now);
  const hidden = config.hideSalaryAmount === true;
  const switchedOff = config.salaryEnabled === false || !(info.dailySalary > 0);
  const kind = info.status === 'invalid' ? 'invalid' : switchedOff ? 'disabled' : info.status;
  return { info, hidden, kind, countdown: formatCountdown(info.remainingMs) };
}

export function salaryBanner(view) {
  const { info, hidden, kind, countdown } = view;
  const amount = hidden ? '***.***' : kind === 'disabled' ? '0.000' : info.earnedText;
  const lines = {
    disabled: '薪水倒计时已关闭，可在下方开启',
    working: hidden
      ? `正在计薪中，距下班还有 ${countdown}`
      : `距下班还有 ${countdown} · 每秒 +¥${info.perSecond.toFixed(3)}`,
    done: hidden ? '今日已下班，今日日薪已加满' : `今日已下班，日薪 ¥${info.targetText} 已加满`,
    off: `今天不上班，距下次上班还有 ${info.daysUntilWork} 天`,
    before: `未到上班时间，距 ${info.workStart} 上班还有 ${countdown}`,
    invalid: '上班时间与下班时间相同，请调整设置',
  };
  const progress = kind === 'disabled' ? 0 : info.progressPercent;
  return { amount: `¥${amount}`, line: lines[kind], progress, percent: `今日完成 ${progress.toFixed(1)}%` };
}

export function salaryGlance(view) {
  const { info, hidden, kind, countdown } = view;
  const amount = kind === 'disabled' ? '已关闭' : hidden ? '¥ ***.***' : `¥ ${info.earnedText}`;
  const lines = {
    disabled: '已关闭 · 点击设置',
    working: `计薪中 · 距下班 ${countdown}`,
    done: hidden ? '已加满' : `已加满 ¥${info.targetText}`,
    off: `今日休息 · 距下次上班 ${info.daysUntilWork} 天`,
    before: `未上班 · ${info.workStart} 开始`,
    invalid: '请检查上下班时间',
  };
  return { amount, line: lines[kind] };
}

export function salaryDetail(view, payday) {
  const { info, hidden, kind, countdown } = view;
  const badges = {
    disabled: '已关闭',
    working: '计薪中',
    done: '已满额',
    off: '休息日',
    before: '未上班',
    invalid: '时间无效',
  };
  const countdowns = {
    working: { title: '距下班倒计时', note: `${info.workEnd} 加满今日日薪`, value: countdown },
    before: { title: '距上班倒计时', note: `${info.workStart} 开始从 0 累计`, value: countdown },
    off: { title: '距下次上班', note: '今日为休息日', value: `${info.daysUntilWork} 天` },
    done: { title: '今日已下班', note: `已于 ${info.workEnd} 加满`, value: '00:00' },
    disabled: { title: '下班倒计时', note: '已暂停累计', value: '--:--:--' },
    invalid: { title: '时间无效', note: '上下班时间相同', value: '--:--' },
  };
  let targetNote;
  if (hidden) targetNote = '金额已隐藏';
  else if (kind === 'disabled' || kind === 'invalid') targetNote = '开启后实时累计';
  else if (kind === 'done') targetNote = '今日已加满';
  else if (kind === 'off') targetNote = `距下次上班 ${info.daysUntilWork} 天`;
  else targetNote = `还差 ¥${info.remainingSalaryText}`;
  return {
    window: `${info.workStart} – ${info.workEnd}`,
    badge: badges[kind],
    kind,
    countdown: countdowns[kind],
    target: { value: hidden ? '¥***.***' : `¥${info.targetText}`, note: targetNote },
    rate: hidden
      ? { value: '¥***.***/秒', note: '金额已隐藏' }
      : { value: `¥${info.perSecond.toFixed(3)}/秒`, note: `约 ¥${info.perHour.toFixed(2)} / 小时` },
    payday: { title: `下次发薪 ${payday.targetDate}`, note: paydayDaysText(payday) },
  };
}

export const paydayDaysText = (payday) => (payday.isToday ? '今天发薪' : `还有 ${payday.daysLeft} 天`);

export function salarySummary(config) {
  const start = parseDailyTime(config.workStart, 9, 0).text;
  const end = parseDailyTime(config.workEnd, 18, 0).text;
  return `${config.hideSalaryAmount ? '¥***' : `¥${config.dailySalary}`} / 天 · ${start}–${end}`;
}

export function paydaySummary(config, now) {
  const payday = computePaydayInfo(config.paydayDay, now);
  return `每月 ${payday.paydayDay} 日 · ${paydayDaysText(payday)}`;
}

// The newest `count` history entries, newest first.
export function historyLines(history, count = 6) {
  return (Array.isArray(history) ? history : [])
    .slice(-count)
    .reverse()
    .map((entry) => {
      const d = new Date(entry.at);
      return {
        icon: entry.icon,
        text: entry.title + (entry.done ? ' · 已打卡' : ' · 已提醒'),
        time: `${d.getMonth() + 1}/${d.getDate()} ${pad2(d.getHours())}:${pad2(d.getMinutes())}`,
      };
    });
}

// What makes the task list look different (countdowns are painted live).
export function taskListKey(tasks) {
  return JSON.stringify(
    (tasks || []).map((t) => [
      t.id,
      t.title,
      t.icon,
      t.type,
      t.intervalMinutes,
      t.dailyTime,
      t.enabled,
      t.showOnCat,
      taskState(t),
    ]),
  );
}
