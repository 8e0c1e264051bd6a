// The "数据" tab: a read-only summary of today's input statistics, the
// cat's mood and typing times, and short cards for life, companionship and
// reminders that jump to the matching tabs. Polls once a second while visible.
//
// createActivityStatsView(getStats, {onOpenInputStats, onOpenTab}, {document, setInterval, clearInterval})
//   → {root, setVisible(flag), refresh()}

import { el, button, fold, ensureEditorStyles } from './editor-kit.js';
import { keyDisplayName } from '../../utils/stats.js';

export const STATS_POLL_MS = 1000;

export function durationText(ms) {
  const s = Math.max(0, Math.floor((Number(ms) || 0) / 1000));
  if (s < 60) return `${s} 秒`;
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  if (h > 0) return `${h}小时 ${m}分`;
  return `${m}分 ${s % 60}秒`;
}

export function minutesText(minutes) {
  const n = Math.max(0, Math.floor(Number(minutes) || 0));
  if (n < 60) return `${n} 分钟`;
  const h = Math.floor(n / 60);
  const m = n % 60;
  return m ? `${h} 小时 ${m} 分钟` : `${h} 小时`;
}

export function headerStatus(stats) {
  if (stats?.enabled) return '正在记录 · 桌面小猫与键鼠统计同步运行中';
  if (stats?.input && stats.input.available !== false && stats.input.recording)
    return '桌面小猫未开启 · 键鼠输入仍在后台统计';
  return '开启桌面小猫后开始累计情绪与打字时长';
}

const num = (v) => (Number.isFinite(Number(v)) ? Number(v) : 0);
const fmt = (v) => num(v).toLocaleString('zh-CN');

export function inputCards(input) {
  const t = input?.today;
  if (!t || input.available === false) return null;
  const totals = input.totals || {};
  const mouse = num(t.mouseTotal);
  const topKey = t.topKey && t.topKey.key ? ` · 最常用 ${keyDisplayName(t.topKey.key, input.platform)}` : '';
  const top = t.topShortcut;
  return {
    activeMinutes: num(t.activeMinutes),
    cards: [
      { title: '今日敲键盘', value: fmt(t.keyboard), line: `累计 ${fmt(totals.keyboard)} 次${topKey}` },
      {
        title: '今日鼠标点击',
        value: fmt(mouse),
        line: `左键 ${fmt(t.mouseLeft)} · 右键 ${fmt(t.mouseRight)} · 累计 ${fmt(totals.mouseTotal)}`,
      },
      { title: '今日滚轮滚动', value: fmt(t.wheel), line: `累计 ${fmt(totals.wheel)} 次` },
      {
        title: '今日快捷键',
        value: fmt(t.shortcuts),
        line: top && top.combo ? `最常用 ${top.combo} (${fmt(top.count)}次)` : `累计 ${fmt(totals.shortcuts)} 次`,
      },
    ],
    keyboard: num(t.keyboard),
    mouse,
    total: num(totals.total),
  };
}

function statCard(doc, title, value, line, extra) {
  const c = el(doc, 'div', 'pet-stat-card');
  c.append(el(doc, 'span', 'pet-field-caption', title), el(doc, 'strong', '', value), el(doc, 'span', '', line));
  if (extra) c.append(el(doc, 'span', 'pet-hint', extra));
  return c;
}

// A card that opens something on a click, Enter or Space.
function clickable(c, fn) {
  c.setAttribute('role', 'button');
  c.tabIndex = 0;
  c.addEventListener('click', fn);
  c.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      fn();
    }
  });
  return c;
}

// 陪伴与日常: the input overview, meals, bond and the reminders, each opening
// its own page.
function companionCards(doc, { input, life, focus, salaryOn, earned }, { onOpenInputStats, onOpenTab }) {
  const card = (t, value, line) => statCard(doc, t, value, line);
  const checkIns = num(focus.todayDone);
  const tasks = num(focus.activeTasks);
  const salary = salaryOn ? `今日薪水 ¥ ${earned} · ${tasks} 项提醒进行中` : `${tasks} 项定时提醒进行中`;
  return [
    clickable(
      card(
        '键鼠统计总览',
        input ? `今日 ${fmt(input.keyboard + input.mouse)}` : '—',
        `历史累计 ${fmt(input ? input.total : 0)} 次 · 点击查看详情`,
      ),
      () => onOpenInputStats(),
    ),
    clickable(
      card(
        '干饭与喝水',
        `吃饭 ${num(life.meals)} 顿 · 喝水 ${num(life.drinks)} 次`,
        life.enabled ? '点击进入生活设置' : '开启生活模式后累计',
      ),
      () => onOpenTab('life'),
    ),
    clickable(
      card('亲密度与心意', `亲密度 ${num(life.bond)}`, `心意值 ${num(life.hearts)} · ${life.relationship || '初识'}`),
      () => onOpenTab('life'),
    ),
    clickable(card('日常提醒与薪水', `今日打卡 ${checkIns} 次`, salary), () => onOpenTab('focus')),
  ];
}

export function createActivityStatsView(
  getStats,
  { onOpenInputStats = () => {}, onOpenTab = () => {} } = {},
  env = {},
) {
  const doc = env.document || globalThis.document;
  const every = env.setInterval || ((fn, ms) => setInterval(fn, ms));
  const stopEvery = env.clearInterval || ((id) => clearInterval(id));
  ensureEditorStyles(doc);
  const root = el(doc, 'div', 'pet-data-view');
  let visible = false;
  let timer = null;
  let busy = false;

  const head = el(doc, 'div', 'pet-view-head');
  const title = el(doc, 'h3', '', '数据');
  const status = el(doc, 'p', 'pet-hint pet-data-status');
  status.setAttribute('role', 'status');
  const open = button(doc, '查看键鼠统计');
  open.addEventListener('click', () => onOpenInputStats());
  head.append(title, open);

  const left = el(doc, 'div', 'pet-column');
  const inputFold = fold(doc, '键鼠输入数据');
  const inputGrid = el(doc, 'div', 'pet-stat-cards');
  const inputFoot = el(doc, 'p', 'pet-hint');
  inputFoot.append('更多按键热力图与趋势请前往键鼠统计 ');
  const more = button(doc, '更多查看键鼠统计', 'ghost-button small');
  more.addEventListener('click', () => onOpenInputStats());
  inputFoot.append(more);
  inputFold.root.append(inputGrid, inputFoot);
  const moodFold = fold(doc, '小猫情绪与打字时长');
  const moodGrid = el(doc, 'div', 'pet-stat-cards');
  moodFold.root.append(moodGrid);
  const noteFold = fold(doc, '统计说明', { open: false });
  noteFold.setValue('自动保存在本机');
  noteFold.root.append(
    el(
      doc,
      'p',
      'pet-hint',
      '键鼠敲击、点击、滚轮与快捷键数据实时同步自「键鼠统计」；小猫情绪与打字时长仅统计桌面小猫（页面预览不计入，关闭小猫后暂停累计），重启后继续累加。',
    ),
  );
  left.append(inputFold.root, moodFold.root, noteFold.root);

  const aside = el(doc, 'aside', 'pet-column');
  const asideHead = el(doc, 'div', 'pet-view-head');
  const lifeMood = el(doc, 'p', 'pet-hint');
  const pill = el(doc, 'span', 'pet-pill');
  asideHead.append(el(doc, 'h4', '', '陪伴与日常'), pill);
  const asideCards = el(doc, 'div', 'pet-column');
  aside.append(asideHead, lifeMood, asideCards);
  const columns = el(doc, 'div', 'pet-two-columns');
  columns.append(left, aside);
  root.append(head, status, columns);

  const card = (t, value, line, extra) => statCard(doc, t, value, line, extra);

  let shape = '';
  function paint(stats) {
    status.textContent = headerStatus(stats);
    const input = inputCards(stats?.input);
    const totals = stats?.totals || {};
    const life = stats?.life || {};
    const focus = stats?.focus || {};
    const salaryOn = focus.salaryEnabled !== false && Boolean(focus.salary && focus.salary.enabled);
    const earned = focus.hideSalaryAmount ? '***.***' : (focus.salary?.earnedText ?? '0.000');
    const next = JSON.stringify([
      input,
      totals,
      life,
      focus.todayDone,
      salaryOn,
      earned,
      focus.activeTasks,
      stats?.enabled,
    ]);
    if (next === shape) return;
    shape = next;
    if (input) {
      inputFold.setValue(`今日活跃 ${minutesText(input.activeMinutes)}`);
      inputGrid.replaceChildren(...input.cards.map((c) => card(c.title, c.value, c.line)));
    } else {
      inputFold.setValue('键鼠统计未就绪');
      inputGrid.replaceChildren(card('键鼠统计未就绪', '—', ''));
    }
    moodFold.setValue(`累计打字 ${durationText(num(totals.normalTyping) + num(totals.angryTyping))}`);
    moodGrid.replaceChildren(
      card('正常工作敲键盘', durationText(totals.normalTyping), '未生气时敲键盘累计'),
      card('敲键盘生气', durationText(totals.angryTyping), '生气时仍在敲键盘累计'),
      card('开心陪伴', durationText(totals.happy), '被抚摸与保持开心累计'),
      card('生气总时长', durationText(totals.angry), '包含敲键盘生气的全部时长'),
    );
    lifeMood.textContent = life.enabled ? `当前：${life.mood || '平静'}` : '生活模式未开启';
    pill.textContent = stats?.enabled ? '记录中' : '未开启小猫';
    asideCards.replaceChildren(
      ...companionCards(doc, { input, life, focus, salaryOn, earned }, { onOpenInputStats, onOpenTab }),
    );
  }

  async function refresh() {
    if (busy) return;
    busy = true;
    try {
      paint(await getStats());
    } catch (_) {
      status.textContent = '数据暂时无法读取，正在重试…';
    } finally {
      busy = false;
    }
  }

  return {
    root,
    refresh,
    setVisible(flag) {
      const on = Boolean(flag);
      if (on === visible) return;
      visible = on;
      if (on) {
        refresh();
        timer = every(refresh, STATS_POLL_MS);
      } else if (timer !== null) {
        stopEvery(timer);
        timer = null;
      }
    },
    get visible() {
      return visible;
    },
  };
}
