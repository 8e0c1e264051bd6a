// Building blocks of the reminder clock's settings view. `v` is the view's
// context: {doc, state, el, icon, setText, switches, run, showMessage,
// selectTab, currentDays}, filled by createFocusView.

import { createFocusIconSvg } from './focus-icons.js';
import { FOCUS_MESSAGES } from './focus-view-model.js';
import { lockSettings } from './settings-save.js';

const SALARY_FIELDS = ['dailySalary', 'workStart', 'workEnd', 'workDays'];
const PAYDAY_FIELDS = ['paydayDay', 'monthlySalary'];
import { elementBuilder } from '../../utils/dom.js';

export function viewKit(doc) {
  return {
    el: elementBuilder(doc),
    icon: (key, size = 14) => createFocusIconSvg(key, size, doc),
    setText: (node, text) => {
      if (node.textContent !== text) node.textContent = text;
    },
  };
}

// A switch row that stores `field` of the settings when changed.
export function toggle(v, label, field) {
  const { el } = v;
  const input = el('input', { type: 'checkbox', class: 'focus-switch-input', role: 'switch', 'data-field': field });
  input.addEventListener('change', () => v.run('configure', { [field]: input.checked }));
  const row = el(
    'label',
    { class: 'focus-switch' },
    el('span', { text: label }),
    input,
    el('span', { class: 'focus-switch-track', 'aria-hidden': 'true' }),
  );
  v.switches.push({ field, input });
  return row;
}

export function fold(v, title, summary, open, ...content) {
  const { el } = v;
  const summaryText = el('span', { class: 'focus-fold-summary', text: summary });
  const details = el(
    'details',
    { class: 'focus-fold', open },
    el('summary', {}, el('span', { class: 'focus-fold-title', text: title }), summaryText),
    ...content,
  );
  return { details, summaryText };
}

export function field(v, label, input, extra = {}) {
  const { el } = v;
  return el(
    'label',
    { class: `focus-field${extra.class ? ` ${extra.class}` : ''}` },
    el('span', { class: 'focus-field-label', text: label }),
    input,
  );
}

// The banner of a due reminder with its two answers. → { box, paint(alert) }
export function buildAlert(v) {
  const { el, icon, setText, state } = v;
  const alertIcon = el('span', { class: 'focus-alert-icon' });
  const alertTitle = el('strong', { class: 'focus-alert-title' });
  const alertText = el('span', { class: 'focus-alert-text' });
  const box = el(
    'div',
    { class: 'focus-alert', role: 'alert', hidden: true },
    alertIcon,
    el('div', { class: 'focus-alert-body' }, alertTitle, alertText),
    el(
      'div',
      { class: 'focus-alert-actions' },
      el('button', {
        type: 'button',
        class: 'focus-btn focus-btn-primary',
        'data-action': 'complete',
        text: '完成打卡',
        onclick: () =>
          v.run('completeAlert', { taskId: state.snapshot?.activeAlert?.taskId }, FOCUS_MESSAGES.completed),
      }),
      el('button', {
        type: 'button',
        class: 'focus-btn',
        'data-action': 'dismiss',
        text: '知道了',
        onclick: () => v.run('dismissAlert'),
      }),
    ),
  );
  function paint(alert) {
    box.hidden = !alert;
    if (!alert) return;
    if (alertIcon.dataset.icon !== alert.icon) {
      alertIcon.dataset.icon = alert.icon;
      alertIcon.replaceChildren(icon(alert.icon, 20));
    }
    setText(alertTitle, `${alert.title}时间到啦`);
    setText(alertText, alert.text);
  }
  return { box, paint };
}

// The tab list over `panels` (key → panel, filled by the caller before the
// first select); arrow keys, Home and End move between the tabs.
// → { list, select(key, focusTab) }
export function buildTabs(v, entries, panels) {
  const { el } = v;
  const tabs = entries.map((t) => ({
    ...t,
    button: el('button', {
      type: 'button',
      role: 'tab',
      class: 'focus-tab',
      id: `focus-tab-${t.key}`,
      'aria-controls': `focus-panel-${t.key}`,
      text: t.label,
    }),
  }));
  const list = el(
    'div',
    { class: 'focus-tabs', role: 'tablist' },
    tabs.map((t) => t.button),
  );
  function select(key, focusTab = false) {
    for (const t of tabs) {
      const on = t.key === key;
      t.button.setAttribute('aria-selected', String(on));
      t.button.tabIndex = on ? 0 : -1;
      panels[t.key].hidden = !on;
      if (on && focusTab) t.button.focus();
    }
  }
  tabs.forEach((t, i) => {
    t.button.addEventListener('click', () => select(t.key));
    t.button.addEventListener('keydown', (event) => {
      const moves = { ArrowLeft: i - 1, ArrowRight: i + 1, Home: 0, End: tabs.length - 1 };
      if (!(event.key in moves)) return;
      event.preventDefault();
      select(tabs[(moves[event.key] + tabs.length) % tabs.length].key, true);
    });
  });
  return { list, select };
}

// The status line: a notice clears itself after `ms`, an error stays.
// → showMessage(text, isError)
export function feedbackLine(state, feedback, { setTimer, clearTimer, ms }) {
  return function showMessage(text, isError = false) {
    if (state.messageTimer !== null) clearTimer(state.messageTimer);
    state.messageTimer = null;
    feedback.textContent = text;
    feedback.classList.toggle('is-error', Boolean(isError));
    if (!isError && text) {
      state.messageTimer = setTimer(() => {
        state.messageTimer = null;
        if (feedback.textContent === text) feedback.textContent = '';
      }, ms);
    }
  };
}

// One command at a time with the view locked; the answer is the new
// snapshot, and saved settings fields stop counting as edited.
// → run(action, value, success, after)
export function commandRunner(state, { root, controlFocus, showMessage, paint }) {
  return async function run(action, value, success, after) {
    if (state.busy) return;
    state.busy = true;
    const unlock = lockSettings(root);
    showMessage('');
    try {
      const snapshot = await controlFocus(action, value);
      state.snapshot = snapshot;
      if (action === 'configure' && value) {
        for (const name of [...SALARY_FIELDS, ...PAYDAY_FIELDS]) {
          if (!(name in value)) continue;
          if (name === 'workDays') {
            state.daysEdited = false;
            state.draftDays = null;
          } else state.edited.delete(name);
        }
        state.keys.config = null;
      }
      if (after) after(snapshot);
      if (success) showMessage(success);
    } catch (error) {
      showMessage(error && error.message ? error.message : FOCUS_MESSAGES.failed, true);
      state.keys.config = null;
    } finally {
      paint();
      unlock();
      state.busy = false;
    }
  };
}
