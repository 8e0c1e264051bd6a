// Edits of the workshop's draft and its history: a control's edit (a live
// working copy while dragging, one history step on release), choosing a
// template, "恢复默认", undo and redo with their keys. `ed` is the editor's
// context (see workshop-editor.js).

import { createAppearance, normalizeAppearance } from '../core/appearance-config.js';

// An edit from a control. While a slider or colour field is dragged
// (`commit` false) the cat shows a working copy; the release makes it one
// edit: one history step and one save, however long the drag.
export function edit(ed, mutate, commit = true) {
  const base = ed.live ?? ed.draft.draft;
  if (!base) return;
  const next = JSON.parse(JSON.stringify(base));
  const changed = mutate(next) ?? next;
  if (!commit) {
    ed.live = changed;
    ed.preview(ed.live);
    return;
  }
  ed.live = null;
  ed.draft.edit(changed);
  ed.preview();
  ed.paint();
}

export function chooseTemplate(ed, id) {
  if (!ed.draft.loaded) return;
  ed.draft.replaceDraft(createAppearance(id));
  ed.state.editingWork = null;
  ed.preview();
  ed.paint();
}

// "恢复默认": a cat bought from the store is loaded again (unless an AI edit
// arrives meanwhile); any other draft becomes its template's default.
export async function resetDraft(ed) {
  const d = ed.draft.draft;
  if (!d) return;
  let next;
  if (d.productId) {
    const edits = ed.aiEdits;
    try {
      next = normalizeAppearance(await ed.bought.fetchAppearance(d.productId));
    } catch (error) {
      ed.setMessage(ed.messageOf(error));
      return;
    }
    if (edits !== ed.aiEdits) return;
  } else next = d.baseSkin ? createAppearance(d.template, d.baseSkin) : createAppearance(d.template);
  ed.draft.edit(next);
  ed.preview();
  ed.paint();
}

export function undo(ed) {
  if (ed.draft.undo() !== undefined) {
    ed.preview();
    ed.paint();
  }
}

export function redo(ed) {
  if (ed.draft.redo() !== undefined) {
    ed.preview();
    ed.paint();
  }
}

// Ctrl or Cmd + Z undoes, with Shift redoes, while the workshop is visible
// and the focus is not in a text field.
export function historyKeys(ed) {
  return (e) => {
    if (!ed.visible || e.type !== 'keydown') return;
    const t = e.target;
    if (t && (t.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName))) return;
    if ((e.ctrlKey || e.metaKey) && (e.key === 'z' || e.key === 'Z')) {
      e.preventDefault();
      if (e.shiftKey) redo(ed);
      else undo(ed);
    }
  };
}
