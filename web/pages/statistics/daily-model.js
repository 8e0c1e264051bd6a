// What the daily statistics view shows, computed from the tracker's state
// view and day summaries: the day choice and its labels, the week cards, the
// metric row, the mouse tiles, the shortcut ranking, the 24-hour timeline's
// geometry and texts, and the footnote. No DOM here: the view draws these.

const WEEKDAYS = ['周日', '周一', '周二', '周三', '周四', '周五', '周六'];
const DATE_KEY = /^(\d{4})-(\d{2})-(\d{2})$/;

const grouping = new Intl.NumberFormat('zh-CN');

// A count with zh-CN digit grouping; anything that is not a finite number reads 0.
export function formatCount(value) {
  const n = Number(value);
  return grouping.format(Number.isFinite(n) ? n : 0);
}

const pad2 = (n) => String(n).padStart(2, '0');

// "HH:00-HH:00" for an hour and the next; hour 23 ends at 24:00.
export function hourRange(hour) {
  return `${pad2(hour)}:00-${pad2(hour + 1)}:00`;
}

// "今天" for today, else "M/D 周X".
export function dayLabel(date, todayKey) {
  if (date === todayKey) return '今天';
  const match = DATE_KEY.exec(String(date || ''));
  if (!match) return String(date || '');
  const [y, m, d] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const weekday = WEEKDAYS[new Date(y, m - 1, d, 12).getDay()];
  return `${m}/${d} ${weekday}`;
}

export function todayKeyOf(state) {
  return (state && state.today && state.today.date) || '';
}

// The dates the view can show: the stored days with activity (newest first),
// then the week's dates, with today in front when it is missing.
export function availableDates(state) {
  const dates = [];
  const add = (date) => {
    if (date && !dates.includes(date)) dates.push(date);
  };
  for (const day of (state && state.availableDays) || []) add(day && day.date);
  for (const day of (state && state.week) || []) add(day && day.date);
  const today = todayKeyOf(state);
  if (today && !dates.includes(today)) dates.unshift(today);
  return dates;
}

// The selected date, or today when it is empty or no longer available.
export function resolveSelectedDate(state, selected) {
  return selected && availableDates(state).includes(selected) ? selected : todayKeyOf(state);
}

// The summary of a date from the state or the day cache:
//   {status: "ready", summary} | {status: "missing"} | {status: "fetch"}
// "fetch" means the date must be read with getStatsDay (or is being read).
export function summaryFor(state, date, cache) {
  if (!state) return { status: 'fetch' };
  if (state.today && state.today.date === date) return { status: 'ready', summary: state.today };
  const inWeek = (state.week || []).find((day) => day && day.date === date);
  if (inWeek) return { status: 'ready', summary: inWeek };
  if (cache && cache.has(date)) {
    const cached = cache.get(date);
    return cached ? { status: 'ready', summary: cached } : { status: 'missing' };
  }
  return { status: 'fetch' };
}

export function weekCards(state, selected) {
  const today = todayKeyOf(state);
  const days = (state && state.week) || [];
  const cards = days.map((day) => {
    const label = dayLabel(day.date, today);
    return {
      date: day.date,
      title: day.date === today ? '今天' : day.weekday,
      total: formatCount(day.total),
      detail: `${day.monthDay} · 鼠 ${formatCount(day.mouseTotal)}`,
      today: day.date === today,
      selected: day.date === selected,
      tooltip: `查看 ${label} 的数据`,
    };
  });
  const sum = days.reduce((acc, day) => acc + (Number(day.total) || 0), 0);
  return { cards, total: `${formatCount(sum)} 次` };
}

export function metrics(summary, isToday, label) {
  const s = summary;
  const topShortcut = s.shortcutTop && s.shortcutTop[0];
  return [
    {
      id: 'total',
      label: isToday ? '今日总按次' : '当日总按次',
      value: formatCount(s.total),
      unit: '次',
      hint: `${label} · 活跃 ${formatCount(s.activeMinutes)} 分钟`,
    },
    {
      id: 'mouse',
      label: '鼠标按键',
      value: formatCount(s.mouseTotal),
      unit: '次',
      hint: `左 ${formatCount(s.mouse.left)} · 右 ${formatCount(s.mouse.right)}`,
    },
    {
      id: 'keyboard',
      label: '键盘按键',
      value: formatCount(s.keyboard),
      unit: '次',
      hint: s.keyboard > 0 ? `${Math.round((s.shortcuts / s.keyboard) * 100)}% 的按键是快捷键` : '还没有键盘记录',
    },
    {
      id: 'shortcuts',
      label: '快捷键',
      value: formatCount(s.shortcuts),
      unit: '次',
      hint: topShortcut ? `最常用 ${topShortcut.combo}` : '还没有快捷键记录',
    },
    { id: 'wheel', label: '滚轮', value: formatCount(s.wheel), unit: '格', hint: '滚动格数' },
  ];
}

// Bar length in percent: 0 for 0, else at least 4, scaled to the largest value.
export function barWidth(value, largest) {
  if (!(value > 0) || !(largest > 0)) return 0;
  return Math.max(4, (value / largest) * 100);
}

const MOUSE_ROWS = [
  ['left', '左键'],
  ['right', '右键'],
  ['middle', '中键'],
  ['back', '侧键后退'],
  ['forward', '侧键前进'],
  ['wheel', '滚轮'],
];

// The mouse tiles; the shares count the wheel row in the total.
export function mouseTiles(summary) {
  const mouse = summary.mouse || {};
  const rows = MOUSE_ROWS.map(([field, label]) => ({ field, label, value: Number(mouse[field]) || 0 }));
  if ((Number(mouse.other) || 0) > 0) rows.push({ field: 'other', label: '其他', value: Number(mouse.other) });
  const sum = rows.reduce((acc, row) => acc + row.value, 0);
  const largest = Math.max(0, ...rows.map((row) => row.value));
  return rows.map((row) => ({
    ...row,
    count: formatCount(row.value),
    width: barWidth(row.value, largest),
    share: sum > 0 ? `占鼠标 ${Math.round((row.value / sum) * 100)}%` : '暂无数据',
    tooltip: `${row.label} · ${formatCount(row.value)} 次`,
  }));
}

// The first six shortcuts of the day, each split into its key caps.
export function shortcutRows(summary) {
  const top = (summary.shortcutTop || []).slice(0, 6);
  const largest = Math.max(0, ...top.map((entry) => entry.count));
  return top.map((entry, index) => ({
    rank: index + 1,
    combo: entry.combo,
    keys: splitCombo(entry.combo),
    count: formatCount(entry.count),
    width: barWidth(entry.count, largest),
  }));
}

// "Ctrl+Shift+=" → ["Ctrl", "Shift", "="]; a "+" key stays a key ("Ctrl++").
export function splitCombo(combo) {
  const parts = String(combo).split('+');
  const keys = [];
  for (let i = 0; i < parts.length; i += 1) {
    if (parts[i] === '' && i + 1 < parts.length) {
      keys.push('+');
      i += 1;
    } else if (parts[i] !== '') keys.push(parts[i]);
  }
  return keys;
}

// --- the 24-hour timeline ------------------------------------------------------

export const TIMELINE = Object.freeze({ width: 680, height: 164, top: 14, right: 14, bottom: 26, left: 42 });
export const SERIES_COLORS = Object.freeze({ mouse: '#6366f1', keyboard: '#0ea5e9' });
const HOUR_LABELS = [0, 4, 8, 12, 16, 20, 23];
const round2 = (n) => Math.round(n * 100) / 100;

export function hourX(hour) {
  const { width, left, right } = TIMELINE;
  return round2(left + hour * ((width - left - right) / 23));
}

// Where the tooltip of an hour sits, in percent of the chart's width.
export function tooltipLeft(hour) {
  return Math.min(86, Math.max(14, round2((hourX(hour) / TIMELINE.width) * 100)));
}

export function hourTooltip(entry) {
  return `${hourRange(entry.hour)} · 鼠 ${formatCount(entry.mouse)} 次 · 键 ${formatCount(entry.keyboard)} 次`;
}

// Everything the timeline draws for one state of the selected day:
//   status "loading" | "missing" | "ready"
//   hint, message (shown instead of the chart), and for a chart: max, grid,
//   hours, series {mouse, keyboard} with line and area paths, columns.
export function timelineModel({ status, summary, label }) {
  if (status === 'loading' || status === 'fetch') {
    return { status: 'loading', hint: `${label} · 正在读取...`, message: '正在读取时段趋势...' };
  }
  if (status === 'missing' || !summary) {
    return { status: 'missing', hint: `${label} · 暂无记录`, message: '暂无时段数据' };
  }
  const hourly = summary.hourly || [];
  const any = hourly.some((h) => h.mouse > 0 || h.keyboard > 0);
  if (!any) {
    return summary.total > 0
      ? { status: 'empty', hint: `${label} · 旧数据暂未按小时记录`, message: '仅从新增记录起开始按小时统计。' }
      : { status: 'empty', hint: `${label} · 暂无时段记录`, message: '还没有操作记录，开始使用后会生成曲线。' };
  }
  const { width, height, top, bottom, left, right } = TIMELINE;
  const max = Math.max(1, ...hourly.map((h) => Math.max(h.mouse, h.keyboard)));
  const baseline = height - bottom;
  const y = (v) => round2(baseline - (v / max) * (baseline - top));
  const grid = [0, 0.5, 1].map((f) => ({ y: y(max * f), label: formatCount(Math.round(max * f)), axis: f === 0 }));
  const hours = HOUR_LABELS.map((h, i) => ({
    x: hourX(h),
    text: `${pad2(h)}:00`,
    anchor: i === 0 ? 'start' : i === HOUR_LABELS.length - 1 ? 'end' : 'middle',
  }));
  const series = {};
  for (const field of ['mouse', 'keyboard']) {
    const points = hourly.map((h) => [hourX(h.hour), y(h[field])]);
    const line = points.map(([px, py], i) => `${i ? 'L' : 'M'}${px} ${py}`).join(' ');
    const area = `${line} L${points[points.length - 1][0]} ${baseline} L${points[0][0]} ${baseline} Z`;
    series[field] = {
      line,
      area,
      color: SERIES_COLORS[field],
      opacity: field === 'mouse' ? 0.16 : 0.14,
      points: points.map(([px, py]) => ({ x: px, y: py })),
    };
  }
  const step = (width - left - right) / 23;
  const columns = hourly.map((h) => ({
    hour: h.hour,
    x: round2(Math.max(0, hourX(h.hour) - step / 2)),
    width: round2(Math.min(width, hourX(h.hour) + step / 2) - Math.max(0, hourX(h.hour) - step / 2)),
  }));
  let peak = null;
  for (const h of hourly) if (h.total > 0 && (!peak || h.total > peak.total)) peak = h;
  const hint = `${label} · 峰值 ${hourRange(peak.hour)}（鼠 ${formatCount(peak.mouse)} · 键 ${formatCount(peak.keyboard)}）`;
  return { status: 'ready', hint, max, baseline, grid, hours, series, columns };
}

export function footnote(state) {
  const notes = [];
  if (state && state.recording === false) notes.push('当前已暂停记录，以上为暂停前的数据。');
  notes.push(`数据只保存在本机，最多保留 ${(state && state.retentionDays) || 400} 天。`);
  notes.push('快捷键指 Ctrl / Alt / Win 组合键。');
  return notes.join(' ');
}

// The recording button's face for a state (recording counts as on unless false).
export function recordingButton(state) {
  const on = !(state && state.recording === false);
  return on
    ? { on, text: '暂停记录', title: '暂停键鼠统计记录', paused: false }
    : { on, text: '开启记录', title: '开启键鼠统计记录', paused: true };
}
