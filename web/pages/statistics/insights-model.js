// What the trend panel draws from a period report: texts, metric tiles, the
// chart geometry, the activity calendar, the key ranking and the heat of
// each key cap; plus the panel's stored preferences and its query steps.
// No DOM here; storage is passed in.

import { catalog } from './keyboard-templates.js';
import { keyDisplayName } from '../../utils/stats.js';

export const SOURCES = Object.freeze(['both', 'keyboard', 'mouse']);
export const STYLES = Object.freeze(['bars', 'lines']);
export const COLORS = Object.freeze({ keyboard: '#0ea5e9', mouse: '#6366f1' });
export const PREFERENCE_KEYS = Object.freeze({
  source: 'fernwick.insights.source',
  appearance: 'fernwick.insights.appearance',
  template: 'fernwick.insights.template',
});

const grouping = new Intl.NumberFormat('zh-CN');
export function formatCount(value) {
  const n = Number(value);
  return grouping.format(Number.isFinite(n) ? n : 0);
}
const round2 = (n) => Math.round(n * 100) / 100;

// --- preferences -------------------------------------------------------------

function read(storage, key) {
  try {
    return storage ? storage.getItem(key) : null;
  } catch (_) {
    return null;
  }
}

export function loadPreferences(storage) {
  const source = read(storage, PREFERENCE_KEYS.source);
  const appearance = read(storage, PREFERENCE_KEYS.appearance);
  const template = read(storage, PREFERENCE_KEYS.template);
  return {
    source: SOURCES.includes(source) ? source : 'both',
    appearance: STYLES.includes(appearance) ? appearance : 'bars',
    template: catalog.some((t) => t.id === template) ? template : '108',
  };
}

export function savePreference(storage, name, value) {
  try {
    if (storage) storage.setItem(PREFERENCE_KEYS[name], String(value));
  } catch (_) {
    /* kept for this session only */
  }
}

// --- the query -----------------------------------------------------------------

export function controlsState(query) {
  const fixed = query.period === 'all' || query.period === 'custom';
  const offset = query.offset || 0;
  return {
    pressed: query.period,
    previousDisabled: fixed || offset >= 100,
    nextDisabled: fixed || offset === 0,
    customVisible: query.period === 'custom',
  };
}

export function stepQuery(query, delta) {
  const offset = Math.min(100, Math.max(0, (query.offset || 0) + delta));
  return { ...query, offset };
}

// The custom form's own check before it queries; null when it may query.
export function customRangeError(from, until) {
  if (!from || !until) return '请选择开始日期和结束日期。';
  if (from > until) return '开始日期不能晚于结束日期。';
  return null;
}

// --- texts and tiles -----------------------------------------------------------

export function rangeLabel(report) {
  return report.from === report.until ? report.from : `${report.from} — ${report.until}`;
}

export function statusText(report) {
  let text = `统计已保存的数据 · 最多保留 ${report.retentionDays || 400} 天 · 键盘总次数不含修饰键，鼠标次数不含滚轮。`;
  if (report.missingHours > 0) text += '部分旧记录没有小时明细，24 小时趋势仅包含已记录的明细。';
  return text;
}

export function metricTiles(report) {
  const t = report.totals || {};
  return [
    ['键盘次数', t.keyboard],
    ['鼠标次数', t.mouse],
    ['日均操作', t.dailyAverage],
    ['活跃天数', t.activeDays],
  ].map(([label, value]) => ({ label, value: formatCount(value) }));
}

export function fieldsFor(source) {
  if (source === 'keyboard') return ['keyboard'];
  if (source === 'mouse') return ['mouse'];
  return ['keyboard', 'mouse'];
}

export function sourceValue(entry, source) {
  return fieldsFor(source).reduce((sum, f) => sum + (Number(entry[f]) || 0), 0);
}

// A date key label shows as "MM/DD"; other labels as they are.
export function captionOf(label) {
  const text = String(label);
  return text.length === 10 ? text.slice(5, 10).replace('-', '/') : text;
}

export function hoverText(sample) {
  return `${sample.label} · 键盘 ${formatCount(sample.keyboard)} 次 · 鼠标 ${formatCount(sample.mouse)} 次`;
}

// --- the chart -----------------------------------------------------------------

export const CHART = Object.freeze({ width: 900, height: 220, left: 55, right: 15, baseline: 183, plot: 160 });

export function chartModel(report, source = 'both', appearance = 'bars') {
  const samples = report.series || [];
  const fields = fieldsFor(source);
  const { width, left, right, baseline, plot } = CHART;
  const slot = (width - left - right) / Math.max(1, samples.length);
  const peak = Math.max(1, ...samples.map((s) => fields.reduce((sum, f) => sum + (Number(s[f]) || 0), 0)));
  const ceiling = Math.ceil(peak / 4) * 4;
  const y = (v) => round2(baseline - (v / ceiling) * plot);
  const grid = [0, 1, 2, 3, 4].map((k) => ({ y: y((ceiling * k) / 4), label: formatCount((ceiling * k) / 4) }));
  const step = Math.ceil(samples.length / 8) || 1;
  const captions = [];
  const slots = samples.map((s, i) => {
    const x = round2(left + i * slot);
    if (i % step === 0 || i === samples.length - 1)
      captions.push({ x: round2(x + slot / 2), text: captionOf(s.label) });
    return { x, width: round2(slot), text: hoverText(s) };
  });
  const model = {
    appearance,
    fields,
    ceiling,
    grid,
    captions,
    slots,
    empty: samples.every((s) => fields.every((f) => !(s[f] > 0))),
  };
  if (appearance === 'lines') {
    model.lines = fields.map((field) => {
      const points = samples.map((s, i) => ({ x: round2(left + (i + 0.5) * slot), y: y(Number(s[field]) || 0) }));
      return { field, color: COLORS[field], points, dot: points.length === 1 };
    });
  } else {
    const barWidth = round2(Math.min(28, 0.6 * slot));
    model.bars = [];
    samples.forEach((s, i) => {
      let stacked = 0;
      for (const field of fields) {
        const value = Number(s[field]) || 0;
        if (value <= 0) continue;
        const height = round2((value / ceiling) * plot);
        const bottom = baseline - (stacked / ceiling) * plot;
        model.bars.push({
          field,
          color: COLORS[field],
          x: round2(left + i * slot + (slot - barWidth) / 2),
          y: round2(bottom - height),
          width: barWidth,
          height,
        });
        stacked += value;
      }
    });
  }
  return model;
}

// --- calendar, ranking and heat -------------------------------------------------

export function calendarCells(report, source = 'both') {
  const days = report.activity || [];
  const values = days.map((d) => sourceValue(d, source));
  const max = Math.max(1, ...values);
  return days.map((d, i) => ({
    date: d.date,
    value: values[i],
    shade: values[i] > 0 ? round2(0.15 + 0.85 * Math.sqrt(values[i] / max)) : 0,
    tooltip: `${d.date} · ${formatCount(values[i])} 次`,
  }));
}

// The key ranking; each key is named as the shortcut list names it.
export function rankingRows(report) {
  const ranking = report.ranking || [];
  const top = ranking.length ? ranking[0].presses : 0;
  return ranking.map((r, i) => ({
    index: i + 1,
    code: r.code,
    name: keyDisplayName(r.code, report.platform),
    presses: formatCount(r.presses),
    share: top > 0 ? round2((r.presses / top) * 100) : 0,
  }));
}

export function keyHeat(presses, maximum) {
  const max = Math.max(1, maximum || 0);
  if (!(presses > 0)) return { heat: 0, hot: false };
  const heat = round2(0.15 + 0.75 * Math.sqrt(presses / max));
  return { heat, hot: heat > 0.55 };
}

const hex = (text) => [1, 3, 5].map((i) => parseInt(text.slice(i, i + 2), 16));

// The cap colour: the base mixed towards the accent by heat.
export function heatColor(heat, accent = '#6366f1', base = '#f4f4f7') {
  const a = hex(accent);
  const b = hex(base);
  const h = Math.min(1, Math.max(0, heat));
  const mix = b.map((v, i) => Math.round(v + (a[i] - v) * h));
  return `rgb(${mix.join(', ')})`;
}

// Every cap of a template with its presses, heat, colour and tooltip.
export function keyboardCaps(template, keyCounts) {
  const counts = keyCounts || {};
  const max = Math.max(1, ...Object.values(counts).map((n) => Number(n) || 0));
  return template.caps.map((cap) => {
    const presses = Number(counts[cap.code]) || 0;
    const { heat, hot } = keyHeat(presses, max);
    return {
      ...cap,
      presses,
      heat,
      hot,
      color: heatColor(heat),
      tooltip:
        cap.code === 'Fn' ? 'Fn · 通常由键盘固件处理，系统无法单独统计' : `${cap.code} · ${formatCount(presses)} 次`,
    };
  });
}

export function keyboardHint(report, template) {
  const range = report ? `${report.from} — ${report.until}` : '等待统计数据';
  return `${range} · ${template.caps.length} 键 · 颜色越深按得越多`;
}
