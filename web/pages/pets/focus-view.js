// The reminder clock's settings view: two tabs, "定时提醒" (tasks, the
// alert banner and the history) and "薪水倒计时" (the live salary read-out,
// salary settings and payday). It polls the timer's snapshot once a second
// while visible, runs one command at a time with the view locked, and paints
// the salary and the countdowns live from the snapshot and the clock.
//
// createFocusView({getFocus, controlFocus}, env) → {root, setVisible, dispose}
// mountFocusView(container, bridge, env): the view inside a host page.

import { FOCUS_MESSAGES, salaryView } from './focus-view-model.js';
import { buildAlert, buildTabs, commandRunner, feedbackLine, viewKit } from './focus-view-parts.js';
import { buildTasksTab } from './focus-view-tasks.js';
import { buildSalaryTab } from './focus-view-salary.js';

export const FOCUS_POLL_MS = 1000;
export const FOCUS_PAINT_MS = 60;
export const FOCUS_MESSAGE_MS = 2600;

// The clock, the timers and the document of the view; a test gives its own.
function focusEnv(env) {
  return {
    doc: env.document || globalThis.document,
    now: env.now || (() => Date.now()),
    setTicker: env.setInterval || ((fn, ms) => setInterval(fn, ms)),
    clearTicker: env.clearInterval || ((id) => clearInterval(id)),
    setTimer: env.setTimeout || ((fn, ms) => setTimeout(fn, ms)),
    clearTimer: env.clearTimeout || ((id) => clearTimeout(id)),
    frame: env.requestAnimationFrame || ((fn) => globalThis.requestAnimationFrame(fn)),
    cancelFrame: env.cancelAnimationFrame || ((id) => globalThis.cancelAnimationFrame(id)),
  };
}

// Paints the snapshot: paint() all of it, paintLive() the salary and the
// countdowns from the snapshot and the clock. A configuration is painted
// only when it changed.
function focusPainter(v, { alert, tasksTab, salaryTab, now }) {
  const { state } = v;
  function paintConfig(c) {
    const key = JSON.stringify(c);
    if (key === state.keys.config) return;
    state.keys.config = key;
    for (const { field: name, input } of v.switches) input.checked = c[name] === true;
    tasksTab.paintConfig(c);
    salaryTab.paintConfig(c);
  }

  function paintLive() {
    const snapshot = state.snapshot;
    if (!snapshot) return;
    const t = now();
    const view = salaryView(snapshot.config, t);
    salaryTab.paintLive(snapshot, view, t);
    tasksTab.paintLive(snapshot, view, t);
  }

  function paint() {
    const snapshot = state.snapshot;
    if (!snapshot) return;
    alert.paint(snapshot.activeAlert);
    paintConfig(snapshot.config);
    tasksTab.paintTasks(snapshot.tasks || []);
    tasksTab.paintHistory(snapshot);
    paintLive();
  }

  return { paint, paintLive };
}

// The shell of the view: the state, the tabs and the alert, one command at a
// time, the poll and the paint loop. The tabs are built and painted by
// focus-view-tasks.js and focus-view-salary.js.
export function createFocusView({ getFocus, controlFocus }, env = {}) {
  const { doc, now, setTicker, clearTicker, setTimer, clearTimer, frame, cancelFrame } = focusEnv(env);

  const state = {
    visible: false,
    pending: false,
    busy: false,
    poll: null,
    raf: null,
    lastPaint: -Infinity,
    snapshot: null,
    draftDays: null,
    daysEdited: false,
    keys: { config: null, tasks: null, history: null },
    edited: new Set(),
    messageTimer: null,
    form: { icon: 'water', type: 'interval' },
  };

  const config = () => (state.snapshot && state.snapshot.config) || null;
  const v = {
    doc,
    state,
    ...viewKit(doc),
    switches: [],
    run: (...args) => run(...args),
    showMessage: (...args) => showMessage(...args),
    selectTab: (...args) => selectTab(...args),
    currentDays: () =>
      state.daysEdited && state.draftDays ? state.draftDays : config()?.workDays || [0, 1, 2, 3, 4, 5, 6],
  };
  const { el } = v;

  // --- shell ----------------------------------------------------------------
  const root = el('div', { class: 'focus-view' });
  const feedback = el('div', { class: 'focus-feedback', role: 'status', 'aria-live': 'polite' });

  const alert = buildAlert(v);
  const panels = {};
  const tabs = buildTabs(
    v,
    [
      { key: 'tasks', label: '定时提醒' },
      { key: 'salary', label: '薪水倒计时' },
    ],
    panels,
  );
  const selectTab = tabs.select;

  const tasksTab = buildTasksTab(v);
  const salaryTab = buildSalaryTab(v);
  panels.tasks = tasksTab.panel;
  panels.salary = salaryTab.panel;

  root.append(alert.box, tabs.list, feedback, panels.tasks, panels.salary);
  selectTab('tasks');
  tasksTab.paintForm();

  const { paint, paintLive } = focusPainter(v, { alert, tasksTab, salaryTab, now });
  const showMessage = feedbackLine(state, feedback, { setTimer, clearTimer, ms: FOCUS_MESSAGE_MS });
  const run = commandRunner(state, { root, controlFocus, showMessage, paint: () => paint() });

  // --- refresh and loops ------------------------------------------------------
  async function refresh() {
    if (!state.visible || state.pending || state.busy) return;
    state.pending = true;
    try {
      const snapshot = await getFocus();
      // A command that ran meanwhile has the newer state.
      if (!state.visible || state.busy) return;
      const painted = state.snapshot ? state.snapshot.revision : -Infinity;
      if (snapshot && snapshot.revision >= painted) {
        state.snapshot = snapshot;
        if (feedback.textContent === FOCUS_MESSAGES.offline) showMessage('');
        paint();
      }
    } catch {
      showMessage(FOCUS_MESSAGES.offline, true);
    } finally {
      state.pending = false;
    }
  }

  function loop() {
    state.raf = null;
    if (!state.visible) return;
    const t = now();
    if (t - state.lastPaint >= FOCUS_PAINT_MS) {
      state.lastPaint = t;
      paintLive();
    }
    state.raf = frame(loop);
  }

  function setVisible(flag) {
    const on = Boolean(flag);
    if (on === state.visible) return;
    state.visible = on;
    if (on) {
      refresh();
      state.poll = setTicker(refresh, FOCUS_POLL_MS);
      state.raf = frame(loop);
    } else {
      if (state.poll !== null) clearTicker(state.poll);
      if (state.raf !== null) cancelFrame(state.raf);
      state.poll = null;
      state.raf = null;
    }
  }

  return {
    root,
    setVisible,
    // For a host that removes the view.
    dispose() {
      setVisible(false);
      if (state.messageTimer !== null) clearTimer(state.messageTimer);
      state.messageTimer = null;
    },
  };
}

// The view inside a host page: loads its stylesheet once, appends the view to
// `container` and talks to the main window's bridge. The host shows and hides
// it with `setVisible`.
export function mountFocusView(container, bridge = globalThis.quorvaneApi, env = {}) {
  const doc = container.ownerDocument;
  const href = new URL('./focus-view.css', import.meta.url).href;
  if (![...doc.querySelectorAll('link[rel="stylesheet"]')].some((l) => l.href === href)) {
    doc.head.append(Object.assign(doc.createElement('link'), { rel: 'stylesheet', href }));
  }
  const view = createFocusView(
    {
      getFocus: () => bridge.getBuddyV2Focus(),
      controlFocus: (action, value) => bridge.controlBuddyV2Focus(action, value),
    },
    { document: doc, ...env },
  );
  container.append(view.root);
  return view;
}
