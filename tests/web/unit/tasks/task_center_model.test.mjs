// Task center rules: the answer's normal form, badges and actions per task
// state, progress, the summary line and where jump targets lead.
import test from 'node:test';
import assert from 'node:assert/strict';

import {
  normalizeTaskCenterData,
  taskStatusBadge,
  taskAction,
  taskProgress,
  taskCenterSummary,
  taskIcon,
  taskCenterView,
  resolveTaskJump,
  taskJumpTarget,
  signInToast,
  claimToast,
  taskCard,
  taskName,
} from '../../../../web/pages/tasks/task-center-model.js';

test('the answer is normalised member by member; anything of the wrong type becomes the default', () => {
  const empty = {
    points: { current: 0, total: 0 },
    dailyTasks: [],
    weeklyTasks: [],
    achievementTasks: [],
    promotionTasks: [],
  };
  for (const raw of [null, undefined, 'x', 3, [], {}])
    assert.deepEqual(normalizeTaskCenterData(raw), empty, String(raw));
  const data = normalizeTaskCenterData({
    points: { current: 120, total: '900' },
    dailyTasks: [{ taskId: 'a' }, null, 'b', [1]],
    weeklyTasks: 'none',
    promotionTasks: [{ taskId: 'p' }],
  });
  assert.deepEqual(data.points, { current: 120, total: 0 });
  assert.deepEqual(data.dailyTasks, [{ taskId: 'a' }]);
  assert.deepEqual(data.weeklyTasks, []);
  assert.deepEqual(data.promotionTasks, [{ taskId: 'p' }]);
  assert.deepEqual(normalizeTaskCenterData({ points: { current: NaN, total: Infinity } }).points, {
    current: 0,
    total: 0,
  });
});

test('badge and action button for each task state', () => {
  const claim = { rewardIssueMode: 'claim' };
  // [what, task, section, badge text, badge tone, button label, action, disabled]
  const cases = [
    ['claimed', { claimed: true, completed: true, ...claim }, 'daily', '已领取', 'done', '已领取', null, true],
    ['claimed promotion', { claimed: true, taskType: 4 }, 'daily', '已领取', 'done', '查看记录', 'promotion', false],
    ['sign-in to do', { taskId: 'daily_sign' }, 'daily', '待签到', 'pending', '去签到', 'sign', false],
    ['signed in', { taskId: 'daily_sign', completed: true }, 'daily', '已完成', 'done', '今日已签到', null, true],
    ['claimable', { completed: true, ...claim }, 'weekly', '可领取', 'claimable', '领取奖励', 'claim', false],
    ['completed automatic', { completed: true }, 'weekly', '已完成', 'done', '已完成', null, true],
    ['completed promotion', { completed: true }, 'promotion', '已完成', 'done', '查看记录', 'promotion', false],
    ['under review', { submissionStatus: 0 }, 'promotion', '审核中', 'pending', '查看记录', 'promotion', false],
    ['approved', { submissionStatus: 1, taskType: 4 }, 'daily', '审核通过', 'done', '查看记录', 'promotion', false],
    ['rejected', { submissionStatus: 2 }, 'promotion', '审核驳回', 'pending', '重新提交', 'promotion', false],
    ['withdrawn', { submissionStatus: 3 }, 'promotion', '已撤销', 'pending', '重新提交', 'promotion', false],
    [
      'promotion not submitted',
      { submissionStatus: null },
      'promotion',
      '进行中',
      'progress',
      '去完成',
      'promotion',
      false,
    ],
    ['promotion closed', { canSubmit: false }, 'promotion', '进行中', 'progress', '查看记录', 'promotion', false],
    ['unknown status', { submissionStatus: 7 }, 'promotion', '进行中', 'progress', '去完成', 'promotion', false],
    ['status outside promotion', { submissionStatus: 0 }, 'daily', '进行中', 'progress', '进行中', null, true],
    [
      'with a jump target',
      { extConfig: { linkPath: 'nav:stats' } },
      'achievement',
      '进行中',
      'progress',
      '去完成',
      'go',
      false,
    ],
    [
      'blank jump target',
      { extConfig: { linkPath: '  ', linkUrl: ' ' } },
      'daily',
      '进行中',
      'progress',
      '进行中',
      null,
      true,
    ],
    ['in progress', { progress: 1, target: 3 }, 'daily', '进行中', 'progress', '进行中', null, true],
  ];
  for (const [what, task, section, badge, tone, label, action, disabled] of cases) {
    assert.deepEqual(taskStatusBadge(task, section), { text: badge, tone }, what);
    const button = taskAction(task, section);
    assert.deepEqual([button.label, button.action, button.disabled], [label, action, disabled], what);
  }
  assert.equal(taskAction({ completed: true, rewardIssueMode: 'claim' }, 'daily').primary, true);
  assert.equal(taskAction({ taskId: 'daily_sign' }, 'daily').primary, true);
});

test('progress: target at least 1, progress clamped into 0..target, percentage rounded', () => {
  const cases = [
    [{ target: 0, progress: 3 }, 1, 1, 100],
    [{ target: 3, progress: 1 }, 1, 3, 33],
    [{ target: 3, progress: 2 }, 2, 3, 67],
    [{ target: 5, progress: -2 }, 0, 5, 0],
    [{ target: '4', progress: '2' }, 0, 1, 0],
    [{}, 0, 1, 0],
  ];
  for (const [task, progress, target, percent] of cases) {
    assert.deepEqual(
      taskProgress(task),
      { progress, target, percent, text: `${progress}/${target}` },
      JSON.stringify(task),
    );
  }
});

test('icons by icon type, else by section; names fall back', () => {
  assert.equal(taskIcon({ iconType: 'cursor' }, 'daily'), 'cursor');
  assert.equal(taskIcon({ iconType: 'rocket' }, 'weekly'), 'weekly');
  assert.equal(taskIcon({}, 'daily'), 'sign');
  assert.equal(taskIcon({}, 'promotion'), 'promotion');
  assert.equal(taskName({ taskName: '  ' }), '未命名任务');
  assert.equal(taskName({ taskName: '签到' }), '签到');
});

test('summary line of the points card', () => {
  const claimable = { completed: true, rewardIssueMode: 'claim' };
  const cases = [
    [{}, '当前平台还没有配置任务。'],
    [{ dailyTasks: [{ completed: true }, { claimed: true }, {}] }, '今日任务 2/3 已完成 · 共 3 项任务'],
    [
      { dailyTasks: [claimable], weeklyTasks: [claimable, { completed: true }] },
      '今日任务 1/1 已完成 · 2 项奖励待领取',
    ],
    [{ weeklyTasks: [{}, { ...claimable, claimed: true }] }, '共 2 项任务'],
    [{ achievementTasks: [claimable] }, '1 项奖励待领取'],
  ];
  for (const [raw, text] of cases) assert.equal(taskCenterSummary(normalizeTaskCenterData(raw)), text);
});

test('the view by state: signed out, loading, failed first load, sections and the active tab', () => {
  const data = normalizeTaskCenterData({ weeklyTasks: [{ taskId: 'w1' }], promotionTasks: [{ taskId: 'p1' }] });
  const view = (over, session = true) =>
    taskCenterView(
      { data, loaded: true, loading: false, error: '', activeTab: null, busyTaskCode: '', ...over },
      session,
    );

  assert.equal(view({}, false).mode, 'signed-out');
  assert.equal(view({}, false).summary, '登录后即可签到、做任务和领取积分。');
  assert.equal(view({ loaded: false, loading: true }).mode, 'loading');
  assert.deepEqual(
    [view({ loaded: false, error: '网络错误' }).mode, view({ loaded: false, error: '网络错误' }).error],
    ['error', '网络错误'],
  );
  assert.equal(view({ error: '网络错误' }).mode, 'list', 'a later failure keeps the list');

  const weeklyOnly = taskCenterView({ data: normalizeTaskCenterData({ weeklyTasks: [{}] }), loaded: true }, true);
  assert.deepEqual(
    weeklyOnly.sections.map((s) => [s.key, s.label, s.count]),
    [['weekly', '周常任务', 1]],
  );
  assert.equal(weeklyOnly.activeTab, 'weekly');

  assert.equal(view({ activeTab: 'promotion' }).activeTab, 'promotion');
  assert.equal(view({ activeTab: 'daily' }).activeTab, 'weekly', 'a tab without tasks falls back to the first');
  assert.equal(view({ activeTab: 'promotion' }).cards[0].action.label, '去完成');
  assert.equal(taskCenterView({ data: normalizeTaskCenterData({}), loaded: true }, true).mode, 'empty');

  const busy = view({ busyTaskCode: 'w1' }).cards[0];
  assert.deepEqual([busy.busy, busy.action.label, busy.action.disabled], [true, '处理中…', true]);
});

test('cards carry the task code, falling back to the task id', () => {
  assert.equal(taskCard({ taskId: 'a', taskCode: 'PROMO_A' }, 'promotion').code, 'PROMO_A');
  assert.equal(taskCard({ taskId: 'a' }, 'promotion').code, 'a');
  assert.equal(taskCard({ rewardPoints: 20 }, 'daily').reward, '+20 积分');
});

test('jump targets', () => {
  const cases = [
    ['', 'empty'],
    ['   ', 'empty'],
    ['https://example.com/post', 'url'],
    ['HTTP://example.com', 'url'],
    ['file:///etc/passwd', 'unsupported'],
    ['javascript://x', 'unsupported'],
    ['NAV:Stats', 'stats'],
    ['store', 'store'],
    ['nav:cursor', 'local'],
    ['local', 'local'],
    ['tasks', 'here'],
    ['nav:task-center', 'here'],
    ['nav:shop', 'unsupported'],
  ];
  for (const [target, kind] of cases) assert.equal(resolveTaskJump(target).kind, kind, target);
  assert.equal(resolveTaskJump('nav:shop').target, 'nav:shop');
  assert.equal(taskJumpTarget({ extConfig: { linkPath: ' ', linkUrl: ' https://a.example ' } }), 'https://a.example');
  assert.equal(taskJumpTarget({ extConfig: { linkPath: 'nav:stats', linkUrl: 'https://a.example' } }), 'nav:stats');
  assert.equal(taskJumpTarget({ extConfig: 'nav:stats' }), '');
});

test('reward toasts', () => {
  assert.equal(signInToast({ points: 5 }), '签到成功，获得 5 积分');
  assert.equal(signInToast({ points: 0 }), '签到成功');
  assert.equal(signInToast(null), '签到成功');
  assert.equal(claimToast({ points: 30, afterPoints: 130 }), '领取成功，获得 30 积分');
  assert.equal(claimToast({}), '奖励领取成功');
});
