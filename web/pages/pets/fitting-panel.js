// The fitting of a worn accessory, opened by "调属性": its saved position,
// rotation, scale and materials as the model loader reads them. Editing
// them belongs to the fitting editor; until it is part of the page this
// panel shows the fitting read-only.
//
// openFittingPanel(root, {category, style, code, name}) -> the panel element

import { readAccessoryConfig } from './accessory-model.js';

const LABELS = { position: '位置', rotation: '旋转', scale: '缩放' };
const fmt = (v) => (Array.isArray(v) ? v.map((n) => (Number.isFinite(n) ? Number(n).toFixed(2) : '?')).join(' , ') : '—');

export function openFittingPanel(root, item) {
  const doc = root.ownerDocument;
  root.querySelector('.pet-fitting-panel')?.remove();
  const panel = doc.createElement('div');
  panel.className = 'pet-fitting-panel';
  panel.setAttribute('role', 'dialog');
  panel.setAttribute('aria-label', `调整${item.name}的属性`);
  panel.dataset.code = item.code ?? '';
  const title = doc.createElement('h4');
  title.textContent = `调整${item.name}的属性`;
  const body = doc.createElement('dl');
  const note = doc.createElement('p');
  note.className = 'pet-fitting-note';
  note.textContent = '正在读取配件属性…';
  const close = doc.createElement('button');
  close.type = 'button';
  close.textContent = '关闭';
  close.addEventListener('click', () => panel.remove());
  panel.append(title, body, note, close);
  root.append(panel);
  (async () => {
    try {
      const config = await readAccessoryConfig(item.code);
      const t = config.transform ?? {};
      for (const key of ['position', 'rotation', 'scale']) {
        const dt = doc.createElement('dt'); dt.textContent = LABELS[key];
        const dd = doc.createElement('dd'); dd.textContent = fmt(t[key] ?? (key === 'scale' ? [1, 1, 1] : [0, 0, 0]));
        body.append(dt, dd);
      }
      for (const [name, m] of Object.entries(config.materials ?? {})) {
        const dt = doc.createElement('dt'); dt.textContent = name;
        const dd = doc.createElement('dd'); dd.textContent = m && m.color ? m.color : '—';
        body.append(dt, dd);
      }
      note.textContent = '属性编辑器尚未开放，这里先查看当前属性。';
    } catch (error) {
      note.textContent = `配件属性读取失败：${error instanceof Error ? error.message : String(error)}`;
    }
  })();
  return panel;
}
