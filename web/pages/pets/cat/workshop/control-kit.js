// Small control builders of the workshop's editing column: sliders with a
// number box, colour fields, switches, selects and card rows. Every builder
// answers its element; `onInput` fires while dragging, `onCommit` on release.

import { nodeBuilder } from '../../../../utils/dom.js';

export function controlKit(doc) {
  const node = nodeBuilder(doc);
  const button = (text, className = 'cw-button', onClick = null) => {
    const b = node('button', className, text);
    b.type = 'button';
    if (onClick) b.addEventListener('click', onClick);
    return b;
  };
  const section = (title, onReset) => {
    const s = node('section', 'cw-section');
    const h = node('header', 'cw-section-head');
    h.append(node('h4', '', title));
    if (onReset) h.append(button('恢复默认', 'cw-link', onReset));
    s.append(h);
    return s;
  };
  // A range slider with a number box; `percent` shows value·100 with "%";
  // `scale` and `offset` show (value - offset)·scale (whole numbers).
  const slider = (
    label,
    { value, min, max, step = 0.01, percent = false, scale = percent ? 100 : 1, offset = 0, key },
    onChange,
  ) => {
    const row = node('label', 'cw-slider');
    if (key) row.dataset.key = key;
    const range = node('input');
    range.type = 'range';
    // The slider brings its own number box (percent aware): the page's range enhancer stays away.
    range.dataset.uiNative = '';
    range.min = String(min);
    range.max = String(max);
    range.step = String(step);
    range.value = String(value);
    const box = node('input', 'cw-number');
    box.type = 'text';
    box.inputMode = 'decimal';
    let shown = '';
    const show = (v) => {
      box.value = scale !== 1 ? String(Math.round((v - offset) * scale)) : String(Math.round(v * 1000) / 1000);
      shown = box.value;
    };
    show(value);
    const clampValue = (v) => Math.min(max, Math.max(min, v));
    range.addEventListener('input', () => {
      const v = Number(range.value);
      show(v);
      onChange(v, false);
    });
    range.addEventListener('change', () => onChange(Number(range.value), true));
    const commit = () => {
      // Nothing typed since the value was last shown (a commit by Enter is
      // followed by the field's change event when it loses the focus).
      if (box.value === shown) return;
      const typed = Number(box.value.trim());
      if (!Number.isFinite(typed)) {
        show(Number(range.value));
        return;
      }
      const v = clampValue(scale !== 1 ? typed / scale + offset : typed);
      range.value = String(v);
      show(v);
      onChange(v, true);
    };
    box.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        commit();
      }
      if (e.key === 'Escape') {
        e.preventDefault();
        show(Number(range.value));
      }
    });
    box.addEventListener('change', commit);
    const unit = node('span', 'cw-unit', percent ? '%' : '');
    row.append(node('span', 'cw-label', label), range, box, unit);
    return row;
  };
  const color = (label, value, onChange, key) => {
    const row = node('label', 'cw-color');
    if (key) row.dataset.key = key;
    const input = node('input');
    input.type = 'color';
    input.value = /^#[0-9a-f]{6}$/i.test(value || '') ? value : '#000000';
    // The shared colour dialog keeps recent colours per field.
    input.setAttribute('aria-label', label);
    input.dataset.colorHistory = `workshop:${label}`;
    input.addEventListener('input', () => onChange(input.value, false));
    input.addEventListener('change', () => onChange(input.value, true));
    row.append(node('span', 'cw-label', label), input);
    return row;
  };
  const toggle = (label, checked, onChange, key) => {
    const row = node('label', 'switch-row cw-switch');
    if (key) row.dataset.key = key;
    const input = node('input', 'switch');
    input.type = 'checkbox';
    input.checked = Boolean(checked);
    input.addEventListener('change', () => onChange(input.checked));
    row.append(node('span', '', label), input);
    return row;
  };
  const select = (label, options, value, onChange, key) => {
    const row = node('label', 'cw-select');
    if (key) row.dataset.key = key;
    const s = node('select');
    for (const o of options) {
      const opt = node('option', '', o.label);
      opt.value = o.id;
      s.append(opt);
    }
    s.value = value;
    s.addEventListener('change', () => onChange(s.value));
    row.append(node('span', 'cw-label', label), s);
    return row;
  };
  // A row of choice cards; `current` marks the chosen one.
  const cards = (options, current, onChoose, key) => {
    const row = node('div', 'cw-cards');
    if (key) row.dataset.key = key;
    for (const o of options) {
      const b = button(o.label, 'cw-card', () => onChoose(o.id));
      b.dataset.id = o.id;
      b.classList.toggle('active', o.id === current);
      b.setAttribute('aria-pressed', String(o.id === current));
      row.append(b);
    }
    return row;
  };
  // Disables (or enables) every control inside a built row.
  const disable = (el, flag = true) => {
    for (const c of el.querySelectorAll('input, select, button')) c.disabled = flag;
    el.classList.toggle('is-disabled', flag);
    return el;
  };
  return { node, button, section, slider, color, toggle, select, cards, disable };
}
