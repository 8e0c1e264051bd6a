// A themed calendar for date fields: the value lives in a hidden input
// ("YYYY-MM-DD" or empty, with an optional `max`), weeks start on Monday.
(function () {
  'use strict';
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

  function createDateField(label) {
    const element = document.createElement('span');
    element.className = 'ui-date-field';
    const input = document.createElement('input');
    input.type = 'hidden';
    const trigger = document.createElement('button');
    trigger.type = 'button';
    trigger.className = 'ui-date-trigger';
    element.append(trigger, input);

    let pop = null;
    let focus = today();
    let grid = null;
    let heading = null;
    let next = null;
    let todayButton = null;

    const bound = () => parse(input.max);
    const pastBound = (d) => {
      const b = bound();
      return Boolean(b && d > b);
    };

    function sync() {
      const value = parse(input.value);
      const shown = value ? input.value.split('-').join(' / ') : '';
      trigger.textContent = shown || '选择日期';
      trigger.setAttribute('aria-label', `${label}：${shown ? input.value : '未选择'}`);
    }

    function choose(value) {
      input.value = value;
      sync();
      input.dispatchEvent(new Event('input', { bubbles: true }));
      input.dispatchEvent(new Event('change', { bubbles: true }));
      pop.hide(false);
      trigger.focus();
    }

    function draw() {
      const first = new Date(focus.getFullYear(), focus.getMonth(), 1);
      heading.textContent = `${first.getFullYear()} 年 ${first.getMonth() + 1} 月`;
      next.disabled = pastBound(new Date(first.getFullYear(), first.getMonth() + 1, 1));
      todayButton.disabled = pastBound(today());
      grid.textContent = '';
      const start = mondayOf(first);
      const chosen = input.value;
      const now = keyOf(today());
      for (let i = 0; i < 42; i += 1) {
        const d = addDays(start, i);
        const b = document.createElement('button');
        b.type = 'button';
        b.className = 'ui-date-day';
        b.textContent = String(d.getDate());
        b.dataset.date = keyOf(d);
        if (d.getMonth() !== first.getMonth()) b.classList.add('outside');
        if (keyOf(d) === now) b.setAttribute('aria-current', 'date');
        b.setAttribute('aria-pressed', keyOf(d) === chosen ? 'true' : 'false');
        b.disabled = pastBound(d);
        b.tabIndex = keyOf(d) === keyOf(focus) ? 0 : -1;
        b.addEventListener('click', () => choose(keyOf(d)));
        grid.append(b);
      }
    }

    function moveTo(d, { month = false } = {}) {
      if (pastBound(month ? new Date(d.getFullYear(), d.getMonth(), 1) : d)) return;
      focus = d;
      draw();
      const cell = grid.querySelector(`[data-date="${keyOf(focus)}"]`);
      if (cell) cell.focus();
    }

    function build() {
      pop = window.uiPopover.create('ui-date-popover', label);
      const head = document.createElement('header');
      const prev = document.createElement('button');
      prev.type = 'button';
      prev.textContent = '‹';
      prev.setAttribute('aria-label', '上个月');
      next = document.createElement('button');
      next.type = 'button';
      next.textContent = '›';
      next.setAttribute('aria-label', '下个月');
      heading = document.createElement('strong');
      head.append(prev, heading, next);
      const week = document.createElement('div');
      week.className = 'ui-date-weekdays';
      for (const w of WEEKDAYS) {
        const s = document.createElement('span');
        s.textContent = w;
        week.append(s);
      }
      grid = document.createElement('div');
      grid.className = 'ui-date-grid';
      grid.setAttribute('role', 'grid');
      const foot = document.createElement('footer');
      const clear = document.createElement('button');
      clear.type = 'button';
      clear.textContent = '清空';
      todayButton = document.createElement('button');
      todayButton.type = 'button';
      todayButton.textContent = '今天';
      foot.append(clear, todayButton);
      pop.panel.append(head, week, grid, foot);
      prev.addEventListener('click', () => moveTo(addMonths(focus, -1), { month: true }));
      next.addEventListener('click', () => moveTo(addMonths(focus, 1), { month: true }));
      clear.addEventListener('click', () => choose(''));
      todayButton.addEventListener('click', () => choose(keyOf(today())));
      grid.addEventListener('keydown', (event) => {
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
          pop.hide(false);
          trigger.focus();
          event.preventDefault();
          return;
        }
        const move = moves[event.key];
        if (!move) return;
        event.preventDefault();
        moveTo(move());
      });
    }

    trigger.addEventListener('click', () => {
      if (!pop) build();
      if (pop.isOpen) {
        pop.hide(false);
        return;
      }
      const value = parse(input.value);
      focus = value || today();
      const b = bound();
      if (b && focus > b) focus = b;
      draw();
      pop.show(trigger);
      const cell = grid.querySelector(`[data-date="${keyOf(focus)}"]`);
      if (cell) cell.focus();
    });

    sync();
    return { element, input, sync };
  }

  window.createDateField = createDateField;
})();
