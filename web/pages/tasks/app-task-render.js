// The task center's markup: the view's frame (title, points card, tabs,
// list), the notices and one card per task, drawn from the view that
// pages/tasks/task-center-model answers. Classic script: uses the page
// shell's `el`, `button` and `loadingBlock`.
'use strict';

var TASK_ICON_GLYPHS = {
  sign: '签',
  app: '用',
  store: '店',
  cursor: '标',
  stats: '统',
  weekly: '周',
  achievement: '成',
  promotion: '推',
};

// Builds the frame once; answers its parts.
function taskCenterFrame(root, handlers) {
  if (root.__taskFrame && root.__taskFrame.head.isConnected) return root.__taskFrame;
  root.textContent = '';
  const head = el('header', 'task-center-head');
  const titles = el('div', 'task-center-titles');
  titles.append(el('h1', '', '任务中心'), el('p', 'subtitle', '完成每日、周常和成就任务，领取积分兑换鼠标主题。'));
  const refresh = button('刷新', 'ghost-button task-center-refresh', () => handlers.refresh());
  refresh.id = 'task-center-refresh';
  head.append(titles, refresh);

  const card = el('div', 'task-points-card');
  const cell = (label, hint, id, initial, extra) => {
    const node = el('div', `task-points-cell${extra ? ` ${extra}` : ''}`);
    const value = el('strong', 'task-points-value', initial);
    value.id = id;
    node.append(el('span', 'task-points-label', label), value, el('small', 'task-points-hint', hint));
    card.append(node);
    return value;
  };
  const current = cell('当前积分', '可用于兑换喜欢的鼠标主题', 'task-points-current', '0');
  const total = cell('累计获得', '每一次完成，都有收获', 'task-points-total', '0');
  const summary = cell(
    '任务进度',
    '完成任务后，记得领取奖励',
    'task-points-summary',
    '登录后即可签到、做任务和领取积分。',
    'is-summary',
  );

  const tabs = el('div', 'task-center-tabs');
  tabs.id = 'task-center-tabs';
  tabs.setAttribute('role', 'tablist');
  tabs.addEventListener('click', (event) => {
    const tab = event.target instanceof Element ? event.target.closest('[data-tab]') : null;
    if (tab) handlers.selectTab(tab.dataset.tab);
  });
  const list = el('div', 'task-center-list');
  list.id = 'task-center-list';
  list.addEventListener('click', (event) => {
    const target = event.target instanceof Element ? event.target.closest('button[data-action]') : null;
    if (!target || target.disabled) return;
    const cardNode = target.closest('[data-task-id]');
    handlers.action(target.dataset.action, cardNode ? cardNode.dataset.taskId : '');
  });
  root.append(head, card, tabs, list);
  root.__taskFrame = { head, refresh, current, total, summary, tabs, list };
  return root.__taskFrame;
}

function taskNotice(title, message, action) {
  const box = el('div', 'task-center-notice');
  box.append(el('strong', 'task-notice-title', title));
  if (message) box.append(el('p', 'task-notice-text', message));
  if (action) box.append(action);
  return box;
}

function taskCardNode(card) {
  const classes = ['task-card'];
  if (card.badge.tone === 'done') classes.push('is-done');
  if (card.badge.tone === 'claimable') classes.push('is-claimable');
  if (card.busy) classes.push('is-busy');
  const node = el('article', classes.join(' '));
  node.dataset.taskId = card.id || card.code;

  const icon = el('div', `task-icon task-icon-${card.icon}`, TASK_ICON_GLYPHS[card.icon] || '');
  icon.setAttribute('aria-hidden', 'true');

  const main = el('div', 'task-main');
  const title = el('div', 'task-title');
  title.append(el('strong', 'task-name', card.name), el('span', `task-badge tone-${card.badge.tone}`, card.badge.text));
  main.append(title);
  if (card.desc) main.append(el('p', 'task-desc', card.desc));

  const side = el('div', 'task-side');
  const act = button(card.action.label, `task-action ${card.action.primary ? 'primary-button' : 'ghost-button'}`);
  if (card.action.action) act.dataset.action = card.action.action;
  act.disabled = Boolean(card.action.disabled);
  side.append(el('span', 'task-reward', card.reward), act);

  const progress = el('div', 'task-progress');
  const bar = el('div', 'task-progress-bar');
  bar.setAttribute('role', 'progressbar');
  bar.setAttribute('aria-valuemin', '0');
  bar.setAttribute('aria-valuemax', '100');
  bar.setAttribute('aria-valuenow', String(card.progress.percent));
  const fill = el('span', 'task-progress-fill');
  fill.style.width = `${card.progress.percent}%`;
  bar.append(fill);
  progress.append(
    el('span', 'task-progress-label', '完成进度'),
    bar,
    el('span', 'task-progress-text', card.progress.text),
  );

  node.append(icon, main, side, progress);
  return node;
}

// Draws `view` (taskCenterView's answer) into the section.
function drawTaskCenter(root, view, handlers) {
  const frame = taskCenterFrame(root, handlers);
  frame.current.textContent = String(view.points.current);
  frame.total.textContent = String(view.points.total);
  frame.summary.textContent = view.summary;

  frame.tabs.textContent = '';
  frame.tabs.hidden = view.sections.length === 0;
  for (const section of view.sections) {
    const tab = button('', `task-tab${section.key === view.activeTab ? ' active' : ''}`);
    tab.dataset.tab = section.key;
    tab.setAttribute('role', 'tab');
    tab.setAttribute('aria-selected', String(section.key === view.activeTab));
    tab.append(el('span', 'task-tab-label', section.label), el('span', 'task-tab-count', String(section.count)));
    frame.tabs.append(tab);
  }

  const list = frame.list;
  list.textContent = '';
  list.classList.toggle(
    'is-busy',
    view.cards.some((c) => c.busy),
  );
  switch (view.mode) {
    case 'signed-out':
      list.append(
        taskNotice(
          '登录后开始做任务',
          '签到、完成任务可以获得积分，积分可用于兑换鼠标主题。',
          button('去登录', 'primary-button task-login', () => handlers.login()),
        ),
      );
      break;
    case 'loading':
      list.append(loadingBlock('正在加载任务，请稍候…'));
      break;
    case 'error':
      list.append(
        taskNotice(
          '任务加载失败',
          view.error,
          button('重新加载', 'ghost-button task-retry', () => handlers.retry()),
        ),
      );
      break;
    case 'empty':
      list.append(taskNotice('当前还没有可展示的任务'));
      break;
    case 'empty-tab':
      list.append(taskNotice('该分类暂无任务', '稍后再来看看，新的任务会第一时间出现在这里。'));
      break;
    default:
      for (const card of view.cards) list.append(taskCardNode(card));
  }
}
