// The local works list of the collection view: import, and per work
// continue editing, use, export, copy, delete and publish.
//
// createLocalWorks(root, {kit, api, draft, onApply, onEdit, onPublish, limitMessage})
//   → {root, paint(), setStatus(text)}

import { createThumbnails } from '../../coat-panel.js';
import { WORKSHOP_WORK_LIMIT } from '../core/appearance-config.js';
import { messageOf } from '../../../../utils/values.js';

export const EMPTY_WORKS = '还没有收藏的小猫。在创意工坊保存作品，或导入小猫配置，即可在这里查看。';

async function enginePreviews(list) {
  const { createCoatPreviewImages } = await import('../rendering/coat-preview.js');
  return createCoatPreviewImages(list);
}

export function createLocalWorks(root, { kit, api, draft, onApply, onEdit, onPublish, limitMessage }) {
  const { node, button } = kit;
  root.classList.add('cw-works');
  const bar = node('div', 'cw-row cw-works-bar');
  const importBtn = button('导入小猫配置', 'cw-button', () => run(importWork));
  importBtn.dataset.action = 'import';
  const status = node('p', 'cw-works-status');
  status.setAttribute('role', 'status');
  const grid = node('div', 'cw-works-grid');
  bar.append(importBtn);
  root.append(bar, status, grid);
  let busy = false;
  const thumbs = createThumbnails(enginePreviews, () => paint());
  const setStatus = (text) => {
    status.textContent = text || '';
  };
  const list = () => draft.section?.works || [];

  async function run(action) {
    if (busy) return;
    busy = true;
    try {
      await action();
    } catch (error) {
      setStatus(messageOf(error));
    } finally {
      busy = false;
    }
  }
  async function importWork() {
    if (list().length >= WORKSHOP_WORK_LIMIT) {
      setStatus(limitMessage);
      return;
    }
    const answer = await api().importCatConfig();
    if (!answer || answer.canceled) return;
    const work = { id: globalThis.crypto.randomUUID(), name: answer.work.name, appearance: answer.work.appearance };
    await draft.setWorks([...list(), work]);
    setStatus(`已导入「${work.name}」，可继续编辑或使用。`);
    paint();
  }
  async function exportWork(work) {
    const answer = await api().exportCatConfig({ name: work.name, appearance: work.appearance });
    if (answer && !answer.canceled) setStatus(`「${work.name}」配置已导出。`);
  }
  async function copyWork(work) {
    if (list().length >= WORKSHOP_WORK_LIMIT) {
      setStatus(limitMessage);
      return;
    }
    const i = list().findIndex((w) => w.id === work.id);
    const next = list();
    next.splice(i + 1, 0, {
      id: globalThis.crypto.randomUUID(),
      name: `${work.name} 副本`.slice(0, 40),
      appearance: work.appearance,
    });
    await draft.setWorks(next);
    paint();
  }
  async function deleteWork(work) {
    await draft.setWorks(list().filter((w) => w.id !== work.id));
    thumbs.forget(work.appearance);
    paint();
  }

  function paint() {
    grid.replaceChildren();
    if (!draft.loaded) return;
    const works = list();
    if (!works.length) {
      grid.append(node('p', 'cw-note', EMPTY_WORKS));
      return;
    }
    for (const work of works) {
      const card = node('article', 'cw-work');
      card.dataset.work = work.id;
      const slot = node('div', 'cw-work-thumb');
      const entry = thumbs.get(work.appearance);
      if (entry.state === 'ready') {
        const img = node('img');
        img.src = entry.url;
        img.alt = '';
        slot.append(img);
      } else slot.append(node('small', '', entry.state === 'failed' ? '预览暂不可用' : '加载小猫预览…'));
      // The name is the user's own text: shown as text.
      const actions = node('div', 'cw-row');
      const add = (label, action, fn) => {
        const b = button(label, 'cw-button', () => run(() => fn(work)));
        b.dataset.action = action;
        actions.append(b);
      };
      add('继续编辑', 'edit', async (w) => onEdit(w));
      add('使用', 'use', async (w) => {
        await onApply(w.appearance);
        setStatus('已应用到小猫。');
      });
      add('导出配置', 'export', exportWork);
      add('复制', 'copy', copyWork);
      add('删除', 'delete', deleteWork);
      add('发布', 'publish', async (w) => onPublish(w));
      card.append(slot, node('strong', 'cw-work-name', work.name), actions);
      grid.append(card);
    }
  }
  return { root, paint, setStatus };
}
