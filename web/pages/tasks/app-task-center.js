// The task center view of the main window: wires the view state
// (pages/tasks/task-center-controller) to the bridge, the page shell and the
// router, and draws it with pages/tasks/app-task-render. Classic script; the
// two modules load at once and the view draws as soon as they are there.
'use strict';

var taskCenter = null;
var taskCenterState = null;
var taskCenterModel = null;

function taskCenterSessionKey() {
  const session = state && state.session;
  if (!session || typeof session !== 'object') return '';
  return typeof session.token === 'string' && session.token ? session.token : 'session';
}

function taskCenterNavigate(kind) {
  if (kind === 'store') {
    lastStoreKind = 'cursor';
    const tab = $('tab-store');
    if (tab) tab.click();
  } else if (kind === 'stats') {
    const tab = $('tab-stats');
    if (tab) tab.click();
  } else if (kind === 'local') {
    lastProductKind = 'cursor';
    const tab = $('tab-local');
    if (tab) tab.click();
  }
}

function taskCenterHost() {
  return {
    sessionKey: taskCenterSessionKey,
    isVisible: () => viewModes().taskCenter,
    getTaskCenter: () => api.getTaskCenter(),
    signIn: () => api.signInTaskCenter(),
    claim: (code) => api.claimTaskReward(code),
    refreshSnapshot: () => refreshState(),
    applyPoints: ({ current, total }) => {
      if (!state || !state.session || typeof state.session !== 'object') return;
      state.session.points = current;
      state.session.totalEarnedPoints = total;
      callIfDefined('renderAccount');
    },
    render: () => renderTaskCenter(),
    toast: (message, kind) => showToast(message, kind),
    status: (text) => setStatus(text),
    errorText: (error) => errorMessage(error),
    openLogin: () => {
      if (typeof window.showLoginModal === 'function') window.showLoginModal();
      else showToast('请先登录', 'error');
    },
    openPromotion: (task) => openTaskCenterPromotion(task),
    navigate: taskCenterNavigate,
    openExternal: (url) => openExternalUrl(url),
    now: () => Date.now(),
    defer: (fn) => setTimeout(fn, 0),
  };
}

var taskCenterReady = Promise.all([
  import('/pages/tasks/task-center-model.js'),
  import('/pages/tasks/task-center-controller.js'),
]).then(([model, controller]) => {
  taskCenterModel = model;
  taskCenter = controller.createTaskCenter(taskCenterHost());
  taskCenterState = taskCenter.state;
  renderTaskCenter();
  return taskCenter;
});
taskCenterReady.catch((error) => {
  if (api && api.reportError) api.reportError(`任务中心加载失败：${error && error.message ? error.message : error}`);
});

function renderTaskCenter() {
  const root = $('task-center-section');
  if (!taskCenter || !root) return;
  taskCenter.sync();
  const view = taskCenterModel.taskCenterView(taskCenter.state, taskCenter.state.sessionKey !== '');
  drawTaskCenter(root, view, {
    refresh: () => taskCenter.refresh(),
    retry: () => taskCenter.refresh(),
    login: () => taskCenterHost().openLogin(),
    selectTab: (key) => taskCenter.selectTab(key),
    action: (action, id) => handleTaskCenterTaskAction(action, id),
  });
}

function openTaskCenterPage() {
  if (taskCenter) taskCenter.open();
  else
    taskCenterReady.then(
      (center) => center.open(),
      () => {},
    );
}

function loadTaskCenterData(options) {
  return taskCenter ? taskCenter.load(options || {}) : Promise.resolve();
}

function handleTaskCenterTaskAction(action, id) {
  return taskCenter ? taskCenter.handleAction(action, id) : Promise.resolve();
}

// The promotion dialog's script (loaded after this one) replaces this.
function openTaskCenterPromotion() {
  showToast('推广任务暂不可用，请稍后再试。', 'error');
}
