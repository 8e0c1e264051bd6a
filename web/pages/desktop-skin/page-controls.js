// The desktop skin editors' controls: labelled sliders with a numeric field,
// switches, buttons, groups and the "?" tips beside a label.
import { TIPS } from './editor-model.js';
import { elementBuilder } from '../../utils/dom.js';

const el = elementBuilder();

// A "?" beside a labelled control: its tip shows on hover, focus or click.
export function help(name) {
  const tip = TIPS[name];
  if (!tip) return null;
  const text = el('span', { className: 'skin-tip', role: 'tooltip', text: tip });
  const node = el('button', { type: 'button', className: 'skin-help', 'aria-label': `${name}说明`, text: '?' });
  node.addEventListener('click', (event) => {
    event.preventDefault();
    text.classList.toggle('is-open');
  });
  return el('span', { className: 'skin-help-wrap' }, [node, text]);
}

// The value nearest to `v` on the slider's steps, inside its bounds.
function stepper(min, max, step) {
  const decimals = String(step).includes('.') ? String(step).split('.')[1].length : 0;
  return (v) => {
    const n = Math.min(max, Math.max(min, Number(v)));
    return Number((Math.round((n - min) / step) * step + min).toFixed(decimals));
  };
}

// The numeric field's edits: Enter, change and blur commit it, the mouse
// wheel steps it.
function bindNumberField(field, { value, step, clampStep, commit }) {
  field.addEventListener('change', () => commit(field.value));
  field.addEventListener('blur', () => commit(field.value));
  field.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') commit(field.value);
  });
  field.addEventListener(
    'wheel',
    (event) => {
      if (field.disabled) return;
      event.preventDefault();
      commit(clampStep(value + (event.deltaY < 0 ? step : -step)));
    },
    { passive: false },
  );
}

// A slider with a numeric field beside it; the field commits on Enter,
// change or blur and steps with the mouse wheel. `page.rendering` tells a
// re-render in progress.
export function slider(page, { id, label, min, max, step, value, format, disabled, onCommit }) {
  const clampStep = stepper(min, max, step);
  const range = el('input', { type: 'range', id, min, max, step, value: String(value), disabled, 'aria-label': label });
  const field = el('input', {
    type: 'number',
    className: 'skin-number',
    min,
    max,
    step,
    value: String(value),
    disabled,
    'aria-label': `${label}数值`,
  });
  const shown = el('span', { className: 'skin-value', text: format ? format(value) : String(value) });
  const commit = (raw) => {
    // A field taken out by a re-render loses the focus: that is no edit.
    if (page.rendering || !field.isConnected) return;
    if (raw === '' || !Number.isFinite(Number(raw))) {
      field.value = String(value);
      return;
    }
    const next = clampStep(raw);
    if (next !== value) onCommit(next);
    else field.value = String(value);
  };
  range.addEventListener('input', () => {
    shown.textContent = format ? format(Number(range.value)) : range.value;
  });
  range.addEventListener('change', () => commit(range.value));
  bindNumberField(field, { value, step, clampStep, commit });
  return el('div', { className: 'skin-row skin-slider' }, [
    el('label', { className: 'skin-label', for: id, text: label }),
    help(label),
    range,
    field,
    shown,
  ]);
}

export function toggle({ id, label, checked, disabled, onChange, helpName }) {
  const box = el('input', { type: 'checkbox', id, checked: Boolean(checked), disabled });
  box.addEventListener('change', () => onChange(box.checked));
  return el('div', { className: 'skin-row skin-switch' }, [
    el('label', {}, [box, el('span', { text: label })]),
    help(helpName || label),
  ]);
}

export function button(text, onClick, props = {}) {
  return el('button', { type: 'button', className: 'skin-button', text, onClick, ...props });
}

export function section(title, children) {
  return el('fieldset', { className: 'skin-group' }, [el('legend', { text: title }), ...children]);
}
