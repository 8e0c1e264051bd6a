// The reminder clock's commands: each a function of the state, the command's
// value and the time, that throws the page's error text when it cannot be
// done.

import { isObject } from '../../utils/values.js';
import {
  FOCUS_ERRORS,
  MAX_TASKS,
  normalizeConfig,
  normalizeTask,
  randomChars,
  scheduledAt,
} from './focus-timer-rules.js';
import { clearAlert } from './focus-timer-state.js';

export function findTask(s, value) {
  const id = isObject(value) && typeof value.id === 'string' ? value.id : null;
  const task = id === null ? null : s.tasks.find((x) => x.id === id);
  if (!task) throw new Error(FOCUS_ERRORS.missing);
  return task;
}

// Changing one of these fields schedules the task afresh.
const RESCHEDULING = ['type', 'intervalMinutes', 'dailyTime', 'enabled'];

export const FOCUS_ACTIONS = Object.freeze({
  configure(s, value) {
    s.config = normalizeConfig(value, s.config);
  },
  addTask(s, value, t) {
    if (s.tasks.length >= MAX_TASKS) throw new Error(FOCUS_ERRORS.tooMany);
    const fields = isObject(value) ? value : {};
    const task = normalizeTask(
      {
        ...fields,
        id: `task-${t.toString(36)}-${randomChars(s.random, 4)}`,
        nextAt: 0,
        lastTriggeredAt: 0,
        completedCount: 0,
      },
      s.random,
    );
    task.nextAt = task.enabled ? scheduledAt(task, t) : 0;
    s.tasks.push(task);
  },
  updateTask(s, value, t) {
    const task = findTask(s, value);
    const fields = isObject(value.fields) ? value.fields : {};
    const next = normalizeTask({ ...task, ...fields, id: task.id }, s.random);
    const reschedule = RESCHEDULING.some((key) => fields[key] !== undefined && next[key] !== task[key]);
    next.nextAt = reschedule ? (next.enabled ? scheduledAt(next, t) : 0) : task.nextAt;
    next.lastTriggeredAt = task.lastTriggeredAt;
    next.completedCount = task.completedCount;
    Object.assign(task, next);
  },
  toggleTask(s, value, t) {
    const task = findTask(s, value);
    task.enabled = typeof value.enabled === 'boolean' ? value.enabled : !task.enabled;
    task.nextAt = task.enabled ? scheduledAt(task, t) : 0;
  },
  resetTask(s, value, t) {
    const task = findTask(s, value);
    task.enabled = true;
    task.nextAt = scheduledAt(task, t);
  },
  deleteTask(s, value) {
    const task = findTask(s, value);
    s.tasks = s.tasks.filter((x) => x !== task);
    if (s.alert && s.alert.taskId === task.id) clearAlert(s);
  },
  completeAlert(s, value) {
    const given = isObject(value) && typeof value.taskId === 'string' && value.taskId ? value.taskId : null;
    const task = findTask(s, { id: given || (s.alert ? s.alert.taskId : null) });
    task.completedCount += 1;
    for (let i = s.history.length - 1; i >= 0; i -= 1) {
      const entry = s.history[i];
      if (entry.taskId === task.id && !entry.done) {
        entry.done = true;
        break;
      }
    }
    clearAlert(s);
  },
  dismissAlert(s) {
    clearAlert(s);
  },
});

export const isFocusAction = (action) => typeof action === 'string' && Object.hasOwn(FOCUS_ACTIONS, action);

// The alert's task still lets the cat hold the sign.
export function signQualifies(s) {
  if (!s.alert) return false;
  const task = s.tasks.find((x) => x.id === s.alert.taskId);
  return Boolean(task && task.showOnCat && s.config.showOverlay && s.config.catReminder);
}
