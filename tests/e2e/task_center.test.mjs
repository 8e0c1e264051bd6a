// The task center in the real app against the local server double: signed
// out it asks for a login; after a login it lists the server's tasks, signs
// in for the day and claims a reward through the native network command.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { pagePoll, startApp, startDisplay } from './harness.mjs';
import { startServerDouble } from './support/server_double.mjs';

let display;
let double;
let app;

before(async () => {
  double = await startServerDouble();
  display = await startDisplay();
  app = await startApp({ display: display.display, args: ['--api-env', 'local'] });
  await app.evaluate(
    'main',
    `new Promise((resolve) => {
    const check = () => (document.getElementById('boot-loading') || typeof taskCenter !== 'object' || !taskCenter
      ? setTimeout(check, 100) : resolve(true));
    check();
  })`,
  );
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
  if (double) await double.stop();
});

const waitFor = (expression, timeout = 45000) => app.evaluate('main', pagePoll(expression, expression, timeout, 100));

const badge = (id) => `document.querySelector('[data-task-id="${id}"] .task-badge')?.textContent`;

test('signed out, then logged in: the list, the daily sign-in and a reward claim', async () => {
  await app.evaluate('main', `document.getElementById('tab-task-center').click(), true`);
  await waitFor(`document.querySelector('.task-center-notice .task-login')`);
  assert.equal(
    await app.evaluate('main', `document.querySelector('.task-notice-title').textContent`),
    '登录后开始做任务',
  );

  const login = await app.invoke('main', 'network', { action: 'login', data: { captcha: '1234' } });
  assert.ok(login.ok, login.error);
  await waitFor(`document.querySelectorAll('.task-card').length === 2`);
  const shown = await app.evaluate(
    'main',
    `({
    current: document.getElementById('task-points-current').textContent,
    summary: document.getElementById('task-points-summary').textContent,
    tabs: [...document.querySelectorAll('.task-tab')].map((t) => t.textContent),
    cards: [...document.querySelectorAll('.task-card')].map((c) => [c.dataset.taskId,
      c.querySelector('.task-badge').textContent, c.querySelector('.task-action').textContent]),
  })`,
  );
  assert.equal(shown.current, '120');
  assert.equal(shown.summary, '今日任务 1/2 已完成 · 1 项奖励待领取');
  assert.deepEqual(shown.tabs, ['每日任务2', '推广任务1']);
  assert.deepEqual(shown.cards, [
    ['daily_sign', '待签到', '去签到'],
    ['daily-typing', '可领取', '领取奖励'],
  ]);

  await app.evaluate('main', `document.querySelector('[data-task-id="daily_sign"] .task-action').click(), true`);
  await waitFor(`${badge('daily_sign')} === '已领取'`);
  await app.evaluate('main', `document.querySelector('[data-task-id="daily-typing"] .task-action').click(), true`);
  await waitFor(`${badge('daily-typing')} === '已领取'`);
  assert.equal(await app.evaluate('main', `document.getElementById('toast').textContent`), '领取成功，获得 10 积分');
  await waitFor(`document.getElementById('task-points-current').textContent === '135'`);
  assert.equal(await app.evaluate('main', `state.session.points`), 135);

  const routes = (await double.requests()).map((r) => r.route);
  assert.ok(routes.includes('/task-center/sign-in'));
  const claims = (await double.requests()).filter((r) => r.route === '/task-center/claim');
  assert.equal(claims.length, 1);
  assert.ok(fs.statSync(await app.screenshot('main', 'task-center')).size > 5000);

  await app.evaluate('main', `document.querySelector('.task-tab[data-tab="promotion"]').click(), true`);
  await app.evaluate('main', `document.querySelector('[data-task-id="promo-share"] .task-action').click(), true`);
  await waitFor(`document.querySelector('.task-promotion-modal .task-record-empty')`);
  assert.equal(
    await app.evaluate('main', `document.querySelector('.task-record-empty').textContent`),
    '当前任务未配置提交凭证表单。',
  );
});

test('the copy helper of the task dialogs reaches the clipboard', async () => {
  const copied = await app.evaluate(
    'main',
    `quorvaneApi.copyTaskText('#蕨芯 #桌宠').then(() => 'copied', (e) => e.message)`,
  );
  assert.equal(copied, 'copied');
});
