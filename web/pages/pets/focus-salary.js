// The day's salary: how much of it is earned at a moment, by the working
// hours and days of the reminder clock's config (a night shift crosses
// midnight).

import { isObject } from '../../utils/values.js';
import { clamp, dayAt, minutesOf, parseDailyTime } from './focus-clock.js';
import { normalizeDailySalary, normalizeWorkDays } from './focus-timer-rules.js';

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
