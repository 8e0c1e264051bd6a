// The workshop's save panel: "更新当前作品", "保存为新作品" and "应用到桌面"
// (one at a time), and loading a local work into the draft as the work being
// edited. `ed` is the editor's context (see workshop-editor.js).

import { WORKSHOP_WORK_LIMIT } from '../core/appearance-config.js';
import { ensureLoggedIn } from './workshop-login.js';

export const WORK_LIMIT_MESSAGE = '本地作品已达 100 个，请先删除不需要的作品。';

export function paintSave(ed) {
  const { saveTitle, updateBtn, saveNewBtn, applyBtn } = ed.els;
  const editing = ed.state.editingWork && (ed.draft.section?.works || []).some((w) => w.id === ed.state.editingWork);
  saveTitle.textContent = editing ? '留住这次灵感' : '为小猫起个名字';
  updateBtn.hidden = !editing;
  for (const b of [updateBtn, saveNewBtn, applyBtn]) b.disabled = ed.busyAction || !ed.draft.loaded;
}

// Runs one of the panel's actions unless another is running; its error is
// the message.
export async function once(ed, action) {
  if (ed.busyAction) return;
  ed.busyAction = true;
  paintSave(ed);
  try {
    await action(ed);
  } catch (error) {
    ed.setMessage(ed.messageOf(error));
  } finally {
    ed.busyAction = false;
    paintSave(ed);
  }
}

export async function saveNew(ed) {
  await ensureLoggedIn(ed.api());
  const section = ed.draft.section;
  if (section.works.length >= WORKSHOP_WORK_LIMIT) {
    ed.setMessage(WORK_LIMIT_MESSAGE);
    return;
  }
  const work = {
    id: globalThis.crypto.randomUUID(),
    name: ed.els.nameInput.value.trim() || '我的小猫',
    appearance: ed.draft.draft,
  };
  await ed.draft.setWorks([...section.works, work]);
  ed.state.editingWork = work.id;
  ed.setMessage('作品已保存在本机。');
  ed.paint();
}

export async function updateWork(ed) {
  await ensureLoggedIn(ed.api());
  const section = ed.draft.section;
  const i = section.works.findIndex((w) => w.id === ed.state.editingWork);
  if (i < 0) return;
  const list = section.works;
  list[i] = { ...list[i], name: ed.els.nameInput.value.trim() || list[i].name, appearance: ed.draft.draft };
  await ed.draft.setWorks(list);
  ed.setMessage('当前作品已更新。');
}

export async function applyDesktop(ed) {
  await ed.onApply(ed.draft.draft);
  ed.setMessage('已应用到桌面。');
}

// "继续编辑" of a local work: it becomes the draft and the edited work (at
// the next show when the workshop is not loaded yet).
export function loadWork(ed, work) {
  const { state, draft } = ed;
  if (!draft.loaded) {
    state.handOver = work.appearance;
    state.editingWork = work.id;
    ed.els.nameInput.value = work.name;
    return;
  }
  draft.replaceDraft(work.appearance);
  state.editingWork = work.id;
  ed.els.nameInput.value = work.name;
  ed.preview();
  ed.paint();
}
