// The workshop page's copy of the stored workshop section: the draft with its
// undo history, debounced saves that run one after another, and the handling
// of changes made elsewhere (the MCP tools) while the page edits.
//
// Storage writes the section only when the writer names the revision it read,
// so a save based on an old revision is refused; the page then takes the
// stored section as an external change and the user can undo it.

import { createHistory } from './history.js';
import { accept, external, save, schedule } from './workshop-saves.js';
import { copy } from '../../../../utils/values.js';

export { SAVE_DELAY_MS, AI_CONFLICT_MESSAGE, AI_UPDATED_MESSAGE } from './workshop-saves.js';

// options:
//   api: { getCatWorkshop(), saveCatWorkshop(value, revision) }
//   normalize(section) -> {version, draft, works}   (normalizeWorkshop)
//   setTimer(fn, ms) / clearTimer(handle)             (injected clock)
//   onExternal(section)   the page refreshes preview, controls and works list
//   onWorksChanged(works) the host refreshes its coat cards
//   onMessage(text)       the workshop's message line
export function createWorkshopDraft(options) {
  const api = options.api;
  const normalize = options.normalize || ((value) => value);
  const setTimer = options.setTimer || ((fn, ms) => setTimeout(fn, ms));
  const clearTimer = options.clearTimer || ((handle) => clearTimeout(handle));
  const onExternal = options.onExternal || (() => {});
  const onWorksChanged = options.onWorksChanged || (() => {});
  const onMessage = options.onMessage || (() => {});

  // The draft context: the caller's parts and the plain state the saving
  // steps in workshop-saves.js work on.
  const d = {
    api,
    normalize,
    setTimer,
    clearTimer,
    onExternal,
    onWorksChanged,
    onMessage,
    section: null, // {version, draft, works}
    revision: null, // the revision the page last read or saved
    history: null,
    timer: null,
    chain: Promise.resolve(),
    externalCount: 0,
  };

  return {
    get loaded() {
      return d.section !== null;
    },
    get section() {
      return copy(d.section);
    },
    get draft() {
      return d.section ? copy(d.section.draft) : null;
    },
    get revision() {
      return d.revision;
    },
    get canUndo() {
      return Boolean(d.history && d.history.canUndo);
    },
    get canRedo() {
      return Boolean(d.history && d.history.canRedo);
    },
    get externalChanges() {
      return d.externalCount;
    },
    // First show: read the section and start a fresh history.
    async load() {
      const stored = await api.getCatWorkshop();
      accept(d, stored);
      d.history = createHistory(d.section.draft);
      return copy(d.section);
    },
    // An edit of the draft: `change` is the new draft or a function that
    // mutates a copy of the current one.
    edit(change) {
      if (!d.section) return null;
      let next = copy(d.section.draft);
      if (typeof change === 'function') next = change(next) ?? next;
      else next = copy(change);
      d.section = normalize({ ...d.section, draft: next });
      d.history.push(d.section.draft);
      schedule(d);
      return copy(d.section.draft);
    },
    // An appearance handed over before (or while) the workshop is shown
    // replaces the draft with a fresh history.
    replaceDraft(appearance) {
      if (!d.section) return null;
      d.section = normalize({ ...d.section, draft: copy(appearance) });
      d.history = createHistory(d.section.draft);
      schedule(d);
      return copy(d.section.draft);
    },
    // Replaces the works list (the editor's work operations); saves at once.
    // A refused save puts the earlier list back (a new work or copy is gone
    // again, an update or delete undone), unless the refusal was a conflict:
    // the stored section is shown then.
    async setWorks(works) {
      if (!d.section) throw new Error('工坊尚未加载');
      const before = copy(d.section.works);
      d.section = normalize({ ...d.section, works: copy(works) });
      const written = JSON.stringify(d.section.works);
      try {
        return await save(d);
      } catch (error) {
        if (!error?.conflict && d.section && JSON.stringify(d.section.works) === written) {
          d.section = normalize({ ...d.section, works: before });
          d.onWorksChanged(copy(d.section.works));
        }
        throw error;
      }
    },
    undo() {
      if (!d.history) return undefined;
      const value = d.history.undo();
      if (value === undefined) return undefined;
      d.section = normalize({ ...d.section, draft: value });
      schedule(d);
      return copy(d.section.draft);
    },
    redo() {
      if (!d.history) return undefined;
      const value = d.history.redo();
      if (value === undefined) return undefined;
      d.section = normalize({ ...d.section, draft: value });
      schedule(d);
      return copy(d.section.draft);
    },
    save: () => save(d),
    external: (stored) => external(d, stored),
    // Hiding the workshop saves at once when the section was loaded.
    hide() {
      if (!d.section) return Promise.resolve(null);
      return save(d).catch(() => null);
    },
  };
}
