// The fitting editor's fields: the lights, the placement vectors (rotation
// shown in degrees) and the materials' colours and finishes, each row
// writing into the edited configuration and calling `ed.edited()`. `ed` is
// the editor's state (accessory-editor.js): {el, fields, inputs, item, config, edited}.

const HEX = /^#[0-9a-fA-F]{6}$/;
const DEG = 180 / Math.PI;
// Position and rotation take any finite number (the slider spans the usual
// range, the number field goes beyond it); a scale stays within 0.01..10.
const VECTORS = [
  { key: 'position', label: '位置', step: 0.01, min: -Infinity, max: Infinity, slider: [-2, 2], fallback: [0, 0, 0] },
  {
    key: 'rotation',
    label: '旋转（度）',
    step: 1,
    min: -Infinity,
    max: Infinity,
    slider: [-180, 180],
    fallback: [0, 0, 0],
    degrees: true,
  },
  { key: 'scale', label: '缩放', step: 0.01, min: 0.01, max: 10, slider: [0.01, 3], fallback: [1, 1, 1] },
];
const FINISHES = [
  ['roughness', '粗糙度'],
  ['metalness', '金属感'],
  ['opacity', '透明度'],
];

const round4 = (n) => Math.round(n * 10000) / 10000;

// Material fields: grouped colours merge into one field per group label;
// a grouped material with finishes keeps its own field for them.
export function materialFields(materials) {
  const fields = [];
  const groups = new Map();
  for (const [name, m] of Object.entries(materials && typeof materials === 'object' ? materials : {})) {
    if (!m || typeof m !== 'object') continue;
    const finishes = FINISHES.map(([k]) => k).filter((k) => typeof m[k] === 'number');
    const grouped = typeof m.colorGroup === 'string' && m.colorGroup !== '' && typeof m.color === 'string';
    if (grouped) {
      let group = groups.get(m.colorGroup);
      if (!group) {
        group = { kind: 'group', label: m.colorGroup, members: [], color: m.color, mixed: false };
        groups.set(m.colorGroup, group);
        fields.push(group);
      }
      group.members.push(name);
      if (m.color.toLowerCase() !== group.color.toLowerCase()) group.mixed = true;
      if (finishes.length) fields.push({ kind: 'material', name, label: m.label, color: false, finishes });
    } else {
      fields.push({ kind: 'material', name, label: m.label, color: typeof m.color === 'string', finishes });
    }
  }
  return fields;
}

// A number typed or dragged: the value when valid, else null (nothing changes).
export function readNumber(text, min, max) {
  if (typeof text !== 'string' || text.trim() === '') return null;
  const n = Number(text);
  if (!Number.isFinite(n) || n < min || n > max) return null;
  return n;
}

function numberRow(ed, label, value, { min, max, step, slider }, apply) {
  const { el } = ed;
  const row = el('div', 'pet-editor-number');
  const name = el('span', 'pet-editor-axis', label.split(' ').pop());
  const range = el('input');
  range.type = 'range';
  [range.min, range.max] = (slider ?? [min, max]).map(String);
  range.step = String(step);
  range.value = String(value);
  range.setAttribute('aria-label', `${label} 滑块`);
  const number = el('input');
  number.type = 'number';
  if (Number.isFinite(min)) number.min = String(min);
  if (Number.isFinite(max)) number.max = String(max);
  number.step = String(step);
  number.value = String(round4(value));
  number.setAttribute('aria-label', label);
  // The value in use: a typed value beyond the slider's span is kept, the
  // slider then stands at its end.
  let current = value;
  const take = (text, source) => {
    const n = readNumber(text, min, max);
    if (n === null) return;
    current = n;
    if (source !== number) number.value = String(round4(n));
    if (source !== range) range.value = String(n);
    apply(n);
    ed.edited();
  };
  range.addEventListener('input', () => take(range.value, range));
  number.addEventListener('input', () => take(number.value, number));
  number.addEventListener('change', () => {
    number.value = String(round4(current));
  });
  ed.inputs.push(range, number);
  row.append(name, range, number);
  return row;
}

// A picker and a text field of at most 7 characters ("#" and six hex digits),
// the text field labelled after the row ("灯光颜色" → "灯光颜色值"); historyKey
// names the field's list of recent colours in the colour dialog.
function colourRow(ed, label, value, placeholder, apply, historyKey) {
  const { el } = ed;
  const row = el('div', 'pet-editor-colour');
  row.append(el('span', '', label));
  const picker = el('input');
  picker.type = 'color';
  picker.value = HEX.test(value ?? '') ? value.toLowerCase() : '#000000';
  picker.setAttribute('aria-label', label);
  if (historyKey) picker.dataset.colorHistory = historyKey;
  const text = el('input');
  text.type = 'text';
  text.maxLength = 7;
  text.value = placeholder ? '' : (value ?? '');
  if (placeholder) text.placeholder = placeholder;
  text.setAttribute('aria-label', `${label}值`);
  const take = (v, source) => {
    if (!HEX.test(v)) return;
    if (source !== picker) picker.value = v.toLowerCase();
    if (source !== text) text.value = v;
    text.placeholder = '';
    apply(v);
    ed.edited();
  };
  picker.addEventListener('input', () => take(picker.value, picker));
  text.addEventListener('input', () => take(text.value.trim(), text));
  ed.inputs.push(picker, text);
  row.append(picker, text);
  return row;
}

function section(ed, heading) {
  const box = ed.el('section', 'pet-editor-section');
  box.append(ed.el('h5', '', heading));
  ed.fields.append(box);
  return box;
}

function lightsSection(ed, lights) {
  const { el } = ed;
  const box = section(ed, '灯光效果');
  const group = el('div', 'pet-editor-group');
  group.append(el('h6', '', typeof lights.label === 'string' && lights.label ? lights.label : '灯光'));
  const label = el('label', 'pet-editor-switch');
  const toggle = el('input');
  toggle.type = 'checkbox';
  toggle.checked = lights.enabled === true;
  toggle.addEventListener('change', () => {
    lights.enabled = toggle.checked;
    ed.edited();
  });
  ed.inputs.push(toggle);
  label.append(toggle, el('span', '', '是否开灯'));
  const colour = colourRow(
    ed,
    '灯光颜色',
    lights.color,
    '',
    (v) => {
      lights.color = v;
    },
    `accessory:${ed.item.id}:lights`,
  );
  group.append(label, colour);
  box.append(group);
}

// Position, rotation and scale, each an X, Y, Z row; a missing vector starts
// from its fallback.
function placementSection(ed) {
  const { el, config } = ed;
  const box = section(ed, '位置与尺寸');
  config.transform = config.transform && typeof config.transform === 'object' ? config.transform : {};
  for (const v of VECTORS) {
    const values =
      Array.isArray(config.transform[v.key]) && config.transform[v.key].length === 3
        ? config.transform[v.key]
        : [...v.fallback];
    config.transform[v.key] = values;
    const group = el('fieldset', 'pet-editor-vector');
    group.dataset.vector = v.key;
    group.append(el('legend', '', v.label));
    ['X', 'Y', 'Z'].forEach((axis, i) => {
      const shown = v.degrees ? values[i] * DEG : values[i];
      group.append(
        numberRow(ed, `${v.label} ${axis}`, shown, v, (n) => {
          values[i] = v.degrees ? n / DEG : n;
        }),
      );
    });
    box.append(group);
  }
}

function materialGroup(ed, materials, f) {
  const { el, item } = ed;
  const group = el('div', 'pet-editor-material');
  if (f.kind === 'group') {
    group.append(el('h6', '', f.label));
    const apply = (v) => {
      for (const name of f.members) materials[name].color = v;
    };
    const key = `accessory:${item.id}:${f.members[0]}:color`;
    group.append(colourRow(ed, '颜色', f.color, f.mixed ? '多种颜色' : '', apply, key));
    return group;
  }
  const m = materials[f.name];
  const head = el('h6', '', typeof m.label === 'string' && m.label ? m.label : '未命名部位');
  head.title = f.name;
  group.append(head);
  if (f.color) {
    const apply = (v) => {
      m.color = v;
    };
    group.append(colourRow(ed, '颜色', m.color, '', apply, `accessory:${item.id}:${f.name}:color`));
  }
  for (const [key, label] of FINISHES) {
    if (!f.finishes.includes(key)) continue;
    group.append(
      numberRow(ed, label, m[key], { min: 0, max: 1, step: 0.01 }, (n) => {
        m[key] = n;
      }),
    );
  }
  return group;
}

// Every field of the edited accessory, drawn again from `ed.config`.
export function renderFields(ed) {
  const { item, config } = ed;
  ed.inputs.length = 0;
  ed.fields.replaceChildren();
  const category = item.category ?? String(item.id).split('.')[1];
  if (config.lights && typeof config.lights === 'object') lightsSection(ed, config.lights);
  if (category !== 'keyboard') placementSection(ed);
  const materials = config.materials && typeof config.materials === 'object' ? config.materials : {};
  const list = materialFields(materials);
  if (list.length) {
    const box = section(ed, '材质与颜色');
    for (const f of list) box.append(materialGroup(ed, materials, f));
  }
}
