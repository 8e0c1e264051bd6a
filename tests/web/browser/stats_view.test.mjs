// The keyboard and mouse statistics view of the main page over a fake native
// host: the statistics file is what the host's "settings" section "stats"
// returns, and everything shown goes through the real bridge, controller and
// tracker. The page clock is faked so a day change can be walked through.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startSession, closeLoginPrompt, toastSettled, waitForToast } from '../support/browser.mjs';
import { mainHost } from '../support/main-host.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

const hours = (pairs) => {
  const list = new Array(24).fill(0);
  for (const [h, n] of pairs) list[h] = n;
  return list;
};

// The week ending Wednesday 11 March 2026 starts on Thursday 5 March.
const FILE = {
  version: 1,
  recording: true,
  background: true,
  days: {
    '2026-03-11': {
      mouse: { left: 1200, right: 300, middle: 0, back: 0, forward: 0, other: 0, wheel: 500 },
      keyboard: 2000,
      shortcuts: 50,
      shortcutMap: { 'Ctrl+S': 30, 'Ctrl+C': 12, 'Alt+Tab': 8 },
      keyMap: { A: 900, S: 40, CtrlLeft: 42 },
      hourly: {
        mouse: hours([
          [9, 700],
          [10, 800],
        ]),
        keyboard: hours([
          [9, 1500],
          [10, 500],
        ]),
      },
      minutes: [540, 541, 600],
    },
    '2026-03-09': { mouse: { left: 3 }, keyboard: 10 },
    '2026-03-05': {
      mouse: { left: 40, right: 2 },
      keyboard: 70,
      hourly: { mouse: hours([[14, 42]]), keyboard: hours([[14, 70]]) },
    },
  },
};

function host({ file = FILE, refuseDesktop = () => false } = {}) {
  const writes = [];
  let stored = structuredClone(file);
  const { handler } = mainHost({
    commands: {
      startup: (args) => (args.enabled === undefined ? false : args.enabled),
      settings: (args) => {
        if (args.section !== 'stats') return {};
        if (args.patch === undefined) return stored;
        writes.push(args.patch);
        stored = args.patch;
        return null;
      },
      desktop_input: (args) => {
        if (refuseDesktop(args)) throw new Error('无法启用桌面操作计数');
        return null;
      },
    },
  });
  return { handler, writes };
}

async function openStats(h, { clock = new Date('2026-03-11T12:00:00'), platform } = {}) {
  const view = await session.openPage('/', { label: 'main', handler: h.handler, clock, platform });
  const { page } = view;
  await page.waitForFunction(
    () => typeof window.renderStats === 'function' && !document.getElementById('boot-loading'),
    null,
    { timeout: 20000 },
  );
  await closeLoginPrompt(page);
  // A scripted click: no mousedown, so the fixture's counts stay as they are.
  await page.evaluate(() => document.getElementById('tab-stats').click());
  await page.waitForSelector('#stats-section .stats-metrics', { timeout: 20000 });
  return view;
}

const texts = (page, selector) => page.$$eval(selector, (nodes) => nodes.map((n) => n.textContent));

async function metrics(page) {
  return page.$$eval('.stats-metric', (tiles) =>
    tiles.map((t) => [
      t.querySelector('.stats-metric-label').textContent,
      t.querySelector('.stats-metric-value strong').textContent,
      t.querySelector('.stats-metric-hint').textContent,
    ]),
  );
}

test('a known statistics file: week, metrics, tiles, ranking, timeline and its hover', async () => {
  const view = await openStats(host());
  const { page } = view;
  try {
    assert.equal(await page.isVisible('#stats-section'), true);
    assert.deepEqual(await texts(page, '.stats-day .stats-day-name'), [
      '周四',
      '周五',
      '周六',
      '周日',
      '周一',
      '周二',
      '今天',
    ]);
    assert.equal(await page.textContent('.stats-week .stats-card-total'), '3,625 次');
    assert.equal(await page.getAttribute('.stats-day.is-today', 'aria-pressed'), 'true');
    assert.deepEqual(await metrics(page), [
      ['今日总按次', '3,500', '今天 · 活跃 3 分钟'],
      ['鼠标按键', '1,500', '左 1,200 · 右 300'],
      ['键盘按键', '2,000', '3% 的按键是快捷键'],
      ['快捷键', '50', '最常用 Ctrl+S'],
      ['滚轮', '500', '滚动格数'],
    ]);
    assert.deepEqual(await texts(page, '.stats-mouse-tile .stats-row-share'), [
      '占鼠标 60%',
      '占鼠标 15%',
      '占鼠标 0%',
      '占鼠标 0%',
      '占鼠标 0%',
      '占鼠标 25%',
    ]);
    assert.deepEqual(await texts(page, '.stats-shortcut .stats-combo'), ['Ctrl+S', 'Ctrl+C', 'Alt+Tab']);
    assert.equal(await page.textContent('.stats-shortcuts .stats-card-total'), '50 次');
    assert.equal(await page.textContent('.stats-timeline-hint'), '今天 · 峰值 09:00-10:00（鼠 700 · 键 1,500）');
    assert.equal(
      await page.textContent('#stats-footnote'),
      '数据只保存在本机，最多保留 400 天。 快捷键指 Ctrl / Alt / Win 组合键。',
    );
    assert.equal(await page.isVisible('.stats-background'), false, 'no background counting without raw input');

    // Hover hour 10: the tooltip survives polls that bring the same data.
    await page.hover('.stats-hour[data-hour="10"]');
    assert.equal(await page.textContent('.stats-tooltip'), '10:00-11:00 · 鼠 800 次 · 键 500 次');
    await page.evaluate(() => {
      document.querySelector('.stats-timeline svg').dataset.mark = 'first';
    });
    await page.waitForTimeout(2500);
    assert.equal(await page.getAttribute('.stats-timeline svg', 'data-mark'), 'first', 'identical polls draw nothing');
    assert.equal(await page.isVisible('.stats-tooltip'), true);

    // A real click in the window is counted and reaches the view by the next poll.
    await page.mouse.click(5, 300);
    await page.waitForFunction(
      () => document.querySelector('.stats-metric[data-metric="mouse"] strong').textContent === '1,501',
      null,
      { timeout: 5000 },
    );

    // Another day of the week.
    await page.click('.stats-day[data-date="2026-03-09"]');
    assert.equal(await page.getAttribute('.stats-day[data-date="2026-03-09"]', 'aria-pressed'), 'true');
    assert.equal((await metrics(page))[0][0], '当日总按次');
    assert.equal(await page.textContent('.stats-timeline-hint'), '3/9 周一 · 旧数据暂未按小时记录');
    assert.equal(await page.textContent('.stats-shortcuts .stats-empty'), '暂无快捷键记录');

    // Tabs: keyboard moves between them.
    await page.focus('#stats-tab-daily');
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.getAttribute('#stats-tab-trends', 'aria-selected'), 'true');
    assert.equal(await page.isVisible('#stats-panel-daily'), false);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'stats-tab-trends');
    await page.keyboard.press('Home');
    assert.equal(await page.isVisible('#stats-panel-daily'), true);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('an empty statistics file: the view says nothing was recorded yet', async () => {
  const view = await openStats(host({ file: {} }));
  const { page } = view;
  try {
    const shown = await metrics(page);
    assert.equal(shown[0][1], '0');
    assert.equal(shown[2][2], '还没有键盘记录');
    assert.equal(shown[3][2], '还没有快捷键记录');
    assert.equal(await page.textContent('.stats-timeline-hint'), '今天 · 暂无时段记录');
    assert.equal(await page.textContent('.stats-timeline-empty'), '还没有操作记录，开始使用后会生成曲线。');
    assert.equal(await page.textContent('.stats-shortcuts .stats-empty'), '暂无快捷键记录');
    assert.equal(await page.textContent('.stats-week .stats-card-total'), '0 次');
  } finally {
    await view.close();
  }
});

test('a day change: the new day becomes today and a selected day that left the week stays', async () => {
  const view = await openStats(host(), { clock: new Date('2026-03-11T23:59:40') });
  const { page } = view;
  try {
    await page.click('.stats-day[data-date="2026-03-05"]');
    assert.equal(await page.textContent('.stats-timeline-hint'), '3/5 周四 · 峰值 14:00-15:00（鼠 42 · 键 70）');
    await page.clock.setSystemTime(new Date('2026-03-12T00:00:05'));
    await page.waitForFunction(
      () => {
        const days = document.querySelectorAll('.stats-day');
        return days.length === 7 && days[6].dataset.date === '2026-03-12';
      },
      null,
      { timeout: 5000 },
    );
    assert.deepEqual(await texts(page, '.stats-day .stats-day-name'), [
      '周五',
      '周六',
      '周日',
      '周一',
      '周二',
      '周三',
      '今天',
    ]);
    assert.equal(await page.$('.stats-day[data-date="2026-03-05"]'), null);
    // 5 March is read on its own and stays selected.
    await page.waitForFunction(
      () => document.querySelector('.stats-timeline-hint').textContent.startsWith('3/5 周四 · 峰值'),
      null,
      { timeout: 5000 },
    );
    assert.equal((await metrics(page))[0][1], '112');
    assert.equal(await page.$('.stats-day[aria-pressed="true"]'), null);
    // Back to today: nothing counted yet on the new day.
    await page.click('.stats-day[data-date="2026-03-12"]');
    assert.deepEqual((await metrics(page))[0], ['今日总按次', '0', '今天 · 活跃 0 分钟']);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('tools: a refused background change keeps the tick; pause; clear writes an empty file', async () => {
  const gate = { refuse: true };
  const h = host({ refuseDesktop: (args) => gate.refuse && args.count === false });
  const view = await openStats(h, { platform: { os: 'linux', features: ['raw-input'] } });
  const { page } = view;
  try {
    assert.equal(await page.isVisible('.stats-background'), true);
    assert.equal(await page.isChecked('#stats-background'), true);
    await page.click('#stats-background');
    await page.waitForFunction(() => !document.getElementById('stats-background').disabled);
    assert.equal(await page.isChecked('#stats-background'), true, 'the thread refused: still ticked');
    assert.equal(await page.textContent('#toast'), '无法启用桌面操作计数');

    gate.refuse = false;
    await page.click('#stats-recording');
    await page.waitForFunction(() => document.getElementById('stats-recording').textContent === '开启记录');
    assert.equal(await page.getAttribute('#stats-recording', 'aria-pressed'), 'true');
    assert.equal(h.writes.at(-1).recording, false);
    assert.match(await page.textContent('#stats-footnote'), /^当前已暂停记录，以上为暂停前的数据。/);

    // The pause's own status has just been shown; a status within 150 ms of
    // it is dropped, so the clear comes after that.
    await toastSettled(page);
    await page.click('#stats-clear');
    await page.waitForSelector('.modal');
    assert.equal(await page.textContent('.modal h2'), '清空键鼠统计');
    await page.click('.modal .danger-button');
    await waitForToast(page, '已清空键鼠统计。');
    assert.deepEqual(h.writes.at(-1).days, {});
    assert.equal((await metrics(page))[0][1], '0');
  } finally {
    await view.close();
  }
});

test('trends: period reports, a refused range, the heat map and the stored layout', async () => {
  const view = await openStats(host());
  const { page } = view;
  const tiles = () => texts(page, '.insights-metric strong');
  const range = () => page.textContent('.insights-range');
  try {
    await page.evaluate(() => document.getElementById('stats-tab-trends').click());
    await page.waitForFunction(() => document.querySelectorAll('.insights-metric').length === 4);
    assert.equal(await range(), '2026-03-09 — 2026-03-11');
    assert.deepEqual(await tiles(), ['2,010', '1,503', '1,171', '2']);
    assert.match(
      await page.textContent('.insights-status'),
      /^统计已保存的数据 · 最多保留 400 天 · .*部分旧记录没有小时明细/,
    );
    assert.deepEqual((await texts(page, '.insights-rank')).slice(0, 2), ['1A900', '2Ctrl42']);
    assert.equal(await page.getAttribute('.insights-cap[data-code="A"]', 'title'), 'A · 900 次');
    assert.equal(await page.$eval('.insights-cap[data-code="A"]', (n) => n.classList.contains('is-hot')), true);
    assert.equal(await page.textContent('#stats-keyboard-hint'), '2026-03-09 — 2026-03-11 · 108 键 · 颜色越深按得越多');
    assert.equal(await page.$$eval('.insights-calendar .insights-day', (n) => n.length), 3);

    await page.click('.insights-period[data-period="month"]');
    await page.waitForFunction(
      () => document.querySelector('.insights-range').textContent === '2026-03-01 — 2026-03-11',
    );
    assert.equal((await tiles())[0], '2,080');
    await page.click('.insights-step[aria-label="上一时段"]');
    await page.waitForFunction(
      () => document.querySelector('.insights-range').textContent === '2026-02-01 — 2026-02-28',
    );
    assert.equal(
      await page.textContent('.insights-chart .stats-empty'),
      '这个时间段还没有记录，开始使用键鼠后会显示趋势。',
    );
    assert.equal(await page.textContent('.insights-ranking'), '暂无按键明细');

    // A custom range of more than ten years is refused with the reason.
    await page.click('.insights-period[data-period="custom"]');
    assert.equal(await page.isVisible('.insights-custom'), true);
    await page.evaluate(() => {
      const [from, until] = document.querySelectorAll('.insights-custom input[type=hidden]');
      from.value = '2016-01-01';
      until.value = '2026-03-11';
    });
    await page.click('.insights-custom button[type=submit]');
    await page.waitForFunction(() => document.querySelector('.insights-range').textContent === '无法读取');
    assert.equal(await page.textContent('.insights-status'), '日期范围不能超过 10 年。');

    // The chosen layout is kept across a reload.
    await page.evaluate(() => {
      const select = document.getElementById('stats-keyboard-template');
      select.value = '61';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    assert.match(await page.textContent('#stats-keyboard-hint'), / · 61 键 · /);
    assert.equal(await page.evaluate(() => localStorage.getItem('fernwick.insights.template')), '61');
    await page.reload();
    await page.waitForFunction(
      () => typeof window.renderStats === 'function' && !document.getElementById('boot-loading'),
      null,
      { timeout: 20000 },
    );
    await page.evaluate(() => document.getElementById('tab-stats').click());
    await page.waitForSelector('.insights-board[data-template="61"]', { state: 'attached', timeout: 20000 });
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('a damaged statistics file: the view says why and nothing is written', async () => {
  const h = host();
  const damaged = async (name, args) => {
    if (name === 'settings' && args.section === 'stats' && args.patch === undefined) {
      throw new Error('配置文件损坏：/data/config/vossel-stats.json');
    }
    return h.handler(name, args);
  };
  const view = await session.openPage('/', { label: 'main', handler: damaged, clock: new Date('2026-03-11T12:00:00') });
  const { page } = view;
  try {
    await page.waitForFunction(
      () => typeof window.renderStats === 'function' && !document.getElementById('boot-loading'),
      null,
      { timeout: 20000 },
    );
    await page.evaluate(() => document.getElementById('tab-stats').click());
    await page.waitForSelector('.stats-empty-state', { timeout: 20000 });
    assert.equal(await page.textContent('.stats-empty-state strong'), '键鼠统计暂时不可用');
    assert.equal(await page.textContent('.stats-empty-state p'), '配置文件损坏：/data/config/vossel-stats.json');
    assert.deepEqual(h.writes, [], 'the damaged file is never overwritten');
  } finally {
    await view.close();
  }
});
