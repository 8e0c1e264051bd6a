// The pet's reminder clock (日常提醒): up to 20 reminder tasks (a repeating
// interval, a daily time or a one-shot countdown), the 25 s alert a due task
// raises, the day's salary earned so far and the days left until payday.
//
// One timer lives in the main window's pet brain, created from the stored
// "pet" section's `focusTimer` value and saving back into it. The clock and
// the random source are injected, so every read-out is exact in tests.

import { createFocusState, fire, persist, safely, tick } from './focus-timer-state.js';
import { overlaySnapshot, snapshot } from './focus-timer-snapshot.js';
import { FOCUS_ACTIONS, findTask, isFocusAction, signQualifies } from './focus-timer-actions.js';
import { FOCUS_ERRORS } from './focus-timer-rules.js';

export {
  FOCUS_DEFAULTS,
  TASK_TYPES,
  TASK_ICON_KEYS,
  MAX_TASKS,
  ALERT_MS,
  HISTORY_KEEP,
  HISTORY_SHOWN,
  SAVE_EVERY_MS,
  MISSED_GRACE_MS,
  FOCUS_ERRORS,
  normalizeWorkDays,
  normalizeTaskIcon,
  normalizeFocus,
} from './focus-timer-rules.js';
export { parseDailyTime, computeNextDailyAt, computePaydayInfo, formatCountdown } from './focus-clock.js';
export { computeDailySalaryInfo } from './focus-salary.js';

// The timer the pet brain holds: the state and its steps (focus-timer-state),
// the read-outs (focus-timer-snapshot) and the command table
// (focus-timer-actions) behind the page's five calls. The rules, the time
// arithmetic and the salary are focus-timer-rules, focus-clock and
// focus-salary.
export function createFocusTimer(options = {}) {
  const s = createFocusState(options);
  const read = () => {
    tick(s);
    const t = s.now();
    return snapshot(s, t, s.now());
  };
  return {
    tick: () => tick(s),
    snapshot: read,
    overlaySnapshot: () => overlaySnapshot(s, s.now()),
    command(action, value) {
      tick(s);
      const t = s.now();
      if (action === 'triggerTest') {
        fire(s, findTask(s, value), t);
        return read();
      }
      if (!isFocusAction(action)) throw new Error(FOCUS_ERRORS.unknown);
      FOCUS_ACTIONS[action](s, value, t);
      if (s.sign && !signQualifies(s)) s.sign = false;
      s.revision += 1;
      persist(s);
      safely(s, s.onChange, s.revision);
      return read();
    },
    dispose() {
      s.disposed = true;
    },
  };
}
