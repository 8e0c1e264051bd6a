// The task center view of the real main page over a fake native host: the
// list with each task state, claiming a reward, a refused claim, jumps, and
// the signed-out and failed-load notices.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startSession, closeLoginPrompt } from '../support/browser.mjs';
import { answerFrom, mainHost } from '../support/main-host.mjs';

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.close();
});

const SESSION = { token: 'session-42', subAccountId: 42, displayName: '小蕨', points: 80 };

const TASKS = {
  points: { current: 80, total: 300 },
  dailyTasks: [
    {
      taskId: 'daily_sign',
      taskName: '每日签到',
      taskDesc: '每天来看看',
      rewardPoints: 5,
      target: 1,
      progress: 0,
      iconType: 'sign',
    },
    {
      taskId: 'use_app',
      taskName: '使用 30 分钟',
      rewardPoints: 10,
      target: 30,
      progress: 45,
      completed: true,
      rewardIssueMode: 'claim',
      iconType: 'app',
    },
    {
      taskId: 'apply_cursor',
      taskName: '换一套光标',
      rewardPoints: 8,
      target: 1,
      progress: 1,
      completed: true,
      claimed: true,
      rewardIssueMode: 'claim',
    },
    {
      taskId: 'open_stats',
      taskName: '看看统计',
      rewardPoints: 3,
      target: 0,
      progress: 3,
      extConfig: { linkPath: 'NAV:Stats' },
    },
  ],
  weeklyTasks: [{ taskId: 'type_10k', taskName: '敲击一万次', rewardPoints: 20, target: 10000, progress: 2500 }],
  achievementTasks: [],
  promotionTasks: [
    {
      taskId: 'promo_post',
      taskCode: 'PROMO_POST',
      taskName: '分享到社区',
      taskType: 4,
      submissionStatus: 2,
      rewardPoints: 50,
    },
  ],
};

function host({
  snapshot = { ready: true, session: SESSION, products: [], store: { products: [] } },
  network = {},
} = {}) {
  const current = { snapshot };
  const { calls, handler } = mainHost({
    snapshot: () => current.snapshot,
    commands: { network: (args) => answerFrom(network, args) },
  });
  return {
    calls,
    current,
    handler,
    network: (action) => calls.filter(([n, a]) => n === 'network' && a.action === action),
  };
}

async function openTasks(h) {
  const view = await session.openPage('/', { label: 'main', handler: h.handler });
  const { page } = view;
  await page.waitForFunction(() => typeof renderTaskCenter === 'function' && taskCenter !== null);
  await page.waitForFunction(() => !document.getElementById('boot-loading'), null, { timeout: 20000 });
  await closeLoginPrompt(page);
  await page.click('#tab-task-center');
  return view;
}

const cards = (page) =>
  page.$$eval('#task-center-list .task-card', (nodes) =>
    nodes.map((n) => ({
      id: n.dataset.taskId,
      badge: n.querySelector('.task-badge').textContent,
      button: n.querySelector('.task-action').textContent,
      disabled: n.querySelector('.task-action').disabled,
      reward: n.querySelector('.task-reward').textContent,
      progress: n.querySelector('.task-progress-text').textContent,
      width: n.querySelector('.task-progress-fill').style.width,
      classes: n.className,
    })),
  );

test('the list shows each task state, the points card, tabs with counts, and follows a jump', async () => {
  const h = host({ network: { tasks: TASKS } });
  const view = await openTasks(h);
  const { page } = view;
  try {
    await page.waitForSelector('.task-card');
    assert.equal(await page.textContent('#task-points-current'), '80');
    assert.equal(await page.textContent('#task-points-total'), '300');
    assert.equal(await page.textContent('#task-points-summary'), '今日任务 2/4 已完成 · 1 项奖励待领取');
    assert.deepEqual(
      await page.$$eval('.task-tab', (tabs) => tabs.map((t) => [t.textContent, t.classList.contains('active')])),
      [
        ['每日任务4', true],
        ['周常任务1', false],
        ['推广任务1', false],
      ],
    );
    assert.deepEqual(
      (await cards(page)).map(({ id, badge, button, disabled, reward, progress, width }) => [
        id,
        badge,
        button,
        disabled,
        reward,
        progress,
        width,
      ]),
      [
        ['daily_sign', '待签到', '去签到', false, '+5 积分', '0/1', '0%'],
        ['use_app', '可领取', '领取奖励', false, '+10 积分', '30/30', '100%'],
        ['apply_cursor', '已领取', '已领取', true, '+8 积分', '1/1', '100%'],
        ['open_stats', '进行中', '去完成', false, '+3 积分', '1/1', '100%'],
      ],
    );
    const classes = (await cards(page)).map((c) => c.classes);
    assert.match(classes[1], /is-claimable/);
    assert.match(classes[2], /is-done/);

    await page.click('.task-tab[data-tab="promotion"]');
    assert.deepEqual(
      (await cards(page)).map((c) => [c.id, c.badge, c.button]),
      [['promo_post', '审核驳回', '重新提交']],
    );
    await page.click('.task-tab[data-tab="daily"]');

    await page.click('[data-task-id="open_stats"] .task-action');
    assert.equal(await page.evaluate(() => [activeView, activeKind].join(' ')), 'local stats');
    assert.equal(await page.evaluate(() => document.getElementById('task-center-section').hidden), true);
    assert.equal(h.network('tasks').length, 1);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('claiming a reward: the busy card, the toast, the fresh snapshot and list', async () => {
  let releaseClaim;
  const claimed = {
    ...TASKS,
    points: { current: 90, total: 310 },
    dailyTasks: TASKS.dailyTasks.map((t) => (t.taskId === 'use_app' ? { ...t, claimed: true } : t)),
  };
  const h = host({
    network: {
      tasks: () => (h.network('claim').length ? claimed : TASKS),
      claim: () =>
        new Promise((resolve) => {
          releaseClaim = () => resolve({ points: 10, afterPoints: 90 });
        }),
    },
  });
  const view = await openTasks(h);
  const { page } = view;
  try {
    await page.waitForSelector('[data-task-id="use_app"]');
    await page.click('[data-task-id="use_app"] .task-action');
    await page.waitForFunction(() => document.querySelector('[data-task-id="use_app"]').classList.contains('is-busy'));
    assert.equal(await page.textContent('[data-task-id="use_app"] .task-action'), '处理中…');
    await page.click('[data-task-id="daily_sign"] .task-action');
    assert.equal(h.network('signIn').length, 0, 'other actions wait while one runs');
    const snapshotsBefore = h.calls.filter(([n]) => n === 'snapshot').length;

    releaseClaim();
    await page.waitForFunction(
      () => document.querySelector('[data-task-id="use_app"] .task-badge').textContent === '已领取',
    );
    assert.deepEqual(
      h.network('claim').map(([, a]) => a.data),
      [{ taskCode: 'use_app' }],
    );
    assert.equal(await page.textContent('#toast'), '领取成功，获得 10 积分');
    assert.ok(h.calls.filter(([n]) => n === 'snapshot').length > snapshotsBefore, 'the snapshot is read again');
    assert.equal(await page.textContent('#task-points-current'), '90');
    assert.deepEqual(await page.evaluate(() => [state.session.points, state.session.totalEarnedPoints]), [90, 310]);
    assert.equal(await page.textContent('#task-points-summary'), '今日任务 2/4 已完成 · 共 6 项任务');
    assert.equal(await page.$eval('[data-task-id="use_app"] .task-action', (b) => b.disabled), true);
    assert.deepEqual(view.errors, []);
  } finally {
    await view.close();
  }
});

test('a refused claim shows the server message and leaves the task claimable', async () => {
  const h = host({
    network: {
      tasks: TASKS,
      claim: () => {
        throw new Error('奖励已领取，请勿重复领取');
      },
    },
  });
  const view = await openTasks(h);
  const { page } = view;
  try {
    await page.waitForSelector('[data-task-id="use_app"]');
    await page.click('[data-task-id="use_app"] .task-action');
    await page.waitForFunction(() => document.getElementById('toast').textContent === '奖励已领取，请勿重复领取');
    assert.equal(await page.getAttribute('#toast', 'class'), 'toast error');
    await page.waitForFunction(() => !document.querySelector('[data-task-id="use_app"]').classList.contains('is-busy'));
    assert.equal(await page.textContent('[data-task-id="use_app"] .task-action'), '领取奖励');
    assert.equal(h.network('tasks').length, 1, 'no reload after a refusal');
  } finally {
    await view.close();
  }
});

test('signed out: the login notice and no request; a login loads the list, a logout drops it', async () => {
  const signedOut = { ready: true, session: null, products: [], store: { products: [] } };
  const h = host({ snapshot: signedOut, network: { tasks: TASKS } });
  const view = await openTasks(h);
  const { page } = view;
  try {
    await page.waitForSelector('.task-center-notice');
    assert.equal(await page.textContent('.task-notice-title'), '登录后开始做任务');
    assert.equal(await page.textContent('.task-center-notice .task-login'), '去登录');
    assert.equal(await page.textContent('#task-points-summary'), '登录后即可签到、做任务和领取积分。');
    assert.equal(await page.evaluate(() => document.getElementById('task-center-tabs').hidden), true);
    await page.evaluate(() => closeModal());
    await page.click('.task-center-notice .task-login');
    await page.waitForSelector('.modal-head h2');
    assert.equal(await page.textContent('.modal-head h2'), '登录授权', '去登录 opens the login dialog');
    await page.evaluate(() => closeModal());
    await page.click('#task-center-refresh');
    await page.waitForSelector('.modal-head h2');
    assert.equal(h.network('tasks').length, 0);
    await page.evaluate(() => closeModal());

    h.current.snapshot = { ...signedOut, session: SESSION };
    assert.ok(await view.emit('state', h.current.snapshot));
    await page.waitForSelector('.task-card');
    assert.equal(h.network('tasks').length, 1);

    h.current.snapshot = signedOut;
    await view.emit('state', signedOut);
    await page.waitForSelector('.task-login');
    assert.equal(await page.textContent('#task-points-current'), '0');
  } finally {
    await view.close();
  }
});

test('a failed first load shows the notice with the error; 重新加载 tries again', async () => {
  let fail = true;
  const h = host({
    network: {
      tasks: () => {
        if (fail) throw new Error('网络连接失败');
        return TASKS;
      },
    },
  });
  const view = await openTasks(h);
  const { page } = view;
  try {
    await page.waitForSelector('.task-retry');
    assert.equal(await page.textContent('.task-notice-title'), '任务加载失败');
    assert.equal(await page.textContent('.task-notice-text'), '网络连接失败');
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 200)));
    assert.equal(h.network('tasks').length, 1, 'a failed first load is not retried on its own');
    fail = false;
    await page.click('.task-retry');
    await page.waitForSelector('.task-card');
    assert.equal(h.network('tasks').length, 2);
  } finally {
    await view.close();
  }
});
