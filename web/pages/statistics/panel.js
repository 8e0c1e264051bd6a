// The trend panel of the statistics view: period choice and navigation, a
// custom range, the report's metric tiles and chart, the activity calendar,
// the key ranking and the key heat map on a chosen keyboard layout. Reports
// come from `fetchReport` (the bridge's getInputInsights); what is drawn is
// computed by insights-model.
import * as m from './insights-model.js';
import { catalog, createKeyboard } from './keyboard-templates.js';
import { node, svg } from '../../utils/dom.js';

const PERIOD_BUTTONS = [
  ['day', '日'],
  ['week', '周'],
  ['month', '月'],
  ['year', '年'],
  ['all', '全部'],
  ['custom', '自定义'],
];

function option(value, text) {
  const o = document.createElement('option');
  o.value = value;
  o.textContent = text;
  return o;
}

function labelled(text, control) {
  const label = node('label', 'insights-field');
  label.append(node('span', '', text), control);
  return label;
}

function defaultStorage() {
  try {
    return window.localStorage;
  } catch (_) {
    return null;
  }
}

export class InsightsPanel {
  constructor({ host, keyboardHost, keyboardHint, templateSelect, fetchReport, storage = defaultStorage() }) {
    this.host = host;
    this.keyboardHost = keyboardHost;
    this.keyboardHint = keyboardHint;
    this.templateSelect = templateSelect;
    this.fetchReport = fetchReport;
    this.storage = storage;
    this.prefs = m.loadPreferences(storage);
    this.query = { period: 'week', offset: 0 };
    this.revision = 0;
    this.busy = false;
    this.again = false;
    this.report = null;
    this.build();
    this.updateControls();
    this.renderKeyboard();
  }

  build() {
    const host = this.host;
    host.textContent = '';
    const head = node('header', 'insights-head');
    const titles = node('div', 'insights-titles');
    titles.append(node('h3', '', '输入趋势'), node('p', 'stats-hint', '查看你的键鼠节奏与常用按键'));

    const source = document.createElement('select');
    source.setAttribute('aria-label', '统计设备');
    source.append(option('both', '键盘 + 鼠标'), option('keyboard', '仅键盘'), option('mouse', '仅鼠标'));
    source.value = this.prefs.source;
    const appearance = document.createElement('select');
    appearance.setAttribute('aria-label', '图表样式');
    appearance.append(option('bars', '堆叠柱状图'), option('lines', '双线趋势图'));
    appearance.value = this.prefs.appearance;
    const selects = node('div', 'insights-selects');
    selects.append(labelled('统计设备', source), labelled('图表样式', appearance));
    head.append(titles, selects);

    const controls = node('div', 'insights-controls');
    const periods = node('div', 'insights-periods');
    periods.setAttribute('role', 'group');
    periods.setAttribute('aria-label', '统计时间范围');
    this.periodButtons = PERIOD_BUTTONS.map(([period, text]) => {
      const b = node('button', 'insights-period', text);
      b.type = 'button';
      b.dataset.period = period;
      b.addEventListener('click', () => {
        const next = { period, offset: 0 };
        if (period === 'custom')
          Object.assign(next, { from: this.fromField.input.value, until: this.untilField.input.value });
        this.query = next;
        this.changeQuery();
      });
      periods.append(b);
      return b;
    });
    const nav = node('div', 'insights-nav');
    this.previous = node('button', 'insights-step', '←');
    this.previous.type = 'button';
    this.previous.title = '上一时段';
    this.previous.setAttribute('aria-label', '上一时段');
    this.next = node('button', 'insights-step', '→');
    this.next.type = 'button';
    this.next.title = '下一时段';
    this.next.setAttribute('aria-label', '下一时段');
    this.range = node('span', 'insights-range', '');
    nav.append(this.previous, this.range, this.next);
    this.previous.addEventListener('click', () => {
      this.query = m.stepQuery(this.query, 1);
      this.changeQuery();
    });
    this.next.addEventListener('click', () => {
      this.query = m.stepQuery(this.query, -1);
      this.changeQuery();
    });
    controls.append(periods, nav);

    this.form = node('form', 'insights-custom');
    this.fromField = window.createDateField('开始日期');
    this.untilField = window.createDateField('结束日期');
    const submit = node('button', 'primary-button', '查看区间');
    submit.type = 'submit';
    this.form.append(
      labelled('开始日期', this.fromField.element),
      labelled('结束日期', this.untilField.element),
      submit,
    );
    this.form.addEventListener('submit', (event) => {
      event.preventDefault();
      const from = this.fromField.input.value;
      const until = this.untilField.input.value;
      const problem = m.customRangeError(from, until);
      if (problem) {
        this.status.textContent = problem;
        return;
      }
      this.query = { period: 'custom', offset: 0, from, until };
      this.changeQuery();
    });

    this.status = node('p', 'insights-status');
    this.status.setAttribute('role', 'status');
    this.metrics = node('div', 'insights-metrics');
    const legend = node('div', 'insights-legend');
    legend.append(node('span', 'insights-legend-keyboard', '● 键盘'), node('span', 'insights-legend-mouse', '● 鼠标'));
    this.chart = node('div', 'insights-chart');
    this.hoverLine = node('p', 'stats-hint insights-hover', '移入图表查看次数');
    const rankingCard = node('div', 'insights-ranking-card');
    rankingCard.append(node('h4', '', '高频按键 TOP 10'));
    this.ranking = node('ol', 'insights-ranking');
    rankingCard.append(this.ranking);
    host.append(head, controls, this.form, this.status, this.metrics, legend, this.chart, this.hoverLine, rankingCard);

    this.calendarPanel = node('section', 'stats-card insights-calendar-card');
    this.calendarPanel.append(node('h3', '', '活跃足迹'));
    this.calendar = node('div', 'insights-calendar');
    this.calendar.title = '每格一天，颜色越深表示操作越多';
    this.calendarPanel.append(this.calendar);
    const heatCard = this.keyboardHost.closest('.stats-card') || this.keyboardHost;
    heatCard.after(this.calendarPanel);

    const select = this.templateSelect;
    select.textContent = '';
    for (const t of catalog) select.append(option(t.id, t.title));
    select.value = this.prefs.template;
    for (const s of [source, appearance, select])
      if (typeof window.enhanceSelect === 'function') window.enhanceSelect(s);
    source.addEventListener('change', () => {
      this.setPreference('source', source.value);
      this.renderReport();
    });
    appearance.addEventListener('change', () => {
      this.setPreference('appearance', appearance.value);
      this.renderReport();
    });
    select.addEventListener('change', () => {
      this.setPreference('template', select.value);
      this.renderKeyboard();
    });
  }

  setPreference(name, value) {
    this.prefs[name] = value;
    m.savePreference(this.storage, name, value);
  }

  updateControls() {
    const c = m.controlsState(this.query);
    for (const b of this.periodButtons) {
      const on = b.dataset.period === c.pressed;
      b.setAttribute('aria-pressed', String(on));
      b.classList.toggle('active', on);
    }
    this.previous.disabled = c.previousDisabled;
    this.next.disabled = c.nextDisabled;
    this.form.hidden = !c.customVisible;
  }

  changeQuery() {
    this.revision += 1;
    this.updateControls();
    return this.refresh();
  }

  async refresh(today) {
    if (today) {
      for (const field of [this.fromField, this.untilField]) {
        field.input.max = today;
        if (!field.input.value) field.input.value = today;
        field.sync();
      }
    }
    if (this.busy) {
      this.again = true;
      return;
    }
    this.busy = true;
    const revision = this.revision;
    try {
      const report = await this.fetchReport({ ...this.query });
      if (revision !== this.revision) return;
      if (!report) throw new Error('键鼠统计暂时不可用。');
      this.report = report;
      this.renderReport();
    } catch (error) {
      if (revision !== this.revision) return;
      this.report = null;
      const message = error && error.message ? error.message : '';
      this.status.textContent = message || '读取统计失败，请刷新重试。';
      for (const part of [this.metrics, this.chart, this.calendar, this.ranking]) part.textContent = '';
      this.range.textContent = '无法读取';
      this.renderKeyboard();
    } finally {
      this.busy = false;
      if (this.again) {
        this.again = false;
        this.refresh();
      }
    }
  }

  renderReport() {
    const report = this.report;
    if (!report) return;
    this.range.textContent = m.rangeLabel(report);
    this.status.textContent = m.statusText(report);
    this.metrics.textContent = '';
    for (const tile of m.metricTiles(report)) {
      const box = node('div', 'insights-metric');
      box.append(node('span', 'stats-metric-label', tile.label), node('strong', '', tile.value));
      this.metrics.append(box);
    }
    this.drawChart(report);
    this.calendar.textContent = '';
    for (const cell of m.calendarCells(report, this.prefs.source)) {
      const square = node('span', 'insights-day');
      square.dataset.date = cell.date;
      square.style.setProperty('--shade', String(cell.shade));
      square.title = cell.tooltip;
      this.calendar.append(square);
    }
    this.ranking.textContent = '';
    const rows = m.rankingRows(report);
    if (!rows.length) this.ranking.append(node('li', 'stats-empty', '暂无按键明细'));
    for (const row of rows) {
      const item = node('li', 'insights-rank');
      const bar = node('div', 'stats-bar');
      const fill = node('span');
      fill.style.width = `${row.share}%`;
      bar.append(fill);
      item.append(
        node('span', 'insights-rank-index', String(row.index)),
        node('kbd', 'stats-keycap', row.name),
        node('strong', '', row.presses),
        bar,
      );
      this.ranking.append(item);
    }
    this.renderKeyboard();
  }

  drawChart(report) {
    const chart = m.chartModel(report, this.prefs.source, this.prefs.appearance);
    const { width, height, left, right } = m.CHART;
    this.chart.textContent = '';
    this.hoverLine.textContent = '移入图表查看次数';
    const root = svg('svg', { viewBox: `0 0 ${width} ${height}`, role: 'img', 'aria-label': '输入趋势图' });
    for (const g of chart.grid) {
      root.append(svg('line', { x1: left, x2: width - right, y1: g.y, y2: g.y, class: 'insights-grid' }));
      const t = svg('text', { x: left - 8, y: g.y + 4, 'text-anchor': 'end', class: 'stats-tick' });
      t.textContent = g.label;
      root.append(t);
    }
    if (chart.bars) {
      for (const b of chart.bars) {
        root.append(
          svg('rect', {
            x: b.x,
            y: b.y,
            width: b.width,
            height: b.height,
            rx: 2,
            fill: b.color,
            class: `insights-bar-${b.field}`,
          }),
        );
      }
    } else {
      for (const line of chart.lines) {
        if (line.dot) {
          root.append(
            svg('circle', {
              cx: line.points[0].x,
              cy: line.points[0].y,
              r: 4,
              fill: line.color,
              class: `insights-line-${line.field}`,
            }),
          );
        } else {
          root.append(
            svg('polyline', {
              points: line.points.map((p) => `${p.x},${p.y}`).join(' '),
              fill: 'none',
              stroke: line.color,
              'stroke-width': 2.5,
              class: `insights-line-${line.field}`,
            }),
          );
        }
      }
    }
    for (const c of chart.captions) {
      const t = svg('text', { x: c.x, y: height - 14, 'text-anchor': 'middle', class: 'stats-tick' });
      t.textContent = c.text;
      root.append(t);
    }
    for (const s of chart.slots) {
      const target = svg('rect', {
        x: s.x,
        y: 0,
        width: s.width,
        height,
        fill: 'transparent',
        tabindex: 0,
        class: 'insights-slot',
      });
      const show = () => {
        this.hoverLine.textContent = s.text;
      };
      target.addEventListener('mouseenter', show);
      target.addEventListener('focus', show);
      root.append(target);
    }
    this.chart.append(root);
    if (chart.empty) this.chart.append(node('p', 'stats-empty', '这个时间段还没有记录，开始使用键鼠后会显示趋势。'));
  }

  renderKeyboard() {
    const report = this.report;
    const template = createKeyboard(this.prefs.template, (report && report.platform) || 'win32');
    const caps = m.keyboardCaps(template, report ? report.keyCounts : {});
    const board = node('div', 'insights-board');
    board.style.aspectRatio = `${template.columns} / ${template.rows}`;
    board.dataset.template = template.id;
    for (const cap of caps) {
      const key = node('span', `insights-cap${cap.hot ? ' is-hot' : ''}`, cap.caption);
      key.dataset.code = cap.code;
      key.title = cap.tooltip;
      key.style.left = `${(cap.left / template.columns) * 100}%`;
      key.style.top = `${(cap.upper / template.rows) * 100}%`;
      key.style.width = `calc(${(cap.width / template.columns) * 100}% - 4px)`;
      key.style.height = `calc(${(cap.height / template.rows) * 100}% - 4px)`;
      key.style.background = cap.color;
      board.append(key);
    }
    this.keyboardHost.textContent = '';
    this.keyboardHost.append(board);
    this.keyboardHint.textContent = m.keyboardHint(report, template);
  }
}
