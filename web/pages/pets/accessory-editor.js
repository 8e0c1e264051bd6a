// The fitting editor "当前配件属性": the worn accessory's placement (position,
// rotation in degrees, scale), its lights and its material colours and
// finishes. Every valid change is previewed at once on the page's models and
// handed to onChange, which saves it; only the latest edit of the latest
// selection writes the status line. "恢复默认" drops the saved fitting.
//
// createAccessoryEditor(panel, {onChange, canExport, read, preview}) → {select(item), clear(), panel}
//   onChange(item, config, options)  saves (config null and {reset: true} for a reset);
//                                    answers the saved configuration
//   canExport()                      shows "导出 JSON" (the local API environment)
//   read(id)                         the configuration to edit (default: the model loader's)
//   preview(config)                  the live preview (default: the model loader's draft)

import { readAccessoryConfig, previewAccessoryConfig } from './accessory-model.js';

const HEX = /^#[0-9a-fA-F]{6}$/;
const DEG = 180 / Math.PI;
const VECTORS = [
  { key: 'position', label: '位置', step: 0.01, min: -2, max: 2, fallback: [0, 0, 0] },
  { key: 'rotation', label: '旋转（度）', step: 1, min: -180, max: 180, fallback: [0, 0, 0], degrees: true },
  { key: 'scale', label: '缩放', step: 0.01, min: 0.01, max: 10, slider: [0.01, 3], fallback: [1, 1, 1] },
];
const FINISHES = [
  ['roughness', '粗糙度'],
  ['metalness', '金属感'],
  ['opacity', '透明度'],
];

export const STATUS = Object.freeze({
  none: '不佩戴围饰，没有可调整属性。',
  reading: '正在读取配件配置…',
  ready: '修改即时预览并自动保存为自定义配置。',
  applied: '已应用到预览，正在保存…',
  saved: '已自动保存自定义配置，并同步桌面小猫。',
  reset: '已恢复产品目录中的默认 JSON，并清除自定义配置。',
  exported: '已导出当前配置。',
});

const round4 = (n) => Math.round(n * 10000) / 10000;
const messageOf = (error) => (error instanceof Error ? error.message : String(error));
const copy = (value) => JSON.parse(JSON.stringify(value));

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

export function createAccessoryEditor(
  panel,
  { onChange, canExport = () => false, read = (id) => readAccessoryConfig(id), preview = previewAccessoryConfig } = {},
) {
  const doc = panel.ownerDocument;
  const el = (tag, cls, text) => {
    const n = doc.createElement(tag);
    if (cls) n.className = cls;
    if (text !== undefined) n.textContent = text;
    return n;
  };
  const part = (name, make) => panel.querySelector(`[data-editor-${name}]`) || make();
  const title = part('title', () => {
    const n = el('h4', 'pet-editor-title', '当前配件属性');
    n.dataset.editorTitle = '';
    panel.append(n);
    return n;
  });
  const tools = el('div', 'pet-editor-tools');
  const reset = part('reset', () => {
    const n = el('button', 'ghost-button', '恢复默认');
    n.type = 'button';
    n.dataset.editorReset = '';
    tools.append(n);
    return n;
  });
  const exportButton = part('export', () => {
    const n = el('button', 'ghost-button', '导出 JSON');
    n.type = 'button';
    n.dataset.editorExport = '';
    tools.append(n);
    return n;
  });
  if (tools.childNodes.length) title.after(tools);
  const status = part('status', () => {
    const n = el('p', 'pet-editor-status');
    n.dataset.editorStatus = '';
    n.setAttribute('role', 'status');
    panel.append(n);
    return n;
  });
  const fields = part('fields', () => {
    const n = el('div', 'pet-editor-fields');
    n.dataset.editorFields = '';
    panel.append(n);
    return n;
  });

  let item = null;
  let config = null;
  let generation = 0;
  let revision = 0;
  const inputs = [];

  const setStatus = (text, error = false) => {
    status.textContent = text;
    status.classList.toggle('error', error);
  };
  const enable = (on) => {
    for (const input of inputs) input.disabled = !on;
  };

  function refreshExport() {
    exportButton.hidden = !canExport();
  }

  // --- edits -----------------------------------------------------------------------------

  function edited() {
    if (!item || !config) return;
    const mine = ++revision;
    const gen = generation;
    const current = item;
    try {
      preview(copy(config));
    } catch (error) {
      console.error(error);
    }
    setStatus(STATUS.applied);
    Promise.resolve()
      .then(() => onChange?.(current, copy(config), {}))
      .then(
        () => {
          if (gen === generation && mine === revision) setStatus(STATUS.saved);
        },
        (error) => {
          if (gen === generation && mine === revision) setStatus(`保存失败：${messageOf(error)}`, true);
        },
      );
  }

  function numberRow(label, value, { min, max, step, slider }, apply) {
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
    number.min = String(min);
    number.max = String(max);
    number.step = String(step);
    number.value = String(round4(value));
    number.setAttribute('aria-label', label);
    const take = (text, source) => {
      const n = readNumber(text, min, max);
      if (n === null) return;
      if (source !== number) number.value = String(round4(n));
      if (source !== range) range.value = String(n);
      apply(n);
      edited();
    };
    range.addEventListener('input', () => take(range.value, range));
    number.addEventListener('input', () => take(number.value, number));
    number.addEventListener('change', () => {
      number.value = String(round4(Number(range.value)));
    });
    inputs.push(range, number);
    row.append(name, range, number);
    return row;
  }

  // historyKey names the field's list of recent colours in the colour dialog.
  function colourRow(label, value, placeholder, apply, historyKey) {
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
      edited();
    };
    picker.addEventListener('input', () => take(picker.value, picker));
    text.addEventListener('input', () => take(text.value.trim(), text));
    inputs.push(picker, text);
    row.append(picker, text);
    return row;
  }

  function section(heading) {
    const box = el('section', 'pet-editor-section');
    box.append(el('h5', '', heading));
    fields.append(box);
    return box;
  }

  function render() {
    inputs.length = 0;
    fields.replaceChildren();
    const category = item.category ?? String(item.id).split('.')[1];
    if (config.lights && typeof config.lights === 'object') {
      const lights = config.lights;
      const box = section('灯光效果');
      const group = el('div', 'pet-editor-group');
      group.append(el('h6', '', typeof lights.label === 'string' && lights.label ? lights.label : '灯光'));
      const label = el('label', 'pet-editor-switch');
      const toggle = el('input');
      toggle.type = 'checkbox';
      toggle.checked = lights.enabled === true;
      toggle.addEventListener('change', () => {
        lights.enabled = toggle.checked;
        edited();
      });
      inputs.push(toggle);
      label.append(toggle, el('span', '', '是否开灯'));
      group.append(
        label,
        colourRow(
          '灯光颜色',
          lights.color,
          '',
          (v) => {
            lights.color = v;
          },
          `accessory:${item.id}:lights`,
        ),
      );
      box.append(group);
    }
    if (category !== 'keyboard') {
      const box = section('位置与尺寸');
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
            numberRow(`${v.label} ${axis}`, shown, v, (n) => {
              values[i] = v.degrees ? n / DEG : n;
            }),
          );
        });
        box.append(group);
      }
    }
    const materials = config.materials && typeof config.materials === 'object' ? config.materials : {};
    const list = materialFields(materials);
    if (list.length) {
      const box = section('材质与颜色');
      for (const f of list) {
        const group = el('div', 'pet-editor-material');
        if (f.kind === 'group') {
          group.append(el('h6', '', f.label));
          group.append(
            colourRow(
              '颜色',
              f.color,
              f.mixed ? '多种颜色' : '',
              (v) => {
                for (const name of f.members) materials[name].color = v;
              },
              `accessory:${item.id}:${f.members[0]}:color`,
            ),
          );
        } else {
          const m = materials[f.name];
          const head = el('h6', '', typeof m.label === 'string' && m.label ? m.label : '未命名部位');
          head.title = f.name;
          group.append(head);
          if (f.color)
            group.append(
              colourRow(
                '颜色',
                m.color,
                '',
                (v) => {
                  m.color = v;
                },
                `accessory:${item.id}:${f.name}:color`,
              ),
            );
          for (const [key, label] of FINISHES) {
            if (!f.finishes.includes(key)) continue;
            group.append(
              numberRow(label, m[key], { min: 0, max: 1, step: 0.01 }, (n) => {
                m[key] = n;
              }),
            );
          }
        }
        box.append(group);
      }
    }
    reset.disabled = false;
    exportButton.disabled = false;
  }

  // --- select, reset, export, clear ------------------------------------------------------

  async function select(next) {
    refreshExport();
    const mine = ++generation;
    item = next;
    config = null;
    panel.hidden = false;
    title.textContent = `当前配件属性 · ${next.name ?? next.id}`;
    fields.replaceChildren();
    inputs.length = 0;
    reset.disabled = true;
    exportButton.disabled = true;
    if (next.style === 'none') {
      setStatus(STATUS.none);
      return;
    }
    setStatus(STATUS.reading);
    try {
      const read_ = await read(next.id);
      if (mine !== generation) return;
      config = copy(read_);
      render();
      setStatus(STATUS.ready);
    } catch (error) {
      if (mine === generation) setStatus(`读取失败：${messageOf(error)}`, true);
    }
  }

  reset.addEventListener('click', async () => {
    if (!item || !config) return;
    const mine = ++revision;
    const gen = generation;
    const current = item;
    reset.disabled = true;
    enable(false);
    try {
      const saved = await onChange?.(current, null, { reset: true });
      if (gen === generation && mine === revision && saved) {
        config = copy(saved);
        try {
          preview(copy(config));
        } catch (error) {
          console.error(error);
        }
        render();
        setStatus(STATUS.reset);
      }
    } catch (error) {
      if (gen === generation && mine === revision) {
        setStatus(`恢复失败：${messageOf(error)}`, true);
        reset.disabled = false;
      }
    } finally {
      if (gen === generation) enable(true);
    }
  });

  exportButton.addEventListener('click', () => {
    if (!item || !config || !canExport()) return;
    const blob = new Blob([`${JSON.stringify(config, null, 2)}\n`], { type: 'application/json' });
    const url = URL.createObjectURL(blob);
    const a = el('a');
    a.href = url;
    a.download = `${item.productId ?? item.id}.custom.json`;
    a.click();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
    setStatus(STATUS.exported);
  });

  function clear() {
    generation += 1;
    item = null;
    config = null;
    inputs.length = 0;
    fields.replaceChildren();
    panel.hidden = true;
    reset.disabled = true;
    exportButton.disabled = true;
  }

  refreshExport();
  clear();
  return {
    select,
    clear,
    panel,
    get item() {
      return item;
    },
  };
}
