// The main window's keyboard and mouse statistics view (section
// stats-section): the tools (background counting, recording, refresh,
// clear), the two tabs, the daily overview of the selected day and the host
// of the trend panel. Everything is read through the main bridge's
// statistics members; what is shown is computed by daily-model.
//
// Globals it offers the page shell: renderStats, loadStats,
// startStatsPolling, stopStatsPolling, selectStatsDay,
// ensureSelectedStatsDay, resetStats.
import * as model from './daily-model.js';
import { InsightsPanel } from './panel.js';
import { catalog, createKeyboard } from './keyboard-templates.js';
import { node, svg } from '../../utils/dom.js';

const POLL_MS = 1000;
const PRIVACY_NOTE = '主窗口跳过密码和验证码输入框。后台只统计次数，不记录键名或文本。数据仅保存在本机。';

let statsState = null;
let statsSignature = '';
let statsLoading = false;
let statsSelectedDate = '';
let statsTimelineSelectedHour = null;
const statsDayCache = new Map();
const statsDayPending = new Set();
let pollTimer = null;
let dom = null;
let insights = null;
let currentTimeline = null;

const api = () => window.quorvaneApi;
const toast = (error) => window.showToast(window.errorMessage(error), 'error');

function emptyState(title, text) {
  const box = node('div', 'stats-empty-state');
  box.append(node('strong', '', title), node('p', '', text));
  return box;
}

function card(title, extra) {
  const section = node('section', 'stats-card');
  const head = node('header', 'stats-card-head');
  head.append(node('h3', '', title));
  if (extra) head.append(extra);
  section.append(head);
  return section;
}

// --- the section's frame, built once -------------------------------------------

function ensureSkeleton() {
  if (dom) return dom;
  const section = document.getElementById('stats-section');
  if (!section) return null;
  section.textContent = '';

  const head = node('header', 'stats-head');
  const titles = node('div', 'stats-titles');
  titles.append(node('h2', '', '键鼠统计'), node('p', 'stats-privacy', PRIVACY_NOTE));
  const tools = node('div', 'stats-tools');
  const backgroundLabel = node('label', 'stats-background');
  const background = document.createElement('input');
  background.type = 'checkbox';
  background.id = 'stats-background';
  backgroundLabel.append(background, node('span', '', '包含后台操作'));
  backgroundLabel.hidden = true;
  const recording = node('button', 'ghost-button stats-recording', '暂停记录');
  recording.type = 'button';
  recording.id = 'stats-recording';
  const refresh = node('button', 'ghost-button', '刷新');
  refresh.type = 'button';
  refresh.id = 'stats-refresh';
  const clear = node('button', 'ghost-button danger', '清空记录');
  clear.type = 'button';
  clear.id = 'stats-clear';
  tools.append(backgroundLabel, recording, refresh, clear);
  head.append(titles, tools);

  const tabs = node('div', 'stats-tabs');
  tabs.setAttribute('role', 'tablist');
  tabs.setAttribute('aria-label', '统计视图');
  const panels = [];
  const tabButtons = [
    ['daily', '每日概览'],
    ['trends', '趋势分析'],
  ].map(([id, text], index) => {
    const tab = node('button', 'stats-tab', text);
    tab.type = 'button';
    tab.id = `stats-tab-${id}`;
    tab.setAttribute('role', 'tab');
    tab.setAttribute('aria-controls', `stats-panel-${id}`);
    const panel = node('div', `stats-panel stats-panel-${id}`);
    panel.id = `stats-panel-${id}`;
    panel.setAttribute('role', 'tabpanel');
    panel.setAttribute('aria-labelledby', tab.id);
    panels.push(panel);
    tab.addEventListener('click', () => selectTab(index));
    tab.addEventListener('keydown', (event) => {
      const moves = { Home: 0, End: 1, ArrowLeft: 1 - index, ArrowRight: 1 - index };
      if (!(event.key in moves)) return;
      event.preventDefault();
      selectTab(moves[event.key], true);
    });
    tabs.append(tab);
    return tab;
  });

  const daily = node('div', 'stats-daily');
  panels[0].append(daily);

  const insightsHost = node('section', 'stats-card stats-insights');
  insightsHost.id = 'stats-insights';
  const templateSelect = document.createElement('select');
  templateSelect.id = 'stats-keyboard-template';
  templateSelect.setAttribute('aria-label', '键盘配列模板');
  const heat = card('区间键盘热力', templateSelect);
  heat.classList.add('stats-heat');
  const keyboardHint = node('p', 'stats-hint');
  keyboardHint.id = 'stats-keyboard-hint';
  const keyboardHost = node('div', 'stats-keyboard');
  keyboardHost.id = 'stats-keyboard';
  heat.append(keyboardHint, keyboardHost);
  panels[1].append(insightsHost, heat);

  const foot = node('p', 'stats-footnote');
  foot.id = 'stats-footnote';
  section.append(head, tabs, ...panels, foot);

  recording.addEventListener('click', toggleRecording);
  background.addEventListener('change', changeBackground);
  refresh.addEventListener('click', () => loadStats(false));
  clear.addEventListener('click', resetStats);

  dom = {
    section,
    background,
    backgroundLabel,
    recording,
    tabs: tabButtons,
    panels,
    daily,
    foot,
    insightsHost,
    heat,
    templateSelect,
    keyboardHost,
    keyboardHint,
  };
  selectTab(0);
  createInsights();
  return dom;
}

function selectTab(index, focus = false) {
  dom.tabs.forEach((tab, i) => {
    const on = i === index;
    tab.setAttribute('aria-selected', String(on));
    tab.tabIndex = on ? 0 : -1;
    tab.classList.toggle('active', on);
    dom.panels[i].hidden = !on;
  });
  if (focus) dom.tabs[index].focus();
}

// The trend panel, when its script is loaded.
function createInsights() {
  const lib = window.FernWickInsights;
  if (insights || !lib || typeof lib.InsightsPanel !== 'function') return;
  insights = new lib.InsightsPanel({
    host: dom.insightsHost,
    keyboardHost: dom.keyboardHost,
    keyboardHint: dom.keyboardHint,
    templateSelect: dom.templateSelect,
    fetchReport: (query) => api().getInputInsights(query),
  });
}

function refreshInsights() {
  createInsights();
  if (insights) insights.refresh(model.todayKeyOf(statsState) || undefined);
}

// --- loading and polling -------------------------------------------------------

function takeState(next) {
  statsState = next;
  statsSignature = JSON.stringify(next);
}

async function loadStats(silent = false) {
  if (!silent) {
    statsLoading = true;
    renderStats();
  }
  let changed = false;
  try {
    const next = await api().getStats();
    const signature = JSON.stringify(next);
    if (signature !== statsSignature) {
      takeState(next);
      changed = true;
    }
  } catch (error) {
    if (!silent) toast(error);
  } finally {
    if (!silent) statsLoading = false;
  }
  if (changed || !silent) {
    renderStats();
    refreshInsights();
  }
}

function statsViewActive() {
  return window.activeView !== 'store' && window.activeKind === 'stats';
}

function startStatsPolling() {
  stopStatsPolling();
  pollTimer = setInterval(() => {
    if (!statsViewActive()) {
      stopStatsPolling();
      return;
    }
    loadStats(true);
  }, POLL_MS);
}

function stopStatsPolling() {
  if (pollTimer !== null) clearInterval(pollTimer);
  pollTimer = null;
}

// --- the selected day ----------------------------------------------------------

function ensureSelectedStatsDay() {
  statsSelectedDate = model.resolveSelectedDate(statsState, statsSelectedDate);
  const date = statsSelectedDate;
  const found = model.summaryFor(statsState, date, statsDayCache);
  if (found.status === 'fetch' && statsState && date && !statsDayPending.has(date)) {
    statsDayPending.add(date);
    Promise.resolve()
      .then(() => api().getStatsDay(date))
      .then(
        (summary) => {
          statsDayCache.set(date, summary || null);
        },
        () => {
          statsDayCache.set(date, null);
        },
      )
      .finally(() => {
        statsDayPending.delete(date);
        renderStats();
      });
  }
  return { date, ...found };
}

function selectStatsDay(date) {
  statsSelectedDate = String(date || '');
  statsTimelineSelectedHour = null;
  renderStats();
}

// --- drawing -------------------------------------------------------------------

function renderStats() {
  const d = ensureSkeleton();
  if (!d) return;
  const state = statsState;
  const button = model.recordingButton(state);
  d.recording.textContent = button.text;
  d.recording.title = button.title;
  d.recording.classList.toggle('is-paused', button.paused);
  d.recording.setAttribute('aria-pressed', String(button.paused));
  d.backgroundLabel.hidden = !(state && state.platform === 'win32');
  if (!d.background.disabled) d.background.checked = Boolean(state && state.background);
  d.foot.textContent = state ? model.footnote(state) : '';

  d.daily.textContent = '';
  if (!state) {
    d.daily.append(window.loadingBlock(statsLoading ? '正在读取键鼠统计...' : '正在准备键鼠统计...'));
    return;
  }
  if (state.available === false) {
    d.daily.append(emptyState('键鼠统计暂时不可用', state.error || '读取统计失败，请刷新重试。'));
    return;
  }
  const selected = ensureSelectedStatsDay();
  const today = model.todayKeyOf(state);
  const label = model.dayLabel(selected.date, today);
  d.daily.append(renderWeek(state, selected.date));

  const ready = selected.status === 'ready';
  if (ready) {
    d.daily.append(renderMetrics(selected.summary, selected.date === today, label));
  } else if (selected.status === 'missing') {
    d.daily.append(emptyState('暂无记录', `${label}没有键鼠统计数据。`));
  } else {
    d.daily.append(window.loadingBlock(`正在读取 ${label} 的数据...`));
  }
  d.daily.append(renderTimeline(selected, label));

  const pair = node('div', 'stats-pair');
  const mouseTotal = node(
    'span',
    'stats-card-total',
    ready ? `${model.formatCount(selected.summary.mouseTotal)} 次` : '—',
  );
  const mouseCard = card('鼠标按键', mouseTotal);
  mouseCard.classList.add('stats-mouse');
  const shortcutTotal = node(
    'span',
    'stats-card-total',
    ready ? `${model.formatCount(selected.summary.shortcuts)} 次` : '—',
  );
  const shortcutCard = card('快捷键排行', shortcutTotal);
  shortcutCard.classList.add('stats-shortcuts');
  if (ready) {
    mouseCard.append(renderMouseTiles(selected.summary));
    shortcutCard.append(renderShortcuts(selected.summary));
  }
  pair.append(mouseCard, shortcutCard);
  d.daily.append(pair);
}

function renderWeek(state, selected) {
  const week = model.weekCards(state, selected);
  const total = node('span', 'stats-card-total', week.total);
  const section = card('近 7 天', total);
  section.classList.add('stats-week');
  section.querySelector('header').append(node('span', 'stats-hint', '点击日期查看'));
  const row = node('div', 'stats-week-row');
  for (const item of week.cards) {
    const b = node('button', 'stats-day');
    b.type = 'button';
    b.dataset.date = item.date;
    b.classList.toggle('is-today', item.today);
    b.classList.toggle('is-selected', item.selected);
    b.setAttribute('aria-pressed', String(item.selected));
    b.title = item.tooltip;
    b.append(
      node('span', 'stats-day-name', item.title),
      node('strong', 'stats-day-total', item.total),
      node('span', 'stats-day-detail', item.detail),
    );
    b.addEventListener('click', () => selectStatsDay(item.date));
    row.append(b);
  }
  section.append(row);
  return section;
}

function renderMetrics(summary, isToday, label) {
  const row = node('div', 'stats-metrics');
  for (const m of model.metrics(summary, isToday, label)) {
    const tile = node('div', 'stats-metric');
    tile.dataset.metric = m.id;
    const value = node('div', 'stats-metric-value');
    value.append(node('strong', '', m.value), node('span', 'stats-unit', m.unit));
    tile.append(node('span', 'stats-metric-label', m.label), value, node('span', 'stats-metric-hint', m.hint));
    row.append(tile);
  }
  return row;
}

function renderMouseTiles(summary) {
  const list = node('div', 'stats-mouse-tiles');
  for (const tile of model.mouseTiles(summary)) {
    const row = node('div', 'stats-mouse-tile');
    row.dataset.field = tile.field;
    row.title = tile.tooltip;
    const top = node('div', 'stats-row-top');
    top.append(node('span', 'stats-row-label', tile.label), node('strong', 'stats-row-count', tile.count));
    const bar = node('div', 'stats-bar');
    const fill = node('span');
    fill.style.width = `${tile.width}%`;
    bar.append(fill);
    row.append(top, bar, node('span', 'stats-row-share', tile.share));
    list.append(row);
  }
  return list;
}

function renderShortcuts(summary) {
  const rows = model.shortcutRows(summary);
  if (!rows.length) return node('p', 'stats-empty', '暂无快捷键记录');
  const list = node('ol', 'stats-shortcut-list');
  for (const r of rows) {
    const item = node('li', 'stats-shortcut');
    const badge = node('span', `stats-rank${r.rank <= 3 ? ` top-${r.rank}` : ''}`, String(r.rank));
    const combo = node('span', 'stats-combo');
    combo.title = r.combo;
    r.keys.forEach((key, i) => {
      if (i) combo.append(node('span', 'stats-plus', '+'));
      combo.append(node('kbd', '', key));
    });
    const bar = node('div', 'stats-bar');
    const fill = node('span');
    fill.style.width = `${r.width}%`;
    bar.append(fill);
    item.append(badge, combo, node('strong', 'stats-row-count', r.count), bar);
    list.append(item);
  }
  return list;
}

function renderTimeline(selected, label) {
  const t = model.timelineModel({ status: selected.status, summary: selected.summary, label });
  currentTimeline = { model: t, summary: selected.summary };
  const legend = node('div', 'stats-legend');
  const mouseKey = node('span', 'stats-legend-mouse', '鼠标');
  const keyboardKey = node('span', 'stats-legend-keyboard', '键盘');
  legend.append(mouseKey, keyboardKey);
  const section = card('24 小时趋势', legend);
  section.classList.add('stats-timeline');
  const hint = node('p', 'stats-hint stats-timeline-hint', t.hint);
  section.append(hint);
  if (t.status !== 'ready') {
    section.append(node('p', 'stats-empty stats-timeline-empty', t.message));
    return section;
  }
  const wrap = node('div', 'stats-timeline-chart');
  const { width, height, left, right } = model.TIMELINE;
  const chart = svg('svg', { viewBox: `0 0 ${width} ${height}`, role: 'img', 'aria-label': t.hint });
  const defs = svg('defs');
  for (const [field, s] of Object.entries(t.series)) {
    const gradient = svg('linearGradient', { id: `stats-fill-${field}`, x1: 0, y1: 0, x2: 0, y2: 1 });
    gradient.append(
      svg('stop', { offset: '0%', 'stop-color': s.color, 'stop-opacity': s.opacity }),
      svg('stop', { offset: '100%', 'stop-color': s.color, 'stop-opacity': 0 }),
    );
    defs.append(gradient);
  }
  chart.append(defs);
  for (const g of t.grid) {
    chart.append(
      svg('line', { x1: left, x2: width - right, y1: g.y, y2: g.y, class: g.axis ? 'stats-axis' : 'stats-grid' }),
    );
    const text = svg('text', { x: left - 6, y: g.y + 4, 'text-anchor': 'end', class: 'stats-tick' });
    text.textContent = g.label;
    chart.append(text);
  }
  for (const h of t.hours) {
    const text = svg('text', { x: h.x, y: height - 8, 'text-anchor': h.anchor, class: 'stats-tick' });
    text.textContent = h.text;
    chart.append(text);
  }
  for (const field of ['mouse', 'keyboard']) {
    const s = t.series[field];
    chart.append(svg('path', { d: s.area, fill: `url(#stats-fill-${field})`, class: `stats-area-${field}` }));
    chart.append(
      svg('path', { d: s.line, fill: 'none', stroke: s.color, 'stroke-width': 2, class: `stats-line-${field}` }),
    );
  }
  const hover = svg('g', { class: 'stats-hover' });
  chart.append(hover);
  for (const c of t.columns) {
    const column = svg('rect', { x: c.x, y: 0, width: c.width, height, fill: 'transparent', class: 'stats-hour' });
    column.dataset.hour = String(c.hour);
    column.addEventListener('mouseenter', () => {
      statsTimelineSelectedHour = c.hour;
      drawHover();
    });
    chart.append(column);
  }
  const tip = node('div', 'stats-tooltip');
  tip.hidden = true;
  wrap.addEventListener('mouseleave', () => {
    statsTimelineSelectedHour = null;
    drawHover();
  });
  wrap.append(chart, tip);
  section.append(wrap);
  currentTimeline.hover = hover;
  currentTimeline.tip = tip;
  drawHover();
  return section;
}

// A scroll moves the chart under a pointer that stays still, and no
// "mouseleave" follows: after a scroll the hovered hour is the one under the
// pointer, or none once the chart has gone from under it.
let statsPointer = null;
document.addEventListener(
  'pointermove',
  (event) => {
    statsPointer = { x: event.clientX, y: event.clientY };
  },
  { capture: true, passive: true },
);
document.addEventListener(
  'scroll',
  () => {
    if (statsTimelineSelectedHour === null) return;
    const under = statsPointer && document.elementFromPoint(statsPointer.x, statsPointer.y);
    const column = under && typeof under.closest === 'function' ? under.closest('.stats-hour') : null;
    const hour =
      column && currentTimeline && currentTimeline.hover?.ownerSVGElement?.contains(column)
        ? Number(column.dataset.hour)
        : null;
    if (hour === statsTimelineSelectedHour) return;
    statsTimelineSelectedHour = hour;
    drawHover();
  },
  { capture: true, passive: true },
);

function drawHover() {
  const c = currentTimeline;
  if (!c || !c.hover) return;
  c.hover.textContent = '';
  const hour = statsTimelineSelectedHour;
  const entry = hour === null ? null : (c.summary.hourly || [])[hour];
  if (!entry) {
    c.tip.hidden = true;
    return;
  }
  const x = model.hourX(hour);
  const t = c.model;
  c.hover.append(svg('line', { x1: x, x2: x, y1: model.TIMELINE.top, y2: t.baseline, class: 'stats-guide' }));
  for (const field of ['mouse', 'keyboard']) {
    const p = t.series[field].points[hour];
    c.hover.append(svg('circle', { cx: p.x, cy: p.y, r: 4, fill: t.series[field].color, class: `stats-dot-${field}` }));
  }
  c.tip.textContent = model.hourTooltip(entry);
  c.tip.style.left = `${model.tooltipLeft(hour)}%`;
  c.tip.hidden = false;
}

// --- the tools -----------------------------------------------------------------

async function toggleRecording() {
  const d = dom;
  const on = !model.recordingButton(statsState).on;
  d.recording.disabled = true;
  try {
    const next = await api().setStatsRecording(on);
    takeState(next);
    renderStats();
    window.setStatus(on ? '已开启键鼠统计记录。' : '已暂停键鼠统计记录。');
  } catch (error) {
    toast(error);
  } finally {
    d.recording.disabled = false;
  }
}

async function changeBackground() {
  const box = dom.background;
  const wanted = box.checked;
  box.disabled = true;
  try {
    const next = await api().setStatsRecording(model.recordingButton(statsState).on, wanted);
    takeState(next);
  } catch (error) {
    box.checked = !wanted;
    toast(error);
  } finally {
    box.disabled = false;
  }
  renderStats();
}

async function resetStats() {
  const confirmed = await window.confirmDialog({
    title: '清空键鼠统计',
    message: '确定清空所有键鼠统计数据吗？\n此操作无法撤销。',
    confirmText: '清空',
    danger: true,
  });
  if (!confirmed) return;
  try {
    const next = await api().resetStats('all');
    takeState(next);
    statsDayCache.clear();
    statsSelectedDate = '';
    statsTimelineSelectedHour = null;
    renderStats();
    refreshInsights();
    window.setStatus('已清空键鼠统计。');
  } catch (error) {
    toast(error);
  }
}

window.FernWickInsights = { InsightsPanel };
window.FernWickKeyboards = { catalog, createKeyboard };
Object.assign(window, {
  renderStats,
  loadStats,
  startStatsPolling,
  stopStatsPolling,
  selectStatsDay,
  ensureSelectedStatsDay,
  resetStats,
});

// The shell may have rendered before this module ran.
function init() {
  ensureSkeleton();
  renderStats();
}
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', init, { once: true });
else init();
