// A themed drop-down in place of a native select: the select stays in the
// document (hidden) and keeps its value, options and events.
(function () {
  'use strict';
  const valueDescriptor = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value');

  function enhanceSelect(select) {
    if (!select || select.dataset.uiSelect !== undefined) return;
    select.dataset.uiSelect = '';
    select.hidden = true;
    const trigger = document.createElement('button');
    trigger.type = 'button';
    trigger.className = 'ui-select-trigger';
    select.after(trigger);
    let pop = null;

    function selectedOption() {
      return select.options[select.selectedIndex] || null;
    }
    function sync() {
      const option = selectedOption();
      const text = option ? option.textContent : '请选择';
      trigger.textContent = text;
      trigger.disabled = select.disabled;
      trigger.setAttribute('aria-label', `${select.getAttribute('aria-label') || '选择'}：${text}`);
    }
    function items() {
      return [...pop.panel.querySelectorAll('button')];
    }
    function build() {
      pop = window.uiPopover.create('ui-select-menu', select.getAttribute('aria-label') || '选择');
      pop.panel.setAttribute('role', 'listbox');
      pop.panel.addEventListener('keydown', (event) => {
        const enabled = items().filter((b) => !b.disabled);
        if (!enabled.length) return;
        const at = enabled.indexOf(document.activeElement);
        let next = null;
        if (event.key === 'ArrowDown') next = enabled[(at + 1) % enabled.length];
        else if (event.key === 'ArrowUp') next = enabled[(at - 1 + enabled.length) % enabled.length];
        else if (event.key === 'Home') next = enabled[0];
        else if (event.key === 'End') next = enabled[enabled.length - 1];
        else if (event.key === 'Escape') {
          pop.hide(false);
          trigger.focus();
          event.preventDefault();
          return;
        }
        if (next) {
          event.preventDefault();
          next.focus();
        }
      });
    }
    function openMenu() {
      if (select.disabled) return;
      if (!pop) build();
      pop.panel.textContent = '';
      [...select.options].forEach((option, index) => {
        const b = document.createElement('button');
        b.type = 'button';
        b.className = 'ui-select-item';
        b.setAttribute('role', 'option');
        b.textContent = option.textContent;
        b.disabled = option.disabled;
        b.setAttribute('aria-selected', index === select.selectedIndex ? 'true' : 'false');
        b.addEventListener('click', () => {
          select.selectedIndex = index;
          sync();
          select.dispatchEvent(new Event('input', { bubbles: true }));
          select.dispatchEvent(new Event('change', { bubbles: true }));
          pop.hide(false);
          trigger.focus();
        });
        pop.panel.append(b);
      });
      const width = Math.min(trigger.getBoundingClientRect().width, window.innerWidth - 16);
      pop.panel.style.minWidth = `${Math.round(width)}px`;
      pop.show(trigger);
      const all = items();
      const target = all.find((b, i) => i === select.selectedIndex && !b.disabled) || all.find((b) => !b.disabled);
      if (target) target.focus();
    }

    trigger.addEventListener('click', () => (pop && pop.isOpen ? pop.hide(false) : openMenu()));
    trigger.addEventListener('keydown', (event) => {
      if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        openMenu();
      }
    });
    select.addEventListener('change', sync);
    Object.defineProperty(select, 'value', {
      configurable: true,
      get() {
        return valueDescriptor.get.call(this);
      },
      set(v) {
        valueDescriptor.set.call(this, v);
        sync();
      },
    });
    new MutationObserver(sync).observe(select, {
      childList: true,
      subtree: true,
      attributes: true,
      attributeFilter: ['disabled', 'selected', 'label'],
    });
    sync();
  }

  window.enhanceSelect = enhanceSelect;
})();
