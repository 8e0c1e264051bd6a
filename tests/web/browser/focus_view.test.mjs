// The reminder clock's settings view mounted in the real main page, talking
// to the brain's own timer through the bridge over a fake native host: adding
// and driving tasks, the alert banner, salary and payday settings with typed
// values that polls leave alone, work days, errors, tabs, and no polling while
// hidden.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startSession, closeLoginPrompt } from '../support/browser.mjs';
import { mainHost, petSettings, SIGNED_OUT_PRODUCTION } from '../support/main-host.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

function host(storedPet) {
  const saves = [];
  const { handler } = mainHost({
    snapshot: SIGNED_OUT_PRODUCTION,
    commands: { settings: petSettings({ pet: storedPet, saves }) },
  });
  return { saves, handler };
}

async function openView(storedPet) {
  const h = host(storedPet);
  const view = await session.openPage('/', { label: 'main', handler: h.handler });
  await view.page.waitForFunction(() => typeof renderTabs === 'function');
  await closeLoginPrompt(view.page);
  await view.page.evaluate(async () => {
    const { mountFocusView } = await import('/pages/pets/focus-view.js');
    const box = document.createElement('div');
    box.id = 'focus-host';
    box.style.cssText = 'position:fixed;inset:0;z-index:2147483647;background:#fff;overflow:auto;padding:12px';
    document.body.append(box);
    window.__polls = 0;
    const bridge = {
      getBuddyV2Focus: () => {
        window.__polls += 1;
        return window.quorvaneApi.getBuddyV2Focus();
      },
      controlBuddyV2Focus: (action, value) => window.quorvaneApi.controlBuddyV2Focus(action, value),
    };
    window.__focusView = mountFocusView(box, bridge);
    window.__focusView.setVisible(true);
  });
  const page = view.page;
  await page.locator('#focus-host .focus-task-list > *').first().waitFor();
  const feedback = page.locator('#focus-host .focus-feedback');
  const focusSaves = () =>
    h.saves.filter((s) => s.section === 'pet' && s.patch.focusTimer).map((s) => s.patch.focusTimer);
  return { view, page, h, feedback, focusSaves };
}

const tasks = (n) =>
  Array.from({ length: n }, (_, i) => ({ id: `t${i}`, title: `任务${i}`, type: 'interval', intervalMinutes: 30 + i }));

test('tasks: add from a template, drive a card, the alert banner, the limit error and a list that polls leave standing', async () => {
  const { view, page, feedback, focusSaves } = await openView({ focusTimer: { tasks: tasks(18) } });
  try {
    const host = page.locator('#focus-host');
    await host.getByRole('button', { name: '护眼', exact: true }).first().click(); // the template chip comes first
    assert.equal(await host.locator('input[name="title"]').inputValue(), '护眼休息');
    assert.equal(await host.locator('input[name="intervalMinutes"]').inputValue(), '30');
    await host.locator('select[name="type"]').selectOption('daily');
    assert.equal(await host.locator('input[name="intervalMinutes"]').isVisible(), false);
    await host.locator('input[name="dailyTime"]').fill('07:30');
    await host.getByRole('button', { name: '保存提醒' }).click();
    await page.waitForFunction(
      () => document.querySelector('#focus-host .focus-feedback').textContent === '已添加「护眼休息」提醒。',
    );
    const card = host.locator('.focus-task').last();
    assert.equal(await card.locator('.focus-task-rule').textContent(), '每天 07:30');
    assert.equal(await host.locator('input[name="title"]').inputValue(), '');
    assert.equal(await host.locator('select[name="type"]').inputValue(), 'interval');
    const saved = focusSaves().at(-1).tasks.at(-1);
    assert.deepEqual(
      [saved.title, saved.icon, saved.type, saved.dailyTime, saved.reminderText],
      ['护眼休息', 'eye', 'daily', '07:30', '远眺放松眼睛 20 秒吧。'],
    );
    assert.equal(await host.locator('.focus-panel-head .focus-count').first().textContent(), '共 19 项');

    // One more fits, the 21st is refused and the view stays usable.
    await host.locator('input[name="title"]').fill('第二十');
    await host.getByRole('button', { name: '保存提醒' }).click();
    await page.waitForFunction(() => document.querySelectorAll('#focus-host .focus-task').length === 20);
    await host.locator('input[name="title"]').fill('第二十一');
    await host.getByRole('button', { name: '保存提醒' }).click();
    await page.waitForFunction(
      () => document.querySelector('#focus-host .focus-feedback').textContent === '最多可以添加 20 个定时提醒。',
    );
    assert.equal(await host.getAttribute('aria-busy'), null);

    // Pause, then a test reminder raises the banner; done counts as today's check-in.
    const first = host.locator('.focus-task[data-task="t0"]');
    await first.getByRole('button', { name: '暂停' }).click();
    await page.waitForFunction(
      () => document.querySelector('#focus-host [data-countdown="t0"]').textContent === '已暂停',
    );
    await first.getByRole('button', { name: '试提醒' }).click();
    await page.waitForFunction(
      () => document.querySelector('#focus-host .focus-feedback').textContent === '小猫已发出「任务0」提醒。',
    );
    const banner = host.locator('.focus-alert');
    assert.equal(await banner.isVisible(), true);
    assert.equal(await banner.locator('.focus-alert-title').textContent(), '任务0时间到啦');
    await banner.getByRole('button', { name: '完成打卡' }).click();
    await page.waitForFunction(
      () => document.querySelector('#focus-host .focus-feedback').textContent === '打卡成功。',
    );
    assert.equal(await banner.isVisible(), false);
    assert.match(await host.locator('.focus-fold-summary').nth(2).textContent(), /^今日打卡 1 次$/);
    await host.locator('summary', { hasText: '提醒记录' }).click();
    assert.equal(await host.locator('.focus-history-text').first().textContent(), '任务0 · 已打卡');

    // A list that did not change is not rebuilt: the focused button keeps its focus across polls.
    const reset = host.locator('.focus-task[data-task="t1"]').getByRole('button', { name: '重置' });
    await reset.focus();
    const polls = await page.evaluate(() => window.__polls);
    await page.waitForFunction((n) => window.__polls >= n + 2, polls);
    assert.equal(await reset.evaluate((b) => b.isConnected && document.activeElement === b), true);
    // Unlocking after a command gives the focus back.
    await page.keyboard.press('Enter');
    await page.waitForFunction(
      () => document.querySelector('#focus-host .focus-feedback').textContent === '已重置「任务1」倒计时。',
    );
    assert.equal(await reset.evaluate((b) => document.activeElement === b), true);

    await first.getByRole('button', { name: '删除' }).click();
    await page.waitForFunction(() => !document.querySelector('#focus-host [data-task="t0"]'));
    assert.equal(await feedback.textContent(), '已删除「任务0」。');

    // Hidden: no polling and no painting.
    await page.evaluate(() => window.__focusView.setVisible(false));
    const stopped = await page.evaluate(() => window.__polls);
    await page.waitForTimeout(1600);
    assert.equal(await page.evaluate(() => window.__polls), stopped);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('salary: typed values survive polls, presets and day buttons, refused times, payday estimate, privacy and tabs', async () => {
  const { view, page, focusSaves } = await openView({
    focusTimer: { tasks: [], config: { dailySalary: 500, monthlySalary: 0 } },
  });
  try {
    const host = page.locator('#focus-host');
    assert.equal(await host.locator('.focus-task-list .focus-empty strong').textContent(), '还没有定时提醒');
    // The glance card opens the salary tab; the arrow keys wrap over the tabs.
    await host.locator('.focus-glance').press('Enter');
    assert.equal(await host.locator('#focus-tab-salary').getAttribute('aria-selected'), 'true');
    await host.locator('#focus-tab-salary').press('ArrowRight');
    assert.equal(await host.locator('#focus-tab-tasks').getAttribute('aria-selected'), 'true');
    await page.keyboard.press('End');
    assert.equal(await host.locator('#focus-tab-salary').getAttribute('aria-selected'), 'true');

    await host.getByRole('button', { name: '薪水设置' }).click();
    const daily = host.locator('input[name="dailySalary"]');
    assert.equal(await daily.inputValue(), '500');
    await daily.fill('888');
    const polls = await page.evaluate(() => window.__polls);
    await page.waitForFunction((n) => window.__polls >= n + 2, polls);
    assert.equal(await daily.inputValue(), '888');
    assert.equal(await host.locator('[data-role="salary-hint"]').textContent(), '工作 9 小时 · 每秒 +¥0.027');

    await host.getByRole('button', { name: '单休（周一至六）' }).click();
    const pressed = async () => host.locator('.focus-day[aria-pressed="true"]').allTextContents();
    assert.deepEqual(await pressed(), ['一', '二', '三', '四', '五', '六']);
    assert.equal(await host.getByRole('button', { name: '单休（周一至六）' }).getAttribute('aria-pressed'), 'true');
    for (const day of ['一', '二', '三', '四', '五', '六']) await host.locator('.focus-day', { hasText: day }).click();
    assert.deepEqual(await pressed(), ['六']);
    assert.equal(await host.locator('.focus-feedback').textContent(), '请至少保留 1 个工作日。');
    await host.locator('.focus-day', { hasText: '一' }).click();

    await host.locator('input[name="workStart"]').fill('10:00');
    await host.locator('input[name="workEnd"]').fill('10:00');
    await host.getByRole('button', { name: '保存设置' }).click();
    assert.equal(await host.locator('.focus-feedback').textContent(), '上班时间和下班时间不能相同。');
    await host.getByRole('button', { name: '10:00-19:00' }).click();
    assert.equal(await host.getByRole('button', { name: '10:00-19:00' }).getAttribute('aria-pressed'), 'true');
    await daily.press('Enter');
    await page.waitForFunction(
      () => document.querySelector('#focus-host .focus-feedback').textContent === '薪水倒计时设置已保存。',
    );
    const config = focusSaves().at(-1).config;
    assert.deepEqual(
      [config.dailySalary, config.workStart, config.workEnd, config.workDays],
      [888, '10:00', '19:00', [1, 6]],
    );
    assert.equal(
      await host.locator('.focus-fold-summary').filter({ hasText: '/ 天' }).textContent(),
      '¥888 / 天 · 10:00–19:00',
    );

    // Payday: the estimate from a monthly salary fills the daily field without saving.
    await host.locator('summary', { hasText: '发薪日倒计时' }).click();
    await host.locator('input[name="monthlySalary"]').fill('10000');
    assert.equal(await host.locator('[data-role="estimate"]').textContent(), '按月薪 ¥10000 估算，日均约 ¥460');
    await host.getByRole('button', { name: '按月薪填入日薪' }).click();
    assert.equal(await daily.inputValue(), '460');
    assert.equal(await host.locator('.focus-feedback').textContent(), '已填入估算日薪 ¥460，点击保存设置即可生效。');
    await host.locator('input[name="paydayDay"]').fill('');
    await host.getByRole('button', { name: '保存发薪日' }).click();
    await page.waitForFunction(
      () => document.querySelector('#focus-host .focus-feedback').textContent === '发薪日设置已保存。',
    );
    const payday = focusSaves().at(-1).config;
    assert.deepEqual([payday.paydayDay, payday.monthlySalary, payday.dailySalary], [15, 10000, 888]);
    assert.equal(await daily.inputValue(), '460'); // still the user's unsaved value

    // Privacy hides every amount; a switch writes its one field at once.
    await host.getByRole('button', { name: '隐藏金额' }).click();
    await page.waitForFunction(
      () => document.querySelector('#focus-host .focus-banner-amount').textContent === '¥***.***',
    );
    assert.equal(await host.getByRole('button', { name: '显示金额' }).count(), 1);
    await host.locator('label', { hasText: '开启薪水倒计时' }).click();
    await page.waitForFunction(() => document.querySelector('#focus-host .focus-badge').textContent === '已关闭');
    assert.equal(await host.locator('.focus-banner-line').textContent(), '薪水倒计时已关闭，可在下方开启');
    assert.equal(focusSaves().at(-1).config.salaryEnabled, false);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});
