// The task center's view state: loads, stale answers after an account change,
// sign-in and claims with their busy mark, failures, jumps.
import test from 'node:test';
import assert from 'node:assert/strict';

import { createTaskCenter } from '../../../../web/pages/tasks/task-center-controller.js';

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

// A host whose bridge calls wait for the test to answer them.
function fakeHost({ session = 'session-1', visible = true } = {}) {
  const log = [];
  const pending = { tasks: [], signIn: [], claim: [] };
  const turns = [];
  const host = {
    session,
    visible,
    log,
    pending,
    turns,
    points: null,
    sessionKey: () => host.session,
    isVisible: () => host.visible,
    getTaskCenter: () => {
      const d = deferred();
      pending.tasks.push(d);
      log.push('tasks');
      return d.promise;
    },
    signIn: () => {
      const d = deferred();
      pending.signIn.push(d);
      log.push('signIn');
      return d.promise;
    },
    claim: (code) => {
      const d = deferred();
      pending.claim.push(d);
      log.push(`claim ${code}`);
      return d.promise;
    },
    refreshSnapshot: async () => {
      log.push('snapshot');
      if (host.snapshotFails) throw new Error('x');
    },
    applyPoints: (points) => {
      host.points = points;
    },
    render: () => {},
    toast: (message, kind = '') => log.push(`toast${kind ? `:${kind}` : ''} ${message}`),
    status: (text) => log.push(`status ${text}`),
    errorText: (error) => String(error && error.message ? error.message : error),
    openLogin: () => log.push('login'),
    openPromotion: (task) => log.push(`promotion ${task.taskId}`),
    navigate: (kind) => log.push(`navigate ${kind}`),
    openExternal: (url) => log.push(`open ${url}`),
    now: () => 1700000000000,
    defer: (fn) => turns.push(fn),
  };
  return host;
}

const ANSWER = {
  points: { current: 80, total: 300 },
  dailyTasks: [
    { taskId: 'daily_sign', taskName: '每日签到', rewardPoints: 5 },
    { taskId: 'use_app', completed: true, rewardIssueMode: 'claim', rewardPoints: 10 },
  ],
  weeklyTasks: [{ taskId: 'weekly_stats', extConfig: { linkPath: 'NAV:Stats' } }],
};

test('a visible view with a session loads once, on the next turn, and copies the points', async () => {
  const host = fakeHost();
  const center = createTaskCenter(host);
  center.sync();
  center.sync();
  assert.equal(host.turns.length, 1, 'one load is scheduled however often the page renders');
  assert.deepEqual(host.log, []);
  host.turns.shift()();
  assert.equal(center.state.loading, true);
  host.pending.tasks[0].resolve(ANSWER);
  await settle();
  assert.equal(center.state.loaded, true);
  assert.equal(center.state.loadedAt, 1700000000000);
  assert.equal(center.state.activeTab, 'daily');
  assert.deepEqual(host.points, { current: 80, total: 300 });
  center.sync();
  assert.equal(host.turns.length, 0, 'nothing more to load');
});

test('hidden or signed out: nothing is scheduled, and refresh opens the login', () => {
  const hidden = fakeHost({ visible: false });
  createTaskCenter(hidden).sync();
  assert.equal(hidden.turns.length, 0);
  const out = fakeHost({ session: '' });
  const center = createTaskCenter(out);
  center.sync();
  center.refresh();
  assert.equal(out.turns.length, 0);
  assert.deepEqual(out.log, ['login']);
});

test('logging out while a load runs drops its answer and resets the view', async () => {
  const host = fakeHost();
  const center = createTaskCenter(host);
  center.load();
  host.session = '';
  center.sync();
  host.pending.tasks[0].resolve(ANSWER);
  await settle();
  assert.equal(center.state.loaded, false);
  assert.equal(center.state.loading, false);
  assert.equal(host.points, null);

  host.session = 'session-2';
  center.load();
  host.pending.tasks[1].reject(new Error('late'));
  host.session = 'session-3';
  center.sync();
  await settle();
  assert.equal(center.state.error, '', 'a stale failure is dropped too');
});

test('load failures: kept and toasted unless silent; one load at a time', async () => {
  const host = fakeHost();
  const center = createTaskCenter(host);
  center.load({ silent: true });
  center.load();
  assert.equal(host.pending.tasks.length, 1);
  host.pending.tasks[0].reject(new Error('网络错误'));
  await settle();
  assert.equal(center.state.error, '网络错误');
  assert.deepEqual(host.log, ['tasks']);
  center.sync();
  assert.equal(host.turns.length, 0, 'renders after a failed first load do not retry on their own');
  center.refresh();
  host.pending.tasks[1].reject(new Error('服务器繁忙'));
  await settle();
  assert.deepEqual(host.log.slice(1), ['tasks', 'toast:error 任务中心加载失败：服务器繁忙']);
  center.open();
  assert.equal(host.pending.tasks.length, 3, 'opening the view again retries');
});

async function loaded(host) {
  const center = createTaskCenter(host);
  center.load();
  host.pending.tasks.shift().resolve(ANSWER);
  await settle();
  host.log.length = 0;
  return center;
}

test('a claim marks the task busy, ignores other actions, then refreshes the snapshot and the list', async () => {
  const host = fakeHost();
  const center = await loaded(host);
  const run = center.handleAction('claim', 'use_app');
  assert.equal(center.state.busyTaskCode, 'use_app');
  await center.handleAction('sign', 'daily_sign');
  assert.deepEqual(host.log, ['claim use_app'], 'another action is ignored while one runs');
  host.pending.claim[0].resolve({ points: 10, afterPoints: 90 });
  await settle();
  assert.equal(center.state.busyTaskCode, 'use_app', 'busy until the list is reloaded');
  host.pending.tasks[0].resolve({ ...ANSWER, points: { current: 90, total: 310 } });
  await run;
  assert.deepEqual(host.log, ['claim use_app', 'toast:success 领取成功，获得 10 积分', 'snapshot', 'tasks']);
  assert.equal(center.state.busyTaskCode, '');
  assert.deepEqual(host.points, { current: 90, total: 310 });
});

test('a failed claim shows the server message and clears the mark; a failed snapshot is ignored', async () => {
  const host = fakeHost();
  const center = await loaded(host);
  const run = center.handleAction('claim', 'use_app');
  host.pending.claim[0].reject(new Error('奖励已领取'));
  await run;
  assert.deepEqual(host.log, ['claim use_app', 'toast:error 奖励已领取']);
  assert.equal(center.state.busyTaskCode, '');

  host.log.length = 0;
  host.snapshotFails = true;
  const sign = center.handleAction('sign', 'daily_sign');
  host.pending.signIn[0].resolve({ points: 0 });
  await settle();
  host.pending.tasks[0].resolve(ANSWER);
  await sign;
  assert.deepEqual(host.log, ['signIn', 'toast:success 签到成功', 'snapshot', 'tasks']);
});

test('an account change during a claim skips the reload of the old list', async () => {
  const host = fakeHost();
  const center = await loaded(host);
  const run = center.handleAction('claim', 'use_app');
  host.session = 'session-9';
  center.sync();
  host.pending.claim[0].resolve({});
  await run;
  assert.deepEqual(host.log, ['claim use_app', 'toast:success 奖励领取成功', 'snapshot']);
  assert.equal(center.state.busyTaskCode, '');
});

test('jumps, promotion tasks and unknown tasks', async () => {
  const host = fakeHost();
  const center = await loaded(host);
  center.state.data.weeklyTasks.push(
    { taskId: 'shop', extConfig: { linkPath: 'nav:shop' } },
    { taskId: 'web', extConfig: { linkUrl: ' https://example.com/a ' } },
    { taskId: 'here', extConfig: { linkPath: 'task-center' } },
    { taskId: 'none' },
  );
  center.state.data.promotionTasks.push({ taskId: 'promo', taskCode: 'PROMO' });
  for (const id of ['weekly_stats', 'shop', 'web', 'here', 'none']) await center.handleAction('go', id);
  await center.handleAction('promotion', 'PROMO');
  await center.handleAction('claim', 'missing');
  assert.deepEqual(host.log, [
    'navigate stats',
    'toast 暂不支持的任务跳转地址：nav:shop',
    'open https://example.com/a',
    'status 当前已经在任务中心，完成任务后进度会自动更新。',
    'toast 请先在客户端完成对应操作，任务进度会自动更新。',
    'promotion promo',
  ]);
});

test('opening the view reloads silently once data is there; tabs persist while they have tasks', async () => {
  const host = fakeHost();
  const center = await loaded(host);
  center.selectTab('weekly');
  center.open();
  host.pending.tasks[0].resolve({ ...ANSWER, dailyTasks: [] });
  await settle();
  assert.equal(center.state.activeTab, 'weekly');
  center.open();
  host.pending.tasks[1].resolve({ dailyTasks: ANSWER.dailyTasks });
  await settle();
  assert.equal(center.state.activeTab, 'daily');
});
