// The task center's rules without the page: the server answer's normal form,
// the sections, each task's badge, action, icon, reward and progress, the
// points card summary, the toasts of sign-in and claims, and where a task's
// jump target leads. Pure functions; the page script draws what they answer.

import { isObject } from '../../utils/values.js';

export const TASK_CENTER_SECTION_DEFS = Object.freeze([
  Object.freeze({ key: 'daily', label: '每日任务', list: 'dailyTasks' }),
  Object.freeze({ key: 'weekly', label: '周常任务', list: 'weeklyTasks' }),
  Object.freeze({ key: 'achievement', label: '成就任务', list: 'achievementTasks' }),
  Object.freeze({ key: 'promotion', label: '推广任务', list: 'promotionTasks' }),
]);

export const DAILY_SIGN_TASK_ID = 'daily_sign';
export const PROMOTION_TASK_TYPE = 4;
export const TASK_ICON_KINDS = Object.freeze([
  'sign',
  'app',
  'store',
  'cursor',
  'stats',
  'weekly',
  'achievement',
  'promotion',
]);
const SECTION_ICONS = Object.freeze({
  daily: 'sign',
  weekly: 'weekly',
  achievement: 'achievement',
  promotion: 'promotion',
});
const SUBMISSION_BADGES = Object.freeze([
  { text: '审核中', tone: 'pending' },
  { text: '审核通过', tone: 'done' },
  { text: '审核驳回', tone: 'pending' },
  { text: '已撤销', tone: 'pending' },
]);

// A finite number, else 0.
export function pageNumber(value) {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

function flag(value) {
  return value === true || value === 1 || value === 'true';
}

function text(value) {
  return typeof value === 'string' ? value : typeof value === 'number' && Number.isFinite(value) ? String(value) : '';
}

export function defaultTaskCenterData() {
  return {
    points: { current: 0, total: 0 },
    dailyTasks: [],
    weeklyTasks: [],
    achievementTasks: [],
    promotionTasks: [],
  };
}

// The answer of the task list with every member of the right type.
export function normalizeTaskCenterData(raw) {
  const data = defaultTaskCenterData();
  if (!isObject(raw)) return data;
  if (isObject(raw.points))
    data.points = { current: pageNumber(raw.points.current), total: pageNumber(raw.points.total) };
  for (const { list } of TASK_CENTER_SECTION_DEFS) {
    if (Array.isArray(raw[list])) data[list] = raw[list].filter(isObject);
  }
  return data;
}

export function allTasks(data) {
  return TASK_CENTER_SECTION_DEFS.flatMap(({ key, list }) =>
    (data[list] || []).map((task) => ({ task, section: key })),
  );
}

// The sections that have tasks, in their fixed order.
export function visibleSections(data) {
  return TASK_CENTER_SECTION_DEFS.filter(({ list }) => (data[list] || []).length > 0).map(({ key, label, list }) => ({
    key,
    label,
    tasks: data[list],
    count: data[list].length,
  }));
}

// The active tab when it still has tasks, else the first section's, else null.
export function chooseTab(data, active) {
  const sections = visibleSections(data);
  if (sections.some((s) => s.key === active)) return active;
  return sections.length ? sections[0].key : null;
}

export function taskId(task) {
  return text(task && task.taskId);
}
export function taskCode(task) {
  return text(task && task.taskCode) || taskId(task);
}
export function taskName(task) {
  return text(task && task.taskName).trim() ? text(task.taskName) : '未命名任务';
}
export function isDailySign(task) {
  return taskId(task) === DAILY_SIGN_TASK_ID;
}
export function isClaimMode(task) {
  return Boolean(task) && task.rewardIssueMode === 'claim';
}
export function isPromotionTask(task, section) {
  return section === 'promotion' || pageNumber(task && task.taskType) === PROMOTION_TASK_TYPE;
}

// 0 under review, 1 approved, 2 rejected, 3 withdrawn; anything else: none (null).
export function submissionStatus(task) {
  const value = task ? task.submissionStatus : undefined;
  return typeof value === 'number' && [0, 1, 2, 3].includes(value) ? value : null;
}

export function taskProgress(task) {
  const target = Math.max(1, pageNumber(task && task.target));
  const progress = Math.min(target, Math.max(0, pageNumber(task && task.progress)));
  return { progress, target, percent: Math.round((progress / target) * 100), text: `${progress}/${target}` };
}

export function taskRewardText(task) {
  return `+${pageNumber(task && task.rewardPoints)} 积分`;
}

export function taskIcon(task, section) {
  const kind = text(task && task.iconType);
  if (TASK_ICON_KINDS.includes(kind)) return kind;
  return SECTION_ICONS[section] || 'sign';
}

// The status badge: {text, tone} with tone done, claimable, pending or progress.
export function taskStatusBadge(task, section) {
  if (flag(task.claimed)) return { text: '已领取', tone: 'done' };
  if (flag(task.completed))
    return isClaimMode(task) ? { text: '可领取', tone: 'claimable' } : { text: '已完成', tone: 'done' };
  const status = submissionStatus(task);
  if (isPromotionTask(task, section) && status !== null) return { ...SUBMISSION_BADGES[status] };
  if (isDailySign(task)) return { text: '待签到', tone: 'pending' };
  return { text: '进行中', tone: 'progress' };
}

export function taskJumpTarget(task) {
  const ext = task && isObject(task.extConfig) ? task.extConfig : {};
  const path = typeof ext.linkPath === 'string' ? ext.linkPath.trim() : '';
  if (path) return path;
  return typeof ext.linkUrl === 'string' ? ext.linkUrl.trim() : '';
}

// The action button: {label, action (sign, claim, promotion, go or null),
// primary, disabled}.
export function taskAction(task, section) {
  const promotion = isPromotionTask(task, section);
  const open = (label) => ({ label, action: 'promotion', primary: false, disabled: false });
  const off = (label) => ({ label, action: null, primary: false, disabled: true });
  if (flag(task.claimed)) return promotion ? open('查看记录') : off('已领取');
  if (isDailySign(task)) {
    return flag(task.completed)
      ? off('今日已签到')
      : { label: '去签到', action: 'sign', primary: true, disabled: false };
  }
  if (flag(task.completed)) {
    if (isClaimMode(task)) return { label: '领取奖励', action: 'claim', primary: true, disabled: false };
    return promotion ? open('查看记录') : off('已完成');
  }
  if (promotion) {
    const status = submissionStatus(task);
    if (status === 0 || status === 1 || task.canSubmit === false) return open('查看记录');
    if (status === 2 || status === 3) return open('重新提交');
    return open('去完成');
  }
  if (taskJumpTarget(task)) return { label: '去完成', action: 'go', primary: false, disabled: false };
  return off('进行中');
}

// One card's content; `busy` marks the task whose action runs.
export function taskCard(task, section, busyCode = '') {
  const busy = Boolean(busyCode) && (taskId(task) === busyCode || taskCode(task) === busyCode);
  const action = taskAction(task, section);
  return {
    id: taskId(task),
    code: taskCode(task),
    name: taskName(task),
    desc: text(task.taskDesc),
    icon: taskIcon(task, section),
    badge: taskStatusBadge(task, section),
    reward: taskRewardText(task),
    progress: taskProgress(task),
    action: busy ? { ...action, label: '处理中…', disabled: true } : action,
    busy,
  };
}

// The third cell of the points card.
export function taskCenterSummary(data) {
  const entries = allTasks(data);
  if (entries.length === 0) return '当前平台还没有配置任务。';
  const parts = [];
  const daily = data.dailyTasks || [];
  if (daily.length) {
    const done = daily.filter((t) => flag(t.completed) || flag(t.claimed)).length;
    parts.push(`今日任务 ${done}/${daily.length} 已完成`);
  }
  const waiting = entries.filter(({ task }) => flag(task.completed) && !flag(task.claimed) && isClaimMode(task)).length;
  parts.push(waiting > 0 ? `${waiting} 项奖励待领取` : `共 ${entries.length} 项任务`);
  return parts.join(' · ');
}

export const TASK_CENTER_SIGNED_OUT_SUMMARY = '登录后即可签到、做任务和领取积分。';

// What the view shows for a view state: {mode, points, summary, sections,
// activeTab, cards}. mode: signed-out, loading, error, empty (no section),
// empty-tab (the active list is empty) or list.
export function taskCenterView(viewState, hasSession) {
  const data = viewState.data || defaultTaskCenterData();
  const points = {
    current: pageNumber(data.points && data.points.current),
    total: pageNumber(data.points && data.points.total),
  };
  const summary = hasSession && viewState.loaded ? taskCenterSummary(data) : TASK_CENTER_SIGNED_OUT_SUMMARY;
  const base = { points, summary, sections: [], activeTab: null, cards: [], error: '' };
  if (!hasSession) return { ...base, mode: 'signed-out' };
  if (!viewState.loaded && viewState.loading) return { ...base, mode: 'loading' };
  if (!viewState.loaded && viewState.error) return { ...base, mode: 'error', error: viewState.error };
  const sections = visibleSections(data);
  if (!sections.length) return { ...base, mode: viewState.loaded ? 'empty' : 'loading' };
  const activeTab = chooseTab(data, viewState.activeTab);
  const section = sections.find((s) => s.key === activeTab);
  const cards = section.tasks.map((task) => taskCard(task, activeTab, viewState.busyTaskCode));
  return { ...base, mode: cards.length ? 'list' : 'empty-tab', sections, activeTab, cards };
}

// Reward toasts: an answer carrying `points` above 0 names them.
export function signInToast(answer) {
  const n = pageNumber(answer && answer.points);
  return n > 0 ? `签到成功，获得 ${n} 积分` : '签到成功';
}

export function claimToast(answer) {
  const n = pageNumber(answer && answer.points);
  return n > 0 ? `领取成功，获得 ${n} 积分` : '奖励领取成功';
}

// Where a jump target leads: {kind, target} with kind empty, url, store,
// stats, local, here or unsupported.
export function resolveTaskJump(target) {
  const value = typeof target === 'string' ? target.trim() : '';
  if (!value) return { kind: 'empty', target: value };
  if (/^[a-z][a-z0-9+.-]*:\/\//i.test(value)) {
    // Only web addresses go to the system browser.
    return { kind: /^https?:\/\//i.test(value) ? 'url' : 'unsupported', target: value };
  }
  const name = value.replace(/^nav:/i, '').toLowerCase();
  if (name === 'store') return { kind: 'store', target: value };
  if (name === 'stats') return { kind: 'stats', target: value };
  if (name === 'cursor' || name === 'local') return { kind: 'local', target: value };
  if (name === 'tasks' || name === 'task-center') return { kind: 'here', target: value };
  return { kind: 'unsupported', target: value };
}

export const TASK_JUMP_MESSAGES = Object.freeze({
  empty: '请先在客户端完成对应操作，任务进度会自动更新。',
  here: '当前已经在任务中心，完成任务后进度会自动更新。',
  unsupported: '暂不支持的任务跳转地址：',
});
