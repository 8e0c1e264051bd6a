// The reminder clock's time arithmetic in local time: daily times, the
// next payday, countdown texts and calendar days. The time is always passed in.

export const DAY_MS = 86400000;

export const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);
export const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const pad2 = (n) => String(n).padStart(2, '0');

// "H:M" with one or two digits each → {hour, minute, text}; anything else the fallback.
export function parseDailyTime(value, fallbackHour = 18, fallbackMinute = 0) {
  const match = typeof value === 'string' ? /^(\d{1,2}):(\d{1,2})$/.exec(value.trim()) : null;
  const hour = match ? clamp(Number(match[1]), 0, 23) : fallbackHour;
  const minute = match ? clamp(Number(match[2]), 0, 59) : fallbackMinute;
  return { hour, minute, text: `${pad2(hour)}:${pad2(minute)}` };
}

// Local time `minutes` after the midnight of the day `offset` days from `now`.
export function dayAt(now, offset, minutes) {
  const d = new Date(now);
  return new Date(
    d.getFullYear(),
    d.getMonth(),
    d.getDate() + offset,
    Math.floor(minutes / 60),
    minutes % 60,
  ).getTime();
}

export const minutesOf = (time) => time.hour * 60 + time.minute;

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

// "H:MM:SS" from one hour on, else "MM:SS"; whole seconds rounded up.
export function formatCountdown(ms) {
  const seconds = Math.max(0, Math.ceil((isNumber(ms) ? ms : 0) / 1000));
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  const s = seconds % 60;
  return h > 0 ? `${h}:${pad2(m)}:${pad2(s)}` : `${pad2(m)}:${pad2(s)}`;
}

export const sameDay = (a, b) => {
  const x = new Date(a);
  const y = new Date(b);
  return x.getFullYear() === y.getFullYear() && x.getMonth() === y.getMonth() && x.getDate() === y.getDate();
};
