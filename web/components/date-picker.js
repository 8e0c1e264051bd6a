// A themed calendar for date fields: the value lives in a hidden input
// ("YYYY-MM-DD" or empty, with an optional `max`), weeks start on Monday.
//
// A classic script: the block keeps its helpers out of the global scope
// (strict code scopes functions declared in a block), and only
// `window.createDateField` is published. `f` is one field's state.
'use strict';
{
  const WEEKDAYS = ['一', '二', '三', '四', '五', '六', '日'];

  const pad = (n) => String(n).padStart(2, '0');
  const keyOf = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
  function parse(text) {
    if (!/^\d{4}-\d{2}-\d{2}$/.test(text || '')) return null;
    const [y, m, d] = text.split('-').map(Number);
    const date = new Date(y, m - 1, d);
    return keyOf(date) === text ? date : null;
  }
  const today = () => {
    const n = new Date();
    return new Date(n.getFullYear(), n.getMonth(), n.getDate());
  };
  const addDays = (d, n) => new Date(d.getFullYear(), d.getMonth(), d.getDate() + n);
  function addMonths(d, n) {
    const first = new Date(d.getFullYear(), d.getMonth() + n, 1);
    const last = new Date(first.getFullYear(), first.getMonth() + 1, 0).getDate();
    return new Date(first.getFullYear(), first.getMonth(), Math.min(d.getDate(), last));
  }
  const mondayOf = (d) => addDays(d, -((d.getDay() + 6) % 7));

  const bound = (f) => parse(f.input.max);
  const pastBound = (f, d) => {
    const b = bound(f);
    return Boolean(b && d > b);
  };

  function sync(f) {
    const { input, trigger } = f;
    const value = parse(input.value);
    const shown = value ? input.value.split('-').join(' / ') : '';
    trigger.textContent = shown || '选择日期';
    trigger.setAttribute('aria-label', `${f.label}：${shown ? input.value : '未选择'}`);
  }

  function choose(f, value) {
    f.input.value = value;
    sync(f);
    f.input.dispatchEvent(new Event('input', { bubbles: true }));
    f.input.dispatchEvent(new Event('change', { bubbles: true }));
    f.pop.hide(false);
    f.trigger.focus();
  }

  function dayButton(f, d, { first, chosen, now }) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'ui-date-day';
    b.textContent = String(d.getDate());
    b.dataset.date = keyOf(d);
    if (d.getMonth() !== first.getMonth()) b.classList.add('outside');
    if (keyOf(d) === now) b.setAttribute('aria-current', 'date');
    b.setAttribute('aria-pressed', keyOf(d) === chosen ? 'true' : 'false');
    b.disabled = pastBound(f, d);
    b.tabIndex = keyOf(d) === keyOf(f.focus) ? 0 : -1;
    b.addEventListener('click', () => choose(f, keyOf(d)));
    return b;
  }

  // The month of the focused day: six weeks from the Monday on or before the 1st.
  function draw(f) {
    const first = new Date(f.focus.getFullYear(), f.focus.getMonth(), 1);
    f.heading.textContent = `${first.getFullYear()} 年 ${first.getMonth() + 1} 月`;
    f.next.disabled = pastBound(f, new Date(first.getFullYear(), first.getMonth() + 1, 1));
    f.todayButton.disabled = pastBound(f, today());
    f.grid.textContent = '';
    const start = mondayOf(first);
    const days = { first, chosen: f.input.value, now: keyOf(today()) };
    for (let i = 0; i < 42; i += 1) f.grid.append(dayButton(f, addDays(start, i), days));
  }

  const focusCell = (f) => {
    const cell = f.grid.querySelector(`[data-date="${keyOf(f.focus)}"]`);
    if (cell) cell.focus();
  };

  function moveTo(f, d, { month = false } = {}) {
    if (pastBound(f, month ? new Date(d.getFullYear(), d.getMonth(), 1) : d)) return;
    f.focus = d;
    draw(f);
    focusCell(f);
  }

  // The grid's keys: arrows by day and week, Home and End to the week's
  // ends, Page Up and Down by month, Escape closes.
  function onGridKey(f, event) {
    const { focus } = f;
    const moves = {
      ArrowLeft: () => addDays(focus, -1),
      ArrowRight: () => addDays(focus, 1),
      ArrowUp: () => addDays(focus, -7),
      ArrowDown: () => addDays(focus, 7),
      Home: () => mondayOf(focus),
      End: () => addDays(mondayOf(focus), 6),
      PageUp: () => addMonths(focus, -1),
      PageDown: () => addMonths(focus, 1),
    };
    if (event.key === 'Escape') {
      f.pop.hide(false);
      f.trigger.focus();
      event.preventDefault();
      return;
    }
    const move = moves[event.key];
    if (!move) return;
    event.preventDefault();
    moveTo(f, move());
  }

  const textButton = (text, ariaLabel) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    if (ariaLabel) b.setAttribute('aria-label', ariaLabel);
    return b;
  };

  // The calendar pop-over, made on the first open.
  function build(f) {
    f.pop = window.uiPopover.create('ui-date-popover', f.label);
    const head = document.createElement('header');
    const prev = textButton('‹', '上个月');
    f.next = textButton('›', '下个月');
    f.heading = document.createElement('strong');
    head.append(prev, f.heading, f.next);
    const week = document.createElement('div');
    week.className = 'ui-date-weekdays';
    for (const w of WEEKDAYS) {
      const s = document.createElement('span');
      s.textContent = w;
      week.append(s);
    }
    f.grid = document.createElement('div');
    f.grid.className = 'ui-date-grid';
    f.grid.setAttribute('role', 'grid');
    const foot = document.createElement('footer');
    const clear = textButton('清空');
    f.todayButton = textButton('今天');
    foot.append(clear, f.todayButton);
    f.pop.panel.append(head, week, f.grid, foot);
    prev.addEventListener('click', () => moveTo(f, addMonths(f.focus, -1), { month: true }));
    f.next.addEventListener('click', () => moveTo(f, addMonths(f.focus, 1), { month: true }));
    clear.addEventListener('click', () => choose(f, ''));
    f.todayButton.addEventListener('click', () => choose(f, keyOf(today())));
    f.grid.addEventListener('keydown', (event) => onGridKey(f, event));
  }

  // The trigger opens the calendar on the chosen day (today when none, the
  // bound when later), or closes it.
  function toggle(f) {
    if (!f.pop) build(f);
    if (f.pop.isOpen) {
      f.pop.hide(false);
      return;
    }
    f.focus = parse(f.input.value) || today();
    const b = bound(f);
    if (b && f.focus > b) f.focus = b;
    draw(f);
    f.pop.show(f.trigger);
    focusCell(f);
  }

  function createDateField(label) {
    const element = document.createElement('span');
    element.className = 'ui-date-field';
    const input = document.createElement('input');
    input.type = 'hidden';
    const trigger = document.createElement('button');
    trigger.type = 'button';
    trigger.className = 'ui-date-trigger';
    element.append(trigger, input);
    const f = { label, input, trigger, pop: null, focus: today(), grid: null, heading: null, next: null };
    trigger.addEventListener('click', () => toggle(f));
    sync(f);
    return { element, input, sync: () => sync(f) };
  }

  window.createDateField = createDateField;
}
