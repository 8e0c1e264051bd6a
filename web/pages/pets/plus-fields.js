// The pet settings editor's own fields: each is registered under its
// setting's name in `e.controls` ({element, kind, row}), so the page's
// input, change and click events and the paint find it by that name.

import {
  OFFSET_RANGE,
  RUG_SCALE_RANGE,
  RUG_POSITION_RANGE,
  OVERALL_SCALE,
  offsetLabel,
  rugPositionLabel,
  percentLabel,
  rugLayoutOf,
} from './plus-model.js';

// Sliders: range, label, what the preview gets while dragging.
export const SLIDERS = {
  keyboardOffset: { range: OFFSET_RANGE, label: offsetLabel, live: (v) => ({ keyboardOffset: v }) },
  mouseOffset: { range: OFFSET_RANGE, label: offsetLabel, live: (v) => ({ mouseOffset: v }) },
  rugScale: {
    range: RUG_SCALE_RANGE,
    label: percentLabel,
    live: (v, cfg) => ({ rugLayout: { ...rugLayoutOf(cfg), scale: v } }),
  },
  rugX: {
    range: RUG_POSITION_RANGE,
    label: rugPositionLabel,
    live: (v, cfg) => ({ rugLayout: { ...rugLayoutOf(cfg), x: v } }),
  },
  rugZ: {
    range: RUG_POSITION_RANGE,
    label: rugPositionLabel,
    live: (v, cfg) => ({ rugLayout: { ...rugLayoutOf(cfg), z: v } }),
  },
  overallScale: { range: OVERALL_SCALE, label: percentLabel, live: null },
};

function register(e, field, element, kind) {
  element.dataset.field = field;
  e.controls.set(field, { element, kind, row: element.closest('.pet-field, .switch-row') || element });
  return element;
}

export function fold(e, title, ...children) {
  const details = e.node('details', 'pet-fold');
  details.open = true;
  details.append(e.node('summary', '', title), ...children);
  return details;
}

export function switchField(e, label, field) {
  const { node } = e;
  const row = node('label', 'switch-row pet-field-switch');
  const input = node('input', 'switch');
  input.type = 'checkbox';
  row.append(node('span', '', label), input);
  register(e, field, input, 'check');
  return row;
}

export function selectField(e, label, field, options) {
  const { node } = e;
  const row = node('label', 'pet-field');
  const select = node('select', 'pet-select');
  for (const o of options) {
    const option = node('option', '', o.label);
    option.value = o.value;
    select.append(option);
  }
  row.append(node('span', '', label), select);
  register(e, field, select, 'select');
  return row;
}

export function radioField(e, label, field, options) {
  const { node } = e;
  const row = node('div', 'pet-field');
  row.setAttribute('role', 'group');
  row.setAttribute('aria-label', label);
  const group = node('div', 'pet-radios');
  for (const o of options) {
    const item = node('label', '');
    const input = node('input', '');
    input.type = 'radio';
    input.name = `pet-${field}`;
    input.value = o.value;
    item.append(input, node('span', '', o.label));
    group.append(item);
  }
  row.append(node('span', '', label), group);
  register(e, field, group, 'radio');
  e.controls.get(field).row = row;
  return row;
}

export function sliderField(e, label, field) {
  const { node } = e;
  const { range } = SLIDERS[field];
  const row = node('label', 'pet-field');
  const wrap = node('span', 'pet-range');
  const input = node('input', '');
  input.type = 'range';
  input.min = String(range.min);
  input.max = String(range.max);
  input.step = String(range.step);
  input.setAttribute('aria-label', label);
  // The output tells the page's slider enhancer the unit of its number box;
  // the label beside it reads as the setting's own words ("左 13%", "默认").
  const value = node('output', 'pet-range-value');
  const text = node('span', 'pet-range-label');
  wrap.append(input, value, text);
  row.append(node('span', '', label), wrap);
  register(e, field, input, 'range');
  e.controls.get(field).output = value;
  e.controls.get(field).label = text;
  return row;
}

export function colorField(e, label, field) {
  const { node } = e;
  const row = node('label', 'pet-field');
  const input = node('input', 'pet-color');
  input.type = 'color';
  row.append(node('span', '', label), input);
  register(e, field, input, 'color');
  return row;
}

export function actionButton(e, text, field) {
  const button = e.node('button', 'ghost-button', text);
  button.type = 'button';
  register(e, field, button, 'button');
  return button;
}
