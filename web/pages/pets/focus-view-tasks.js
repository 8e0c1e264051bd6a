// The "定时提醒" tab of the reminder clock's settings view: the add form, the
// reminder settings, the history and the list of reminders with their live
// countdowns. Built in the view's context (see focus-view-parts.js).

import {
  TASK_ICON_OPTIONS,
  TASK_TYPE_OPTIONS,
  QUICK_PRESETS,
  taskRule,
  taskCountdown,
  taskState,
  addTaskValue,
  salaryGlance,
  historyLines,
  taskListKey,
} from './focus-view-model.js';
import { field, fold, toggle } from './focus-view-parts.js';

function buildAddForm(v) {
  const { el, icon, state } = v;
  const iconPicker = el(
    'div',
    { class: 'focus-icon-picker', role: 'radiogroup', 'aria-label': '图标' },
    TASK_ICON_OPTIONS.map((o) =>
      el(
        'button',
        {
          type: 'button',
          role: 'radio',
          class: 'focus-icon-choice',
          'data-icon': o.key,
          title: o.label,
          'aria-label': o.label,
          onclick: () => {
            state.form.icon = o.key;
            paintForm();
          },
        },
        icon(o.key, 16),
        el('span', { text: o.label }),
      ),
    ),
  );
  const titleInput = el('input', {
    type: 'text',
    name: 'title',
    maxlength: '24',
    required: true,
    placeholder: '例如：喝水、吃药、开会',
  });
  const typeSelect = el(
    'select',
    {
      name: 'type',
      onchange: () => {
        state.form.type = typeSelect.value;
        paintForm();
      },
    },
    TASK_TYPE_OPTIONS.map((o) => el('option', { value: o.key, text: o.label })),
  );
  const intervalInput = el('input', {
    type: 'number',
    name: 'intervalMinutes',
    min: '0.1',
    max: '720',
    step: '0.1',
    value: '45',
  });
  const intervalField = field(v, '间隔（分钟）', intervalInput);
  const timeInput = el('input', { type: 'time', name: 'dailyTime', value: '18:00' });
  const timeField = field(v, '提醒时间', timeInput);
  const textInput = el('input', { type: 'text', name: 'reminderText', maxlength: '60' });
  const onCatInput = el('input', { type: 'checkbox', name: 'showOnCat', role: 'switch', checked: true });
  const addForm = el(
    'form',
    { class: 'focus-add-form', novalidate: true },
    el(
      'div',
      { class: 'focus-field' },
      el('span', { class: 'focus-field-label', text: '套用模板' }),
      el(
        'div',
        { class: 'focus-chips' },
        QUICK_PRESETS.map((p) =>
          el('button', {
            type: 'button',
            class: 'focus-chip',
            'data-preset': p.key,
            text: p.button,
            onclick: () => applyPreset(p),
          }),
        ),
      ),
    ),
    el('div', { class: 'focus-field' }, el('span', { class: 'focus-field-label', text: '图标' }), iconPicker),
    field(v, '任务名称', titleInput),
    field(v, '提醒方式', typeSelect),
    intervalField,
    timeField,
    field(v, '到点提醒文案', textInput),
    el(
      'label',
      { class: 'focus-switch' },
      el('span', { text: '在猫头顶显示' }),
      onCatInput,
      el('span', { class: 'focus-switch-track', 'aria-hidden': 'true' }),
    ),
    el('p', { class: 'focus-note', text: '最多可添加 20 项定时提醒' }),
    el('button', { type: 'submit', class: 'focus-btn focus-btn-primary', text: '保存提醒' }),
  );

  function applyPreset(p) {
    state.form.icon = p.icon;
    state.form.type = p.type;
    titleInput.value = p.title;
    intervalInput.value = String(p.intervalMinutes);
    timeInput.value = p.dailyTime;
    textInput.value = p.reminderText;
    paintForm();
  }

  function resetForm() {
    state.form = { icon: 'water', type: 'interval' };
    titleInput.value = '';
    intervalInput.value = '45';
    timeInput.value = '18:00';
    textInput.value = '';
    onCatInput.checked = true;
    paintForm();
  }

  function paintForm() {
    for (const b of iconPicker.children) b.setAttribute('aria-checked', String(b.dataset.icon === state.form.icon));
    typeSelect.value = state.form.type;
    intervalField.hidden = state.form.type === 'daily';
    intervalField.querySelector('.focus-field-label').textContent =
      state.form.type === 'once' ? '时长（分钟）' : '间隔（分钟）';
    timeField.hidden = state.form.type !== 'daily';
  }

  addForm.addEventListener('submit', (event) => {
    event.preventDefault();
    const value = addTaskValue({
      title: titleInput.value,
      icon: state.form.icon,
      type: state.form.type,
      intervalMinutes: intervalInput.value,
      dailyTime: timeInput.value,
      reminderText: textInput.value,
      showOnCat: onCatInput.checked,
    });
    if (!value) {
      titleInput.focus();
      return;
    }
    v.run('addTask', value, `已添加「${value.title}」提醒。`, resetForm);
  });
  return { addForm, paintForm };
}

// One reminder of "我的提醒" with its countdown and its buttons.
function taskCard(v, task) {
  const { el, icon } = v;
  const button = (label, action, value, message, extra = {}) =>
    el('button', {
      type: 'button',
      class: 'focus-btn focus-btn-small',
      'data-action': action,
      text: label,
      ...extra,
      onclick: () => v.run(action, value, message),
    });
  return el(
    'article',
    { class: `focus-task is-${taskState(task)}`, 'data-task': task.id },
    el('span', { class: 'focus-task-icon' }, icon(task.icon, 18)),
    el(
      'div',
      { class: 'focus-task-main' },
      el('strong', { class: 'focus-task-title', text: task.title }),
      el('span', { class: 'focus-task-rule', text: taskRule(task) }),
    ),
    el('span', { class: 'focus-task-countdown', 'data-countdown': task.id }),
    el(
      'div',
      { class: 'focus-task-actions' },
      button(task.enabled ? '暂停' : '开启', 'toggleTask', { id: task.id, enabled: !task.enabled }),
      button('头顶', 'updateTask', { id: task.id, fields: { showOnCat: !task.showOnCat } }, undefined, {
        'aria-pressed': String(task.showOnCat),
      }),
      button('重置', 'resetTask', { id: task.id }, `已重置「${task.title}」倒计时。`),
      button('试提醒', 'triggerTest', { id: task.id }, `小猫已发出「${task.title}」提醒。`),
      button('删除', 'deleteTask', { id: task.id }, `已删除「${task.title}」。`),
    ),
  );
}

// → { panel, paintForm, paintConfig(c), paintTasks(tasks), paintHistory(snapshot), paintLive(snapshot, view, t) }
export function buildTasksTab(v) {
  const { el, icon, setText, state } = v;
  const { addForm, paintForm } = buildAddForm(v);
  const addFold = fold(v, '添加提醒', '套用模板或自定义', true, addForm);
  const reminderFold = fold(
    v,
    '提醒设置',
    '',
    false,
    toggle(v, '小猫动作提醒', 'catReminder'),
    el('p', {
      class: 'focus-note',
      text: '开启「猫头顶显示倒计时」「小猫动作提醒」和该提醒的「头顶」后，小猫才会在到点或试提醒时举牌。',
    }),
  );
  const historyList = el('ul', { class: 'focus-history' });
  const historyFold = fold(v, '提醒记录', '', false, historyList);

  // --- my reminders ------------------------------------------------------------
  const countTotal = el('span', { class: 'focus-count' });
  const countActive = el('span', { class: 'focus-count' });
  const glanceAmount = el('strong', { class: 'focus-glance-amount' });
  const glanceLine = el('span', { class: 'focus-glance-line' });
  const glance = el(
    'div',
    { class: 'focus-glance', role: 'button', tabindex: '0', 'aria-label': '薪水倒计时' },
    el('span', { class: 'focus-glance-icon' }, icon('wallet', 18)),
    el('div', {}, glanceAmount, glanceLine),
  );
  glance.addEventListener('click', () => v.selectTab('salary', true));
  glance.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    v.selectTab('salary', true);
  });
  const taskList = el('div', { class: 'focus-task-list' });
  const myTasks = el(
    'section',
    { class: 'focus-panel' },
    el('header', { class: 'focus-panel-head' }, el('h3', { text: '我的提醒' }), countTotal, countActive),
    glance,
    taskList,
  );

  const panel = el(
    'div',
    { class: 'focus-tab-panel', role: 'tabpanel', id: 'focus-panel-tasks', 'aria-labelledby': 'focus-tab-tasks' },
    el(
      'div',
      { class: 'focus-column' },
      toggle(v, '猫头顶显示倒计时', 'showOverlay'),
      addFold.details,
      reminderFold.details,
      historyFold.details,
    ),
    myTasks,
  );

  function paintTasks(tasks) {
    const key = taskListKey(tasks);
    const active = tasks.filter((t) => t.enabled).length;
    setText(countTotal, `共 ${tasks.length} 项`);
    setText(countActive, `${active} 项进行中`);
    if (key === state.keys.tasks) return;
    state.keys.tasks = key;
    if (!tasks.length) {
      taskList.replaceChildren(
        el(
          'div',
          { class: 'focus-empty' },
          el('strong', { text: '还没有定时提醒' }),
          el('span', { text: '在左侧套用模板或自定义规则，添加你的第一项提醒。' }),
        ),
      );
      return;
    }
    taskList.replaceChildren(...tasks.map((task) => taskCard(v, task)));
  }

  function paintHistory(snapshot) {
    const lines = historyLines(snapshot.history, 6);
    setText(historyFold.summaryText, `今日打卡 ${snapshot.todayDone || 0} 次`);
    const key = JSON.stringify(lines);
    if (key === state.keys.history) return;
    state.keys.history = key;
    historyList.replaceChildren(
      ...(lines.length
        ? lines.map((l) =>
            el(
              'li',
              { class: 'focus-history-item' },
              el('span', { class: 'focus-history-icon' }, icon(l.icon, 14)),
              el('span', { class: 'focus-history-text', text: l.text }),
              el('time', { text: l.time }),
            ),
          )
        : [el('li', { class: 'focus-empty', text: '暂无提醒记录' })]),
    );
  }

  // The salary glance and the countdowns of the listed reminders.
  function paintLive(snapshot, view, t) {
    const g = salaryGlance(view);
    setText(glanceAmount, g.amount);
    setText(glanceLine, g.line);
    const byId = new Map(snapshot.tasks.map((task) => [task.id, task]));
    for (const node of taskList.querySelectorAll('[data-countdown]')) {
      const task = byId.get(node.dataset.countdown);
      if (task) setText(node, taskCountdown(task, t));
    }
  }

  return {
    panel,
    paintForm,
    paintConfig: (c) => setText(reminderFold.summaryText, c.catReminder ? '小猫动作开' : '小猫动作关'),
    paintTasks,
    paintHistory,
    paintLive,
  };
}
