// What the reminder clock shows: the read-out of the settings page and the
// items of the overlay above the cat, both at the time `t`.

import { HISTORY_SHOWN } from './focus-timer-rules.js';
import { DAY_MS, computePaydayInfo, formatCountdown, sameDay } from './focus-clock.js';
import { computeDailySalaryInfo } from './focus-salary.js';
import { copyConfig, liveAlert } from './focus-timer-state.js';

// The enabled task shown on the cat that is due first.
function nearestTask(s) {
  let best = null;
  for (const task of s.tasks) {
    if (!task.enabled || !task.showOnCat || !(task.nextAt > 0)) continue;
    if (!best || task.nextAt < best.nextAt) best = task;
  }
  return best;
}

function taskItem(task, t) {
  const remainingMs = Math.max(0, task.nextAt - t);
  const countdown = formatCountdown(remainingMs);
  return {
    id: task.id,
    icon: task.icon,
    title: task.title,
    remainingMs,
    countdown,
    text: `${task.title} ${countdown}`,
    kind: task.type,
  };
}

function salaryItem(c, salary) {
  const text = c.hideSalaryAmount ? '¥***.***' : `¥${salary.earnedText}`;
  return {
    id: 'salary',
    icon: 'wallet',
    title: '薪水',
    dailySalary: c.dailySalary,
    workStart: c.workStart,
    workEnd: c.workEnd,
    workDays: [...c.workDays],
    salaryEnabled: c.salaryEnabled,
    hideSalaryAmount: c.hideSalaryAmount,
    status: salary.status,
    earned: salary.earned,
    earnedText: salary.earnedText,
    compactText: text,
    text,
    kind: 'salary',
  };
}

function paydayItem(c, t) {
  const payday = computePaydayInfo(c.paydayDay, t);
  const n = payday.daysLeft;
  return {
    id: 'payday',
    icon: 'calendar',
    title: '发薪',
    remainingMs: n * DAY_MS,
    compactText: payday.isToday ? '今日发薪' : `发薪${n}天`,
    text: payday.isToday ? '今天发薪' : `发薪 ${n}天`,
    kind: 'payday',
  };
}

export function overlaySnapshot(s, t) {
  const c = s.config;
  const items = [];
  if (c.showOverlay) {
    const task = nearestTask(s);
    if (task) items.push(taskItem(task, t));
    const salary = computeDailySalaryInfo(c, t);
    if (c.showSalaryOverlay && c.salaryEnabled && c.dailySalary > 0 && salary.enabled)
      items.push(salaryItem(c, salary));
    if (c.showPaydayOverlay) items.push(paydayItem(c, t));
  }
  return {
    showOverlay: c.showOverlay,
    showSalaryOverlay: c.showSalaryOverlay,
    showPaydayOverlay: c.showPaydayOverlay,
    items,
    alert: s.sign ? liveAlert(s, t) : null,
  };
}

// `overlayAt` is when the overlay part is read (the timer reads its clock
// once for each part).
export function snapshot(s, t, overlayAt) {
  const today = s.history.filter((e) => sameDay(e.at, t));
  return {
    config: copyConfig(s),
    tasks: s.tasks.map((task) => ({
      ...task,
      remainingMs: task.enabled && task.nextAt > 0 ? Math.max(0, task.nextAt - t) : 0,
    })),
    activeAlert: liveAlert(s, t),
    payday: computePaydayInfo(s.config.paydayDay, t),
    salary: computeDailySalaryInfo(s.config, t),
    overlay: overlaySnapshot(s, overlayAt),
    history: s.history.slice(-HISTORY_SHOWN).map((e) => ({ ...e })),
    todayDone: today.filter((e) => e.done).length,
    todayTriggered: today.length,
    revision: s.revision,
    now: t,
  };
}
