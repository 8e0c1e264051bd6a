// The reminder clock's state and the steps of its clock: one plain object
// (the stored config, tasks and history beside the live alert, the sign the
// cat holds and the change counter) and functions of it and the time.

import {
  ALERT_MS,
  HISTORY_KEEP,
  MISSED_GRACE_MS,
  SAVE_EVERY_MS,
  normalizeFocus,
  scheduledAt,
} from './focus-timer-rules.js';
import { computeNextDailyAt } from './focus-clock.js';

const noop = () => {};
const callback = (fn, fallback) => (typeof fn === 'function' ? fn : fallback);

// The state made from the timer's options. A reminder missed while the
// program was closed is not replayed; one due within the last minute fires
// at the first tick.
export function createFocusState(options = {}) {
  const now = callback(options.now, () => Date.now());
  const random = callback(options.random, Math.random);
  const save = callback(options.save, noop);
  const onComplete = callback(options.onComplete, noop);
  const onChange = callback(options.onChange, noop);
  const log = callback(options.log, (...args) => console.error(...args));
  const start = now();
  const { config, tasks, history } = normalizeFocus(options.initial, start, random);
  for (const task of tasks) {
    if (task.enabled && (task.nextAt === 0 || task.nextAt < start - MISSED_GRACE_MS))
      task.nextAt = scheduledAt(task, start);
  }
  return {
    config,
    tasks,
    history,
    alert: null,
    sign: false,
    revision: 0,
    lastSave: start,
    disposed: false,
    now,
    random,
    save,
    onComplete,
    onChange,
    log,
  };
}

export const copyConfig = (s) => ({ ...s.config, workDays: [...s.config.workDays] });

// Calls a callback of the page; what it throws is logged, never passed on.
export function safely(s, fn, ...args) {
  try {
    fn(...args);
  } catch (error) {
    s.log(error);
  }
}

export function clearAlert(s) {
  s.alert = null;
  s.sign = false;
}

function stored(s) {
  return {
    config: copyConfig(s),
    tasks: s.tasks.map((t) => ({ ...t })),
    history: s.history.slice(-HISTORY_KEEP).map((e) => ({ ...e })),
  };
}

export function persist(s) {
  s.lastSave = s.now();
  try {
    Promise.resolve(s.save(stored(s))).catch((error) => s.log(error));
  } catch (error) {
    s.log(error);
  }
}

// Counts a change and tells the page.
export function changed(s) {
  s.revision += 1;
  safely(s, s.onChange, s.revision);
}

// The task is due at `t`: schedule its next time, raise its alert and record it.
export function fire(s, task, t) {
  task.lastTriggeredAt = t;
  if (task.type === 'once') {
    task.enabled = false;
    task.nextAt = 0;
  } else {
    task.nextAt = task.type === 'daily' ? computeNextDailyAt(task.dailyTime, t + 1000) : scheduledAt(task, t);
  }
  s.sign = s.config.showOverlay && s.config.catReminder && task.showOnCat;
  s.alert = {
    id: `alert-${t}-${task.id}`,
    taskId: task.id,
    title: task.title,
    icon: task.icon,
    text: task.reminderText,
    triggeredAt: t,
    expiresAt: t + ALERT_MS,
  };
  s.history.push({ at: t, taskId: task.id, title: task.title, icon: task.icon, done: false });
  if (s.history.length > HISTORY_KEEP) s.history.splice(0, s.history.length - HISTORY_KEEP);
  s.revision += 1;
  persist(s);
  safely(s, s.onComplete, { ...task }, { ...s.alert }, copyConfig(s));
  safely(s, s.onChange, s.revision);
}

// One step of the clock: the alert expires, newly enabled tasks get a time,
// due tasks fire, and the state is saved every half minute.
export function tick(s) {
  if (s.disposed) return;
  const t = s.now();
  let scheduled = false;
  let fired = false;
  if (s.alert && t >= s.alert.expiresAt) {
    clearAlert(s);
    scheduled = true;
  }
  for (const task of s.tasks) {
    if (task.enabled && !task.nextAt) {
      task.nextAt = scheduledAt(task, t);
      scheduled = true;
    }
  }
  for (const task of s.tasks) {
    if (task.enabled && task.nextAt > 0 && t >= task.nextAt) {
      fire(s, task, t);
      fired = true;
    }
  }
  if (scheduled && !fired) changed(s);
  else if (!fired && t - s.lastSave >= SAVE_EVERY_MS) persist(s);
}

export const liveAlert = (s, t) => (s.alert && t < s.alert.expiresAt ? { ...s.alert } : null);
