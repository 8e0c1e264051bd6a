// The task center's view state and its actions, apart from the page: loading
// the task list (one load at a time, answers of older requests dropped),
// forgetting everything when the session changes, signing in, claiming
// rewards and following a task's jump target. Everything outside (the bridge,
// toasts, the router, the clock, the next-turn scheduler) comes from `host`:
//
//   sessionKey()        the snapshot's session placeholder, "" without one
//   isVisible()         the task center is the view on screen
//   getTaskCenter(), signIn(), claim(taskCode)   the bridge methods
//   refreshSnapshot()   re-read the application state (and re-render)
//   applyPoints({current, total})  the page's copy of the session follows them
//   render()            draw the view from `state`
//   toast(message, kind), status(text), errorText(error)
//   openLogin(), openPromotion(task), navigate(kind: store|stats|local), openExternal(url)
//   now(), defer(fn)

import {
  TASK_JUMP_MESSAGES,
  allTasks,
  chooseTab,
  claimToast,
  defaultTaskCenterData,
  normalizeTaskCenterData,
  resolveTaskJump,
  signInToast,
  taskCode,
  taskId,
  taskJumpTarget,
} from './task-center-model.js';

export function createTaskCenterState() {
  return {
    data: defaultTaskCenterData(),
    activeTab: null,
    sessionKey: '',
    loading: false,
    loaded: false,
    error: '',
    busyTaskCode: '',
    loadedAt: 0,
    requestId: 0,
  };
}

// "去完成": where the task's jump target leads.
function jumpTo(host, task) {
  const where = resolveTaskJump(taskJumpTarget(task));
  switch (where.kind) {
    case 'empty':
      host.toast(TASK_JUMP_MESSAGES.empty);
      break;
    case 'url':
      host.openExternal(where.target);
      break;
    case 'here':
      host.status(TASK_JUMP_MESSAGES.here);
      break;
    case 'store':
    case 'stats':
    case 'local':
      host.navigate(where.kind);
      break;
    default:
      host.toast(`${TASK_JUMP_MESSAGES.unsupported}${where.target}`);
  }
}

export function createTaskCenter(host) {
  const state = createTaskCenterState();
  let loadScheduled = false;

  function currentKey() {
    const key = host.sessionKey();
    return typeof key === 'string' ? key : '';
  }

  // A new, another or no session: forget the view and every request in flight.
  function syncSession() {
    const key = currentKey();
    if (key === state.sessionKey) return false;
    state.sessionKey = key;
    state.data = defaultTaskCenterData();
    state.activeTab = null;
    state.loading = false;
    state.loaded = false;
    state.error = '';
    state.busyTaskCode = '';
    state.requestId += 1;
    return true;
  }

  // Part of every render: the session check, then one silent load on the
  // next turn when the view is shown and has nothing yet. A failed first load
  // waits for the user (重新加载, 刷新 or opening the view again): retrying
  // on every render would ask the server without end.
  function sync() {
    syncSession();
    if (loadScheduled || !state.sessionKey || state.loaded || state.loading || state.error || !host.isVisible()) return;
    loadScheduled = true;
    host.defer(() => {
      loadScheduled = false;
      syncSession();
      if (state.sessionKey && !state.loaded && !state.loading && !state.error && host.isVisible())
        load({ silent: true });
    });
  }

  async function load({ silent = false } = {}) {
    syncSession();
    if (!state.sessionKey || state.loading) return;
    const id = ++state.requestId;
    state.loading = true;
    if (!state.loaded) state.error = '';
    host.render();
    let answer;
    try {
      answer = await host.getTaskCenter();
    } catch (error) {
      if (id !== state.requestId) return;
      state.loading = false;
      state.error = host.errorText(error);
      if (!silent) host.toast(`任务中心加载失败：${state.error}`, 'error');
      host.render();
      return;
    }
    if (id !== state.requestId) return;
    state.loading = false;
    state.data = normalizeTaskCenterData(answer);
    state.loaded = true;
    state.error = '';
    state.loadedAt = host.now();
    state.activeTab = chooseTab(state.data, state.activeTab);
    host.applyPoints({ ...state.data.points });
    host.render();
  }

  function open() {
    sync();
    if (state.loaded || state.error) load({ silent: true });
  }

  function refresh() {
    syncSession();
    if (!state.sessionKey) {
      host.openLogin();
      return;
    }
    load({ silent: false });
  }

  function selectTab(key) {
    state.activeTab = chooseTab(state.data, key);
    host.render();
  }

  function findTask(id) {
    const key = String(id == null ? '' : id);
    if (!key) return null;
    return (
      allTasks(state.data).find(({ task }) => taskId(task) === key) ||
      allTasks(state.data).find(({ task }) => taskCode(task) === key) ||
      null
    );
  }

  async function handleAction(action, id) {
    if (state.busyTaskCode) return;
    const found = findTask(id);
    if (!found) return;
    const { task } = found;
    if (action === 'promotion') {
      host.openPromotion(task);
      return;
    }
    if (action === 'go') {
      jumpTo(host, task);
      return;
    }
    if (action !== 'sign' && action !== 'claim') return;
    syncSession();
    if (!state.sessionKey) {
      host.openLogin();
      return;
    }
    const key = state.sessionKey;
    state.busyTaskCode = taskCode(task);
    host.render();
    try {
      if (action === 'sign') host.toast(signInToast(await host.signIn()), 'success');
      else host.toast(claimToast(await host.claim(taskId(task))), 'success');
      try {
        await host.refreshSnapshot();
      } catch (_) {
        /* the panel keeps its points */
      }
      if (currentKey() === key) await load({ silent: true });
    } catch (error) {
      host.toast(host.errorText(error), 'error');
    } finally {
      if (state.sessionKey === key) state.busyTaskCode = '';
      host.render();
    }
  }

  return { state, sync, load, open, refresh, selectTab, handleAction, findTask };
}
