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

import { nodeBuilder } from '../../utils/dom.js';
import { readAccessoryConfig, previewAccessoryConfig } from './accessory-model.js';
import { renderFields } from './accessory-editor-fields.js';
import { copy, errorText as messageOf } from '../../utils/values.js';

export { materialFields, readNumber } from './accessory-editor-fields.js';

export const STATUS = Object.freeze({
  none: '不佩戴围饰，没有可调整属性。',
  reading: '正在读取配件配置…',
  ready: '修改即时预览并自动保存为自定义配置。',
  applied: '已应用到预览，正在保存…',
  saved: '已自动保存自定义配置，并同步桌面小猫。',
  reset: '已恢复产品目录中的默认 JSON，并清除自定义配置。',
  exported: '已导出当前配置。',
});

// The panel's parts: the ones the page's markup has, the rest made here.
function editorParts(panel, el) {
  const part = (name, make) => panel.querySelector(`[data-editor-${name}]`) || make();
  const made = (tag, cls, text, key, parent) => {
    const n = el(tag, cls, text);
    n.dataset[key] = '';
    parent.append(n);
    return n;
  };
  const button = (text, key, parent) => {
    const n = el('button', 'ghost-button', text);
    n.type = 'button';
    n.dataset[key] = '';
    parent.append(n);
    return n;
  };
  const title = part('title', () => made('h4', 'pet-editor-title', '当前配件属性', 'editorTitle', panel));
  const tools = el('div', 'pet-editor-tools');
  const reset = part('reset', () => button('恢复默认', 'editorReset', tools));
  const exportButton = part('export', () => button('导出 JSON', 'editorExport', tools));
  if (tools.childNodes.length) title.after(tools);
  const status = part('status', () => {
    const n = made('p', 'pet-editor-status', undefined, 'editorStatus', panel);
    n.setAttribute('role', 'status');
    return n;
  });
  const fields = part('fields', () => made('div', 'pet-editor-fields', undefined, 'editorFields', panel));
  return { title, reset, exportButton, status, fields };
}

const setStatus = (ed, text, error = false) => {
  ed.status.textContent = text;
  ed.status.classList.toggle('error', error);
};

// An edit: previewed at once, then saved; only the latest edit of the
// latest selection reports.
function edited(ed) {
  if (!ed.item || !ed.config) return;
  const mine = ++ed.revision;
  const gen = ed.generation;
  const current = ed.item;
  try {
    ed.preview(copy(ed.config));
  } catch (error) {
    console.error(error);
  }
  setStatus(ed, STATUS.applied);
  const latest = () => gen === ed.generation && mine === ed.revision;
  Promise.resolve()
    .then(() => ed.onChange?.(current, copy(ed.config), {}))
    .then(
      () => {
        if (latest()) setStatus(ed, STATUS.saved);
      },
      (error) => {
        if (latest()) setStatus(ed, `保存失败：${messageOf(error)}`, true);
      },
    );
}

function render(ed) {
  renderFields(ed);
  ed.reset.disabled = false;
  ed.exportButton.disabled = false;
}

async function select(ed, next) {
  ed.exportButton.hidden = !ed.canExport();
  const mine = ++ed.generation;
  ed.item = next;
  ed.config = null;
  ed.panel.hidden = false;
  ed.title.textContent = `当前配件属性 · ${next.name ?? next.id}`;
  ed.fields.replaceChildren();
  ed.inputs.length = 0;
  ed.reset.disabled = true;
  ed.exportButton.disabled = true;
  if (next.style === 'none') {
    setStatus(ed, STATUS.none);
    return;
  }
  setStatus(ed, STATUS.reading);
  try {
    const read = await ed.read(next.id);
    if (mine !== ed.generation) return;
    ed.config = copy(read);
    render(ed);
    setStatus(ed, STATUS.ready);
  } catch (error) {
    if (mine === ed.generation) setStatus(ed, `读取失败：${messageOf(error)}`, true);
  }
}

// "恢复默认": the saved fitting is dropped and the answered default shown.
async function resetFitting(ed) {
  if (!ed.item || !ed.config) return;
  const mine = ++ed.revision;
  const gen = ed.generation;
  const current = ed.item;
  const enable = (on) => {
    for (const input of ed.inputs) input.disabled = !on;
  };
  ed.reset.disabled = true;
  enable(false);
  try {
    const saved = await ed.onChange?.(current, null, { reset: true });
    if (gen === ed.generation && mine === ed.revision && saved) {
      ed.config = copy(saved);
      try {
        ed.preview(copy(ed.config));
      } catch (error) {
        console.error(error);
      }
      render(ed);
      setStatus(ed, STATUS.reset);
    }
  } catch (error) {
    if (gen === ed.generation && mine === ed.revision) {
      setStatus(ed, `恢复失败：${messageOf(error)}`, true);
      ed.reset.disabled = false;
    }
  } finally {
    if (gen === ed.generation) enable(true);
  }
}

function exportFitting(ed) {
  const { item, config } = ed;
  if (!item || !config || !ed.canExport()) return;
  const blob = new Blob([`${JSON.stringify(config, null, 2)}\n`], { type: 'application/json' });
  const url = URL.createObjectURL(blob);
  const a = ed.el('a');
  a.href = url;
  a.download = `${item.productId ?? item.id}.custom.json`;
  a.click();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
  setStatus(ed, STATUS.exported);
}

function clear(ed) {
  ed.generation += 1;
  ed.item = null;
  ed.config = null;
  ed.inputs.length = 0;
  ed.fields.replaceChildren();
  ed.panel.hidden = true;
  ed.reset.disabled = true;
  ed.exportButton.disabled = true;
}

export function createAccessoryEditor(
  panel,
  { onChange, canExport = () => false, read = (id) => readAccessoryConfig(id), preview = previewAccessoryConfig } = {},
) {
  const el = nodeBuilder(panel.ownerDocument);
  const ed = {
    panel,
    el,
    ...editorParts(panel, el),
    onChange,
    canExport,
    read,
    preview,
    item: null,
    config: null,
    generation: 0,
    revision: 0,
    inputs: [],
    edited: () => edited(ed),
  };
  ed.reset.addEventListener('click', () => resetFitting(ed));
  ed.exportButton.addEventListener('click', () => exportFitting(ed));
  ed.exportButton.hidden = !canExport();
  clear(ed);
  return {
    select: (next) => select(ed, next),
    clear: () => clear(ed),
    panel,
    get item() {
      return ed.item;
    },
  };
}
